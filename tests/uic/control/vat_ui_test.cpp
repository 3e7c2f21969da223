// The per-vat UI machines and their lanes on the vat managers: lane keys
// from the key path start, acknowledge and cancel cooks lane by lane; the
// machines follow the vat managers' statuses and the error manager's errors,
// and request each tune once per alarm and release only their own.

#include "vat_ui_fixture.h"

#include "can/can_signals.h"
#include "control/errors/error_codes.h"
#include "control/errors/error_manager.h"
#include "params/param_ids.h"
#include "screens/cook/lanes/cook_lanes.h"
#include "ui/gui_app.h"

#include <algorithm>

namespace {

constexpr ParamId COOKS_CANCELLED_RIGHT = 345;
// 1 shows a recovery fault until it is confirmed; 0 has it cleared at once without a view.
constexpr ParamId RECOVERY_FAULT_VIEW = 49;

// Drops only neighbouring repeats, so a status sent several times in a row counts once while one
// that comes back later still shows: 0, 0, 4, 0 becomes 0, 4, 0.
std::vector<std::uint8_t> collapsed(std::vector<std::uint8_t> v)
{
    v.erase(std::unique(v.begin(), v.end()), v.end());
    return v;
}

using Tunes = std::vector<std::string>;

// ---- lane keys and cooks ------------------------------------------------------------

TEST_F(VatUiTest, ALaneKeyStartsACookOfTheLanesProductInTheVatManager)
{
    // Both products end up with a second shake of 30, by different routes. Product 3 has it after
    // the first, so the request holds the distance, 50 - 20 = 30; product 5 has it before the
    // first, 30 against 40, and the 30 is passed on unchanged.
    product(3, {.cook_time = 90, .hold_time = 120, .first_shake = 20, .second_shake = 50, .flex = 2});
    product(5, {.cook_time = 75, .hold_time = 0, .first_shake = 40, .second_shake = 30});
    lane_product(4, 3);
    lane_product(1, 5);
    switch_on_ready(1);
    ASSERT_EQ(lane_state(4), LANE_READY);

    press(LANE_START_KEYS[4]);  // key 31, a right lane key (71)
    ASSERT_TRUE(vat1.slot(4).active());
    const CookRequest& r = vat1.slot(4).request();
    EXPECT_EQ(r.cookTimeSec, 90);
    EXPECT_EQ(r.setPoint, VAT_TEST_SET_POINT);
    EXPECT_EQ(r.holdTime, 120);
    EXPECT_EQ(r.firstShake, 20);
    EXPECT_EQ(r.secondShake, 30) << "the second shake counts from the first";
    EXPECT_EQ(r.flex, 2);
    EXPECT_EQ(r.productId, 3);
    EXPECT_STREQ(vui1->lane(4).stateName(), "LANE_cooking");
    EXPECT_EQ(vui1->cookingLanes(), 1u << 4);
    EXPECT_NE(GUI_App_GetBusyFlag(0) & (1u << 4), 0u) << "a one-vat fryer reports its lanes as busy flag 0";

    press(LANE_START_KEYS[1]);  // key 15, a left lane key (69): the one-vat machine takes both
    ASSERT_TRUE(vat1.slot(1).active());
    EXPECT_EQ(vat1.slot(1).request().productId, 5);
    EXPECT_EQ(vat1.slot(1).request().secondShake, 30) << "an earlier second shake is taken as it is";
    EXPECT_EQ(vui1->cookingLanes(), (1u << 4) | (1u << 1));
    EXPECT_FALSE(vat1.slot(0).active()) << "only the lanes whose keys were pressed";

    seconds(2);
    EXPECT_EQ(lane_state(4), LANE_COOKING_CANCELLABLE);
    EXPECT_EQ(cook_statuses(4), (std::vector<std::uint8_t>{0})) << "the start, once";
    const auto frames = can.frames(0x18F);
    // The first frame of lane 4 is the start. Its cook time is spread over bytes 6 and 7, high
    // byte first, so 90 arrives as 0 and 90.
    const auto start = std::find_if(frames.begin(), frames.end(), [](const CanMsg& m) { return m.data[2] == 4; });
    ASSERT_NE(start, frames.end());
    EXPECT_EQ(start->data[4], 3) << "product";
    EXPECT_EQ((start->data[6] << 8) | start->data[7], 90) << "the product's cook time";

    press(LANE_CANCEL_KEYS[4]);
    press(LANE_CANCEL_KEYS[1]);
    seconds(2);
}

// Walks one cook of 40 s through its states, with a shake at 10 s and a hold of 20 s. Both alarm
// modes are 1, so the alarms wait for the lane's start key, and each later tunes() call checks
// just the requests and releases since the step before.
TEST_F(VatUiTest, ALaneGoesThroughCookingShakeDoneAndHoldAndEachKeyMovesItOn)
{
    NVM_paramSetValue(TONE, 1);
    NVM_paramSetValue(SHAKE_ALARM_MODE, 1);  // a shake waits for its key
    NVM_paramSetValue(HOLD_ALARM_MODE, 1);
    product(0, {.cook_time = 40, .hold_time = 20, .first_shake = 10});
    switch_on_ready(1);
    const VatUiLane& lane = vui1->lane(0);
    const std::uint32_t key = LANE_START_KEYS[0];
    // Discards what the switch-on left in the trace, so that the lists below begin at the first
    // lane key.
    tunes();

    press(key);
    EXPECT_STREQ(lane.stateName(), "LANE_cooking");
    seconds(1);
    EXPECT_EQ(lane_state(0), LANE_COOKING_CANCELLABLE);

    ASSERT_TRUE(run_until([&] { return std::string(lane.stateName()) == "LANE_shake"; }, 1300));
    seconds(1);
    EXPECT_EQ(lane_state(0), LANE_SHAKE_CANCELLABLE);
    EXPECT_EQ(tunes(), (Tunes{"+5"})) << "once, although the slot calls every second";
    press(key);
    EXPECT_STREQ(lane.stateName(), "LANE_cooking");
    EXPECT_EQ(tunes(), (Tunes{"-5"}));

    ASSERT_TRUE(run_until([&] { return lane.remaining() <= 3; }, 3500));
    EXPECT_EQ(lane_state(0), LANE_COOKING) << "30 cook seconds and more";
    ASSERT_TRUE(run_until([&] { return std::string(lane.stateName()) == "LANE_done"; }, 500));
    seconds(2);
    EXPECT_EQ(lane_state(0), LANE_DONE);
    EXPECT_EQ(tunes(), (Tunes{"+4"}));

    press(key);
    ASSERT_TRUE(run_until([&] { return std::string(lane.stateName()) == "LANE_holdReady"; }, 200));
    seconds(1);
    EXPECT_EQ(lane_state(0), LANE_HOLD);
    EXPECT_EQ(tunes(), (Tunes{"-4"}));
    EXPECT_EQ(vui1->cookingLanes(), 0u) << "a holding lane does not cook";

    ASSERT_TRUE(run_until([&] { return std::string(lane.stateName()) == "LANE_holdExpired"; }, 2200));
    seconds(2);
    EXPECT_EQ(lane_state(0), LANE_HOLD_EXPIRED);
    EXPECT_EQ(tunes(), (Tunes{"+6"}));
    seconds(5);
    EXPECT_STREQ(lane.stateName(), "LANE_holdExpired") << "the hold-expired alarm waits for its key";

    press(key);
    EXPECT_EQ(tunes(), (Tunes{"-6"}));
    ASSERT_TRUE(run_until([&] { return lane_state(0) == LANE_READY; }, 500)) << "ready for the next cook";
    // Seven different codes, in order. 4, sent for a cancel, and 8, sent when a hold is ended
    // early, are missing because neither happened here.
    EXPECT_EQ(collapsed(cook_statuses(0)), (std::vector<std::uint8_t>{0, 2, 3, 5, 6, 7, 9}));
}

TEST_F(VatUiTest, TheCancelKeyCancelsACookAndCountsIt)
{
    product(2, {.cook_time = 120});
    lane_product(2, 2);
    switch_on_ready(1);
    const std::uint32_t cancelled = NVM_paramGetValue(COOKS_CANCELLED_RIGHT);

    press(LANE_START_KEYS[2]);
    seconds(3);
    ASSERT_TRUE(vat1.slot(2).active());
    press(LANE_START_KEYS[2]);  // the start key does not cancel
    EXPECT_TRUE(vat1.slot(2).active());
    press(LANE_CANCEL_KEYS[2]);
    EXPECT_FALSE(vat1.slot(2).active());
    const std::string after = vui1->lane(2).stateName();
    EXPECT_TRUE(after == "LANE_idle" || after == "LANE_readyWait") << after;
    EXPECT_EQ(NVM_paramGetValue(COOKS_CANCELLED_RIGHT), cancelled + 1);
    EXPECT_EQ(collapsed(cook_statuses(2)), (std::vector<std::uint8_t>{0, 4}));
    EXPECT_EQ(vui1->cookingLanes(), 0u);
    ASSERT_TRUE(run_until([&] { return lane_state(2) == LANE_READY; }, 500));
}

// With SHAKE_ALARM_MODE 0 no key is needed: the lane waits out SHAKE_TIMER and goes back to
// cooking by itself. Nine seconds leave it in the shake, the tenth ends it.
TEST_F(VatUiTest, AShakeIsAcknowledgedByTheLaneAfterTheShakeTimerWhenTheAlarmModeIsZero)
{
    NVM_paramSetValue(SHAKE_ALARM_MODE, 0);
    NVM_paramSetValue(SHAKE_TIMER, 10);
    product(0, {.cook_time = 60, .first_shake = 5});
    switch_on_ready(1);
    press(LANE_START_KEYS[0]);
    ASSERT_TRUE(run_until([&] { return std::string(vui1->lane(0).stateName()) == "LANE_shake"; }, 800));
    seconds(9);
    EXPECT_STREQ(vui1->lane(0).stateName(), "LANE_shake");
    seconds(1);
    EXPECT_STREQ(vui1->lane(0).stateName(), "LANE_cooking") << "after 10 ticks";
    // This is the first call to tunes() in the test, so the list covers the trace from the start
    // and also shows that switching on added no held tune.
    EXPECT_EQ(tunes(), (Tunes{"+0", "-0"})) << "TONE 0: the shake tune is 0";
    press(LANE_CANCEL_KEYS[0]);
}

// One situation in which a lane key must do nothing. ui_state also picks the way there: for a
// ready vat the oil is first brought to the set point and then given the case's reading, while
// another state is reached by switching on with the oil already at that reading.
struct NotReady {
    const char* what;
    std::uint16_t oil;              // tenths, before the key
    const char* ui_state;           // where the machine is when the key comes
    // -1 stands for an empty lane; 40 is tried as the first number past the highest product, 39.
    std::int8_t lane_product = 0;
    std::uint8_t low_temp_alarm = 0;
};

class VatUiNotReady : public VatUiTest, public ::testing::WithParamInterface<NotReady> {};

TEST_P(VatUiNotReady, ALaneThatIsNotReadyIgnoresItsKey)
{
    const NotReady& c = GetParam();
    product(0, {.cook_time = 60});
    NVM_paramSetValue(LOW_TEMP_ALARM, c.low_temp_alarm);
    lane_product(0, c.lane_product);
    // switch_on_ready() sets the oil to the set point itself, so the case's reading has to come
    // after it or it would be overwritten.
    if (std::string(c.ui_state) == "VAT_UI_ready") {
        switch_on_ready(1);
        oil(1, c.oil);
        tick(40);  // the boards are read again; the vat stays ready meanwhile
    } else {
        oil(1, c.oil);
        VAT_enable(&vat1, 1);
        ASSERT_TRUE(run_until([&] { return ui_in(1, "VAT_UI_off"); }));
        flush();
        press(KEY_VAT_RIGHT);
        ASSERT_TRUE(run_until([&] { return ui_in(1, c.ui_state); }, 3000));
        seconds(1);
    }
    ASSERT_TRUE(ui_in(1, c.ui_state)) << vui1->stateName();
    const std::uint32_t before = lane_state(0);
    press(LANE_START_KEYS[0]);
    seconds(1);
    EXPECT_FALSE(vat1.slot(0).active()) << c.what;
    EXPECT_EQ(vui1->cookingLanes(), 0u);
    EXPECT_EQ(lane_state(0), before);
    EXPECT_TRUE(cook_statuses(0).empty());
}

// Oil is in tenths: 1500 is 150 F, under the melt exit of 180 F; 2500 is past it but 100 F under
// the set point; 3300 is 20 F under. The cases are named by index because the descriptions contain
// spaces, which a GoogleTest name cannot hold.
INSTANTIATE_TEST_SUITE_P(
    Situations, VatUiNotReady,
    ::testing::Values(NotReady{"melting", 1500, "VAT_UI_melt"}, NotReady{"below the cooking temperature", 2500, "VAT_UI_lowTemp"},
                      NotReady{"20 F below with the low-temperature alarm", 3300, "VAT_UI_ready", 0, 1},
                      NotReady{"no product on the lane", 3500, "VAT_UI_ready", -1},
                      NotReady{"a product above 39", 3500, "VAT_UI_ready", 40}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

// Forces a narrow window: the slot has accepted the cook, but the lane has not yet handled that
// event when its product is taken away. The lane must then record product 0xFF, the byte value of
// -1, and cook time 0. A 777 in the record would mean that product 39 was read instead.
TEST_F(VatUiTest, ALaneWhoseProductIsRemovedWhileItsCookStartsReadsNoProductRecord)
{
    constexpr ParamId LAST_LOAD_PRODUCT_RIGHT = 316;
    constexpr ParamId LAST_LOAD_COOK_TIME_RIGHT = 322;
    product(0, {.cook_time = 60});
    product(39, {.cook_time = 777});  // what a clamped read of "no product" would find
    switch_on_ready(1);
    // Published without press(), because press() lets the objects settle and the window would be
    // gone.
    KEY_pressPublish(LANE_START_KEYS[0]);
    // Hands out one event at a time and stops as soon as the slot leaves idle. If the events run
    // out first the loop ends too, and the assertion below reports it.
    while (vat1.slot(0).idle() && fw.dispatchOne()) {
    }
    ASSERT_FALSE(vat1.slot(0).idle()) << "the cook started";
    lane_product(0, -1);  // before the lane learns that its slot is active
    fw.settle();
    EXPECT_STREQ(vui1->lane(0).stateName(), "LANE_cooking");
    EXPECT_EQ(NVM_paramGetValue(LAST_LOAD_PRODUCT_RIGHT), 0xFFu);
    EXPECT_EQ(NVM_paramGetValue(LAST_LOAD_COOK_TIME_RIGHT), 0u);
    seconds(2);
    EXPECT_EQ(vui1->lane(0).statusRecord().product, 0xFF);
    press(LANE_CANCEL_KEYS[0]);
    EXPECT_FALSE(vat1.slot(0).active());
}

TEST_F(VatUiTest, FifteenDegreesBelowWithTheLowTemperatureAlarmALaneKeyIsTaken)
{
    NVM_paramSetValue(LOW_TEMP_ALARM, 1);
    product(0, {.cook_time = 60});
    switch_on_ready(1);
    // 335.0 F, 15 F under the set point, is still accepted with the alarm on, while the not-ready
    // case at 330.0 F is refused; the two tests enclose the limit.
    oil(1, 3350);
    tick(40);
    ASSERT_TRUE(ui_in(1, "VAT_UI_ready"));
    press(LANE_START_KEYS[0]);
    EXPECT_TRUE(vat1.slot(0).active());
    press(LANE_CANCEL_KEYS[0]);
}

TEST_F(VatUiTest, ARefusedRequestShowsTheLaneBusyForASecond)
{
    product(0, {.cook_time = 0});  // refused: no cook time
    product(1, {.cook_time = 60});
    lane_product(1, 1);
    switch_on_ready(1);
    press(LANE_START_KEYS[1]);  // the vat cooks: the machine passes the results on
    ASSERT_TRUE(ui_in(1, "VAT_UI_sendToCookUI"));
    press(LANE_START_KEYS[0]);
    EXPECT_STREQ(vui1->lane(0).stateName(), "LANE_busy");
    EXPECT_TRUE(trace.contains(" COOK of 0 RIGHT  :  BUSY"));
    press(LANE_START_KEYS[0]);  // ignored while busy
    EXPECT_STREQ(vui1->lane(0).stateName(), "LANE_busy");
    EXPECT_EQ(trace.count(" COOK of 0 RIGHT  :  Started "), 1);
    seconds(1);
    EXPECT_STRNE(vui1->lane(0).stateName(), "LANE_busy");
    ASSERT_TRUE(run_until([&] { return std::string(vui1->lane(0).stateName()) == "LANE_ready"; }, 300))
        << "ready again after the next temperature report";
    press(LANE_CANCEL_KEYS[1]);
}

TEST_F(VatUiTest, HoldingLaneStartKeyEndsTheHoldAndCooksTheSameProductAgain)
{
    NVM_paramSetValue(HOLD_ALARM_MODE, 1);
    product(0, {.cook_time = 5, .hold_time = 100});
    switch_on_ready(1);
    press(LANE_START_KEYS[0]);
    ASSERT_TRUE(run_until([&] { return std::string(vui1->lane(0).stateName()) == "LANE_done"; }, 1000));
    press(LANE_START_KEYS[0]);
    ASSERT_TRUE(run_until([&] { return std::string(vui1->lane(0).stateName()) == "LANE_holdReady"; }, 200));
    // Cleared so that the first status left for lane 0 is the one sent at the end of the hold.
    can.clear();
    press(LANE_START_KEYS[0]);
    ASSERT_TRUE(run_until([&] { return std::string(vui1->lane(0).stateName()) == "LANE_cooking"; }, 300));
    EXPECT_TRUE(vat1.slot(0).active());
    EXPECT_EQ(vat1.slot(0).request().cookTimeSec, 5);
    EXPECT_EQ(cook_statuses(0).front(), 8) << "the hold left";
    press(LANE_CANCEL_KEYS[0]);
}

// ---- a split fryer -----------------------------------------------------------------------

class SplitVatUiTest : public VatUiTest {
protected:
    SplitVatUiTest() : VatUiTest(true) {}
};

// Lanes 0 and 1 belong to vat 0, lanes 2 and 3 to vat 1, and lane 4 to neither. Both machines are
// ready on the same key path, so each check also looks at the vat that must not react.
TEST_F(SplitVatUiTest, EachMachineTakesTheKeysOfItsOwnLanes)
{
    product(0, {.cook_time = 60});
    switch_on_ready(0);
    switch_on_ready(1);
    EXPECT_TRUE(vui0->owns(0) && vui0->owns(1) && !vui0->owns(2));
    EXPECT_TRUE(vui1->owns(2) && vui1->owns(3) && !vui1->owns(4) && !vui1->owns(0));

    press(LANE_START_KEYS[0]);
    EXPECT_TRUE(vat0.slot(0).active());
    EXPECT_FALSE(vat1.slot(0).active());
    EXPECT_EQ(GUI_App_GetBusyFlag(2), 1u) << "vat 0 reports lanes 0 and 1 as busy flag 2";

    press(LANE_START_KEYS[3]);
    EXPECT_TRUE(vat1.slot(3).active());
    EXPECT_FALSE(vat0.slot(3).active());
    EXPECT_EQ(GUI_App_GetBusyFlag(1), 1u << 3) << "vat 1 reports lanes 2 and 3 as busy flag 1";

    press(LANE_START_KEYS[4]);  // no lane 4 on a split fryer
    EXPECT_FALSE(vat1.slot(4).active());
    EXPECT_FALSE(vat0.slot(4).active());

    press(LANE_CANCEL_KEYS[0]);
    press(LANE_CANCEL_KEYS[3]);
    EXPECT_FALSE(vat0.slot(0).active());
    EXPECT_FALSE(vat1.slot(3).active());
}

// Both vats use tune 8, and the audio object counts the requests. Vat 0 holds one; vat 1 enters
// low temperature and leaves it before its own alarm, so it has nothing to release. If it released
// all the same, the count would fall to 0 and vat 0's alarm would go silent.
TEST_F(SplitVatUiTest, OneVatsLowTemperatureExitLeavesTheOtherVatsAlarmSounding)
{
    NVM_paramSetValue(LOW_TEMP_ALARM, 1);
    switch_on_ready(0);
    switch_on_ready(1);
    oil(0, 3000);  // 50 F below
    ASSERT_TRUE(run_until([&] { return ui_in(0, "VAT_UI_lowTemp"); }, 2000));
    seconds(4);
    EXPECT_EQ(AUDIO_requestCount(8), 0) << "not before the fifth second";
    seconds(1);
    ASSERT_EQ(AUDIO_requestCount(8), 1);
    seconds(3);
    EXPECT_EQ(AUDIO_requestCount(8), 1) << "requested once";

    oil(1, 3000);
    ASSERT_TRUE(run_until([&] { return ui_in(1, "VAT_UI_lowTemp"); }, 2000));
    oil(1, 3500);  // vat 1 recovers before its own alarm
    ASSERT_TRUE(run_until([&] { return ui_in(1, "VAT_UI_ready"); }, 1000));
    EXPECT_EQ(AUDIO_requestCount(8), 1) << "vat 0's alarm still sounds";
    EXPECT_EQ(lane_state(0), LANE_PREHEAT_LOW_ALARM) << "vat 0's lanes wait for the oil, the alarm armed";
    EXPECT_NE(vui0->tunesHeld() & (1u << 8), 0u);

    // 320.0 F is over the margin of 350 - 40 = 310 F, which ends the alarm, but still under the
    // set point, and the machine stays in low temperature.
    oil(0, 3200);  // above set point - 40
    seconds(2);
    EXPECT_EQ(AUDIO_requestCount(8), 0) << "stops as soon as the oil is above the margin";
    EXPECT_TRUE(ui_in(0, "VAT_UI_lowTemp"));
}

TEST_F(VatUiTest, CookingFarBelowTheSetPointSoundsTheLowTemperatureAlarmForFiveSecondsAndAgainAfterTheCountWraps)
{
    NVM_paramSetValue(LOW_TEMP_ALARM, 1);
    product(0, {.cook_time = 900});
    switch_on_ready(1);
    press(LANE_START_KEYS[0]);
    ASSERT_TRUE(ui_in(1, "VAT_UI_sendToCookUI"));
    seconds(2);
    oil(1, 2800);  // 70 F below: far below while cooking
    // The limit of 20 keeps a missing alarm from hanging the test; the loop then ends and the
    // assertion fails.
    unsigned waited = 0;
    while (AUDIO_requestCount(8) == 0 && waited < 20) {
        seconds(1);
        ++waited;
    }
    ASSERT_EQ(AUDIO_requestCount(8), 1);
    EXPECT_GE(waited, 5u) << "not before the fifth second of the low reading";
    unsigned sounding = 0;
    while (AUDIO_requestCount(8) == 1 && sounding < 20) {
        seconds(1);
        ++sounding;
    }
    EXPECT_EQ(AUDIO_requestCount(8), 0) << "stops by itself";
    EXPECT_LE(sounding, 6u);
    EXPECT_EQ(lane_state(0), LANE_COOKING_LOW_CANCELLABLE) << "the lanes learn the vat is low";
    seconds(200);
    EXPECT_EQ(AUDIO_requestCount(8), 0);
    // The count of low seconds has 8 bits, so its alarm window returns 256 seconds after the first
    // one. About 205 have passed since that alarm began, five sounding and 200 silent, so roughly
    // another 50 remain.
    EXPECT_TRUE(run_until([] { return AUDIO_requestCount(8) == 1; }, 8000)) << "the 8-bit count wraps, the window comes again";
    press(LANE_CANCEL_KEYS[0]);
}

// ---- statuses, errors and views ----------------------------------------------------------

TEST_F(VatUiTest, TheMachineFollowsItsVatManagerAndWritesTheViewState)
{
    oil(1, 1500);
    VAT_enable(&vat1, 1);
    ASSERT_TRUE(run_until([&] { return ui_in(1, "VAT_UI_off"); }));
    // Set to 0xFF so that a read that stored nothing could not pass for view 0.
    std::uint8_t view = 0xFF;
    NVM_vatViewStateGet(1, &view);
    EXPECT_EQ(view, 0);
    for (std::uint32_t lane = 0; lane < LANE_COUNT; ++lane)
        EXPECT_EQ(lane_state(lane), LANE_OFF);
    flush();
    tunes();
    press(KEY_VAT_RIGHT);
    // The switch-on tune counts as one request in the audio object until it has played out, though
    // tunes() lists nothing. That is why TearDown() runs the note timer before it asks for zero
    // counts.
    EXPECT_EQ(tunes(), (Tunes{})) << "the switch-on tune plays once and is not held";
    EXPECT_EQ(AUDIO_requestCount(3), 1);
    ASSERT_TRUE(run_until([&] { return ui_in(1, "VAT_UI_melt"); }, 3000));
    NVM_vatViewStateGet(1, &view);
    EXPECT_EQ(view, 1);
    oil(1, 3500);
    ASSERT_TRUE(run_until([&] { return ui_in(1, "VAT_UI_ready"); }, 3000));
    NVM_vatViewStateGet(1, &view);
    EXPECT_EQ(view, 3);

    press(KEY_VAT_RIGHT);  // the on/off key of a vat that is on switches it off
    ASSERT_TRUE(run_until([&] { return ui_in(1, "VAT_UI_off"); }, 300));
    EXPECT_EQ(VAT_stateGet(&vat1), VAT_STATE_OFF);
    NVM_vatViewStateGet(1, &view);
    EXPECT_EQ(view, 0);
}

// Errors arrive in turn while the vat is faulted: E19 opens view 4 with tune 7, E62 replaces it
// with view 27 and tune 9, and E43 changes nothing. The old tune is released before the new one is
// requested.
TEST_F(VatUiTest, TheErrorViewsFollowTheErrorsTheErrorManagerPublishes)
{
    switch_on_ready(1);
    // Events are queued by pointer, so this one is static and outlives the call. The zeros mark it
    // as not taken from an event pool, and the framework does not recycle it.
    static constexpr QEvt kConfig{SYSTEM_CONFIG_SIG, 0, 0};
    QF_publish_(&kConfig);  // faults the vat
    tick(5);
    ASSERT_TRUE(ui_in(1, "VAT_UI_errorUnknown")) << "a fault without an error shows nothing yet";
    tunes();

    ERROR_set(ERROR_getAO(), VAT_ERROR_E19, ERROR_KIND_RIGHT);
    tick(5);
    ASSERT_TRUE(ui_in(1, "VAT_UI_errorShown"));
    EXPECT_TRUE(trace.contains("error view code 4 vat 0 argument 4"));
    EXPECT_EQ(tunes(), (Tunes{"+7"}));
    seconds(3);
    EXPECT_EQ(AUDIO_requestCount(7), 1) << "announcing the error again shows it again, with one request";

    tunes();
    ERROR_set(ERROR_getAO(), VAT_ERROR_E62, ERROR_KIND_RIGHT);
    tick(5);
    EXPECT_TRUE(trace.contains("error view code 27 vat 0 argument 4"));
    EXPECT_EQ(tunes(), (Tunes{"-7", "+9"}));

    ERROR_set(ERROR_getAO(), VAT_ERROR_E43, ERROR_KIND_RIGHT);  // level 1: no view of its own
    tick(5);
    EXPECT_TRUE(ui_in(1, "VAT_UI_errorShown"));
    EXPECT_EQ(AUDIO_requestCount(7), 0);
    EXPECT_EQ(AUDIO_requestCount(9), 1);
    tunes();

    VAT_turnOff(&vat1);
    ASSERT_TRUE(run_until([&] { return ui_in(1, "VAT_UI_off"); }, 300));
    EXPECT_EQ(tunes(), (Tunes{"-9"}));
}

TEST_F(VatUiTest, ALevelTwoErrorWithoutAViewAsksTheErrorManagerAgain)
{
    switch_on_ready(1);
    static constexpr QEvt kConfig{SYSTEM_CONFIG_SIG, 0, 0};
    QF_publish_(&kConfig);
    tick(5);
    // Clearing the trace makes the saved index stale, so it goes back to 0; otherwise tunes()
    // would skip new lines and the empty list below would prove nothing.
    trace.clear();
    tune_lines_seen = 0;
    ERROR_set(ERROR_getAO(), VAT_ERROR_E61, ERROR_KIND_RIGHT);
    tick(5);
    EXPECT_TRUE(ui_in(1, "VAT_UI_errorUnknown"));
    EXPECT_EQ(tunes(), (Tunes{}));
}

TEST_F(VatUiTest, ARateOfRiseErrorIsClearedAfterATenthOfASecond)
{
    switch_on_ready(1);
    ERROR_set(ERROR_getAO(), VAT_ERROR_E63, ERROR_KIND_RIGHT);
    tick(2);
    ASSERT_TRUE(ui_in(1, "VAT_UI_riseOfTemp"));
    // The error shows within 2 ticks, and these 12 cover the tenth of a second. Nothing else
    // faulted the vat, so it can go back to ready.
    tick(12);
    EXPECT_EQ(active_errors(1) & (1u << VAT_ERROR_E63), 0u);
    EXPECT_TRUE(ui_in(1, "VAT_UI_ready")) << "back to the vat's status";
}

TEST_F(VatUiTest, ARecoveryFaultIsShownUntilConfirmedAndThenCleared)
{
    NVM_paramSetValue(RECOVERY_FAULT_VIEW, 1);
    switch_on_ready(1);
    tunes();
    ERROR_set(ERROR_getAO(), VAT_ERROR_E45, ERROR_KIND_RIGHT);
    tick(3);
    ASSERT_TRUE(ui_in(1, "VAT_UI_recoveryE45"));
    EXPECT_EQ(VAT_UI_recoveryFaultShownGet(&*vui1), 1);
    std::uint8_t view = 0;
    NVM_vatViewStateGet(1, &view);
    EXPECT_EQ(view, 2);
    EXPECT_TRUE(trace.contains("error view code 20 vat 0 argument 4"));
    EXPECT_EQ(tunes(), (Tunes{"+15"}));

    // Posted straight to machine 1 in place of a screen's confirmation. Leaving the view releases
    // tune 15, stores the E45 time and takes the stored view state from 2 to 3.
    static constexpr QEvt kConfirm{RECOVERY_CONFIRM_SIG, 0, 0};
    VAT_UI_postStatic(1, &kConfirm);
    tick(3);
    EXPECT_TRUE(ui_in(1, "VAT_UI_ready"));
    EXPECT_EQ(VAT_UI_recoveryFaultShownGet(&*vui1), 0);
    EXPECT_EQ(active_errors(1) & ((1u << VAT_ERROR_E44) | (1u << VAT_ERROR_E45)), 0u);
    EXPECT_EQ(tunes(), (Tunes{"-15"}));
    EXPECT_TRUE(trace.contains("Right E45 Time Stored"));
    NVM_vatViewStateGet(1, &view);
    EXPECT_EQ(view, 3);
}

// The counterpart of the test above: with the view parameter at 0 no confirm event is sent, and
// the error is gone within 5 ticks with the machine ready.
TEST_F(VatUiTest, WithoutTheirViewRecoveryFaultsAreClearedAtOnce)
{
    NVM_paramSetValue(RECOVERY_FAULT_VIEW, 0);
    switch_on_ready(1);
    ERROR_set(ERROR_getAO(), VAT_ERROR_E44, ERROR_KIND_RIGHT);
    tick(5);
    EXPECT_TRUE(ui_in(1, "VAT_UI_ready"));
    EXPECT_EQ(active_errors(1) & (1u << VAT_ERROR_E44), 0u);
}

TEST_F(VatUiTest, TheHighLimitTestRequestsItsAlarmOnceAndReleasesItWhenTheTestEnds)
{
    VAT_enable(&vat1, 1);
    ASSERT_TRUE(run_until([&] { return ui_in(1, "VAT_UI_off"); }));
    flush();
    // As the service screen starts it: the vat manager runs the test and
    // reports it.
    VAT_hiLimitTestPost(&vat1);
    // Two waits in this order: the vat manager enters the test first, and the machine follows on
    // its report.
    ASSERT_TRUE(run_until([&] { return VAT_stateGet(&vat1) == VAT_STATE_HILIMIT_TEST; }, 400));
    ASSERT_TRUE(run_until([&] { return ui_in(1, "VAT_UI_hiLimitTest"); }, 200));
    tick(5);
    tunes();
    // 470.0 F. Reports keep coming above the limit, so a count of 1 shows that the machine asks
    // for tune 7 once and not at each report.
    oil(1, 4700);  // past 460.9 F
    seconds(3);    // about ten temperature reports
    EXPECT_EQ(AUDIO_requestCount(7), 1);
    EXPECT_EQ(VAT_UI_hiLimitViewGet(&*vui1), 3);
    EXPECT_EQ(tunes(), (Tunes{"+7"}));

    VAT_turnOff(&vat1);  // the vat manager ends the test and reports off
    ASSERT_TRUE(run_until([&] { return ui_in(1, "VAT_UI_off"); }, 200));
    EXPECT_EQ(AUDIO_requestCount(7), 0) << "the end of the test releases its alarm";
    EXPECT_EQ(VAT_UI_hiLimitViewGet(&*vui1), 0);
}

// The board's reading is signed: a cold or failed probe just below zero
// (0xFFFB, -0.5 F) is cold, not 6553 F past the high limit.
TEST_F(VatUiTest, AProbeReadingBelowZeroDuringTheHighLimitTestRaisesNoAlarm)
{
    VAT_enable(&vat1, 1);
    ASSERT_TRUE(run_until([&] { return ui_in(1, "VAT_UI_off"); }));
    flush();
    VAT_hiLimitTestPost(&vat1);
    ASSERT_TRUE(run_until([&] { return ui_in(1, "VAT_UI_hiLimitTest"); }, 400));
    tick(5);
    tunes();
    // Compared with its own earlier value rather than a fixed number: the point is that the
    // reading changes nothing.
    const int view = VAT_UI_hiLimitViewGet(&*vui1);
    oil(1, static_cast<std::uint16_t>(-5));
    seconds(3);
    EXPECT_EQ(AUDIO_requestCount(7), 0);
    EXPECT_EQ(VAT_UI_hiLimitViewGet(&*vui1), view);
    EXPECT_EQ(tunes(), Tunes{});
}

// Drives the machine with posted events, without the vat manager running a test. That is why the
// later VAT_statusRepost() ends it: the manager still has another status to report, and leaving
// the test state releases tune 7.
TEST_F(VatUiTest, TheHighLimitHoldButtonPausesAndResumesTheTripAlarm)
{
    VAT_enable(&vat1, 1);
    ASSERT_TRUE(run_until([&] { return ui_in(1, "VAT_UI_off"); }));
    static constexpr QEvt kHiLimitTest{VAT_STATUS_HILIMIT_TEST, 0, 0};
    static constexpr QEvt kTrip1{VAT_HILIMIT_TRIP_1_SIG, 0, 0};
    static constexpr QEvt kTrip2{VAT_HILIMIT_TRIP_2_SIG, 0, 0};
    VAT_UI_postStatic(1, &kHiLimitTest);
    tick(2);
    tunes();
    QACTIVE_POST(&*vui1, &kTrip1);
    tick(1);
    EXPECT_EQ(VAT_UI_hiLimitViewGet(&*vui1), 1);
    // The release comes first: after trip 1 the tune sounds, releasing the button pauses it and
    // pressing resumes it, which gives +7, -7, +7.
    GUI_App_ManualFill_HoldReleased(1);
    tick(1);
    GUI_App_ManualFill_HoldPressed(1);
    tick(1);
    EXPECT_EQ(tunes(), (Tunes{"+7", "-7", "+7"}));
    // Trip 2 swaps the request for a new one, -7 then +7, and from then on the button's release
    // adds nothing.
    QACTIVE_POST(&*vui1, &kTrip2);
    tick(1);
    EXPECT_EQ(VAT_UI_hiLimitViewGet(&*vui1), 2);
    GUI_App_ManualFill_HoldReleased(1);
    tick(1);
    EXPECT_EQ(tunes(), (Tunes{"-7", "+7"})) << "after trip 2 the release does not pause it";
    EXPECT_EQ(AUDIO_requestCount(7), 1);
    VAT_statusRepost(&vat1);
    tick(2);
    EXPECT_EQ(tunes(), (Tunes{"-7"}));
}

// With ENERGY_SAVING_ENABLE at 0 the idle vat asks for energy saving, with 1 it does not. The
// second field is the number of requests at ten minutes; a second later twice that is expected, so
// 0 stays 0.
struct IdleCase {
    std::uint32_t enable;
    int entries_after_ten_minutes;
};
class VatUiIdle : public VatUiTest, public ::testing::WithParamInterface<IdleCase> {};

TEST_P(VatUiIdle, AReadyVatAsksForEnergySavingAfterItsIdleMinutes)
{
    NVM_paramSetValue(ENERGY_SAVING_IDLE_TIME_MIN, 10);
    NVM_paramSetValue(ENERGY_SAVING_ENABLE, GetParam().enable);
    switch_on_ready(1);
    // 1 + 598 = 599 seconds are still short of 10 * 60 = 600; the next second reaches it and the
    // one after asks again.
    seconds(598);  // the first of the 600 seconds went by in switch_on_ready
    EXPECT_EQ(trace.count("energy saving enter vat 1"), 0);
    seconds(1);
    EXPECT_EQ(trace.count("energy saving enter vat 1"), GetParam().entries_after_ten_minutes);
    seconds(1);
    EXPECT_EQ(trace.count("energy saving enter vat 1"), 2 * GetParam().entries_after_ten_minutes)
        << "asked again every second while the vat stays ready";
}

INSTANTIATE_TEST_SUITE_P(EnergySavingEnable, VatUiIdle, ::testing::Values(IdleCase{0, 1}, IdleCase{1, 0}),
                         [](const auto& info) { return "Enable" + std::to_string(info.param.enable); });

// ---- start and stop -----------------------------------------------------------------------

TEST_F(VatUiTest, AStopPostedToTheFrontIsTakenBeforeEventsAlreadyQueued)
{
    switch_on_ready(1);
    static constexpr QEvt kStart{VAT_UI_START_SIG, 0, 0};
    // VAT_UI_lifoPost() puts the stop ahead of this start, so the machine takes the stop, then the
    // start, and comes back to ready. In the order posted it would have dropped the start and
    // ended in VAT_UI_waitStart.
    QACTIVE_POST(&*vui1, &kStart);  // ignored while running
    VAT_UI_lifoPost(&*vui1);
    VAT_UI_lifoPost(nullptr);  // no machine: nothing
    fw.settle();
    EXPECT_TRUE(ui_in(1, "VAT_UI_ready")) << "stopped, then started again by the start behind it";
    VAT_UI_lifoPost(&*vui1);
    fw.settle();
    EXPECT_TRUE(ui_in(1, "VAT_UI_waitStart"));
    press(LANE_START_KEYS[0]);
    EXPECT_FALSE(vat1.slot(0).active()) << "a stopped machine takes no key";
    // No start was queued behind the second stop, so the machine has waited until this one.
    VAT_UI_startPost(&*vui1);
    fw.settle();
    EXPECT_TRUE(ui_in(1, "VAT_UI_ready")) << "the vat manager says its status again";
}

// Stops the machine in the middle of a sounding shake alarm. A stopped machine takes no key, so
// the stop itself has to release tune 5; otherwise the audio object would go on counting the
// request.
TEST_F(VatUiTest, AStoppedMachineReleasesTheTunesItsLanesHeld)
{
    NVM_paramSetValue(TONE, 1);
    NVM_paramSetValue(SHAKE_ALARM_MODE, 1);  // the shake alarm sounds until its key
    product(0, {.cook_time = 40, .hold_time = 20, .first_shake = 10});
    switch_on_ready(1);
    press(LANE_START_KEYS[0]);
    ASSERT_TRUE(run_until([&] { return std::string(vui1->lane(0).stateName()) == "LANE_shake"; }, 1300));
    seconds(1);
    ASSERT_NE(vui1->lane(0).tunesHeld(), 0u);
    tunes();

    VAT_UI_lifoPost(&*vui1);
    fw.settle();
    ASSERT_TRUE(ui_in(1, "VAT_UI_waitStart"));
    EXPECT_EQ(vui1->lane(0).tunesHeld(), 0u);
    EXPECT_EQ(tunes(), (Tunes{"-5"}));
    EXPECT_EQ(AUDIO_requestCount(5), 0);
}

// Only machines 0 and 1 exist, so id 2 yields null or is turned away, and each of these misuses
// leaves an assert line in the trace while the program goes on. Making machine 0 the full vat is
// reported as well, since that role belongs to machine 1. A null machine reads as not armed.
TEST_F(VatUiTest, AccessToMachinesThatDoNotExistIsReported)
{
    EXPECT_EQ(VAT_UI_getAO(2), nullptr);
    EXPECT_TRUE(trace.contains("QP ASSERT !: VAT_UI_getAO"));
    VAT_UI_setFullVat(&*vui0, 1);
    EXPECT_TRUE(trace.contains("QP ASSERT !: VAT_UI_setFullVat"));
    VAT_UI_setFullVat(&*vui0, 0);
    VAT_UI_init(2, nullptr);
    EXPECT_TRUE(trace.contains("QP ASSERT !: VAT_UI_init"));
    EXPECT_EQ(VAT_UI_getAO(1), &*vui1);
    EXPECT_EQ(VAT_UI_fullVatGet(&*vui1), 1);
    EXPECT_EQ(VAT_UI_lowTempAlarmArmedGet(nullptr), 0);
}

}  // namespace
