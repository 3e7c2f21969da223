// What a panel board does with the gateway's messages, dispatched through the
// program's receive tables: the master's upgrade bookkeeping, remote
// configuration, the version check, the cellular identity, data requests,
// energy saver and vat off.
#include "can/can_dispatch.h"
#include "can/can_send.h"
#include "can/can_signals.h"
#include "can/gateway_messages.h"
#include "can_world.h"
#include "control/clock/clock_ao.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "params/settings_files.h"
#include "qf/qf_test.h"
#include "screens/settings/service/connectivity.h"
#include "signal_counter.h"
#include "testkit/can_capture.h"
#include "testkit/can_rx.h"
#include "testkit/temp_root.h"
#include "ui/app_flags.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t ACK_TO_SUI = 0x155;
constexpr std::uint32_t CONFIG_STATUS = 0x164;
constexpr ParamId IMEI = 754;
constexpr ParamId SIM_NUMBER = 755;

// The text may fill the parameter without a terminating zero, so its end is sought within the
// parameter's length. That length must not exceed the 32 bytes of the buffer.
std::string text_of(ParamId id)
{
    char buf[32] = {};
    NVM_paramGet(id, buf);
    return std::string(buf, strnlen(buf, NVM_paramLength(id)));
}

// What the handlers did to the rest of the program.
struct Calls {
    std::vector<std::uint8_t> powered_off, saver_enter, saver_exit, vat_off;
    int service_mode = 0;
    int configuration_shown = 0;
    int saves = 0;
    std::vector<std::uint8_t> origins;
};
// The lambdas in kFake capture nothing, so they record through this global. Tests that loop over
// cases assign a fresh Calls{} to it before a case whose calls they count.
Calls g_calls;

// Filled by position: the lambdas must stay in the order of the members of GatewayServices.
const GatewayServices kFake{
    [](std::uint8_t vat) { g_calls.powered_off.push_back(vat); },
    [](std::uint8_t vat) { g_calls.saver_enter.push_back(vat); },
    [](std::uint8_t vat) { g_calls.saver_exit.push_back(vat); },
    [](std::uint8_t vat) { g_calls.vat_off.push_back(vat); },
    [] { ++g_calls.service_mode; },
    [] { ++g_calls.configuration_shown; },
    [] { ++g_calls.saves; },
    [](std::uint8_t origin) { g_calls.origins.push_back(origin); },
};

// Puts a master board with cleared parameters, a running clock and recording services under the
// receive tables. A test feeds frames with receive(), then looks at parameters, at g_calls and at
// the captured frames.
class GatewayMessages : public ::testing::Test {
protected:
    // Parameters, message state and flags are cleared before anything starts, since they outlive a
    // single test. The clock is set to 08:00 and the counters are started before settle() lets
    // them run. The node is written last, so a test is the master unless it calls node() itself.
    GatewayMessages()
    {
        nvm_reset_memory();
        CAN_gatewayMessagesReset();
        GUI_App_FlagsReset();
        g_calls = Calls{};
        CAN_setGatewayServices(&kFake);
        RTC_init();
        RTC_getAO()->setClock(ClockRecord{0, 0, 8, 1, 1, 24, 2});
        fw.start(*RTC_getAO(), 6, 24);
        fw.start(service_mode, 16, 8);
        fw.start(version, 17, 8);
        fw.settle();
        node(0);
    }
    // Takes the recording services away again and clears what the test left in the shared
    // parameters and message state.
    ~GatewayMessages() override
    {
        CAN_setGatewayServices(nullptr);
        CAN_gatewayMessagesReset();
        nvm_reset_memory();
    }
    // Expects that a row of the receive tables takes the frame, so a wrong id or length fails here
    // and not in a later check. settle() then lets signals posted by the handler be processed
    // before the test looks at the results.
    void receive(const CanRxFrame& f)
    {
        EXPECT_TRUE(CAN_RxDispatch(f)) << std::hex << f.id;
        fw.settle();
    }
    static void node(std::uint8_t n) { NVM_paramSetValue(UI_NODE_ID, n); }
    // The bytes of every frame sent on an id.
    std::vector<Bytes> sent_on(std::uint32_t id) const { return sent.payloads(id); }
    // Sets the time of day with seconds at 0; the other fields are the same as in the constructor.
    void clock_at(std::uint8_t hour, std::uint8_t minute)
    {
        RTC_getAO()->setClock(ClockRecord{0, minute, hour, 1, 1, 24, 2});
    }

    TempRoot root;
    CanWorld w;
    SignalCounter service_mode{CAN_SERVICE_MODE_SIG};
    SignalCounter version{CAN_GATEWAY_VERSION_SIG};
    // Declared after the two counters, so it is destroyed before the objects it runs.
    qf_test::Deterministic fw;
    CanCapture sent;
};

// ---------------------------------------------------------------------------
// Upgrade notices

TEST_F(GatewayMessages, AnUpgradeNoticeOnTheMasterSetsThePatternAndFlagsAndIsAcknowledged)
{
    struct Case {
        std::uint8_t notice;
        std::uint8_t menu, sw, pattern;
        std::uint32_t flag;
    };
    // Bit 0 of the notice announces a menu and the other bits software, so 0x11 sets both flags.
    // Bits 1 to 6 have a pattern bit each: 0x7E has six bits set, and so has 0x6F.
    const Case cases[] = {
        {0x04, 0, 1, SUI_IMAGE_SIB, SUI_UPGRADE_SW},
        {0x01, 1, 0, 0, SUI_UPGRADE_MENU},
        {0x03, 1, 1, SUI_IMAGE_UIB, SUI_UPGRADE_SW_AND_MENU},
        {0x7E, 0, 1, 0x6F, SUI_UPGRADE_SW},
        {0x80, 0, 1, 0, SUI_UPGRADE_SW},  // another image: no pattern bit
        {0x11, 1, 1, SUI_IMAGE_FIB, SUI_UPGRADE_SW_AND_MENU},
    };
    for (const Case& c : cases) {
        // Without this reset the flags and pattern bits of one case could carry over into the
        // next.
        CAN_gatewayMessagesReset();
        sent.clear();
        receive(rx_frame(0x152, {c.notice}));
        EXPECT_EQ(CAN_SUINotifyMenuFlagGet(), c.menu) << int(c.notice);
        EXPECT_EQ(CAN_SUINotifySwFlagGet(), c.sw) << int(c.notice);
        EXPECT_EQ(CAN_SUISwImgPatternGet(), c.pattern) << int(c.notice);
        EXPECT_EQ(CAN_SUISwUpgradeFlagGet(), c.flag) << int(c.notice);
        EXPECT_EQ(sent_on(ACK_TO_SUI), (std::vector<Bytes>{{1}})) << int(c.notice);
    }
    // Nothing announced leaves the flag as it was.
    receive(rx_frame(0x152, {0x00}));
    // The flag is still that of the last case, 0x11, while the menu flag has gone back to 0: the
    // two are not updated together.
    EXPECT_EQ(CAN_SUISwUpgradeFlagGet(), SUI_UPGRADE_SW_AND_MENU);
    EXPECT_EQ(CAN_SUINotifyMenuFlagGet(), 0);
}

TEST_F(GatewayMessages, UpgradeNoticesAndTheirEndAreIgnoredByEveryOtherNode)
{
    // Node 1 is not the master, so the notices and the done message must change no flag and must
    // not even be acknowledged.
    node(1);
    for (const CanRxFrame& f : {rx_frame(0x152, {0x03}), rx_frame(0x1A2, {0x00, 0x11}), rx_frame(0x157, {0x03})})
        receive(f);
    EXPECT_EQ(CAN_SUISwUpgradeFlagGet(), SUI_UPGRADE_NONE);
    EXPECT_EQ(CAN_SUINotifySwFlagGet(), 0);
    EXPECT_TRUE(sent.frames().empty());
}

TEST_F(GatewayMessages, TheSixteenBitNoticeSetsTheMenuUpgradeOrigin)
{
    struct Case {
        std::uint8_t high, low;
        std::uint32_t flag;
        std::vector<std::uint8_t> origins;
    };
    // The high byte comes first, and the bits differ from those of 0x152: here 0x10 in the low
    // byte means a menu. A menu alone sets origin 1 and software alone origin 0; 0x12 announces
    // both and leaves the origin untouched.
    const Case cases[] = {
        {0x00, 0x10, SUI_UPGRADE_MENU, {1}},
        {0x01, 0x00, SUI_UPGRADE_SW, {0}},
        {0x00, 0x12, SUI_UPGRADE_SW_AND_MENU, {}},
    };
    for (const Case& c : cases) {
        CAN_gatewayMessagesReset();
        g_calls = Calls{};
        sent.clear();
        receive(rx_frame(0x1A2, {c.high, c.low}));
        EXPECT_EQ(CAN_SUISwUpgradeFlagGet(), c.flag) << int(c.low);
        EXPECT_EQ(g_calls.origins, c.origins) << int(c.low);
        EXPECT_EQ(sent_on(ACK_TO_SUI).size(), 1u);
    }
}

TEST_F(GatewayMessages, UpgradeDoneTakesBackWhatItNames)
{
    struct Case {
        std::uint8_t notice, done;
        std::uint32_t flag;
        std::uint8_t menu, sw;
    };
    // In the done message bit 0 stands for the menu and bit 1 for software as a whole. So 0x02
    // also takes back a notice of 0x04, and after a notice of 0x03 a done of 0x01 leaves the
    // software part standing.
    const Case cases[] = {
        {0x01, 0x01, SUI_UPGRADE_NONE, 0, 0},
        {0x03, 0x01, SUI_UPGRADE_SW, 0, 1},
        {0x03, 0x02, SUI_UPGRADE_MENU, 1, 0},
        {0x03, 0x03, SUI_UPGRADE_NONE, 0, 0},
        {0x04, 0x02, SUI_UPGRADE_NONE, 0, 0},
        {0x04, 0x01, SUI_UPGRADE_SW, 0, 1},
    };
    for (const Case& c : cases) {
        CAN_gatewayMessagesReset();
        receive(rx_frame(0x152, {c.notice}));
        receive(rx_frame(0x157, {c.done}));
        EXPECT_EQ(CAN_SUISwUpgradeFlagGet(), c.flag) << int(c.notice) << "/" << int(c.done);
        EXPECT_EQ(CAN_SUINotifyMenuFlagGet(), c.menu);
        EXPECT_EQ(CAN_SUINotifySwFlagGet(), c.sw);
    }
}

TEST_F(GatewayMessages, NoticesRedrawOnlyAPoweredOffViewOfAVatThatIsOff)
{
    // Vat 0 has both a powered-off view and state 0, so it is redrawn; vat 1 shows the same view
    // but is in state 3.
    w->view_state = {0, 0};
    w->vat_state = {0, 3};
    receive(rx_frame(0x152, {0x02}));
    EXPECT_EQ(g_calls.powered_off, (std::vector<std::uint8_t>{0}));
    // Now vat 0 is off but shows another view, so just vat 1 is added. The list was not cleared,
    // hence {0, 1}.
    w->view_state = {2, 0};
    w->vat_state = {0, 0};
    receive(rx_frame(0x157, {0x02}));
    EXPECT_EQ(g_calls.powered_off, (std::vector<std::uint8_t>{0, 1}));
}

TEST_F(GatewayMessages, TheAutomaticUpgradeTimeIsCheckedOnTheHandSetClock)
{
    NVM_paramSetValue(AUTO_UPGRADE_TIME_HR, 14);
    NVM_paramSetValue(AUTO_UPGRADE_TIME_MIN, 30);
    // 7 is neither of the results the check writes, 0 or 1, so finding it again proves that the
    // check did not run.
    NVM_paramSetValue(AUTO_UPGRADE_SKIPPED, 7);
    // Disabled: untouched.
    clock_at(15, 0);
    receive(rx_frame(0x152, {0x02}));
    EXPECT_EQ(NVM_paramGetValue(AUTO_UPGRADE_SKIPPED), 7u);

    NVM_paramSetValue(AUTO_UPGRADE_ENABLE, 1);
    struct Case {
        std::uint8_t hour, minute;
        std::uint32_t state;
    };
    // Hour and minute are compared as one time. 15:05 is past 14:30 although 5 is below 30, and
    // 13:59 is before it although 59 is above 30; 14:30 itself counts as reached.
    for (const Case& c : {Case{14, 29, 0}, Case{14, 30, 1}, Case{15, 5, 1}, Case{13, 59, 0}, Case{0, 0, 0}}) {
        clock_at(c.hour, c.minute);
        receive(rx_frame(0x152, {0x02}));
        EXPECT_EQ(NVM_paramGetValue(AUTO_UPGRADE_SKIPPED), c.state) << int(c.hour) << ":" << int(c.minute);
    }
    // While the fryer is being monitored the state stays.
    NVM_paramSetValue(AUTO_UPGRADE_SKIPPED, 4);
    // At 15:00 the set time has passed, so a check that ran would replace the 4 with 1.
    clock_at(15, 0);
    receive(rx_frame(0x1A2, {0x01, 0x00}));
    EXPECT_EQ(NVM_paramGetValue(AUTO_UPGRADE_SKIPPED), 4u);
}

TEST_F(GatewayMessages, TheMenuUpgradeEnableFlagsAndTheVatStatus)
{
    // Byte n of the message belongs to node n: here nodes 1 and 4 are enabled.
    receive(rx_frame(0x154, {0, 1, 0, 0, 1, 0}));
    EXPECT_EQ(CAN_CBRUpgradeSlaveEnableGet(1), 1);
    EXPECT_EQ(CAN_CBRUpgradeSlaveEnableGet(4), 1);
    EXPECT_EQ(CAN_CBRUpgradeAnySlaveEnabled(), 1);
    // Without a remote upgrade every node takes part; with one, its byte.
    node(2);
    EXPECT_EQ(getMenuUpgradeVatStatus(), 1);
    // From here the enable bytes count: node 2 has 0 and drops out, node 4 has 1 and takes part.
    GUI_App_SetRemoteUpgrade(3);
    EXPECT_EQ(getMenuUpgradeVatStatus(), 0);
    node(4);
    EXPECT_EQ(getMenuUpgradeVatStatus(), 1);
}

// ---------------------------------------------------------------------------
// Remote configuration

TEST_F(GatewayMessages, RemoteConfigurationIsRefusedWhileAVatIsOn)
{
    struct Case {
        std::uint8_t size;
        std::array<std::uint8_t, 2> states;
        bool refused;
    };
    // Size 0 is a full vat and size 1 a split one. In a split vat either half being on is enough
    // to refuse.
    const Case cases[] = {
        {0, {0, 3}, true}, {0, {3, 0}, false},  // a full vat looks at vat 1 only
        {1, {3, 0}, true}, {1, {0, 3}, true}, {1, {0, 0}, false},
    };
    for (const Case& c : cases) {
        CAN_gatewayMessagesReset();
        g_calls = Calls{};
        sent.clear();
        NVM_paramSetValue(VAT_LIB_SIZE, c.size);
        w->vat_state = c.states;
        // The first byte is 0 for a start and 1 for a stop, the second is the kind of
        // configuration; kind 1 is the download that holds the board.
        receive(rx_frame(0x163, {0, 1}));
        // The status is 1 for a refusal and 0 for acceptance. A refused start must neither enter
        // the mode nor show the configuration screen.
        EXPECT_EQ(sent_on(CONFIG_STATUS), (std::vector<Bytes>{{static_cast<std::uint8_t>(c.refused ? 1 : 0)}}));
        EXPECT_EQ(CAN_RemoteConfigModeGet(), c.refused ? 0 : 1);
        EXPECT_EQ(g_calls.configuration_shown, c.refused ? 0 : 1);
    }
}

TEST_F(GatewayMessages, AConfigurationDownloadHoldsTheBoardUntilItsStopSavesEverything)
{
    receive(rx_frame(0x163, {0, 1}));
    EXPECT_EQ(CAN_RemoteConfigModeGet(), 1);
    EXPECT_EQ(service_mode.count, 1);
    EXPECT_EQ(g_calls.service_mode, 1);
    EXPECT_EQ(g_calls.configuration_shown, 1);
    EXPECT_EQ(sent_on(CONFIG_STATUS), (std::vector<Bytes>{{0}}));
    EXPECT_EQ(GUI_App_IsRemoteUpgrade(), 0);
    // Nothing is saved at the start; the one save comes with the stop below, which also leaves the
    // mode.
    EXPECT_EQ(g_calls.saves, 0);

    receive(rx_frame(0x163, {1, 1}));
    EXPECT_EQ(g_calls.saves, 1);
    EXPECT_EQ(CAN_RemoteConfigModeGet(), 0);
    EXPECT_EQ(sent_on(CONFIG_STATUS).size(), 1u) << "a stop is not answered";
}

TEST_F(GatewayMessages, ConfigurationKindsZeroTwoAndThreeSetTheirFlagsAndTheRemoteUpgradeKind)
{
    struct Case {
        std::uint8_t size, kind;
        std::vector<std::uint8_t> origins;
    };
    // Kinds 2 and 3 set the origin to 0 on a full vat, but leave it alone on a split one; kind 0
    // does not touch it.
    const Case cases[] = {
        {0, 0, {}}, {0, 2, {0}}, {0, 3, {0}}, {1, 2, {}}, {1, 3, {}},
    };
    for (const Case& c : cases) {
        CAN_gatewayMessagesReset();
        g_calls = Calls{};
        sent.clear();
        NVM_paramSetValue(VAT_LIB_SIZE, c.size);
        receive(rx_frame(0x163, {0, c.kind}));
        EXPECT_EQ(CAN_RemoteConfigFlagGet(c.kind), 1) << int(c.kind);
        // The remote upgrade value is the kind itself, so a start of kind 0 reads as no remote
        // upgrade although its own flag is set.
        EXPECT_EQ(GUI_App_IsRemoteUpgrade(), c.kind);
        EXPECT_EQ(g_calls.origins, c.origins) << int(c.size) << "/" << int(c.kind);
        EXPECT_EQ(sent_on(CONFIG_STATUS), (std::vector<Bytes>{{0}}));
        // These kinds raise a flag without holding the board, which is why their stop has nothing
        // to save.
        EXPECT_EQ(CAN_RemoteConfigModeGet(), 0);
        receive(rx_frame(0x163, {1, c.kind}));
        EXPECT_EQ(CAN_RemoteConfigFlagGet(c.kind), 0);
        EXPECT_EQ(g_calls.saves, 0);
    }
    // An unknown kind is not answered.
    sent.clear();
    receive(rx_frame(0x163, {0, 4}));
    EXPECT_TRUE(sent.frames().empty());
}

TEST_F(GatewayMessages, TheConfigurationVersionIsCompared)
{
    receive(rx_frame(0x165, {18, 0}));
    receive(rx_frame(0x165, {17, 0}));
    receive(rx_frame(0x165, {18, 1}));
    // {18, 0} is answered with 0, and a difference in either byte with 1.
    EXPECT_EQ(sent_on(CONFIG_STATUS), (std::vector<Bytes>{{0}, {1}, {1}}));
}

// ---------------------------------------------------------------------------
// Version, status and cellular identity

TEST_F(GatewayMessages, TheGatewaysVersionStatusAndNtpStateAreKept)
{
    CAN_Send_Gateway_Version_Request();
    ASSERT_EQ(sent.frames(0x602).size(), 1u);
    EXPECT_EQ(sent.frames(0x602)[0].dlc, 0);

    // Four 16-bit values, low byte first. Parameter 32 keeps just the low byte, 0x34 of 0x1234,
    // while parameter 34 keeps both: 3 + 1 * 256 = 0x103.
    receive(rx_frame(0x601, {0x34, 0x12, 2, 0, 3, 1, 0xFF, 0xFF}));
    EXPECT_EQ(NVM_paramGetValue(32), 0x34u);
    EXPECT_EQ(NVM_paramGetValue(33), 2u);
    EXPECT_EQ(NVM_paramGetValue(34), 0x103u);
    EXPECT_EQ(NVM_paramGetValue(35), 0xFFFFu);
    EXPECT_EQ(version.count, 1);

    // Bit 0 goes to parameter 648 and bit 1 to 649, so 0x02 gives 0 and 1.
    receive(rx_frame(0x600, {0x02}));
    EXPECT_EQ(NVM_paramGetValue(648), 0u);
    EXPECT_EQ(NVM_paramGetValue(649), 1u);
    // The second byte decides: a value other than 0, here 5, is reported as 1.
    receive(rx_frame(0x654, {0x01, 5}));
    EXPECT_EQ(gConnectivity_GetNtpStatus(), 1);
    receive(rx_frame(0x654, {0x01, 0}));
    EXPECT_EQ(gConnectivity_GetNtpStatus(), 0);

    receive(rx_frame(0x162, {0, 1, 2, 3, 4}));
    EXPECT_EQ(NVM_paramGetValue(706), 1u);
    EXPECT_EQ(NVM_paramGetValue(707), 2u);
    EXPECT_EQ(NVM_paramGetValue(708), 3u);
    EXPECT_EQ(NVM_paramGetValue(BOIL_OUT_STATUS), 4u);
}

TEST_F(GatewayMessages, InformationKindsZeroToFourFillTheirParameters)
{
    // The first byte is the kind and selects the parameters that the following bytes fill. Kind 2
    // is sent after kind 3 to show that they do not depend on order.
    receive(rx_frame(0x175, {0, 1, 2, 3, 0, 0, 0}));
    receive(rx_frame(0x175, {1, 4, 5, 6, 7, 0, 0}));
    receive(rx_frame(0x175, {3, 11, 12, 13, 14, 15, 16}));
    receive(rx_frame(0x175, {2, 8, 9, 10, 20, 0, 0}));
    // The ids are not consecutive: the last value of kind 2 goes to 756 and not to 729, and kind 3
    // starts at 747.
    const std::pair<ParamId, std::uint32_t> expected[] = {
        {719, 1}, {720, 2}, {721, 3}, {722, 4}, {723, 5}, {724, 6}, {725, 7}, {726, 8},
        {727, 9}, {728, 10}, {756, 20}, {747, 11}, {748, 12}, {749, 13}, {750, 14}, {751, 15}, {752, 16},
    };
    for (const auto& [id, value] : expected)
        EXPECT_EQ(NVM_paramGetValue(id), value) << id;
    // Length 5 reaches the same row; the missing bytes read as 0.
    receive(rx_frame(0x175, {4, 30, 31, 0, 0}));
    EXPECT_EQ(NVM_paramGetValue(726), 30u);
    EXPECT_EQ(NVM_paramGetValue(756), 31u);
    // Parameter 751 held 15 from the longer message above; the short one overwrites it with 0 and
    // does not leave the old value.
    receive(rx_frame(0x175, {3, 1, 2, 3, 4}));
    EXPECT_EQ(NVM_paramGetValue(751), 0u);
}

TEST_F(GatewayMessages, TheImeiTextHasTheAnnouncedDigitsAtMostTwentyTwo)
{
    struct Case {
        std::initializer_list<std::uint8_t> first, second;
        const char* text;
    };
    // Two digits are packed in a byte, and the two frames carry 6 + 5 = 11 bytes, so at most 22
    // digits. The last byte is the number of digits: 0 gives 15, 4 gives "3569", and 200 is cut to
    // 22. If all digits are zero the text is "-", whatever the count.
    const Case cases[] = {
        {{5, 0x35, 0x69, 0x38, 0x70, 0x12, 0x34}, {6, 0x56, 0x78, 0x90, 0x12, 0x34, 0}, "356938701234567"},
        {{5, 0x35, 0x69, 0x38, 0x70, 0x12, 0x34}, {6, 0x56, 0x78, 0x90, 0x12, 0x34, 4}, "3569"},
        {{5, 0x35, 0x69, 0x38, 0x70, 0x12, 0x34}, {6, 0x56, 0x78, 0x90, 0x12, 0x34, 22}, "3569387012345678901234"},
        {{5, 0x35, 0x69, 0x38, 0x70, 0x12, 0x34}, {6, 0x56, 0x78, 0x90, 0x12, 0x34, 200}, "3569387012345678901234"},
        {{5, 0, 0, 0, 0, 0, 0}, {6, 0, 0, 0, 0, 0, 9}, "-"},
    };
    for (const Case& c : cases) {
        receive(rx_frame(0x175, c.first));
        receive(rx_frame(0x175, c.second));
        EXPECT_EQ(text_of(IMEI), c.text);
    }
}

TEST_F(GatewayMessages, TheSimNumberIsStoredWhenItsCollectionReachesTheAnnouncedLength)
{
    // 11 characters: 5 in the start, 6 in the next frame.
    receive(rx_frame(0x175, {7, 11, '8', '9', '0', '1', '2'}));
    EXPECT_EQ(text_of(SIM_NUMBER), "");
    receive(rx_frame(0x175, {8, '3', '4', '5', '6', '7', '8'}));
    EXPECT_EQ(text_of(SIM_NUMBER), "89012345678");
    // 20 characters over four frames, the last padded with zeros.
    receive(rx_frame(0x175, {7, 20, 'A', 'B', 'C', 'D', 'E'}));
    receive(rx_frame(0x175, {8, 'F', 'G', 'H', 'I', 'J', 'K'}));
    receive(rx_frame(0x175, {9, 'L', 'M', 'N', 'O', 'P', 'Q'}));
    // 5 + 6 + 6 = 17 characters are collected so far, fewer than 20, so the previous number stays
    // readable.
    EXPECT_EQ(text_of(SIM_NUMBER), "89012345678");
    // The three letters bring it to 20. The padding zeros are not counted: with them it would be
    // 23, past the announced length, and nothing would be stored.
    receive(rx_frame(0x175, {10, 'R', 'S', 'T', 0, 0, 0}));
    EXPECT_EQ(text_of(SIM_NUMBER), "ABCDEFGHIJKLMNOPQRST");
}

TEST_F(GatewayMessages, SimNumberCollectionsOutOfOrderUnterminatedOrTooLongAreNeverStoredPastTheirBuffer)
{
    // Parts without a start are ignored.
    receive(rx_frame(0x175, {8, '1', '2', '3', '4', '5', '6'}));
    receive(rx_frame(0x175, {9, '1', '2', '3', '4', '5', '6'}));
    EXPECT_EQ(text_of(SIM_NUMBER), "");
    // A start drops the collection before it: the length is set, not added.
    receive(rx_frame(0x175, {7, 30, 'X', 'X', 'X', 'X', 'X'}));
    // Were the two starts added together, 5 + 5 + 6 = 16 characters would not match 11 and nothing
    // would be stored.
    receive(rx_frame(0x175, {7, 11, 'A', 'B', 'C', 'D', 'E'}));
    receive(rx_frame(0x175, {8, 'F', 'G', 'H', 'I', 'J', 'K'}));
    EXPECT_EQ(text_of(SIM_NUMBER), "ABCDEFGHIJK");
    // An announced length the buffer cannot hold: dropped, its parts ignored.
    receive(rx_frame(0x175, {7, 200, '1', '2', '3', '4', '5'}));
    for (std::uint8_t i = 0; i < 10; ++i)
        receive(rx_frame(0x175, {8, '6', '7', '8', '9', '0', '1'}));
    EXPECT_EQ(text_of(SIM_NUMBER), "ABCDEFGHIJK");
    // A text that never reaches its length (it passed it) is dropped once
    // the buffer is full, and what follows is ignored.
    receive(rx_frame(0x175, {7, 8, '1', '2', '3', '4', '5'}));
    // 5 + 6 = 11 jumps over the announced 8. The length has to be met exactly, so none of these
    // parts completes the text.
    for (std::uint8_t i = 0; i < 10; ++i)
        receive(rx_frame(0x175, {10, '6', '7', '8', '9', '0', '1'}));
    EXPECT_EQ(text_of(SIM_NUMBER), "ABCDEFGHIJK");
    // The next start works as ever.
    receive(rx_frame(0x175, {7, 3, 'Z', 'Y', 'X', 0, 0}));
    EXPECT_EQ(text_of(SIM_NUMBER), "ZYX");
}

// ---------------------------------------------------------------------------
// Data requests

TEST_F(GatewayMessages, DataRequestsAreAnsweredOnlyWhenAddressed)
{
    // Requests carry a bit per node, and node 2 answers to 1 << 2 = 0x04.
    node(2);
    w->vib_status = {11, 22, 33};
    struct Case {
        CanRxFrame request;
        std::uint32_t answer;
        std::size_t frames;
    };
    // 0x168 has no address byte and is answered regardless. The last request of 0x18C with an
    // answer is 39, sent as 12 frames; 40 gets none.
    const Case cases[] = {
        {rx_frame(0x168, {}), 0x169, 1},
        {rx_frame(0x16A, {0x04}), 0x16B, 1},
        {rx_frame(0x16C, {0x04}), 0x16D, 1},
        {rx_frame(0x16E, {0x04}), 0x16F, 1},
        {rx_frame(0x16A, {0x02}), 0x16B, 0},
        {rx_frame(0x17E, {0x04}), 0x182, 1},
        {rx_frame(0x17E, {0x01}), 0x182, 0},
        {rx_frame(0x18A, {0x04}), 0x18B, 1},
        {rx_frame(0x18A, {0x08}), 0x18B, 0},
        {rx_frame(0x18C, {0x04, 39}), 0x18D, 12},
        {rx_frame(0x18C, {0x04, 40}), 0x18D, 0},
        {rx_frame(0x177, {0x04}), 0x17A, 0},  // no oil-quality reading yet
    };
    for (const Case& c : cases) {
        sent.clear();
        receive(c.request);
        EXPECT_EQ(sent.frames(c.answer).size(), c.frames) << std::hex << c.request.id;
        // The total must match as well, so an answer on a different id would be noticed.
        EXPECT_EQ(sent.frames().size(), c.frames) << std::hex << c.request.id;
    }
    sent.clear();
    receive(rx_frame(0x16C, {0x04}));
    EXPECT_EQ(sent_on(0x16D), (std::vector<Bytes>{{0x04, 22}}));
    // With a reading in parameter 382 the request that went unanswered above now gets its frame.
    NVM_paramSetValue(382, 25);
    receive(rx_frame(0x177, {0x04}));
    EXPECT_EQ(sent.frames(0x17A).size(), 1u);
}

TEST_F(GatewayMessages, AFreshOilConfirmationCountsOnlyWhileAResetIsPending)
{
    NVM_paramSetValue(FRESH_OIL_COUNTER, 4);
    receive(rx_frame(0x174, {1}));
    EXPECT_EQ(NVM_paramGetValue(FRESH_OIL_COUNTER), 4u);
    // Parameter 443 marks the pending reset. A 0 in the message does not confirm, so the counter
    // stays at 4; a 1 counts to 5 and clears the mark, so a repeated confirmation would not count
    // again.
    NVM_paramSetValue(443, 1);
    receive(rx_frame(0x174, {0}));
    EXPECT_EQ(NVM_paramGetValue(FRESH_OIL_COUNTER), 4u);
    receive(rx_frame(0x174, {1}));
    EXPECT_EQ(NVM_paramGetValue(FRESH_OIL_COUNTER), 5u);
    EXPECT_EQ(NVM_paramGetValue(443), 0u);
    EXPECT_EQ(sent.frames(0x300).size(), 1u);
}

// ---------------------------------------------------------------------------
// Energy saver and vat off

TEST_F(GatewayMessages, EnergySaverFollowsTheVatState)
{
    node(1);
    struct Case {
        std::uint8_t vat, command, state, result;
        std::size_t enter, exit;
    };
    // Command 0 enters the saver from state 3 and command 1 leaves it from state 7. Other pairs,
    // vat 2 and command 2 are answered with result 0 and call no service.
    const Case cases[] = {
        {1, 0, 3, 1, 1, 0}, {1, 0, 7, 0, 0, 0}, {1, 1, 7, 1, 0, 1}, {1, 1, 3, 0, 0, 0},
        {0, 0, 3, 1, 1, 0}, {0, 1, 7, 1, 0, 1}, {2, 0, 3, 0, 0, 0}, {1, 2, 7, 0, 0, 0},
    };
    for (const Case& c : cases) {
        g_calls = Calls{};
        sent.clear();
        // Both halves get the same state, so the result depends on the vat number sent and not on
        // which half is looked up.
        w->vat_state = {c.state, c.state};
        // The node is 1, so its address bit is 1 << 1 = 0x02; the 0x01 sent further down is node
        // 0's.
        receive(rx_frame(0x186, {0x02, c.vat, c.command}));
        EXPECT_EQ(sent_on(0x187), (std::vector<Bytes>{{0x02, c.vat, c.result}})) << int(c.vat) << int(c.command);
        EXPECT_EQ(g_calls.saver_enter.size(), c.enter);
        EXPECT_EQ(g_calls.saver_exit.size(), c.exit);
    }
    sent.clear();
    receive(rx_frame(0x186, {0x01, 1, 0}));
    EXPECT_TRUE(sent.frames().empty()) << "not addressed";
}

TEST_F(GatewayMessages, VatOffSwitchesOffAVatThatRunsAndIsNotFilteringOrCooking)
{
    struct Case {
        std::uint8_t vat, state, result;
    };
    // States 2, 3, 7 and 12 are switched off; 0, 6, 8 and 9 are refused. Vat 3 does not exist, so
    // it is refused although state 3 would allow it.
    const Case cases[] = {
        {1, 3, 1}, {1, 2, 1}, {1, 7, 1}, {1, 0, 0}, {1, 6, 0}, {1, 8, 0}, {1, 9, 0}, {0, 12, 1}, {3, 3, 0},
    };
    for (const Case& c : cases) {
        g_calls = Calls{};
        sent.clear();
        w->vat_state = {c.state, c.state};
        receive(rx_frame(0x188, {0x01, c.vat}));
        EXPECT_EQ(sent_on(0x189), (std::vector<Bytes>{{0x01, c.vat, c.result}})) << int(c.state);
        // The result, 1 or 0, doubles as the number of expected calls: a refusal is still answered
        // but must not reach the service.
        EXPECT_EQ(g_calls.vat_off.size(), c.result);
    }
    sent.clear();
    receive(rx_frame(0x188, {0x02, 1}));
    EXPECT_TRUE(sent.frames().empty()) << "not addressed";
}

}  // namespace
