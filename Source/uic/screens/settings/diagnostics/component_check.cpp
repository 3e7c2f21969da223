/*
 * Drives the fryer's outputs by hand and shows their reported states on two pages. The table
 * kControls ties a widget id to its page, kind, status text, enable test and release action, and
 * both drawing and event handling work from it. A release sends a board command, usually posts an
 * event, then invalidates the screen; the following paint re-reads the status and draws it. The
 * latch, blower, oil sensor and basket flags record what was commanded here, while pumps and
 * valves show what was read. The state sits in one Screen object without locks.
 */
#include "screens/settings/diagnostics/component_check.h"

#include "control/audio/audio_ao.h"
#include "control/boards/sib_board.h"
#include "control/vat/vat_manager.h"
#include "control/boards/vib_board.h"
#include "gui/button.h"
#include "gui/fonts.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "platform/bounded_string.h"
#include "platform/soft_timer.h"
#include "platform/trace.h"
#include "screens/settings/widgets/hold_button.h"
#include "screens/settings/settings_images.h"
#include "screens/settings/widgets/setting_widgets.h"
#include "ui/gui_app.h"
#include "ui/gui_app_filtration.h"
#include "ui/popups.h"
#include "ui/popup_window.h"
#include "ui/screen_convention.h"
#include "ui/screen_router.h"
#include "ui/ui_common.h"
#include "ui/ui_text.h"
#include "ui/ui_utils.h"

#include <array>
#include <atomic>

namespace {

constexpr std::uint16_t kTextTitle = 63;
constexpr std::uint32_t kCloseTicks = 2400;
constexpr std::uint32_t kPopupDrivingValves = 19;
constexpr std::uint16_t kValveClosed = 1;
// The only valve state that counts as open when the pumps are started or a valve button is
// coloured; the other states above 1 are neither open nor closed here.
constexpr std::uint16_t kValveOpened = 2;
constexpr std::uint32_t kBulkOpened = 2;
constexpr std::uint32_t kBulkClosed = 1;

// Texts.
constexpr std::uint16_t kOn = 411;
constexpr std::uint16_t kOff = 399;
constexpr std::uint16_t kUp = 568;
constexpr std::uint16_t kDown = 127;
constexpr std::uint16_t kOpened = 415;
constexpr std::uint16_t kClosed = 57;
constexpr std::uint16_t kOpen = 413;
constexpr std::uint16_t kClose = 56;
constexpr std::uint16_t kAir = 13;
constexpr std::uint16_t kOil = 279;
constexpr std::uint16_t kInitialising = 284;
constexpr std::uint16_t kFull = 249;
constexpr std::uint16_t kNotFull = 395;
// Means no text: the status line stays blank and the text getters return an empty string.
constexpr std::uint16_t kNone = 0;

// What the screen reads before every redraw.
struct Status {
    std::array<std::uint32_t, 12> fib{};  // parameters 641..652
    std::array<std::uint16_t, 4> valves{};
    std::uint8_t heat_relay = 0;
    std::uint8_t oil_sensor = 0;
    // The array starts at ATO_PUMP_ON, so the id must be that one or at most 11 above it; nothing
    // checks the range.
    std::uint32_t fib_at(ParamId id) const { return fib[id - ATO_PUMP_ON]; }
};

// The screen's own state.
struct Screen {
    Status status;
    // The last state commanded from this screen, not one read back from a board. The same holds
    // for the blower flag.
    std::uint8_t latch = 0;
    std::uint8_t blower = 0;
    std::uint8_t oil_sensor = 0;  // 0 off, 1 switched on by the screen
    std::array<std::uint8_t, 3> basket{};  // left, right, both: 1 down
    // True once a basket coil write has switched the V relay on, so that it goes on once per visit
    // and leave() knows to switch it off.
    bool v_relay = false;
    bool heat_warning = false;
    std::uint32_t page = 1;
    std::uint32_t return_screen = SCREEN_TECH_MODES;
    // A valve button's face after its command, until the next refresh.
    std::array<std::uint16_t, 4> valve_face{};
};
Screen g;
std::atomic<std::uint8_t> g_request_pending{0};
std::atomic<int> g_close_timer{0};

enum class Kind : std::uint8_t { Hold, Toggle, Display, Valve };

std::uint32_t param(ParamId id) { return NVM_paramGetValue(id); }
bool always() { return true; }
bool jib_fitted() { return param(OIL_SYSTEM_TYPE) == 2; }
bool blower_usable() { return param(ENERGY_TYPE) == 0 && param(FRYER_TYPE) != FRYER_TYPE_KT20; }
bool oil_sensor_usable() { return param(BASIC_AUTO_FILTER) != 1 && param(ENERGY_TYPE) == 0; }
bool waste_fitted() { return param(WASTE_OIL_TYPE) != 0; }

std::uint16_t on_off(bool on) { return on ? kOn : kOff; }
std::uint16_t valve_status_text(std::uint16_t state)
{
    constexpr std::array<std::uint16_t, 6> kTexts = {kClosed, kOpened, 58, 416, 394, 396};
    // States count from 1 and the table from 0: state 2 reads entry 1, opened, while 0 or 7 falls
    // outside and gives no text.
    return state >= 1 && state <= kTexts.size() ? kTexts[state - 1] : kNone;
}

std::uint16_t status_filter_pump() { return on_off(g.status.fib_at(FILTER_PUMP_ON) == 1); }
std::uint16_t status_ato_pump() { return on_off(g.status.fib_at(ATO_PUMP_ON) == 1); }
std::uint16_t status_jib_pump() { return on_off(g.status.fib_at(JIB_PUMP_ON) == 1); }
std::uint16_t status_heat_relay() { return on_off(g.status.heat_relay != 0); }
std::uint16_t status_latch() { return on_off(g.latch != 0); }
std::uint16_t status_blower() { return on_off(g.blower != 0); }
std::uint16_t status_oil_sensor()
{
    // The board's reading counts only while the screen has the sensor switched on; otherwise a
    // value left from an earlier read would show as air or oil.
    if (g.oil_sensor == 0) return kOff;
    switch (g.status.oil_sensor) {
    case 0: return kInitialising;
    case 1: return kAir;
    default: return kOil;
    }
}
// Inverted against the pump rows: a parameter value of 1 reads as off.
std::uint16_t status_jib_reset() { return g.status.fib_at(JIB_RESET_SWITCH) == 1 ? kOff : kOn; }
std::uint16_t status_waste_tank() { return g.status.fib_at(RTI_TANK_FULL_STATUS) == 1 ? kFull : kNotFull; }
std::uint16_t status_bulk() { return g.status.fib_at(BULK_SOLENOID) == kBulkOpened ? kOpened : kClosed; }
std::uint16_t pair_status(ParamId opened, ParamId closed)
{
    // The opened switch is asked first and wins if both read 1. If neither does, the line stays
    // blank.
    if (g.status.fib_at(opened) == 1) return kOpened;
    return g.status.fib_at(closed) == 1 ? kClosed : kNone;
}
std::uint16_t status_dispose() { return pair_status(DISPOSE_VALVE_SWITCH_B, DISPOSE_VALVE_SWITCH_A); }
std::uint16_t status_waste_valve() { return pair_status(VALVE_SWITCH_A2, VALVE_SWITCH_A1); }
std::uint16_t status_valve(std::size_t v) { return valve_status_text(g.status.valves[v]); }
std::uint16_t status_drain() { return status_valve(0); }
std::uint16_t status_return() { return status_valve(1); }
// The left return valve is number 3 and the right one number 2, the same numbering that
// kValveButtons uses.
std::uint16_t status_left_return() { return status_valve(3); }
std::uint16_t status_right_return() { return status_valve(2); }
std::uint16_t basket_text(std::size_t b) { return g.basket[b] != 0 ? kDown : kUp; }
std::uint16_t status_basket_left() { return basket_text(0); }
std::uint16_t status_basket_right() { return basket_text(1); }
std::uint16_t status_basket_both() { return basket_text(2); }

void exec(std::uint32_t command) { GUI_App_ComponentCheck_ExecCmd(command); }

// Only marks the screen for painting; button words, colours and status lines change when the paint
// event runs draw().
void redraw() { UI_InvalidateScreen(); }

// ---- hold controls ------------------------------------------------------------------------------

bool any_return_valve_opened()
{
    // Valve 0, the drain, is left out, so an open drain does not hold the command back. The states
    // are asked for directly, not taken from the last status read.
    for (std::size_t v : {1, 2, 3}) {
        if (GUI_App_GetValveState(static_cast<std::uint8_t>(v)) == kValveOpened) return true;
    }
    return false;
}

std::array<std::uint8_t, 3> g_pump_flags{};  // filter, top-off, jib

// The key click, then the pump command unless a return valve is open; false
// when it is.
bool circuit_pump_started()
{
    Play_Tune(TUNE_KEY_CLICK);
    if (any_return_valve_opened()) return false;
    // Command 5 is also the open command of CC_RETURN_VALVE_ID in kValveButtons, so a change to
    // either use has to consider the other.
    exec(5);
    return true;
}

void filter_pump_on()
{
    // A false result skips only command 5; the event is still posted and the flag still set.
    if (!circuit_pump_started()) UIC_TRACE("B_ID_COMPONENTCHECK_FILTERPUMP : any one valve is pressed");
    GUI_App_ComponentCheck_PostEvt368();
    g_pump_flags[0] = 1;
}
void filter_pump_off()
{
    GUI_App_ComponentCheck_PostEvt369();
    g_pump_flags[0] = 0;
}
void ato_pump_on()
{
    if (!circuit_pump_started()) UIC_TRACE("B_ID_COMPONENTCHECK_ATO : any one valve is pressed");
    GUI_App_ComponentCheck_PostEvt370();
    g_pump_flags[1] = 1;
}
void ato_pump_off()
{
    GUI_App_ComponentCheck_PostEvt371();
    g_pump_flags[1] = 0;
}
void jib_pump_on()
{
    Play_Tune(TUNE_KEY_CLICK);
    // Command 15 is shared with the opening of the bulk solenoid in bulk_released, but the release
    // of this button sends 14, whereas the solenoid is closed with 16.
    exec(15);
    GUI_App_ComponentCheck_PostEvt372();
    g_pump_flags[2] = 1;
}
void jib_pump_off()
{
    GUI_App_ComponentCheck_PostEvt373();
    exec(14);
    g_pump_flags[2] = 0;
}
void heat_relay_on()
{
    Play_Tune(TUNE_KEY_CLICK);
    // These flags are set without sending commands; only event 383 is posted. They make the latch,
    // blower and oil sensor rows show as switched on while the heat relay is held.
    g.blower = 1;
    g.latch = 1;
    g.oil_sensor = 1;
    GUI_App_ComponentCheck_PostEvt383();
    // Makes draw() add the red warning triangle for as long as the button is held.
    g.heat_warning = true;
    redraw();
}
void heat_relay_off()
{
    exec(22);
    g.latch = 0;
    exec(20);
    g.blower = 0;
    g.oil_sensor = 0;
    GUI_App_ComponentCheck_PostEvt384();
    g.heat_warning = false;
    gComponentCheck_RefreshTexts();
}

bool jib_may_press() { return jib_fitted(); }

HoldFace hold_face(bool held, bool enabled)
{
    const GUI_COLOR inner = enabled ? GUI_WHITE : SETTING_NOT_CHOSEN;
    // The word names what comes next, not the present state: a held button reads off, an idle one
    // on. The status line above it gives the state.
    return held ? HoldFace{SETTING_CHOSEN, UI_GetText(kOff), inner} : HoldFace{SETTING_NOT_CHOSEN, UI_GetText(kOn), inner};
}
HoldFace enabled_face(bool held) { return hold_face(held, true); }
HoldFace jib_face(bool held) { return hold_face(held, jib_fitted()); }

// The hold member of kControls is an index into this array, so the order here must match the
// values 0 to 3 there.
std::array<HoldButton, 4> g_holds = {{
    {CC_FILTER_PUMP_ID, nullptr, filter_pump_on, filter_pump_off, enabled_face},
    {CC_ATO_PUMP_ID, nullptr, ato_pump_on, ato_pump_off, enabled_face},
    {CC_JIB_PUMP_ID, jib_may_press, jib_pump_on, jib_pump_off, jib_face},
    {CC_HEAT_RELAY_ID, nullptr, heat_relay_on, heat_relay_off, enabled_face},
}};

// ---- toggles and valves ---------------------------------------------------------------------------

// An output the check switches on and off by a board command, with the event
// posted after each.
struct BoardSwitch {
    std::uint32_t on_command;
    std::uint32_t off_command;
    void (*posted_on)();
    void (*posted_off)();
};
constexpr BoardSwitch kLatch{21, 22, GUI_App_ComponentCheck_PostEvt377, GUI_App_ComponentCheck_PostEvt378};
constexpr BoardSwitch kBlower{19, 20, GUI_App_ComponentCheck_PostEvt379, GUI_App_ComponentCheck_PostEvt380};
constexpr BoardSwitch kOilSensor{23, 24, GUI_App_ComponentCheck_PostEvt381, GUI_App_ComponentCheck_PostEvt382};

// Shared by the three board switches: command first, then the remembered flag, then the event. The
// flag is set without waiting for an answer, so the row shows what was asked for.
void switch_set(const BoardSwitch& s, std::uint8_t& state, bool on)
{
    exec(on ? s.on_command : s.off_command);
    state = on ? 1 : 0;
    (on ? s.posted_on : s.posted_off)();
}

void latch_released()
{
    gComponentCheck_ReadStatus();
    GUI_App_ComponentCheck_PostEvt375();
    switch_set(kLatch, g.latch, g.latch == 0);
}

void blower_released()
{
    // Sampled before the blower's command and event go out, so that neither can influence the
    // decision about the latch below.
    const bool active = GUI_App_ComponentCheck_IsActive() != 0;
    const bool on = g.blower == 0;
    switch_set(kBlower, g.blower, on);
    // Outside a running check the latch follows the blower.
    if (!active && (g.latch != 0) != on)
        switch_set(kLatch, g.latch, on);
}

void oil_sensor_released()
{
    switch_set(kOilSensor, g.oil_sensor, g.oil_sensor == 0);
}

// The close command only when the board reports the solenoid opened.
void bulk_released()
{
    // Reads the parameter afresh instead of the copy in g.status, so the choice follows the
    // current value. Anything but 2 sends the open command.
    if (param(BULK_SOLENOID) == kBulkOpened) {
        exec(16);
        GUI_App_ComponentCheck_PostEvt367();
    } else {
        exec(15);
        GUI_App_ComponentCheck_PostEvt361();
    }
}

struct ValveButton {
    int id;
    std::size_t valve;
    std::uint32_t open_cmd;
    std::uint32_t close_cmd;
    void (*closed_evt)();
    bool refresh_timer;
};
// The release functions below pick their entries by position, so the order must stay drain,
// return, left, right. The valve member is both the argument for the valve state and the index
// into the status and face arrays.
constexpr std::array<ValveButton, 4> kValveButtons = {{
    {CC_DRAIN_VALVE_ID, 0, 1, 2, GUI_App_ComponentCheck_PostEvt363, false},
    {CC_RETURN_VALVE_ID, 1, 5, 6, GUI_App_ComponentCheck_PostEvt364, false},
    {CC_LEFT_RETURN_ID, 3, 7, 8, GUI_App_ComponentCheck_PostEvt365, true},
    {CC_RIGHT_RETURN_ID, 2, 3, 4, GUI_App_ComponentCheck_PostEvt366, true},
}};

void valve_released(const ValveButton& b)
{
    const std::uint16_t state = GUI_App_GetValveState(static_cast<std::uint8_t>(b.valve));
    UIC_TRACE("click valve %u state %u", static_cast<unsigned>(b.valve), state);
    // Only a valve reported closed is opened. Any other state, a half-way or unknown one included,
    // leads to the close command, so an unclear valve is driven shut.
    if (state == kValveClosed) {
        exec(b.open_cmd);
        // The button keeps the word of the command just sent, because the reported state may still
        // be the old one when the screen is redrawn.
        g.valve_face[b.valve] = kOpen;
    } else {
        exec(b.close_cmd);
        b.closed_evt();
        g.valve_face[b.valve] = kClose;
    }
    if (b.refresh_timer) gCommon_StartComponentCheckRefresh();
}
void drain_released() { valve_released(kValveButtons[0]); }
void return_released() { valve_released(kValveButtons[1]); }
void left_return_released() { valve_released(kValveButtons[2]); }
void right_return_released() { valve_released(kValveButtons[3]); }

// Baskets: coil outputs 0 (left), 1 (right) and 2 (both) of the right vat's
// heating board; on lowers. The V relay goes on before the first coil.
void basket_coil(std::size_t basket, bool down)
{
    // Later coil writes find the relay already on. The flag is cleared on entry and on leaving, so
    // the next visit switches it on again.
    if (!g.v_relay) {
        SIB_VRelay_on(VAT_ID_RIGHT);
        g.v_relay = true;
    }
    SIB_outputCoilWrite(SIB_getAO(VAT_ID_RIGHT), nullptr, static_cast<std::uint8_t>(basket), down ? 1 : 0);
}
void basket_side_released(std::size_t side)
{
    g.basket[side] = g.basket[side] != 0 ? 0 : 1;
    basket_coil(side, g.basket[side] != 0);
    // The flag for both changes only when the sides agree. From all down (1, 1, 1), raising the
    // left gives (0, 1, 1); raising the right as well gives (0, 0, 0).
    if (g.basket[0] == g.basket[1]) g.basket[2] = g.basket[0];
}
void basket_left_released() { basket_side_released(0); }
void basket_right_released() { basket_side_released(1); }
void basket_both_released()
{
    const std::uint8_t down = g.basket[2] != 0 ? 0 : 1;
    // Only coil 2 is written, yet all three flags take the new position, so the left and right
    // buttons then offer the opposite movement too.
    basket_coil(2, down != 0);
    g.basket = {down, down, down};
}

// ---- the control table ----------------------------------------------------------------------------

struct Control {
    int id;
    std::uint8_t page;
    Kind kind;
    std::uint16_t label;
    std::uint16_t (*status)();
    bool (*enabled)();
    void (*released)();  // toggles and valves
    // Must be 0 or more for a control of kind Hold, since make_widgets uses it as an index without
    // a check.
    int hold;            // index into g_holds, -1 none
};
// clang-format off
constexpr std::array<Control, 19> kControls = {{
    {CC_FILTER_PUMP_ID, 1, Kind::Hold, 234, status_filter_pump, always, nullptr, 0},
    {CC_ATO_PUMP_ID, 1, Kind::Hold, 21, status_ato_pump, always, nullptr, 1},
    {CC_JIB_PUMP_ID, 1, Kind::Hold, 309, status_jib_pump, jib_fitted, nullptr, 2},
    {CC_HEAT_RELAY_ID, 1, Kind::Hold, 258, status_heat_relay, always, nullptr, 3},
    {CC_LATCH_RELAY_ID, 1, Kind::Toggle, 327, status_latch, always, latch_released, -1},
    {CC_BLOWER_RELAY_ID, 1, Kind::Toggle, 37, status_blower, blower_usable, blower_released, -1},
    {CC_OIL_SENSOR_ID, 1, Kind::Toggle, 405, status_oil_sensor, oil_sensor_usable, oil_sensor_released, -1},
    {CC_JIB_RESET_ID, 1, Kind::Display, 310, status_jib_reset, always, nullptr, -1},
    {CC_WASTE_TANK_ID, 1, Kind::Display, 602, status_waste_tank, waste_fitted, nullptr, -1},
    {CC_BULK_SOLENOID_ID, 1, Kind::Toggle, 41, status_bulk, jib_fitted, bulk_released, -1},
    {CC_DISPOSE_VALVE_ID, 2, Kind::Display, 123, status_dispose, waste_fitted, nullptr, -1},
    {CC_DRAIN_VALVE_ID, 2, Kind::Valve, 133, status_drain, always, drain_released, -1},
    {CC_RETURN_VALVE_ID, 2, Kind::Valve, 462, status_return, always, return_released, -1},
    {CC_LEFT_RETURN_ID, 2, Kind::Valve, 1253, status_left_return, always, left_return_released, -1},
    {CC_RIGHT_RETURN_ID, 2, Kind::Valve, 1254, status_right_return, always, right_return_released, -1},
    {CC_BASKET_LEFT_ID, 2, Kind::Toggle, 897, status_basket_left, always, basket_left_released, -1},
    {CC_BASKET_RIGHT_ID, 2, Kind::Toggle, 896, status_basket_right, always, basket_right_released, -1},
    {CC_BASKET_BOTH_ID, 2, Kind::Toggle, 898, status_basket_both, always, basket_both_released, -1},
    {CC_WASTE_VALVE_ID, 2, Kind::Display, 1233, status_waste_valve, always, nullptr, -1},
}};
// clang-format on

const Control* control_of(int id)
{
    for (const Control& c : kControls) {
        if (c.id == id) return &c;
    }
    // The arrow ids are not in the table, so they end here as null and callers have to test for
    // it.
    return nullptr;
}

// Labels that follow the fryer's make-up.
std::uint16_t label_of(const Control& c)
{
    // The number of return valves decides which name a button carries: with three valves the
    // return button takes 1209 and the right one 1208, while with two the return button takes 1208
    // and the right one keeps 1254.
    const std::uint32_t valves = param(RETURN_VALVES_NUMBER);
    switch (c.id) {
    case CC_OIL_SENSOR_ID: return param(FRYER_TYPE) == FRYER_TYPE_KT20 ? 1171 : 405;
    case CC_RETURN_VALVE_ID: return valves == 3 ? 1209 : valves == 2 ? 1208 : 462;
    case CC_LEFT_RETURN_ID: return valves == 2 || valves == 3 ? 1207 : 1253;
    case CC_RIGHT_RETURN_ID: return valves == 3 ? 1208 : 1254;
    default: return c.label;
    }
}

// The face of a button control: its word and whether it shows green.
struct Face {
    std::uint16_t text;
    bool green;
};
Face face_of(const Control& c)
{
    const bool energy = param(ENERGY_TYPE) == 1;
    switch (c.id) {
    case CC_LATCH_RELAY_ID: return {g.latch != 0 ? kOff : kOn, g.latch != 0};
    // With ENERGY_TYPE 1 the blower and oil sensor buttons stay at a plain on, whatever their
    // flags say; their enable tests refuse them in that case as well.
    case CC_BLOWER_RELAY_ID: return energy ? Face{kOn, false} : Face{g.blower != 0 ? kOff : kOn, g.blower != 0};
    case CC_OIL_SENSOR_ID: return energy ? Face{kOn, false} : Face{g.oil_sensor != 0 ? kOff : kOn, g.oil_sensor != 0};
    case CC_BULK_SOLENOID_ID: {
        const bool opened = g.status.fib_at(BULK_SOLENOID) == kBulkOpened;
        // The word is the action on offer, so an opened solenoid shows close in green.
        return {opened ? kClose : kOpen, opened};
    }
    case CC_BASKET_LEFT_ID: return {g.basket[0] != 0 ? kUp : kDown, false};
    case CC_BASKET_RIGHT_ID: return {g.basket[1] != 0 ? kUp : kDown, false};
    case CC_BASKET_BOTH_ID: return {g.basket[2] != 0 ? kUp : kDown, false};
    default: break;
    }
    for (const ValveButton& v : kValveButtons) {
        if (v.id != c.id) continue;
        const bool opened = g.status.valves[v.valve] == kValveOpened;
        // A word left by a command wins over the one derived from the state, but the colour still
        // follows the last state read.
        if (g.valve_face[v.valve] != kNone) return {g.valve_face[v.valve], opened};
        return {opened ? kClose : kOpen, opened};
    }
    return {kNone, false};
}

// ---- widgets --------------------------------------------------------------------------------------

constexpr int kColumns = 5;
constexpr int kColumnWidth = 140;
constexpr int kLeft = 20;
// Two rows of five give ten places on a page. Page 1 uses all ten, so one more control there would
// read past this array.
constexpr std::array<int, 2> kRowY = {72, 236};
constexpr int kLabelHeight = 42;
constexpr int kStatusHeight = 24;
constexpr int kArrowX = 730;
constexpr int kArrowY = 330;

std::array<WM_HWIN, kControls.size()> g_buttons{};
WM_HWIN g_arrow = 0;

struct Place {
    int x;
    int y;
};
// Places a control by counting the earlier ones on its page, so table order is screen order. The
// left basket has five page 2 controls before it: n is 5, column 0 and row 1, which gives x 20 and
// y 236.
Place place_of(std::size_t index)
{
    std::size_t n = 0;
    for (std::size_t i = 0; i < index; ++i) {
        if (kControls[i].page == kControls[index].page) ++n;
    }
    const int col = static_cast<int>(n % kColumns);
    const int row = static_cast<int>(n / kColumns);
    return {kLeft + col * kColumnWidth, kRowY[static_cast<std::size_t>(row)]};
}

// Runs at every draw: windows that still exist are kept, missing ones are created, and the word,
// colour and enabled state of the table's buttons are set again. Only controls of the current page
// are touched.
void make_widgets(WM_HWIN window)
{
    for (std::size_t i = 0; i < kControls.size(); ++i) {
        const Control& c = kControls[i];
        if (c.page != g.page) continue;
        const Place p = place_of(i);
        const int bx = p.x + (kColumnWidth - HOLD_BUTTON_SIZE) / 2;
        const int by = p.y + kLabelHeight + kStatusHeight;
        if (c.kind == Kind::Hold) {
            gHoldButton_Create(g_holds[static_cast<std::size_t>(c.hold)], window, bx, by);
            continue;
        }
        if (c.kind == Kind::Display) continue;
        // A stored handle may outlive its window, so it is tested with the window manager before
        // it is used again.
        if (g_buttons[i] == 0 || WM_IsWindow(g_buttons[i]) == 0) {
            g_buttons[i] = BUTTON_CreateEx(bx, by, HOLD_BUTTON_SIZE, HOLD_BUTTON_SIZE, window, WM_CF_SHOW, 0, c.id);
            BUTTON_SetFont(g_buttons[i], &GUI_Font20);
        }
        const Face f = face_of(c);
        BUTTON_SetText(g_buttons[i], UI_GetText(f.text));
        BUTTON_SetBkColor(g_buttons[i], BUTTON_CI_UNPRESSED, f.green ? SETTING_CHOSEN : SETTING_NOT_CHOSEN);
        if (c.enabled()) {
            WM_EnableWindow(g_buttons[i]);
        } else {
            WM_DisableWindow(g_buttons[i]);
        }
    }
    if (g_arrow == 0 || WM_IsWindow(g_arrow) == 0) {
        // The id and bitmap are chosen only at creation. On a page change the old arrow must be
        // deleted first, or it would keep pointing the wrong way.
        g_arrow = BUTTON_CreateEx(kArrowX, kArrowY, 60, 60, window, WM_CF_SHOW, 0, g.page == 1 ? CC_DOWN_ID : CC_UP_ID);
        BUTTON_SetBitmap(g_arrow, BUTTON_BI_UNPRESSED, g.page == 1 ? &bmPageDown : &bmPageUp);
        BUTTON_SetBitmap(g_arrow, BUTTON_BI_PRESSED, g.page == 1 ? &bmPageDown : &bmPageUp);
        BUTTON_SetBkColor(g_arrow, BUTTON_CI_UNPRESSED, GUI_WHITE);
    }
}

void draw_warning()
{
    constexpr std::array<GUI_POINT, 3> kTriangle = {{{20, 0}, {40, 36}, {0, 36}}};
    GUI_SetColor(GUI_RED);
    GUI_FillPolygon(kTriangle.data(), 3, 0, 220);
    GUI_SetColor(GUI_WHITE);
    GUI_SetFont(&GUI_Font24);
    const GUI_RECT r{0, 230, 40, 256};
    GUI_DispStringInRect("!", &r, GUI_TA_CENTER);
}

void draw(WM_HWIN window)
{
    GUI_SetBkColor(GUI_WHITE);
    GUI_Clear();
    gCommon_DrawTitledLayout(window, kTextTitle, 0);
    make_widgets(window);
    const UiSavedDrawState saved;
    GUI_SetColor(GUI_BLACK);
    GUI_SetTextMode(GUI_TM_TRANS);
    for (std::size_t i = 0; i < kControls.size(); ++i) {
        const Control& c = kControls[i];
        if (c.page != g.page) continue;
        const Place p = place_of(i);
        GUI_SetColor(c.enabled() ? GUI_BLACK : GUI_GRAY);
        const GUI_RECT label{p.x, p.y, p.x + kColumnWidth - 4, p.y + kLabelHeight - 1};
        std::array<char, 64> text{};
        copy_cut_utf8(text.data(), text.size(), UI_GetText(label_of(c)));
        GUI_SetFont(UI_FitTextLines(text.data(), label.x1 - label.x0, &GUI_Font16, &GUI_Font16));
        GUI_DispStringInRect(text.data(), &label, GUI_TA_CENTER);
        GUI_SetFont(&GUI_Font20);
        const GUI_RECT line{p.x, p.y + kLabelHeight, p.x + kColumnWidth - 4, p.y + kLabelHeight + kStatusHeight - 1};
        const std::uint16_t status = c.status();
        if (status != kNone) GUI_DispStringInRect(UI_GetText(status), &line, GUI_TA_CENTER);
    }
    if (g.heat_warning) draw_warning();
}

void delete_widgets()
{
    for (HoldButton& h : g_holds) gHoldButton_Delete(h);
    for (WM_HWIN& b : g_buttons) {
        if (b != 0 && WM_IsWindow(b) != 0) WM_DeleteWindow(b);
        // Cleared so that the next make_widgets call creates the button anew.
        b = 0;
    }
    if (g_arrow != 0 && WM_IsWindow(g_arrow) != 0) WM_DeleteWindow(g_arrow);
    g_arrow = 0;
}

void enter()
{
    g_request_pending.store(0);
    delete_widgets();
    g.page = 1;
    // Only the flags are reset here and no coil is written; raising the baskets is the task of
    // leave().
    g.basket = {};
    g.v_relay = false;
    g.valve_face = {};
    gComponentCheck_ReadStatus();
}

// Leaving lowers nothing and leaves nothing switched on.
void leave()
{
    g.blower = 0;
    g.latch = 0;
    g.oil_sensor = 0;
    g.heat_warning = false;
    for (HoldButton& h : g_holds) gHoldButton_Release(h);
    // One write goes out for each flag that is set, so after the button for both all three coils
    // are switched off. This has to come before the flags are cleared and before the V relay goes
    // off, the reverse of the order in basket_coil.
    if (g.basket[2] != 0) SIB_outputCoilWrite(SIB_getAO(VAT_ID_RIGHT), nullptr, 2, 0);
    if (g.basket[0] != 0) SIB_outputCoilWrite(SIB_getAO(VAT_ID_RIGHT), nullptr, 0, 0);
    if (g.basket[1] != 0) SIB_outputCoilWrite(SIB_getAO(VAT_ID_RIGHT), nullptr, 1, 0);
    g.basket = {};
    if (g.v_relay) {
        SIB_VRelay_off(VAT_ID_RIGHT);
        g.v_relay = false;
    }
    delete_widgets();
}

void released(int id)
{
    if (id == CC_DOWN_ID || id == CC_UP_ID) {
        gComponentCheck_SetSkipList();
        return;
    }
    const Control* c = control_of(id);
    // Hold and display controls have no release action and stop here. The enable test is repeated
    // because the parameters may have changed since the button was drawn.
    if (c == nullptr || c->released == nullptr || !c->enabled()) return;
    c->released();
    // A valve's face keeps the word of its command until the next refresh.
    if (c->kind == Kind::Valve) {
        // gComponentCheck_RefreshTexts would clear the valve faces and lose the word just set, so
        // only the repaint is requested.
        redraw();
        return;
    }
    gComponentCheck_RefreshTexts();
}

// Second half of the exit, run when the wait is over: the valves are closed once more and the
// popup is removed before the screen changes.
void close_timer_expired()
{
    GUI_App_ComponentCheck_CloseAllValves();
    UI_ClosePopup();
    UI_SendValueToScreen(SCREEN_MANAGER_SETTINGS, 0);
    UI_SwitchScreen(g.return_screen);
    TIMER_DeleteKept(g_close_timer);
}

}  // namespace

void gComponentCheck_ReadStatus()
{
    // Relies on the twelve parameter ids following one another from ATO_PUMP_ON; a gap in the
    // numbering would shift the later entries.
    for (std::size_t i = 0; i < g.status.fib.size(); ++i)
        g.status.fib[i] = param(static_cast<ParamId>(ATO_PUMP_ON + i));
    for (std::size_t v = 0; v < g.status.valves.size(); ++v)
        g.status.valves[v] = GUI_App_GetValveState(static_cast<std::uint8_t>(v));
    SibBoard* sib = SIB_getAO(VAT_ID_RIGHT);
    // A missing board reads as 0, which the row shows as off.
    g.status.heat_relay = sib != nullptr ? SIB_heatRelayGet(sib) : 0;
    VibBoard* vib = VIB_getAO();
    // With ENERGY_TYPE 1 the last sensor value is left as it was.
    if (param(ENERGY_TYPE) != 1) g.status.oil_sensor = vib != nullptr ? VIB_oibSensorStateGet(vib, VAT_ID_RIGHT) : 0;
}

void gComponentCheck_RefreshTexts()
{
    gComponentCheck_ReadStatus();
    // Ends the time in which valve buttons show the word of their command; from here on the words
    // follow the states just read.
    g.valve_face = {};
    UIC_TRACE("ComponentStatus.DV %d", g.status.valves[0]);
    redraw();
}

void gComponentCheck_SetSkipList()
{
    g.page = g.page == 1 ? 2 : 1;
    UIC_TRACE("%s basket: %u %u", "gComponentCheck_SetSkipList", g.basket[0], g.basket[1]);
    // The buttons of the old page must go before the redraw, because make_widgets skips controls
    // of other pages and would leave them standing.
    gComponentCheck_DeleteButtonWindows();
    gComponentCheck_RefreshTexts();
}

void gComponentCheck_DeleteButtonWindows() { delete_widgets(); }

void gComponentCheck_SetReturnScreen(std::uint32_t screen) { g.return_screen = screen; }
std::uint32_t gComponentCheck_GetReturnScreen() { return g.return_screen; }

void gComponentCheck_CloseAllValvesAndExit()
{
    gComponentCheck_ReadStatus();
    // The quick way out needs proof from every source: sensor flag 0, solenoid reading 1 and the
    // four valves at state 1. A valve reading 0 or 3 is enough to take the slow way.
    bool all_closed = g.oil_sensor == 0 && param(BULK_SOLENOID) == kBulkClosed;
    for (std::uint16_t v : g.status.valves) all_closed = all_closed && v == kValveClosed;
    if (all_closed) {
        GUI_App_ComponentCheck_CloseAllValves();
        UI_SwitchScreen(g.return_screen);
        return;
    }
    GUI_App_CloseReturnValves();
    exec(16);
    exec(24);
    exec(26);
    GUI_App_ComponentCheck_CloseAllValves();
    // The screen changes when this time has run out, not when the valves report closed; until then
    // the popup covers the check.
    TIMER_StartOneShotOnce(g_close_timer, kCloseTicks, close_timer_expired);
    UI_ShowPopup(SCREEN_COMPONENT_CHECK, kPopupDrivingValves);
    UIC_TRACE("exiting into component check close all valves");
}

std::uint8_t gComponentCheck_GetCloseTimer() { return static_cast<std::uint8_t>(g_close_timer.load()); }

void gComponentCheck_SetRequestPending(std::uint8_t pending) { g_request_pending.store(pending != 0 ? 1 : 0); }
std::uint8_t gComponentCheck_IsRequestPending() { return g_request_pending.load(); }

void gComponentCheck_SendCmd(std::uint32_t command) { exec(command); }
void gComponentCheck_SendOffCmd2() { exec(2); }
void gComponentCheck_SendOffCmd16() { exec(16); }
void gComponentCheck_LatchRelayOff()
{
    exec(22);
    // Clearing the flag keeps the toggle in step, so the next release switches the latch on.
    // Unlike that toggle, no event is posted here.
    g.latch = 0;
}
void gComponentCheck_BlowerRelayOff()
{
    exec(20);
    g.blower = 0;
}
void gComponentCheck_OilSensorRelayOff()
{
    exec(24);
    g.oil_sensor = 0;
}

std::uint32_t gComponentCheck_GetPage() { return g.page; }

const char* gComponentCheck_StatusText(int id)
{
    const Control* c = control_of(id);
    if (c == nullptr) return "";
    // Built from the last status read, so a caller that needs current values must run
    // gComponentCheck_ReadStatus first.
    const std::uint16_t t = c->status();
    return t != kNone ? UI_GetText(t) : "";
}

const char* gComponentCheck_FaceText(int id)
{
    const Control* c = control_of(id);
    if (c == nullptr) return "";
    // Hold buttons get their word from their own face function, as face_of has no case for them
    // and would return no text.
    if (c->kind == Kind::Hold) return g_holds[static_cast<std::size_t>(c->hold)].face(gComponentCheck_IsHeld(id) != 0).text;
    const Face f = face_of(*c);
    return f.text != kNone ? UI_GetText(f.text) : "";
}

std::uint8_t gComponentCheck_IsHeld(int id)
{
    const Control* c = control_of(id);
    return c != nullptr && c->hold >= 0 && g_holds[static_cast<std::size_t>(c->hold)].held ? 1 : 0;
}

std::uint8_t gComponentCheck_BasketDown(std::size_t basket) { return basket < g.basket.size() ? g.basket[basket] : 0; }

// Puts the module back to its start without touching the hardware or deleting windows: handles are
// simply forgotten. On a live screen, leave() is the way to lower the coils and remove the
// widgets.
void gComponentCheck_Reset()
{
    TIMER_DeleteKept(g_close_timer);
    g_request_pending.store(0);
    g = Screen{};
    g_pump_flags = {};
    for (HoldButton& h : g_holds) {
        h.held = false;
        h.window = 0;
    }
    g_buttons = {};
    g_arrow = 0;
}

int gEvComponentCheckHandler(std::size_t, const UiEvent* event)
{
    if (event == nullptr) return -1;
    switch (event->code) {
    case UI_EVT_ENTER:
    case UI_EVT_SWITCH_WITH_DATA:
        enter();
        WM_SelectWindow(event->window);
        draw(event->window);
        return 0;
    case UI_EVT_PAINT:
        // Each paint reads the states again but keeps the valve faces, so a repaint after a valve
        // command still shows the command's word.
        gComponentCheck_ReadStatus();
        draw(event->window);
        return 0;
    case UI_EVT_PRESSED: {
        const int id = UI_EventWidgetId(event);
        const Control* c = control_of(id);
        // The click sounds at the press, and only for toggles that are enabled. Hold buttons play
        // it from their own on functions.
        if (c != nullptr && c->kind == Kind::Toggle && c->enabled()) Play_Tune(TUNE_KEY_CLICK);
        return 0;
    }
    case UI_EVT_RELEASED:
        released(UI_EventWidgetId(event));
        return 0;
    case UI_EVT_EXIT:
        leave();
        return 0;
    default:
        return 0;
    }
}

namespace {
// Kept outside the Screen object, so neither entering, leaving nor gComponentCheck_Reset changes
// these two values.
std::atomic<std::uint8_t> g_full_access{0};
std::atomic<std::uint32_t> g_check_vat{0};
}  // namespace

void gComponentCheck_SetFullAccess(std::uint8_t value) { g_full_access.store(value); }
std::uint8_t gComponentCheck_GetFullAccess() { return g_full_access.load(); }
void gComponentCheck_SetVat(std::uint32_t vat) { g_check_vat.store(vat); }
std::uint32_t gComponentCheck_GetVat() { return g_check_vat.load(); }
