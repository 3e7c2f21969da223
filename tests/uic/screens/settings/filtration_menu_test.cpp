// The vat selection and the filtration menu: which rows a vat may start
// under each rule, the labels, the pages and their arrows, the four purposes
// of the vat selection, and pictures of both screens.

#include "stats_fixture.h"

#include "params/param_db.h"
#include "params/param_ids.h"
#include "screens/settings/diagnostics/component_check.h"
#include "screens/settings/filtration/filtration_menu.h"
#include "ui/app_flags.h"
#include "ui/header_bar.h"
#include "ui/screen_router.h"
#include "ui/ui_text.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <set>
#include <string>

namespace {

// The rows of every page together. enabled_rows() asks only about these, so a row added to the
// menu but not here would go unchecked.
constexpr std::array<int, 14> kAllRows = {
    FILTER_MENU_QUICK_ID,      FILTER_MENU_CLEAN_FILTER_ID, FILTER_MENU_CLEAN_FILTER_OQS_ID, FILTER_MENU_DISPOSE_ID,
    FILTER_MENU_ADVANCED_ID,   FILTER_MENU_NIGHT_ID,        FILTER_MENU_OQS_FILTER_ID,       FILTER_MENU_FILL_PAN_ID,
    FILTER_MENU_FILL_BULK_ID,  FILTER_MENU_PAN_TO_WASTE_ID, FILTER_MENU_DRAIN_ID,            FILTER_MENU_CLEAN_ID,
    FILTER_MENU_POLISH_ID,     FILTER_MENU_TOP_OFF_ID,
};

// Asks the rule with the facts passed in, without a screen or stored parameters. A set makes the
// comparison independent of row order and prints exactly which rows differ.
std::set<int> enabled_rows(const FiltrationMenuFacts& f)
{
    std::set<int> out;
    for (int id : kAllRows) {
        if (gFiltrationMenu_RowEnabledFor(f, id) != 0) out.insert(id);
    }
    return out;
}

// Lets a case name just its greyed rows. A row added to kAllRows is then expected to be enabled in
// each of these cases until it is listed.
std::set<int> all_but(std::initializer_list<int> off)
{
    std::set<int> out(kAllRows.begin(), kAllRows.end());
    for (int id : off) out.erase(id);
    return out;
}

// A hot vat of a fryer that may filter: vat 1 cooking at 350 F, the sensor on.
FiltrationMenuFacts hot_vat()
{
    // The states are by vat: vat 0 is off (0) and vat 1 cooks (3). Waste oil type 1 matters,
    // because 0, 2 and 3 each grey the pan-to-waste row.
    FiltrationMenuFacts f;
    f.state = {0, 3};
    f.vat = 1;
    f.oil_temp_f = 350;
    f.oqs_enabled = true;
    f.waste_oil_type = 1;
    return f;
}

class FiltrationMenuTest : public StatsTest {
protected:
    void SetUp() override
    {
        StatsTest::SetUp();
        gFiltrationMenu_Reset();
        gComponentCheck_Reset();
        // An owner of 7 leaves rows free to start, as the DISPOSE check further down shows, while
        // the rule cases grey every row for owner 2.
        set_param(VALVE_OWNER_NODE, 7);
    }
    void TearDown() override
    {
        // Demo mode is turned on by one test and changes which rows are enabled, so it is switched
        // off here even if that test fails half way.
        setDemoMode(0);
        StatsTest::TearDown();
    }
};

TEST(FiltrationMenuRows, EachRuleEnablesTheRowsItShould)
{
    using F = FiltrationMenuFacts;
    // Short names keep each case on one line. D appears in no list, because wherever it is enabled
    // the case is written with all_but(); the (void)D below keeps the compiler from calling it
    // unused.
    constexpr int Q = FILTER_MENU_QUICK_ID, CF = FILTER_MENU_CLEAN_FILTER_ID, CFO = FILTER_MENU_CLEAN_FILTER_OQS_ID,
                  D = FILTER_MENU_DISPOSE_ID, A = FILTER_MENU_ADVANCED_ID, N = FILTER_MENU_NIGHT_ID,
                  O = FILTER_MENU_OQS_FILTER_ID, FP = FILTER_MENU_FILL_PAN_ID, FB = FILTER_MENU_FILL_BULK_ID,
                  PW = FILTER_MENU_PAN_TO_WASTE_ID, DR = FILTER_MENU_DRAIN_ID, C = FILTER_MENU_CLEAN_ID,
                  P = FILTER_MENU_POLISH_ID, T = FILTER_MENU_TOP_OFF_ID;
    struct Case {
        const char* name;
        std::function<void(F&)> change;
        std::set<int> enabled;
    };
    // The limit is 310 F inclusive: 309 greys six more rows, while state 12 lifts the limit even
    // at 200 F. FILL PAN needs the vat off, and FILL BULK needs oil system type 2 as well.
    // Filtering in either vat leaves only CLEAN, and the faults leave nothing.
    const std::vector<Case> cases = {
        {"hot vat", [](F&) {}, all_but({FB, FP})},
        {"oil at 309 F", [](F& f) { f.oil_temp_f = 309; }, all_but({Q, CF, CFO, P, N, O, FB, FP})},
        {"oil at 310 F", [](F& f) { f.oil_temp_f = 310; }, all_but({FB, FP})},
        {"cold but melting (12)", [](F& f) { f.oil_temp_f = 200, f.state[1] = 12; }, all_but({FB, FP})},
        {"drained (7)", [](F& f) { f.state[1] = 7; }, all_but({Q, CF, CFO, P, N, O, T, FB, FP})},
        {"valve board's vat flag", [](F& f) { f.vib_vat_flag = true; }, all_but({T, Q, P, N, O, FB, FP})},
        {"waste type 0", [](F& f) { f.waste_oil_type = 0; }, all_but({FB, FP, PW})},
        {"waste type 2", [](F& f) { f.waste_oil_type = 2; }, all_but({FB, FP, PW})},
        {"waste type 3", [](F& f) { f.waste_oil_type = 3; }, all_but({FB, FP, PW})},
        {"vat off", [](F& f) { f.state[1] = 0; }, all_but({T, Q, N, P, O, FB})},
        {"vat off, bulk oil", [](F& f) { f.state[1] = 0, f.oil_system_type = 2; }, all_but({T, Q, N, P, O})},
        // OQS - FILTER then follows QUICK FILTER, which is greyed.
        {"other vat filtering (8)", [](F& f) { f.state[0] = 8; }, {C}},
        {"this vat filtering (8)", [](F& f) { f.state[1] = 8; }, {C}},
        {"cleaning (10)", [](F& f) { f.state[1] = 10; }, {}},
        {"valve board busy", [](F& f) { f.vib_busy = true; }, {}},
        {"duplicate unit", [](F& f) { f.duplicate = true; }, {}},
        {"oil sensor failed", [](F& f) { f.sensor_failed = true; }, {}},
        {"valves held by node 2", [](F& f) { f.valve_owner = 2; }, {}},
        {"filter board missing", [](F& f) { f.fib_missing = true; }, {}},
        {"pump error", [](F& f) { f.system_error = true; }, {}},
        {"aux flag", [](F& f) { f.aux = true; }, {}},
        {"sensor not enabled", [](F& f) { f.oqs_enabled = false; }, all_but({FB, FP, O})},
        {"comm fail", [](F& f) { f.comm_fail = true; }, {}},
        {"comm fail, sensor on, vat off", [](F& f) { f.comm_fail = true, f.state[1] = 0; }, {}},
        {"demo", [](F& f) { f.demo = true; }, {Q, A, N, O, DR}},
        {"demo, vat off", [](F& f) { f.demo = true, f.state[1] = 0; }, {A, FP, DR}},
    };
    for (const Case& c : cases) {
        // A fresh hot vat for each case, so that one case's change does not carry into the next.
        F f = hot_vat();
        c.change(f);
        EXPECT_EQ(enabled_rows(f), c.enabled) << c.name;
    }
    (void)D;
}

TEST_F(FiltrationMenuTest, LabelsFollowTheCustomerAndCleaningTypes)
{
    struct Case {
        std::uint32_t customer;
        std::uint32_t clean;
        std::array<std::uint16_t, 4> texts;  // quick, clean and filter, with OQS, clean
    };
    // The customer type picks the first three texts and the cleaning type the fourth. Case 1/5
    // shows they are independent: it has customer 1's labels with text 50, which case 2/2 also
    // gets.
    constexpr std::array<Case, 4> cases = {{
        {0, 0, {29, 343, 765, 106}},
        {1, 1, {1118, 1133, 1129, 1119}},
        {2, 2, {29, 343, 765, 50}},
        {1, 5, {1118, 1133, 1129, 50}},
    }};
    for (const Case& c : cases) {
        set_param(CUSTOMER_TYPE, c.customer);
        set_param(CLEAN_TYPE, c.clean);
        const std::array<int, 4> ids = {FILTER_MENU_QUICK_ID, FILTER_MENU_CLEAN_FILTER_ID,
                                        FILTER_MENU_CLEAN_FILTER_OQS_ID, FILTER_MENU_CLEAN_ID};
        for (std::size_t i = 0; i < ids.size(); ++i)
            EXPECT_EQ(gFiltrationMenu_RowText(ids[i]), c.texts[i]) << c.customer << "/" << c.clean << " row " << ids[i];
    }
    set_param(CUSTOMER_TYPE, 1);
    // With the sensor setting at 0 the menu opens on the page whose clean-and-filter row is the
    // one without OQS, text 1133. It must be set before gFiltrationMenu_Prepare(), which chooses
    // the page.
    set_param(OQS_ENABLE, 0);
    gFiltrationMenu_Prepare();
    go(SCREEN_FILTRATION_MENU);
    EXPECT_TRUE(drawn(UI_GetText(1118)));
    EXPECT_TRUE(drawn(UI_GetText(1133)));
}

TEST_F(FiltrationMenuTest, TheSensorSettingChoosesTheFirstPageAndTheArrowsMoveBetweenTheAdvancedPages)
{
    // Pairs of setting and first page: 1 and 3 open page 1, with the OQS row, and 0 and 2 open
    // page 2.
    constexpr std::array<std::pair<std::uint32_t, std::uint32_t>, 4> kFirst = {{{0, 2}, {1, 1}, {2, 2}, {3, 1}}};
    for (auto [oqs, page] : kFirst) {
        set_param(OQS_ENABLE, oqs);
        EXPECT_EQ(gFiltrationMenu_Prepare(), page) << "OQS_ENABLE " << oqs;
    }
    set_param(OQS_ENABLE, 1);
    gFiltrationMenu_Prepare();
    go(SCREEN_FILTRATION_MENU);
    EXPECT_NE(item(FILTER_MENU_CLEAN_FILTER_OQS_ID), 0);
    EXPECT_EQ(item(FILTER_MENU_CLEAN_FILTER_ID), 0);
    EXPECT_EQ(item(2118), 0) << "no arrow on the first page";
    EXPECT_EQ(item(2119), 0);

    tap_id(FILTER_MENU_ADVANCED_ID);
    EXPECT_EQ(gFiltrationMenu_GetPage(), 3u);
    EXPECT_NE(item(FILTER_MENU_NIGHT_ID), 0);
    EXPECT_EQ(item(2118), 0) << "page 3 offers only the down arrow";
    ASSERT_NE(item(2119), 0);

    tap_id(2119);
    EXPECT_EQ(gFiltrationMenu_GetPage(), 4u);
    EXPECT_NE(item(FILTER_MENU_POLISH_ID), 0);
    EXPECT_EQ(item(2119), 0) << "page 4 offers only the up arrow";
    ASSERT_NE(item(2118), 0);
    tap_id(2118);
    EXPECT_EQ(gFiltrationMenu_GetPage(), 3u);
    // Back to page 4 first, so that the page 3 read after returning can only come from a reset.
    tap_id(2119);

    // Leaving from page 4 and coming back without the header key shows page 3.
    go(SCREEN_HOME);
    go(SCREEN_FILTRATION_MENU);
    EXPECT_EQ(gFiltrationMenu_GetPage(), 3u);
}

TEST_F(FiltrationMenuTest, GreyedRowsIgnoreTouchesAndTheMenuDrawsEveryPage)
{
    fryer(true);
    set_param(OQS_ENABLE, 1);
    // The fryer must already be split: on a full one this call would choose vat 1.
    gVatSelect_SetVat(0);
    gFiltrationMenu_Prepare();
    go(SCREEN_FILTRATION_MENU);
    // Vat 0 is off and cold: QUICK FILTER is greyed.
    EXPECT_EQ(gFiltrationMenu_IsRowEnabled(FILTER_MENU_QUICK_ID), 0);
    EXPECT_EQ(gFiltrationMenu_IsRowEnabled(FILTER_MENU_DISPOSE_ID), 1);
    // Cleared just before the tap, so that the check for no request covers this touch alone.
    trace_.clear();
    tap_id(FILTER_MENU_QUICK_ID);
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_FILTRATION_MENU);
    EXPECT_FALSE(trace_.contains("filter request 3"));
    picture("filtration_menu_page1");
    set_param(OQS_ENABLE, 0);
    go(SCREEN_HOME);
    gFiltrationMenu_Prepare();
    go(SCREEN_FILTRATION_MENU);
    picture("filtration_menu_page2");
    // The advanced key leads to page 3 from page 2 as well as from page 1.
    tap_id(FILTER_MENU_ADVANCED_ID);
    picture("filtration_menu_page3");
    tap_id(2119);
    picture("filtration_menu_page4");
    // Coming back without gFiltrationMenu_Prepare() lands on page 3, so one press of the down
    // arrow reaches page 4. Vat 0 is off, which is the "demo, vat off" rule case: DRAIN may start
    // and CLEAN may not.
    setDemoMode(1);
    go(SCREEN_HOME);
    go(SCREEN_FILTRATION_MENU);
    tap_id(2119);
    EXPECT_EQ(gFiltrationMenu_IsRowEnabled(FILTER_MENU_DRAIN_ID), 1);
    EXPECT_EQ(gFiltrationMenu_IsRowEnabled(FILTER_MENU_CLEAN_ID), 0);
    picture("filtration_menu_page4_demo");
}

TEST_F(FiltrationMenuTest, AFullFryerAlwaysChoosesVatOne)
{
    fryer(false);
    gVatSelect_SetVat(0);
    EXPECT_EQ(gVatSelect_GetVat(), 1u);
    fryer(true);
    // Chosen again after the change to a split fryer, so the 0 read next comes from this call and
    // not from the earlier one.
    gVatSelect_SetVat(0);
    EXPECT_EQ(gVatSelect_GetVat(), 0u);
}

TEST_F(FiltrationMenuTest, TheVatSelectionServesItsFourPurposes)
{
    fryer(true);
    // 0 filtration: the menu for the vat pressed.
    gVatSelect_Purpose(VAT_SELECT_FILTRATION, 1);
    go(SCREEN_VAT_SELECT);
    EXPECT_TRUE(drawn(UI_GetText(485)));
    picture("vat_select_filtration");
    tap_id(VAT_SELECT_LEFT_ID);
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_FILTRATION_MENU);
    EXPECT_EQ(gVatSelect_GetVat(), 0u);

    // 1 high-limit test: the screen stays and the vat's UI machine is asked.
    gVatSelect_Purpose(VAT_SELECT_HI_LIMIT, 1);
    go(SCREEN_VAT_SELECT);
    EXPECT_TRUE(drawn(UI_GetText(488)));
    // The right vat is pressed because the filtration step above left vat 0 chosen; a press that
    // did nothing would show.
    tap_id(VAT_SELECT_RIGHT_ID);
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_VAT_SELECT);
    EXPECT_EQ(gVatSelect_GetVat(), 1u);

    // 2 energy saving: the vat's view state and the home screen.
    gVatSelect_Purpose(VAT_SELECT_ENERGY_SAVING, 1);
    go(SCREEN_VAT_SELECT);
    EXPECT_TRUE(drawn(UI_GetText(487)));
    tap_id(VAT_SELECT_RIGHT_ID);
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_HOME);
    EXPECT_EQ(NVM_paramGetValue(VAT_VIEW_STATE_RIGHT), 4u);

    // 3 component check: one request for the vat; a second press while it
    // waits does nothing.
    gVatSelect_Purpose(VAT_SELECT_COMPONENT_CHECK, 1);
    // Set before the screen opens, and for the right vat only, so the left key remains to be
    // pressed.
    set_param(OIL_LEVEL_SENSOR_FAILED_RIGHT, 1);
    go(SCREEN_VAT_SELECT);
    EXPECT_EQ(item(VAT_SELECT_RIGHT_ID), 0) << "the right vat's sensor failed: hidden";
    picture("vat_select_component_check");
    trace_.clear();
    tap_id(VAT_SELECT_LEFT_ID);
    EXPECT_EQ(gComponentCheck_IsRequestPending(), 1);
    EXPECT_EQ(trace_.count("filter request 16 vat 0 option 1"), 1);
    tap_id(VAT_SELECT_LEFT_ID);
    // The trace is not cleared between the two taps, so a count still at 1 proves the second sent
    // nothing while the first request was pending.
    EXPECT_EQ(trace_.count("filter request 16 vat 0 option 1"), 1);
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_VAT_SELECT);
}

TEST_F(FiltrationMenuTest, HiddenVatsAreNotDrawn)
{
    fryer(true);
    gVatSelect_Purpose(VAT_SELECT_FILTRATION, 1);
    // Hidden before the screen is opened. The right key is checked too, since hiding one vat must
    // leave the other selectable.
    gVatSelect_SetVatHidden(0, 1);
    go(SCREEN_VAT_SELECT);
    EXPECT_EQ(item(VAT_SELECT_LEFT_ID), 0);
    EXPECT_NE(item(VAT_SELECT_RIGHT_ID), 0);
    EXPECT_FALSE(drawn(UI_GetText(330)));
    picture("vat_select_left_hidden");
}

}  // namespace
