// The cook slots of a vat manager on the real board objects: validation and
// its refusals, the count down with stretch, shakes, done, hold and cancel,
// twelve cooks at once, and the stretch and the cooks-in-progress count on
// their own.

#include "vat_fixture.h"

#include "control/vat/cook_stats.h"
#include "params/param_ids.h"
#include "platform/platform_signals.h"
#include "screens/cook/lanes/cook_lanes.h"
#include "screens/cook/lanes/lane_layout.h"

#include <algorithm>
#include <thread>

namespace {

// One row of the stretch table. The oil temperature is in tenths of a degree while the set point
// is in whole degrees, so 3270 against 351 means 327 against 351.
struct StretchCase {
    std::uint16_t temperature;  // tenths
    std::uint16_t set_point;
    std::uint8_t flex;
    // What a counting second falls short of 100 hundredths: 8 when it counts 92, -99 when it
    // counts 199. Positive values lengthen the cook and negative ones shorten it.
    std::int32_t stretch;
};

}  // namespace

TEST(CookStretch, FollowsTheOilsDistanceFromTheSetPoint)
{
    for (const StretchCase c : {
             StretchCase{3506, 351, 2, 0},    // 350.6 rounds up to 351: no distance
             StretchCase{3505, 350, 2, 0},    // 350.5 stays 350
             StretchCase{3270, 351, 2, 8},    // 24 below, flex 2: 92 hundredths a second
             StretchCase{3110, 351, 2, 8},    // 40 below counts as 24
             StretchCase{3270, 351, 1, 2},    // flex 1: 98 a second
             StretchCase{3270, 351, 0, 0},    // no flex, no stretch
             StretchCase{3760, 351, 9, -99},  // 25 above, flex 9: 199 a second
             StretchCase{4000, 351, 9, -99},  // further above counts as 25
             StretchCase{3270, 351, 200, 50},  // a corrupt flex counts as 9
             StretchCase{3760, 351, 255, -99},
         }) {
        // The cast makes flex print as a number; a std::uint8_t sent to a stream comes out as a
        // character.
        EXPECT_EQ(COOK_stretchGet(c.temperature, c.set_point, c.flex), c.stretch)
            << c.temperature << " tenths, set point " << c.set_point << ", flex " << int(c.flex);
    }
}

// Each thread starts 2000 cooks and ends them half by cancel and half by done, so the shared count
// must return to 0. An update lost between the threads would leave a remainder.
TEST(CookStats, CooksInProgressAreCountedFromBothVatThreads)
{
    COOK_statsReset();
    constexpr int kCooks = 2000;
    auto vat_thread = [](std::uint8_t vat) {
        for (int i = 0; i < kCooks; ++i) {
            COOK_statsCookStarted();
            if (i % 2 == 0)
                COOK_statsCookCancelled();
            else
                COOK_statsCookDone(vat, 0, 0);
        }
    };
    std::thread left(vat_thread, 0);
    std::thread right(vat_thread, 1);
    left.join();
    right.join();
    // The count is read after both joins, because while the threads run it may be 0, 1 or 2.
    EXPECT_EQ(COOK_statsInProgressGet(), 0);
    // One cancel more than there were starts: the count has to stop at 0 and not wrap to a huge
    // value or go negative.
    COOK_statsCookCancelled();
    EXPECT_EQ(COOK_statsInProgressGet(), 0) << "never below zero";
}

class CookTest : public VatTest {
protected:
    // The records the vat's stand-in received since the last call.
    std::vector<StatusRecorder::Record> fresh(std::uint8_t id = 1)
    {
        // One cursor serves whatever id is passed, so a test has to stay with one vat. Reading a
        // second vat would skip as many of its records as the first had delivered.
        const auto all = ui(id).records();
        std::vector<StatusRecorder::Record> out(all.begin() + static_cast<std::ptrdiff_t>(seen_), all.end());
        seen_ = all.size();
        return out;
    }
    static std::vector<StatusRecorder::Record> only(const std::vector<StatusRecorder::Record>& r, QSignal sig)
    {
        std::vector<StatusRecorder::Record> out;
        std::copy_if(r.begin(), r.end(), std::back_inserter(out), [sig](const StatusRecorder::Record& x) { return x.sig == sig; });
        return out;
    }
    static int count(const std::vector<StatusRecorder::Record>& r, QSignal sig) { return static_cast<int>(only(r, sig).size()); }
    CookResult start(std::uint8_t slot, const CookRequest& r)
    {
        // The verdict is returned at once, but the cook itself starts from queued events. Settling
        // here lets a test look at records and slot state straight after start().
        const CookResult result = VAT_cook_RequestValidate(&vat1, slot, &r);
        fw.settle();
        return result;
    }
    void ready()
    {
        to_ready(1);
        flush();
        // Throws away the records of heating up, so that the next fresh() begins with what the
        // test itself caused.
        fresh();
    }

    // Number of records already handed out by fresh(). It starts at 0 for each test, since
    // GoogleTest builds a new fixture object per test.
    std::size_t seen_ = 0;
};

TEST_F(CookTest, ACookCountsDownShakesFinishesHoldsAndEnds)
{
    ready();
    CookRequest r = request(60);
    r.firstShake = 20;
    r.secondShake = 10;
    r.holdTime = 5;
    ASSERT_EQ(start(3, r), COOK_RESULT_ACCEPTED);
    auto got = fresh();
    // A record is signal, slot, value; the value 0 here is the accepted result, for slot 3.
    EXPECT_EQ(only(got, COOK_REQUEST_RESULT_SIG), (std::vector<StatusRecorder::Record>{{COOK_REQUEST_RESULT_SIG, 3, 0}}));
    EXPECT_EQ(count(got, VAT_STATUS_COOKING), 1);
    EXPECT_EQ(only(got, COOK_ACTIVE_SIG), (std::vector<StatusRecorder::Record>{{COOK_ACTIVE_SIG, 3, 0}}));
    EXPECT_EQ(VAT_stateGet(&vat1), VAT_STATE_COOKING);
    EXPECT_EQ(VAT_modeGet(&vat1), VAT_MODE_COOKING);
    EXPECT_EQ(VAT_anyCookActive(&vat1), 1);
    EXPECT_EQ(COOK_statsInProgressGet(), 1);

    std::vector<std::uint32_t> remaining;
    std::vector<int> shakes_at;
    int done_at = 0;
    // One second of start delay plus 60 counted seconds gives 61 ticks. The loop stops at the
    // first done, so later repeats cannot overwrite done_at.
    for (int s = 1; s <= 61 && done_at == 0; ++s) {
        seconds(1);
        got = fresh();
        for (const auto& rec : only(got, COOK_REMAINING_SIG))
            remaining.push_back(rec.value);
        if (count(got, COOK_SHAKE_SIG) > 0)
            shakes_at.push_back(s);
        if (count(got, COOK_DONE_SIG) > 0)
            done_at = s;
    }
    // Guards the indexing and back() below, which would be undefined on a list that is too short.
    ASSERT_GE(remaining.size(), 3u);
    EXPECT_EQ(remaining[0], 60u) << "the first second is the start delay";
    EXPECT_EQ(remaining[1], 59u);
    EXPECT_EQ(remaining.back(), 1u);
    // The first shake, 20, falls on tick 21: one delay second and 20 counted ones. The second, 10,
    // runs from the first and not from the start of the cook: ticks 21 to 30 inclusive are its
    // ten.
    EXPECT_EQ(shakes_at, (std::vector<int>{21, 30}));
    EXPECT_EQ(done_at, 61);
    EXPECT_EQ(COOK_statsInProgressGet(), 0) << "a finished cook is counted out";
    EXPECT_EQ(NVM_paramGetValue(COOK_FINISHED_SINCE_FILTER), 0u) << "set when done is left";

    seconds(2);
    EXPECT_EQ(count(fresh(), COOK_DONE_SIG), 2) << "done is repeated until acknowledged";
    // The acknowledgement is what leaves the done state. It starts the hold, because holdTime is
    // set, and it raises the finished-since-filter parameter that was still 0 above.
    VAT_cookDoneAck(&vat1, 3);
    fw.settle();
    got = fresh();
    EXPECT_EQ(count(got, COOK_HOLD_START_SIG), 1);
    EXPECT_EQ(NVM_paramGetValue(COOK_FINISHED_SINCE_FILTER), 1u);
    std::vector<std::uint32_t> hold;
    for (int s = 0; s < 5; ++s) {
        seconds(1);
        for (const auto& rec : only(fresh(), COOK_HOLD_REMAINING_SIG))
            hold.push_back(rec.value);
    }
    // Five seconds of hold give four values, because the fifth tick reports no remaining time of
    // 0. The loop has consumed that tick's records, so the two expired signals counted next come
    // from the two seconds after it.
    EXPECT_EQ(hold, (std::vector<std::uint32_t>{4, 3, 2, 1}));
    seconds(2);
    EXPECT_EQ(count(fresh(), COOK_HOLD_EXPIRED_SIG), 2) << "expired is repeated until acknowledged";
    EXPECT_EQ(VAT_stateGet(&vat1), VAT_STATE_COOKING) << "a hold keeps the vat cooking";

    VAT_holdAck(&vat1, 3);
    fw.settle();
    got = fresh();
    EXPECT_EQ(count(got, COOK_INACTIVE_SIG), 1);
    EXPECT_EQ(count(got, VAT_COOKING_EXIT_SIG), 1);
    seconds(1);
    EXPECT_EQ(VAT_stateGet(&vat1), VAT_STATE_READY) << "the last idle slot returns the vat to heat";
}

TEST_F(CookTest, ACancelEndsTheCookAndCountsItOut)
{
    ready();
    ASSERT_EQ(start(0, request(60)), COOK_RESULT_ACCEPTED);
    seconds(5);
    // Clearing the writes and the records after the cook has run for five seconds leaves just the
    // effects of the cancel to be counted.
    clear_writes();
    fresh();
    VAT_cookCancel(&vat1, 0);
    fw.settle();
    const auto got = fresh();
    EXPECT_EQ(count(got, COOK_CANCELLED_SIG), 1);
    EXPECT_EQ(count(got, COOK_INACTIVE_SIG), 1);
    EXPECT_EQ(COOK_statsInProgressGet(), 0);
    flush();
    EXPECT_EQ(coil_on_writes(1, sib::COIL_LATCH_SET), 1) << "the last cook's end queues the V relay on once";
    EXPECT_EQ(VAT_stateGet(&vat1), VAT_STATE_READY);
    EXPECT_EQ(VAT_anyCookActive(&vat1), 0);
}

// The oil is at 326.0 against 350, the full 24 degrees that count. After 65 counted seconds 6000 -
// 65 * 92 = 20 hundredths are left, less than a whole second, and that already ends the cook. With
// the delay second this is tick 66.
TEST_F(CookTest, StretchLengthensACookInColdOil)
{
    ready();
    oil(1, 3260);  // 24 F below 350: flex 2 counts 92 hundredths a second
    flush();
    fresh();
    clear_writes();
    CookRequest r = request(60);
    r.flex = 2;
    ASSERT_EQ(start(0, r), COOK_RESULT_ACCEPTED);
    int done_at = 0;
    // The limit of 80 leaves room beyond the expected 66, so a cook that ends late fails with its
    // real tick and not with 0.
    for (int s = 1; s <= 80 && done_at == 0; ++s) {
        seconds(1);
        if (count(fresh(), COOK_DONE_SIG) > 0)
            done_at = s;
    }
    EXPECT_EQ(done_at, 66) << "6000 hundredths at 92 a second run out on the 65th counting second";
    EXPECT_EQ(register_writes(1, sib::REG_INSTANT_ON).front(), 30) << "the cold start asks for instant-on time";
}

TEST_F(CookTest, HotOilShortensACookAndStillEndsIt)
{
    ready();
    oil(1, 3750);  // 25 F above 350
    flush();
    fresh();
    CookRequest r = request(3);
    r.flex = 9;
    ASSERT_EQ(start(0, r), COOK_RESULT_ACCEPTED);
    // The first second is the start delay, still at 300 hundredths; the second one takes off 199.
    // A 3 s cook therefore ends on tick 3, where oil at the set point would need tick 4.
    seconds(1);
    seconds(1);
    auto got = fresh();
    EXPECT_EQ(only(got, COOK_REMAINING_SIG).back().value, 1u) << "300 - 199 = 101 hundredths left";
    seconds(1);
    EXPECT_EQ(count(fresh(), COOK_DONE_SIG), 1) << "101 - 199 is below zero: done, not a wrapped count";
}

TEST_F(CookTest, TwelveCooksAtOnceInOneVat)
{
    ready();
    // Cook times run from 20 to 31 s, one second apart, so the slots finish one after another and
    // a mix-up between slots shows in done_at.
    for (std::uint8_t slot = 0; slot < COOK_SLOT_COUNT; ++slot)
        ASSERT_EQ(start(slot, request(static_cast<std::uint16_t>(20 + slot))), COOK_RESULT_ACCEPTED) << int(slot);
    EXPECT_EQ(COOK_statsInProgressGet(), 12);
    EXPECT_EQ(count(fresh(), COOK_ACTIVE_SIG), 12);
    seconds(2);
    EXPECT_EQ(count(fresh(), COOK_REMAINING_SIG), 24) << "every slot reports every second";
    std::array<int, COOK_SLOT_COUNT> done_at{};
    // Two seconds have already passed above, so ticks go on from 3. The last slot is due at 32.
    for (int s = 3; s <= 40; ++s) {
        seconds(1);
        // Done repeats until it is acknowledged, so the first signal of a slot sets its time and
        // later ones are passed over.
        for (const auto& rec : only(fresh(), COOK_DONE_SIG))
            if (done_at[rec.slot] == 0)
                done_at[rec.slot] = s;
    }
    for (std::uint32_t slot = 0; slot < COOK_SLOT_COUNT; ++slot)
        EXPECT_EQ(done_at[slot], static_cast<int>(21 + slot)) << "slot " << slot;
    for (std::uint32_t slot = 0; slot < COOK_SLOT_COUNT; ++slot)
        VAT_cookDoneAck(&vat1, slot);
    fw.settle();
    // The first inactive report to find every slot idle ends cooking; the
    // per-vat UI machine learns the rest from the cooking exit.
    const auto got = fresh();
    EXPECT_GE(count(got, COOK_INACTIVE_SIG), 1);
    EXPECT_EQ(count(got, VAT_COOKING_EXIT_SIG), 1);
    // The slots are asked directly, because the number of inactive reports does not tell whether
    // all twelve ended.
    for (std::uint32_t slot = 0; slot < COOK_SLOT_COUNT; ++slot)
        EXPECT_TRUE(vat1.slot(slot).idle()) << slot;
    seconds(1);
    EXPECT_EQ(VAT_stateGet(&vat1), VAT_STATE_READY);
    EXPECT_EQ(COOK_statsInProgressGet(), 0);
}

TEST_F(CookTest, RefusedRequestsGetTheirResults)
{
    // The product button of the lane that shows basket 4 is disabled.
    const std::uint32_t place = gCook_BasketToLanePosition(4);
    // Set by hand so that the refusal has something to clear; with the flag at 0 beforehand the
    // check below would prove nothing.
    gCook_SetLaneFlagBit1(place);
    // Off: not ready.
    enable(1);
    EXPECT_EQ(start(4, request(60)), COOK_RESULT_NOT_READY);
    EXPECT_EQ(gCook_GetLaneFlagBit1(place), 0) << "the lane's basket flag is cleared";

    ready();
    EXPECT_EQ(start(4, request(0)), COOK_RESULT_COOK_TIME);
    NVM_paramSetValue(BASKET_LIFT, 1);
    EXPECT_EQ(start(4, request(9)), COOK_RESULT_COOK_TIME) << "with the basket lift 9 s is too short";
    EXPECT_EQ(start(4, request(10)), COOK_RESULT_ACCEPTED);
    // Slot 4 is cooking since the line above, so even a valid request is turned away.
    EXPECT_EQ(start(4, request(60)), COOK_RESULT_BUSY);
    std::vector<std::uint32_t> results;
    for (const auto& rec : only(fresh(), COOK_REQUEST_RESULT_SIG))
        results.push_back(rec.value);
    // The not-ready result is absent because ready() discarded it. What remains is two cook time
    // refusals (3), the acceptance (0) and the busy refusal (2), in the order of the calls.
    EXPECT_EQ(results, (std::vector<std::uint32_t>{3, 3, 0, 2}));
}

TEST_F(CookTest, ABadSlotIsReportedAndIgnored)
{
    ready();
    const CookRequest r = request(60);
    // Called directly and not through start(), whose std::uint8_t slot would turn -1 into 255 and
    // whose settle would drain the queue before its length is read. Valid slots are 0 to 11, so 12
    // is the first one past the end.
    EXPECT_EQ(VAT_cook_RequestValidate(&vat1, 12, &r), COOK_RESULT_BUSY);
    EXPECT_EQ(VAT_cook_RequestValidate(&vat1, -1, &r), COOK_RESULT_BUSY);
    EXPECT_EQ(vat1.queueLength(), 0u) << "nothing is started";
    fw.settle();
    EXPECT_TRUE(fresh().empty()) << "no result is posted";
    EXPECT_EQ(trace.count("QP ASSERT !: VAT_cook_RequestValidate"), 2);
    EXPECT_EQ(VAT_stateGet(&vat1), VAT_STATE_READY);
}

TEST_F(CookTest, BasketLiftDelaysTheCountAndDrivesItsHalfsOutput)
{
    NVM_paramSetValue(BASKET_LIFT, 1);
    ready();
    clear_writes();
    ASSERT_EQ(start(7, request(20)), COOK_RESULT_ACCEPTED);
    std::vector<std::uint32_t> remaining;
    for (int s = 0; s < 10; ++s) {
        seconds(1);
        for (const auto& rec : only(fresh(), COOK_REMAINING_SIG))
            remaining.push_back(rec.value);
    }
    EXPECT_EQ(coil_on_writes(1, sib::COIL_OUTPUT_1), 1) << "slots 6 to 11 lift with output 1";
    // Ten ticks: the value stands at 20 for the eight delay seconds and then falls to 19 and 18.
    // Without the lift the delay is one second.
    EXPECT_EQ(remaining, (std::vector<std::uint32_t>{20, 20, 20, 20, 20, 20, 20, 20, 19, 18}))
        << "eight seconds of start delay";
    VAT_cookCancel(&vat1, 7);
    fw.settle();
    flush();
    const auto& writes = board(1).coil_writes;
    // Searches for the coil written with 0, since coil_on_writes() above looks at switching on.
    EXPECT_NE(std::find(writes.begin(), writes.end(), std::pair<std::uint16_t, std::uint16_t>{sib::COIL_OUTPUT_1, 0}),
              writes.end())
        << "the half's output drops with its last cook";
}

TEST_F(CookTest, RepeatedShakeAlarmsUntilAcknowledged)
{
    NVM_paramSetValue(SHAKE_ALARM_MODE, 1);
    ready();
    CookRequest r = request(30);
    r.firstShake = 5;
    ASSERT_EQ(start(2, r), COOK_RESULT_ACCEPTED);
    std::vector<int> shakes_at;
    for (int s = 1; s <= 12; ++s) {
        seconds(1);
        if (count(fresh(), COOK_SHAKE_SIG) > 0)
            shakes_at.push_back(s);
        // The acknowledgement follows the recording of tick 9, so 9 still belongs to the list and
        // 10 is the first silent tick. The alarm began on tick 6, after the delay and five counted
        // seconds.
        if (s == 9) {
            VAT_shakeAck(&vat1, 2);
            fw.settle();
        }
    }
    EXPECT_EQ(shakes_at, (std::vector<int>{6, 7, 8, 9}));
}

TEST_F(CookTest, ANewCookOfTheSameProductStopsOtherHolds)
{
    ready();
    CookRequest r = request(10);
    r.holdTime = 100;
    ASSERT_EQ(start(0, r), COOK_RESULT_ACCEPTED);
    seconds(11);
    VAT_cookDoneAck(&vat1, 0);
    fw.settle();
    seconds(2);
    // Without a hold that is really running, finding slot 0 idle later would say nothing about the
    // new cook stopping it.
    ASSERT_GT(vat1.slot(0).holdCountdown(), 0);
    fresh();
    ASSERT_EQ(start(1, r), COOK_RESULT_ACCEPTED);
    const auto got = fresh();
    EXPECT_TRUE(vat1.slot(0).idle()) << "the hold of lane 0 stopped";
    EXPECT_EQ(count(got, COOK_HOLD_STOPPED_SIG), 0) << "not passed on";
    EXPECT_EQ(only(got, COOK_INACTIVE_SIG), (std::vector<StatusRecorder::Record>{{COOK_INACTIVE_SIG, 0, 0}}));

    // Slot 1 finishes while slot 2 cooks the same product: no hold for slot 1.
    ASSERT_EQ(start(2, request(60)), COOK_RESULT_ACCEPTED);
    // Slot 1 needs 11 ticks for its 10 s, while slot 2 still has most of its 60 s to go. Slot 1
    // was requested with a hold of 100, so the missing hold comes from slot 2 and not from its own
    // settings.
    seconds(11);
    VAT_cookDoneAck(&vat1, 1);
    fw.settle();
    EXPECT_TRUE(vat1.slot(1).idle());
    EXPECT_EQ(count(fresh(), COOK_HOLD_START_SIG), 0);
}

TEST_F(CookTest, AProductUpdateEndsTheHoldsOfChangedLanes)
{
    ready();
    CookRequest r = request(10);
    r.holdTime = 100;
    for (std::uint8_t slot : {0, 1}) {
        ASSERT_EQ(start(slot, r), COOK_RESULT_ACCEPTED);
    }
    seconds(11);
    VAT_cookDoneAck(&vat1, 0);
    fw.settle();
    // Slot 1 holds the same product, so slot 0's acknowledgement gives no hold.
    ASSERT_TRUE(vat1.slot(0).idle());
    // No other slot is occupied now, so this acknowledgement does lead to a hold, which the
    // product updates below can act on.
    VAT_cookDoneAck(&vat1, 1);
    fw.settle();
    ASSERT_FALSE(vat1.slot(1).idle());
    // Published by address, so it needs static storage. The zero pool id marks it for QP as a
    // static event that is not recycled, which allows publishing it twice.
    static constexpr QEvt kProducts{GUI_COOK_REQUEST_SIG, 0, 0};
    QF_publish_(&kProducts);
    fw.settle();
    EXPECT_FALSE(vat1.slot(1).idle()) << "the lane's product is unchanged";
    // The parameter is written before publishing, because the vat looks at the lane's product when
    // it handles the event during settle.
    NVM_paramSetValue(static_cast<ParamId>(LANE_PRODUCT_BASE + 1), 5);
    QF_publish_(&kProducts);
    fw.settle();
    EXPECT_TRUE(vat1.slot(1).idle()) << "the lane now holds another product";
}
