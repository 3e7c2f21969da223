/*
 * Holds two compile-time tables that map an upgrade state number to the widgets, positions, texts
 * and bar behaviour shown for it. An entry starts as row(), which fills in the usual values, and
 * then passes through with_ helpers that each change a copy, so it spells out just its departures
 * from the usual. The two lookups at the end search one table each and return a pointer into it. A
 * state can look different in the two configurations, so the caller must choose the table by the
 * upgrade origin.
 */
#include "screens/settings/upgrade/sw_upgrade_states.h"

#include "screens/settings/upgrade/sw_upgrade.h"

#include <algorithm>

namespace {

using S = SwupSet;
using B = SwupBar;

constexpr std::int16_t H = 120;  // the sub-heading box's usual height
constexpr std::int16_t Y = 220;  // the buttons' usual y
constexpr std::uint16_t RETRY = 426;
constexpr std::uint16_t RESTART = 460;
// Travels in the retry_text field: states 26, 49 and 50 set it through with_retry() together with
// the y of the help text.
constexpr std::uint16_t HELP = 1103;
// These titles replace the configuration's own, which a row keeps while its title is 0.
constexpr std::uint16_t TITLE_MENU_UPGRADE = 956;
constexpr std::uint16_t TITLE_NOTIFICATION = 958;
constexpr std::uint16_t TITLE_USB_MENU = 360;

constexpr SwupStateRow row(std::uint8_t state, std::int16_t sub_y, S set, B bar = B::keep, std::uint8_t flags = 0)
{
    // The values are matched to the fields of SwupStateRow by position, so a field added or moved
    // there must be added or moved here too.
    return SwupStateRow{state, sub_y, H, set, Y, bar, 0, 0, RETRY, 0, flags, 0, {}};
}
constexpr SwupStateRow with_acks(SwupStateRow r, SwupAck a, SwupAck b = {})
{
    r.acks = {a, b};
    // The first pair always counts, even with image 0, as in {0, 7} of state 21. The second counts
    // unless both its numbers are 0, so leaving it out gives ack_count 1.
    r.ack_count = b.image == 0 && b.error == 0 ? 1 : 2;
    return r;
}
constexpr SwupStateRow with_diag(SwupStateRow r, std::uint8_t code)
{
    r.diag_caller = code;
    return r;
}
constexpr SwupStateRow with_box(SwupStateRow r, std::int16_t height)
{
    r.sub_height = height;
    return r;
}
// Goes with a taller box: in state 4 the sub-heading starts at 110 and is 150 high, ending at 260,
// so the buttons move from 220 to 280 to stay below it.
constexpr SwupStateRow with_buttons(SwupStateRow r, std::int16_t y)
{
    r.buttons_y = y;
    return r;
}
constexpr SwupStateRow with_title(SwupStateRow r, std::uint16_t title)
{
    r.title = title;
    return r;
}
// Without a y the help text position is set to 0, as for the RESTART rows, whose set shows no help
// text.
constexpr SwupStateRow with_retry(SwupStateRow r, std::uint16_t text, std::int16_t y = 0)
{
    r.retry_text = text;
    r.help_y = y;
    return r;
}

// Software configuration (origin 0).
constexpr std::array kSoftware{
    row(1, 170, S::text, B::keep, SWUP_ROW_CLEAR_746),
    row(2, 110, S::usb_question),
    with_diag(with_buttons(with_box(row(4, 110, S::yes_no), 150), 280), 19),
    row(5, 110, S::text, B::want),
    row(6, 170, S::text, B::none),
    with_diag(row(7, 110, S::ok, B::none), 21),
    with_diag(row(8, 170, S::text, B::none, SWUP_ROW_NO_BUSY), 22),
    row(9, 170, S::text), row(28, 170, S::text), row(30, 170, S::text), row(43, 170, S::text), row(44, 170, S::text),
    row(10, 110, S::text, B::want), row(11, 110, S::text, B::want), row(12, 110, S::text, B::want),
    row(13, 110, S::text, B::want), row(15, 110, S::text, B::want), row(17, 110, S::text, B::want),
    row(19, 110, S::text, B::want), row(35, 110, S::text, B::want), row(45, 110, S::text, B::want),
    row(47, 110, S::text, B::want), row(53, 110, S::text, B::want), row(55, 110, S::text, B::want),
    row(57, 110, S::text, B::want),
    with_acks(row(16, 150, S::retry), {1, 1}),
    with_acks(row(18, 150, S::retry), {8, 9}),
    with_acks(row(20, 150, S::retry), {9, 10}),
    with_acks(with_diag(with_retry(row(21, 140, S::retry, B::none), RESTART), 19), {0, 7}),
    with_acks(with_diag(row(22, 150, S::retry, B::none), 19), {2, 2}),
    with_acks(with_diag(row(23, 150, S::retry, B::none), 19), {3, 4}),
    with_diag(row(24, 170, S::retry, B::none), 19),
    with_retry(row(26, 50, S::retry_usb), HELP, 150),
    row(27, 110, S::file_error),
    with_diag(row(31, 170, S::text, B::none, SWUP_ROW_NO_BUSY), 22),
    row(32, 110, S::read),
    with_acks(with_diag(row(33, 140, S::retry, B::none), 19), {4, 5}),
    with_acks(with_diag(row(34, 140, S::retry, B::none), 19), {10, 11}),
    with_box(row(39, 90, S::text, B::none), 300),
    with_buttons(with_box(row(41, 110, S::gateway), 150), 280),
    with_title(row(42, -1, S::choice), TITLE_NOTIFICATION),
    with_acks(row(46, 150, S::retry), {11, 12}),
    with_acks(row(48, 150, S::retry), {12, 13}),
    with_retry(row(49, 50, S::help), HELP, 200),
    with_retry(row(50, 50, S::help_exit), HELP, 200),
    with_acks(row(54, 130, S::retry), {13, 14}),
    row(56, 110, S::text, B::none),
};

// Menu configuration (origins 1 and 2). States 7, 9 and 52 vary with the
// origin and the board; the screen adjusts them.
constexpr std::array kMenu{
    row(1, 170, S::text, B::keep, SWUP_ROW_CLEAR_746),
    row(2, 110, S::usb_question),
    row(3, 90, S::text, B::want),
    row(5, 90, S::text, B::want),
    row(6, 130, S::usb_error, B::none),
    row(28, 110, S::usb_error),
    with_diag(row(7, 110, S::ok, B::none, SWUP_ROW_FIRST_GROUP), 21),
    with_diag(with_box(row(8, 90, S::text, B::none, SWUP_ROW_NO_BUSY | SWUP_ROW_FIRST_GROUP), 300), 22),
    row(9, 170, S::text),
    with_acks(with_retry(row(21, 110, S::retry, B::none), RESTART), {5, 7}),
    with_acks(row(25, 110, S::file_error, B::none), {5, 6}),
    with_title(with_retry(row(26, 50, S::retry_usb), HELP, 150), TITLE_USB_MENU),
    row(30, 170, S::text),
    row(44, 170, S::text),
    with_title(row(43, 170, S::text), TITLE_MENU_UPGRADE),
    row(37, -1, S::files),
    row(38, -1, S::boards),
    with_title(row(40, 110, S::gateway), TITLE_MENU_UPGRADE),
    with_title(row(42, -1, S::choice), TITLE_NOTIFICATION),
    with_retry(row(49, 50, S::help), HELP, 200),
    with_retry(row(50, 50, S::help_exit), HELP, 200),
    with_box(row(51, 90, S::text, B::none, SWUP_ROW_NO_BUSY), 300),
    with_acks(row(52, 130, S::text, B::none, SWUP_ROW_NO_BUSY | SWUP_ROW_RED), {5, 6}),
};

template <class Table>
const SwupStateRow* find(const Table& table, std::uint32_t state)
{
    // The tables are not sorted by state, so the search is linear, and a duplicate entry would be
    // hidden by the first. The row's eight-bit state is widened for the comparison, so 257 does
    // not match state 1.
    const auto it = std::find_if(table.begin(), table.end(), [state](const SwupStateRow& r) { return r.state == state; });
    // The pointer leads into a constant table and stays valid for the whole run.
    return it != table.end() ? &*it : nullptr;
}

}  // namespace

const SwupStateRow* swup_software_row(std::uint32_t state) { return find(kSoftware, state); }
// Not interchangeable with the software lookup: state 28 is plain text at y 170 there, but has the
// USB-error button and y 110 here.
const SwupStateRow* swup_menu_row(std::uint32_t state) { return find(kMenu, state); }
