/*
 * Sends the settings to the other boards as a counted burst of CAN messages and runs the two
 * screens that copy settings to and from a USB stick. A broadcast opens with
 * startIniSettingsBroadcast, sends the rows of kRows with a step after each message, and closes
 * with endIniSettingsBroadcast; the boards' echoes are then compared with g_counter. The start-up
 * and import bursts share the rows but differ in order and in where values come from, which is the
 * IniValue function handed to each row. The screens read the outcome from the shared transfer
 * status and set it back once it has been shown.
 */
#include "screens/settings/service/settings_broadcast.h"

#include "can/can_send.h"
#include "can/panel_messages.h"
#include "can/settings_messages.h"
#include "gui/fonts.h"
#include "params/param_ids.h"
#include "params/settings_files.h"
#include "platform/os_layer.h"
#include "platform/trace.h"
#include "platform/usb_files.h"
#include "screens/settings/service/settings_transfer_file.h"
#include "screens/settings/widgets/setting_widgets.h"
#include "ui/element_kinds.h"
#include "ui/layout.h"
#include "ui/popups.h"
#include "ui/screen_convention.h"
#include "ui/screen_ids.h"
#include "ui/screen_router.h"
#include "ui/ui_common.h"
#include "ui/ui_text.h"

#include <array>
#include <atomic>
#include <cstdio>

namespace {

// Waited before and after each count message, so one step takes 100 ms with the normal delay.
constexpr int kStepWaitMs = 50;
constexpr int kEchoWaitMs = 250;
constexpr std::uint8_t kFilterOffSlots = 12;
constexpr std::uint8_t kAutoMenuRecipes = 8;

// 0 when no broadcast has been made, 1 once one has started, and one more for each step, so a
// value above 1 means that at least one message went out.
std::atomic<std::uint16_t> g_counter{0};
// A replacement for the real delay; null selects os_dly_wait.
std::atomic<IniBroadcastWait> g_wait{nullptr};

// Reads the setting with key index K and keeps its low byte, as the message fields are 8 bits
// wide: 300 would come out as 44. K is a template argument, so the key name is looked up at
// compile time.
template <std::size_t K>
std::uint8_t b8(IniValue v)
{
    return static_cast<std::uint8_t>(v(K));
}
template <std::size_t K>
std::uint16_t b16(IniValue v)
{
    return static_cast<std::uint16_t>(v(K));
}

// Only the first key of each group is looked up by name; the others are reached by counting on
// from it, so the key table must keep each group together and in order.
constexpr std::size_t kFirstFilterOffKey = iniKeyIndex("FILTER_OFF_TIME_MF1_START_HRS");
constexpr std::size_t kFirstAutoMenuKey = iniKeyIndex("AUTOMENU_CHANGE_RECIPE1_ON_OFF");

// Four keys in a row belong to each slot: slot 2 reads the keys 8 to 11 places after the first.
void send_filter_off_slot(IniValue v, std::uint8_t slot)
{
    auto entry = [&](unsigned k) { return static_cast<std::uint8_t>(v(kFirstFilterOffKey + slot * 4U + k)); };
    CAN_Send_Filter_Off_Time_Slot_Cmd(slot, entry(0), entry(1), entry(2), entry(3));
}

// Three keys in a row belong to each recipe, and the message counts recipes from 1: index 7 reads
// the keys 21 to 23 places after the first and is sent as recipe 8.
void send_auto_menu(IniValue v, std::uint8_t index)
{
    auto key = [&](unsigned k) { return static_cast<std::uint8_t>(v(kFirstAutoMenuKey + index * 3U + k)); };
    CAN_Send_AutoMenu_Change_Cmd(static_cast<std::uint8_t>(index + 1), key(0), key(1), key(2));
}

// One row of a burst: a message sent `count` times with the index 0, 1, ...
// (a row may also be a step of the burst that sends nothing itself).
struct BurstRow {
    // `v` answers with the value for a key index, so the same row can serve stored and imported
    // settings; rows that leave it unnamed take nothing from it.
    void (*send)(IniValue v, std::uint8_t index);
    std::uint8_t count;
};

// The rows in the start-up burst's order, then the rows only the import
// burst has.
constexpr auto kRows = std::to_array<BurstRow>({
    {[](IniValue, std::uint8_t) { CAN_Send_OilRotationSettings(); }, 1},
    {[](IniValue, std::uint8_t) { CAN_Send_RotateOilValveRequest(0, 0, 0); }, 1},
    {[](IniValue v, std::uint8_t) { CAN_Send_ATO_Enable_Cmd(b8<iniKeyIndex("ATO_ENABLE")>(v)); }, 1},
    {[](IniValue, std::uint8_t) { CAN_Send_BlowerType_Cmd(); }, 1},
    {[](IniValue v, std::uint8_t) { CAN_Send_DemoMode_Enable_Cmd(b8<iniKeyIndex("DEMO_MODE")>(v)); }, 1},
    {[](IniValue, std::uint8_t) { CAN_Send_System_Settings_Cmd(); }, 1},
    {[](IniValue, std::uint8_t) { CAN_Send_Filter_Pad_Time_Cmd(); }, 1},
    {[](IniValue, std::uint8_t) { CAN_Send_FilterTimeSettings_Cmd(); }, 1},
    {[](IniValue v, std::uint8_t) { CAN_Send_Low_Temp_Alarm_Cmd(b8<iniKeyIndex("LOW_TEMP_ALARM")>(v)); }, 1},
    {[](IniValue, std::uint8_t) { CAN_Send_OQS_Settings_Cmd(); }, 1},
    {[](IniValue v, std::uint8_t) { CAN_Send_Sediment_Tray_Cmd(b8<iniKeyIndex("SEDIMENT_TRAY")>(v)); }, 1},
    {[](IniValue v, std::uint8_t) {
         CAN_Send_Temperature_Display_Cmd(b8<iniKeyIndex("TEMPERATURE_DISPLAY")>(v),
                                          b8<iniKeyIndex("AIF_ATO_TEMPERATURE_DISPLAY")>(v));
     },
     1},
    {[](IniValue v, std::uint8_t) { CAN_Send_Customer_Type_Cmd(b8<iniKeyIndex("CUSTOMER_TYPE")>(v)); }, 1},
    {[](IniValue, std::uint8_t) { CAN_Send_ScreenSaverTimer_Cmd(); }, 1},
    {[](IniValue v, std::uint8_t) { CAN_Send_Basket_Lift_Cmd(b8<iniKeyIndex("BASKET_LIFT")>(v)); }, 1},
    {[](IniValue, std::uint8_t) { CAN_Send_Menu_Book_Cmd(); }, 1},
    {[](IniValue, std::uint8_t) { CAN_Send_CleanScreenSettings_Cmd(); }, 1},
    {[](IniValue v, std::uint8_t) {
         CAN_Send_Alarm_Settings_Cmd(b8<iniKeyIndex("SHAKE_ALARM_MODE")>(v), b8<iniKeyIndex("HOLD_ALARM_MODE")>(v),
                                     b8<iniKeyIndex("SHAKE_TIMER")>(v), b8<iniKeyIndex("HOLD_TIMER")>(v));
     },
     1},
    {[](IniValue, std::uint8_t) { CAN_Send_Language_Cmd(); }, 1},
    {[](IniValue, std::uint8_t) { CAN_Send_DST_Settings(); }, 1},
    {[](IniValue v, std::uint8_t) {
         CAN_Send_Energy_Saving_Cmd(b8<iniKeyIndex("ENERGY_SAVING_ENABLE")>(v),
                                    b16<iniKeyIndex("ENERGY_SAVING_SETPONT_TEMP")>(v),
                                    b16<iniKeyIndex("ENERGY_SAVING_IDLE_TIME_MIN")>(v));
     },
     1},
    {[](IniValue v, std::uint8_t) {
         CAN_Send_Filter_Lockout_Setting_Cmd(b8<iniKeyIndex("FILTER_LOCKOUT")>(v),
                                             b8<iniKeyIndex("SKIPPED_FILTER_COUNT")>(v));
     },
     1},
    {[](IniValue v, std::uint8_t) {
         CAN_Send_Filter_Prompt_Cmd(b8<iniKeyIndex("FILTER_PROMPT_TYPE")>(v), b8<iniKeyIndex("FILTER_AFTER_TIME")>(v),
                                    b8<iniKeyIndex("FILTER_AFTER_COOK")>(v));
     },
     1},
    {[](IniValue v, std::uint8_t) {
         CAN_Send_Nightly_Filter_Cmd(b8<iniKeyIndex("NIGHTLY_FILTER_REQUIRED")>(v),
                                     b8<iniKeyIndex("NIGHTLY_FILTER_TIME_HRS")>(v),
                                     b8<iniKeyIndex("NIGHTLY_FILTER_TIME_MIN")>(v));
     },
     1},
    {[](IniValue, std::uint8_t) { CAN_Send_ODFlowRate_AIFDelayTimer(); }, 1},
    {[](IniValue v, std::uint8_t) { CAN_Send_Skipped_Filter_Type_Cmd(b8<iniKeyIndex("SKIPPED_FILTER_TYPE")>(v)); },
     1},
    {[](IniValue v, std::uint8_t) {
         CAN_Send_Volume_Tone_Cmd(b8<iniKeyIndex("VOLUME")>(v), b8<iniKeyIndex("TONE")>(v));
     },
     1},
    {send_filter_off_slot, kFilterOffSlots},
    {send_auto_menu, kAutoMenuRecipes},
    {[](IniValue v, std::uint8_t) { CAN_Send_Filter_Off_Time_Cmd(b8<iniKeyIndex("FILTER_OFF_TIME")>(v)); }, 1},
    {[](IniValue v, std::uint8_t) { CAN_Send_Lane_Assignment_Cmd(b8<iniKeyIndex("LANE_ASSIGNMENT")>(v)); }, 1},
    {[](IniValue v, std::uint8_t) { CAN_Send_Bypass_Button_Cmd(b8<iniKeyIndex("BYPASSBUTTONENABLE_TYPE")>(v)); }, 1},
    // Import only.
    {[](IniValue, std::uint8_t) { gFilterOffTable_Store(); }, 1},
    {[](IniValue, std::uint8_t) { CAN_Send_FilterTimePart2Param_Cmd(); }, 1},
});
// Counted from the end of the table, giving 32 and 33 of its 34 rows, so the two import-only rows
// must stay last and in this order.
constexpr std::size_t kStoreTableRow = kRows.size() - 2;
constexpr std::size_t kPart2Row = kRows.size() - 1;
// The start-up burst runs over the rows before this one, which leaves out both import-only rows.
constexpr std::size_t kStartupRows = kStoreTableRow;
// This and the next constant are positions in kRows, counted from 0; a row inserted or removed
// ahead of them means both must be adjusted by hand.
constexpr std::size_t kFilterTimeSettingsRow = 7;
constexpr std::size_t kVolumeToneRow = 26;

// The import burst's order: the filter times move to the end, the table is
// stored before the filter-off slots, and the second part of the filter
// times closes it.
constexpr auto kImportOrder = [] {
    // Filled at compile time: 31 of the 32 start-up rows, the table row placed after volume and
    // tone, and the two closing rows make up the 34 entries.
    std::array<std::size_t, kRows.size()> order{};
    std::size_t n = 0;
    for (std::size_t r = 0; r < kStartupRows; ++r) {
        if (r == kFilterTimeSettingsRow) continue;
        order[n++] = r;
        if (r == kVolumeToneRow) order[n++] = kStoreTableRow;
    }
    order[n++] = kFilterTimeSettingsRow;
    order[n++] = kPart2Row;
    return order;
}();
// Entries that were never filled would stay 0, so this stops the build if the order comes out too
// short.
static_assert(kImportOrder.back() == kPart2Row);

// Leaves this board's own entry alone, as endIniSettingsBroadcast sets that one itself.
void clear_peer_echoes()
{
    const auto own = static_cast<std::uint8_t>(NVM_paramGetValue(UI_NODE_ID));
    for (std::uint8_t node = 0; node < CAN_SETTINGS_ECHO_NODES; ++node)
        if (node != own) CAN_SettingsEchoSet(node, 0);
}

}  // namespace

void iniBroadcastWait(int ms)
{
    // The pointer is read once into `w`, so the function that was tested is also the one called,
    // even if another task changes it in between.
    if (IniBroadcastWait w = g_wait.load())
        w(ms);
    else
        os_dly_wait(ms);
}

// Puts the broadcast into its starting state. It has to come before the first step, because the
// steps only add to the counter set here.
void startIniSettingsBroadcast()
{
    // Marks this board as present, so the echo checks include its own entry as well.
    CAN_FryerActiveFrypotSet(static_cast<std::uint8_t>(NVM_paramGetValue(UI_NODE_ID)), 1);
    // Clears this board's entry too; it matches again only after endIniSettingsBroadcast has
    // written it.
    CAN_SettingsEchoClear();
    g_counter.store(1);
    CAN_Send_Settings_Transfer_Count(SETTINGS_TRANSFER_END);
}

// Closes the burst but leaves g_counter as it is, because the echo checks still compare against
// it.
void endIniSettingsBroadcast()
{
    // Done before the closing message, so that an echo left from earlier cannot count as the
    // answer to this broadcast.
    clear_peer_echoes();
    CAN_Send_Settings_Transfer_Count(SETTINGS_TRANSFER_END);
    // This board enters the counter as its own echo. The entry is 8 bits wide, which is enough for
    // both bursts, as they end at 51 and 52.
    CAN_SettingsEchoSet(static_cast<std::uint8_t>(NVM_paramGetValue(UI_NODE_ID)),
                        static_cast<std::uint8_t>(g_counter.load()));
}

// Belongs after each message of a burst. The pauses on both sides keep the count message apart
// from the settings message before it and the one after it.
void iniBroadcastStep()
{
    iniBroadcastWait(kStepWaitMs);
    CAN_Send_Settings_Transfer_Count(SETTINGS_TRANSFER_NEXT);
    // Raised once for each NEXT sent, so the counter is always one more than the number of steps
    // since the start.
    g_counter.fetch_add(1);
    iniBroadcastWait(kStepWaitMs);
}

// Returns 1 when each board marked as present has echoed the counter and 0 otherwise. It waits 250
// ms first to give late echoes time to arrive.
std::uint8_t checkIniSettingsEcho()
{
    const std::uint16_t counter = g_counter.load();
    // Without a single step there is nothing to confirm, so the answer is 0 and comes without the
    // wait.
    if (counter < 2)
        return 0;
    iniBroadcastWait(kEchoWaitMs);
    bool all = true;
    for (std::uint8_t node = 0; node < CAN_SETTINGS_ECHO_NODES; ++node) {
        // Absent boards are passed over; otherwise their missing echo would keep the check from
        // ever succeeding.
        if (CAN_FryerActiveFrypotGet(node) != 1)
            continue;
        const std::uint8_t echo = CAN_SettingsEchoGet(node);
        debug_printf("ID=%d E=%d, A=%d\n", node, echo, counter);
        // The loop goes on after a mismatch, so the trace shows the echo of each present board.
        if (echo != counter)
            all = false;
    }
    return all ? 1 : 0;
}

// Makes 50 steps: 30 rows sent once, 12 filter-off slots and 8 recipes. The counter goes from 1 to
// 51, and the waits alone take about 5 seconds. The caller opens and closes the broadcast.
void sendAllSettingsToNodes()
{
    for (std::size_t r = 0; r < kStartupRows; ++r) {
        for (std::uint8_t i = 0; i < kRows[r].count; ++i) {
            kRows[r].send(iniStoredValue, i);
            iniBroadcastStep();
        }
    }
}

// Takes its values from the function passed in and its order from kImportOrder. It makes 51 steps,
// one more than the start-up burst because storing the table counts as a step, so a counter that
// began at 1 ends at 52.
void sendImportedSettingsToNodes(IniValue value)
{
    for (std::size_t r : kImportOrder) {
        for (std::uint8_t i = 0; i < kRows[r].count; ++i) {
            kRows[r].send(value, i);
            // The closing message is not counted, so no NEXT follows it and the counter stays at
            // 52.
            if (r != kPart2Row) iniBroadcastStep();
        }
    }
}

std::uint16_t iniBroadcastCounterGet() { return g_counter.load(); }

// Passing null brings back the normal delay.
void iniBroadcastSetWait(IniBroadcastWait wait) { g_wait.store(wait); }

// ---- the copy-settings screens ---------------------------------------------------------

namespace {

constexpr std::uint32_t kTextUsbMenuOperation = 1085;
constexpr std::uint32_t kTextFryerToUsb = 1174;
constexpr std::uint32_t kTextUsbToFryer = 1173;
constexpr std::uint32_t kTextCopyService = 1179;
constexpr std::uint32_t kTextCopyManager = 1178;
constexpr std::uint32_t kTextUpdateOrder = 1180;
constexpr std::uint32_t kSubtitleRowId = 2593;
constexpr std::uint32_t kUsbToFryerId = 2595;
constexpr std::uint32_t kFryerToUsbId = 2596;
constexpr std::uint32_t kCopyManagerId = 3167;
constexpr std::uint32_t kCopyServiceId = 3168;
constexpr std::uint32_t kPopupDownloadComplete = 64;
constexpr std::uint32_t kPopupUpgradeComplete = 65;
constexpr std::uint32_t kPopupIniMissing = 66;
// File events to the gateway: the settings file, exported / imported.
constexpr std::uint8_t kFileTypeIni = 1;
constexpr std::uint8_t kFileEventExport = 1;
constexpr std::uint8_t kFileEventImport = 2;
constexpr std::uint8_t kFileErrorNone = 0;
constexpr std::uint8_t kFileErrorMissing = 13;

constexpr std::int16_t kRowWidth = 560;
constexpr std::int16_t kRowHeight = 50;

// Screen 131.
std::array<UiRowDesc, 3> g_copy_rows = {{
    {0, 0, UI_TEXT_EMPTY, nullptr, kRowWidth, kRowHeight, 0, 0, nullptr, 0},
    {0, 0, kTextFryerToUsb, nullptr, kRowWidth, kRowHeight, 0, 0, nullptr, 0},
    {0, 0, kTextUsbToFryer, nullptr, kRowWidth, kRowHeight, 0, 0, nullptr, 0},
}};
// The empty sub-title line takes no touches.
UiElementState g_copy_subtitle{0, nullptr, SCREEN_COPY_SETTINGS, SCREEN_COPY_SETTINGS, UI_FLAG_GREYED, kSubtitleRowId};
// The row only reports that it was chosen; CopyShape::other receives the event and tells the rows
// apart by id.
UiElementState g_copy_export{0, nullptr, SCREEN_COPY_SETTINGS, SCREEN_COPY_SETTINGS, UI_FLAG_ROW_EVENT, kFryerToUsbId};
UiElementState g_copy_import{0, nullptr, SCREEN_COPY_SETTINGS, SCREEN_COPY_SETTINGS, UI_FLAG_ROW_EVENT, kUsbToFryerId};
const std::array<UiElement, 3> kCopyElements = {{
    {UI_ELEM_MENU_ROW, 20, 90, &g_copy_rows[0]},
    {UI_ELEM_MENU_ROW, 20, 150, &g_copy_rows[1]},
    {UI_ELEM_MENU_ROW, 20, 210, &g_copy_rows[2]},
}};
// Runs in parallel with kCopyElements, so both must keep the same order.
std::array<void*, 3> g_copy_runtime{&g_copy_subtitle, &g_copy_export, &g_copy_import};
UiScreenLayout g_copy_layout{SCREEN_COPY_SETTINGS, static_cast<std::uint32_t>(kCopyElements.size()),
                             kCopyElements.data(), g_copy_runtime.data(), nullptr};

void draw_copy(WM_HWIN window)
{
    gCommon_DrawTitledPage(window, kTextUsbMenuOperation, &g_copy_layout, g_copy_runtime.data());
}

// Every present node has echoed the counter.
bool echoes_match()
{
    // The wait comes first, so echoes still on their way are counted. Unlike checkIniSettingsEcho
    // this has no test for a broadcast without steps, so callers check the counter themselves.
    iniBroadcastWait(kEchoWaitMs);
    const std::uint16_t counter = g_counter.load();
    for (std::uint8_t node = 0; node < CAN_SETTINGS_ECHO_NODES; ++node)
        if (CAN_FryerActiveFrypotGet(node) == 1 && CAN_SettingsEchoGet(node) != counter) return false;
    return true;
}

// Treats a missing stick like a failed copy, so both end in the same popup. The gateway is told
// about a successful export only.
void export_to_stick()
{
    debug_printf("copyIniSettingsFromFryer");
    // USB_Detect answers 0 when a stick can be used.
    if (USB_Detect() != 0)
        iniTransferStatusSet(INI_TRANSFER_FAILED);
    else
        copyIniSettingsFromFryer();
    debug_printf("USB_status sw2 %d", iniTransferStatus());
    if (iniTransferStatus() == INI_TRANSFER_FAILED) {
        UI_ShowPopup(SCREEN_COPY_SETTINGS, kPopupIniMissing);
        // Set back after the failure has been shown, so it is not reported again for a later
        // transfer.
        iniTransferStatusSet(INI_TRANSFER_OK);
        return;
    }
    UI_ShowPopup(SCREEN_COPY_SETTINGS, kPopupDownloadComplete);
    CAN_Send_File_Event_To_SUI(kFileTypeIni, kFileErrorNone, kFileEventExport);
}

// Runs the whole import on the calling task, waits included, and returns only when the outcome
// popup has been requested. The order is open, copy, close, save and then report, and the closing
// part also runs when the copy failed.
void import_from_stick()
{
    // A broadcast of this run that every board has confirmed is not made again.
    if (g_counter.load() > 1 && echoes_match()) {
        // Puts the counter back to 1, so the next choice of this row fails the test above and
        // makes a full import.
        startIniSettingsBroadcast();
        UI_ShowPopup(SCREEN_COPY_SETTINGS, kPopupUpgradeComplete);
        return;
    }
    startIniSettingsBroadcast();
    // Sent after the opening END message and before the copy begins.
    CAN_Send_Settings_Transfer_Count(SETTINGS_TRANSFER_START);
    if (USB_Detect() == 0)
        copyIniSettingsToFryer();
    else
        iniTransferStatusSet(INI_TRANSFER_FAILED);
    // Closes the broadcast on failure too, so the other boards are not left waiting for further
    // steps after START.
    endIniSettingsBroadcast();
    // Writes changed parameters out before the outcome is reported, so that the completion popup
    // does not appear ahead of the save.
    NVM_flushDirtyGroups();
    iniBroadcastWait(kEchoWaitMs);
    if (iniTransferStatus() == INI_TRANSFER_FAILED) {
        UI_ShowPopup(SCREEN_COPY_SETTINGS, kPopupIniMissing);
        iniTransferStatusSet(INI_TRANSFER_OK);
        // A failed import is reported to the gateway as well, with its own error number, whereas a
        // failed export is not.
        CAN_Send_File_Event_To_SUI(kFileTypeIni, kFileErrorMissing, kFileEventImport);
        return;
    }
    CAN_Send_File_Event_To_SUI(kFileTypeIni, kFileErrorNone, kFileEventImport);
    iniBroadcastWait(kEchoWaitMs);
    // The end of the sync is announced only if steps were made and each present board confirmed
    // them. The completion popup below appears either way, because the import on this board has
    // succeeded.
    if (g_counter.load() > 1 && echoes_match()) CAN_Send_Settings_Sync_End();
    UI_ShowPopup(SCREEN_COPY_SETTINGS, kPopupUpgradeComplete);
}

// Screen 132.
std::array<UiTextDesc, 2> g_usb_texts = {{
    {560, 40, &GUI_Font24, nullptr, nullptr, UI_TEXT_SETTINGS, GUI_BLACK, GUI_TA_LEFT | GUI_TA_VCENTER},
    {760, 70, &GUI_Font20, nullptr, nullptr, kTextUpdateOrder, UI_COLOR_RED, GUI_TA_HCENTER | GUI_TA_VCENTER},
}};
std::array<UiRowDesc, 2> g_usb_rows = {{
    {0, 0, kTextCopyService, nullptr, kRowWidth, kRowHeight, 0, 0, nullptr, 0},
    {0, 0, kTextCopyManager, nullptr, kRowWidth, kRowHeight, 0, 0, nullptr, 0},
}};
UiElementState g_usb_service{0, nullptr, SCREEN_COPY_SETTINGS_FROM_USB, SCREEN_COPY_SETTINGS_FROM_USB, 0,
                             kCopyServiceId};
UiElementState g_usb_manager{0, nullptr, SCREEN_COPY_SETTINGS_FROM_USB, SCREEN_COPY_SETTINGS_FROM_USB, 0,
                             kCopyManagerId};
const std::array<UiElement, 4> kUsbElements = {{
    {UI_ELEM_STATIC_TEXT, 40, 90, &g_usb_texts[0]},
    {UI_ELEM_LIST_ROW, 40, 140, &g_usb_rows[0]},
    {UI_ELEM_LIST_ROW, 40, 200, &g_usb_rows[1]},
    {UI_ELEM_STATIC_TEXT, 20, 300, &g_usb_texts[1]},
}};
// The two texts have no runtime record, hence the null entries; the positions must match
// kUsbElements.
std::array<void*, 4> g_usb_runtime{nullptr, &g_usb_service, &g_usb_manager, nullptr};
UiScreenLayout g_usb_layout{SCREEN_COPY_SETTINGS_FROM_USB, static_cast<std::uint32_t>(kUsbElements.size()),
                            kUsbElements.data(), g_usb_runtime.data(), nullptr};
// Set when the screen is left through one of its rows and used up by the first paint that shows
// the outcome.
bool g_usb_popup = false;

void draw_usb(WM_HWIN window)
{
    gCommon_DrawTitledPage(window, kTextUsbToFryer, &g_usb_layout, g_usb_runtime.data());
}

// The outcome of the row pressed before the screen was entered again; a
// failed import says so instead of claiming completion.
void show_usb_outcome()
{
    if (!g_usb_popup) return;
    // Cleared before the popup is requested, so a further paint does not show it a second time.
    g_usb_popup = false;
    if (iniTransferStatus() == INI_TRANSFER_FAILED) {
        // The failure is used up here, so the next transfer starts from a good status.
        iniTransferStatusSet(INI_TRANSFER_OK);
        UI_ShowPopup(SCREEN_COPY_SETTINGS_FROM_USB, kPopupIniMissing);
        return;
    }
    UI_ShowPopup(SCREEN_COPY_SETTINGS_FROM_USB, kPopupUpgradeComplete);
}

}  // namespace

// Brings the counter to the state before any broadcast, in which checkIniSettingsEcho answers 0 at
// once.
void iniSettingsBroadcastReset()
{
    g_counter.store(0);
    g_usb_popup = false;
}

namespace {
// COPY SETTINGS as gSetting_DispatchEvent takes it: its rows act on the
// release alone and tell the screen which was chosen.
struct CopyShape : SettingShape {
    static void entered(const UiEvent&)
    {
        // Leaving the screen deleted the rows' widgets.
        for (UiElementState* r : {&g_copy_subtitle, &g_copy_export, &g_copy_import}) r->widget = 0;
        g_copy_rows[1].disabled = 0;
    }
    static void paint(WM_HWIN window) { draw_copy(window); }
    static const UiScreenLayout* pressed(const UiEvent&) { return nullptr; }
    static const UiScreenLayout* released(const UiEvent&) { return &g_copy_layout; }
    static void left(const UiEvent& event) { UI_DeleteLayout(event.window, &g_copy_layout, g_copy_runtime.data()); }
    static int other(const UiEvent& event)
    {
        // The argument is read as a row selection only for that event code, as other events may
        // carry something else or nothing.
        const auto* row = event.code == UI_EVT_ROW_SELECTED ? UI_EventArgAs<const UiRowSelection>(event) : nullptr;
        if (row == nullptr) return 0;
        // The transfer runs to its end before the switch below is dispatched, so the popup has
        // been requested by then.
        if (row->id == kFryerToUsbId) export_to_stick();
        if (row->id == kUsbToFryerId) import_from_stick();
        // The screen to switch to comes with the selection itself, in `value`.
        UiEvent e{UI_EVT_SWITCH, SCREEN_COPY_SETTINGS, row->value, 0, UI_GetScreenWindow()};
        UI_DispatchScreenEvent(UI_EVENT_SIZE, &e);
        return 0;
    }
};

// USB TO FRYER: a row chosen before the screen is entered again has its
// outcome shown on the next paint after the entry.
struct UsbShape : SettingShape {
    // Lives for one event only, as the handler makes a new shape for each call. If the entry event
    // also paints, this holds the popup back; the next paint comes with a fresh shape and shows
    // it.
    bool entering = false;

    void entered(const UiEvent&)
    {
        // The old handles belong to deleted widgets and could otherwise match a clicked row by
        // mistake in `left`.
        g_usb_service.widget = 0;
        g_usb_manager.widget = 0;
        gCommon_SetScreenTitle(kTextUsbToFryer);
        entering = true;
    }
    void paint(WM_HWIN window) const
    {
        draw_usb(window);
        if (!entering) show_usb_outcome();
    }
    static const UiScreenLayout* pressed(const UiEvent&) { return nullptr; }
    static const UiScreenLayout* released(const UiEvent&) { return &g_usb_layout; }
    static void left(const UiEvent& event)
    {
        // Has to be compared before UI_DeleteLayout below removes the rows. The test against 0
        // matters because a row that was never created also has the handle 0.
        const WM_HWIN clicked = UI_GetClickedRow();
        if (clicked != 0 && clicked == g_usb_service.widget) {
            // The import runs while the screen is being left; its result waits in the transfer
            // status until the screen is painted again.
            copyIniSettingsToFryerIfUsb();
            g_usb_popup = true;
        } else if (clicked != 0 && clicked == g_usb_manager.widget) {
            g_usb_popup = true;
        }
        UI_DeleteLayout(event.window, &g_usb_layout, g_usb_runtime.data());
    }
    static int other(const UiEvent&) { return 0; }
};
}  // namespace

int gEvCopySettingsHandler(std::size_t, const UiEvent* event)
{
    CopyShape shape;
    return gSetting_DispatchEvent(shape, event);
}

int gEvCopySettingsFromUsbHandler(std::size_t, const UiEvent* event)
{
    // Anything that must last from one event to the next is kept in file variables such as
    // g_usb_popup, not in the shape.
    UsbShape shape;
    return gSetting_DispatchEvent(shape, event);
}
