// Every message encoder against its layout: id, length and bytes, for nodes 0
// and 3 on a full-vat and on a split fryer, with one fixed world of settings,
// vats and boards.
#include "can/can_send.h"
#include "can/gateway_messages.h"
#include "can/settings_messages.h"
#include "can_world.h"
#include "control/clock/clock_ao.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "params/record_access.h"
#include "params/settings_files.h"
#include "platform/byte_order.h"
#include "screens/settings/service/connectivity.h"
#include "testkit/can_capture.h"
#include "testkit/temp_root.h"
#include "ui/app_flags.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Byte tokens of the expected layouts, filled in per node and fryer.
constexpr int BIT = 0x100;   // 1 << node
// The tokens start at 0x100, above the largest byte value, so a layout can mix them with plain
// bytes and fill() can still tell the two apart. A new token needs its own value above 0xFF and
// its own case in fill().
constexpr int NODE = 0x101;  // the node
// For node 3 this gives 0x08 on a full-vat fryer and 0x48 on a split one; for node 0 it gives 0x01
// and 0x41.
constexpr int LEFT = 0x102;  // the node bit, with 0x40 on a split fryer (a message about vat 0)
// Node 0 gives 29 and node 3 gives 32.
constexpr int NODE29 = 0x103;  // node + 29

// The expected payload for each kind of fryer. The elements are int, not bytes, because the tokens
// do not fit in a byte. The number of elements is also the expected frame length.
struct Layout {
    std::vector<int> full;
    std::vector<int> split;
};
// For messages whose bytes do not depend on the kind of fryer, apart from what the LEFT token
// adds.
Layout same(std::vector<int> b) { return {b, b}; }

// One expected frame. Some messages tell the boards apart by the id, others by a byte in the
// payload, and plus_node says which rule applies to the id.
struct Frame {
    std::uint32_t id;
    // With this set, 0x24D stands for 0x24D from node 0 and 0x250 from node 3.
    bool plus_node;  // the id is id + node
    Layout bytes;
};
// A message with the same id on every node; where the sender matters, the bytes carry BIT, NODE or
// LEFT instead.
Frame at(std::uint32_t id, std::vector<int> b) { return {id, false, same(std::move(b))}; }
Frame at(std::uint32_t id, std::vector<int> full, std::vector<int> split) { return {id, false, {full, split}}; }
// A message whose id moves with the node. The overload below takes separate bytes for the full-vat
// and the split fryer.
Frame node_at(std::uint32_t id, std::vector<int> b) { return {id, true, same(std::move(b))}; }
Frame node_at(std::uint32_t id, std::vector<int> full, std::vector<int> split) { return {id, true, {full, split}}; }

// MasterOnly marks messages that only node 0 may send; for node 3 the test then expects no frame
// at all.
enum class Nodes { All, MasterOnly };

// One call of an encoder with all the frames it must send, in sending order. An extra, missing or
// reordered frame fails the case.
struct Case {
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture anything. Whatever a
    // message needs beyond its literal arguments must come from the world that set_up_world()
    // prepares.
    void (*send)();
    std::vector<Frame> frames;
    Nodes nodes = Nodes::All;
};

// Names the case in test output.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// "CHICKEN TENDERS" in the 58-byte name slot.
const std::string PRODUCT_NAME = "CHICKEN TENDERS";
// Builds frame i of the product name: the node bit, the product number 5, the frame index, then
// the next piece of the name. The 58-byte slot is cut into eleven pieces of five bytes and a last
// one of three.
std::vector<int> name_frame(std::size_t i)
{
    std::vector<int> b{BIT, 5, static_cast<int>(i)};
    // 11 * 5 + 3 = 58, so the last frame is two bytes shorter than the others. Its length is
    // checked too, because the byte vectors are compared whole.
    const std::size_t n = i == 11 ? 3 : 5;
    for (std::size_t k = 0; k < n; ++k) {
        const std::size_t at = i * 5 + k;
        // Past the end of the text the slot is zero. The 15 characters fill frames 0 to 2 exactly,
        // so frames 3 to 11 carry only zeros; the bounds check also keeps the string from being
        // indexed beyond its end.
        b.push_back(at < PRODUCT_NAME.size() ? PRODUCT_NAME[at] : 0);
    }
    return b;
}
std::vector<Frame> name_frames()
{
    // All twelve frames are expected even though the text ends after the third: the whole slot is
    // sent, blanks included.
    std::vector<Frame> f;
    for (std::size_t i = 0; i < 12; ++i)
        f.push_back(at(0x18D, name_frame(i)));
    return f;
}

// Input of the CookStatus case. 0x000A012C leaves as three bytes, high byte first: 0x0A, 0x01,
// 0x2C. The last four values are packed in 9 bits each, low bits first: 355 is 0x163, so 0x63
// fills one byte and its top bit becomes bit 0 of the next, which with the low seven bits of 300
// makes 0x59. The value 0xEE appears in neither frame, so a frame that picks it up fails.
const CookStatusRecord COOK{1, 2, 6, 17, 0xEE, 0x000A012C, 355, 300, 350, 340};

// Byte order differs between messages, so each layout spells it out: EnergySaving sends 350 and
// 600 high byte first as 0x01, 0x5E, 0x02, 0x58, while FilterResponse sends 0x0102 low byte first
// as 0x02, 0x01. On a full-vat fryer the statistics layouts name vat 2 whichever vat was asked
// for. A new case needs a unique name made of letters and digits, since it becomes part of the
// test name.
const Case CASES[] = {
    // Settings and configuration
    {"VolumeTone", [] { CAN_Send_Volume_Tone_Cmd(5, 2); }, {at(0x70, {5, 2})}},
    {"FilterPrompt", [] { CAN_Send_Filter_Prompt_Cmd(1, 2, 3); }, {at(0x72, {1, 2, 3})}},
    {"FilterLockout", [] { CAN_Send_Filter_Lockout_Setting_Cmd(4, 5); }, {at(0x75, {4, 5})}},
    {"SkippedFilterType", [] { CAN_Send_Skipped_Filter_Type_Cmd(6); }, {at(0x77, {6})}},
    {"FilterOffTime", [] { CAN_Send_Filter_Off_Time_Cmd(1); }, {at(0x7A, {1})}},
    {"FilterOffTimeSlot", [] { CAN_Send_Filter_Off_Time_Slot_Cmd(11, 9, 30, 17, 45); }, {at(0x7B, {11, 9, 30, 17, 45})}},
    {"NightlyFilter", [] { CAN_Send_Nightly_Filter_Cmd(1, 23, 15); }, {at(0x87, {1, 23, 15})}},
    {"EnergySaving", [] { CAN_Send_Energy_Saving_Cmd(1, 350, 600); }, {at(0x8A, {1, 0x01, 0x5E, 0x02, 0x58})}},
    {"LaneAssignment", [] { CAN_Send_Lane_Assignment_Cmd(7); }, {at(0x8D, {7})}},
    {"AlarmSettings", [] { CAN_Send_Alarm_Settings_Cmd(1, 2, 3, 4); }, {at(0x8E, {1, 2, 3, 4})}},
    {"BasketLift", [] { CAN_Send_Basket_Lift_Cmd(1); }, {at(0x92, {1})}},
    {"MenuBook", [] { CAN_Send_Menu_Book_Cmd(); }, {at(0x93, {1, 2, 3})}},
    {"AutoMenuChange", [] { CAN_Send_AutoMenu_Change_Cmd(3, 1, 14, 30); }, {at(0x94, {3, 1, 14, 30})}},
    {"AtoEnable", [] { CAN_Send_ATO_Enable_Cmd(1); }, {at(0x9C, {1})}},
    {"LowTempAlarm", [] { CAN_Send_Low_Temp_Alarm_Cmd(1); }, {at(0x9D, {1})}},
    {"SedimentTray", [] { CAN_Send_Sediment_Tray_Cmd(2); }, {at(0x9E, {2})}},
    {"TemperatureDisplay", [] { CAN_Send_Temperature_Display_Cmd(1, 0); }, {at(0x9F, {1, 0})}},
    {"CustomerType", [] { CAN_Send_Customer_Type_Cmd(3); }, {at(0xA1, {3})}},
    {"BypassButton", [] { CAN_Send_Bypass_Button_Cmd(1); }, {at(0xA5, {1})}},
    {"SettingsTransferNext", [] { CAN_Send_Settings_Transfer_Count(SETTINGS_TRANSFER_NEXT); }, {at(0xA2, {1})}},
    {"SettingsUpgradeAck", [] { CAN_Send_Settings_Upgrade_Ack_Cmd(); }, {at(0xA3, {NODE, 41})}},
    {"SettingsSyncEnd", [] { CAN_Send_Settings_Sync_End(); }, {at(0xA4, {NODE})}},
    {"FlowRateAifDelay", [] { CAN_Send_ODFlowRate_AIFDelayTimer(); }, {at(0x150, {0x12, 0x34, 0x01, 0x02, 5, 6, 7, 8})}},
    {"DemoModeEnable", [] { CAN_Send_DemoMode_Enable_Cmd(1); }, {at(0x151, {1, 2})}},
    {"BlowerType", [] { CAN_Send_BlowerType_Cmd(); }, {at(0x166, {3})}},
    {"FilterTimeSettings", [] { CAN_Send_FilterTimeSettings_Cmd(); }, {at(0x167, {1, 2, 3, 4, 5, 6, 7, 8})}},
    {"ScreenSaverTimer", [] { CAN_Send_ScreenSaverTimer_Cmd(); }, {at(0x170, {15})}},
    {"OilRotationSettings", [] { CAN_Send_OilRotationSettings(); }, {at(0x19C, {1, 2, 30, 0, 0, 0, 0, 0})}},
    {"FilterTimePart2",
     [] { CAN_Send_FilterTimePart2Param_Cmd(); },
     {at(0x1A0, {0x0B, 0x0A, 3, 1, 0x0D, 0x0C, 1, 2}), at(0x74, {NODE, 0x10}), at(0x653, {NODE, 2})}},
    {"CleanScreenSettings", [] { CAN_Send_CleanScreenSettings_Cmd(); }, {at(0x1B0, {12, 0, 0, 0, 0, 0, 0, 0})}},
    {"OqsSettings", [] { CAN_Send_OQS_Settings_Cmd(); }, {at(0x14F, {1, 2, 3, 4, 5, 6, 7, 8})}},
    {"DstSettings", [] { CAN_Send_DST_Settings(); }, {at(0x161, {3, 2, 11, 1, 1})}},
    {"AccessCodeLevel0", [] { CAN_Send_Access_Code(0); }, {at(0x160, {0x12, 0x34, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xF0})}},
    {"AccessCodeLevel1EightDigits",
     [] { CAN_Send_Access_Code(1); },
     {at(0x160, {0x56, 0x78, 0x90, 0x12, 0xFF, 0xFF, 0xFF, 0xF1})}},
    {"AccessCodeLevel2OddDigits",
     [] { CAN_Send_Access_Code(2); },
     {at(0x160, {0x87, 0x3F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xF2})}},
    {"AccessCodeLevel3NineDigitsSendsEight",
     [] { CAN_Send_Access_Code(3); },
     {at(0x160, {0x12, 0x34, 0x56, 0x78, 0xFF, 0xFF, 0xFF, 0xF3})}},
    {"AccessCodeUnknownLevel",
     [] { CAN_Send_Access_Code(4); },
     {at(0x160, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xF4})}},
    {"CooksToFilter", [] { CAN_Send_Cooks_To_Filter(0x0123); }, {at(0x74, {NODE, 0x23})}},
    {"SettingChanged", [] { CAN_Send_Setting_Changed(7, 0xFFC8, 0x0102); }, {at(0x652, {NODE, 7, 0xFF, 0xC8, 1, 2, 0, 0})}},

    // Status and events
    {"FrypotStatus", [] { CAN_Send_Frypot_Status(); }, {node_at(0x1B, {0, 0, 9, 9, 0, 0, 0, 0})}},
    {"VatStatisticsVat0",
     [] { CAN_Send_Vat_Statistics(0); },
     {node_at(0x24D, {2, 0x56, 0x78, 0, 5, 0x03, 0x04}, {0, 0x12, 0x34, 0, 4, 0x01, 0x02})}},
    {"VatStatisticsVat1",
     [] { CAN_Send_Vat_Statistics(1); },
     {node_at(0x24D, {2, 0x56, 0x78, 0, 5, 0x03, 0x04}, {1, 0x56, 0x78, 0, 5, 0x03, 0x04})}},
    {"VatStatisticsNoVat",
     [] { CAN_Send_Vat_Statistics(2); },
     {node_at(0x24D, {2, 0x56, 0x78, 0, 5, 0x03, 0x04}, {0, 0, 0, 0, 0, 0, 0})}},
    {"RemoteMonErrorRightVat",
     [] { CAN_Send_Remote_Mon_Error(31, 1); },
     {node_at(0x10D, {3, 10, 24, 14, 25, 36, 31, 0x16}, {3, 10, 24, 14, 25, 36, 31, 0x96})}},
    {"RemoteMonErrorLeftVat",
     [] { CAN_Send_Remote_Mon_Error(42, 0); },
     {node_at(0x10D, {3, 10, 24, 14, 25, 36, 42, 5}, {3, 10, 24, 14, 25, 36, 42, 0x63})}},
    {"RemoteMonErrorFryer",
     [] { CAN_Send_Remote_Mon_Error(53, 2); },
     {node_at(0x10D, {3, 10, 24, 14, 25, 36, 53, 207})}},
    {"CookStatus",
     [] { CAN_Send_Cook_Status(&COOK); },
     {at(0x18F, {BIT, 1, 2, 6, 17, 0x0A, 0x01, 0x2C}), at(0x190, {BIT, 5, 17, 0x63, 0x59, 0x7A, 0xA5, 0x0A})}},
    {"ProductNameTwelveFrames", [] { CAN_Send_Product_Name(5); }, name_frames()},
    {"RecipeChangeAlert",
     [] { CAN_Send_Recipe_Change_Alert(3, 4, 350, 0x1234); },
     {at(0x198, {BIT, 3, 4, 0x01, 0x5E, 0x12, 0x34, 0})}},
    {"OilLifeDates", [] { CAN_Send_OilLife_Dates(); }, {node_at(0x300, {3, 10, 24, 14, 25, 36, 0x06, 0x05})}},
    {"OilLifeCountersRight",
     [] { CAN_Send_OilLife_Counters_Right(); },
     {node_at(0x306, {0x44, 0x33, 0x22, 0x11, 0x02, 0x01, 0, 0})}},
    {"OilLifeCountersLeft",
     [] { CAN_Send_OilLife_Counters_Left(); },
     {node_at(0x312, {0x88, 0x77, 0x66, 0x55, 3, 0, 0, 0})}},
    {"MiscOnTime", [] { CAN_Send_Misc_OnTime(); }, {node_at(0x180, {0, 121, 0, 30, 0, 60, 0, 10})}},
    {"OqsData",
     [] { CAN_Send_oqs_data(); },
     {node_at(0x178, {2, 0, 10, 1, 0x01, 0x23, 3, 2}, {2, 0, 10, 1, 0, 10, 3, 2})}},
    {"RecoveryFaultCountVat0",
     [] { CAN_Send_Recovery_Fault_Count(0); },
     {at(0x19A, {BIT, 2, 0x03, 0x04}, {BIT, 0, 0x01, 0x02})}},
    {"RecoveryFaultCountNoVat",
     [] { CAN_Send_Recovery_Fault_Count(2); },
     {at(0x19A, {BIT, 2, 0x03, 0x04}, {0, 0, 0, 0})}},
    {"SmartFilterState", [] { CAN_Send_Smart_Filter_State(4); }, {at(0x193, {BIT, 1, 4, 19}, {BIT, 0, 4, 19})}},
    {"FilterResponse",
     [] { CAN_Send_Filter_Response(12, 0x0102); },
     {at(0x26, {BIT, NODE29, 12, 0x02, 0x01})}},
    {"OipSeqLeft", [] { CAN_Send_OIP_Seq_Cmd(0); }, {at(0x45, {LEFT, 0, 1, 0, 7, 0})}},
    {"OipSeqRight", [] { CAN_Send_OIP_Seq_Cmd(1); }, {at(0x45, {BIT, 0, 1, 0, 7, 0})}},
    {"OipClearLeft", [] { CAN_Send_OIP_Clear(0); }, {at(0x45, {LEFT, 0, 0, 0, 7, 0})}},
    {"OipClearRight", [] { CAN_Send_OIP_Clear(1); }, {at(0x45, {BIT, 0, 0, 0, 7, 0})}},
    {"SolutionRemoved", [] { CAN_Send_Solution_Removed(0, 1); }, {at(0x45, {LEFT, 0, 0, 0, 7, 1})}},
    {"DuplicateUnit", [] { CAN_Send_Duplicate_Unit_Cmd(); }, {at(0x42, {63})}},
    {"FibStatusRequest", [] { CAN_Send_FIB_Status_Request(1); }, {at(0x1E0, {1})}},
    {"E64ErrorClear", [] { CAN_Send_E64_Error_Clear(1); }, {at(0x171, {1})}},
    {"E83ResetRequest", [] { CAN_Send_E83_Reset_Request(); }, {at(0x194, {1})}},
    {"CfpReset", [] { CAN_Send_CFP_Reset_Cmd(); }, {at(0x196, {1})}},
    {"AfCfpResetRequest", [] { CAN_Send_AF_CFP_Reset_Req(2); }, {at(0x1A4, {2})}},
    {"OqsSensorReset", [] { CAN_Send_OQS_Sensor_Reset(1); }, {at(0x199, {1})}},
    {"OqsRequestFromTheMaster",
     [] { CAN_Send_OQS_Request(3); },
     {at(0x522, {3, 0, 0xFF, 0x2E, 0x14, 0, 0, 0})},
     Nodes::MasterOnly},
    {"FrypotStatusRequest", [] { CAN_Send_FrypotStatusRequest(2); }, {at(0x19D, {NODE, 2, 0, 0, 0, 0, 0, 0})}},
    {"FrypotResponseWhileCooking", [] { CAN_Send_FrypotResponse(4); }, {at(0x19E, {NODE, 4, 0, 0, 0, 0, 0, 0})}},
    {"RotateOilValues", [] { CAN_Send_RotateOilValveRequest(1, 5, 6); }, {at(0x19F, {BIT, 1, 0, 5, 6, 0, 0, 0})}},
    {"RotateOilSettings", [] { CAN_Send_RotateOilValveRequest(0, 5, 6); }, {at(0x19F, {BIT, 0, 4, 0, 0, 0, 0, 0})}},
    {"AccessLevelLogin", [] { CAN_Send_Access_Level_Login(); }, {at(0x254, {})}},
    {"LaneAssignmentStatus", [] { CAN_Send_Lane_Assignment_Status(); }, {at(0x1A3, {NODE, 5})}},
    {"NtpStatus", [] { CAN_Send_NTP_Status(); }, {at(0x654, {BIT, 1})}},
    {"GatewayDataRequest", [] { CAN_Send_Gateway_Data_Request(); }, {at(0x603, {0})}},
    {"ProbeTempSignedVat0", [] { CAN_Send_Probe_Temp_Response(0); }, {at(0x14B, {BIT, 0, 0xFF, 0xFF})}},
    {"ProbeTempVat1", [] { CAN_Send_Probe_Temp_Response(1); }, {at(0x14B, {BIT, 1, 0, 123})}},
    {"ProbeTempNoVat", [] { CAN_Send_Probe_Temp_Response(2); }, {at(0x14B, {BIT, 2, 0, 0})}},
    {"AifTempVat1", [] { CAN_Send_AIF_Temp_Response(1); }, {at(0x173, {BIT, 1, 0x01, 0x59})}},
    {"AifTempNoVat", [] { CAN_Send_AIF_Temp_Response(3); }, {at(0x173, {BIT, 3, 0, 0})}},
    {"DataRequestAck", [] { CAN_Send_Data_Request_Ack(); }, {at(0x169, {BIT})}},
    {"VibStatusBytes",
     [] {
         // Four calls but three expected frames: numbers 0 to 2 have an id each, and number 3 must
         // send nothing.
         for (std::uint8_t n = 0; n < 4; ++n)
             CAN_Send_VIB_Status_Byte(n);
     },
     {at(0x16B, {BIT, 1}), at(0x16D, {BIT, 0}), at(0x16F, {BIT, 0x5A})}},
    {"EnergySaverAck", [] { CAN_Send_Energy_Saver_Ack(1, 1); }, {at(0x187, {BIT, 1, 1})}},
    {"VatOffAck", [] { CAN_Send_Vat_Off_Ack(0, 0); }, {at(0x189, {BIT, 0, 0})}},
    {"Query18AAck", [] { CAN_Send_Query_18A_Ack(); }, {at(0x18B, {BIT, 40})}},

    // Upgrade, mode and start-up
    {"UiReboot", [] { CAN_Send_UI_Reboot_Cmd(3); }, {at(0x195, {3})}},
    {"ConfigStatus", [] { CAN_Send_Config_Status(1); }, {at(0x164, {1})}},
    {"UpgradeToSui", [] { CAN_Send_Upgrade_Cmd_To_SUI(4); }, {at(0x153, {4})}},
    {"CbrSlaveEnable", [] { CAN_Send_CBRUpgrade_SlaveEnable_Cmd(); }, {at(0x154, {1, 0, 1, 0, 0, 1})}},
    {"AckToSui", [] { CAN_Send_Ack_To_SUI(2); }, {at(0x155, {2})}},
    {"SwCompleteAck", [] { Send_SwComplete_Ack_To_SUI(4, 13); }, {at(0x156, {BIT, 4, 13})}},
    {"FileEvent", [] { CAN_Send_File_Event_To_SUI(1, 13, 2); }, {at(0x650, {NODE, 1, 13, 2})}},
    {"ProgramModeEnter", [] { CAN_Send_ProgramMode(0, 5); }, {at(0x651, {NODE, 0, 5})}},
    {"FryerType", [] { CAN_Send_Fryer_Type_Message(); }, {at(0x653, {NODE, 2})}},

    // Between the panel boards
    {"SystemConfig",
     [] { CAN_Send_System_Config_Cmd(); },
     {node_at(0x01, {0x10, 1, 2, 0}, {0x15, 1, 2, 0}), at(0x1D0, {BIT, 3})}},
    {"CommissionDate",
     [] { CAN_Send_Commission_Date(); },
     {at(0x340, {1, 6, 15, 23, 0, 0, 0, 0})},
     Nodes::MasterOnly},
    {"TimeSinceTopOff", [] { CAN_Send_Time_SinceATO_Event(); }, {at(0x341, {BIT, 90, 0, 0, 0, 0, 0, 0})}},
    {"FiltrationAvailability", [] { CAN_Send_Filtration_Availibility(); }, {at(0x342, {BIT, 1, 0, 0, 0, 0, 0, 0})}},
    {"UiStartup", [] { CAN_Send_UI_Startup_Cmd(); }, {at(0x39, {1})}},
    {"DateTimeStatus", [] { CAN_Send_Date_Time_Status_Cmd(); }, {at(0x27, {3, 10, 24, 14, 25, 36, 1})}},
    {"SystemSettings", [] { CAN_Send_System_Settings_Cmd(); }, {at(0x2E, {2, 1, 2, 0x05, 0x71, 1, 9, 0x39})}},
    {"Languages", [] { CAN_Send_Language_Cmd(); }, {at(0x10B, {4, 7})}},
    {"ValveBoardState", [] { CAN_Send_VIB_E36_ERROR(); }, {at(0x10C, {1, 1})}},
    {"Temperatures", [] { CAN_Send_Temperatures(); }, {node_at(0x0F, {0x63, 0x81, 0x7A, 0xFD, 0xEA, 0x15, 0x2D})}},
    {"AifTemperatures", [] { CAN_Send_AIF_Temperatures(); }, {node_at(0x15, {0x54, 0xB3, 0x02})}},
    {"VatLibStatus", [] { CAN_Send_VatLib_Status(); }, {node_at(0x33, {0xB3, 0x01, 10, 6, 3, 5, 1, 0})}},

    // Filter board
    {"FilterRequestLeftVat", [] { CAN_Send_FILTER_REQ_Cmd(9, 1, 3, 0); }, {at(0x25, {LEFT, 9, 1, 3})}},
    {"FilterRequestRightVat", [] { CAN_Send_FILTER_REQ_Cmd(2, 2, 0, 1); }, {at(0x25, {BIT, 2, 2, 0})}},
    {"FilterOperatorResponse", [] { CAN_Send_FILTER_RESP_Cmd(1, 0x0201, 0x0403); }, {at(0x29, {BIT, 1, 2, 3, 4})}},
    {"VersionRequest", [] { CAN_Send_Version_Request(); }, {at(0x2A, {BIT, 0, 0, 1})}},
    {"ManualFilterLeftVat", [] { CAN_Send_Manual_Filter_Cmd(0, 1, 4, 0, 1); }, {at(0x105, {LEFT, 0x41, 0, 1})}},
    {"ManualFilterRightVatNibbles", [] { CAN_Send_Manual_Filter_Cmd(1, 0x1F, 0x12, 4, 4); },
     {at(0x105, {BIT, 0x2F, 4, 4})}},
    {"FibResetRequest", [] { CAN_Send_FIB_Reset_Req(2); }, {at(0x109, {BIT, 2})}},
    {"FilterPadTime", [] { CAN_Send_Filter_Pad_Time_Cmd(); }, {at(0x43, {9})}},
    {"FibOutput", [] { CAN_Send_FIB_Output_Cmd(1, 2, 3, 4); }, {at(0x21, {BIT, 1, 2, 3, 4})}},
    {"ValveStatus", [] { CAN_Send_Valve_Status(1); }, {at(0x24, {BIT, 3, 1, 2, 0})}},
    {"OilLevelSensorVat0", [] { CAN_Send_OIB_Sensor_Status(0); }, {at(0x31, {LEFT, 1})}},
    {"OilLevelSensorVat1", [] { CAN_Send_OIB_Sensor_Status(1); }, {at(0x31, {BIT, 2})}},
};

// Stores a passcode. The call passes no length, so the text goes into a zeroed buffer first and
// the bytes after it are defined.
void set_text(ParamId id, const char* text)
{
    char buf[15] = {};
    // Up to 14 characters leave a terminating zero in the buffer; the longest passcode used here
    // has nine digits.
    std::strncpy(buf, text, sizeof buf);
    NVM_paramSet(id, buf);
}

// The settings, records and clock every case reads.
void set_up_world(World& w)
{
    // Every pass starts from an empty store, so a value left by the previous node, fryer or case
    // cannot make a layout match. Anything written before this call is lost, which is why the test
    // sets the node and vat layout afterwards.
    nvm_reset_memory();
    const auto v = [](ParamId id, std::uint32_t value) { NVM_paramSetValue(id, value); };
    v(MENU_BOOK, 1);
    v(COOK_CANCEL, 2);
    v(DISPLAY_COOKS_REMAINING, 3);
    // Goes out high byte first at the start of message 0x150 as 0x12, 0x34, followed by the
    // adjustment as 0x01, 0x02 and the four single-byte values 5 to 8.
    v(OIL_DRAGOUT_FLOW, 0x1234);
    v(OIL_DRAGOUT_FLOW_ADJUST, 0x0102);
    v(INITIAL_DELAY_TIMER, 5);
    v(SKIPPED_DELAY_TIME, 6);
    v(SKIPPED_COOK_COUNT, 7);
    v(SKIPPED_PERCENTAGE, 8);
    v(FRYER_TYPE, 2);
    v(BLOWER_TYPE, 3);
    // These four times are sent low byte first, so message 0x167 must read 1, 2, 3 up to 8. Two
    // swapped bytes or fields break the run.
    v(POLISH_TIME, 0x0201);
    v(BOILOUT_TIME, 0x0403);
    v(AUTO_FILTER_FLUSH_TIME, 0x0605);
    v(CLEAN_FILTER_FLUSH_TIME, 0x0807);
    v(SCREEN_SAVER, 15);
    v(AUTO_UPGRADE_ENABLE, 1);
    v(AUTO_UPGRADE_TIME_HR, 2);
    v(AUTO_UPGRADE_TIME_MIN, 30);
    // Low byte first again: 0x0A0B opens message 0x1A0 as 0x0B, 0x0A, and SCRAPE_PAD_TIME further
    // down becomes 0x0D, 0x0C.
    v(OQS_FILTER_FLUSH_TIME, 0x0A0B);
    v(RETURN_VALVES_NUMBER, 3);
    v(SCRAPE_PAD_ON_OFF, 1);
    v(SCRAPE_PAD_TIME, 0x0C0D);
    v(WASH_DOWN_HOSE_ON_OFF, 1);
    v(CLEANING_DISPOSAL_TYPE, 2);
    // Only the low byte, 0x10, reaches message 0x74, which follows 0x1A0 in the FilterTimePart2
    // case.
    v(COOKS_TO_FILTER_RIGHT, 0x0110);
    v(CLEAN_SCREEN_TIME_HRS, 12);
    // Listed in the order of the bytes of message 0x14F. With the values 1 to 8 every byte is
    // different, so a mixed-up pair shows.
    const ParamId oqs[] = {OQS_ENABLE,       OQS_OIL_TYPE,       OQS_DISPLAY_TYPE,           OQS_DISCARD_NOW,
                           OQS_DISCARD_SOON, OQS_DISPOSE_DELAY_TIME_HRS, OQS_DISPOSE_DELAY_TIME_MIN, OQS_ADVANCE_OIL_NOTICE};
    for (std::uint32_t i = 0; i < 8; ++i)
        v(oqs[i], i + 1);
    v(DST_START_MONTH, 3);
    v(DST_START_SUNDAY, 2);
    v(DST_END_MONTH, 11);
    v(DST_END_SUNDAY, 1);
    v(DST_ON_OFF, 1);
    // Passcodes are packed two digits to a byte, with 0xF for each unused digit, and the low half
    // of the last byte holds the level. Here that gives 0x12, 0x34, five bytes of 0xFF and 0xF0.
    set_text(PASSCODE_LEVEL0, "1234");
    set_text(PASSCODE_LEVEL1, "56789012");
    // An odd number of digits leaves half a byte to fill: 0x87, 0x3F.
    set_text(PASSCODE_LEVEL2, "873");
    // One digit more than the message carries. The expected frame stops after 0x56, 0x78, and the
    // ninth digit must not spill into the padding or the level byte.
    set_text(PASSCODE_LEVEL3, "123456789");
    // The record count that the SettingsUpgradeAck case expects as its second byte.
    CAN_SettingsRecCountSet(41);
    // The first two bytes are the counts 4 and 5 that messages for vat 0 and vat 1 carry. Bytes 4
    // to 7 hold 0x1234 and 0x5678 low byte first, while the frames want them high byte first, so
    // the encoder has to turn them round.
    const std::uint8_t filter_stats[14] = {4, 5, 6, 7, 0x34, 0x12, 0x78, 0x56, 10, 3, 24};
    NVM_paramSet(DAILY_FILTER_STATS_TODAY, filter_stats);
    // The left value belongs to vat 0 and the right one to vat 1. Both the vat statistics and the
    // recovery fault count end with these two bytes, high byte first, and on a full-vat fryer the
    // right one is used.
    v(LAST_RECOVERY_TIME_LEFT, 0x0102);
    v(LAST_RECOVERY_TIME_RIGHT, 0x0304);
    // Stored as day, month, year and as second, minute, hour. Message 0x300 wants month, day,
    // year, hour, minute, second, so it must read 3, 10, 24, 14, 25, 36.
    const std::uint8_t reset_date[3] = {10, 3, 24};
    const std::uint8_t reset_time[3] = {36, 25, 14};
    NVM_paramSet(OIL_CHANGE_RESET_DATE, reset_date);
    NVM_paramSet(OIL_CHANGE_RESET_TIME, reset_time);
    v(FRESH_OIL_COUNTER, 0x0506);
    // Sent low byte first as 0x44, 0x33, 0x22, 0x11. The disposal count after it is widened to
    // four bytes, so 0x0102 becomes 0x02, 0x01, 0, 0.
    v(FRESH_OIL_COOKS_RIGHT, 0x11223344);
    v(FRESH_OIL_COOKS_LEFT, 0x55667788);
    v(FRESH_OIL_DISPOSES_RIGHT, 0x0102);
    v(FRESH_OIL_DISPOSES_LEFT, 3);
    // Today's report card: vat 0 measured with an error and "discard soon",
    // vat 1 measured and "discard now"; use and on seconds.
    std::uint8_t day[36] = {1, 1, 1, 0, 1, 2};
    // MiscOnTime sends minutes, not the seconds stored here, and takes the four values from the
    // last to the first: 7260, 1800, 3600 and 600 seconds become 121, 30, 60 and 10, each in two
    // bytes.
    put_le32(&day[16], 600);
    put_le32(&day[20], 3600);
    put_le32(&day[24], 1800);
    put_le32(&day[28], 7260);
    NVM_paramSet(DAILY_STATS_TODAY, day);
    // Expected in the OqsData frame of a full-vat fryer only, as 0x01, 0x23; on a split fryer the
    // same two bytes must be 0, 10.
    v(OQS_LAST_TPM, 0x0123);
    v(BASIC_AUTO_FILTER, 1);
    const std::uint8_t errors[8] = {0, 7, 1, 0, 2, 0, 0, 0};
    NVM_paramSet(SYS_ERROR_FLAGS, errors);
    v(ROTATE_SHORTENING, 4);
    v(LANE_ASSIGNMENT, 5);
    gConnectivity_SetNtpStatus(1);
    // The six flags come back unchanged and in this order in message 0x154.
    const std::uint8_t cbr[6] = {1, 0, 1, 0, 0, 1};
    for (std::uint8_t n = 0; n < 6; ++n)
        CAN_CBRUpgradeSlaveEnableSet(n, cbr[n]);
    v(WASTE_OIL_TYPE, 2);
    v(TIME_FORMAT, 1);
    v(DATE_FORMAT, 2);
    v(TEMPERATURE_MODE, 1);
    v(LOCALE_TYPE, 1);
    v(ENERGY_TYPE, 0);
    v(BRIGHTNESS, 70);
    v(OIL_SYSTEM_TYPE, 1);
    v(ATO_DELAY_TIME, 9);
    v(CLEAN_TYPE, 2);
    v(ATO_TYPE, 3);
    v(PRIMARY_LANGUAGE, 4);
    v(SECONDARY_LANGUAGE, 7);
    v(ATO_ENABLE, 1);
    v(ATO_ENABLE_LEFT, 1);
    // Day, month, year in the store; message 0x340 puts the month before the day: 6, 15, 23.
    const std::uint8_t commissioned[3] = {15, 6, 23};
    NVM_paramSet(Commission_Date, commissioned);
    const std::uint8_t last_top_off[7] = {36, 55, 12, 10, 3, 24, 1};  // 90 minutes before the clock
    NVM_paramSet(ATO_LAST_TIME, last_top_off);
    v(DST_APPLIED, 1);
    v(CHANGE_FILTER_PAD, 9);
    v(VAT_TUNING_ID, 1);
    // 435 is 0x01B3 and opens message 0x33 low byte first as 0xB3, 0x01.
    NVM_vatLibFieldSetValue(8, 1, 435);
    NVM_vatLibFieldSetValue(11, 1, 10);
    NVM_vatLibFieldSetValue(12, 1, 6);
    // This field and the next go out as one byte each, so only 3 and 5 are expected. The high
    // bytes 0x02 and 0x04 are there to show up if they are sent by mistake.
    NVM_vatLibFieldSetValue(13, 1, 0x0203);
    NVM_vatLibFieldSetValue(14, 1, 0x0405);
    // The length includes the terminating zero, so the end of the name is stored with it.
    NVM_productFieldSet(0, 5, PRODUCT_NAME.c_str(), PRODUCT_NAME.size() + 1);
    GUI_App_ClearDuplicateUnit();

    w.vat_state = {13, 9};
    w.vat_mode = {0x23, 0x16};
    w.sib_actual = {3550, 3200};
    // Probe readings are in tenths of a degree and signed. 0xFFF6 is -10, so -1 degree leaves as
    // 0xFF, 0xFF; reading it as unsigned would give a large positive number. 1234 becomes 123, the
    // fraction being dropped.
    w.sib_probe = {0xFFF6, 1234};
    w.heat_relay = {1, 0};
    // Also in tenths: the reading of vat 1 is sent as 345, or 0x01, 0x59.
    w.vib_aif = {3400, 3450};
    w.vib_status = {1, 0, 0x5A};
    w.oib_state = {1, 2};
    w.vib_vat_flag = {1, 0};
    w.vib_missing = 1;
    w.valve_status = {1, 2, 0, 7};  // drain closed, return valve 1 open, 4 no status, 3 other
    // The Temperatures case packs six values of 9 bits into seven bytes, low bits first: both
    // actual temperatures, then both ato_temp values, then both set points. 355 and 320 begin it
    // as 0x63, 0x81, and 360 ends it as 0x2D.
    w.actual_temp = {355, 320};
    w.ato_temp = {350, 351};
    // Packed the same way into three bytes: 340 and 345 give 0x54, 0xB3, 0x02.
    w.aif_temp = {340, 345};
    w.set_point = {350, 360};
    w.home_screen = 1;
    w.passcode_level = 2;
    w.deep_clean = {0, 1};
}

// Runs one table case per test. The constructor only sets the clock; the settings and boards are
// prepared inside the test, because they have to be fresh for every node and fryer.
class Encoders : public ::testing::TestWithParam<Case> {
protected:
    Encoders()
    {
        RTC_init();
        // The fields run from seconds up to the year: 14:25:36 on 10 March 24. ATO_LAST_TIME in
        // the world is chosen against this time, so changing one means changing the other.
        RTC_getAO()->setClock(ClockRecord{36, 25, 14, 10, 3, 24, 1});
    }
    ~Encoders() override
    {
        // The failure count and the settings store outlive the test object, so they are put back
        // for the tests that follow in the same process.
        CAN_txFailureCountReset();
        nvm_reset_memory();
    }
    // Declared before the fake world, so it is built first and removed last; both members exist
    // before the constructor body touches the clock.
    TempRoot root;
    CanWorld fake;
};

// Turns one element of a layout into the byte expected from this node and fryer. Values that are
// not tokens fall through the switch and come back as they are.
int fill(int token, std::uint8_t node, bool split)
{
    const int bit = 1 << node;
    switch (token) {
    case BIT: return bit;
    case NODE: return node;
    case LEFT: return split ? bit | 0x40 : bit;
    case NODE29: return node + 29;
    }
    return token;
}

TEST_P(Encoders, SendIdLengthAndBytesForNodes0And3FullAndSplit)
{
    const Case& c = GetParam();
    // Node 3 as well as node 0, because on node 0 the id offset and the node byte are both zero
    // and a forgotten node would not show.
    for (const std::uint8_t node : {0, 3}) {
        for (const bool split : {false, true}) {
            SCOPED_TRACE(testing::Message() << "node " << int(node) << (split ? " split" : " full"));
            set_up_world(*fake);
            // Must follow set_up_world(), which empties the store and would wipe the node and the
            // vat layout.
            NVM_paramSetValue(UI_NODE_ID, node);
            NVM_paramSetValue(VAT_LIB_SIZE, split ? 1 : 0);
            // A new capture for each pass, opened after the set-up, so only the frames of this one
            // call are compared.
            CanCapture sent;
            c.send();
            const auto frames = sent.frames();
            if (c.nodes == Nodes::MasterOnly && node != 0) {
                EXPECT_TRUE(frames.empty());
                continue;
            }
            // An assertion that ends the test, not just a check, because the loop below uses the
            // same index for both lists.
            ASSERT_EQ(frames.size(), c.frames.size());
            for (std::size_t i = 0; i < frames.size(); ++i) {
                const Frame& want = c.frames[i];
                Bytes bytes;
                for (int b : split ? want.bytes.split : want.bytes.full)
                    bytes.push_back(static_cast<std::uint8_t>(fill(b, node, split)));
                EXPECT_EQ(frames[i].id, want.id + (want.plus_node ? node : 0)) << "frame " << i;
                // Comparing whole vectors checks the frame length together with the contents.
                EXPECT_EQ(CanCapture::bytes(frames[i]), bytes) << "frame " << i;
                // Every message is a plain data frame with a standard 11-bit id, never an extended
                // or a remote one.
                EXPECT_EQ(frames[i].extended, 0);
                EXPECT_EQ(frames[i].remote, 0);
            }
        }
    }
}

// The case name becomes part of the test name, so one encoder can be run alone with a filter.
INSTANTIATE_TEST_SUITE_P(EveryEncoder, Encoders, ::testing::ValuesIn(CASES),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
