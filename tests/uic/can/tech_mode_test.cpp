// Technician mode as a service tool on the bus drives it, dispatched through
// the program's receive tables: the entry with the key (a setting), the
// answers, the queries and version kinds in and outside the mode, the test
// commands as requests to the board objects, and leaving the mode switching
// off every test it left running.
#include "can/can_dispatch.h"
#include "can/tech_mode.h"
#include "can_world.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "params/settings_files.h"
#include "platform/byte_order.h"
#include "testkit/can_capture.h"
#include "testkit/can_rx.h"
#include "testkit/temp_root.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t kNode = 1;
// Requests address boards with a bit mask, 1 << 1 = 2 for this node. Some answers carry the node
// number plus one instead, which is also 2 here.
constexpr std::uint8_t kBit = 1u << kNode;
// The bit of node 2. A frame that carries only this one is not addressed to this board.
constexpr std::uint8_t kOtherBit = 0x04;
constexpr std::uint32_t kModeAnswer = 0x124;
constexpr std::uint32_t kQueryAnswer = 0x126;
constexpr std::uint32_t kVersionAnswer = 0x128;
constexpr std::uint32_t kSplitVat = 1;

// What the handlers asked of the rest of the program, in order.
std::vector<std::string> g_calls;
// Waits are recorded apart from the calls and never slept, so the tests run at once and the
// expected call lists stay free of them.
std::vector<int> g_waits;

void call(const std::string& what) { g_calls.push_back(what); }
// Builds the text the expectations compare with; "heat", 1 and 0 give "heat 1 0".
std::string on_off(const char* what, int a, int b) { return std::string(what) + " " + std::to_string(a) + " " + std::to_string(b); }

// Filled by position, so the order must follow the members of TechModeServices. The two readings
// return values that are easy to recognise in an answer: 0x5C, and 0x40 plus the vat, which is
// 0x41 for vat 1.
const TechModeServices kFake{
    [] { call("testing screen"); },
    [] { call("restart popup"); },
    [] { call("service mode"); },
    [] { call("periodic stop"); },
    [](int ms) { g_waits.push_back(ms); },
    [] { call("beep"); },
    [] { return std::uint8_t{0x5C}; },
    [](std::uint8_t vat) { return static_cast<std::uint8_t>(0x40 + vat); },
    [](std::uint8_t output, std::uint8_t on) { call(on_off("vib output", output, on)); },
    [](std::uint8_t vat) { call("v relay on " + std::to_string(vat)); },
    [](std::uint8_t vat) { call("v relay off " + std::to_string(vat)); },
    [](std::uint8_t vat, std::uint8_t on) { call(on_off("heat", vat, on)); },
    [](std::uint8_t vat, std::uint8_t on) { call(on_off("relay and blower", vat, on)); },
    [](std::uint8_t output, std::uint8_t on) { call(on_off("super output", output, on)); },
};

// The key travels low byte first.
Bytes key_bytes(std::uint32_t key)
{
    Bytes b(4);
    put_le32(b.data(), key);
    return b;
}

// Starts each test outside technician mode with empty parameter memory and recording services. The
// mode and its test flags are global, so they are reset both before and after a test.
class TechMode : public ::testing::Test {
protected:
    TechMode()
    {
        nvm_reset_memory();
        NVM_paramSetValue(UI_NODE_ID, kNode);
        CAN_techModeReset();
        CAN_setTechModeServices(&kFake);
        g_calls.clear();
        g_waits.clear();
    }
    ~TechMode() override
    {
        CAN_setTechModeServices(nullptr);
        CAN_techModeReset();
        nvm_reset_memory();
    }
    static void rx(std::uint32_t id, const Bytes& data) { EXPECT_TRUE(CAN_RxDispatch(rx_frame(id, data))) << std::hex << id; }
    static void request(std::uint8_t enter, std::uint32_t key = TECH_MODE_KEY_FACTORY)
    {
        // Five bytes: the request, 1 to enter and 0 to leave, followed by the key.
        Bytes d{enter};
        const Bytes k = key_bytes(key);
        d.insert(d.end(), k.begin(), k.end());
        rx(0x123, d);
    }
    void enter()
    {
        // Entering makes calls and sends an answer of its own. Both are cleared here, so that a
        // test sees only what follows. Entry needs the vats off and the factory key in force.
        request(1);
        ASSERT_EQ(CAN_techModeGet(), 1);
        g_calls.clear();
        sent.clear();
    }
    std::vector<Bytes> answers(std::uint32_t id) const { return sent.payloads(id); }

    // A new root holds no key setting until a test writes one, and the factory key applies until
    // then.
    TempRoot root;
    CanWorld w;
    CanCapture sent;
};

// ---------------------------------------------------------------------------
// The mode

TEST_F(TechMode, TheRightKeyWithTheVatsOffEntersAnswersAndStopsTheBoardsOwnWork)
{
    request(1);
    EXPECT_EQ(CAN_techModeGet(), 1);
    // The order is checked as well: service mode, then the testing screen, then the stop of the
    // periodic work.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"service mode", "testing screen", "periodic stop"}));
    EXPECT_EQ(answers(kModeAnswer), (std::vector<Bytes>{{kNode + 1, 1}}));

    // Entering again, and leaving twice: only the first leave answers.
    g_calls.clear();
    // A request to enter while already in the mode gives neither an answer nor a call.
    request(1);
    request(0);
    request(0);
    EXPECT_EQ(CAN_techModeGet(), 0);
    EXPECT_EQ(g_calls, std::vector<std::string>{"restart popup"});
    EXPECT_EQ(answers(kModeAnswer), (std::vector<Bytes>{{kNode + 1, 1}, {kNode + 1, 0}}));
}

TEST_F(TechMode, AWrongKeyAVatOnOrAnotherRequestChangesNothingAndGetsNoAnswer)
{
    // A key that differs in a single bit is refused, and so are the key 0 and the unknown request
    // 2 sent with the right key.
    request(1, TECH_MODE_KEY_FACTORY ^ 1);
    request(1, 0);
    request(2);
    // With the parameter memory just reset, vat 1 alone being on is enough to refuse. The split
    // case below turns vat 1 off and vat 0 on instead.
    w->vat_state[1] = 1;
    request(1);
    // A split fryer needs both vats off.
    w->vat_state[1] = 0;
    w->vat_state[0] = 3;
    NVM_paramSetValue(VAT_LIB_SIZE, kSplitVat);
    request(1);
    EXPECT_EQ(CAN_techModeGet(), 0);
    EXPECT_TRUE(g_calls.empty());
    EXPECT_TRUE(sent.frames().empty());
    // The same request succeeds once vat 0 is off, so the refusal before it came from the vat and
    // not from the key.
    w->vat_state[0] = 0;
    request(1);
    EXPECT_EQ(CAN_techModeGet(), 1);
}

TEST_F(TechMode, TheKeyIsASettingInTheRoot)
{
    // Another key in the setting: the factory key no longer enters.
    root.write(TECH_MODE_KEY_PATH, "0x12345678\n");
    // The setting is read at each request, so a changed key counts without a restart.
    request(1);
    EXPECT_EQ(CAN_techModeGet(), 0);
    request(1, 0x12345678);
    EXPECT_EQ(CAN_techModeGet(), 1);
    request(0);
    // The same key in decimal and without a line end: 305419896 is 0x12345678.
    root.write(TECH_MODE_KEY_PATH, "305419896");
    request(1, 0x12345678);
    EXPECT_EQ(CAN_techModeGet(), 1);
    request(0);
    // A setting that holds no number lets nobody in, not even with 0.
    for (const char* bad : {"", "key\n", "0x\n", "12 34\n", "99999999999\n", "-1\n"}) {
        root.write(TECH_MODE_KEY_PATH, bad);
        // Key 0 is tried because a failed conversion could leave 0 as the expected key. The next
        // request shows that the factory key does not step in either.
        request(1, 0);
        request(1);
        EXPECT_EQ(CAN_techModeGet(), 0) << bad;
    }
}

// ---------------------------------------------------------------------------
// Queries

TEST_F(TechMode, QueriesAreAnsweredOnlyInTheModeAndWhenAddressedButTheKindIsAlwaysKept)
{
    // Only the low four bits give the kind, so 0x31 is kept as 1 and 0x22 below as 2.
    rx(0x125, {kBit, 0x31});
    EXPECT_EQ(CAN_techQueryKindGet(), 1);
    EXPECT_TRUE(sent.frames().empty());
    enter();
    rx(0x125, {kOtherBit, 0x22});
    EXPECT_EQ(CAN_techQueryKindGet(), 2);
    EXPECT_TRUE(sent.frames().empty());
    rx(0x125, {kBit, 0x01});
    rx(0x125, {kBit, 0x02});
    rx(0x125, {kBit, 0x07});
    // Each answer repeats the kind before its value: kind 2 returns the 0x5C of the service, and
    // kind 7, which has no value, returns 0.
    EXPECT_EQ(answers(kQueryAnswer), (std::vector<Bytes>{{kNode + 1, 1, 1}, {kNode + 1, 2, 0x5C}, {kNode + 1, 7, 0}}));
}

TEST_F(TechMode, VersionKindsInAndOutsideTheModeOnBothFryers)
{
    NVM_paramSetValue(UI_SW_VERSION_MAJOR, 0x0102);
    NVM_paramSetValue(UI_SW_VERSION_MINOR, 3);
    NVM_paramSetValue(UI_SW_VERSION_BUILD, 0x0405);
    NVM_paramSetValue(SIB_VERSION_BASE, 8);
    struct Case {
        bool split;
        bool in_mode;
        std::uint8_t kind;
        bool answered;
    };
    // Outside the mode an unsplit fryer answers kinds 1, 2 and 8, and a split one answers none of
    // those tried. In the mode the split fryer also answers kind 4, which the unsplit one refuses.
    const Case cases[] = {
        {false, false, 1, true}, {false, false, 2, true}, {false, false, 8, true}, {false, false, 4, false},
        {false, false, 3, false}, {false, true, 4, false}, {true, false, 1, false}, {true, false, 8, false},
        {true, true, 1, true},   {true, true, 4, true},   {true, true, 8, true},   {true, true, 5, false},
    };
    for (const Case& c : cases) {
        NVM_paramSetValue(VAT_LIB_SIZE, c.split ? kSplitVat : 0);
        // The mode outlives a case, so each one starts from outside it and enters only if it asks
        // to.
        CAN_techModeReset();
        if (c.in_mode)
            enter();
        sent.clear();
        // The set high bits must be ignored: 0xF0 | 8 still asks for kind 8. The second frame is
        // for another board and must not add an answer.
        rx(0x127, {kBit, static_cast<std::uint8_t>(0xF0 | c.kind)});
        rx(0x127, {kOtherBit, c.kind});
        EXPECT_EQ(CAN_techQueryKindGet(), c.kind);
        EXPECT_EQ(sent.frames(kVersionAnswer).size(), c.answered ? 1u : 0u)
            << "split " << c.split << " mode " << c.in_mode << " kind " << int{c.kind};
    }
    // This program's version, three words little-endian; a heating-control board's.
    NVM_paramSetValue(VAT_LIB_SIZE, 0);
    sent.clear();
    rx(0x127, {kBit, 1});
    rx(0x127, {kBit, 8});
    // 0x0102 goes out as 0x02 0x01 and 0x0405 as 0x05 0x04. The answer for kind 8 holds the single
    // base version, with the other words 0.
    EXPECT_EQ(answers(kVersionAnswer),
              (std::vector<Bytes>{{kNode + 1, 1, 0x02, 0x01, 3, 0, 0x05, 0x04}, {kNode + 1, 8, 8, 0, 0, 0, 0, 0}}));
}

TEST_F(TechMode, PositionTemperatureAndOilLevelQueries)
{
    w->valve_status = {3, 4, 0, 0};
    w->sib_actual = {3505, 1234};
    // Refused outside the mode.
    for (std::uint32_t id : {0x131u, 0x135u, 0x137u, 0x139u})
        rx(id, {kBit, 1});
    EXPECT_TRUE(sent.frames().empty());
    EXPECT_TRUE(g_waits.empty());
    enter();
    rx(0x135, {kBit, 0});
    rx(0x137, {kBit, 0});
    rx(0x139, {kBit, 0});
    rx(0x139, {kBit, 3});
    rx(0x131, {kBit, 1});
    EXPECT_EQ(answers(0x136), (std::vector<Bytes>{{kBit, 1, 3}}));
    EXPECT_EQ(answers(0x138), (std::vector<Bytes>{{kBit, 1, 4}}));
    // Temperatures are held in tenths and sent in whole degrees, high byte first: 3505 becomes
    // 350, or 0x01 0x5E, and 1234 becomes 123, or 0x00 0x7B. The request byte 3 is answered as vat
    // 1.
    EXPECT_EQ(answers(0x149), (std::vector<Bytes>{{kBit, 0, 0x01, 0x5E}, {kBit, 1, 0x00, 0x7B}}));
    // The oil-level sensor settles for three seconds first.
    EXPECT_EQ(g_waits, std::vector<int>{3000});
    EXPECT_EQ(answers(0x132), (std::vector<Bytes>{{kBit, 1, 0x41}}));
}

// ---------------------------------------------------------------------------
// Tests

TEST_F(TechMode, TestCommandsBecomeRequestsToTheBoardObjects)
{
    using Step = std::tuple<std::uint32_t, Bytes, std::vector<std::string>>;
    // The steps build on each other, because a running test is remembered from one to the next;
    // reordering them changes the expected calls. For 0x143 and 0x144 the second byte is on or off
    // and the third the vat. For 0x14C a second byte of 0 switches on and 1 switches off, and
    // output 3 is refused.
    const Step steps[] = {
        {0x13C, {kBit, 1, 1}, {"vib output 5 1"}},
        {0x13C, {kBit, 0, 0}, {"vib output 7 0"}},
        {0x13D, {kBit, 1, 1}, {"vib output 6 1"}},
        {0x13D, {kBit, 2, 3}, {"vib output 8 1"}},
        {0x145, {kBit, 1, 0}, {"vib output 9 0"}},
        {0x145, {kBit, 0, 1}, {"vib output 10 1"}},
        {0x141, {kBit, 1, 1}, {"relay and blower 1 1"}},
        {0x141, {kBit, 0, 0}, {"relay and blower 0 0"}},
        {0x142, {kBit, 1}, {"beep"}},
        {0x142, {kBit, 2}, {}},
        // The heat test: a second "on" while it runs does nothing.
        {0x143, {kBit, 1, 1}, {"heat 1 1"}},
        {0x143, {kBit, 1, 0}, {}},
        {0x143, {kBit, 0, 1}, {"heat 1 0"}},
        {0x143, {kBit, 0, 1}, {}},
        {0x144, {kBit, 1, 0}, {"v relay on 0"}},
        {0x144, {kBit, 1, 0}, {}},
        {0x144, {kBit, 0, 0}, {"v relay off 0"}},
        // The super test: the V relay of vat 1 with the first command.
        {0x14C, {kBit, 0, 1}, {"v relay on 1", "super output 1 1"}},
        {0x14C, {kBit, 1, 1}, {"super output 1 0"}},
        {0x14C, {kBit, 0, 3}, {}},
        // Not addressed.
        {0x143, {kOtherBit, 1, 1}, {}},
        {0x142, {kOtherBit, 1}, {}},
    };
    // Outside the mode nothing happens.
    for (const auto& [id, data, expected] : steps)
        rx(id, data);
    EXPECT_TRUE(g_calls.empty());
    enter();
    for (const auto& [id, data, expected] : steps) {
        // Cleared before each step, so an empty expected list proves that the frame caused no
        // call.
        g_calls.clear();
        rx(id, data);
        EXPECT_EQ(g_calls, expected) << std::hex << id << " " << int{data[1]};
    }
    // Switching the output off again does not end the super test; its flag stays set until the
    // mode is left.
    EXPECT_EQ(CAN_techSuperTestGet(), 1);
}

TEST_F(TechMode, LeavingSwitchesOffEveryTestLeftRunningAndClearsItsFlag)
{
    enter();
    // Starts one test of each kind: heat on vat 0, the V relay on vat 1 and super output 2.
    rx(0x143, {kBit, 1, 0});
    rx(0x144, {kBit, 1, 1});
    rx(0x14C, {kBit, 0, 2});
    g_calls.clear();
    request(0);
    // Ending the super test switches off all three outputs, although only output 2 was on. The
    // relay of vat 1 is released twice, once for the V relay test and once for the super test,
    // which uses it too.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"restart popup", "heat 0 0", "v relay off 1", "super output 0 0",
                                                 "super output 1 0", "super output 2 0", "v relay off 1"}));
    EXPECT_EQ(CAN_techHeatTestGet(), 0);
    EXPECT_EQ(CAN_techVRelayTestGet(), 0);
    EXPECT_EQ(CAN_techSuperTestGet(), 0);
    // Their own "off" commands are refused now, and nothing runs any more.
    g_calls.clear();
    rx(0x143, {kBit, 0, 0});
    rx(0x144, {kBit, 0, 1});
    EXPECT_TRUE(g_calls.empty());
    // The next session starts them again.
    enter();
    // The heat test starts only because leaving cleared its flag; a flag still set would make this
    // "on" do nothing.
    rx(0x143, {kBit, 1, 1});
    EXPECT_EQ(g_calls, std::vector<std::string>{"heat 1 1"});
    g_calls.clear();
    request(0);
    // Only the test that was running is switched off this time, and for the vat it was started on.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"restart popup", "heat 1 0"}));
}

}  // namespace
