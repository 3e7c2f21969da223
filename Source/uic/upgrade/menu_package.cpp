/*
 * Loads a menu package into one static buffer, checks the CRCs of its header and chunks, writes it
 * to the board's menu file and keeps a text file of menu names by node. The check is one template
 * over a source with a read(offset, span) method, so a file and the buffer go through the same
 * steps. write_cbr_image checks the buffer, writes the file and then checks that file. Loads and
 * checks share one status byte, which tells the outcome of the latest of them, while
 * swup_image_lock guards the buffer during loading, checking and writing.
 */
#include "upgrade/menu_package.h"

#include "can/firmware_transfer.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "params/product_library.h"
#include "params/stored_file.h"
#include "platform/byte_order.h"
#include "platform/install_root.h"
#include "platform/trace.h"
#include "platform/usb_files.h"
#include "screens/settings/upgrade/sw_upgrade.h"
#include "upgrade/board_images.h"
#include "upgrade/image_integrity.h"
#include "upgrade/upgrade_files.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

// The buffer must hold a package with the full number of icons; raising PLIB_ICON_COUNT without
// enlarging the buffer stops the build here.
static_assert(plib_cbr_size(PLIB_ICON_COUNT) <= CBR_BUFFER_SIZE);

namespace {

// Static and zero until a load or a transfer writes it.
std::array<std::uint8_t, CBR_BUFFER_SIZE> g_cbr_buffer{};
// Size of the package loaded from a file; 0 means none. The size of a transferred package comes
// from FT_imageSizeGet instead.
std::atomic<std::uint32_t> g_cbr_size{0};
std::atomic<std::uint8_t> g_cbr_status{SWUP_STATUS_BAD};

constexpr std::uint32_t PERCENT = 100;
constexpr int BLOCK_WAIT_MS = 1;
constexpr int WRITE_PASSES = 2;

// The check's scratch: the header, and one chunk at a time (an icon is the
// largest).
std::array<std::uint8_t, PLIB_HEADER_SIZE> g_header{};
std::array<std::uint8_t, PLIB_ICON_SIZE> g_chunk{};

// What a check reports, by where the package lies.
struct CheckTexts {
    const char* lanes_crc;
    // Passed to printf as the format with the index as its argument; a text without %d is fine, as
    // surplus arguments are ignored.
    const char* product_crc;  // %d: the product
    const char* ok;
    bool steps;  // each chunk's check announced
};
constexpr CheckTexts kFileTexts{"Lane product CRC error.\n", "Product CRC error.. index=%d\n", "CBR image CRC OK.\n",
                                true};
constexpr CheckTexts kRamTexts{"Lane products CRC failed.\n", "Product CRC error \n", "CBR image on SDRAM OK.\n",
                               false};

// A package on disk: reads at file offsets.
struct FileSource {
    int fd;
    bool read(std::int64_t offset, std::span<std::uint8_t> out) const
    {
        // A short read counts as failure, so a chunk that runs past the end of a cut-off file does
        // not pass with old bytes left in the scratch.
        return offset >= 0 && ::lseek(fd, static_cast<off_t>(offset), SEEK_SET) == static_cast<off_t>(offset) &&
               swup_read_full(fd, out.data(), out.size()) == static_cast<long>(out.size());
    }
};

// The package in the buffer, up to its size.
struct RamSource {
    std::uint32_t size;
    bool read(std::int64_t offset, std::span<std::uint8_t> out) const
    {
        // The offset is compared with the size before the subtraction, which therefore cannot go
        // below zero. With size 1000 and offset 990, a request for 18 bytes exceeds the 10 left
        // and is refused.
        if (offset < 0 || offset > size || out.size() > static_cast<std::uint64_t>(size - offset))
            return false;
        std::copy_n(g_cbr_buffer.begin() + offset, out.size(), out.begin());
        return true;
    }
};

// Reads from g_header, so the header must be loaded first. Locations are signed: 0xFFFFFFF0
// becomes -16, which both sources refuse.
std::int64_t location(std::size_t at) { return static_cast<std::int32_t>(get_le32(&g_header[at])); }

bool chunk_sound(std::span<const std::uint8_t> chunk)
{
    // The first two bytes hold the CRC of all the bytes after them. The chunk must be at least 2
    // bytes long, or the length passed on would wrap.
    return get_le16(chunk.data()) == crc16_compute(chunk.data() + 2, static_cast<std::uint32_t>(chunk.size() - 2));
}

std::uint8_t set_status(std::uint8_t status)
{
    g_cbr_status.store(status);
    return status;
}

// One chunk at its location: read whole and its CRC right. A failure is
// traced with the chunk's text (`bad_crc` may take the chunk's index).
template <class Source>
bool chunk_passes(const Source& source, std::int64_t at, std::span<std::uint8_t> chunk, const char* unreadable,
                  const char* bad_crc, std::size_t index = 0)
{
    // The chunk is left in the caller's span after a success, which lets check_package take the
    // icon count from the configuration it has just checked.
    if (!source.read(at, chunk)) {
        debug_printf("%s", unreadable);
        return false;
    }
    if (!chunk_sound(chunk)) {
        debug_printf(bad_crc, static_cast<int>(index));
        return false;
    }
    return true;
}

// The chunks a table of header locations names (0: none there), and their
// texts: the step trace takes the chunk's index, as `bad_crc` may.
struct LocatedChunks {
    std::size_t table;
    std::size_t count;
    std::size_t size;
    const char* step;
    const char* unreadable;
    const char* bad_crc;
};

template <class Source>
bool located_chunks_pass(const Source& source, const LocatedChunks& c, bool steps)
{
    for (std::size_t i = 0; i < c.count; ++i) {
        // Table entries are 4 bytes wide, so chunk 3 has its location at table + 12. The first
        // chunk that fails ends the walk.
        const std::int64_t at = location(c.table + 4 * i);
        if (at == 0)
            continue;
        if (steps)
            debug_printf(c.step, static_cast<int>(i));
        if (!chunk_passes(source, at, {g_chunk.data(), c.size}, c.unreadable, c.bad_crc, i))
            return false;
    }
    return true;
}

template <class Source>
std::uint8_t check_package(const Source& source, const CheckTexts& t)
{
    if (!source.read(0, g_header)) {
        debug_printf("Reading of CBR Header failed.\n");
        return set_status(SWUP_STATUS_BAD);
    }
    const std::uint16_t header_crc = get_le16(g_header.data());
    // The full-length CRC is tried first. If only the shorter range matches, the lane-products
    // location lies outside the bytes the CRC covers, so it is not followed.
    if (header_crc == crc16_compute(&g_header[2], PLIB_HEADER_SIZE - 2)) {
        if (location(PLIB_HDR_LANES_LOCATION) != 0) {
            if (t.steps)
                debug_printf("CBR Lane Products CRC check.. \n");
            if (!chunk_passes(source, location(PLIB_HDR_LANES_LOCATION), {g_chunk.data(), PLIB_LANES_SIZE},
                              "Reading of Lane Products failed.\n", t.lanes_crc))
                return set_status(SWUP_STATUS_BAD);
        }
    } else if (header_crc == crc16_compute(&g_header[2], PLIB_HDR_LANES_LOCATION - 2)) {
        // An old-format header ends before the lane-products location.
        debug_printf("Old CBR");
    } else {
        debug_printf("CBR header CRC error \n");
        return set_status(SWUP_STATUS_BAD);
    }

    // Without a configuration the package names no icons to check.
    std::size_t icons = 0;
    if (location(PLIB_HDR_CONFIG_LOCATION) != 0) {
        if (t.steps)
            debug_printf("CBR Config CRC check.\n");
        if (!chunk_passes(source, location(PLIB_HDR_CONFIG_LOCATION), {g_chunk.data(), PLIB_CONFIG_SIZE},
                          "Reading of Config Header failed.\n", "Config header CRC error \n"))
            return set_status(SWUP_STATUS_BAD);
        // Must be taken before the next chunk is read, since that overwrites g_chunk.
        icons = g_chunk[PLIB_CFG_NUM_ICONS];
        // The count comes from the package; a larger one would make located_chunks_pass read
        // locations past the end of the icon table.
        if (icons > PLIB_ICON_COUNT) {
            debug_printf("CBR icon count %d above %d\n", static_cast<int>(icons), static_cast<int>(PLIB_ICON_COUNT));
            return set_status(SWUP_STATUS_BAD);
        }
    }

    // Products are checked whether or not the package has a configuration.
    const LocatedChunks products{PLIB_HDR_PRODUCT_LOCATIONS, PLIB_PRODUCT_COUNT, PLIB_PRODUCT_SIZE,
                                 "CBR Product CRC check.. index =%d\n", "Reading of Product failed.\n",
                                 t.product_crc};
    const LocatedChunks icon_chunks{PLIB_HDR_ICON_LOCATIONS, icons, g_chunk.size(), "CBR Icon CRC check.. index =%d\n",
                                    "Reading of Icon failed.\n", "Icon CRC failed.\n"};
    if (!located_chunks_pass(source, products, t.steps) || !located_chunks_pass(source, icon_chunks, t.steps))
        return set_status(SWUP_STATUS_BAD);
    debug_printf("%s", t.ok);
    return set_status(SWUP_STATUS_VALID);
}

// One pass of writing "MENU.cbr": 1, 2 or 9.
int write_menu_file(std::span<const std::uint8_t> package)
{
    // The old menu file goes first, so from here until the write completes there is no whole menu
    // file on the board.
    FILE_Remove(PLIB_MENU_PATH);
    const UniqueFd fd(
        ::open(RootPath(PLIB_MENU_PATH).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, NEW_FILE_MODE));
    if (fd.get() < 0) {
        debug_printf("Failed to open new file for writing.\n\r");
        return SWUP_INSTALL_NO_FILE;
    }
    // 101 equals no percentage that can occur, so the first report gets through even at 0.
    std::uint32_t shown = PERCENT + 1;
    const bool written = swup_write_blocks(fd.get(), package, [&](std::size_t done) {
        // The product is formed in 64 bits: in 32 bits it would overflow from about 43 million
        // bytes on. The package cannot be empty here, since write_cbr_image has already read a
        // whole header from it. With 250 of 1000 bytes done the result is 25.
        const auto percent = static_cast<std::uint32_t>(std::uint64_t{done} * PERCENT / package.size());
        if (percent != shown) {
            shown = percent;
            debug_printf("cbr_percentage = %lu\n", static_cast<unsigned long>(percent));
            gSwUpgrade_SetProgress(static_cast<std::uint8_t>(percent));
        }
        swup_wait(BLOCK_WAIT_MS);
    });
    swup_sync(fd.get(), PLIB_MENU_PATH);
    // The result depends on the write alone; what reached the file is judged by the check that
    // write_cbr_image runs afterwards.
    return written ? SWUP_INSTALL_DONE : SWUP_INSTALL_FAILED;
}

}  // namespace

std::uint8_t check_cbr_image(const char* path)
{
    debug_printf("CBR file CRC check. %s\n", path != nullptr ? path : "");
    // A null path becomes descriptor -1 and ends as a missing file.
    const UniqueFd fd(path != nullptr ? swup_open_read(path) : -1);
    if (fd.get() < 0) {
        debug_printf("CBR file not available");
        return set_status(SWUP_STATUS_BAD);
    }
    debug_printf("CBR Header CRC check.\n");
    return check_package(FileSource{fd.get()}, kFileTexts);
}

int read_cbr_image(const char* path)
{
    // Set before anything can fail, so an early return leaves no valid status behind from an
    // earlier package.
    set_status(SWUP_STATUS_BAD);
    const UniqueFd fd(path != nullptr ? swup_open_read(path) : -1);
    if (fd.get() < 0) {
        debug_printf("CBR File not found.\n\r");
        return CBR_READ_NOT_FOUND;
    }
    const std::lock_guard lock(swup_image_lock());
    const std::int64_t size = swup_file_size(fd.get());
    // An empty file holds no package to load.
    if (size <= 0 || static_cast<std::uint64_t>(size) > g_cbr_buffer.size()) {
        // With size 0, SWUP_cbrInstallSize falls back to the size of the transferred image.
        g_cbr_size.store(0);
        debug_printf("CBR File read error.\n\r");
        return CBR_READ_ERROR;
    }
    g_cbr_size.store(static_cast<std::uint32_t>(size));
    debug_printf("Copying File.\n\r");
    std::int64_t copied = 0;
    // The break skips the loop's "copied += n", so a negative result is not added. The last round
    // asks only for what is left of the file.
    for (long n = 0; copied < size; copied += n) {
        n = swup_read_full(fd.get(), g_cbr_buffer.data() + copied,
                           static_cast<std::size_t>(std::min<std::int64_t>(SWUP_FILE_BLOCK, size - copied)));
        if (n <= 0)
            break;
    }
    // The size stored above stays after a short copy; it is the status, still bad, that tells that
    // the load failed.
    if (copied != size) {
        debug_printf("CBR File read error.\n\r");
        return CBR_READ_ERROR;
    }
    // Valid here means that the whole file was copied. No CRC has been looked at;
    // Check_CBRImage_SDRAM_Crc does that.
    set_status(SWUP_STATUS_VALID);
    return CBR_READ_OK;
}

std::uint8_t Check_CBRImage_SDRAM_Crc()
{
    const std::uint32_t size = SWUP_cbrInstallSize();
    const std::lock_guard lock(swup_image_lock());
    // The size may come from a transfer, so it is capped to keep RamSource inside the array. A
    // chunk lying beyond the cap then fails as unreadable.
    return check_package(RamSource{std::min<std::uint32_t>(size, CBR_BUFFER_SIZE)}, kRamTexts);
}

int write_cbr_image()
{
    const std::uint32_t size = SWUP_cbrInstallSize();
    // The size test protects first(size) below, which must not go past the buffer. The check takes
    // the image lock itself and gives it back on return, so it is called before the lock is taken
    // here.
    if (size > CBR_BUFFER_SIZE || Check_CBRImage_SDRAM_Crc() != SWUP_STATUS_VALID)
        return SWUP_INSTALL_FAILED;
    debug_printf("Start CBR File write on Flash\n");
    debug_printf("Vatid = %d\n", static_cast<int>(NVM_paramGetValue(UI_NODE_ID)));
    debug_printf("file_size_CBR = %lu\n", static_cast<unsigned long>(size));
    const std::lock_guard lock(swup_image_lock());
    // A file that was written but fails its check is written once more. A failed open or write
    // returns at once, without a second pass.
    for (int pass = 0; pass < WRITE_PASSES; ++pass) {
        const int written = write_menu_file(std::span<const std::uint8_t>(g_cbr_buffer).first(size));
        if (written != SWUP_INSTALL_DONE)
            return written;
        swup_written(PLIB_MENU_PATH);
        // Reads the file back from disk. The shared status then speaks for the written file and no
        // longer for the buffer.
        if (check_cbr_image(PLIB_MENU_PATH) == SWUP_STATUS_VALID) {
            debug_printf("CBR File wriiten on Flash\n");
            return SWUP_INSTALL_DONE;
        }
    }
    return SWUP_INSTALL_FAILED;
}

void write_cbr_name(const char* name, std::uint8_t node_mask)
{
    // One line per node: a name is cut at a line break.
    std::array<char, MENU_NAME_LINE_MAX + 1> new_name{};
    std::snprintf(new_name.data(), new_name.size(), "%s", name != nullptr ? name : "");
    // strcspn gives the full length when there is no line break, and the write then lands on the
    // terminator already there.
    new_name[std::strcspn(new_name.data(), "\r\n")] = '\0';
    debug_printf("%s %d file_name \"%s\" menus %d", __func__, __LINE__, new_name.data(), node_mask);
    if (!swup_folder_exists(MENU_NAMES_DIR))
        return;
    // A missing old file is no error: its null handle makes has_old false for each node, and nodes
    // outside the mask get the default name.
    const StoredFile old = stored_open(MENU_NAMES_PATH, "r");
    const UniqueFd temp(::open(RootPath(MENU_NAMES_TEMP_PATH).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC,
                               NEW_FILE_MODE));
    if (temp.get() < 0) {
        debug_printf("%s %d temp_menu_names cannot be created", __func__, __LINE__);
        return;
    }
    std::array<char, MENU_NAME_LINE_MAX + 1> line{};
    // The old line is read even for a node that gets the new name, which keeps line n of the old
    // file in step with node n.
    for (int n = 0; n < MENU_NAME_NODES; ++n) {
        // An old file with fewer lines gives the default name for the rest.
        const bool has_old = old != nullptr && swup_read_line(old.get(), line);
        // The shift binds tighter than the &, so this tests bit n. A mask of 0x05 gives the new
        // name to nodes 0 and 2, and the others keep their old line or the default.
        const char* text = (node_mask >> n & 1u) != 0 ? new_name.data() : has_old ? line.data() : MENU_NAME_DEFAULT;
        if (!swup_write_block(temp.get(), reinterpret_cast<const std::uint8_t*>(text), std::strlen(text)) ||
            !swup_write_block(temp.get(), reinterpret_cast<const std::uint8_t*>("\n"), 1)) {
            debug_printf("%s %d temp_menu_names write failed", __func__, __LINE__);
            // Only the temporary file is given up; the names file has not been touched and keeps
            // its old contents.
            FILE_Remove(MENU_NAMES_TEMP_PATH);
            return;
        }
    }
    ::fsync(temp.get());
    // The rename replaces the names file in one step: never a moment without it.
    if (std::rename(RootPath(MENU_NAMES_TEMP_PATH).c_str(), RootPath(MENU_NAMES_PATH).c_str()) != 0) {
        debug_printf("%s %d menu_names.dat not replaced", __func__, __LINE__);
        FILE_Remove(MENU_NAMES_TEMP_PATH);
        return;
    }
    // The fsync above covers the contents of the file; the rename is a change to the folder and
    // needs its own sync to survive a power loss.
    stored_sync_directory(MENU_NAMES_PATH);
}

std::uint8_t get_cbr_status() { return g_cbr_status.load(); }

// Changes the status alone; the buffer and its size stay as they are.
void SWUP_cbrStatusInvalidate() { g_cbr_status.store(SWUP_STATUS_BAD); }

// Gives the size of the package loaded from a file, even where SWUP_cbrInstallSize would choose
// the transferred one.
std::uint32_t get_cbr_size()
{
    const std::uint32_t size = g_cbr_size.load();
    debug_printf("CBR File length= %lu\n", static_cast<unsigned long>(size));
    return size;
}

std::uint32_t SWUP_cbrInstallSize()
{
    const std::uint32_t loaded = g_cbr_size.load();
    // The loaded size counts only on node 0 and only when it is not zero. With 5000 bytes loaded,
    // node 0 gets 5000, while node 2 gets the size of the transferred image. That size is not
    // limited here, so callers compare it with CBR_BUFFER_SIZE.
    return NVM_paramGetValue(UI_NODE_ID) != 0 || loaded == 0 ? FT_imageSizeGet(SWUP_IMAGE_MENU) : loaded;
}

// Hands out the buffer itself without taking swup_image_lock. Writing through the span changes
// neither g_cbr_size nor g_cbr_status.
std::span<std::uint8_t> SWUP_cbrBuffer() { return g_cbr_buffer; }

void swup_menu_package_reset()
{
    // The bytes in the buffer are not cleared.
    g_cbr_size.store(0);
    g_cbr_status.store(SWUP_STATUS_BAD);
}
