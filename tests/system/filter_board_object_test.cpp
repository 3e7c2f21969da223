// The controller's filter-board object against the simulated filter board:
// the start-up poll answered (the board found, its settings sent, no E64) and
// an automatic top-off of a hot vat whose top-off probe reads cold; the poll
// unanswered (E64 once it gives up); another board announcing this board's
// number in the duplicate window (the duplicate unit and its popup, no
// periodic status after). The duplicate's tune falls in the start-up's muted
// window here; the object's unit tests show it asked for.
#include "filterboard/filter_sequences.h"
#include "panel_frame.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "params/settings_files.h"
#include "system_fixture.h"

#include <csignal>
#include <ctime>
#include <memory>
#include <thread>

namespace system_test {
namespace {

using namespace std::chrono_literals;

constexpr std::uint8_t kBoard = 0;
constexpr double kTimeScale = 20.0;
constexpr std::uint32_t kSystemConfigId = 0x01;  // + node
constexpr std::uint32_t kDuplicateId = 0x42;
constexpr std::uint32_t kValveStatusId = 0x24;
constexpr std::uint32_t kDemoModeId = 0x151;
constexpr std::uint32_t kFilterTimesId = 0x167;
constexpr std::uint32_t kFilterTimes2Id = 0x1A0;
constexpr std::uint32_t kSinceTopOffId = 0x341;
constexpr std::uint8_t kRequestReserve = 2;
constexpr std::uint8_t kRequestTopOff = 10;
constexpr std::uint8_t kValueStart = 1;
constexpr std::uint8_t kValueStop = 2;
// The top-off counters: this hour's, this day's and since the last disposal.
constexpr ParamId kAtoHourSeconds = 237;
constexpr ParamId kAtoDaySeconds = 238;
constexpr ParamId kAtoDisposeSeconds = 239;
// The right vat's return valve, and where the top-off icon (35 x 27 at 732, 0
// on the 800 x 480 screen) lands on the 1024 x 600 panel.
constexpr std::uint8_t kRv1 = 1;
constexpr int kAtoIconX = 732 * PANEL_WIDTH / 800;
constexpr int kAtoIconW = 45;
constexpr int kAtoIconH = 34;

class FilterBoardObjectTest : public SystemTest {
protected:
    simfib::FilterBoard& board() { return *fryer().filter_board(); }
    bool traced(const std::string& text) const { return read(kBoard, "/trace.txt").find(text) != std::string::npos; }
    // The status bar's top-off icon area of the frame.
    std::vector<std::uint8_t> icon_area() const
    {
        std::vector<std::uint8_t> frame;
        std::vector<std::uint8_t> area;
        if (!panel_read_frame(host(kBoard, "/dev/fb0"), frame))
            return area;
        for (int y = 0; y < kAtoIconH; ++y) {
            const auto* row = frame.data() + (static_cast<std::size_t>(y) * PANEL_WIDTH + kAtoIconX) * 2;
            area.insert(area.end(), row, row + kAtoIconW * 2);
        }
        return area;
    }
};

// A clock reading as a stored stamp (second, minute, hour, day, month, year
// since 2000, weekday).
std::array<std::uint8_t, 7> stamp_of(const std::tm& tm)
{
    return {static_cast<std::uint8_t>(tm.tm_sec), static_cast<std::uint8_t>(tm.tm_min),
            static_cast<std::uint8_t>(tm.tm_hour), static_cast<std::uint8_t>(tm.tm_mday),
            static_cast<std::uint8_t>(tm.tm_mon + 1), static_cast<std::uint8_t>(tm.tm_year - 100),
            static_cast<std::uint8_t>(tm.tm_wday)};
}

TEST_F(FilterBoardObjectTest, ColdStartFindsTheBoardAndAHotVatWithItsProbeColdIsToppedOff)
{
    make_fryer({kBoard}, kTimeScale);
    program_lane_product(kBoard, "FRIES", 60, 350);
    // The top-off on, a filtration prompted a moment ago (so the top-off comes
    // before any filtration), the counters at known values.
    load_settings(kBoard);
    NVM_paramSetValue(ATO_ENABLE, 1);
    NVM_paramSetValue(ATO_TYPE, 0);
    const auto stamp = stamp_of(fryer_clock());
    NVM_paramSet(AUTO_FILTER_PROMPT_TIME, stamp.data());
    NVM_paramSetValue(AUTO_FILTER_PROMPTED, 1);
    for (ParamId id : {kAtoHourSeconds, kAtoDaySeconds, kAtoDisposeSeconds})
        NVM_paramSetValue(id, 100);
    NVM_flushDirtyGroups();

    ASSERT_NO_FATAL_FAILURE(start_recorded());
    // Found: its settings and the demo mode go out, and no E64.
    ASSERT_TRUE(board().wait_received(kSystemConfigId + kBoard, 1, START_MS));
    ASSERT_TRUE(recorder().wait_for(kFilterTimesId, WAIT_MS));
    ASSERT_TRUE(recorder().wait_for(kFilterTimes2Id, WAIT_MS));
    ASSERT_TRUE(recorder().wait_for(kDemoModeId, WAIT_MS));
    ASSERT_TRUE(wait_home(kBoard));
    EXPECT_TRUE(traced("filter board present"));
    EXPECT_FALSE(traced("filter board not found"));
    EXPECT_FALSE(traced("ERROR CODE:64"));

    // The vat heats; its top-off probe stays cold.
    simbus::HeatingBoard& heating = fryer().serial_ports(kBoard).heating_board(1);
    heating.set_probe_temperature(2000.0);
    ASSERT_TRUE(switch_on(kBoard));
    ASSERT_TRUE(wait_screen(kBoard, "FRIES", START_MS));

    // Hot for three minutes, the vat may be topped off: reservation, start.
    ASSERT_TRUE(
        wait_until([&] { return recorder().filter_requests(kRequestReserve, kValueStart) == 1; }, 4 * 60 * 1000));
    const auto before = icon_area();
    ASSERT_TRUE(wait_until([&] { return recorder().filter_requests(kRequestTopOff, kValueStart) == 1; }, WAIT_MS));
    // The board asks the return valve open: RV1 opens on the valve board and
    // the icon shows on the status bar. The fresh oil reaches the probe.
    simbus::ValveBoard& valves = fryer().serial_ports(kBoard).valve_board();
    ASSERT_TRUE(wait_until([&] { return valves.valve_commanded_open(kRv1); }, WAIT_MS));
    heating.set_probe_temperature(std::nullopt);
    const bool shown = wait_until([&] { return icon_area() != before; }, 10000);
    snapshot("top_off_icon.png");
    EXPECT_TRUE(shown) << "the top-off icon";
    // The pump runs, the valve closes, the board ends the top-off.
    ASSERT_TRUE(wait_until([&] { return recorder().filter_requests(kRequestTopOff, kValueStop) == 1; }, WAIT_MS));
    EXPECT_FALSE(valves.valve_commanded_open(kRv1));
    EXPECT_TRUE(recorder().wait_for(kSinceTopOffId, WAIT_MS));
    EXPECT_TRUE(wait_until([&] { return icon_area() == before; }, WAIT_MS)) << "the icon gone";
    EXPECT_EQ(recorder().filter_requests(kRequestReserve, kValueStart), 1u);

    ASSERT_EQ(terminate(kBoard), SIGTERM);
    const auto ended = stamp_of(fryer_clock());
    load_settings(kBoard);
    // The pump ran about three seconds (the board's sequence), added to the
    // preset 100 unless the hour's or the day's count started afresh as the
    // clock passed into a new hour or day during the test.
    constexpr std::size_t kHour = 2;
    constexpr std::size_t kDay = 3;
    for (ParamId id : {kAtoHourSeconds, kAtoDaySeconds, kAtoDisposeSeconds}) {
        const bool anew = (id == kAtoHourSeconds && ended[kHour] != stamp[kHour]) ||
                          (id != kAtoDisposeSeconds && ended[kDay] != stamp[kDay]);
        EXPECT_GE(NVM_paramGetValue(id), anew ? 0u : 102u) << id;
        EXPECT_LE(NVM_paramGetValue(id), anew ? 6u : 106u) << id;
    }
    std::array<std::uint8_t, 7> last{};
    NVM_paramGet(ATO_LAST_TIME, last.data());
    EXPECT_EQ(last[5], stamp[5]);
    EXPECT_NE(last, (std::array<std::uint8_t, 7>{})) << "the time of this top-off";
}

TEST_F(FilterBoardObjectTest, ABoardSilentToThePollRaisesE64OnceThePollGivesUp)
{
    make_fryer({kBoard});
    ASSERT_NO_FATAL_FAILURE(start_recorded([&] { board().set_poll_answered(false); }));
    ASSERT_TRUE(wait_home(kBoard));
    // The configuration and 31 repeats two seconds apart, then E64.
    ASSERT_TRUE(wait_until([&] { return traced("filter board not found"); }, WAIT_MS));
    // Counted as the board heard them: the last may still be on its way.
    const auto polls = [&] {
        std::size_t n = 0;
        for (const can_frame& f : board().received())
            n += (f.can_id & CAN_SFF_MASK) == kSystemConfigId + kBoard ? 1 : 0;
        return n;
    };
    EXPECT_TRUE(wait_until([&] { return polls() >= 32; }, WAIT_MS));
    EXPECT_EQ(polls(), 32u);
    EXPECT_TRUE(wait_until([&] { return traced("ERROR CODE:64 ACTIVE"); }, WAIT_MS));
}

// The system error pop-up's title for a duplicate board number.
constexpr std::uint16_t kDuplicateIdTitle = 1004;
constexpr std::uint16_t kSelectVatIdText = 1190;

TEST_F(FilterBoardObjectTest, AnotherBoardWithThisNumberMakesThisADuplicateUnitThatSendsNoStatus)
{
    make_fryer({kBoard});
    ASSERT_NO_FATAL_FAILURE(start_recorded());
    // The announcement; another board with node 0 answers it at once.
    ASSERT_TRUE(recorder().wait_for(kDuplicateId, START_MS));
    ASSERT_TRUE(recorder().send(kSystemConfigId + kBoard, {0, 0, 0, 0}));
    ASSERT_TRUE(wait_until([&] { return traced("Duplicate unit found"); }, WAIT_MS));
    EXPECT_TRUE(wait_until([&] { return traced("system error popup 22"); }, WAIT_MS));
    // The duplicate-id pop-up over the home screen.
    ASSERT_TRUE(wait_screen(kBoard, text_in(LANGUAGE_ENGLISH, kDuplicateIdTitle)));
    // No periodic status from here on.
    pass_fryer_time(2000);
    const std::size_t statuses = recorder().count(kValveStatusId);
    pass_fryer_time(5000);
    EXPECT_EQ(recorder().count(kValveStatusId), statuses);
    EXPECT_FALSE(traced("filter board present")) << "no poll after";
    // By now its button leads to the board-number set-up, and the pop-up goes.
    const std::string select = text_in(LANGUAGE_ENGLISH, kSelectVatIdText);
    ASSERT_TRUE(wait_screen(kBoard, select));
    int x = 0, y = 0;
    ASSERT_TRUE(centre_of(kBoard, select, x, y));
    tap(kBoard, x, y);
    EXPECT_TRUE(wait_until([&] { return !shows(kBoard, text_in(LANGUAGE_ENGLISH, kDuplicateIdTitle)); }, WAIT_MS));
}

}  // namespace
}  // namespace system_test
