// The Modbus client and both heating-control board objects, on the real
// serial driver, against the simulated boards (libmodbus slaves) behind the
// pseudo-terminal: configuration, polling, set point, heating, failures and
// restarts. The framework runs threaded on a fast tick.

#include "board_line_fixture.h"

#include "params/param_db.h"
#include "params/param_ids.h"

namespace {

using namespace std::chrono_literals;

TEST_F(BoardsOnTheLine, BothBoardsAreConfiguredAndPolledAndTheirTemperaturesPublished)
{
    board(0).set_temperature(2500);
    board(1).set_temperature(2600);
    start_and_configure();
    EXPECT_TRUE(eventually([&] { return recorder_.count(SIB_CONFIG_DONE_SIG, 0) == 2; }));
    EXPECT_EQ(board(0).holding(sib::REG_CONFIG_ECHOED), sib::ECHO_OTHER);
    ASSERT_TRUE(eventually([&] {
        return temperature_seen(0, [](std::uint16_t t) { return t > 2000; }) &&
               temperature_seen(1, [](std::uint16_t t) { return t > 2000; });
    }));
    EXPECT_TRUE(eventually([&] { return SIB_commFailLeftGet(sib(0)) == 0 && SIB_commFailRightGet(sib(1)) == 0; }));
    // Three frames configure a board; each poll is two more.
    EXPECT_TRUE(eventually([&] { return line().frames_to(0x10) >= 7 && line().frames_to(0x11) >= 7; }));
    EXPECT_EQ(board(0).frames_refused() + board(1).frames_refused(), 0) << "libmodbus took every frame we sent";
    EXPECT_EQ(line().frames_to(0x01), 0);
}

TEST_F(BoardsOnTheLine, ASetPointChangeReachesTheBoardAndTheOilHeatsTowardsIt)
{
    start_and_configure();
    SibBoard* s = sib(1);
    SIB_setPointWrite(s, &recorder_, 1800);
    SIB_dutyCycleWrite(s, nullptr, 100);
    SIB_vRelayOnWrite(s, nullptr);
    ASSERT_TRUE(eventually([&] { return board(1).holding(sib::REG_SET_POINT) == 1800; }));
    EXPECT_TRUE(eventually([&] { return board(1).relay(); }));
    // The status reports the relay on while it is on: awaited before the
    // hour below, which may end it before the next poll on a loaded machine.
    EXPECT_TRUE(eventually([&] {
        return recorder_.has([](const Seen& e) { return e.sig == SIB_STATUS_HEAT_RELAY && e.vat == 1 && e.value == 1; });
    }));
    // A step of an hour with the burner on, as a late step on a loaded
    // machine may be, ends at the set point: the thermostat cuts the burner.
    board(1).advance(std::chrono::hours(1));
    EXPECT_LE(board(1).temperature(), 1800.0);
    // The oil heats and the status events carry its temperature; the relay
    // drops once the set point is reached.
    EXPECT_TRUE(eventually([&] { return temperature_seen(1, [](std::uint16_t t) { return t >= 1800; }); }));
    EXPECT_TRUE(eventually([&] { return !board(1).relay(); }));
    EXPECT_GE(SIB_actualTempGet(s), 1700);
    EXPECT_EQ(board(0).holding(sib::REG_SET_POINT), 0) << "only vat 1's board was asked";
}

TEST_F(BoardsOnTheLine, ASilentBoardEndsInCommunicationFailureAndAStartBringsItBack)
{
    start_and_configure();
    board(1).set_silent(true);
    ASSERT_TRUE(eventually([&] { return recorder_.count(SIB_STATUS_COMM_FAIL, 1) == 1; }));
    EXPECT_EQ(SIB_commFailRightGet(sib(1)), 1);
    EXPECT_EQ(SIB_actualTempGet(sib(1)), 0);
    EXPECT_EQ(recorder_.count(SIB_STATUS_COMM_FAIL, 0), 0) << "the other board goes on";
    const int frames = line().frames_to(0x11);
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(line().frames_to(0x11), frames) << "nothing more is sent to a failed board";

    board(1).set_silent(false);
    board(1).set_temperature(3300);
    SIB_start(sib(1), nullptr);
    EXPECT_TRUE(eventually([&] { return SIB_actualTempGet(sib(1)) >= 3000; }));
    EXPECT_TRUE(eventually([&] { return SIB_commFailRightGet(sib(1)) == 0; }));
}

TEST_F(BoardsOnTheLine, ARestartedBoardIsConfiguredAgain)
{
    start_and_configure();
    ASSERT_TRUE(eventually([&] { return board(0).configurations() == 1; }));
    board(0).restart();
    EXPECT_FALSE(board(0).configured());
    EXPECT_TRUE(eventually([&] { return board(0).configurations() == 2 && board(0).configured(); }));
    EXPECT_EQ(board(0).holding(sib::REG_CONFIG_ECHOED), sib::ECHO_OTHER);
    EXPECT_EQ(board(1).configurations(), 1);
}

TEST_F(BoardsOnTheLine, DamagedLateAndMisaddressedRepliesAreRetriedWithoutAFailure)
{
    start_and_configure();
    board(0).bad_crc_replies(3);
    board(0).wrong_address_replies(3, 0x11);
    board(1).short_replies(3);
    board(1).late_replies(2, 150ms);  // longer than the 100 ms reply time-out
    board(0).set_error_word(sib::ERR_PROBE_FAIL);
    ASSERT_TRUE(eventually([&] { return recorder_.count(SIB_STATUS_PROBE_FAIL, 0) == 1; }));
    recorder_.clear();
    ASSERT_TRUE(eventually([&] {
        return recorder_.count(SIB_STATUS_TEMPERATURE, 0) >= 3 && recorder_.count(SIB_STATUS_TEMPERATURE, 1) >= 3;
    }));
    EXPECT_EQ(recorder_.count(SIB_STATUS_COMM_FAIL, 0) + recorder_.count(SIB_STATUS_COMM_FAIL, 1), 0);
    EXPECT_EQ(board(0).frames_refused() + board(1).frames_refused(), 0);
}

}  // namespace
