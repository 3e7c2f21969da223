/*
 * Turns received settings frames into stored parameters and keeps track of the bursts that carry
 * them between boards. Most settings need no code of their own: a table row names the frame id,
 * the bytes and the target parameters, and one handler finds the row, stores its fields and then
 * runs the row's follow-up. Filter-off slots, automatic menu changes and the transfer steps have
 * their own handlers because they need a buffer, a computed parameter or a counter. Accepted
 * settings frames restart an idle time, which the watch uses to free the settings writer when a
 * burst stays unfinished.
 */
#include "can/settings_messages.h"

#include "can/can_encode.h"
#include "can/can_send.h"
#include "filtration/filter_main/filter_main.h"
#include "params/record_access.h"
#include "params/settings_files.h"
#include "platform/byte_order.h"
#include "platform/rtc.h"
#include "platform/services_slot.h"
#include "platform/trace.h"
#include "screens/settings/manager/screen_saver.h"
#include "ui/app_flags.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>

using namespace can_encode;

namespace {

// ---------------------------------------------------------------------------
// The settings table: each message's bytes and the parameters they go to.

enum class Order : std::uint8_t {
    Byte,          // one byte, zero-extended into the parameter
    BigEndian,     // two bytes
    LittleEndian,  // two bytes
};

// One value inside a frame. Without an order it is a single byte, so {TONE, 1} copies data byte 1
// into TONE, while {POLISH_TIME, 0, Order::LittleEndian} takes bytes 0 and 1.
struct Field {
    ParamId param;
    std::uint8_t at;  // first data byte
    Order order = Order::Byte;
};

// What a row does after its fields are stored.
enum class After : std::uint8_t {
    Nothing,
    FilterPrompt,     // 0x72: the filter-after time and cook count
    FlowRate,         // 0x150: its two logs
    DemoMode,         // 0x151: the demo-mode flag follows the setting
    ScreenSaver,      // 0x170: the saver's time-out follows the setting
    FilterTimePart2,  // 0x1A0: its log of the six values
    CleanScreen,      // 0x1B0: its log
};

inline constexpr std::size_t MAX_FIELDS = 8;

// One message. The first count fields are live; the other array entries are zero-filled, and
// storing one would copy byte 0 into parameter 0. The count therefore has to change together with
// the field list.
struct SettingsRow {
    std::uint32_t id;
    std::uint8_t count;
    std::array<Field, MAX_FIELDS> fields;
    const char* log = nullptr;  // logged before the fields are stored
    After after = After::Nothing;
};

// A second name for the same parameter: the hose flush time of the 0x1A0 row is stored in
// OQS_FILTER_FLUSH_TIME.
constexpr ParamId HOSE_FLUSH_TIME = OQS_FILTER_FLUSH_TIME;

// Ids have to be unique, because the lookup stops at the first match and a later row with the same
// id would have no effect. Byte order belongs to the message: 0x150 sends its two-byte values high
// byte first, 0x167 low byte first. A parameter may have several sources, such as
// SKIPPED_COOK_COUNT in 0x078 and in byte 6 of 0x150; the latest frame wins.
constexpr auto SETTINGS = std::to_array<SettingsRow>({
    {0x070, 2, {{{VOLUME, 0}, {TONE, 1}}}},
    // Byte 1 and 2 go to the vat-tuning record and the countdowns (After).
    {0x072, 1, {{{FILTER_PROMPT_TYPE, 0}}}, nullptr, After::FilterPrompt},
    {0x075, 2, {{{FILTER_LOCKOUT, 0}, {SKIPPED_FILTER_COUNT, 1}}}, "CAN_Receive_Filter_Lockout_Setting_Cmd called\n"},
    {0x076, 1, {{{SKIPPED_FILTER_COUNT, 0}}}, "CAN_Receive_Filter_Skipped_Count_Cmd called\n"},
    {0x077, 1, {{{SKIPPED_FILTER_TYPE, 0}}}},
    {0x078, 1, {{{SKIPPED_COOK_COUNT, 0}}}},
    {0x079, 1, {{{SKIPPED_PERCENTAGE, 0}}}},
    {0x07A, 1, {{{FILTER_OFF_TIME, 0}}}},
    {0x087, 3, {{{NIGHTLY_FILTER_REQUIRED, 0}, {NIGHTLY_FILTER_TIME_HRS, 1}, {NIGHTLY_FILTER_TIME_MIN, 2}}}},
    {0x08A,
     3,
     {{{ENERGY_SAVING_ENABLE, 0},
       {ENERGY_SAVING_SETPONT_TEMP, 1, Order::BigEndian},
       {ENERGY_SAVING_IDLE_TIME_MIN, 3, Order::BigEndian}}}},
    {0x08D, 1, {{{LANE_ASSIGNMENT, 0}}}},
    {0x08E, 4, {{{SHAKE_ALARM_MODE, 0}, {HOLD_ALARM_MODE, 1}, {SHAKE_TIMER, 2}, {HOLD_TIMER, 3}}}},
    {0x092, 1, {{{BASKET_LIFT, 0}}}},
    {0x093, 3, {{{MENU_BOOK, 0}, {COOK_CANCEL, 1}, {DISPLAY_COOKS_REMAINING, 2}}}},
    {0x09C, 1, {{{ATO_ENABLE, 0}}}},
    {0x09D, 1, {{{LOW_TEMP_ALARM, 0}}}},
    {0x09E, 1, {{{SEDIMENT_TRAY, 0}}}},
    {0x09F, 2, {{{TEMPERATURE_DISPLAY, 0}, {AIF_ATO_TEMPERATURE_DISPLAY, 1}}}},
    {0x0A1, 1, {{{CUSTOMER_TYPE, 0}}}},
    {0x0A5, 1, {{{BYPASSBUTTONENABLE_TYPE, 0}}}},
    {0x150,
     6,
     {{{OIL_DRAGOUT_FLOW, 0, Order::BigEndian},
       {OIL_DRAGOUT_FLOW_ADJUST, 2, Order::BigEndian},
       {INITIAL_DELAY_TIMER, 4},
       {SKIPPED_DELAY_TIME, 5},
       {SKIPPED_COOK_COUNT, 6},
       {SKIPPED_PERCENTAGE, 7}}},
     nullptr,
     After::FlowRate},
    {0x151, 2, {{{DEMO_MODE, 0}, {FRYER_TYPE, 1}}}, nullptr, After::DemoMode},
    {0x166, 1, {{{BLOWER_TYPE, 0}}}, "----------IN CAN RX- UPDATING Blower Type-----------"},
    {0x167,
     4,
     {{{POLISH_TIME, 0, Order::LittleEndian},
       {BOILOUT_TIME, 2, Order::LittleEndian},
       {AUTO_FILTER_FLUSH_TIME, 4, Order::LittleEndian},
       {CLEAN_FILTER_FLUSH_TIME, 6, Order::LittleEndian}}},
     "----------IN CAN RX- UPDATING filter time settings-----------"},
    {0x170, 1, {{{SCREEN_SAVER, 0}}}, nullptr, After::ScreenSaver},
    {0x19C,
     3,
     {{{AUTO_UPGRADE_ENABLE, 0}, {AUTO_UPGRADE_TIME_HR, 1}, {AUTO_UPGRADE_TIME_MIN, 2}}},
     "CAN_Receive_OilRotattionSettings"},
    {0x1A0,
     6,
     {{{HOSE_FLUSH_TIME, 0, Order::LittleEndian},
       {RETURN_VALVES_NUMBER, 2},
       {SCRAPE_PAD_ON_OFF, 3},
       {SCRAPE_PAD_TIME, 4, Order::LittleEndian},
       {WASH_DOWN_HOSE_ON_OFF, 6},
       {CLEANING_DISPOSAL_TYPE, 7}}},
     nullptr,
     After::FilterTimePart2},
    {0x1B0, 1, {{{CLEAN_SCREEN_TIME_HRS, 0}}}, nullptr, After::CleanScreen},
});

// Stops the build when a row reaches past the frame data, since field_value reads without a bounds
// check. A two-byte field at 6 ends at 6 + 2 = 8 and still fits; the same field at 7 would end at
// 9 and fail.
constexpr bool fields_fit_their_frames()
{
    for (const SettingsRow& r : SETTINGS) {
        if (r.count > MAX_FIELDS)
            return false;
        for (std::size_t i = 0; i < r.count; ++i)
            if (r.fields[i].at + (r.fields[i].order == Order::Byte ? 1u : 2u) > FULL_FRAME)
                return false;
    }
    return true;
}
static_assert(fields_fit_their_frames());

// Reads one field as an unsigned number. The bytes 01 2C give 300 as BigEndian, and the bytes 2C
// 01 give 300 as LittleEndian.
std::uint32_t field_value(const CanRxFrame* f, const Field& field)
{
    const std::uint8_t* p = &f->data[field.at];
    switch (field.order) {
    case Order::BigEndian:
        return get_be16(p);
    case Order::LittleEndian:
        return get_le16(p);
    case Order::Byte:
        break;
    }
    return *p;
}

// Searches the table from the top and returns a pointer into it, which stays valid for the whole
// run, or nullptr for an id without a row.
const SettingsRow* row_of(std::uint32_t id)
{
    const auto it = std::find_if(SETTINGS.begin(), SETTINGS.end(), [id](const SettingsRow& r) { return r.id == id; });
    return it != SETTINGS.end() ? &*it : nullptr;
}

// ---------------------------------------------------------------------------
// Transfer state

constexpr std::uint8_t STEP_START = 0;
constexpr std::uint8_t STEP_NEXT = 1;
constexpr std::uint8_t STEP_END = 2;

std::atomic<std::uint16_t> g_rec_count{0};
std::array<std::atomic<std::uint8_t>, CAN_SETTINGS_ECHO_NODES> g_echo{};

// A received burst's hold on the writer and the seconds since its last
// frame: the receive thread and the CAN manager's watch change them together.
std::mutex g_transfer_lock;
bool g_burst_holds = false;         // guarded by g_transfer_lock
std::uint8_t g_burst_idle_seconds = 0;  // guarded by g_transfer_lock
// Lets CAN_SettingsTransferHeld answer without taking the lock. It is stored in the same locked
// sections that change g_burst_holds, and a new place that changes one has to change the other.
std::atomic<std::uint8_t> g_burst_held{0};  // the same flag for readers

// The lock is needed because the watch increments the same byte. Outside a burst the reset has no
// effect, as the watch counts only while the hold is set.
void burst_frame_seen()
{
    std::lock_guard lock(g_transfer_lock);
    g_burst_idle_seconds = 0;
}

// Sets the hold flag, its copy for readers and the writer's flush lock in one locked section, so
// the watch cannot find a hold that is only half set up. The idle time starts again from 0 in both
// directions.
void burst_hold(bool hold)
{
    std::lock_guard lock(g_transfer_lock);
    g_burst_holds = hold;
    g_burst_held.store(hold ? 1 : 0);
    g_burst_idle_seconds = 0;
    NVM_flushLock.store(hold ? 1 : 0);
}

// Filter-off slots: 4 u16 {start hours, start minutes, end hours, end
// minutes} each, little-endian as FILTER_OFF_TIME_TABLE holds them. Written
// by the receive thread only.
constexpr std::size_t SLOT_VALUES = 4;
// 12 slots * 4 values * 2 bytes = 96 bytes. The whole table moves through this buffer in both
// directions, so the size has to match the stored parameter.
constexpr std::size_t TABLE_BYTES = CAN_FILTER_OFF_SLOTS * SLOT_VALUES * 2;
std::array<std::uint8_t, TABLE_BYTES> g_slots{};
// Counts accepted slot messages and is independent of the slot number they carry: at 1 the table
// is loaded, at 12 it is stored.
std::atomic<std::uint8_t> g_slot_counter{1};

constexpr std::uint8_t RECIPES = 8;

// ---------------------------------------------------------------------------
// Services

void screen_saver_timeout(std::uint8_t minutes) { gScreenSaver_SetTimeout(minutes); }

// Filled by position, so the order has to follow the members of SettingsServices. They all take
// one byte and return nothing, and a swapped pair would still compile.
constexpr SettingsServices kProgram{
    setDemoMode,
    screen_saver_timeout,
    FILTER_tpmDisplayFlagSet,
    FILTER_quickFilterReset,
};
ServicesSlot<SettingsServices> services{kProgram};

// ---------------------------------------------------------------------------
// What rows do after their fields

void set_cooks_to_filter(std::uint16_t count)
{
    // The reload parameters and the counters of both sides get the same number, so a count of 12
    // leaves 12 in all four.
    for (ParamId id : {COOKS_TO_FILTER_RELOAD_RIGHT, COOKS_TO_FILTER_RIGHT, COOKS_TO_FILTER_RELOAD_LEFT, COOKS_TO_FILTER_LEFT})
        NVM_paramSetValue(id, count);
}

// Puts the frame's time and cook count both in the active vat-tuning record and in the parameters
// of both sides. The record keeps minutes and the parameters keep seconds: a byte of 30 is stored
// as 30 in the record and as 1800 in each TIME_TO_FILTER parameter.
void filter_prompt(const CanRxFrame* f)
{
    // Read once, so that both fields go to the same record even if the active one changes in
    // between.
    const std::uint32_t record = gAR_Base_GetVATTuningId();
    const std::uint8_t minutes = f->data[1];
    const std::uint8_t cooks = f->data[2];
    NVM_vatLibFieldSetValue(FIELD_FILTER_AFTER_TIME, record, minutes);
    NVM_paramSetValue(TIME_TO_FILTER_RIGHT, minutes * SECONDS_PER_MINUTE);
    NVM_paramSetValue(TIME_TO_FILTER_LEFT, minutes * SECONDS_PER_MINUTE);
    NVM_vatLibFieldSetValue(FIELD_FILTER_AFTER_COOK, record, cooks);
    set_cooks_to_filter(cooks);
    CAN_Send_Cooks_To_Filter(cooks);
}

// Runs when the row's parameters are already stored, so a service called from here finds the new
// value in place. The index given to value counts the row's fields and not data bytes: for 0x1A0,
// value(1) is data byte 2.
void after_fields(const SettingsRow& row, const CanRxFrame* f)
{
    const auto value = [&](std::size_t i) { return static_cast<unsigned>(field_value(f, row.fields[i])); };
    switch (row.after) {
    case After::Nothing:
        return;
    case After::FilterPrompt:
        filter_prompt(f);
        return;
    case After::FlowRate:
        debug_printf("flowRate = %d flowAdjustRate = %d", value(0), value(1));
        debug_printf("initialDelayTimer = %d skippedDelayTimer = %d", value(2), value(3));
        return;
    case After::DemoMode:
        services().demo_mode(f->data[0]);
        debug_printf("demoModeEnable = %d", f->data[0]);
        return;
    case After::ScreenSaver:
        services().screen_saver_timeout(f->data[0]);
        debug_printf("Screen saver timer value recieved = %d ", f->data[0]);
        return;
    case After::FilterTimePart2:
        debug_printf("%s hose: %u %u %u %u %u %u", "CAN_Receive_FilterTimePart2Settings", value(0), value(1), value(2),
                     value(3), value(4), value(5));
        return;
    case After::CleanScreen:
        debug_printf("cleanScreenPromptTime = %d", f->data[0]);
        return;
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// Count and echoes

std::uint16_t CAN_SettingsRecCountGet() { return g_rec_count.load(); }

void CAN_SettingsRecCountSet(std::uint16_t count) { g_rec_count.store(count); }

std::uint8_t CAN_SettingsEchoGet(std::uint8_t node) { return node < g_echo.size() ? g_echo[node].load() : 0; }

void CAN_SettingsEchoSet(std::uint8_t node, std::uint8_t count)
{
    if (node < g_echo.size())
        g_echo[node].store(count);
}

void CAN_SettingsEchoClear()
{
    for (auto& e : g_echo)
        e.store(0);
}

void CAN_SettingsTransferWatch()
{
    {
        std::lock_guard lock(g_transfer_lock);
        // Without a hold the short circuit leaves the idle time alone. The increment comes before
        // the comparison, so calls 1 to 29 after the last frame return here and the 30th goes on
        // to release the writer.
        if (!g_burst_holds || ++g_burst_idle_seconds < CAN_SETTINGS_BURST_IDLE_SECONDS)
            return;
        g_burst_holds = false;
        g_burst_held.store(0);
        g_burst_idle_seconds = 0;
    }
    // The inner scope has given the lock back by now, so the receive thread does not wait at it
    // while the trace is written and the writer is released.
    UIC_TRACE("settings burst unfinished after %u s: the settings are written", CAN_SETTINGS_BURST_IDLE_SECONDS);
    NVM_flushLockRelease();
}

std::uint8_t CAN_SettingsTransferHeld() { return g_burst_held.load(); }

std::uint8_t CAN_FilterOffSlotCounterGet() { return g_slot_counter.load(); }

// The cook count comes from the record, where filter_prompt put the last one received, and not
// from the reload parameters, which are overwritten with it.
void CAN_CooksToFilterReset()
{
    NVM_paramSetValue(OQS_DISPOSE_PENDING, 0);
    services().tpm_display_flag(0);
    services().quick_filter_reset(0);
    const std::uint16_t cooks = NVM_vatLibFieldGetValue(FIELD_FILTER_AFTER_COOK, gAR_Base_GetVATTuningId());
    set_cooks_to_filter(cooks);
    CAN_Send_Cooks_To_Filter(cooks);
}

// ---------------------------------------------------------------------------
// Handlers

void CAN_Receive_Settings_Cmd(const CanRxFrame* frame)
{
    // An id without a row is dropped before it can restart the idle time of a burst.
    const SettingsRow* row = row_of(frame->id);
    if (row == nullptr)
        return;
    burst_frame_seen();
    // Printed through %s, so a percent sign in a row's text would come out as text and not be
    // taken as a format.
    if (row->log != nullptr)
        debug_printf("%s", row->log);
    for (std::size_t i = 0; i < row->count; ++i)
        NVM_paramSetValue(row->fields[i].param, field_value(frame, row->fields[i]));
    after_fields(*row, frame);
}

void CAN_Receive_Filter_Off_Time_Slot_Cmd(const CanRxFrame* frame)
{
    const std::uint8_t slot = frame->data[0];
    // A slot outside the table would be written past its end.
    if (slot >= CAN_FILTER_OFF_SLOTS) {
        UIC_TRACE("filter-off slot %u ignored", slot);
        return;
    }
    burst_frame_seen();
    const std::uint8_t counter = g_slot_counter.load();
    // The first message of a round loads the stored table, so slots that the round does not name
    // keep their times.
    if (counter == 1)
        NVM_paramGet(FILTER_OFF_TIME_TABLE, g_slots.data());
    // Each time is one byte in the frame and two in the table. For slot 2 and k = 1 the index is
    // (2 * 4 + 1) * 2 = 18, so data byte 2 goes to table byte 18 and byte 19 becomes 0.
    for (std::size_t k = 0; k < SLOT_VALUES; ++k)
        put_le16(&g_slots[(slot * SLOT_VALUES + k) * 2], frame->data[1 + k]);
    debug_printf("R - whichOffTime=%d, startHrs=%d, startMin=%d,  endHrs=%d, endMin=%d\n", slot, frame->data[1],
                 frame->data[2], frame->data[3], frame->data[4]);
    // The twelfth accepted message stores the table once for the whole round and starts the next
    // round at 1. Ignored slots returned earlier and do not advance the counter.
    if (counter >= CAN_FILTER_OFF_SLOTS) {
        NVM_paramSet(FILTER_OFF_TIME_TABLE, g_slots.data());
        g_slot_counter.store(1);
    } else {
        g_slot_counter.store(static_cast<std::uint8_t>(counter + 1));
    }
}

void CAN_Receive_AutoMenu_Change_Cmd(const CanRxFrame* frame)
{
    const std::uint8_t recipe = frame->data[0];
    // Recipe 0 or 9 would write the parameters next to the recipes' own.
    if (recipe < 1 || recipe > RECIPES) {
        UIC_TRACE("automatic menu change of recipe %u ignored", recipe);
        return;
    }
    burst_frame_seen();
    // The eight recipes of each setting must have consecutive parameter ids. Recipe 3 gives offset
    // 2 and so the third id of all three runs; a parameter inserted inside a run would shift the
    // writes.
    const auto offset = static_cast<ParamId>(recipe - 1);
    NVM_paramSetValue(static_cast<ParamId>(AUTOMENU_CHANGE_RECIPE1_ON_OFF + offset), frame->data[1]);
    NVM_paramSetValue(static_cast<ParamId>(AUTOMENU_CHANGE_RECIPE1_HRS + offset), frame->data[2]);
    NVM_paramSetValue(static_cast<ParamId>(AUTOMENU_CHANGE_RECIPE1_MIN + offset), frame->data[3]);
}

void CAN_Receive_Settings_Transfer_Count(const CanRxFrame* frame)
{
    // Shows the count as it was before this step changes it.
    debug_printf("settingsRecCount=%d\n", g_rec_count.load());
    switch (frame->data[0]) {
    case STEP_START:
        // The start step counts as 1 and the end step adds nothing, so a start followed by ten
        // next steps ends at 11.
        g_rec_count.store(1);
        burst_hold(true);
        break;
    case STEP_NEXT:
        g_rec_count.fetch_add(1);
        burst_frame_seen();
        break;
    case STEP_END:
        // The hold ends before the answer is sent, so the writer is already free when the answer
        // reaches the other board.
        burst_hold(false);
        CAN_Send_Settings_Upgrade_Ack_Cmd();
        break;
    default:
        break;
    }
}

void CAN_Receive_Settings_Upgrade_Ack_Cmd(const CanRxFrame* frame)
{
    // A node beyond the table would be written past its end.
    if (frame->data[0] >= CAN_SETTINGS_ECHO_NODES) {
        UIC_TRACE("settings count of node %u ignored", frame->data[0]);
        return;
    }
    CAN_SettingsEchoSet(frame->data[0], frame->data[1]);
}

void CAN_Receive_Settings_Sync_End(const CanRxFrame* /*frame*/) { NVM_flushDirtyGroups(); }

void CAN_setSettingsServices(const SettingsServices* table)
{
    services.set(table);
}

void CAN_settingsMessagesReset()
{
    g_rec_count.store(0);
    CAN_SettingsEchoClear();
    g_slot_counter.store(1);
    g_slots.fill(0);
    // Held to the closing brace, so the watch sees the three burst values change together.
    std::lock_guard lock(g_transfer_lock);
    g_burst_holds = false;
    g_burst_held.store(0);
    g_burst_idle_seconds = 0;
}
