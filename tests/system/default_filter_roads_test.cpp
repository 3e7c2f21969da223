// The simulated fryer's filter board as it comes, no rule of a test's own:
// the roads a crew takes from the home header's filter key, touched on the
// panel, run to their ends. CLEAN AND FILTER WITH OQS ends with the vat
// off; QUICK FILTER gives the vat its lanes back. One table walks every row
// of the filtration menu and its advanced pages on a gas and an electric
// fryer: the touches and the texts on the way, and whether the vat ends on
// its lanes or off.
#include "pan_walk.h"
#include "quick_filter_walk.h"
#include "filterboard/filter_sequences.h"
#include "filterboard/roads.h"
#include "gateway/simulated_gateway.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "params/settings_files.h"
#include "system_fixture.h"

#include <optional>
#include <string>

namespace system_test {
namespace {

constexpr std::uint8_t kBoard = 0;
constexpr int kVatKeyX = 32;  // the vat's small power key beside a filtration's panel
constexpr int kVatKeyY = 345;
constexpr std::uint16_t kTextCleanAndFilterOqs = 765;
constexpr std::uint16_t kTextQuickFilterNow = 705;
constexpr std::uint32_t kErrorHistoryId = 0x10D + kBoard;  // a new error-history entry
constexpr std::size_t kErrorHistoryCode = 6;                 // its byte with the E-code
constexpr std::uint8_t kE91 = 91;
constexpr int kYesAboveLabel = 45;

class DefaultFilterRoadsTest : public QuickFilterWalk<SystemTest> {
protected:
    Press touch()
    {
        return [this](int x, int y) { tap(kBoard, x, y); };
    }
    // The fryer with its filter board's own rules, the oil-quality sensor
    // on (`oqs`), one product, its vat on and hot.
    // QUICK FILTER from the filtration menu, FILTER NOW, then YES until the
    // board has the basic automatic filtration's start.
    void start_quick_filter()
    {
        int x = 0, y = 0;
        ASSERT_NO_FATAL_FAILURE(open_quick_filter(kBoard, touch(), x, y));
        const std::string now = text_in(LANGUAGE_ENGLISH, kTextQuickFilterNow);
        ASSERT_TRUE(tap_until(kBoard, x, y, [&] { return shows(kBoard, now); }, WAIT_MS)) << screen_dump(kBoard);
        ASSERT_TRUE(centre_of(kBoard, "YES", x, y)) << screen_dump(kBoard);
        ASSERT_TRUE(tap_until(
            kBoard, x, y - kYesAboveLabel,
            [&] { return board_filter_requests(simfib::REQUEST_AUTO_BASIC, simfib::VALUE_START) > 0; }, WAIT_MS))
            << trace(kBoard);
    }

    void start_hot(bool oqs)
    {
        make_fryer({kBoard});
        program_lane_product(kBoard, QUICK_FILTER_PRODUCT, 60, 350);
        load_settings(kBoard);
        NVM_paramSetValue(OQS_ENABLE, oqs ? 1 : 0);
        NVM_paramSetValue(ENERGY_TYPE, 1);
        NVM_paramSetValue(ATO_ENABLE, 0);
        NVM_flushDirtyGroups();
        start();
        ASSERT_TRUE(wait_home(kBoard));
        ASSERT_TRUE(filter_board_found(kBoard));
        ASSERT_NO_FATAL_FAILURE(cook_hot(kBoard, {}, touch()));
    }
};

TEST_F(DefaultFilterRoadsTest, CleanAndFilterWithOilQualityRunsToTheVatOff)
{
    ASSERT_NO_FATAL_FAILURE(start_hot(true));
    ASSERT_NO_FATAL_FAILURE(maintenance_walk(kBoard, touch(), kTextCleanAndFilterOqs));
    EXPECT_EQ(board_filter_requests(simfib::REQUEST_MAINTENANCE_OQS_BASIC, simfib::VALUE_START), 1u)
        << "the factory's basic automatic filter asks for the basic kind";
    ASSERT_NO_FATAL_FAILURE(maintenance_rest_walk(kBoard, touch()));
    EXPECT_TRUE(wait_home(kBoard, WAIT_MS)) << "the vat's powered-off view";
}

TEST_F(DefaultFilterRoadsTest, QuickFilterRunsToTheVatsLanes)
{
    ASSERT_NO_FATAL_FAILURE(start_hot(false));
    std::size_t mark = shown_mark(kBoard);
    ASSERT_NO_FATAL_FAILURE(start_quick_filter());
    ASSERT_TRUE(wait_screen(kBoard, "START FILTRATION")) << trace(kBoard);
    // From the screen's log: the board's draining step may come and go
    // between two looks at the screen.
    const auto draining = [&] { return wait_shown(kBoard, mark, is_draining, 0); };
    ASSERT_TRUE(tap_until(kBoard, 0, 0, draining, WAIT_MS, [&] { tap(kBoard, 300, 340); })) << trace(kBoard);
    ASSERT_TRUE(wait_traced(kBoard, "filtration 19 vat 1 ends", WAIT_MS * 2)) << trace(kBoard);
    EXPECT_TRUE(wait_screen(kBoard, QUICK_FILTER_PRODUCT)) << screen_dump(kBoard);
    EXPECT_FALSE(shows(kBoard, "FILLING"));
    EXPECT_EQ(fryer().filter_board()->given_up(), 0u) << "every message of the board acknowledged";
}

// A filter board that falls silent once the filtration has started leaves
// the panel waiting on it: the vat's power key, shown on the filtration's
// panel, is the crew's way out; the vat goes off and its view home.
TEST_F(DefaultFilterRoadsTest, AQuickFilterWhoseBoardFallsSilentEndsByTheVatsPowerKey)
{
    ASSERT_NO_FATAL_FAILURE(start_hot(false));
    ASSERT_NO_FATAL_FAILURE(start_quick_filter());
    ASSERT_TRUE(wait_screen(kBoard, "START FILTRATION")) << trace(kBoard);
    fryer().filter_board()->set_talking(false);
    const std::function<bool()> stopped = [&] { return wait_traced(kBoard, "stopped by the power key", 0); };
    ASSERT_TRUE(tap_until(kBoard, kVatKeyX, kVatKeyY, stopped, WAIT_MS)) << screen_dump(kBoard) << trace(kBoard);
    EXPECT_TRUE(wait_home(kBoard, WAIT_MS)) << screen_dump(kBoard);
    fryer().filter_board()->set_talking(true);
}

// A fryer without its IO board: QUICK FILTER's reservation is taken, but its
// start gets the IO board's error from the filter board, and the panel
// raises E91 (filtration and top-off disabled) instead of filtering: the
// error goes into its history, which it announces on the bus. (The pop-up
// that follows depends on whether the vat is already off when the error
// comes, which the filtration's own end decides.)
TEST_F(DefaultFilterRoadsTest, WithoutTheIoBoardQuickFilterRaisesE91)
{
    no_io_board_ = true;
    ASSERT_NO_FATAL_FAILURE(start_hot(false));
    ASSERT_EQ(fryer().io_board(), nullptr);
    BusRecorder bus(fryer().bus_path());
    ASSERT_TRUE(bus.connected());
    const auto e91_entries = [&] {
        std::size_t n = 0;
        for (const can_frame& f : bus.frames())
            n += (f.can_id & CAN_SFF_MASK) == kErrorHistoryId && f.data[kErrorHistoryCode] == kE91;
        return n;
    };
    int x = 0, y = 0;
    ASSERT_NO_FATAL_FAILURE(open_quick_filter(kBoard, touch(), x, y));
    const std::string now = text_in(LANGUAGE_ENGLISH, kTextQuickFilterNow);
    ASSERT_TRUE(tap_until(kBoard, x, y, [&] { return shows(kBoard, now); }, WAIT_MS)) << screen_dump(kBoard);
    EXPECT_EQ(e91_entries(), 0u);
    ASSERT_TRUE(centre_of(kBoard, "YES", x, y)) << screen_dump(kBoard);
    ASSERT_TRUE(tap_until(
        kBoard, x, y - kYesAboveLabel,
        [&] { return board_filter_requests(simfib::REQUEST_AUTO_BASIC, simfib::VALUE_START) > 0; }, WAIT_MS))
        << trace(kBoard);
    EXPECT_TRUE(wait_traced(kBoard, "WHICH_ERROR_IOB_MISSING")) << "the error taken during the filtration";
    EXPECT_TRUE(wait_until([&] { return e91_entries() == 1; }, WAIT_MS)) << trace(kBoard);
    EXPECT_FALSE(shows(kBoard, "DRAINING"));
    EXPECT_EQ(fryer().filter_board()->sent_count(simfib::VALVE_REQUEST_ID), 0u) << "no valve asked to move";
    EXPECT_TRUE(wait_until([&] { return fryer().filter_board()->unacknowledged() == 0; }, WAIT_MS));
    EXPECT_EQ(fryer().filter_board()->given_up(), 0u) << "the error and the refusal acknowledged";
}

// Every row of the filtration menu walked by touches on its default board,
// from the vat it needs (hot and frying, or off), to its end: the vat's
// lanes back, or the vat off.
enum class Do : std::uint8_t {
    yes,     // the vat view's YES under a question, pressed until it goes
    no,      // the same with NO
    key,     // a start key at (x, y), pressed until its text goes
    shown,   // a text the road shows on its way
    pan_out, // the crew pulls the filter pan
    hold,    // the PRESS AND HOLD control held (ms in x)
    tap,     // a key with its label, pressed until the label goes
};
struct Step {
    Do what;
    const char* text = "";
    int x = 0;
    int y = 0;
};
enum class End : std::uint8_t { lanes, off };
struct MenuRoad {
    const char* name;
    std::uint16_t row;      // the row's text
    bool advanced;          // on the advanced pages
    bool hot;               // the vat on and hot first (else off)
    std::uint8_t oil_system;  // OIL_SYSTEM_TYPE (2: bulk supply)
    std::uint8_t waste;       // WASTE_OIL_TYPE (1: bulk tank)
    std::uint8_t oqs;         // OQS_ENABLE
    std::vector<Step> steps;
    End end;
    // The gateway's filter-system parameters when not the fryer's own.
    std::optional<simgateway::FilterSystem> filter_system{};
};

constexpr int kAutoStartX = 300;  // an automatic filtration view's start key
constexpr int kAutoStartY = 340;

const std::vector<MenuRoad>& menu_roads()
{
    // The basic automatic filter (the factory's, and always an electric
    // fryer's) asks for no sensor cleaning.
    const std::vector<Step> clean_and_filter{
        {Do::yes, "CLEAN NOW ?"}, {Do::yes, "SKIM DEBRIS FROM VAT"}, {Do::yes, "WEAR PROTECTIVE GLOVES"},
        {Do::key, "START FILTRATION", MAINTENANCE_START_X, MAINTENANCE_START_Y}, {Do::shown, "DRAINING"},
        {Do::yes, "SCRUB INSIDE VAT"}, {Do::no, "FLUSH AGAIN ?"}, {Do::no, "RINSE AGAIN?"},
        {Do::shown, "IS FRY POT FULL OF OIL ?"}};
    static const std::vector<MenuRoad> roads{
        {"QuickFilter", 29, false, true, 0, 0, 0,
         {{Do::yes, "QUICK FILTER NOW?"}, {Do::key, "START FILTRATION", kAutoStartX, kAutoStartY}, {Do::shown, "FILLING"}},
         End::lanes},
        {"CleanAndFilter", 343, false, true, 0, 0, 0,
         clean_and_filter,
         End::off},
        {"CleanAndFilterWithOilQuality", 765, false, true, 0, 0, 1,
         clean_and_filter,
         End::off},
        {"Dispose", 1001, false, false, 0, 0, 0,
         {{Do::yes, "DISPOSE NOW ?"}, {Do::pan_out}, {Do::yes, "IS FILTER PAN EMPTY?"},
          {Do::yes, "IS DISPOSE UNIT IN PLACE?"}, {Do::key, "START DISPOSE", DISPOSE_START_X, DISPOSE_START_Y},
          {Do::yes, "IS FRYPOT EMPTY ?"}, {Do::yes, "SCRUB FRYPOT COMPLETE ?"}, {Do::yes, "REMOVE DISPOSAL UNIT"},
          {Do::yes, "MANUALLY FILL VAT"}},
         End::off},
        // With a bulk oil supply the disposal ends filling the vat from bulk;
        // the pan is still out (the disposal unit stood in its place).
        {"DisposeAndFillFromBulk", 1001, false, false, 2, 0, 0,
         {{Do::yes, "DISPOSE NOW ?"}, {Do::pan_out}, {Do::yes, "IS FILTER PAN EMPTY?"},
          {Do::yes, "IS DISPOSE UNIT IN PLACE?"}, {Do::key, "START DISPOSE", DISPOSE_START_X, DISPOSE_START_Y},
          {Do::yes, "IS FRYPOT EMPTY ?"}, {Do::yes, "SCRUB FRYPOT COMPLETE ?"}, {Do::yes, "REMOVE DISPOSAL UNIT"},
          {Do::yes, "FILL VAT FROM BULK?"}, {Do::hold, "PRESS\\nAND\\nHOLD", 2500}, {Do::no, "CONTINUE FILLING?"}},
         End::off},
        {"NightFilter", 1153, true, true, 0, 0, 0,
         {{Do::yes, "NIGHT FILTER NOW?"}, {Do::key, "START FILTRATION", kAutoStartX, kAutoStartY}, {Do::shown, "FILLING"}},
         End::off},
        // A filter board that does not filter by itself: the crew waits.
        {"NightFilterWaiting", 1153, true, true, 0, 0, 0,
         {{Do::yes, "POWER ON AND WAIT FOR FILTER?"}, {Do::tap, "CANCEL"}},
         End::lanes, simgateway::FilterSystem{0, 0, 0, 0}},
        {"OilQualityFilter", 799, true, true, 0, 0, 1,
         {{Do::yes, "OQS FILTER NOW ?"}, {Do::key, "START FILTRATION", kAutoStartX, kAutoStartY},
          {Do::shown, "MEASURING OIL QUALITY"}, {Do::yes, "TPM VALUE -"}},
         End::lanes},
        {"FillFromBulk", 219, true, false, 2, 0, 0,
         {{Do::yes, "FILL VAT FROM BULK?"}, {Do::hold, "PRESS\\nAND\\nHOLD", 2500}, {Do::no, "CONTINUE FILLING?"}},
         End::off},
        {"PanToWaste", 403, true, false, 0, 1, 0,
         {{Do::yes, "PAN TO WASTE?"}, {Do::yes, "BULK TANK FULL ?"}},
         End::off},
        {"DrainToPan", 131, true, false, 0, 0, 0,
         {{Do::yes, DRAIN_NOW}, {Do::key, START_DRAINING, DRAIN_START_X, DRAIN_START_Y}, {Do::shown, "DRAINING"},
          {Do::yes, DRAIN_VAT_EMPTY}, {Do::yes, FILL_FROM_PAN}, {Do::yes, "IS FRY POT FULL OF OIL?"}},
         End::off},
        {"FillFromPan", 221, true, false, 0, 0, 0,
         {{Do::yes, FILL_FROM_PAN}, {Do::yes, "IS FRY POT FULL OF OIL?"}},
         End::off},
        {"Polish", 638, true, true, 0, 0, 0,
         {{Do::yes, "POLISH ?"}, {Do::key, "START POLISH", kAutoStartX, kAutoStartY}, {Do::shown, "POLISHING"}},
         End::lanes},
    };
    return roads;
}

struct RoadCase {
    const MenuRoad* road;
    std::uint8_t energy;  // ENERGY_TYPE: 0 gas, 1 electric
};

class FilterMenuRoadsTest : public DefaultFilterRoadsTest, public ::testing::WithParamInterface<RoadCase> {
protected:
    std::size_t mark_ = 0;  // the screen's log read up to here
    void step(const Step& s)
    {
        const Press press = touch();
        switch (s.what) {
        case Do::yes:
        case Do::no:
            ASSERT_TRUE(answer(kBoard, s.what == Do::yes ? "YES" : "NO", s.text, press))
                << s.text << "\n" << screen_dump(kBoard);
            return;
        case Do::shown:
            // From the screen's log: a step of the board may come and go
            // between two looks at the screen.
            ASSERT_TRUE(wait_shown(kBoard, mark_, s.text)) << s.text << "\n" << screen_dump(kBoard);
            return;
        case Do::pan_out:
            fryer().filter_board()->set_pan_out(true);
            return;
        case Do::key:
        case Do::hold:
        case Do::tap: {
            ASSERT_TRUE(wait_screen(kBoard, s.text)) << s.text << "\n" << screen_dump(kBoard);
            int x = s.x, y = s.y;
            if (s.what != Do::key) {
                ASSERT_TRUE(centre_of(kBoard, s.text, x, y));
            }
            if (s.what == Do::hold) {
                hold(kBoard, x, y, s.x);
            } else {
                ASSERT_TRUE(tap_until(kBoard, x, y, [&] { return !shows(kBoard, s.text); }, WAIT_MS)) << s.text;
            }
            return;
        }
        }
    }
};

TEST_P(FilterMenuRoadsTest, RunsToItsEnd)
{
    const MenuRoad& road = *GetParam().road;
    make_fryer({kBoard}, 20.0);
    program_lane_product(kBoard, QUICK_FILTER_PRODUCT, 60, 350);
    load_settings(kBoard);
    NVM_paramSetValue(ENERGY_TYPE, GetParam().energy);
    NVM_paramSetValue(OQS_ENABLE, road.oqs);
    NVM_paramSetValue(ATO_ENABLE, 0);
    NVM_paramSetValue(OIL_SYSTEM_TYPE, road.oil_system);
    NVM_paramSetValue(WASTE_OIL_TYPE, road.waste);
    NVM_flushDirtyGroups();
    start();
    if (road.filter_system) {
        fryer().gateway().set_filter_system(*road.filter_system);
    }
    ASSERT_TRUE(wait_home(kBoard));
    ASSERT_TRUE(filter_board_found(kBoard));
    if (road.hot) {
        ASSERT_NO_FATAL_FAILURE(cook_hot(kBoard, {}, touch()));
    }
    open_filter_menu(kBoard, touch());
    const std::string row = text_in(LANGUAGE_ENGLISH, road.row);
    if (road.advanced) {
        ASSERT_NO_FATAL_FAILURE(press_row(kBoard, touch(), text_in(LANGUAGE_ENGLISH, TEXT_ADVANCED_FILTER)));
        ASSERT_TRUE(wait_screen(kBoard, text_in(LANGUAGE_ENGLISH, TEXT_FILL_FROM_BULK)));
        if (!shows(kBoard, row)) {
            ASSERT_TRUE(tap_for(kBoard, LIST_DOWN_X, LIST_DOWN_Y, row));
        }
    }
    // The row stays grey until the oil is hot enough to filter.
    int x = 0, y = 0;
    ASSERT_TRUE(wait_screen(kBoard, row));
    ASSERT_TRUE(centre_of(kBoard, row, x, y));
    mark_ = shown_mark(kBoard);
    ASSERT_TRUE(tap_until(kBoard, x, y, [&] { return !shows(kBoard, row); }, WAIT_MS)) << screen_dump(kBoard);
    for (const Step& s : road.steps) {
        ASSERT_NO_FATAL_FAILURE(step(s));
    }
    if (road.end == End::off) {
        EXPECT_TRUE(wait_home(kBoard, WAIT_MS)) << "the vat's powered-off view\n" << screen_dump(kBoard);
    } else {
        EXPECT_TRUE(wait_until([&] { return shows(kBoard, QUICK_FILTER_PRODUCT) && !shows(kBoard, text_in(LANGUAGE_ENGLISH, TEXT_POWER_OFF)); }, WAIT_MS))
            << "the vat's lanes\n" << screen_dump(kBoard);
    }
    EXPECT_EQ(fryer().filter_board()->given_up(), 0u) << "every message of the board acknowledged";
}

std::vector<RoadCase> road_cases()
{
    std::vector<RoadCase> cases;
    for (const MenuRoad& r : menu_roads())
        for (const std::uint8_t energy : {0, 1})
            cases.push_back({&r, energy});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Rows, FilterMenuRoadsTest, ::testing::ValuesIn(road_cases()),
                         [](const ::testing::TestParamInfo<RoadCase>& i) {
                             return std::string(i.param.road->name) + (i.param.energy == 0 ? "Gas" : "Electric");
                         });

}  // namespace
}  // namespace system_test
