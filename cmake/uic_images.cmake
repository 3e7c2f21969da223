# Images of the program: kept as SVG sources, rendered at build time with
# rsvg-convert (Debian's librsvg2-bin) and turned into the kit's bitmaps and
# LZF pictures by tools/imagegen.
#
# uic_images(<target> MANIFEST <file> HEADER <include path> [TABLE <symbol>])
#   Manifest lines: name kind width height source.svg [stylesheet.css]
#   (kind "bitmap" or "lzf"; paths relative to the manifest). Generates the
#   header <include path> (one GUI_BITMAP bm<Name> or GUI_LZF_PICTURE
#   pic<Name> per entry and the table <symbol>) and adds its source to the
#   target.

find_program(UIC_RSVG_CONVERT rsvg-convert REQUIRED)

function(uic_images target)
  cmake_parse_arguments(ARG "" "MANIFEST;HEADER;TABLE" "" ${ARGN})
  if(NOT ARG_TABLE)
    set(ARG_TABLE kUiImages)
  endif()
  get_filename_component(manifest ${ARG_MANIFEST} ABSOLUTE)
  get_filename_component(src_dir ${manifest} DIRECTORY)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${manifest})
  uic_host_tool(imagegen OUT_EXE imagegen OUT_DEPENDS imagegen_depends)

  string(MAKE_C_IDENTIFIER ${ARG_HEADER} stem)
  set(png_dir ${CMAKE_CURRENT_BINARY_DIR}/images_${stem})
  set(gen_dir ${CMAKE_CURRENT_BINARY_DIR}/generated)
  file(MAKE_DIRECTORY ${png_dir})
  get_filename_component(header_dir ${gen_dir}/${ARG_HEADER} DIRECTORY)
  file(MAKE_DIRECTORY ${header_dir})

  file(STRINGS ${manifest} lines)
  set(pngs "")
  foreach(line ${lines})
    if(line MATCHES "^[ \t]*#" OR line MATCHES "^[ \t]*$")
      continue()
    endif()
    string(REGEX REPLACE "[ \t]+" ";" fields "${line}")
    list(LENGTH fields n)
    if(n LESS 5)
      message(FATAL_ERROR "${manifest}: bad line: ${line}")
    endif()
    list(GET fields 0 name)
    list(GET fields 2 width)
    list(GET fields 3 height)
    list(GET fields 4 svg)
    set(style_args "")
    set(style_deps "")
    if(n GREATER 5)
      list(GET fields 5 css)
      set(style_args --stylesheet ${src_dir}/${css})
      set(style_deps ${src_dir}/${css})
    endif()
    set(png ${png_dir}/${name}.png)
    add_custom_command(OUTPUT ${png}
      COMMAND ${UIC_RSVG_CONVERT} --width ${width} --height ${height} ${style_args} --output ${png} ${src_dir}/${svg}
      DEPENDS ${src_dir}/${svg} ${style_deps}
      COMMENT "Image ${name}"
      VERBATIM)
    list(APPEND pngs ${png})
  endforeach()

  set(out_h ${gen_dir}/${ARG_HEADER})
  set(out_cpp ${gen_dir}/${stem}.cpp)
  add_custom_command(OUTPUT ${out_h} ${out_cpp}
    COMMAND ${imagegen} --manifest ${manifest} --png-dir ${png_dir} --header-name ${ARG_HEADER}
            --table ${ARG_TABLE} --out-header ${out_h} --out-source ${out_cpp}
    DEPENDS ${imagegen_depends} ${manifest} ${pngs}
    COMMENT "Images of ${ARG_HEADER}"
    VERBATIM)
  target_sources(${target} PRIVATE ${out_cpp} ${out_h})
  target_include_directories(${target} PUBLIC ${gen_dir})
endfunction()
