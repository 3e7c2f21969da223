// The filter-board object's 2-second decision as a table of cases: each
// block, each trigger and each threshold on both of its sides, from a fryer
// that is ready to filter its right vat by the quick-filter rule (or, for the
// top-off cases, to top it off).

#include "filtration/devices/filter_board.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// The clock is a fixed number, so an offset such as NOW - 1801 lands on an exact second and each
// threshold can be met from both sides, whatever time the test runs.
constexpr std::int64_t NOW = 760'000'000;  // seconds since 2000
// L and R serve twice: as the index into the two-element arrays of FibInputs and as the vat number
// expected back in the decision.
constexpr std::uint8_t L = 0;
constexpr std::uint8_t R = 1;

// Both vats hot and ready on the home screen, the right vat due by the
// quick-filter rule; nothing needs a top-off (the probes read warm).
FibInputs ready_fryer()
{
    // Inputs not set below, such as filterBusy, offTime, split and timeDue, keep the defaults of
    // FibInputs; the cases rely on those defaults meaning no block and no further trigger.
    FibInputs in;
    in.filterSystemCode = 10;
    in.vatState = {3, 3};
    in.cooksToFilter = {5, 5};
    in.filterAfterCook = 12;
    in.filterAfterTime = 4;
    in.oibState = {2, 2};
    // Set points are whole degrees while the readings below are tenths: a set point of 350
    // compares with a reading of 3500. Mixing the two units shifts a threshold by a factor of ten.
    in.setPoint = {350, 350};
    in.actualTenths = {3500, 3500};
    // The probes read 345.0, which is 5 below the set point and well short of the 60 that makes a
    // top-off due.
    in.probeTenths = {3450, 3450};
    in.homeScreen = 1;
    in.filterStatus = {1, 1};
    // State 1 is the armed state. From 0, a due trigger would give SmartFilterArm first instead of
    // a filtration.
    in.smartFilterState = 1;
    in.quickFilterDue = 1;
    in.atoEnable = {1, 1};
    in.atoReady = {1, 1};
    in.now = NOW;
    in.aifPromptTime = NOW - 3600;
    return in;
}

// The same with the quick filter not due and the right vat's top-off probe
// cold: the top-off rule decides.
FibInputs cold_probe()
{
    FibInputs in = ready_fryer();
    // The smart filter stays armed, but with the quick filter not due it asks for nothing, so the
    // decision falls through to the top-off rule.
    in.quickFilterDue = 0;
    // The right probe reads 200.0, 150 below its set point of 350; the left stays warm, so a
    // top-off can be meant for the right vat alone.
    in.probeTenths = {3450, 2000};
    // 600 seconds lies inside the 1800-second window, so a plain top-off is expected and not a
    // filtration in its place.
    in.aifPromptTime = NOW - 600;
    return in;
}

// The left vat of a split fryer due by its cooks, the right vat not ready.
FibInputs left_due()
{
    FibInputs in = ready_fryer();
    in.split = 1;
    // The right vat reads 300.0, under the 310 it needs, which keeps it from taking the decision
    // although quickFilterDue is still 1 from the base.
    in.actualTenths = {3500, 3000};
    in.cooksToFilter = {0, 5};
    return in;
}

// The defaults describe a decision that names no vat (2 is neither L nor R) and leaves the stored
// values as they are (FIB_KEEP). A constant below spells out just the fields in which it differs.
struct Expected {
    FibAction action;
    std::uint8_t vat = 2;
    std::uint8_t reason = FIB_AIF_REASON_RULES;
    std::uint8_t byTime = FIB_KEEP;
    std::uint8_t atoFilterNo = FIB_KEEP;
    bool prompted = false;
};

const Expected WAIT{FibAction::Wait};
const Expected ARM{FibAction::SmartFilterArm};
// An ordinary filtration writes 0 to both byTime and atoFilterNo, so these must be given here;
// left out, they would default to FIB_KEEP and the comparison in check would fail.
const Expected AIF_RIGHT{FibAction::Aif, R, FIB_AIF_REASON_RULES, 0, 0};
const Expected AIF_RIGHT_BY_TIME{FibAction::Aif, R, FIB_AIF_REASON_RULES, 1, 0};
const Expected AIF_LEFT{FibAction::Aif, L, FIB_AIF_REASON_RULES, 0, 0};
const Expected AIF_LEFT_BY_TIME{FibAction::Aif, L, FIB_AIF_REASON_RULES, 1, 0};
// A disposal is expected to leave byTime and atoFilterNo at FIB_KEEP, and check compares both for
// it as for other filtrations.
const Expected DISPOSAL{FibAction::Aif, R, FIB_AIF_REASON_OQS};
const Expected TOP_OFF_RIGHT{FibAction::TopOff, R};
const Expected TOP_OFF_LEFT{FibAction::TopOff, L};
// A filtration asked for in place of a top-off differs from an ordinary one in two fields:
// atoFilterNo is 1 and markPrompted is true. The mark goes with the rule that it is asked once.
const Expected AIF_BEFORE_TOP_OFF_RIGHT{FibAction::Aif, R, FIB_AIF_REASON_RULES, 0, 1, true};
const Expected AIF_BEFORE_TOP_OFF_LEFT{FibAction::Aif, L, FIB_AIF_REASON_RULES, 0, 1, true};

// The base is a function and not a stored value, so a case starts from fresh inputs and its change
// can't leak into the next one.
struct Case {
    std::string name;
    std::function<FibInputs()> base;
    std::function<void(FibInputs&)> change;
    Expected expected;
};

// Runs the cases one by one through FIB_evaluate. The checks are EXPECTs, so a failing case
// doesn't stop those after it.
void check(const std::vector<Case>& cases)
{
    for (const Case& c : cases) {
        // The trace adds the case name to a failure message; without it a failure inside this
        // shared loop wouldn't tell which row it came from.
        SCOPED_TRACE(c.name);
        FibInputs in = c.base();
        c.change(in);
        const FibDecision d = FIB_evaluate(in);
        EXPECT_EQ(d.action, c.expected.action) << d.why;
        // After a wrong action the other fields would only add noise, and for Wait and
        // SmartFilterArm they aren't part of what the table promises.
        if (d.action != c.expected.action || d.action == FibAction::Wait || d.action == FibAction::SmartFilterArm)
            continue;
        EXPECT_EQ(d.vat, c.expected.vat);
        // For a top-off the vat is the last field compared; the reason and the stored values below
        // are checked for filtrations alone.
        if (d.action != FibAction::Aif)
            continue;
        EXPECT_EQ(d.reason, c.expected.reason);
        EXPECT_EQ(d.byTime, c.expected.byTime);
        EXPECT_EQ(d.atoFilterNo, c.expected.atoFilterNo);
        EXPECT_EQ(d.markPrompted, c.expected.prompted);
    }
}

// Leaves the base as it is, for cases that test the base itself. Case::change must hold something
// callable, since check calls it without testing for empty.
const auto same = [](FibInputs&) {};

// The base yields a filtration of the right vat, so a Wait can be put down to the one input
// changed. Neighbouring values mark the edges: vat state 7 passes and 8 blocks, error screen 5
// passes and 6 blocks. State 8 in the left vat also holds back the right. The last two rows start
// from cold_probe to show that the blocks cover top-offs too.
TEST(FibEvaluation, EachBlockStopsWhatTheReadyFryerWouldDo)
{
    check({
        {"ready", ready_fryer, same, AIF_RIGHT},
        {"filter busy", ready_fryer, [](FibInputs& i) { i.filterBusy = 1; }, WAIT},
        {"right vat in state 8", ready_fryer, [](FibInputs& i) { i.vatState[R] = 8; }, WAIT},
        {"left vat in state 8", ready_fryer, [](FibInputs& i) { i.vatState[L] = 8; }, WAIT},
        {"right vat in state 7", ready_fryer, [](FibInputs& i) { i.vatState[R] = 7; }, AIF_RIGHT},
        {"E41 byte 0", ready_fryer, [](FibInputs& i) { i.sysErrorByte0 = 1; }, WAIT},
        {"E41 byte 2", ready_fryer, [](FibInputs& i) { i.sysErrorByte2 = 1; }, WAIT},
        {"duplicate unit", ready_fryer, [](FibInputs& i) { i.duplicateUnit = 1; }, WAIT},
        {"error screen 6", ready_fryer, [](FibInputs& i) { i.mainErrorShown = 6; }, WAIT},
        {"error screen 5", ready_fryer, [](FibInputs& i) { i.mainErrorShown = 5; }, AIF_RIGHT},
        {"filter-off time", ready_fryer, [](FibInputs& i) { i.offTime = 1; }, WAIT},
        {"right vat's filter status 0", ready_fryer, [](FibInputs& i) { i.filterStatus[R] = 0; }, WAIT},
        {"blocked even by a due top-off", cold_probe, [](FibInputs& i) { i.filterBusy = 1; }, WAIT},
        {"top-off blocked by E41", cold_probe, [](FibInputs& i) { i.sysErrorByte2 = 1; }, WAIT},
    });
}

// Readiness is tested one condition at a time. Temperature passes from 3100 tenths, so 309.9 waits
// and 310.0 filters. For oibState, 2 passes, 0 waits, and 1 waits only together with vibVatFlag.
TEST(FibEvaluation, TheRightVatIsReadyAt310FOnTheHomeScreenWithOilAtItsSensor)
{
    check({
        {"309.9 F", ready_fryer, [](FibInputs& i) { i.actualTenths[R] = 3099; }, WAIT},
        {"310.0 F", ready_fryer, [](FibInputs& i) { i.actualTenths[R] = 3100; }, AIF_RIGHT},
        {"another screen", ready_fryer, [](FibInputs& i) { i.homeScreen = 0; }, WAIT},
        {"filter system 0", ready_fryer, [](FibInputs& i) { i.filterSystemCode = 0; }, WAIT},
        {"filter system 1", ready_fryer, [](FibInputs& i) { i.filterSystemCode = 1; }, AIF_RIGHT},
        {"filter system 1, subcode 1", ready_fryer,
         [](FibInputs& i) {
             // Code 1 passes by itself in the row above; it is the pair with subcode 1 that
             // blocks.
             i.filterSystemCode = 1;
             i.filterSystemSubcode = 1;
         },
         WAIT},
        {"air confirmed at the sensor", ready_fryer,
         [](FibInputs& i) {
             // Both inputs are needed for a Wait: the same oibState without the flag is expected
             // to filter.
             i.oibState[R] = 1;
             i.vibVatFlag[R] = 1;
         },
         WAIT},
        {"air not confirmed counts as oil", ready_fryer, [](FibInputs& i) { i.oibState[R] = 1; }, AIF_RIGHT},
        {"monitor stopped", ready_fryer, [](FibInputs& i) { i.oibState[R] = 0; }, WAIT},
        {"no sensor: basic auto filter", ready_fryer,
         [](FibInputs& i) {
             // State 0 alone waits, as the row before shows; basicAutoFilter lifts the sensor
             // condition, and so does energyType 1 in the next row.
             i.oibState[R] = 0;
             i.basicAutoFilter = 1;
         },
         AIF_RIGHT},
        {"no sensor: energy type 1", ready_fryer,
         [](FibInputs& i) {
             i.oibState[R] = 0;
             i.energyType = 1;
         },
         AIF_RIGHT},
        {"valve board vat fault", ready_fryer, [](FibInputs& i) { i.vibVatFault[R] = 1; }, WAIT},
        {"valve board vat fault, basic auto filter", ready_fryer,
         [](FibInputs& i) {
             // The same fault without basicAutoFilter waits, so this pair shows that the setting
             // lifts the fault condition as well.
             i.vibVatFault[R] = 1;
             i.basicAutoFilter = 1;
         },
         AIF_RIGHT},
        {"an error of the vat shown", ready_fryer, [](FibInputs& i) { i.errorShownForVat[R] = 1; }, WAIT},
        {"an error of the other vat shown", ready_fryer, [](FibInputs& i) { i.errorShownForVat[L] = 1; }, AIF_RIGHT},
    });
}

// With smartFilterState 0, a due trigger gives SmartFilterArm. With state 1, the filtration comes
// from quickFilterDue or from nightFilterState 2. A due time doesn't ask by itself here, but it
// sets byTime to 1 in the filtration that the quick rule asks for.
TEST(FibEvaluation, TheSmartStateArmsFirstThenTheQuickFilterRuleAsksAndTheNightFilterAfterIt)
{
    check({
        {"first condition by cooks arms", ready_fryer,
         [](FibInputs& i) {
             i.smartFilterState = 0;
             // The count is of cooks left, so 0 means due; the base has 5.
             i.cooksToFilter[R] = 0;
         },
         ARM},
        {"first condition by time arms", ready_fryer,
         [](FibInputs& i) {
             i.smartFilterState = 0;
             // The cooks left stay at 5, so the time trigger alone must do the arming.
             i.timeDue[R] = 1;
         },
         ARM},
        {"no condition, not armed: nothing", ready_fryer, [](FibInputs& i) { i.smartFilterState = 0; }, WAIT},
        {"armed, quick rule due", ready_fryer, same, AIF_RIGHT},
        {"armed, time due, quick rule due", ready_fryer, [](FibInputs& i) { i.timeDue[R] = 1; }, AIF_RIGHT_BY_TIME},
        {"armed, quick rule not due", ready_fryer, [](FibInputs& i) { i.quickFilterDue = 0; }, WAIT},
        {"night filter still to do", ready_fryer,
         [](FibInputs& i) {
             i.quickFilterDue = 0;
             // With the quick rule off, state 2 must bring the filtration by itself; state 1 in
             // the next row doesn't.
             i.nightFilterState = 2;
         },
         AIF_RIGHT},
        {"night filter state 1", ready_fryer,
         [](FibInputs& i) {
             i.quickFilterDue = 0;
             i.nightFilterState = 1;
         },
         WAIT},
        {"prompt type 1: no prompt by cooks", ready_fryer,
         [](FibInputs& i) {
             i.smartFilterState = 0;
             i.cooksToFilter[R] = 0;
             // The cooks are due at 0, yet prompt type 1 silences that trigger. Type 2 silences
             // the time trigger instead and leaves the cooks working, as the last row checks.
             i.promptType = 1;
         },
         WAIT},
        {"cooks trigger off", ready_fryer,
         [](FibInputs& i) {
             i.smartFilterState = 0;
             i.cooksToFilter[R] = 0;
             // A setting of 0 turns the trigger off, even though the cooks left are also 0 and
             // would otherwise count as due.
             i.filterAfterCook = 0;
         },
         WAIT},
        {"prompt type 2: no prompt by time", ready_fryer,
         [](FibInputs& i) {
             i.smartFilterState = 0;
             i.timeDue[R] = 1;
             i.promptType = 2;
         },
         WAIT},
        {"time trigger off", ready_fryer,
         [](FibInputs& i) {
             i.smartFilterState = 0;
             i.timeDue[R] = 1;
             i.filterAfterTime = 0;
         },
         WAIT},
        {"prompt type 2 keeps the cooks", ready_fryer,
         [](FibInputs& i) {
             i.smartFilterState = 0;
             i.cooksToFilter[R] = 0;
             i.promptType = 2;
         },
         ARM},
    });
}

TEST(FibEvaluation, TheOilQualityReadingCallsForADisposalOfTheRightVatBeforeAnyRule)
{
    // Both inputs are required: with either one cleared, the table expects the ordinary filtration
    // of the ready fryer.
    const auto disposal = [](FibInputs& i) {
        i.oqsDisposePending = 1;
        i.oqsIntervalElapsed = 1;
    };
    // Builds a change that sets up the disposal and then alters one more thing. Both callables are
    // captured by copy, because the returned lambda is called later, from check, after the
    // argument is gone.
    const auto with = [disposal](std::function<void(FibInputs&)> more) {
        return [disposal, more](FibInputs& i) {
            // The order matters: the extra change must run last so that it can undo one of the two
            // disposal inputs, as the rows for the interval and the pending flag do.
            disposal(i);
            more(i);
        };
    };
    // A disposal goes ahead in filter-off time and with the oil at 200.0, both of which stop an
    // ordinary filtration. The home screen, the vat's faults and errors and a busy filter still
    // hold it back.
    check({
        {"due", ready_fryer, disposal, DISPOSAL},
        {"during filter-off time", ready_fryer, with([](FibInputs& i) { i.offTime = 1; }), DISPOSAL},
        {"vat not hot", ready_fryer, with([](FibInputs& i) { i.actualTenths[R] = 2000; }), DISPOSAL},
        {"filter system 1", ready_fryer, with([](FibInputs& i) { i.filterSystemCode = 1; }), DISPOSAL},
        {"filter system 5", ready_fryer, with([](FibInputs& i) { i.filterSystemCode = 5; }), WAIT},
        {"interval not passed", ready_fryer, with([](FibInputs& i) { i.oqsIntervalElapsed = 0; }), AIF_RIGHT},
        {"not pending", ready_fryer, with([](FibInputs& i) { i.oqsDisposePending = 0; }), AIF_RIGHT},
        {"another screen", ready_fryer, with([](FibInputs& i) { i.homeScreen = 0; }), WAIT},
        {"valve board vat fault", ready_fryer, with([](FibInputs& i) { i.vibVatFault[R] = 1; }), WAIT},
        {"an error of the vat shown", ready_fryer, with([](FibInputs& i) { i.errorShownForVat[R] = 1; }), WAIT},
        {"filter busy", ready_fryer, with([](FibInputs& i) { i.filterBusy = 1; }), WAIT},
    });
}

// The quick-filter input stays 1 throughout, yet with 1 cook left the left vat isn't asked for, so
// that input doesn't speak for the left. Once the right vat is hot it takes the decision, even
// with the left due.
TEST(FibEvaluation, TheLeftVatOfASplitFryerAsksByItsOwnCooksOrTime)
{
    check({
        {"left due by cooks", left_due, same, AIF_LEFT},
        {"left due by time", left_due,
         [](FibInputs& i) {
             // Three cooks left rules out the cooks trigger, so the expected byTime of 1 can come
             // from the time alone.
             i.cooksToFilter[L] = 3;
             i.timeDue[L] = 1;
         },
         AIF_LEFT_BY_TIME},
        {"one full vat", left_due, [](FibInputs& i) { i.split = 0; }, WAIT},
        {"left not hot", left_due, [](FibInputs& i) { i.actualTenths[L] = 3099; }, WAIT},
        {"left filter status 0", left_due, [](FibInputs& i) { i.filterStatus[L] = 0; }, WAIT},
        {"filter-off time", left_due, [](FibInputs& i) { i.offTime = 1; }, WAIT},
        {"left not due", left_due, [](FibInputs& i) { i.cooksToFilter[L] = 1; }, WAIT},
        {"the right vat goes first", left_due, [](FibInputs& i) { i.actualTenths[R] = 3500; }, AIF_RIGHT},
    });
}

// The window includes its end: 1800 seconds still tops off, 1801 asks for a filtration instead. A
// filtration time 7200 seconds ahead gives a negative age, which counts as inside the window, so a
// clock set back doesn't block top-offs.
TEST(FibEvaluation, TheTopOffRuleTopsOffWithin1800SecondsOfTheLastFiltrationAndAsksAFiltrationOnceAfter)
{
    check({
        {"cold probe", cold_probe, same, TOP_OFF_RIGHT},
        {"1800 s since the filtration", cold_probe, [](FibInputs& i) { i.aifPromptTime = NOW - 1800; }, TOP_OFF_RIGHT},
        {"1801 s since the filtration", cold_probe, [](FibInputs& i) { i.aifPromptTime = NOW - 1801; },
         AIF_BEFORE_TOP_OFF_RIGHT},
        {"1801 s, filtration asked already", cold_probe,
         [](FibInputs& i) {
             i.aifPromptTime = NOW - 1801;
             // With the filtration already asked for, the rule gives neither a second request nor
             // a top-off.
             i.aifPrompted = 1;
         },
         WAIT},
        {"1801 s, the vat not ready for a filtration", cold_probe,
         [](FibInputs& i) {
             i.aifPromptTime = NOW - 1801;
             // Past the window the vat must meet the filtration conditions; failing them gives a
             // Wait, not a return to topping off.
             i.homeScreen = 0;
         },
         WAIT},
        {"1801 s, filter-off time", cold_probe,
         [](FibInputs& i) {
             i.aifPromptTime = NOW - 1801;
             i.offTime = 1;
         },
         WAIT},
        {"the filtration time lies ahead (clock set back)", cold_probe,
         [](FibInputs& i) { i.aifPromptTime = NOW + 7200; }, TOP_OFF_RIGHT},
        {"top-off mode 2", cold_probe, [](FibInputs& i) { i.topOffMode = 2; }, WAIT},
        {"top-off mode 1", cold_probe, [](FibInputs& i) { i.topOffMode = 1; }, TOP_OFF_RIGHT},
        {"top-off type 1", cold_probe, [](FibInputs& i) { i.atoType = 1; }, WAIT},
        {"top-off type 2", cold_probe, [](FibInputs& i) { i.atoType = 2; }, TOP_OFF_RIGHT},
        {"top-off off", cold_probe, [](FibInputs& i) { i.atoEnable[R] = 0; }, WAIT},
        {"vat not hot long enough", cold_probe, [](FibInputs& i) { i.atoReady[R] = 0; }, WAIT},
        {"heating board alarm", cold_probe, [](FibInputs& i) { i.sibAlarm[R] = 4; }, WAIT},
        {"filter status 0", cold_probe, [](FibInputs& i) { i.filterStatus[R] = 0; }, WAIT},
    });
}

// With a set point of 350, the probe is cold from 290.0 down: 2910 waits and 2900 tops off. The
// oil itself may be at most 10 below: 3400 passes and 3399 doesn't.
TEST(FibEvaluation, TheTopOffProbeAndTheVatTemperatureThresholds)
{
    check({
        {"probe 59 below the set point", cold_probe, [](FibInputs& i) { i.probeTenths[R] = 2910; }, WAIT},
        {"probe 60 below the set point", cold_probe, [](FibInputs& i) { i.probeTenths[R] = 2900; }, TOP_OFF_RIGHT},
        {"vat off (set point 0)", cold_probe, [](FibInputs& i) { i.setPoint[R] = 0; }, WAIT},
        {"oil 10 below the set point", cold_probe, [](FibInputs& i) { i.actualTenths[R] = 3400; }, TOP_OFF_RIGHT},
        {"oil 11 below the set point", cold_probe, [](FibInputs& i) { i.actualTenths[R] = 3399; }, WAIT},
        {"set point 305, oil 299.9", cold_probe,
         [](FibInputs& i) {
             // Ten below 305 would be 295.0, but 299.9 still waits, so a floor of 300.0 applies as
             // well. The probe at 200.0 remains more than 60 below this set point.
             i.setPoint[R] = 305;
             i.actualTenths[R] = 2999;
         },
         WAIT},
        {"set point 305, oil 300.0", cold_probe,
         [](FibInputs& i) {
             i.setPoint[R] = 305;
             i.actualTenths[R] = 3000;
         },
         TOP_OFF_RIGHT},
    });
}

TEST(FibEvaluation, AReservoirResetHoldsTheTopOffForItsDelay)
{
    // Takes the age of the reset in seconds but the delay in minutes: 10 minutes is 600 seconds,
    // so an age of 599 holds and 600 releases. A negative age puts the stamp after NOW, and such a
    // reset is expected not to hold the top-off.
    const auto reset = [](std::int64_t ago, std::uint32_t delay_min) {
        return [ago, delay_min](FibInputs& i) {
            i.jibResetFlag = 1;
            i.jibResetSeconds = NOW - ago;
            i.atoDelayMinutes = delay_min;
        };
    };
    check({
        {"reset 599 s ago, delay 10 min", cold_probe, reset(599, 10), WAIT},
        {"reset 600 s ago, delay 10 min", cold_probe, reset(600, 10), TOP_OFF_RIGHT},
        {"reset stamped ahead of now", cold_probe, reset(-60, 10), TOP_OFF_RIGHT},
        {"no reset seen", cold_probe,
         [](FibInputs& i) {
             // The stamp is as recent as it can be, and the delay is set, but jibResetFlag isn't;
             // the stamp must count for nothing without the flag.
             i.jibResetSeconds = NOW;
             i.atoDelayMinutes = 10;
         },
         TOP_OFF_RIGHT},
        {"subcode 1 with filter system 10", cold_probe, [](FibInputs& i) { i.filterSystemSubcode = 1; }, WAIT},
    });
}

// The right vat is served first when both probes are cold. Past the 1800-second window, the left
// vat's filtration depends on inputs of the right one: its readiness decides whether to ask, and
// its timeDue decides byTime.
TEST(FibEvaluation, TheLeftVatsTopOffFollowsTheRightsAndItsFiltrationIsGatedByTheRightVatsReadiness)
{
    const auto left_cold = [] {
        FibInputs in = cold_probe();
        in.split = 1;
        // Swaps the cold probe to the left, so the right vat, which is looked at first, has no
        // top-off due.
        in.probeTenths = {2000, 3450};
        return in;
    };
    check({
        {"left probe cold", left_cold, same, TOP_OFF_LEFT},
        {"both probes cold: the right first", left_cold, [](FibInputs& i) { i.probeTenths[R] = 2000; }, TOP_OFF_RIGHT},
        {"one full vat", left_cold, [](FibInputs& i) { i.split = 0; }, WAIT},
        {"left top-off off", left_cold, [](FibInputs& i) { i.atoEnable[L] = 0; }, WAIT},
        {"left after 1801 s", left_cold, [](FibInputs& i) { i.aifPromptTime = NOW - 1801; },
         AIF_BEFORE_TOP_OFF_LEFT},
        {"left after 1801 s, the right vat not ready", left_cold,
         [](FibInputs& i) {
             i.aifPromptTime = NOW - 1801;
             // At 305.0 the right vat misses the 310 it needs, while the left stays at 350.0. The
             // Wait therefore comes from the right vat, although the filtration would be the
             // left's.
             i.actualTenths[R] = 3050;
             // A set point of 0 also rules out a top-off of the right vat, so nothing else can
             // take the decision.
             i.setPoint[R] = 0;
         },
         WAIT},
        {"left after 1801 s, by the right vat's time", left_cold,
         [](FibInputs& i) {
             i.aifPromptTime = NOW - 1801;
             // Already 1 in the base, and needed here: in state 0 a due time would arm the smart
             // filter instead.
             i.smartFilterState = 1;
             // The quick filter isn't due, so this time asks for no filtration of the right vat;
             // it shows up as byTime 1 in the left's.
             i.timeDue[R] = 1;
         },
         Expected{FibAction::Aif, L, FIB_AIF_REASON_RULES, 1, 1, true}},
    });
}

}  // namespace
