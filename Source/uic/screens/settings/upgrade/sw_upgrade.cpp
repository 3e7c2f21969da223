/*
 * Runs the software and menu upgrade screen, and the smaller screen that shows an upgrade's
 * progress as a ring. When the upgrade screen is created, the current upgrade state is looked up
 * in the state tables, and configure() turns the row into a title, sub-heading, element set and
 * progress bar, which draw() then paints. Button releases post a signal, show another state,
 * restart the board or have the screen built again. g_screen, the file list and the descriptors
 * outlive single events, so acknowledgements and parameter writes are tied to a change of state.
 * Progress sits in atomics, and the bar window is touched under the GUI lock.
 */
#include "screens/settings/upgrade/sw_upgrade.h"

#include "can/can_link.h"
#include "can/can_send.h"
#include "can/firmware_transfer.h"
#include "can/gateway_messages.h"
#include "can/panel_messages.h"
#include "gui/fonts.h"
#include "gui/gui.h"
#include "gui/progbar.h"
#include "gui/wm.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "params/record_access.h"
#include "platform/fryer_config.h"
#include "platform/install_root.h"
#include "platform/trace.h"
#include "platform/usb_files.h"
#include "screens/cook/lanes/cook_lanes.h"
#include "screens/settings/settings_images.h"
#include "screens/settings/upgrade/sw_upgrade_states.h"
#include "screens/settings/upgrade/usb_menu_operation.h"
#include "screens/settings/widgets/setting_widgets.h"
#include "ui/app_flags.h"
#include "ui/element_kinds.h"
#include "ui/gui_app_upgrade.h"
#include "ui/layout.h"
#include "ui/screen_ids.h"
#include "ui/screen_convention.h"
#include "ui/screen_router.h"
#include "ui/ui_common.h"
#include "ui/ui_text.h"
#include "ui/ui_utils.h"
#include "upgrade/board_images.h"
#include "upgrade/firmware_package.h"
#include "upgrade/swup_hmi.h"
#include "upgrade/upgrade_files.h"
#include "upgrade/upgrade_signals.h"
#include "upgrade/upgrade_task.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>

namespace {

// ---- texts and colours --------------------------------------------------------------

constexpr std::uint16_t kTextSoftwareUpgrade = 516;
constexpr std::uint16_t kTextConfigWriterOperation = 1318;
constexpr std::uint16_t kTextTobrixMenu = 1265;
constexpr std::uint16_t kTextTobrixUsbMenu = 1264;
constexpr std::uint16_t kTextUsbMenu = 360;
constexpr std::uint16_t kTextConfigWriterMenu = 65;
constexpr std::uint16_t kTextExportLogsTitle = 1272;
constexpr std::uint16_t kTextOk = 810;
constexpr std::uint16_t kTextNotification = 958;
constexpr std::uint16_t kTextMenuUpgrade = 956;
constexpr std::uint16_t kTextSelectVats = 962;
constexpr std::uint16_t kTextBoardOne = 111;

constexpr GUI_COLOR kGreen = 0x009600;
constexpr GUI_COLOR kGrey = UI_COLOR_FACE_3D;

// ---- the elements ------------------------------------------------------------------

enum Element : std::size_t {
    // The values index g_elements, g_states, g_runtime and g_hidden alike. File rows and board
    // buttons are reached as E_FILE0 + k and E_BOARD0 + n, so each of those runs must stay
    // contiguous and in order. Everything from E_SUB on is hidden by apply_set() before it shows a
    // set.
    E_TITLE,
    E_ICON,
    E_SUB,
    E_YES,
    E_NO,
    E_OK,
    E_USB_YES,
    E_RETRY,
    E_FILE_YES,
    E_USB_ERROR_YES,
    E_READ_YES,
    E_PAGE_UP,
    E_PAGE_DOWN,
    E_FILE0,
    E_FILE3 = E_FILE0 + 3,
    E_GATEWAY_YES,
    E_CHOICE_TITLE,
    E_CHOICE_MENU,
    E_CHOICE_SOFTWARE,
    E_VAT_TEXT,
    E_BOARD0,
    E_BOARD5 = E_BOARD0 + 5,
    E_BOARD_CONFIRM,
    E_EXIT_OK,
    E_RESTART_OK,
    E_COUNT
};

// Button faces.
// The settings' choice button, in the plain style of this screen.
UiButtonDesc text_button(std::uint32_t text, std::int16_t width = 200, std::int16_t height = 80)
{
    UiButtonDesc d = gSetting_ChoiceButton(text, width, height, &GUI_Font30);
    d.style = 0;
    return d;
}
UiButtonDesc arrow_button(const GUI_BITMAP* picture)
{
    // The frame and the touch area get the same size, so the arrow reacts over the whole of its 60
    // by 60 square.
    constexpr std::int16_t kArrowSize = 60;
    UiButtonDesc d = gSetting_PictureButton(picture, true);
    d.frame_width = d.frame_height = d.widget_width = d.widget_height = kArrowSize;
    return d;
}

// The sub-heading and the retry text come from the state.
const char* sub_heading_text(std::uintptr_t, std::uintptr_t);
const char* retry_text(std::uintptr_t, std::uintptr_t);

UiButtonDesc g_yes = text_button(UI_TEXT_YES);
UiButtonDesc g_no = text_button(UI_TEXT_NO);
// Not const, because its label switches between YES and OK with g_screen.ok_label_ok.
UiButtonDesc g_ok = text_button(UI_TEXT_YES);
UiButtonDesc g_usb_yes = text_button(UI_TEXT_YES);
UiButtonDesc g_file_yes = text_button(UI_TEXT_YES);
UiButtonDesc g_usb_error_yes = text_button(UI_TEXT_YES);
UiButtonDesc g_read_yes = text_button(UI_TEXT_YES);
UiButtonDesc g_gateway_yes = text_button(UI_TEXT_YES);
UiButtonDesc g_exit_ok = text_button(kTextOk);
UiButtonDesc g_restart_ok = text_button(kTextOk);
UiButtonDesc g_board_confirm = text_button(kTextOk, 140, 80);
// Filled by build_layout(); apply_set() later changes just the colour, to show which boards are
// chosen.
std::array<UiButtonDesc, 6> g_boards{};
const UiButtonDesc kPageUp = arrow_button(&bmPageUp);
const UiButtonDesc kPageDown = arrow_button(&bmPageDown);

// Position, height, colour and font of this text and of g_retry are rewritten for the state shown,
// so neither can be const like the fixed texts below.
UiTextDesc g_sub{800, 120, &GUI_Font30, nullptr, sub_heading_text, 0, GUI_BLACK, GUI_TA_HCENTER | GUI_TA_VCENTER};
UiTextDesc g_retry{800, 60, &GUI_Font24, nullptr, retry_text, 0, GUI_BLACK, GUI_TA_HCENTER | GUI_TA_VCENTER};
const UiTextDesc kChoiceTitle{800, 40, &GUI_Font30, nullptr, nullptr, kTextNotification, GUI_BLACK,
                              GUI_TA_HCENTER | GUI_TA_VCENTER};
const UiTextDesc kVatText{800, 40, &GUI_Font30, nullptr, nullptr, kTextSelectVats, GUI_BLACK,
                          GUI_TA_HCENTER | GUI_TA_VCENTER};

// File rows show the names of the page; the choice rows their texts.
std::array<std::array<char, SWUP_MENU_NAME_SIZE>, SWUP_FILES_PER_PAGE> g_row_names{};
// Each row points into g_row_names, so turning a page copies new names into the same buffers and
// leaves the descriptors alone.
std::array<UiRowDesc, SWUP_FILES_PER_PAGE> g_file_rows{};
UiRowDesc row_desc(std::uint32_t text_id, const char* text)
{
    UiRowDesc d = gSetting_Row(text_id, 460, 60);
    d.text = text;
    return d;
}
const UiRowDesc kChoiceMenu = row_desc(kTextMenuUpgrade, nullptr);
const UiRowDesc kChoiceSoftware = row_desc(kTextSoftwareUpgrade, nullptr);

std::array<UiElement, E_COUNT> g_elements{};
std::array<UiElementState, E_COUNT> g_states{};
std::array<void*, E_COUNT> g_runtime{};
std::array<std::uint32_t, E_COUNT> g_hidden{};
// The layout holds bare pointers to the arrays above, which therefore must stay at their addresses
// and keep E_COUNT entries each.
UiScreenLayout g_layout{SCREEN_SOFTWARE_UPGRADE, E_COUNT, g_elements.data(), g_runtime.data(), g_hidden.data()};

// ---- module data ---------------------------------------------------------------------

constexpr std::uint32_t kNoState = 0xFFFFFFFF;

// What the screen remembers between events and creates. The set and the wish for a bar carry over
// from state to state, since a table row may leave either of them as it was.
struct Screen {
    bool created = false;                   // a create without its exit yet
    // Compared with the current state in create(): a difference marks a state change and lets the
    // actions meant for once per change run.
    std::uint32_t configured = kNoState;    // the state configured last
    SwupSet set = SwupSet::text;            // the element set shown
    std::uint16_t title = kTextSoftwareUpgrade;
    std::uint16_t retry = 426;
    bool bar_wanted = false;
    std::uint8_t shown_type = 0;            // gSwUpgrade_SetImageType
    std::uint8_t ok_label_ok = 0;           // the OK button reads "OK"
    bool page_shown = false;
    // Points at a text of the text table or at g_sub_buffer, never at memory owned here, and keeps
    // the last value when a state has no text of its own.
    const char* sub_text = "";
};
Screen g_screen;

// These are atomic because the progress calls may run outside the GUI task, which creates and
// deletes the windows.
std::atomic<std::uint8_t> g_progress{0};
std::atomic<std::uint8_t> g_progress_type{0};
std::atomic<WM_HWIN> g_bar{0};
// The ring's window handle as an int, where -1 means there is no ring.
std::atomic<int> g_ring_window{-1};
// 0 not worked out, 1 on, 2 off.
std::atomic<std::uint8_t> g_bridge{0};

std::array<std::array<char, SWUP_MENU_NAME_SIZE>, SWUP_MENU_FILES_MAX> g_files{};
std::size_t g_file_count = 0;
// Zero-based page of the file list. Changing it has no visible effect until the screen is created
// again and apply_set() fills the rows from it.
std::uint32_t g_page = 0;
std::size_t g_selected = 0;
// Shared by every text that package_text() composes: the next call overwrites the text that
// g_screen.sub_text may still point at.
std::array<char, 256> g_sub_buffer{};

std::uint8_t origin() { return gUsbMenuOperation_GetUpgradeOrigin(); }
// The board whose node id is 0 is the master; several texts and titles differ on the others.
bool is_master() { return NVM_paramGetValue(UI_NODE_ID) == 0; }
const char* text(std::uint16_t id) { return UI_GetText(id); }

// ---- sub-heading -----------------------------------------------------------------------

struct TypeText {
    std::uint8_t type;
    std::uint16_t text;
};
// Ten pairs are listed for eleven places, so the last one is {0, 0}. transfer_text() skips pairs
// without a text, and type 0 is found in the first pair anyway.
constexpr std::array<TypeText, 11> kTransferTexts{{
    {0, 1049}, {1, 504}, {2, 1052}, {3, 1028}, {5, 916}, {6, 919}, {9, 1194}, {10, 1201}, {11, 1240}, {12, 1296},
}};
// A state found in this table wins over the switch in text_id_of(), so a state whose text depends
// on origin or board must not be listed here. The places left over are zero and give state 0 the
// text id 0, meaning no text.
struct StateText {
    std::uint8_t state;
    std::uint16_t text;
};
// States whose text never varies.
constexpr std::array<StateText, 40> kFixedTexts{{
    {1, 290},   {2, 582},   {4, 998},   {41, 998},  {6, 293},   {10, 509},  {11, 594},  {12, 211},
    {15, 563},  {16, 565},  {17, 1197}, {18, 1199}, {19, 1204}, {20, 1206}, {21, 194},  {22, 197},
    {23, 198},  {24, 195},  {25, 191},  {26, 1117}, {27, 217},  {30, 587},  {43, 587},  {31, 514},
    {32, 441},  {33, 619},  {35, 917},  {39, 661},  {40, 957},  {44, 963},  {45, 989},  {46, 1267},
    {47, 1266}, {48, 1268}, {49, 1102}, {50, 1102},
}};

std::uint16_t transfer_text(std::uint8_t remote)
{
    // An upgrade with a menu or log origin has one text whatever image is moving; the image type
    // counts for software upgrades alone.
    if (origin() != USB_ORIGIN_NONE) return 390;
    const std::uint8_t type = g_progress_type.load();
    // The two gateway image types depend on the remote value as well, so they are settled before
    // the table is searched.
    if (type == SWUP_IMAGE_GATEWAY_CONFIG) return remote == 3 ? 1319 : 961;
    if (type == SWUP_IMAGE_GATEWAY_FIRMWARE) return remote == 2 ? 1320 : 1269;
    for (const TypeText& t : kTransferTexts)
        if (t.type == type && t.text != 0) return t.text;
    return 0;
}

std::uint16_t completed_text(std::uint8_t remote)
{
    // The order of the tests matters. In a menu operation the OQS images come first, then boards
    // other than the master outside a menu operation, then log exports on the master; what is left
    // depends on where the menu came from.
    const std::uint8_t o = origin();
    const bool master = is_master();
    if (o == USB_ORIGIN_MENU_OPERATION && (g_screen.shown_type == SWUP_IMAGE_OQS || g_screen.shown_type == SWUP_IMAGE_OQS_OC))
        return 918;
    if (o != USB_ORIGIN_MENU_OPERATION && !master) return o == USB_ORIGIN_EXPORT_LOGS ? 1275 : 1096;
    if (o == USB_ORIGIN_EXPORT_LOGS) return 1275;
    (void)remote;
    return GUI_App_GetMenuUpgradeSource() == MENU_SOURCE_GATEWAY ? 1263 : 1251;
}

std::uint16_t restart_text(std::uint8_t remote)
{
    // Outside a menu operation only the board's role counts. Within one, 997 stands until the
    // remote value reaches SWUP_REMOTE_MENU_DONE, and only then do role, notify flag and source
    // decide. For example, a master without the notify flag gets 361 for a gateway menu and 362
    // for any other source.
    if (origin() != USB_ORIGIN_MENU_OPERATION) return is_master() ? 452 : 1080;
    if (remote != SWUP_REMOTE_MENU_DONE) return 997;
    if (CAN_SUINotifyMenuFlagGet() == 1 && is_master()) return 361;
    if (!is_master() || CAN_SUINotifyMenuFlagGet() == 1) return 1096;
    return GUI_App_GetMenuUpgradeSource() == MENU_SOURCE_GATEWAY ? 361 : 362;
}

// Builds the several-line texts of states 53 to 57 in g_sub_buffer and returns that buffer.
// snprintf cuts a text that is too long, so the result is always terminated.
const char* package_text(std::uint32_t state)
{
    const char* name = SWUP_fumPackageNameGet();
    switch (state) {
    case 53:
        std::snprintf(g_sub_buffer.data(), g_sub_buffer.size(), "%s\n%s", text(1297), text(1299));
        break;
    // This text starts with the package name and has no heading line; the check result picks its
    // second line, 1333 for result 2 and 1300 otherwise.
    case 54:
        std::snprintf(g_sub_buffer.data(), g_sub_buffer.size(), "%s\n%s", name,
                      text(SWUP_fumCheckResultGet() == 2 ? 1333 : 1300));
        break;
    case 55:
    case 56:
        std::snprintf(g_sub_buffer.data(), g_sub_buffer.size(), "%s\n%s\n%s", text(1297), name,
                      text(state == 55 ? 1301 : 1298));
        break;
    default:
        std::snprintf(g_sub_buffer.data(), g_sub_buffer.size(), "%s\n%s\n%s", text(1297), text(1302), text(60));
        break;
    }
    return g_sub_buffer.data();
}

// Gives the text id for a state, or 0 when it has none; the callers then leave the present
// sub-heading standing. States 53 to 57 do not come from here but from package_text().
std::uint16_t text_id_of(std::uint32_t state)
{
    const std::uint8_t remote = GUI_App_IsRemoteUpgrade();
    for (const StateText& t : kFixedTexts)
        if (t.state == state) return t.text;
    switch (state) {
    case 3:
        return remote == SWUP_REMOTE_MENU_DONE ? 559 : 67;
    case 5:
        return transfer_text(remote);
    case 7:
        return completed_text(remote);
    case 8:
        return restart_text(remote);
    case 9:
        return origin() == USB_ORIGIN_EXPORT_LOGS ? 1273 : 598;
    case 28:
        return origin() != USB_ORIGIN_NONE ? 566 : 515;
    case 51:
        return is_master() ? 661 : 1096;
    case 52:
        return origin() == USB_ORIGIN_EXPORT_LOGS ? 1274 : 1105;
    default:
        return 0;
    }
}

const char* sub_heading_text(std::uintptr_t, std::uintptr_t) { return g_screen.sub_text; }
const char* retry_text(std::uintptr_t, std::uintptr_t) { return text(g_screen.retry); }

// ---- progress bar (GUI lock held by the callers) --------------------------------------------

void bar_delete()
{
    // The handle is swapped out before the delete, so a second call finds 0 and does nothing. The
    // window check covers a bar that has already gone, for instance together with its parent.
    const WM_HWIN bar = g_bar.exchange(0);
    if (bar != 0 && WM_IsWindow(bar)) WM_DeleteWindow(bar);
}

void bar_create(WM_HWIN window)
{
    // Drops an earlier bar first, so that g_bar never loses track of a window that still exists.
    bar_delete();
    const WM_HWIN bar = PROGBAR_CreateEx(50, 270, 700, 40, window, WM_CF_SHOW, 0, SWUP_ID_PROGRESS);
    if (bar == 0) return;
    PROGBAR_SetMinMax(bar, 0, 100);
    PROGBAR_SetBarColor(bar, PROGBAR_CI_DONE, kGreen);
    // The bar starts at the stored percentage, so a screen created again in the middle of a
    // transfer goes on where it was instead of at 0.
    PROGBAR_SetValue(bar, g_progress.load());
    g_bar.store(bar);
}

// ---- element sets ---------------------------------------------------------------------------

// The lowest row of buttons, and where help text must end above it.
constexpr std::int32_t kLowButtonY = 322;
// With buttons 80 high, the low row spans y 322 to 402, inside the window's end at 410, and help
// text stops 4 above it.
constexpr std::int32_t kHelpBottom = 318;

void place(Element e, std::int32_t x, std::int32_t y) { g_elements[e].x = x, g_elements[e].y = y; }
// The array stores "hidden", so the flag is turned round: 0 is visible and 1 is hidden.
void show(Element e, bool on = true) { g_hidden[e] = on ? 0 : 1; }

// A question's answer beside NO on the row of buttons.
void show_answers(Element yes, std::int16_t buttons_y)
{
    place(yes, 170, buttons_y), place(E_NO, 430, buttons_y);
    show(yes), show(E_NO);
}

// The sets of one button under their text, and where it stands.
struct LoneButton {
    SwupSet set;
    Element element;
    std::int32_t x;
    std::int32_t y;
};
// These sets differ just in their button and its position, so apply_set() handles them with one
// search. A new set of this kind needs a row here and a case label there.
constexpr std::array<LoneButton, 4> kLoneButtons{{
    {SwupSet::file_error, E_FILE_YES, 300, 280},
    {SwupSet::usb_error, E_USB_ERROR_YES, 300, 300},
    {SwupSet::ok, E_OK, 300, 280},
    {SwupSet::read, E_READ_YES, 300, 280},
}};

// Makes exactly one element set visible and positions its parts. It sets visibility from scratch,
// so anything extra, such as the restart button, has to be shown after this call.
void apply_set(SwupSet set, std::int16_t buttons_y, std::int16_t help_y)
{
    // Starting at E_SUB leaves the title and icon placeholders alone and clears whatever the
    // previous state had shown.
    for (std::size_t i = E_SUB; i < E_COUNT; ++i) g_hidden[i] = 1;
    // Boards, choice and files bring their own texts and rows, which would collide with the
    // sub-heading.
    show(E_SUB, set != SwupSet::boards && set != SwupSet::choice && set != SwupSet::files);
    // A help position of 0 in the row means the default of 200, which leaves the help text a
    // height of 318 - 200 = 118.
    const std::int32_t help_top = help_y != 0 ? help_y : 200;
    switch (set) {
    case SwupSet::keep:
    case SwupSet::text:
        break;
    case SwupSet::usb_question:
        show_answers(E_USB_YES, buttons_y);
        break;
    case SwupSet::yes_no:
        show_answers(E_YES, buttons_y);
        break;
    case SwupSet::retry:
        // The help sets below reuse this element with another size and alignment, so all of them
        // are set again here.
        place(E_RETRY, 0, 200), g_retry.width = 800, g_retry.height = 60;
        g_retry.align = GUI_TA_HCENTER | GUI_TA_VCENTER;
        show(E_RETRY);
        break;
    case SwupSet::retry_usb:
    case SwupSet::help:
    case SwupSet::help_exit:
        // The five help lines stay clear of the button below them (the
        // screen's window ends at y 410).
        place(E_RETRY, 50, help_top), g_retry.width = 700, g_retry.height = kHelpBottom - help_top;
        g_retry.align = GUI_TA_LEFT | GUI_TA_TOP;
        show(E_RETRY);
        if (set == SwupSet::retry_usb) place(E_USB_ERROR_YES, 560, kLowButtonY), show(E_USB_ERROR_YES);
        if (set == SwupSet::help_exit) place(E_EXIT_OK, 560, kLowButtonY), show(E_EXIT_OK);
        break;
    case SwupSet::file_error:
    case SwupSet::usb_error:
    case SwupSet::ok:
    case SwupSet::read:
        for (const LoneButton& b : kLoneButtons) {
            if (b.set == set) place(b.element, b.x, b.y), show(b.element);
        }
        break;
    case SwupSet::gateway:
        show_answers(E_GATEWAY_YES, buttons_y);
        break;
    case SwupSet::boards:
        show(E_VAT_TEXT);
        for (std::size_t n = 0; n < 6; ++n) {
            // The choice itself is kept by the CAN module. The colour is read from there on every
            // create, which is why a touch on a board only toggles the flag and has the screen
            // built again.
            g_boards[n].colour = CAN_CBRUpgradeSlaveEnableGet(static_cast<std::uint8_t>(n)) == 1 ? kGreen : kGrey;
            show(static_cast<Element>(E_BOARD0 + n));
        }
        show(E_BOARD_CONFIRM);
        break;
    case SwupSet::choice:
        show(E_CHOICE_TITLE), show(E_CHOICE_MENU), show(E_CHOICE_SOFTWARE);
        break;
    case SwupSet::files:
        // Shows the rows and arrows for the page in g_page; with an empty list it leaves them
        // hidden.
        gSwUpgrade_FillFilePage(g_page);
        break;
    }
}

// ---- configuration ------------------------------------------------------------------------

// The ends of an upgrade that only a restart leaves: the board's images
// stopped, its heating and valve boards quiet and its errors off. Their OK
// restarts the board, as their texts ask, so that a failed or unasked-for
// transfer never holds the fryer on this screen.
constexpr std::array<std::uint8_t, 14> kSoftwareRestartStates{8, 16, 18, 20, 21, 22, 23, 24, 31, 33, 34, 46, 48, 54};
constexpr std::array<std::uint8_t, 3> kMenuRestartStates{8, 21, 52};

bool restart_state(std::uint32_t state, bool menu)
{
    // A log export that ends in state 52 gets the plain OK button from configure(), so no restart
    // is offered.
    if (menu && state == 52 && origin() == USB_ORIGIN_EXPORT_LOGS) return false;  // its own OK
    const auto in = [state](const auto& states) {
        return std::find(states.begin(), states.end(), state) != states.end();
    };
    return menu ? in(kMenuRestartStates) : in(kSoftwareRestartStates);
}

std::uint16_t menu_title(std::uint32_t state)
{
    // The export title applies to these states alone; an export in another state falls through to
    // the menu titles below.
    if (origin() == USB_ORIGIN_EXPORT_LOGS && (state == 1 || state == 2 || state == 7 || state == 9 || state == 52))
        return kTextExportLogsTitle;
    if (GUI_App_IsRemoteUpgrade() != SWUP_REMOTE_MENU_DONE) return kTextConfigWriterMenu;
    if (GUI_App_GetMenuUpgradeSource() == MENU_SOURCE_GATEWAY) return kTextTobrixMenu;
    return is_master() ? kTextUsbMenu : kTextTobrixUsbMenu;
}

void send_acks(const SwupStateRow& row)
{
    // A row may carry no acknowledgement at all, in which case the loop sends nothing.
    for (std::size_t i = 0; i < row.ack_count; ++i) Send_SwComplete_Ack_To_SUI(row.acks[i].image, row.acks[i].error);
}

// The first recipe group back to "all recipes", switched on.
void first_group_reset()
{
    // The name is stored once for each of the two languages, with the last argument as the
    // language index.
    NVM_groupFieldSet(0, 0, "ALL RECIPE", 0);
    NVM_groupFieldSet(0, 0, "TODA LA RECETA", 1);
    std::array<std::uint8_t, 8> on_off{};
    // Reads the field, changes its first byte and writes it back, so the remaining bytes keep
    // their values.
    NVM_groupFieldGet(2, 0, on_off.data(), 0);
    on_off[0] = 1;
    NVM_groupFieldSet(2, 0, on_off.data(), 0);
}

// Reads the *.cbr names from the USB stick on entry to state 37. Both failures are reported as
// signals to the upgrade state machine and leave the list empty.
void build_file_list()
{
    if (SWUP_HMI_isUsbUninitialised() != 0) SWUP_HMI_setUsbUninitialised(0);
    if (USB_Detect() != 0) {
        g_file_count = 0;
        SWUP_HMI_post(SWUP_USB_READ_ERROR_SIG);
        return;
    }
    if (gSwUpgrade_LoadCbrFileList() == 1) {
        SWUP_HMI_post(SWUP_CBR_FILE_MISSING_SIG);
        return;
    }
    // A new list starts on its first page. Paging does not come through here, because the state
    // stays 37 and configure() is then called with first false.
    if (!g_screen.page_shown) {
        g_page = 0;
        g_screen.page_shown = true;
    }
}

// What a state of either configuration does besides its row; `first` is
// true once per state change (acknowledgements, list, parameters).
void configure(std::uint32_t state, bool first)
{
    // Menu operations and log exports share the menu table; any other origin uses the software
    // table. The same state number can therefore lead to a different row.
    const bool menu = origin() == USB_ORIGIN_MENU_OPERATION || origin() == USB_ORIGIN_EXPORT_LOGS;
    // Common settings of every create.
    place(E_SUB, 0, 170), g_sub.height = 120, g_sub.colour = GUI_BLACK;
    g_screen.retry = 426;
    g_screen.title = menu ? menu_title(state) : kTextSoftwareUpgrade;
    const std::uint16_t id = text_id_of(state);
    if (state >= 53 && state <= 57)
        g_screen.sub_text = package_text(state);
    else if (id != 0)
        g_screen.sub_text = text(id);

    // The title and text are already set at this point, so a state without a row still shows them
    // with the element set of the state before. It returns early and has no acknowledgements and
    // no restart button.
    const SwupStateRow* row = menu ? swup_menu_row(state) : swup_software_row(state);
    if (row == nullptr) {
        apply_set(g_screen.set, 220, 0);
        return;
    }
    const bool restart = restart_state(state, menu);
    // A copy, so that the changes for origin and board below do not reach the shared table.
    SwupStateRow r = *row;
    const std::uint8_t o = origin();
    // The rows that vary with the origin and the board.
    if (menu && state == 7) {
        if (o == USB_ORIGIN_EXPORT_LOGS) r.sub_y = 130;
        else if (!is_master()) r.sub_y = 90, r.sub_height = 300, r.set = SwupSet::text;
    }
    if (menu && state == 9 && o == USB_ORIGIN_EXPORT_LOGS) r.sub_y = 110, r.sub_height = 200;
    if (menu && state == 52 && o == USB_ORIGIN_EXPORT_LOGS) r.sub_y = 100, r.set = SwupSet::ok;

    // A negative position in the row keeps the default y of 170.
    if (r.sub_y >= 0) place(E_SUB, 0, r.sub_y);
    g_sub.height = r.sub_height;
    if ((r.flags & SWUP_ROW_RED) != 0) g_sub.colour = UI_COLOR_RED;
    g_screen.retry = r.retry_text;
    if (r.title != 0) g_screen.title = r.title;
    if (!menu && state == 5) g_screen.title = GUI_App_IsRemoteUpgrade() == SWUP_REMOTE_MENU_DONE ? kTextSoftwareUpgrade
                                                                                              : kTextConfigWriterOperation;
    // With SwupSet::keep the set of the previous state stays, and apply_set() below is given that
    // one.
    if (r.set != SwupSet::keep) g_screen.set = r.set;
    // A row can ask for the bar, refuse it, or do neither; in the last case the wish of the
    // previous state holds.
    if (r.bar == SwupBar::want) g_screen.bar_wanted = true;
    if (r.bar == SwupBar::none) g_screen.bar_wanted = false;
    if (r.diag_caller != 0) gCommon_DiagnosticsCaller(r.diag_caller, 1);
    // This and the diagnostics call above run on every create, also when the same state is only
    // drawn anew.
    if ((r.flags & SWUP_ROW_NO_BUSY) == 0) GUI_App_SwUpgrade_UpdateBusyFlag(state);
    // The label follows the image type last given to gSwUpgrade_SetImageType(): OK for the two OQS
    // types, YES for the others.
    if (state == 7 && !menu) g_ok.text_id = g_screen.ok_label_ok != 0 ? kTextOk : UI_TEXT_YES;

    // The screen is also created again for paging or a board choice. Without this guard those
    // would repeat the parameter writes and send the acknowledgements twice.
    if (first) {
        if ((r.flags & SWUP_ROW_CLEAR_746) != 0) NVM_paramSetValue(SWUP_IMAGES_FROM_TRANSFER, 0);
        if ((r.flags & SWUP_ROW_FIRST_GROUP) != 0) first_group_reset();
        if (menu && state == 7 && o == USB_ORIGIN_EXPORT_LOGS)
            CAN_Send_File_Event_To_SUI(2, 0, 1);
        else if (menu && state == 7)
            Send_SwComplete_Ack_To_SUI(5, 8);
        if (menu && state == 8) {
            // Copies the products of the twelve lanes into the parameters that follow
            // LANE_PRODUCT_BASE, which must therefore be consecutive.
            for (std::uint16_t i = 0; i < 12; ++i)
                NVM_paramSetValue(static_cast<ParamId>(LANE_PRODUCT_BASE + i), NVM_laneProductGet(i));
            // Set after the title and sub-heading were chosen, so those still reflect the value
            // before the menu was done.
            GUI_App_SetRemoteUpgrade(SWUP_REMOTE_MENU_DONE);
        }
        if (!menu && state == 8) {
            // The acknowledgements for images 4 and 10 depend on whether their transfers took
            // place; the one for image 0 is sent in any case.
            if (FT_fibTransferDoneGet() != 0) Send_SwComplete_Ack_To_SUI(4, 0);
            if (FT_iobTransferDoneGet() != 0) Send_SwComplete_Ack_To_SUI(10, 0);
            Send_SwComplete_Ack_To_SUI(0, 8);
        }
        send_acks(r);
        if (menu && state == 37) build_file_list();
    }
    apply_set(g_screen.set, r.buttons_y, r.help_y);
    // Has to follow apply_set(), which hides this button along with everything else.
    if (restart) place(E_RESTART_OK, 300, kLowButtonY), show(E_RESTART_OK);
}

// ---- buttons --------------------------------------------------------------------------------

void recreate() { UI_SwitchScreenFrom(SCREEN_SOFTWARE_UPGRADE, SCREEN_SOFTWARE_UPGRADE); }

bool gateway_offers_menu()
{
    return CAN_SUISwUpgradeFlagGet() == 3 || CAN_SUINotifyMenuFlagGet() == 1;
}

void gateway_yes_pressed()
{
    // A busy fryer, then a busy filter system, turn the request down before any offer is looked
    // at. After that the upgrade flag decides by itself (3 for a menu, 2 for software), while the
    // notify flags count only in state 40 or 41, the states reached from the two choice rows.
    const std::uint32_t state = GUI_App_SwUpgrade_GetState();
    if (CAN_isFryerBusy() == 1) {
        GUI_App_SwUpgrade_ShowState(43);
    } else if (NVM_paramGetValue(FILTER_SYSTEM_SUBCODE) == 1) {
        GUI_App_SwUpgrade_ShowState(44);
    } else if (CAN_SUISwUpgradeFlagGet() == 3 || (CAN_SUINotifyMenuFlagGet() == 1 && state == 40)) {
        GUI_App_SwUpgrade_ShowState(38);
    } else if (CAN_SUISwUpgradeFlagGet() == 2 || (CAN_SUINotifySwFlagGet() == 1 && state == 41)) {
        CAN_Send_Upgrade_Cmd_To_SUI(2);
        if (gSwUpgrade_IsCanBridgeOn() == 1) GUI_App_UpgradeTask_MenuFromGateway();
    }
}

void file_chosen(std::size_t row)
{
    // With four rows to a page, row 1 of page 2 is index 2 * 4 + 1 = 9. A row past the end of the
    // list is ignored.
    const std::size_t index = g_page * SWUP_FILES_PER_PAGE + row;
    if (index >= g_file_count) return;
    // Stored before the signal goes out, because gSwUpgrade_SelectedCbrPath() looks the name up
    // through it.
    g_selected = index;
    SWUP_HMI_post(SWUP_YES_SIG);
}

// Receives the id that element() stored as target. The gateway's YES has no case, since it acts on
// the press and its release is swallowed in SwUpgradeShape::released().
void on_release(std::uint32_t target, std::uintptr_t, std::uint32_t)
{
    const int id = static_cast<int>(target);
    switch (id) {
    case SWUP_ID_YES:
        SWUP_HMI_post(SWUP_YES_SIG);
        return;
    case SWUP_ID_NO:
        // After a prompt that started the upgrade, NO only gives the fryer back.
        if (NVM_paramGetValue(SWUP_IMAGES_FROM_TRANSFER) == 1)
            GUI_App_SwUpgrade_SetBusy(0);
        else
            SWUP_HMI_post(SWUP_CANCEL_SIG);
        GUI_App_SwUpgrade_ShowState(0);
        return;
    case SWUP_ID_OK:
        if (g_screen.shown_type == SWUP_IMAGE_OQS || g_screen.shown_type == SWUP_IMAGE_OQS_OC) {
            // The OK label belongs to the OQS completion being confirmed, so the next completion
            // starts with YES again.
            g_screen.ok_label_ok = 0;
            g_ok.text_id = UI_TEXT_YES;
        }
        SWUP_HMI_post(SWUP_OK_SIG);
        return;
    case SWUP_ID_USB_YES:
        g_page = 0;
        SWUP_HMI_post(SWUP_CONFIRM_SIG);
        return;
    case SWUP_ID_READ_YES:
        SWUP_HMI_post(SWUP_CONFIRM_SIG);
        return;
    case SWUP_ID_FILE_ERROR_YES:
        SWUP_HMI_post(SWUP_FILE_ERROR_ACK_SIG);
        return;
    case SWUP_ID_USB_ERROR_YES:
        SWUP_HMI_post(SWUP_USB_ERROR_ACK_SIG);
        return;
    case SWUP_ID_PAGE_UP:
        if (g_page > 0) --g_page;
        recreate();
        return;
    case SWUP_ID_PAGE_DOWN:
        // The page moves on only if files are left: with nine files and four rows, page 1 goes to
        // 2 because 8 < 9, but page 2 stays because 12 is past the end.
        if ((g_page + 1) * SWUP_FILES_PER_PAGE < g_file_count) ++g_page;
        recreate();
        return;
    case SWUP_ID_BOARD_CONFIRM:
        // With a menu offered by the gateway, the chosen boards are sent before the start command,
        // so that the choice is known when the upgrade begins. Otherwise the choice is confirmed
        // locally, and only if at least one board is chosen.
        if (gateway_offers_menu()) {
            CAN_Send_CBRUpgrade_SlaveEnable_Cmd();
            if (gSwUpgrade_IsCanBridgeOn() == 1) GUI_App_UpgradeTask_MenuFromGatewayInit();
            CAN_Send_Upgrade_Cmd_To_SUI(1);
        } else if (CAN_CBRUpgradeAnySlaveEnabled() != 0 || CAN_CBRUpgradeSlaveEnableGet(0) == 1) {
            confirmVatSelected();
        }
        recreate();
        return;
    case SWUP_ID_EXIT_OK:
        SWUP_HMI_post(SWUP_CANCEL_SIG);
        GUI_App_SwUpgrade_ShowState(0);
        return;
    case SWUP_ID_RESTART_OK:
        swup_restart_board();
        return;
    case SWUP_ID_CHOICE_MENU:
        // The origin has to be set before the state is shown, because the create that follows
        // picks its table, title and texts by it.
        gUsbMenuOperation_SetUpgradeOrigin(USB_ORIGIN_MENU_OPERATION);
        GUI_App_SwUpgrade_ShowState(40);
        return;
    case SWUP_ID_CHOICE_SOFTWARE:
        gUsbMenuOperation_SetUpgradeOrigin(USB_ORIGIN_NONE);
        GUI_App_SwUpgrade_ShowState(41);
        return;
    default:
        break;
    }
    if (id >= SWUP_ID_BOARD && id < SWUP_ID_BOARD + 6) {
        const auto node = static_cast<std::uint8_t>(id - SWUP_ID_BOARD);
        // Toggles the board: 1 becomes 0, and any other value becomes 1. The new colour appears
        // when the screen is built again.
        CAN_CBRUpgradeSlaveEnableSet(node, CAN_CBRUpgradeSlaveEnableGet(node) == 1 ? 0 : 1);
        recreate();
    } else if (id >= SWUP_ID_FILE_ROW && id < SWUP_ID_FILE_ROW + static_cast<int>(SWUP_FILES_PER_PAGE)) {
        file_chosen(static_cast<std::size_t>(id - SWUP_ID_FILE_ROW));
    }
}

// ---- layout set-up ------------------------------------------------------------------------

void element(Element e, UiElementKind kind, const void* desc, int id)
{
    // This also puts the position back to 0, 0, so place() has to come after it.
    g_elements[e] = UiElement{kind, 0, 0, desc};
    if (id != 0) {
        // The widget already held in the state is carried over, while the rest of the state is
        // written afresh.
        g_states[e] = UiElementState{g_states[e].widget, on_release, SCREEN_SOFTWARE_UPGRADE,
                                     static_cast<std::uint32_t>(id), 0, static_cast<std::uint32_t>(id)};
        // The two row kinds get the callback flag in addition; the buttons do without it.
        if (kind == UI_ELEM_LIST_ROW || kind == UI_ELEM_MENU_ROW_2) g_states[e].flags = UI_FLAG_CALLBACK;
        g_runtime[e] = &g_states[e];
    } else {
        g_runtime[e] = nullptr;
    }
}

// Rebuilds the whole table on every create and must run before configure(), which moves and hides
// elements on top of these defaults.
void build_layout()
{
    element(E_TITLE, UI_ELEM_PLACEHOLDER, nullptr, 0);
    element(E_ICON, UI_ELEM_PLACEHOLDER, nullptr, 0);
    element(E_SUB, UI_ELEM_CALLBACK_TEXT, &g_sub, 0);
    element(E_YES, UI_ELEM_BUTTON, &g_yes, SWUP_ID_YES);
    element(E_NO, UI_ELEM_BUTTON, &g_no, SWUP_ID_NO);
    element(E_OK, UI_ELEM_BUTTON, &g_ok, SWUP_ID_OK);
    element(E_USB_YES, UI_ELEM_BUTTON, &g_usb_yes, SWUP_ID_USB_YES);
    element(E_RETRY, UI_ELEM_CALLBACK_TEXT, &g_retry, 0);
    element(E_FILE_YES, UI_ELEM_BUTTON, &g_file_yes, SWUP_ID_FILE_ERROR_YES);
    element(E_USB_ERROR_YES, UI_ELEM_BUTTON, &g_usb_error_yes, SWUP_ID_USB_ERROR_YES);
    element(E_READ_YES, UI_ELEM_BUTTON, &g_read_yes, SWUP_ID_READ_YES);
    element(E_PAGE_UP, UI_ELEM_BUTTON, &kPageUp, SWUP_ID_PAGE_UP);
    element(E_PAGE_DOWN, UI_ELEM_BUTTON, &kPageDown, SWUP_ID_PAGE_DOWN);
    for (std::size_t k = 0; k < SWUP_FILES_PER_PAGE; ++k) {
        g_file_rows[k] = row_desc(0, g_row_names[k].data());
        element(static_cast<Element>(E_FILE0 + k), UI_ELEM_MENU_ROW_2, &g_file_rows[k],
                SWUP_ID_FILE_ROW + static_cast<int>(k));
        place(static_cast<Element>(E_FILE0 + k), 170, 100 + 75 * static_cast<std::int32_t>(k));
    }
    element(E_GATEWAY_YES, UI_ELEM_BUTTON, &g_gateway_yes, SWUP_ID_GATEWAY_YES);
    element(E_CHOICE_TITLE, UI_ELEM_STATIC_TEXT, &kChoiceTitle, 0);
    element(E_CHOICE_MENU, UI_ELEM_LIST_ROW, &kChoiceMenu, SWUP_ID_CHOICE_MENU);
    element(E_CHOICE_SOFTWARE, UI_ELEM_LIST_ROW, &kChoiceSoftware, SWUP_ID_CHOICE_SOFTWARE);
    element(E_VAT_TEXT, UI_ELEM_STATIC_TEXT, &kVatText, 0);
    for (std::size_t n = 0; n < 6; ++n) {
        g_boards[n] = text_button(kTextBoardOne + static_cast<std::uint32_t>(n), 160, 100);
        element(static_cast<Element>(E_BOARD0 + n), UI_ELEM_BUTTON, &g_boards[n], SWUP_ID_BOARD + static_cast<int>(n));
        place(static_cast<Element>(E_BOARD0 + n), 100 + 180 * static_cast<std::int32_t>(n % 3),
              160 + 130 * static_cast<std::int32_t>(n / 3));
    }
    element(E_BOARD_CONFIRM, UI_ELEM_BUTTON, &g_board_confirm, SWUP_ID_BOARD_CONFIRM);
    element(E_EXIT_OK, UI_ELEM_BUTTON, &g_exit_ok, SWUP_ID_EXIT_OK);
    element(E_RESTART_OK, UI_ELEM_BUTTON, &g_restart_ok, SWUP_ID_RESTART_OK);
    place(E_PAGE_UP, 40, 110);
    place(E_PAGE_DOWN, 40, 320);
    place(E_CHOICE_TITLE, 0, 100);
    place(E_CHOICE_MENU, 170, 180);
    place(E_CHOICE_SOFTWARE, 170, 260);
    place(E_VAT_TEXT, 0, 90);
    place(E_BOARD_CONFIRM, 640, 220);
}

// The largest font up to `largest` in which every line of the text fits the box.
const GUI_FONT* fitting(const char* s, int width, int height, const GUI_FONT* largest)
{
    if (s == nullptr) return largest;
    // Counts line breaks, so an empty text still takes one line.
    int lines = 1;
    for (const char* c = s; *c != '\0'; ++c) lines += *c == '\n' ? 1 : 0;
    for (const GUI_FONT* f : {largest, &GUI_Font24, &GUI_Font20, &GUI_Font16}) {
        // The list holds fixed sizes, so those above the caller's limit are passed over; with a
        // limit of GUI_Font20, GUI_Font24 is skipped.
        if (GUI_GetYSizeOfFont(f) > GUI_GetYSizeOfFont(largest)) continue;
        // UI_FontToFit() judges the width and the product below it the height. A font is taken
        // only if it comes back unchanged and the lines fit.
        const GUI_FONT* w = UI_FontToFit(s, width, f);
        if (w == f && lines * GUI_GetYSizeOfFont(f) <= height) return f;
    }
    // If nothing fits, the smallest font is used even though the text may be larger than its box.
    return &GUI_Font16;
}

void draw(WM_HWIN window)
{
    // Worked out at every draw, because the text, its language and the box can all have changed
    // since the last one. The width is reduced a little to leave a margin at the sides.
    g_sub.font = fitting(g_screen.sub_text, g_sub.width - 20, g_sub.height, &GUI_Font30);
    g_retry.font = fitting(text(g_screen.retry), g_retry.width - 10, g_retry.height, &GUI_Font24);
    gCommon_DrawTitledPage(window, g_screen.title, &g_layout, g_runtime.data());
}

void create(WM_HWIN window)
{
    // One entry builds the elements once; the flag is cleared by SwUpgradeShape::left() or
    // gSwUpgrade_Reset().
    if (g_screen.created) return;
    g_screen.created = true;
    const std::uint32_t state = GUI_App_SwUpgrade_GetState();
    const bool changed = state != g_screen.configured;
    if (changed) {
        // A new state starts its bar at zero, while a rebuild in the same state keeps the
        // percentage reached.
        g_progress.store(0);
        g_screen.page_shown = state == 37 && g_screen.configured == 37;
    }
    g_screen.configured = state;
    // The order is fixed: the layout first, then the state's changes to it, and the bar last,
    // because configure() decides whether one is wanted.
    build_layout();
    configure(state, changed);
    GUI_ScopedLock lock;
    if (g_screen.bar_wanted)
        bar_create(window);
    else
        bar_delete();
}

}  // namespace

// ---- the screen -----------------------------------------------------------------------------

namespace {
// The screen as gSetting_DispatchEvent takes it: no inactivity timer, the
// elements made on entry for the state shown and kept until exit, the
// gateway's YES acting on the press.
struct SwUpgradeShape : SettingShape {
    // The shape lives for a single event, so this is true only while the event that entered the
    // screen is handled, and create() is not called for later paints.
    bool entering = false;

    static SettingTimer timer() { return SettingTimer::none; }
    void entered(const UiEvent&) { entering = true; }
    void paint(WM_HWIN window) const
    {
        // The elements must be configured before they are drawn, so the first paint after entry
        // creates them.
        if (entering) create(window);
        draw(window);
    }
    static const UiScreenLayout* pressed(const UiEvent& event)
    {
        if (UI_EventWidgetId(&event) != SWUP_ID_GATEWAY_YES) return &g_layout;
        // Acts at once and returns no layout, so the press does not reach the layout's own button
        // handling as well.
        gateway_yes_pressed();
        return nullptr;
    }
    static const UiScreenLayout* released(const UiEvent& event)
    {
        return UI_EventWidgetId(&event) == SWUP_ID_GATEWAY_YES ? nullptr : &g_layout;
    }
    static void left(const UiEvent& event)
    {
        // An exit without a create has nothing to take down.
        if (!g_screen.created) return;
        g_screen.created = false;
        {
            GUI_ScopedLock lock;
            bar_delete();
        }
        // Clears the highlight bit alone, so that a button left while pressed does not look
        // pressed the next time; the callback flag stays.
        for (UiElementState& s : g_states) s.flags &= static_cast<std::uint8_t>(~UI_FLAG_HIGHLIGHT);
        UI_DeleteLayout(event.window, &g_layout, g_runtime.data());
        // Leaving for good: the next upgrade starts afresh.
        if (GUI_App_SwUpgrade_GetState() == 0) {
            // Forgetting the state makes the next upgrade count as a change even if it begins in
            // the state that was shown last, so its acknowledgements and list reading are done
            // again.
            g_screen.configured = kNoState;
            g_screen.bar_wanted = false;
            g_screen.set = SwupSet::text;
        }
    }
    static int other(const UiEvent&) { return 0; }
};
}  // namespace

int gEvSwUpgradeHandler(std::size_t, const UiEvent* event)
{
    // A fresh shape for every event; what has to last is kept in g_screen and the other module
    // data.
    SwUpgradeShape shape;
    return gSetting_DispatchEvent(shape, event);
}

// ---- screen 67 ------------------------------------------------------------------------------

namespace {

constexpr std::uint16_t kTextInitiatingTitle = 286;
constexpr std::uint16_t kTextUpgradeTitle = 570;
constexpr std::uint16_t kTextInitiating = 285;
constexpr int kRingSize = 212;

void ring_paint(WM_MESSAGE* msg)
{
    // Just the painting is special here, everything else goes to the window manager's default.
    if (msg->MsgId != WM_PAINT) {
        WM_DefaultProc(msg);
        return;
    }
    GUI_SetBkColor(GUI_WHITE);
    GUI_Clear();
    const bool initiating = GUI_App_SwUpgrade_GetState() == 3;
    const std::uint32_t progress = GUI_App_SwUpgrade_GetProgress();
    const LaneRing ring{kRingSize / 2, kRingSize / 2, 0};
    // The arc is limited to 100 so that it never runs past a full circle.
    const LaneRingColour colour{kGreen, static_cast<std::int32_t>(std::min<std::uint32_t>(progress, 100)),
                                initiating ? 2 : 0};
    gCook_DrawProgressSegments(ring, colour);
    GUI_SetColor(GUI_BLACK);
    GUI_SetFont(&GUI_Font24);
    GUI_SetTextMode(GUI_TM_TRANS);
    char percent[8];
    std::snprintf(percent, sizeof percent, "%u%%", static_cast<unsigned>(progress));
    const GUI_RECT r{0, 0, kRingSize - 1, kRingSize - 1};
    // While state 3 lasts, the ring carries the "initiating" text; in other states it carries the
    // number, such as "45%".
    GUI_DispStringInRect(initiating ? UI_GetText(kTextInitiating) : percent, &r, GUI_TA_HCENTER | GUI_TA_VCENTER);
}

}  // namespace

namespace {
// The ring of the progress, a child window made on entry once the title is
// drawn; no inactivity timer and no touches.
struct InitiatingShape : SettingShape {
    // Read once per event by the handler, so title and diagnostics within one event agree with
    // each other.
    bool initiating;  // the state when the event came
    bool entering = false;

    static SettingTimer timer() { return SettingTimer::none; }
    std::uint16_t title() const { return initiating ? kTextInitiatingTitle : kTextUpgradeTitle; }
    void entered(const UiEvent&)
    {
        gCommon_DiagnosticsCaller(initiating ? 18 : 20, 1);
        entering = true;
    }
    void paint(WM_HWIN window) const
    {
        GUI_SetBkColor(GUI_WHITE);
        GUI_Clear();
        gCommon_DrawTitledLayout(window, title(), 0);
        // Later paints redraw the title only. Creating the ring here again would leave a second
        // child window behind, with the first handle lost.
        if (!entering) return;
        const WM_HWIN ring =
            WM_CreateWindowAsChild((800 - kRingSize) / 2, 150, kRingSize, kRingSize, window, WM_CF_SHOW, ring_paint, 0);
        g_ring_window.store(ring != 0 ? static_cast<int>(ring) : -1);
    }
    static const UiScreenLayout* pressed(const UiEvent&) { return nullptr; }
    static const UiScreenLayout* released(const UiEvent&) { return nullptr; }
    static void left(const UiEvent&)
    {
        // Taking the handle out first means a repeated exit finds -1 and deletes nothing.
        const int ring = g_ring_window.exchange(-1);
        if (ring > 0 && WM_IsWindow(static_cast<WM_HWIN>(ring))) WM_DeleteWindow(static_cast<WM_HWIN>(ring));
    }
    static int other(const UiEvent&) { return 0; }
};
}  // namespace

int gEvUpgradeInitiatingHandler(std::size_t, const UiEvent* event)
{
    // The empty braces initialise the SettingShape base; the state follows as the first member,
    // and entering keeps its default of false.
    InitiatingShape shape{{}, GUI_App_SwUpgrade_GetState() == 3};
    return gSetting_DispatchEvent(shape, event);
}

int gSwUpgrade_GetProgressWindow() { return g_ring_window.load(); }

// ---- services -------------------------------------------------------------------------------

const char* gSwUpgrade_SubHeadingText(std::uint32_t state)
{
    // Also stores the text in g_screen, so the next draw shows it without a new create. A state
    // without a text returns the one already shown.
    if (state >= 53 && state <= 57) return g_screen.sub_text = package_text(state);
    const std::uint16_t id = text_id_of(state);
    if (id != 0) g_screen.sub_text = text(id);
    return g_screen.sub_text;
}

void gSwUpgrade_ShowProgress(std::uint8_t image_type)
{
    // The type is stored first, since transfer_text() reads it to name the image being
    // transferred.
    g_progress_type.store(image_type);
    GUI_ScopedLock lock;
    place(E_SUB, 0, 110);
    // Only the wish is recorded. The bar itself is made by the next create(), and one that already
    // exists is just put back to zero.
    g_screen.bar_wanted = true;
    if (g_progress.exchange(0) != 0) {
        const WM_HWIN bar = g_bar.load();
        if (bar != 0 && WM_IsWindow(bar)) PROGBAR_SetValue(bar, 0);
    }
}

void gSwUpgrade_SetProgress(std::uint8_t percent)
{
    // Repeated reports of the same percentage end here, without a trace or a wait for the GUI
    // lock. A new value is kept even when no bar exists, and bar_create() picks it up later.
    if (g_progress.exchange(percent) == percent) return;
    UIC_TRACE("progress %u", percent);
    // The GUI task may delete the bar on a state change: only under its lock.
    GUI_ScopedLock lock;
    const WM_HWIN bar = g_bar.load();
    if (bar != 0 && WM_IsWindow(bar)) PROGBAR_SetValue(bar, percent);
}

std::uint8_t gSwUpgrade_ProgressGet() { return g_progress.load(); }

void gSwUpgrade_SetImageType(std::uint8_t image_type)
{
    // Read again when state 7 is configured, so it has to be called before that state is shown to
    // affect its text and label.
    g_screen.shown_type = image_type;
    g_screen.ok_label_ok = image_type == SWUP_IMAGE_OQS || image_type == SWUP_IMAGE_OQS_OC ? 1 : 0;
}

int gSwUpgrade_IsBridgeDirPresent() { return swup_folder_exists(BRIDGE_DIR_PATH) ? 1 : 0; }

int gSwUpgrade_IsCanBridgeOn()
{
    std::uint8_t cached = g_bridge.load();
    // Worked out on the first call and then kept until gSwUpgrade_Reset(), so a change of network
    // mode in between goes unnoticed. "Off" is stored as 2, because 0 means not worked out yet.
    if (cached == 0) {
        const std::uint32_t mode = getNetworkMode();
        const bool networked =
            mode == NETWORK_MODE_ETHERNET || mode == NETWORK_MODE_WIFI || mode == NETWORK_MODE_CELLULAR;
        // The bridge counts as on only if its folder is there, this is node 0 and the network mode
        // is one of the three above.
        cached = gSwUpgrade_IsBridgeDirPresent() == 1 && CAN_UiNodeId() == 0 && networked ? 1 : 2;
        g_bridge.store(cached);
    }
    return cached == 1 ? 1 : 0;
}

namespace {

// Names the list offers: "*.cbr" of at most 12 characters, without "~", and
// without control characters (a line break would split the pending file).
bool listable(const char* name)
{
    const std::size_t n = std::strlen(name);
    if (n == 0 || n > SWUP_MENU_NAME_MAX) return false;
    // The cast keeps bytes of 0x80 and above, which are negative where char is signed, from being
    // taken for control characters.
    for (std::size_t i = 0; i < n; ++i)
        if (name[i] == '~' || static_cast<unsigned char>(name[i]) < 0x20 || name[i] == 0x7F) return false;
    return true;
}

}  // namespace

int gSwUpgrade_LoadCbrFileList()
{
    // The old list goes first, so a missing stick leaves no names of an earlier one to choose
    // from.
    g_file_count = 0;
    for (auto& f : g_files) f.fill('\0');
    if (USB_Detect() != 0) {
        SWUP_HMI_post(SWUP_USB_ABSENT_SIG);
        return 1;
    }
    SwupPath pattern{};
    USB_BuildPath("*.cbr", pattern.data(), pattern.size());
    FileSearch it{};
    // The count is tested before the next name is fetched, so the array cannot overflow; names
    // beyond the limit are left out. Names that are not listable take up no place.
    while (g_file_count < SWUP_MENU_FILES_MAX && FILE_FindNext(pattern.data(), &it) == 0) {
        if (!listable(it.name)) continue;
        // listable() keeps names within the entry.
        std::memcpy(g_files[g_file_count].data(), it.name, std::strlen(it.name) + 1);
        ++g_file_count;
    }
    // The result is 1 for "nothing to show", whether the stick is absent or merely holds no
    // suitable file.
    return g_file_count == 0 ? 1 : 0;
}

void gSwUpgrade_FillFilePage(std::uint32_t page)
{
    // Everything is hidden first, so an empty list ends with neither rows nor arrows and leaves
    // g_page as it was.
    for (std::size_t k = 0; k < SWUP_FILES_PER_PAGE; ++k) show(static_cast<Element>(E_FILE0 + k), false);
    show(E_PAGE_UP, false);
    show(E_PAGE_DOWN, false);
    if (g_file_count == 0) return;
    g_page = page;
    const std::size_t first = static_cast<std::size_t>(page) * SWUP_FILES_PER_PAGE;
    for (std::size_t k = 0; k < SWUP_FILES_PER_PAGE; ++k) {
        const std::size_t i = first + k;
        // Rows past the end get an empty name as well as being hidden, so no name of another page
        // stays behind in the buffer.
        g_row_names[k] = i < g_file_count ? g_files[i] : std::array<char, SWUP_MENU_NAME_SIZE>{};
        show(static_cast<Element>(E_FILE0 + k), i < g_file_count);
    }
    // With nine files and four rows, page 1 starts at 4 and offers page down because 9 > 8. Page 2
    // starts at 8, shows one row and offers only page up.
    show(E_PAGE_DOWN, g_file_count > first + SWUP_FILES_PER_PAGE);
    show(E_PAGE_UP, page != 0);
}

int gSwUpgrade_SelectedCbrPath(char* buffer, std::size_t size)
{
    // Without a buffer nothing is done, not even the pending file is written.
    if (buffer == nullptr || size == 0) return 0;
    const char* name = g_selected < g_file_count ? g_files[g_selected].data() : "";
    // Notes the chosen name in the pending file if the application folder exists. If the file
    // cannot be opened, this step is skipped and the path is still built.
    if (swup_folder_exists(SWUP_CAN_APP_DIR)) {
        const RootPath path(SWUP_MENU_PENDING_PATH);
        if (std::FILE* f = path.ok() ? std::fopen(path.c_str(), "w") : nullptr) {
            std::fprintf(f, "%s\n", name);
            std::fclose(f);
        }
    }
    return USB_BuildPath(name, buffer, size);
}

std::size_t gSwUpgrade_FileCount() { return g_file_count; }
// An index past the end gives an empty string instead of a null pointer, so the result can be used
// as a text directly.
const char* gSwUpgrade_FileName(std::size_t index) { return index < g_file_count ? g_files[index].data() : ""; }
std::uint32_t gSwUpgrade_FilePage() { return g_page; }

void gSwUpgrade_Reset()
{
    {
        // The lock is held for the deletion alone and released before the plain data is reset.
        GUI_ScopedLock lock;
        bar_delete();
    }
    // This also clears the created flag and the configured state, so the next entry builds
    // everything and counts as a state change.
    g_screen = Screen{};
    g_progress.store(0);
    g_progress_type.store(0);
    // Makes the next gSwUpgrade_IsCanBridgeOn() look at the folder, node and network again.
    g_bridge.store(0);
    g_ring_window.store(-1);
    // The names themselves stay in g_files, but with a count of 0 no accessor reaches them.
    g_file_count = 0;
    g_page = 0;
    g_selected = 0;
    g_states = {};
    g_ok.text_id = UI_TEXT_YES;
}

