// CONNECTIVITY (140), its option list (141), the NTP status and the
// time-zone look-up.

#include "screens/settings/service/connectivity.h"

#include "platform/fryer_config.h"
#include "platform/install_root.h"
#include "screens/settings/filtration/filtration_settings.h"
#include "screens/settings/widgets/menu_list.h"
#include "screens/settings/widgets/setting_widgets.h"
#include "ui/keyboard.h"
#include "ui/keypad_entry.h"
#include "screens/settings/service/node_id_setup.h"
#include "ui/popups.h"
#include "ui/screen_router.h"
#include "ui/text_utils.h"
#include "ui/ui_common.h"

#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sys/stat.h>

namespace {

std::atomic<std::uint8_t> g_ntp_status{0};
// Code of the field whose editor was opened last. The keyboard's text event carries no field code,
// so text_entered picks the line to write from this value.
std::atomic<std::uint8_t> g_edited_field{0};

constexpr int kLineMax = 200;
constexpr std::size_t kEntryChars = 63;
constexpr std::uint16_t kTextConnectivity = 1276;
constexpr std::int8_t kPurposeMqttPort = 85;
constexpr std::uint32_t kPopupSaved = 77;
constexpr std::uint32_t kPopupOptionSaved = 78;
constexpr std::uint8_t kNodeIdNumberOfUis = 1;

// Lets a unique_ptr close the file on every return path of the time-zone look-up; unique_ptr does
// not call it for a null file.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// ---- rows ---------------------------------------------------------------------------------

struct FieldRow {
    std::uint8_t code;
    std::uint16_t label;
};
// Pairs a field code with the text id of its label. Look-ups go by code, so the order of the
// entries does not matter.
constexpr std::array<FieldRow, 17> kFields = {{
    {CFG_SERIAL_NUMBER, 490}, {CFG_PRODUCT_MODEL_NUMBER, 1306}, {CFG_NUMBER_OF_UI, 1307}, {CFG_LOCATION, 1317},
    {CFG_NETWORK_MODE, 1277}, {CFG_KEY_MGMT, 1281},            {CFG_SSID, 1282},         {CFG_PSK, 1289},
    {CFG_APN, 1283},          {CFG_PROVIDER, 1284},            {CFG_DIALIN, 1285},       {CFG_SERVER_ADDRESS, 1316},
    {CFG_MQTT_PORT, 1314},    {CFG_USERNAME, 1313},            {CFG_PASSWORD, 1315},     {CFG_TIMEZONE, 1326},
    {CFG_NTP, 1328},
}};

std::uint16_t label_of(std::uint8_t code)
{
    for (const FieldRow& f : kFields) {
        if (f.code == code) return f.label;
    }
    // An unknown code gets label 0.
    return 0;
}

void text_row(std::uint32_t code, std::uintptr_t, std::uint32_t) { gConnectivity_EditField(static_cast<std::uint8_t>(code)); }
void port_row(std::uint32_t, std::uintptr_t, std::uint32_t) { gConnectivity_EditMqttPort(); }

// Builds one menu row from a field code. The fourth value is the target screen for rows that
// switch screens, but the field code for callback rows, where text_row receives it as its first
// argument. The widget id is the base plus the code, so code 5 gives 3405 and subtracting the base
// gives the code back.
constexpr MenuRow field_row(std::uint8_t page, std::uint8_t code)
{
    const auto id = static_cast<std::uint16_t>(CONNECTIVITY_ROW_BASE_ID + code);
    std::uint16_t label = 0;
    for (const FieldRow& f : kFields) {
        if (f.code == code) label = f.label;
    }
    switch (code) {
    case CFG_NUMBER_OF_UI: return MenuRow{page, label, id, SCREEN_VAT_ID_SETUP};
    case CFG_NETWORK_MODE:
    case CFG_KEY_MGMT: return MenuRow{page, label, id, SCREEN_CONNECTIVITY_OPTION};
    case CFG_NTP: return MenuRow{page, label, id, SCREEN_FILTER_ATTRIBUTES};
    case CFG_MQTT_PORT: return MenuRow{page, label, id, code, UI_FLAG_CALLBACK, port_row};
    default: return MenuRow{page, label, id, code, UI_FLAG_CALLBACK, text_row};
    }
}

// Three rows a page, in the order of the configuration's keys.
template <std::size_t N>
constexpr std::array<MenuRow, N> rows_of(const std::array<std::uint8_t, N>& codes)
{
    std::array<MenuRow, N> rows{};
    // Integer division sets the page: with three rows a page, index 4 lands on page 1, and the 17
    // generic rows fill pages 0 to 5.
    for (std::size_t i = 0; i < N; ++i) rows[i] = field_row(static_cast<std::uint8_t>(i / MENU_ROWS_PER_PAGE), codes[i]);
    return rows;
}
constexpr std::array<std::uint8_t, 3> kVaskCodes = {1, 2, 3};
constexpr std::array<std::uint8_t, 17> kGenericCodes = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17};
constexpr std::array<std::uint8_t, 13> kPlainCodes = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 16, 17};
constexpr auto kVaskRows = rows_of(kVaskCodes);
constexpr auto kGenericRows = rows_of(kGenericCodes);
constexpr auto kPlainRows = rows_of(kPlainCodes);

MenuList g_vask(SCREEN_CONNECTIVITY, kVaskRows, CONNECTIVITY_DOWN_ID, CONNECTIVITY_UP_ID);
MenuList g_generic(SCREEN_CONNECTIVITY, kGenericRows, CONNECTIVITY_DOWN_ID, CONNECTIVITY_UP_ID);
MenuList g_plain(SCREEN_CONNECTIVITY, kPlainRows, CONNECTIVITY_DOWN_ID, CONNECTIVITY_UP_ID);
// Until the service list prepares the screen, it is prepared on entry.
constexpr std::uint8_t kNotSelected = 0xFF;
std::uint8_t g_set = kNotSelected;

// Gives the menu of the current page set, choosing the set first if none is chosen yet. Its cases
// must match those of rows(), or the codes reported for a page would differ from the rows on the
// screen.
MenuList& list()
{
    if (g_set == kNotSelected) gConnectivity_SelectPageSet();
    switch (g_set) {
    case CONNECTIVITY_VASK: return g_vask;
    case CONNECTIVITY_GENERIC: return g_generic;
    default: return g_plain;
    }
}

std::span<const MenuRow> rows()
{
    if (g_set == kNotSelected) gConnectivity_SelectPageSet();
    switch (g_set) {
    case CONNECTIVITY_VASK: return kVaskRows;
    case CONNECTIVITY_GENERIC: return kGenericRows;
    default: return kPlainRows;
    }
}

bool dir_exists(const char* path)
{
    // A path that cannot be read counts as absent, and so does a plain file of that name.
    struct stat st{};
    return ::stat(RootPath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Static because the keyboard is given a pointer into it; the extra byte holds the NUL after 63
// characters.
std::array<char, kEntryChars + 1> g_entry{};

void list_entered()
{
    // Time zone and NTP need a network, so both rows are greyed while the connection type is
    // disabled.
    const bool off = getNetworkMode() == NETWORK_MODE_DISABLED;
    for (int code : {CFG_TIMEZONE, CFG_NTP}) list().set_disabled(CONNECTIVITY_ROW_BASE_ID + code, off);
}

// The rows that switch screens prepare their screen on the way out.
void list_left(int id)
{
    // Turns the widget id back into a field code. The page buttons have ids below the base, so
    // they give negative numbers and fall to the default.
    switch (id - CONNECTIVITY_ROW_BASE_ID) {
    case CFG_NETWORK_MODE: gConnectivity_PrepareOption(CONNECTIVITY_OPTION_NETWORK); break;
    case CFG_KEY_MGMT: gConnectivity_PrepareOption(CONNECTIVITY_OPTION_KEY); break;
    case CFG_NUMBER_OF_UI: gNodeIdSetup_Init(kNodeIdNumberOfUis); break;
    case CFG_NTP:
        gFiltrationSettings_SetAttributePage(FILTER_ATTR_NTP);
        gSubFilterAttrInit();
        break;
    default: break;
    }
}

// The keyboard's accepted text: written into the file, the result shown.
void text_entered(const char* text)
{
    const std::uint8_t code = g_edited_field.load();
    // A null text and a failed write both end in the failure popup; a null text does not touch the
    // file.
    const bool ok = text != nullptr && replace_line_in_file(code, text) == 1;
    UI_InvalidateScreen();
    UI_ShowPopup(SCREEN_CONNECTIVITY, ok ? kPopupSaved : UI_POPUP_SETUP_FAILED);
}

// ---- the option list ------------------------------------------------------------------------

struct OptionRow {
    std::uint16_t label;
    const char* value;
};
// The first index is the option kind, the second the row. gConnectivity_PrepareOption uses the
// number from getNetworkMode or getKeyMgmt directly as the row index, so the rows must keep the
// order of those numbers: a stored network mode of 2 marks WI-FI.
constexpr std::array<std::array<OptionRow, 4>, 2> kOptions = {{
    {{{637, "DISABLED"}, {1278, "ETHERNET"}, {1279, "WI-FI"}, {1280, "CELLULAR"}}},
    {{{393, "none"}, {1286, "wpa-psk"}, {1287, "wpa-none"}, {1288, "wpa-eap"}}},
}};
constexpr std::array<std::uint8_t, 2> kOptionCodes = {CFG_NETWORK_MODE, CFG_KEY_MGMT};
constexpr std::array<std::uint16_t, 2> kOptionTitles = {1277, 1281};

// Stays 0 or 1, because gConnectivity_PrepareOption turns any other kind into the network kind; it
// can therefore index the two-entry option tables.
std::uint8_t g_kind = CONNECTIVITY_OPTION_NETWORK;
std::uint8_t g_mark = CONNECTIVITY_NO_MARK;

template <std::uint8_t Kind>
constexpr std::array<MenuRow, 4> option_rows()
{
    std::array<MenuRow, 4> r{};
    for (std::uint8_t i = 0; i < 4; ++i) {
        // Ids run from 3211 to 3214 in row order, which lets option_row get the index back by
        // subtraction. With three rows a page, the fourth option is on page 1.
        r[i] = MenuRow{static_cast<std::uint8_t>(i / MENU_ROWS_PER_PAGE), kOptions[Kind][i].label,
                       static_cast<std::uint16_t>(CONNECTIVITY_OPTION_FIRST_ID + i), SCREEN_CONNECTIVITY_OPTION,
                       UI_FLAG_ROW_EVENT};
    }
    return r;
}
constexpr auto kNetworkRows = option_rows<CONNECTIVITY_OPTION_NETWORK>();
constexpr auto kKeyRows = option_rows<CONNECTIVITY_OPTION_KEY>();
MenuList g_network_list(SCREEN_CONNECTIVITY_OPTION, kNetworkRows);
MenuList g_key_list(SCREEN_CONNECTIVITY_OPTION, kKeyRows);

MenuList& option_list() { return g_kind == CONNECTIVITY_OPTION_KEY ? g_key_list : g_network_list; }

// The mark is drawn as the row's selected look.
void show_mark()
{
    // CONNECTIVITY_NO_MARK is 4 and equals no index from 0 to 3, so it clears the look of all four
    // rows.
    for (int i = 0; i < 4; ++i) option_list().set_selected(CONNECTIVITY_OPTION_FIRST_ID + i, i == g_mark);
}

void option_row(const UiRowSelection& row)
{
    const int index = static_cast<int>(row.id) - CONNECTIVITY_OPTION_FIRST_ID;
    g_mark = CONNECTIVITY_NO_MARK;
    // An id outside the four options writes nothing: the screen opens again without a mark or a
    // popup.
    if (index < 0 || index > 3) {
        UI_SwitchScreen(SCREEN_CONNECTIVITY_OPTION);
        return;
    }
    const bool ok = replace_line_in_file(kOptionCodes[g_kind], kOptions[g_kind][static_cast<std::size_t>(index)].value) == 1;
    // The mark moves only after a successful write. On failure the configuration is read again, so
    // the mark goes back to the stored value.
    if (ok) g_mark = static_cast<std::uint8_t>(index);
    else gConnectivity_PrepareOption(g_kind);
    // The changed mark reaches the rows through show_mark, the enter hook, so the screen is opened
    // again.
    UI_SwitchScreen(SCREEN_CONNECTIVITY_OPTION);
    UI_ShowPopup(SCREEN_CONNECTIVITY_OPTION, ok ? kPopupOptionSaved : UI_POPUP_SETUP_FAILED);
}

}  // namespace

// ---- page sets -------------------------------------------------------------------------------

void gConnectivity_SelectPageSet()
{
    // The order decides when both folders exist: the first one found wins, here the vask set.
    if (dir_exists(AGENT_VASK_DIR)) {
        g_set = CONNECTIVITY_VASK;
    } else if (dir_exists(AGENT_GENERIC_DIR)) {
        g_set = CONNECTIVITY_GENERIC;
    } else {
        g_set = CONNECTIVITY_PLAIN;
    }
    // list() calls this function while g_set is kNotSelected, so g_set must be assigned before
    // this line; otherwise the two would call each other without end.
    list().set_page(0);
}

std::uint8_t gConnectivity_GetPageSet()
{
    if (g_set == kNotSelected) gConnectivity_SelectPageSet();
    return g_set;
}
std::size_t gConnectivity_GetPage() { return list().page(); }

void gConnectivity_PageRows(std::size_t page, std::uint8_t (&codes)[4])
{
    std::size_t n = 0;
    for (const MenuRow& r : rows()) {
        // Rows of the page are packed from slot 0 in menu order. The bound on n keeps the writes
        // inside the four slots.
        if (r.page == page && n < 4) codes[n++] = static_cast<std::uint8_t>(r.button_id - CONNECTIVITY_ROW_BASE_ID);
    }
    // Fills the rest with 0: a last page holding codes 16 and 17 gives 16, 17, 0, 0.
    for (; n < 4; ++n) codes[n] = 0;
}

std::uint8_t gConnectivity_IsRowDisabled(std::uint8_t code)
{
    return list().is_disabled(CONNECTIVITY_ROW_BASE_ID + code) ? 1 : 0;
}

// ---- editing ---------------------------------------------------------------------------------------

void gConnectivity_SetEditedField(std::uint8_t code) { g_edited_field.store(code); }
std::uint8_t gConnectivity_GetEditedField() { return g_edited_field.load(); }
const char* gConnectivity_EntryBuffer() { return g_entry.data(); }

void gConnectivity_EditField(std::uint8_t code)
{
    gCommon_RestartInactivityTimer();
    // Read again on each opening, so the preset shows what the file holds now.
    readConfig();
    // Must come before the password check: a password field skips the copy below and would
    // otherwise open with the text of the field edited before.
    g_entry.fill('\0');
    g_edited_field.store(code);
    gCommon_SetScreenTitle(label_of(code));
    UI_KeyboardContext(1, UI_KEYBOARD_CONTEXT_CONNECTIVITY);
    // The passwords are never shown: they open empty.
    if (code != CFG_PSK && code != CFG_PASSWORD) {
        const char* stored = getConfigString(code);
        if (stored != nullptr) {
            // strncpy adds no NUL to a value of 63 bytes or more; the last byte of the buffer is
            // still zero from the fill above.
            std::strncpy(g_entry.data(), stored, kEntryChars);
            gUtils_CutToChars(g_entry.data(), kEntryChars);
        }
    }
    UI_OpenKeyboardWithText(SCREEN_CONNECTIVITY, g_entry.data());
}

void gConnectivity_EditMqttPort()
{
    gCommon_RestartInactivityTimer();
    readConfig();
    // Replaces the code of an earlier edit, so gConnectivity_IsEditingTimezone does not answer 1
    // while the port is typed.
    g_edited_field.store(CFG_MQTT_PORT);
    gSetting_OpenKeypad(kPurposeMqttPort, SCREEN_CONNECTIVITY);
}

int gConnectivity_IsEditingTimezone() { return g_edited_field.load() == CFG_TIMEZONE ? 1 : 0; }

void gConnectivity_PrepareOption(std::uint8_t kind)
{
    readConfig();
    g_mark = CONNECTIVITY_NO_MARK;
    g_kind = kind == CONNECTIVITY_OPTION_KEY ? CONNECTIVITY_OPTION_KEY : CONNECTIVITY_OPTION_NETWORK;
    const std::uint32_t stored = g_kind == CONNECTIVITY_OPTION_KEY ? getKeyMgmt() : getNetworkMode();
    // A stored number above 3 has no row, so the mark stays CONNECTIVITY_NO_MARK.
    if (stored <= 3) g_mark = static_cast<std::uint8_t>(stored);
}

std::uint8_t gConnectivity_GetOptionKind() { return g_kind; }
std::uint8_t gConnectivity_GetOptionMark() { return g_mark; }

int gEvConnectivityHandler(std::size_t, const UiEvent* event)
{
    // The keyboard's accepted text is consumed here and does not reach the menu list.
    if (event != nullptr && event->code == UI_EVT_TEXT) {
        text_entered(UI_EventArgAs<const char>(*event));
        return 0;
    }
    static constexpr MenuHooks hooks{.enter = list_entered, .left = list_left};
    // Under an open keyboard the title names the field being typed.
    const bool typing = UI_KeyboardShared().window != 0 && UI_KeyboardContext(0, 0) == UI_KEYBOARD_CONTEXT_CONNECTIVITY;
    return list().handle(event, typing ? label_of(g_edited_field.load()) : kTextConnectivity, hooks);
}

int gEvConnectivityOptionHandler(std::size_t, const UiEvent* event)
{
    static constexpr MenuHooks hooks{.enter = show_mark, .row_event = option_row};
    return option_list().handle(event, kOptionTitles[g_kind], hooks);
}

// ---- NTP and time zones ------------------------------------------------------------------------------

void gConnectivity_InitNtpStatus()
{
    const char* ntp = getConfigString(CFG_NTP);
    // A missing value counts as off, and the comparison is case-sensitive, so "enable" gives 0.
    const bool on = ntp != nullptr && std::strcmp(ntp, "Enable") == 0 && getNetworkMode() > NETWORK_MODE_DISABLED;
    g_ntp_status.store(on ? 1 : 0);
}

void gConnectivity_SetNtpStatus(std::uint8_t flag) { g_ntp_status.store(flag); }

std::uint8_t gConnectivity_GetNtpStatus() { return g_ntp_status.load(); }

int gConnectivity_IsValidTimezone(const char* name)
{
    if (name == nullptr) return 0;
    const RootPath path(TIMEZONE_TABLE_PATH);
    std::unique_ptr<std::FILE, FileCloser> f(std::fopen(path.c_str(), "r"));
    if (!f) return 0;
    char line[kLineMax];
    // Reads at most 199 characters at a time; the rest of a longer line comes back as if it were a
    // line of its own.
    while (std::fgets(line, sizeof line, f.get()) != nullptr) {
        if (line[0] == '#' || line[0] == '\n' || line[0] == '\0') continue;
        // Columns longer than 11, 31 and 51 characters never match.
        char code[13], coordinates[33], zone[53];
        // Each width is one more than the longest column allowed, so an overlong column shows up
        // in the length check and is not cut to a name that might match. A 60-character zone is
        // read as 52, which is over 51, and the line is skipped. Lines with fewer than three
        // columns are skipped too.
        if (std::sscanf(line, "%12s %32s %52s", code, coordinates, zone) != 3) continue;
        if (std::strlen(code) > 11 || std::strlen(coordinates) > 31 || std::strlen(zone) > 51) continue;
        if (std::strcmp(zone, name) == 0) return 1;
    }
    return 0;
}

void gConnectivity_Reset()
{
    // The next use looks at the agent folders again. The lists are reset directly below, since
    // going through list() would choose a set at once. The NTP status keeps its value.
    g_set = kNotSelected;
    for (MenuList* l : {&g_vask, &g_generic, &g_plain, &g_network_list, &g_key_list}) l->set_page(0);
    g_edited_field.store(0);
    g_kind = CONNECTIVITY_OPTION_NETWORK;
    g_mark = CONNECTIVITY_NO_MARK;
    g_entry.fill('\0');
}
