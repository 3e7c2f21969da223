#pragma once
// A button showing one picture in every look (normal, pressed, disabled),
// with its frame, the widget inside the frame, its flags as given and the
// face colour that UI_BTN_COLOURED_FACE paints. UI_FacedPictureButton is the
// grey, centred, always clickable kind of it. A text button is built from
// the same box.

#include "ui/element_kinds.h"

#include <cstdint>

struct UiButtonBox {
    std::int16_t frame_width;
    std::int16_t frame_height;
    std::int16_t widget_width;
    std::int16_t widget_height;
};

// A square frame with a square widget.
constexpr UiButtonBox UI_SquareButtonBox(int frame, int widget)
{
    return {static_cast<std::int16_t>(frame), static_cast<std::int16_t>(frame), static_cast<std::int16_t>(widget),
            static_cast<std::int16_t>(widget)};
}

constexpr UiButtonDesc UI_PictureButton(const void* picture, UiButtonBox box, std::uint16_t flags, GUI_COLOR colour = 0)
{
    return UiButtonDesc{.colour = colour,
                        .bitmap_normal = picture,
                        .bitmap_disabled = picture,
                        .bitmap_pressed = picture,
                        .frame_width = box.frame_width,
                        .frame_height = box.frame_height,
                        .widget_width = box.widget_width,
                        .widget_height = box.widget_height,
                        .flags = flags};
}

// A button showing a text of the text table in black, in `font`, with its
// frame and widget, its flags (UI_BTN_TEXT added) and its face colour.
constexpr UiButtonDesc UI_TextButton(std::uint32_t text_id, const GUI_FONT* font, UiButtonBox box, std::uint16_t flags,
                                     GUI_COLOR colour)
{
    return UiButtonDesc{.colour = colour,
                        .frame_width = box.frame_width,
                        .frame_height = box.frame_height,
                        .widget_width = box.widget_width,
                        .widget_height = box.widget_height,
                        .flags = static_cast<std::uint16_t>(flags | UI_BTN_TEXT),
                        .font = font,
                        .text_id = text_id,
                        .text_colour = GUI_BLACK};
}
