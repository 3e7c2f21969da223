#pragma once
// The software-upgrade screen's state tables (private to the screen): what
// each upgrade screen state shows in the software configuration (origin 0)
// and the menu configuration (origins 1 and 2).

#include <array>
#include <cstdint>

enum class SwupSet : std::uint8_t {
    keep,          // the set of the state shown before
    text,          // title, header icon and sub-heading only
    usb_question,  // NO, USB YES
    yes_no,        // YES, NO
    retry,         // retry text
    retry_usb,     // help text, USB-error YES
    file_error,    // file-error YES
    usb_error,     // USB-error YES
    ok,            // OK
    read,          // read YES
    gateway,       // NO, gateway YES
    help,          // help text
    help_exit,     // help text, exit OK
    boards,        // vat text, six board buttons, board confirm; no sub-heading
    choice,        // choice title and rows only
    files,         // file rows and arrows; no sub-heading
};

enum class SwupBar : std::uint8_t { keep, want, none };

// Row flags.
inline constexpr std::uint8_t SWUP_ROW_NO_BUSY = 0x01;      // the busy flag is not updated
inline constexpr std::uint8_t SWUP_ROW_CLEAR_746 = 0x02;    // SWUP_IMAGES_FROM_TRANSFER := 0
inline constexpr std::uint8_t SWUP_ROW_RED = 0x04;          // sub-heading in red
inline constexpr std::uint8_t SWUP_ROW_FIRST_GROUP = 0x08;  // first-group reset

struct SwupAck {
    std::uint8_t image;
    std::uint8_t error;
};

struct SwupStateRow {
    std::uint8_t state;
    std::int16_t sub_y;          // sub-heading y; -1 none
    std::int16_t sub_height;     // sub-heading box height
    SwupSet set;
    std::int16_t buttons_y;      // YES/NO, USB YES and gateway YES
    SwupBar bar;
    std::uint16_t title;         // 0: the configuration's own
    std::uint8_t diag_caller;    // 0: not set
    std::uint16_t retry_text;    // the retry text's id
    std::int16_t help_y;         // the help text's y
    std::uint8_t flags;
    std::uint8_t ack_count;
    std::array<SwupAck, 2> acks;
};

// The row of a state in each configuration; nullptr for a state it does
// not list.
const SwupStateRow* swup_software_row(std::uint32_t state);
const SwupStateRow* swup_menu_row(std::uint32_t state);
