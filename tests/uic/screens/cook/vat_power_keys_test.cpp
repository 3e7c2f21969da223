// The vat power keys: their visibility by the vat views and the panels'
// steps, the suppression flag, the nightly-filter decision on a clock set by
// hand with every readiness condition, and what a release does for each
// decision; with the filtration main machine running, the key as the way out
// of the filtration panels. Also the pictures of the vat's panels on the home
// screen.

#include "cook_fixture.h"

#include "control/clock/clock_ao.h"
#include "control/keys/key_events.h"
#include "can/fib_messages.h"
#include "control/boards/sib_registers.h"
#include "filtration/deep_clean/deep_clean.h"
#include "filtration/filter_main/filter_main.h"
#include "params/param_ids.h"
#include "screens/cook/vat_views/cook_vat_views.h"
#include "screens/cook/lanes/lane_config.h"
#include "screens/cook/lanes/lane_layout.h"
#include "screens/cook/vat_views/vat_power.h"
#include "screens/cook/vat_views/vat_sub_view.h"
#include "ui/gui_app.h"
#include "ui/popups.h"
#include "ui/screen_router.h"
#include "testkit/can_capture.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <optional>
#include <string>

namespace {

constexpr ParamId kNightlyDue = 604;
constexpr ParamId kNightlyOutcome = 605;
constexpr ParamId kLastNightly = 609;
constexpr std::uint8_t kFilterMainPrio = 17;
constexpr std::size_t kFilterMainQueue = 16;
constexpr std::uint32_t kFilterRequestId = 0x25;

class PowerKeysTest : public CookTest {
public:
    void right_vat(std::uint16_t tenths, std::uint8_t state) { vat_reading(1, tenths, 3500, state); }

protected:
    void start_fryer(bool split)
    {
        configure(split, split ? 1 : BASKET_CONFIG_ALL, 0);
        fill_library();
        start();
    }
    static void paint()
    {
        UI_InvalidateScreen();
        settle();
    }
    // The right (or only) vat ready to filter at night.
    void ready_fryer()
    {
        set_param(BASIC_AUTO_FILTER, 1);
        set_param(FILTER_SYSTEM_CODE, 10);
        vat_reading(1, 3500, 3500, VAT_STATE_READY);
    }
    // The last nightly filtration: hour, day, month, year since 2000.
    static void last_nightly(std::uint8_t hour, std::uint8_t day, std::uint8_t month, std::uint8_t year)
    {
        const std::array<std::uint8_t, 7> record = {0, 0, hour, day, month, year, 0};
        NVM_paramSet(kLastNightly, record.data());
    }
    static void now(std::uint8_t hour, std::uint8_t minute, std::uint8_t day, std::uint8_t month = 3)
    {
        RTC_getAO()->setClock(ClockRecord{0, minute, hour, day, month, 26, 3});
    }
    static void nightly(std::uint8_t hours, std::uint8_t minutes)
    {
        set_param(NIGHTLY_FILTER_REQUIRED, 1);
        set_param(kNightlyDue, 1);
        set_param(NIGHTLY_FILTER_TIME_HRS, hours);
        set_param(NIGHTLY_FILTER_TIME_MIN, minutes);
    }
    void release_key(std::uint32_t key)
    {
        paint();
        const WM_HWIN w = gPower_GetKey(key);
        ASSERT_NE(w, 0) << "no key " << key;
        tap_widget(w);
        settle();
    }
    // The filtration main machine started (once) and a filtration of the
    // kind on the vat reserved and accepted by the board.
    void filtration(std::uint32_t kind, std::uint32_t vat)
    {
        if (!filter_main_) {
            filter_main_.emplace();
            audio_fw_->start(*filter_main_, kFilterMainPrio, kFilterMainQueue);
            audio_fw_->settle();
        }
        static const QEvt kAccepted{FIB_REQUEST_ACCEPTED_SIG, 0, 0};
        FILTER_MAIN_request(kind, vat, 1);
        audio_fw_->settle();
        QF_publish_(&kAccepted);
        audio_fw_->settle();
        ASSERT_EQ(filter_main_->whichFilter(), kind);
    }

    // Outlives the framework, which the tear-down stops.
    std::optional<FilterMain> filter_main_;
};

TEST_F(PowerKeysTest, KeysShowByTheViewStateAndThePanelsSteps)
{
    start_fryer(false);
    struct Case {
        std::uint32_t view_state;
        std::uint8_t vat_state;
        std::uint32_t common_step;
        std::uint32_t hidden;
    };
    const Case cases[] = {
        {ngVAT_CookState, VAT_STATE_READY, 15, 0},
        {ngVAT_CookState, VAT_STATE_OFF, 15, 1},
        {ngVAT_MeltState, VAT_STATE_MELT, 15, 0},
        {ngVAT_PoweredOff, VAT_STATE_OFF, 15, 1},
        {ngVAT_CommonState, VAT_STATE_READY, 0, 0},
        {ngVAT_CommonState, VAT_STATE_READY, 1, 0},
        {ngVAT_CommonState, VAT_STATE_READY, 4, 1},
        {ngVAT_AFState, VAT_STATE_READY, 15, 1},
        {ngVAT_MFState, VAT_STATE_READY, 15, 1},
        {ngVAT_MTOState, VAT_STATE_READY, 15, 1},
        {ngVAT_DCState, VAT_STATE_READY, 15, 1},
        {ngVAT_FiltrationErrorState, VAT_STATE_READY, 15, 1},
    };
    for (const Case& c : cases) {
        vat_reading(1, 3500, 3500, c.vat_state);
        gCookVATSpecific_SetVATState(0, c.view_state);
        gCookVATSpecific_Common_SetStepOnly(1, c.common_step);
        paint();
        EXPECT_EQ(gPower_IsKeyHidden(0), c.hidden) << c.view_state << " vat " << int(c.vat_state) << " step " << c.common_step;
    }
    // The vat manager's alert flag hides it too.
    vat_reading(1, 3500, 3500, VAT_STATE_READY);
    gCookVATSpecific_SetVATState(0, ngVAT_CookState);
    VAT_alertFlagSet(VAT_getAO(1));
    paint();
    EXPECT_EQ(gPower_IsKeyHidden(0), 1u);
}

TEST_F(PowerKeysTest, ASplitFryerKeepsAKeyThroughSomePromptSteps)
{
    start_fryer(true);
    vat_reading(0, 3500, 3500, VAT_STATE_READY);
    vat_reading(1, 3500, 3500, VAT_STATE_READY);
    view_cook(0);
    view_cook(1);
    paint();
    EXPECT_EQ(gPower_IsKeyHidden(0), 0u);
    EXPECT_EQ(gPower_IsKeyHidden(1), 0u);
    EXPECT_NE(gPower_GetKey(1), 0);
    // A common step without the key keeps the key as it was on a split fryer.
    gCookVATSpecific_Common_SetState(1, 4);
    paint();
    EXPECT_EQ(gPower_IsKeyHidden(1), 0u);
    // Manual top-off: hidden and deleted.
    gCookVATSpecific_SetVATState(0, ngVAT_MTOState);
    paint();
    EXPECT_EQ(gPower_IsKeyHidden(0), 1u);
    EXPECT_EQ(gPower_GetKey(0), 0);
    // Deep clean: the key only while a boil-out runs past its first steps.
    gCookVATSpecific_SetDCState(1, 0);
    inBoilOut_r.store(1);
    paint();
    EXPECT_EQ(gPower_IsKeyHidden(1), 1u) << "deep-clean step 0";
    inBoilOut_r.store(0);
}

TEST_F(PowerKeysTest, AnErrorViewShowsTheKeyUnlessTheOneVatKeyIsSuppressed)
{
    start_fryer(false);
    vat_reading(1, 3500, 3500, VAT_STATE_OFF);
    UI_VatErrorViewRequest(1, 8, 1, 1);
    paint();
    EXPECT_EQ(gPower_IsKeyHidden(0), 0u) << "shown under an error view although the vat is off";
    UI_VatErrorViewRequest(1, 9, 1, 1);  // suppresses the one-vat key
    ASSERT_EQ(gPower_IsSuppressed(), 1);
    vat_reading(1, 3500, 3500, VAT_STATE_READY);
    paint();
    EXPECT_EQ(gPower_IsKeyHidden(0), 1u);
    // Building the views again (once no error view covers the vat) clears the flag.
    UI_VatErrorViewRequest(0, 9, 1, 0);
    UI_SwitchScreen(SCREEN_HOME);
    settle();
    EXPECT_EQ(gPower_IsSuppressed(), 0);
}

TEST_F(PowerKeysTest, WithoutTheNightlyFiltrationAReleaseSwitchesTheVatOff)
{
    start_fryer(false);
    vat_reading(1, 3500, 3500, VAT_STATE_READY);
    view_cook(1);
    published_keys();
    release_key(0);
    EXPECT_EQ(published_keys(), (std::vector<std::uint32_t>{KEY_VAT_RIGHT}));
    EXPECT_EQ(gCookVATSpecific_GetVATState(0), ngVAT_PoweredOff);
    EXPECT_GE(key_clicks(), 1);
}

TEST_F(PowerKeysTest, DuringPromptsTheKeyAnswersTheFiltrationOrLeavesTheDeepClean)
{
    start_fryer(false);
    vat_reading(1, 3500, 3500, VAT_STATE_READY);
    view_cook(1);
    paint();
    // The one-vat key is not drawn in these steps: its release is sent by hand.
    const auto release_by_hand = [] {
        GUI_PID_STATE up{};
        WM_MESSAGE msg{};
        msg.MsgId = WM_TOUCH;
        msg.Data.p = &up;
        gPower_OnKey(&msg, 0);
    };
    gCookVATSpecific_SetVATState(0, ngVAT_AFState);
    release_by_hand();
    EXPECT_TRUE(trace_.contains("filter main signal 400")) << "vat 1's filter key";
    gCookVATSpecific_SetVATState(0, ngVAT_DCState);
    release_by_hand();
    EXPECT_TRUE(trace_.contains("deep clean exit signal 309")) << "vat 1's deep-clean exit";
}

// While a filtration holds a vat, each filtration panel of that vat shows its
// key; without a filtration, on the other vat of a split fryer and in the
// deep-clean view the panels' own rules stand (here: hidden).
TEST_F(PowerKeysTest, WhileAFiltrationHoldsTheVatEachFiltrationPanelShowsItsKey)
{
    start_fryer(true);
    vat_reading(0, 3500, 3500, VAT_STATE_READY);
    vat_reading(1, 3500, 3500, VAT_STATE_READY);
    const std::uint32_t panels[] = {
        ngVAT_DisposeState, ngVAT_DTPState, ngVAT_FillPanState, ngVAT_FillBulkState, ngVAT_BulkDisposeState,
        ngVAT_AFState,      ngVAT_MFState,  ngVAT_MTOState,     ngVAT_FiltrationErrorState,
    };
    using Hidden = std::array<std::uint32_t, 2>;
    const auto keys_in = [](std::uint32_t view_state) {
        gCookVATSpecific_SetVATState(0, view_state);
        gCookVATSpecific_SetVATState(1, view_state);
        paint();
        return Hidden{gPower_IsKeyHidden(0), gPower_IsKeyHidden(1)};
    };
    for (std::uint32_t s : panels)
        EXPECT_EQ(keys_in(s), (Hidden{1, 1})) << "no filtration, view " << s;
    filtration(WHICH_FILTER__DTP, 1);
    for (std::uint32_t s : panels) {
        EXPECT_EQ(keys_in(s), (Hidden{1, 0})) << "the right vat filtering, view " << s;
        EXPECT_NE(gPower_GetKey(1), 0) << "view " << s;
    }
    EXPECT_EQ(keys_in(ngVAT_DCState), (Hidden{1, 1})) << "the deep-clean view keeps its rule";
}

// On a service panel the key's release asks the filtration machine to stop
// (the nightly decision is not asked, no switch-off key is published): the
// board is told to stop the disposal, the vat's view goes home and the
// machine idles a second later.
TEST_F(PowerKeysTest, OnAServicePanelTheKeyStopsTheFiltrationAndTheVatGoesHome)
{
    CanCapture can;
    start_fryer(false);
    nightly(22, 30);
    vat_reading(1, 3500, 3500, VAT_STATE_READY);
    view_cook(1);
    filtration(WHICH_FILTER__DISPOSE, 1);
    gCookVATSpecific_SetVATState(0, ngVAT_DisposeState);
    published_keys();
    can.clear();
    release_key(0);
    audio_fw_->settle();
    const auto requests = can.frames(kFilterRequestId);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].data[1], WHICH_FILTER__DISPOSE);
    EXPECT_EQ(requests[0].data[2], 2) << "a stop";
    EXPECT_FALSE(trace_.contains("fryerStateToStartFilter"));
    EXPECT_TRUE(published_keys().empty());
    EXPECT_EQ(gCookVATSpecific_GetVATState(0), ngVAT_PoweredOff);
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_HOME);
    audio_fw_->tick(FILTER_START_DELAY_TICKS);
    EXPECT_EQ(filter_main_->whichFilter(), WHICH_FILTER__NONE);
    EXPECT_EQ(FILTER_MAIN_vatHeldGet(1), 0);
}

// A deep clean refilling its vat from bulk: the vat shows the fill-from-bulk
// panel, whose key, on the deep clean's vat only, shows and asks to leave the
// deep clean as on the deep-clean panel (no nightly decision, no switch-off,
// the panel stays).
struct DeepCleanFillCase {
    const char* name;
    bool split;
    std::uint32_t key;
    std::atomic<std::uint8_t>* boil_out;  // the deep-clean vat's flag
    const char* exit;                     // the exit request traced
};

const DeepCleanFillCase kDeepCleanFills[] = {
    {"OneVat", false, 0, &inBoilOut_r, "deep clean exit signal 309"},
    {"SplitRight", true, 1, &inBoilOut_r, "deep clean exit signal 309"},
    {"SplitLeft", true, 0, &inBoilOut_l, "deep clean exit signal 308"},
};

void PrintTo(const DeepCleanFillCase& c, std::ostream* os) { *os << c.name; }

class PowerKeysDeepCleanFillTest : public PowerKeysTest, public ::testing::WithParamInterface<DeepCleanFillCase> {
protected:
    ~PowerKeysDeepCleanFillTest() override
    {
        inBoilOut_l.store(0);
        inBoilOut_r.store(0);
    }
};

TEST_P(PowerKeysDeepCleanFillTest, TheFillFromBulkPanelsKeyAsksToLeaveTheDeepClean)
{
    const DeepCleanFillCase& c = GetParam();
    start_fryer(c.split);
    nightly(22, 30);  // elsewhere the release would ask the nightly decision first
    vat_reading(0, 3500, 3500, VAT_STATE_READY);
    vat_reading(1, 3500, 3500, VAT_STATE_READY);
    const std::uint32_t views = c.split ? 2 : 1;
    for (std::uint32_t v = 0; v < views; ++v) gCookVATSpecific_SetVATState(v, ngVAT_FillBulkState);
    paint();
    EXPECT_EQ(gPower_IsKeyHidden(c.key), 1u) << "no deep clean";
    c.boil_out->store(1);
    paint();
    EXPECT_EQ(gPower_IsKeyHidden(c.key), 0u);
    if (c.split) {
        EXPECT_EQ(gPower_IsKeyHidden(1 - c.key), 1u) << "the other vat has no deep clean";
    }
    published_keys();
    release_key(c.key);
    EXPECT_TRUE(trace_.contains(c.exit));
    EXPECT_FALSE(trace_.contains("fryerStateToStartFilter"));
    EXPECT_TRUE(published_keys().empty());
    EXPECT_EQ(gCookVATSpecific_GetVATState(c.key), ngVAT_FillBulkState);
}

INSTANTIATE_TEST_SUITE_P(Fryers, PowerKeysDeepCleanFillTest, ::testing::ValuesIn(kDeepCleanFills),
                         [](const ::testing::TestParamInfo<DeepCleanFillCase>& i) { return std::string(i.param.name); });

struct NightlyCase {
    const char* what;
    std::array<std::uint8_t, 4> last;  // hour, day, month, year
    std::array<std::uint8_t, 3> now;   // hour, minute, day (March 2026)
    std::uint32_t due;                 // parameter 604
    PowerKeyDecision expected;
};

TEST_F(PowerKeysTest, TheNightlyDecisionByTheLastFiltrationTheNightlyTimeAndTheClock)
{
    start_fryer(false);
    ready_fryer();
    const NightlyCase cases[] = {
        {"yesterday 21:00, now 23:00", {21, 9, 3, 26}, {23, 0, 10}, 1, POWER_KEY_FILTER_NOW},
        {"yesterday 21:00, now 22:00", {21, 9, 3, 26}, {22, 0, 10}, 1, POWER_KEY_NOT_DUE},
        {"yesterday 21:00, now 22:30", {21, 9, 3, 26}, {22, 30, 10}, 1, POWER_KEY_FILTER_NOW},
        {"today 23:00", {23, 10, 3, 26}, {23, 30, 10}, 1, POWER_KEY_NOT_DUE},
        {"today 20:00, now 22:45", {20, 10, 3, 26}, {22, 45, 10}, 1, POWER_KEY_FILTER_NOW},
        {"today 20:00, now 21:00", {20, 10, 3, 26}, {21, 0, 10}, 1, POWER_KEY_NOT_DUE},
        {"two days ago, early", {23, 8, 3, 26}, {8, 0, 10}, 1, POWER_KEY_FILTER_NOW},
        {"last month, early", {23, 28, 2, 26}, {8, 0, 1}, 1, POWER_KEY_FILTER_NOW},
        {"last year", {23, 31, 12, 25}, {8, 0, 10}, 1, POWER_KEY_FILTER_NOW},
        {"not due", {21, 9, 3, 26}, {23, 0, 10}, 0, POWER_KEY_NOT_DUE},
    };
    nightly(22, 30);
    for (const NightlyCase& c : cases) {
        last_nightly(c.last[0], c.last[1], c.last[2], c.last[3]);
        now(c.now[0], c.now[1], c.now[2]);
        set_param(kNightlyDue, c.due);
        EXPECT_EQ(ReadyForFilterPrompt(), c.expected) << c.what;
    }
}

TEST_F(PowerKeysTest, EachReadinessConditionAndTheAifCondition)
{
    start_fryer(false);
    nightly(22, 30);
    last_nightly(21, 9, 3, 26);
    now(23, 0, 10);
    struct Case {
        const char* what;
        void (*set)(PowerKeysTest&);
        PowerKeyDecision expected;
    };
    const Case cases[] = {
        {"ready", [](PowerKeysTest&) {}, POWER_KEY_FILTER_NOW},
        {"oil below 310 F", [](PowerKeysTest& t) { t.right_vat(3090, VAT_STATE_READY); }, POWER_KEY_NOT_READY},
        {"at 310 F", [](PowerKeysTest& t) { t.right_vat(3100, VAT_STATE_READY); }, POWER_KEY_FILTER_NOW},
        {"not on the home screen", [](PowerKeysTest&) { UI_SwitchScreen(SCREEN_MAIN_MENU); }, POWER_KEY_NOT_READY},
        {"vat manager state 7", [](PowerKeysTest& t) { t.right_vat(3500, 7); }, POWER_KEY_NOT_READY},
        {"vat manager off", [](PowerKeysTest& t) { t.right_vat(3500, VAT_STATE_OFF); }, POWER_KEY_NOT_READY},
        {"a filtration busy", [](PowerKeysTest&) { setFilterstatus(1); }, POWER_KEY_NOT_READY},
        {"aif code 0", [](PowerKeysTest&) { NVM_paramSetValue(FILTER_SYSTEM_CODE, 0); }, POWER_KEY_FILTER_WAIT},
        {"aif code 1, subcode 1",
         [](PowerKeysTest&) {
             NVM_paramSetValue(FILTER_SYSTEM_CODE, 1);
             NVM_paramSetValue(FILTER_SYSTEM_SUBCODE, 1);
         },
         POWER_KEY_FILTER_WAIT},
        {"aif code 1, subcode 0",
         [](PowerKeysTest&) {
             NVM_paramSetValue(FILTER_SYSTEM_CODE, 1);
             NVM_paramSetValue(FILTER_SYSTEM_SUBCODE, 0);
         },
         POWER_KEY_FILTER_NOW},
    };
    for (const Case& c : cases) {
        ready_fryer();
        UI_SwitchScreen(SCREEN_HOME);
        setFilterstatus(0);
        NVM_paramSetValue(FILTER_SYSTEM_SUBCODE, 0);
        c.set(*this);
        EXPECT_EQ(ReadyForFilterPrompt(), c.expected) << c.what;
    }
    setFilterstatus(0);
}

TEST_F(PowerKeysTest, WhatTheReleaseDoesForEachDecision)
{
    start_fryer(false);
    nightly(22, 30);
    last_nightly(21, 9, 3, 26);
    view_cook(1);
    // 1: a filtration is requested and the vat stays on.
    ready_fryer();
    now(23, 0, 10);
    published_keys();
    release_key(0);
    EXPECT_TRUE(trace_.contains("fryerStateToStartFilter 1"));
    EXPECT_TRUE(trace_.contains("filter request 3 vat 1 option 0"));
    EXPECT_EQ(NVM_paramGetValue(kNightlyOutcome), 1u);
    EXPECT_TRUE(published_keys().empty());
    // 2: the waiting-to-filter screen; the vat stays on.
    set_param(kNightlyOutcome, 0);
    set_param(FILTER_SYSTEM_CODE, 0);
    release_key(0);
    EXPECT_TRUE(trace_.contains("fryerStateToStartFilter 2"));
    EXPECT_EQ(NVM_paramGetValue(kNightlyOutcome), 1u);
    EXPECT_TRUE(published_keys().empty());
    // 3: not ready: noted, and switched off.
    UI_SwitchScreen(SCREEN_HOME);
    settle();
    vat_reading(1, 2000, 3500, VAT_STATE_READY);
    view_cook(1);
    release_key(0);
    EXPECT_TRUE(trace_.contains("fryerStateToStartFilter 3"));
    EXPECT_EQ(NVM_paramGetValue(kNightlyOutcome), 2u);
    EXPECT_EQ(published_keys(), (std::vector<std::uint32_t>{KEY_VAT_RIGHT}));
    // 0: not due: switched off.
    vat_reading(1, 3500, 3500, VAT_STATE_READY);
    view_cook(1);
    now(22, 0, 10);
    release_key(0);
    EXPECT_TRUE(trace_.contains("fryerStateToStartFilter 0"));
    EXPECT_EQ(published_keys(), (std::vector<std::uint32_t>{KEY_VAT_RIGHT}));
}

// ---- pictures ------------------------------------------------------------------------------------

class VatPanelPicturesTest : public PowerKeysTest {
protected:
    void picture(const std::string& name)
    {
        paint();
        write_png("vat_panels_" + name);
    }
};

TEST_F(VatPanelPicturesTest, HomeScreensWithEachPanel)
{
    // One vat.
    start_fryer(false);
    vat_reading(1, 3456, 3500, VAT_STATE_READY);
    set_param(FRYER_TYPE, 1);
    gCookVATSpecific_Common_SetState(1, 0);
    picture("full_common_fry_pot_full");
    gCookVATSpecific_Common_SetState(1, 1);
    picture("full_common_gloves");
    gCookVATSpecific_Common_SetState(1, 12);
    picture("full_common_clean_float_switch");
    gCookVATSpecific_EnergySaving_SetState(1, 3);
    picture("full_energy_question");
    gCookVATSpecific_EnergySaving_SetState(1, 1);
    picture("full_energy_exit");
    gCookVATSpecific_Error_SetError(1, 1, 4);
    picture("full_error_e16");
    gCookVATSpecific_Error_SetError(7, 1, 4);
    gCookVATSpecific_Error_SetCode(7, 1, 4);
    for (int hint = 0; hint < 2; ++hint) {
        paint();
        tap_widget(gCookVATSpecific_Error_View().widget(0, 3));
    }
    picture("full_error_e28_hint2");
    gCookVATSpecific_Error_SetError(8, 1, 2);
    picture("full_error_question");
    GUI_App_VatView_ShowValveCheck(1);
    settle();
    picture("full_hi_limit_running");
    GUI_App_UpdateVatHoldView(1, 1);
    picture("full_hi_limit_hi1");
    GUI_App_UpdateVatHoldView(1, 3);
    picture("full_hi_limit_failure");
    CookTest::TearDown();
    CookTest::SetUp();

    // Split: a panel on each side.
    start_fryer(true);
    vat_reading(0, 3456, 3500, VAT_STATE_READY);
    vat_reading(1, 3300, 3500, VAT_STATE_READY);
    set_param(FRYER_TYPE, 0);
    gCookVATSpecific_Common_SetState(0, 0);
    gCookVATSpecific_Common_SetState(1, 2);
    picture("split_common_fry_pot_full_and_completed");
    gCookVATSpecific_Common_SetState(0, 12);
    gCookVATSpecific_EnergySaving_SetState(1, 3);
    picture("split_clean_sensor_and_energy_question");
    gCookVATSpecific_Error_SetError(32, 0, 4);
    gCookVATSpecific_Error_SetError(1, 1, 4);
    picture("split_error_e65_and_e16");
    gCookVATSpecific_Error_SetError(11, 0, 1);
    GUI_App_VatView_ShowValveCheck(1);
    settle();
    picture("split_error_service_and_hi_limit");
    const WM_HWIN hold = gCookVATSpecific_Hold_View().widget(1, 0);
    ASSERT_NE(hold, 0);
    const GUI_POINT c = centre_of(hold);
    press(c.x, c.y);
    GUI_App_UpdateVatHoldView(1, 2);
    picture("split_hi_limit_held_hi2");
    release(c.x, c.y);
    view_cook(0);
    view_cook(1);
    picture("split_cooking_power_keys");
}

}  // namespace
