// Keypad entry: the purpose table, the keypad window, its OK and cancel side
// buttons and the pending result popups.

#include "ui/keypad_entry.h"

#include "can/can_send.h"
#include "control/audio/audio_ao.h"
#include "control/vat/menu_groups.h"
#include "control/vat/vat_manager.h"
#include "gui/button.h"
#include "gui/edit.h"
#include "gui/fonts.h"
#include "gui/gui.h"
#include "params/factory_defaults.h"
#include "params/histories.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "platform/bounded_string.h"
#include "platform/fryer_config.h"
#include "platform/install_root.h"
#include "platform/unique_fd.h"
#include "screens/settings/clock_language/date_time.h"
#include "screens/settings/diagnostics/component_check.h"
#include "screens/settings/diagnostics/diagnostics.h"
#include "screens/settings/diagnostics/vat_tuning.h"
#include "screens/settings/filtration/filter_off.h"
#include "screens/settings/filtration/flush_times.h"
#include "screens/settings/filtration/night_filter.h"
#include "screens/settings/filtration/oqs_setup.h"
#include "screens/settings/information/oil_stats.h"
#include "screens/settings/main_menu/passcode_setup.h"
#include "screens/settings/manager/ato_alarm_settings.h"
#include "screens/settings/manager/energy_savings.h"
#include "screens/settings/service/service_settings.h"
#include "screens/settings/upgrade/auto_menu_upgrade.h"
#include "ui/app_flags.h"
#include "ui/deferred_action.h"
#include "ui/desktop.h"
#include "ui/element_kinds.h"
#include "ui/gui_app.h"
#include "ui/gui_app_filtration.h"
#include "ui/header_bar.h"
#include "ui/keyboard.h"
#include "screens/settings/manager/manager_settings.h"
#include "ui/popups.h"
#include "ui/qwerty_keyboard.h"
#include "ui/screen_router.h"
#include "ui/text_utils.h"
#include "ui/ui_common.h"
#include "ui/ui_images.h"
#include "ui/ui_text.h"
#include "ui/ui_utils.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <unistd.h>

namespace {

// ---- texts and limits ----------------------------------------------------------

constexpr std::uint16_t kTextWrongPassword = 605;
constexpr std::uint16_t kTextEnterPassword = 186;
constexpr std::uint16_t kTextErrorRetry = 188;
constexpr std::uint16_t kTextRetypePassword = 463;

// Numbers: decimal digits only, at most this many.
constexpr std::size_t kNumberDigits = 10;
// The keyboard's text handed on by purpose 4, in characters.
constexpr std::size_t kTextChars = 39;
// A longer parameter is turned away by equals_access_code, and check_new_code allows at most 14
// characters, so that a new code still leaves room for the NUL.
constexpr std::size_t kAccessCodeSize = 15;  // a stored access code, NUL included
constexpr std::size_t kFilterOffEntrySize = 11;
constexpr std::size_t kTimeEntrySize = 15;
constexpr std::uint16_t kSettingFilterPad = 158;
constexpr std::uint8_t kProgramEnter = 0;
constexpr std::uint8_t kLevelMenus = 5;
constexpr std::uint8_t kLevelRecipes = 6;
constexpr std::uint32_t kOilQualityCommonState = 8;
// Upper bound for values that are handed on as 16-bit numbers. It is tested while the value is
// still 64 bits wide, so the later cast cuts nothing off.
constexpr std::uint64_t k16BitMax = std::numeric_limits<std::uint16_t>::max();

// Screens on which a key restarts the inactivity timer.
constexpr std::array<std::uint32_t, 25> kKeyRestartsTimer = {1,  4,  13, 18,  23,  39,  42,  47,  50,  51,  52,  65, 70,
                                                             76, 80, 88, 89, 90, 102, 110, 114, 119, 121, 126, 129};

// ---- state -----------------------------------------------------------------------

// The result popups that wait for the end of an OK, in the order they show.
enum Pending : std::uint8_t { PENDING_VAT_TUNING, PENDING_DST, PENDING_FLUSH, PENDING_ALARM, PENDING_DRAGOUT, PENDING_MQTT };
// One popup that an entry check can ask for: the screen to switch to first, the screen the popup
// lies over, and the popup's number.
struct PendingPopup {
    std::uint32_t switch_to;  // SCREEN_NONE: no switch first
    std::uint32_t over;
    std::uint32_t popup;
};
// Indexed by Pending, so the rows must stay in the order of the enumerators. A new enumerator
// needs its row at the same position; the size of KeypadState::pending follows this table.
constexpr std::array<PendingPopup, 6> kPendingPopups = {{
    {SCREEN_NONE, SCREEN_VAT_TUNING, 14},
    {SCREEN_NONE, SCREEN_DST_ENABLE, 21},
    {SCREEN_FLUSH_TIMES, SCREEN_FLUSH_TIMES, 26},
    {SCREEN_ALARM_TIME_SETTINGS, SCREEN_ALARM_TIME_SETTINGS, 39},
    {SCREEN_OIL_DRAGOUT, SCREEN_OIL_DRAGOUT, 42},
    {SCREEN_CONNECTIVITY, SCREEN_CONNECTIVITY, 77},
}};

// Everything the keypad remembers between messages. UI_KeypadReset assigns a fresh object, so the
// initialisers here are also the state after a reset.
struct KeypadState {
    // Row number in kPurposes. It is signed here but read through UI_PasscodeGetPurpose, which
    // turns a negative number into one from 128 to 255.
    std::int8_t purpose = 0;
    // Id of the key being held, 0 when none is. paint_keypad uses it to choose the pressed
    // picture.
    int pressed_key = 0;
    std::uint8_t ok_pressed = 0;
    std::uint8_t cancel_pressed = 0;
    // Set when the field shows a message or an old entry that the next key should replace. The
    // next key message, press or release, empties the field and resets this flag.
    std::uint8_t clear_on_key = 0;
    // Written only by service_diagnostics: 1 after the technician code, 0 after the other codes of
    // that row. It keeps its value when the keypad closes.
    std::uint8_t level_match = 0;
    // Flags indexed by Pending. The checks set them while OK is handled, and show_pending_popups
    // clears them at the end of the same OK.
    std::array<std::uint8_t, kPendingPopups.size()> pending{};
    // The entries handed to the filter-off and clock setters.
    std::array<char, kFilterOffEntrySize> filter_off_entry{};
    std::array<char, kTimeEntrySize> time_entry{};
};
KeypadState g;
// Set by the keypad window's callback and cleared on close and on reset. It is atomic because
// UI_PasscodeIsEntryLocked reads it without taking the GUI lock.
std::atomic<std::uint8_t> g_entry_lock{0};

// ---- the side buttons --------------------------------------------------------------

void ok_button_cb(WM_MESSAGE* msg);
// Both callbacks are declared ahead because the button descriptions below need their addresses,
// while their bodies need the helpers that follow.
void cancel_button_cb(WM_MESSAGE* msg);
constexpr std::int16_t kSideButton = 80;
constexpr UiPlainButtonDesc kOkDesc{0, 0, ok_button_cb, 0, 0, kSideButton, kSideButton};
constexpr UiPlainButtonDesc kCancelDesc{0, 0, cancel_button_cb, 0, 0, kSideButton, kSideButton};
constexpr std::array<UiElement, 2> kSideElements = {{
    {UI_ELEM_PLAIN_BUTTON, 710, 35, &kOkDesc},
    {UI_ELEM_PLAIN_BUTTON, 710, 135, &kCancelDesc},
}};
UiElementState g_ok{0, nullptr, 0, 0, 0, UI_KEYPAD_OK_ID};
UiElementState g_cancel{0, nullptr, 0, 0, 0, UI_KEYPAD_CANCEL_ID};
// Runs parallel to kSideElements: entry 0 is OK, entry 1 is cancel. Both arrays and the count of 2
// in g_side_layout have to change together.
std::array<void*, 2> g_side_runtime{&g_ok, &g_cancel};
UiScreenLayout g_side_layout{SCREEN_KEYBOARD, 2, kSideElements.data(), g_side_runtime.data(), nullptr};

// ---- helpers ------------------------------------------------------------------------

WM_HWIN field() { return UI_KeypadGetEditField(); }

void restart_timer_on_key()
{
    const std::int32_t screen = UI_GetCurrentScreen();
    if (std::find(kKeyRestartsTimer.begin(), kKeyRestartsTimer.end(), static_cast<std::uint32_t>(screen)) !=
        kKeyRestartsTimer.end())
        gCommon_RestartInactivityTimer();
}

// Reports how the keypad ended: UI_EVT_OVERLAY_DONE after an accepted entry, UI_EVT_OVERLAY_CLOSED
// after cancel. Both callers close the keypad first, so the router acts on a screen that no longer
// has it on top.
void send_overlay_result(std::uint32_t code)
{
    const UiEvent e{code, SCREEN_KEYBOARD, 0, 0, UI_GetScreenWindow()};
    UI_DispatchScreenEvent(UI_EVENT_SIZE, &e);
}

// Compared exactly with the entry, never copied anywhere else, never traced.
bool equals_access_code(ParamId code, const char* entry)
{
    // One byte more than a stored code takes. It stays zero, so strcmp finds an end even if all 15
    // stored bytes are in use.
    std::array<char, kAccessCodeSize + 1> stored{};
    // The length is checked before the read, so a parameter of another size cannot run past the
    // buffer. A wrong length or a failed read counts as no match.
    if (NVM_paramLength(code) != kAccessCodeSize || NVM_paramGet(code, stored.data()) == 0) return false;
    // An empty code (another board can send one) opens nothing: an empty
    // entry is no passcode.
    const bool equal = stored[0] != '\0' && std::strcmp(stored.data(), entry) == 0;
    // explicit_bzero is used because the compiler may drop a plain memset on an array that is not
    // read again.
    explicit_bzero(stored.data(), stored.size());
    return equal;
}

// The first line of the override file, when it holds a code.
bool equals_override(const char* entry)
{
    const RootPath path(KEYPAD_OVERRIDE_PASSCODE_PATH);
    const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    // Without a readable file there is no override passcode, and the entry is simply refused.
    if (fd.get() < 0) return false;
    std::array<char, 32> code{};
    ssize_t n = 0;
    do {
        // Reads at most 31 bytes, which leaves room for the NUL written below. Only a read
        // interrupted by a signal is repeated; any other error leaves n negative and nothing
        // matches.
        n = ::read(fd.get(), code.data(), code.size() - 1);
    } while (n < 0 && errno == EINTR);
    bool equal = false;
    if (n > 0) {
        code[static_cast<std::size_t>(n)] = '\0';
        // Cuts at the first CR or LF, so a file holding "1234\r\n" compares as "1234" and later
        // lines are ignored.
        code[std::strcspn(code.data(), "\r\n")] = '\0';
        const std::size_t length = std::strlen(code.data());
        // A file that starts with a line break gives length 0 and matches nothing, not even an
        // empty entry.
        equal = length > 0 && length <= KEYPAD_OVERRIDE_PASSCODE_CHARS && std::strcmp(code.data(), entry) == 0;
    }
    explicit_bzero(code.data(), code.size());
    return equal;
}

// Writes the text into the edit field and also notes its id as the field's message. key_message
// resets that id to UI_FIELD_MESSAGE_NONE on the next key.
void show_field_message(std::uint16_t text)
{
    if (field() != 0) EDIT_SetText(field(), UI_GetText(text));
    UI_KeypadSetFieldText(text);
}

void set_pending(Pending p) { g.pending[p] = 1; }

template <std::size_t N>
void copy_text(std::array<char, N>& out, const char* text)
{
    // A null text is copied as an empty string, so the buffer holds a valid string either way.
    copy_cut_utf8(out.data(), N, text != nullptr ? text : "");
}

// ---- the purpose table ----------------------------------------------------------------

// An entry as OK read it.
struct Entry {
    std::uint32_t purpose;
    // Points into the caller's buffer and is valid only during gKeypad_CheckEntry. ok_released
    // wipes that buffer right afterwards, so whoever needs the text later has to copy it.
    const char* text;
    bool empty;
    bool digits;          // decimal digits only, at most kNumberDigits
    std::uint64_t value;  // their value (0 when empty)
    ParamId matched;      // the access code the entry equals
};

// How an accepted entry leaves the keypad.
enum class Close : std::uint8_t {
    accept,     // the keypad closes and the router goes on to the screen behind it
    handled,    // the action closed the keypad or switched itself
    stay_open,  // the keypad stays for a further entry
};

// Declared ahead because CheckFn takes a PurposeRow while PurposeRow itself holds a CheckFn.
struct PurposeRow;
using CheckFn = bool (*)(const PurposeRow& row, Entry& e);
using ActionFn = Close (*)(const Entry& e);
using LimitFn = bool (*)(std::uint64_t value);

// Describes how one purpose treats an entry. gKeypad_CheckEntry runs check first, then action if
// it passed; on a refusal it tries the override passcode and then on_override, and only after that
// shows the refusal text.
struct PurposeRow {
    CheckFn check = nullptr;    // nullptr: only the override passcode opens it
    ActionFn action = nullptr;  // nullptr: nothing to do before accepting
    std::array<ParamId, 4> codes{};
    std::uint8_t code_count = 0;
    std::uint64_t min = 0;
    std::uint64_t max = 0;
    bool empty_ok = false;
    LimitFn limit = nullptr;  // a further limit from another setting or the screen
    std::uint16_t refusal = kTextWrongPassword;
    bool narrow = false;         // the 10-character entry field
    bool override_ok = true;     // the override passcode is tried on a refusal
    ActionFn on_override = nullptr;  // nullptr: accept
};

// The first code that matches wins, so the order in the row counts. If two codes of row 1 hold the
// same digits, matched is PASSCODE_SETTINGS_ALL, and service_settings picks its mode from that.
bool check_codes(const PurposeRow& row, Entry& e)
{
    for (std::uint8_t i = 0; i < row.code_count; ++i) {
        if (equals_access_code(row.codes[i], e.text)) {
            e.matched = row.codes[i];
            return true;
        }
    }
    return false;
}

// Both bounds are inclusive and are tested on the 64-bit value. An empty entry is decided by
// empty_ok alone; the range and the extra limit are not looked at for it.
bool check_number(const PurposeRow& row, Entry& e)
{
    if (!e.digits) return false;
    if (e.empty) return row.empty_ok;
    // The limit runs last, so it only sees values already in range. In row 46, 45 fails on the
    // maximum of 40 before the other setting is read.
    return e.value >= row.min && e.value <= row.max && (row.limit == nullptr || row.limit(e.value));
}

// The set-back temperature's range follows the temperature unit.
bool check_set_back(const PurposeRow&, Entry& e)
{
    constexpr std::uint32_t kFahrenheit = 1;
    constexpr std::uint32_t kCelsius = 0;
    const std::uint32_t mode = NVM_paramGetValue(TEMPERATURE_MODE);
    if (!e.digits) return false;
    // The same number can pass in one unit and fail in the other: 200 is accepted in Fahrenheit
    // but is above the Celsius maximum of 190.
    if (mode == kFahrenheit) return !e.empty && e.value >= 185 && e.value <= 375;
    if (mode == kCelsius) return !e.empty && e.value >= 85 && e.value <= 190;
    // With any other unit mode there is no range to apply, so only the 16-bit size that set_back
    // casts to is enforced.
    return e.value <= k16BitMax;
}

// A setter takes the value only when it fits its argument whole.
bool fits(const Entry& e, std::uint64_t max) { return e.digits && e.value <= max; }

// A screen's keypad setter: 1 takes the entry, and anything but 0 leaves
// its settings pending. It gets only a value that fits its argument whole.
template <class R, class P, class V>
bool setter_takes(R (*set)(P, V, const char*), Pending pending, Entry& e)
{
    // For a setter with an 8-bit value, 300 is refused here; cast without this test it would
    // arrive as 44.
    if (!fits(e, static_cast<std::uint64_t>(std::numeric_limits<V>::max()))) return false;
    const R r = set(static_cast<P>(e.purpose), static_cast<V>(e.value), e.text);
    // A result other than 0 and 1 refuses the entry but still brings up the popup, because
    // ok_released shows pending popups after refused entries too.
    if (r != 0) set_pending(pending);
    return r == 1;
}

// The check already hands the entry to the setter, which is why these rows have no action. The
// setter's signature supplies the template types, so the size test in setter_takes follows its
// value argument.
bool check_vat_tuning(const PurposeRow&, Entry& e) { return setter_takes(gVatTuning_SetFromKeypad, PENDING_VAT_TUNING, e); }

bool check_dst(const PurposeRow&, Entry& e) { return setter_takes(gDST_SetFromKeypad, PENDING_DST, e); }

bool check_flush(const PurposeRow&, Entry& e) { return setter_takes(gFlushTimes_SetFromKeypad, PENDING_FLUSH, e); }

// The scrape-pad prompt time of the filter attributes: checked as a flush
// time, shown without a popup.
bool check_scrape_pad(const PurposeRow&, Entry& e)
{
    // The size test must stay on the left: && stops there for a value that is too large, and the
    // setter is not called.
    return fits(e, k16BitMax) &&
           gFlushTimes_SetFromKeypad(static_cast<std::uint8_t>(e.purpose), static_cast<std::uint32_t>(e.value), e.text) == 1;
}

bool check_alarm(const PurposeRow&, Entry& e) { return setter_takes(gAlarmTime_SetFromKeypad, PENDING_ALARM, e); }

bool check_dragout(const PurposeRow&, Entry& e) { return setter_takes(gOilDragout_SetFromKeypad, PENDING_DRAGOUT, e); }

bool check_filter_off(const PurposeRow&, Entry& e)
{
    // The setter gets a copy in g, not the entry itself, because the entry lies in a local buffer
    // that ok_released wipes on return.
    copy_text(g.filter_off_entry, e.text);
    return gFilterOffSettings_ValidateTime(g.filter_off_entry.data(), field(), gFilterOffSettings_GetField()) == 1;
}

bool check_time(const PurposeRow&, Entry& e)
{
    copy_text(g.time_entry, e.text);
    return gTime_SetFieldFromKeypad(g.time_entry.data(), field(), gTime_GetEditedField()) == 1;
}

// The MQTT port line is written only for a port in range, and only a line
// written counts as accepted.
bool check_mqtt_port(const PurposeRow& row, Entry& e)
{
    // Uses the range of the row itself, 1023 to 65534, before the file is touched. An empty entry
    // fails here as well, since the row does not set empty_ok.
    if (!check_number(row, e)) return false;
    char port[kNumberDigits + 1] = "";
    // The cast loses nothing, as the value is at most 65534 by now.
    std::snprintf(port, sizeof port, "%u", static_cast<unsigned>(e.value));
    if (replace_line_in_file(CFG_MQTT_PORT, port) != 1) return false;
    // Set only after the line was written, so the popup on the connectivity screen follows a
    // successful change.
    set_pending(PENDING_MQTT);
    return true;
}

// Purpose 4, the QWERTY keyboard's text typed through this keypad's OK.
bool check_keyboard_text(const PurposeRow&, Entry& e)
{
    UiKeyboardShared& kb = UI_KeyboardShared();
    // Only in entry state 2 is blank text refused; in the other states it passes and is delivered
    // as it is.
    if (kb.entry_state != 2) return true;
    // Works on a scratch copy with the same cut and trim as deliver_keyboard_text, so the test
    // judges what would be delivered. An entry of spaces only ends up empty and is refused.
    std::array<char, UI_ENTRY_BUFFER_SIZE> text{};
    copy_text(text, e.text);
    gUtils_CutToChars(text.data(), kTextChars);
    gUtils_TrimSpaces(text.data(), 0, TRIM_SPACES);
    return text[0] != '\0';
}

// An empty entry fails too, because its first character is the NUL and not a digit.
bool check_new_code(const PurposeRow&, Entry& e)
{
    // A code longer than an access code holds could never be typed again.
    return e.text[0] >= '0' && e.text[0] <= '9' && gUtils_CharCount(e.text) < kAccessCodeSize;
}

bool check_retype_code(const PurposeRow&, Entry& e)
{
    // Emptiness is tested first, so an empty entry cannot match even if the code kept from the
    // first step were empty.
    return !e.empty && std::strcmp(e.text, gPasscodeSetup_GetNewCode()) == 0;
}

// ---- actions ----

Close manager_settings(const Entry&)
{
    gManagerSettings_EnterPage0();
    return Close::accept;
}

Close service_settings(const Entry& e)
{
    // check_codes recorded which code was typed: PASSCODE_SETTINGS_ALL enters with 1,
    // PASSCODE_SERVICE with 0.
    gServiceSettings_EnterProgramMode(e.matched == PASSCODE_SETTINGS_ALL ? 1 : 0);
    return Close::accept;
}

Close menus(const Entry&)
{
    CAN_Send_ProgramMode(kProgramEnter, kLevelMenus);
    return Close::accept;
}

Close recipes(const Entry&)
{
    CAN_Send_ProgramMode(kProgramEnter, kLevelRecipes);
    return Close::accept;
}

Close deliver_keyboard_text(const Entry& e)
{
    UiKeyboardShared& kb = UI_KeyboardShared();
    // The text goes into the shared keyboard buffer and is cut and trimmed there, since that
    // buffer is what the owner screen receives below.
    copy_text(kb.entry, e.text);
    gUtils_CutToChars(kb.entry.data(), kTextChars);
    gUtils_TrimSpaces(kb.entry.data(), 0, TRIM_SPACES);
    UI_KeyboardClose();
    UI_SendTextToScreen(kb.owner, kb.entry.data());
    // The keyboard was closed and the text sent above, so this result keeps gKeypad_CheckEntry
    // from closing again and sending an overlay event.
    return Close::handled;
}

Close oil_life_reset(const Entry&)
{
    // On a vat that is not full nothing is reset, yet the entry still counts as accepted and the
    // keypad closes.
    if (UI_IsFullVat() != 0) NVM_oilLifeReset(VAT_ID_RIGHT);
    return Close::accept;
}

Close set_back(const Entry& e)
{
    gEnergySavings_SetSetbackTempText(static_cast<std::uint16_t>(e.value));
    return Close::accept;
}

// The value goes to the field setter of the screen behind the keypad.
template <void (*Set)(std::uint32_t)>
Close value_to(const Entry& e)
{
    // The setter is a template argument, so each use is a plain function that fits ActionFn. The
    // largest maximum among these rows is 999, so the cast cuts nothing off.
    Set(static_cast<std::uint32_t>(e.value));
    return Close::accept;
}

Close value_text(const Entry& e)
{
    gKeypad_SetValueText(static_cast<std::int32_t>(e.value));
    return Close::accept;
}

Close filter_pad(const Entry& e)
{
    // Row 15 allows an empty entry, whose value is 0, so OK on an empty field stores 0. The row's
    // maximum of 99 keeps the cast exact.
    const auto hours = static_cast<std::uint16_t>(e.value);
    NVM_paramSetNotify16(CHANGE_FILTER_PAD, &hours, kSettingFilterPad);
    GUI_App_SetParam670();
    return Close::accept;
}

Close manager_diagnostics(const Entry&)
{
    gDiagManagerMenuSc_EnterProgramMode();
    return Close::accept;
}

// Which service code was typed decides what the service menus offer.
Close service_diagnostics(const Entry& e)
{
    gDiagServiceMenuSc_EnterProgramMode();
    // The codes are compared again instead of using e.matched, because the order differs. If the
    // technician code equals PASSCODE_DIAGNOSTICS_ALL, check_codes reports the latter, but this
    // branch still grants the technician level.
    if (equals_access_code(PASSCODE_TECHNICIAN, e.text)) {
        g.level_match = 1;
        gComponentCheck_SetFullAccess(1);
    } else if (equals_access_code(PASSCODE_SERVICE, e.text)) {
        g.level_match = 0;
        gComponentCheck_SetFullAccess(1);
        GUI_App_SelectHomeLayout();
    } else if (equals_access_code(PASSCODE_ACCESS_LOGIN, e.text)) {
        gComponentCheck_SetFullAccess(0);
        g.level_match = 0;
        CAN_Send_Access_Level_Login();
    } else {
        // Only PASSCODE_DIAGNOSTICS_ALL is left here, as the row accepts no further code. It gets
        // neither the level match nor full access.
        g.level_match = 0;
        gComponentCheck_SetFullAccess(0);
    }
    gVatTuning_ResetView();
    return Close::accept;
}

Close crew(const Entry&)
{
    GUI_App_VatUi_Request490All();
    // No close and no overlay event come from gKeypad_CheckEntry after this result. Row 14 uses
    // the action for the override passcode as well, so both ways in behave the same.
    return Close::handled;
}

Close prompt_confirm(std::uint8_t vat)
{
    // When no passcode was requested for this vat, the entry only closes the keypad. Otherwise the
    // request is confirmed and cleared, and home becomes the target before the accept path sends
    // its event.
    if (GUI_App_GetPasscodeRequested(vat) != 0) {
        GUI_App_FillFromPan_ConfirmPressed();
        GUI_App_ClearPasscodeRequested(vat);
        UI_SetTargetScreen(SCREEN_HOME);
        UI_SetKeypadActive();
    }
    return Close::accept;
}
Close prompt_confirm_right(const Entry&) { return prompt_confirm(VAT_ID_RIGHT); }
Close prompt_confirm_left(const Entry&) { return prompt_confirm(VAT_ID_LEFT); }

Close keep_new_code(const Entry& e)
{
    gPasscodeSetup_StoreNewCode(e.text);
    show_field_message(kTextRetypePassword);
    // The keypad stays open and only its purpose changes, so the next OK runs the retype row and
    // compares with the code stored above.
    g.purpose = static_cast<std::int8_t>(UI_PURPOSE_RETYPE_CODE);
    g.clear_on_key = 1;
    return Close::stay_open;
}

// Serves the override passcode typed as a new code: it is not stored, the purpose stays the same
// and the keypad waits for another entry.
Close stay_open(const Entry&) { return Close::stay_open; }

// Closes the keyboard and switches screens itself, hence the handled result. Typing the code again
// correctly saves it before coming here; the override passcode comes here without saving.
Close to_diag_done()
{
    UI_KeyboardClose();
    UI_ClearKeypadActive();
    UI_SwitchScreen(SCREEN_DIAG_DONE);
    return Close::handled;
}

Close save_new_code(const Entry& e)
{
    gPasscodeSetup_SaveCode(e.text);
    return to_diag_done();
}

Close diag_done(const Entry&) { return to_diag_done(); }

Close daylight_saving(const Entry&)
{
    UI_ClearKeypadActive();
    return Close::accept;
}

Close oil_settings_reset(const Entry&)
{
    write_OilSettings_default();
    return Close::accept;
}

Close oil_quality_prompt(const Entry&)
{
    UI_RequestVatCommonState(kOilQualityCommonState, VAT_ID_LEFT);
    UI_InvalidateScreen();
    GUI_App_Oqs_ConfirmPressed(VAT_ID_LEFT);
    return Close::accept;
}

// The setter stores only what suits the field; the schedule is read again
// either way.
Close auto_menu_change(const Entry& e)
{
    // The purpose tells the setter which of the sixteen fields, 57 to 72, is meant. The row's
    // maximum of 60 and these purpose numbers fit the casts.
    gAutoMenuChange_SetTimeFromKeypad(static_cast<std::uint8_t>(e.purpose), static_cast<std::uint32_t>(e.value), e.text);
    VAT_menuGroupTimesLoad();
    VAT_menuGroupTimesSort();
    VAT_menuGroupActiveFind();
    return Close::accept;
}

// ---- limits taken from other settings or the screen ----

bool above_discard_soon(std::uint64_t v) { return v > NVM_paramGetValue(OQS_DISCARD_SOON); }
// Together with above_discard_soon this keeps the two settings strictly apart. With "soon" at 20,
// "now" accepts 21 to 40; with "now" at 25, "soon" accepts 0 to 24.
bool below_discard_now(std::uint64_t v) { return v < NVM_paramGetValue(OQS_DISCARD_NOW); }
// Eight hours are accepted only while the minutes are 0, so hours and minutes together stay at
// 8:00 or less. The minutes limit below mirrors this: with 8 hours set, 30 minutes are refused and
// 0 is accepted.
bool dispose_hours_fit(std::uint64_t v) { return gOqsDisposeDelay_GetMinutes() == 0 || v <= 7; }
bool dispose_minutes_fit(std::uint64_t v) { return gOqsDisposeDelay_GetHours() <= 7 || v == 0; }
bool night_minutes_fit(std::uint64_t v) { return gNightFilterTime_GetHours() <= 23 || v == 0; }
bool upgrade_minutes_fit(std::uint64_t v) { return gAutoSwUpgradeTime_GetHours() <= 23 || v == 0; }

// ---- the rows ----

constexpr PurposeRow passcode(std::initializer_list<ParamId> codes, ActionFn action)
{
    PurposeRow r{};
    r.check = check_codes;
    r.action = action;
    // The table is built at compile time, so a fifth code would run past the array of four and
    // stop the build. Row 13 already uses all four.
    for (ParamId c : codes) r.codes[r.code_count++] = c;
    return r;
}

constexpr PurposeRow override_only()
{
    PurposeRow r{};
    return r;
}

constexpr PurposeRow number(std::uint64_t min, std::uint64_t max, ActionFn action, bool narrow = true,
                            LimitFn limit = nullptr)
{
    PurposeRow r{};
    r.check = check_number;
    r.action = action;
    r.min = min;
    r.max = max;
    r.limit = limit;
    // Only the refusal text changes from the default; override_ok stays true. An override passcode
    // that is no valid number for the row closes the keypad as accepted, and no value is applied.
    r.refusal = UI_TEXT_INVALID;
    r.narrow = narrow;
    return r;
}

constexpr PurposeRow checked_by(CheckFn check, ActionFn action, bool narrow)
{
    PurposeRow r{};
    r.check = check;
    r.action = action;
    r.refusal = UI_TEXT_INVALID;
    r.narrow = narrow;
    return r;
}

constexpr std::array<PurposeRow, UI_PURPOSE_COUNT> make_purposes()
{
    // The index is the purpose number. A row left unassigned keeps its defaults and has no check,
    // so only the override passcode opens it.
    std::array<PurposeRow, UI_PURPOSE_COUNT> t{};
    t[0] = passcode({PASSCODE_SETTINGS_MANAGER, PASSCODE_SETTINGS_ALL}, manager_settings);
    t[1] = passcode({PASSCODE_SETTINGS_ALL, PASSCODE_SERVICE}, service_settings);
    t[2] = passcode({PASSCODE_MENUS}, menus);
    t[3] = passcode({PASSCODE_RECIPES}, recipes);
    t[4] = checked_by(check_keyboard_text, deliver_keyboard_text, false);
    // Here a refusal means blank text, so there is nothing to compare with the override passcode.
    t[4].override_ok = false;
    t[5] = passcode({PASSCODE_RESET}, oil_life_reset);
    t[6] = checked_by(check_set_back, set_back, true);
    t[7] = number(0, 999, value_to<gEnergySavings_SetIdleTimeText>);
    t[8] = number(0, 99, value_text);
    t[9] = number(0, 24, value_text);
    t[10] = checked_by(check_filter_off, nullptr, true);
    t[11] = checked_by(check_time, nullptr, true);
    t[12] = passcode({PASSCODE_DIAGNOSTICS_MANAGER, PASSCODE_DIAGNOSTICS_ALL}, manager_diagnostics);
    t[13] = passcode({PASSCODE_DIAGNOSTICS_ALL, PASSCODE_TECHNICIAN, PASSCODE_SERVICE, PASSCODE_ACCESS_LOGIN},
                     service_diagnostics);
    t[14] = passcode({PASSCODE_SERVICE}, crew);
    t[14].on_override = crew;
    t[15] = number(0, 99, filter_pad);
    t[15].empty_ok = true;
    t[16] = override_only();
    for (std::size_t p : {17, 18, 19, 20, 21, 22, 31, 32, 33, 34, 35, 36})
        t[p] = checked_by(check_vat_tuning, nullptr, p == 17 || p == 18 || p == 21 || p == 22);
    t[23] = override_only();
    t[24] = passcode({PASSCODE_VAT_PROMPT}, prompt_confirm_right);
    t[25] = passcode({PASSCODE_VAT_PROMPT}, prompt_confirm_left);
    // Purpose 26 uses the row of 24 and so confirms the request of the right vat.
    t[26] = t[24];
    t[27] = override_only();
    t[28] = number(0, 240, value_to<gAtoDelayTime_SetValueText>);
    t[29] = checked_by(check_new_code, keep_new_code, false);
    t[29].refusal = kTextEnterPassword;
    t[29].on_override = stay_open;
    t[30] = checked_by(check_retype_code, save_new_code, false);
    t[30].refusal = kTextErrorRetry;
    t[30].on_override = diag_done;
    for (std::size_t p : {37, 38, 39, 40}) t[p] = checked_by(check_dst, daylight_saving, false);
    for (std::size_t p : {41, 42, 43, 44, 73}) t[p] = checked_by(check_flush, nullptr, false);
    t[45] = passcode({PASSCODE_RESET}, oil_settings_reset);
    t[46] = number(15, 40, value_to<gOqsDiscardNow_SetValueText>, true, above_discard_soon);
    t[47] = number(0, 30, value_to<gOqsDiscardSoon_SetValueText>, true, below_discard_now);
    t[48] = number(0, 8, value_to<gOqsDisposeDelay_SetHoursText>, true, dispose_hours_fit);
    t[49] = number(0, 59, value_to<gOqsDisposeDelay_SetMinutesText>, true, dispose_minutes_fit);
    t[50] = t[51] = checked_by(check_alarm, nullptr, false);
    t[52] = t[53] = checked_by(check_dragout, nullptr, false);
    t[54] = passcode({PASSCODE_SETTINGS_MANAGER}, oil_quality_prompt);
    t[55] = number(0, 60, value_text);
    t[56] = number(1, 180, value_text);
    for (std::size_t p = 57; p <= 72; ++p) t[p] = number(0, 60, auto_menu_change);
    t[74] = number(0, 99, value_text, false);
    t[75] = number(1, 99, value_text);
    t[76] = number(1, 100, value_text);
    t[77] = number(0, 250, value_to<gAdvanceOilNotice_SetDaysText>);
    t[78] = number(0, 60, value_text);
    t[79] = passcode({PASSCODE_RESET}, nullptr);
    t[80] = number(0, 23, value_to<gNightFilterTime_SetHoursText>);
    t[81] = number(0, 59, value_to<gNightFilterTime_SetMinutesText>, true, night_minutes_fit);
    t[82] = number(0, 23, value_to<gAutoSwUpgradeTime_SetHoursText>);
    t[83] = number(0, 59, value_to<gAutoSwUpgradeTime_SetMinutesText>, true, upgrade_minutes_fit);
    t[84] = checked_by(check_scrape_pad, value_text, true);
    t[85] = number(1023, 65534, nullptr);
    // number() supplies the range and the texts; only the check is replaced, and check_mqtt_port
    // calls check_number on this same row. The action stays empty because the check has already
    // written the port.
    t[85].check = check_mqtt_port;
    return t;
}
constexpr std::array<PurposeRow, UI_PURPOSE_COUNT> kPurposes = make_purposes();
// A purpose outside the table opens with the override passcode only.
constexpr PurposeRow kUnknownPurpose = override_only();

Entry read_entry(std::uint32_t purpose, const char* text)
{
    Entry e{purpose, text, text[0] == '\0', false, 0, 0};
    e.digits = gUtils_ParseDigits(text, kNumberDigits, e.value);
    return e;
}

// Leaves the keypad open with a message in the field. It runs only after both the row's check and
// the override passcode have failed.
void refuse(const PurposeRow& row, const Entry& e)
{
    std::uint16_t message = row.refusal;
    // An empty second entry asks for the code again and stays on the retype step. A wrong one goes
    // back to the first step, so the next entry counts as a new code and must be typed twice
    // again.
    if (e.purpose == UI_PURPOSE_RETYPE_CODE) {
        if (e.empty) {
            message = kTextEnterPassword;
        } else {
            g.purpose = static_cast<std::int8_t>(UI_PURPOSE_NEW_CODE);
        }
    }
    if (e.purpose == UI_PURPOSE_KEYBOARD_TEXT) UI_KeyboardShared().entry_state = 3;
    if (e.purpose == UI_PURPOSE_MQTT_PORT) g.pending[PENDING_MQTT] = 0;
    show_field_message(message);
    g.clear_on_key = 1;
}

void show_pending_popups()
{
    for (std::size_t i = 0; i < kPendingPopups.size(); ++i) {
        if (g.pending[i] == 0) continue;
        // Cleared before the popup is shown, so one request gives one popup.
        g.pending[i] = 0;
        const PendingPopup& p = kPendingPopups[i];
        // The switch has to come first, because the popup is laid over that screen. Rows with
        // SCREEN_NONE expect their screen to be there already.
        if (p.switch_to != SCREEN_NONE) UI_SwitchScreen(p.switch_to);
        UI_ShowPopup(p.over, p.popup);
    }
}

// ---- the keypad window --------------------------------------------------------------------

const UiKeyDef* key_of(int id)
{
    for (const UiKeyDef& k : UI_KeypadKeys()) {
        if (k.id == id) return &k;
    }
    return nullptr;
}

void key_message(WM_HWIN window, int id, bool pressed)
{
    // Any key, pressed or released, ends the message that a refusal left in the field.
    UI_KeypadSetFieldText(UI_FIELD_MESSAGE_NONE);
    if (pressed) {
        g.pressed_key = id;
        restart_timer_on_key();
    } else {
        // The cursor keys below go out through GUI_SendKeyMsg, which addresses the window with the
        // focus, so the edit field must have it back first.
        if (field() != 0) WM_SetFocus(field());
        g.pressed_key = 0;
    }
    // Clearing comes before typing so that the new digit survives. After a refusal, pressing 5
    // empties the message, and releasing it types into the empty field, which then holds "5".
    if (g.clear_on_key != 0) {
        g.clear_on_key = 0;
        UI_KeyboardClearField();
    }
    // Keys act on release; the press only changes the picture and restarts the timer.
    if (!pressed) {
        if (id >= UI_KEY_DIGIT_0 && id < UI_KEY_DIGIT_0 + 10) {
            if (const UiKeyDef* k = key_of(id); k != nullptr) UI_KeyboardTypeLabel(k->label);
        } else if (id == UI_KEY_CLEAR) {
            UI_KeyboardClearField();
        } else if (id == UI_KEY_CURSOR_LEFT || id == UI_KEY_CURSOR_RIGHT) {
            GUI_SendKeyMsg(id == UI_KEY_CURSOR_LEFT ? GUI_KEY_LEFT : GUI_KEY_RIGHT, 1);
        } else if (id == UI_KEY_DELETE) {
            UI_KeyboardDeleteBeforeCursor();
        }
    }
    WM_InvalidateWindow(window);
}

void paint_keypad()
{
    GUI_SetBkColor(GUI_WHITE);
    GUI_Clear();
    const std::uint32_t purpose = UI_PasscodeGetPurpose();
    if (purpose == UI_PURPOSE_VAT_PROMPT_LEFT || purpose == UI_PURPOSE_VAT_PROMPT_SPLIT) {
        constexpr int kPromptKeypadY = 35;
        // Drawn 35 pixels higher, so that row 35 of the background lands on the window's top edge.
        if (const GUI_BITMAP* bg = UI_DesktopBackground(); bg != nullptr) GUI_DrawBitmap(bg, 0, -kPromptKeypadY);
    }
    gKeypad_DrawKeys(g.pressed_key);
}

// ---- the side buttons ---------------------------------------------------------------------

void ok_released(WM_HWIN button)
{
    AUDIO_keyBeep(AUDIO_getAO(), 1);
    g.ok_pressed = 0;
    restart_timer_on_key();
    std::array<char, UI_ENTRY_BUFFER_SIZE> entry{};
    if (field() != 0) EDIT_GetText(field(), entry.data(), static_cast<int>(entry.size()));
    // This can close the keypad and delete its windows, including the OK button that is being
    // handled.
    gKeypad_CheckEntry(UI_PasscodeGetPurpose(), entry.data());
    explicit_bzero(entry.data(), entry.size());
    // After an accepted entry the button may be gone, so its handle is tested before a repaint is
    // asked for.
    if (WM_IsWindow(button) != 0) WM_InvalidateWindow(button);
    // Comes last, after the keypad has closed and the router has handled the result, so that a
    // popup ends up on top of the final screen.
    show_pending_popups();
}

void cancel_released()
{
    AUDIO_keyBeep(AUDIO_getAO(), 1);
    g.cancel_pressed = 0;
    restart_timer_on_key();
    UI_PasscodeKeypadClose();
    UI_KeyboardClose();
    // Only the first vat with an open passcode request is cancelled; the break leaves any other
    // request as it is.
    for (std::uint8_t vat = 0; vat < VAT_ID_COUNT; ++vat) {
        if (GUI_App_GetPasscodeRequested(vat) == 0) continue;
        GUI_App_FillFromPan_CancelPressed();
        GUI_App_ClearPasscodeRequested(vat);
        UI_SetTargetScreen(SCREEN_HOME);
        break;
    }
    UI_SetKeypadActive();
    send_overlay_result(UI_EVT_OVERLAY_CLOSED);
    UI_InvalidateScreen();
}

// A side button: its picture, pressed while held; a release on it acts, a
// touch that slides off does nothing.
void side_button(WM_MESSAGE* msg, std::uint8_t& pressed, const GUI_BITMAP& normal, const GUI_BITMAP& down,
                 void (*on_release)(WM_HWIN))
{
    switch (msg->MsgId) {
    case WM_PAINT:
        GUI_DrawBitmap(pressed != 0 ? &down : &normal, 0, 0);
        break;
    case WM_TOUCH: {
        const auto* t = static_cast<const GUI_PID_STATE*>(msg->Data.p);
        if (t != nullptr && t->Pressed != 0) {
            // Touch messages repeat while the finger rests on the button, so the repaint is asked
            // for only when the state changes.
            if (pressed == 0) {
                pressed = 1;
                WM_InvalidateWindow(msg->hWin);
            }
        } else if (pressed != 0) {
            // A touch message without data means that the finger has left the button. The press is
            // dropped and on_release is not called.
            if (t == nullptr) {
                pressed = 0;
                WM_InvalidateWindow(msg->hWin);
            } else {
                // on_release resets the pressed flag itself and may delete this window, so nothing
                // after it may use msg->hWin.
                on_release(msg->hWin);
            }
        }
        break;
    }
    default:
        BUTTON_Callback(msg);
        break;
    }
}

void ok_button_cb(WM_MESSAGE* msg) { side_button(msg, g.ok_pressed, bmKeypadOk, bmKeypadOkPressed, ok_released); }

void cancel_button_cb(WM_MESSAGE* msg)
{
    // The lambda drops the window handle: cancel closes the keypad in any case, so there is no
    // button left to repaint.
    side_button(msg, g.cancel_pressed, bmKeypadCancel, bmKeypadCancelPressed, [](WM_HWIN) { cancel_released(); });
}

}  // namespace

// Sets the purpose when set is 1 and otherwise only reads it. In both cases the purpose now in
// force is returned.
std::int8_t UI_PasscodeRequest(std::int8_t code, std::uint8_t set)
{
    if (set == 1) g.purpose = code;
    return g.purpose;
}

// The step through the 8-bit type keeps a negative purpose small: -1 reads as 255 and not as
// 4294967295.
std::uint32_t UI_PasscodeGetPurpose() { return static_cast<std::uint32_t>(static_cast<std::uint8_t>(g.purpose)); }

std::uint8_t UI_PasscodeIsEntryLocked() { return g_entry_lock.load(); }

void UI_PasscodeSetEntryLock() { g_entry_lock.store(1); }

void UI_PasscodeKeypadClose()
{
    GUI_ScopedLock lock;
    // Released before the windows are deleted. It stays released because UI_KeypadWindowCb does
    // not set the lock again on WM_DELETE.
    g_entry_lock.store(0);
    UiKeyboardShared& kb = UI_KeyboardShared();
    // Side buttons, keys and edit field go before the window that carries them. The edit and
    // window handles are zeroed after deletion, so a second call skips them.
    UI_DeleteLayout(kb.window, &g_side_layout, g_side_runtime.data());
    UI_KeyboardDeleteKeys();
    if (kb.edit != 0) WM_DeleteWindow(kb.edit);
    kb.edit = 0;
    UI_KeypadSetFieldText(UI_FIELD_MESSAGE_NONE);
    if (kb.window != 0) WM_DeleteWindow(kb.window);
    kb.window = 0;
    g.pressed_key = 0;
    g.ok_pressed = 0;
    g.cancel_pressed = 0;
    // The vat prompt purposes are good for one use: closing replaces them with
    // UI_PURPOSE_AFTER_VAT_PROMPT. The range test relies on their numbers being consecutive.
    const std::uint32_t p = UI_PasscodeGetPurpose();
    if (p >= UI_PURPOSE_VAT_PROMPT_RIGHT && p <= UI_PURPOSE_VAT_PROMPT_SPLIT)
        g.purpose = static_cast<std::int8_t>(UI_PURPOSE_AFTER_VAT_PROMPT);
}

std::uint8_t UI_PasscodeGetLevelMatch() { return g.level_match; }

void UI_PasscodeSetClearOnKey() { g.clear_on_key = 1; }

void gKeypad_DrawKeys(int pressed_id)
{
    constexpr int kLabelX = 35;
    constexpr int kLabelY = 25;
    constexpr int kArrowX = 10;
    constexpr int kArrowY = 25;
    GUI_SetFont(&GUI_Font30);
    GUI_SetColor(GUI_BLACK);
    for (const UiKeyDef& k : UI_KeypadKeys()) {
        const bool pressed = k.id == pressed_id;
        GUI_DrawBitmap(pressed ? &bmKeyPressed : &bmKeyNormal, k.x, k.y);
        if (k.id == UI_KEY_DELETE) {
            GUI_DrawBitmap(pressed ? &bmKeyArrowPressed : &bmKeyArrow, k.x + kArrowX, k.y + kArrowY);
            // The delete key shows an arrow picture in place of a label, so the text drawing below
            // is skipped.
            continue;
        }
        // A pressed key's label is drawn with its background filled in UI_COLOR_PRESSED; otherwise
        // the text is transparent and the key picture shows through.
        GUI_SetTextMode(pressed ? GUI_TM_NORMAL : GUI_TM_TRANS);
        GUI_SetBkColor(UI_COLOR_PRESSED);
        GUI_DispStringAt(k.label, k.x + kLabelX, k.y + kLabelY);
    }
    GUI_SetTextMode(GUI_TM_TRANS);
}

void UI_KeypadWindowCb(WM_MESSAGE* msg)
{
    // The lock holds while the window lives, not while it goes.
    if (msg->MsgId != WM_DELETE) UI_PasscodeSetEntryLock();
    UI_KeyWindowCb(msg, paint_keypad, key_message);
}

void UI_KeypadCreateSideButtons(WM_HWIN window)
{
    g.ok_pressed = 0;
    g.cancel_pressed = 0;
    UI_DrawLayout(window, &g_side_layout, g_side_runtime.data());
}

// A purpose outside the table gets the wide field; the bound is tested before the table is read.
bool UI_KeypadFieldIsNarrow(std::uint32_t purpose) { return purpose < UI_PURPOSE_COUNT && kPurposes[purpose].narrow; }

// Decides one entry and returns 1 when it was taken, 0 when it was refused. A return of 1 does not
// mean that the keypad is closed: after the first entry of a new code it stays open.
int gKeypad_CheckEntry(std::uint32_t purpose, const char* text)
{
    const PurposeRow& row = purpose < UI_PURPOSE_COUNT ? kPurposes[purpose] : kUnknownPurpose;
    Entry e = read_entry(purpose, text != nullptr ? text : "");
    Close outcome = Close::accept;
    // The row's own check goes first, so the override file is read only for entries that the check
    // refuses. An override runs on_override instead of action, and without one it simply accepts.
    if (row.check != nullptr && row.check(row, e)) {
        if (row.action != nullptr) outcome = row.action(e);
    } else if (row.override_ok && equals_override(e.text)) {
        if (row.on_override != nullptr) outcome = row.on_override(e);
    } else {
        refuse(row, e);
        return 0;
    }
    if (outcome == Close::accept) {
        // The keypad must be gone before the event is sent, because the router may build the next
        // screen while handling it.
        UI_PasscodeKeypadClose();
        UI_KeyboardClose();
        send_overlay_result(UI_EVT_OVERLAY_DONE);
    }
    return 1;
}

void UI_KeypadReset()
{
    // Only forgets state and handles and deletes no window, so it suits a moment when the keypad's
    // windows no longer exist. UI_PasscodeKeypadClose is the way to take down a visible keypad.
    g = KeypadState{};
    g_entry_lock.store(0);
    g_ok.widget = 0;
    g_cancel.widget = 0;
    UI_QwertyResetPage();
}

