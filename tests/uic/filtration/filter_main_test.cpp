// The filtration main machine in the deterministic framework, its world
// recorded and its CAN frames captured: request acceptance, the stop tables,
// the board reset, the service hand-off, blocked requests, demo settings,
// manual filtration and the component check; the cancel of an automatic
// filtration and the skipped-filter rule; two threads requesting at once.

#include "filter_main_fixture.h"

namespace {

using namespace filter_main_test;

// The frame in which the panel answers a question of the board. Only the fill-error case of the
// power-key tests reads it, where byte 1 must be ANSWER_YES.
constexpr std::uint32_t ID_FILTER_RESPONSE = 0x29;

// ---- oil in the pan in idle -----------------------------------------------------------------------

// The board finds oil in the pan with its valves closed (278): held back by
// another sequence or a faulted vat, nothing but the filtration flag; else
// the board's vat is switched off and the filter is busy (with the pan out by
// the state that waits for the vat and the pan). The sequence's end brings
// idle back.
TEST_F(FilterMainTest, OilInThePanStartsItsSequenceUnlessHeldBackOrTheVatIsFaulted)
{
    // The first four fields are what the machine finds when the board's signal comes in, and the
    // last two are what it must do. A row passes only if the log, the parameters and the busy flag
    // agree with them.
    struct Case {
        const char* name;
        std::uint8_t held, state, pan_out, vat;
        bool started, vat_off;
    };
    const Case cases[] = {
        {"held by another sequence", 1, 3, 0, 1, false, false},
        {"vat faulted", 0, 10, 0, 1, false, false},
        {"pan out", 0, 3, 1, 1, true, true},
        {"pan in, right vat", 0, 3, 0, 1, true, true},
        {"pan in, left vat", 0, 3, 0, 0, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g.log.clear();
        g.oil_in_pan_held = c.held;
        // Both vats get the same state, so a row does not depend on which of the two the machine
        // looks at.
        g.vat_state = {c.state, c.state};
        NVM_paramSetValue(FILTER_PAN_SWITCH, c.pan_out);
        NVM_paramSetValue(FILTRATION_ACTIVE, 0);
        // Stands for the vat named in the board's message, so it has to be stored before the
        // signal is published.
        FILTER_currentVat.store(c.vat);
        publish(FIB_OIL_IN_PAN_VALVES_CLOSED_SIG);
        // The timeout and the filtration flag are expected in each row, held back or not. What
        // tells the rows apart is the in-progress flag, the vat switched off and the busy flag.
        EXPECT_TRUE(logged("manual timeout"));
        EXPECT_EQ(NVM_paramGetValue(FILTRATION_ACTIVE), 1U);
        EXPECT_EQ(NVM_paramGetValue(FILTRATION_IN_PROGRESS), c.started ? 1U : 0U);
        EXPECT_EQ(logged("vat off " + n(c.vat)), c.vat_off);
        EXPECT_EQ(g.filter_busy, c.vat_off ? 1U : 0U);
        // Ends the sequence so that the next row begins in idle. In the rows that started nothing
        // the two flags are already 0 and must stay so.
        post(FILTER_END_SIG);
        EXPECT_EQ(NVM_paramGetValue(FILTRATION_IN_PROGRESS), 0U);
        EXPECT_EQ(g.filter_busy, 0U);
    }
}

// The board asks for a deep clean (386) of the vat of its message, unless that
// vat is faulted or its heating board does not answer.
TEST_F(FilterMainTest, TheBoardsDeepCleanRequestIsTakenOnlyForAHealthyVat)
{
    struct Case {
        const char* name;
        std::uint8_t vat, state, comm_fail;
        bool taken;
    };
    const Case cases[] = {
        {"faulted", 1, 10, 0, false},
        {"heating board silent", 1, 3, 1, false},
        {"right vat", 1, 3, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g.log.clear();
        g.vat_state = {c.state, c.state};
        // Set for both vats before the signal, like the vat state. The silent-board row keeps the
        // healthy state 3, so only the missing answer can be what refuses it.
        g.sib_comm_fail = {c.comm_fail, c.comm_fail};
        FILTER_currentVat.store(c.vat);
        post(FIB_DEEP_CLEAN_REQUEST_SIG);
        // The last number tells who asked: 1 for this request of the board, 0 for one accepted
        // from the panel, as in EachKindAcceptedGoesToItsTarget.
        EXPECT_EQ(logged("deep clean 9 vat " + n(c.vat) + " board 1"), c.taken);
        EXPECT_EQ(fm.whichFilter(), c.taken ? WHICH_FILTER__DEEP_CLEAN : WHICH_FILTER__NONE);
        post(FILTER_END_SIG);
    }
}

// ---- request acceptance ---------------------------------------------------------------------------

TEST_F(FilterMainTest, AVatBusyInState8ShowsTheOverlayAndTuneAndSendsNothingUntilConfirmed)
{
    // Only vat 1 is put in state 8, the vat the request names. The machine then holds back the
    // reservation itself, and the confirm closes the overlay and leaves no kind set.
    g.vat_state[1] = 8;
    request(WHICH_FILTER__AUTO, 1, 1);
    EXPECT_TRUE(logged("overlay 2 0 1"));
    EXPECT_TRUE(logged("tune 1"));
    EXPECT_TRUE(requests().empty());
    EXPECT_EQ(NVM_paramGetValue(ATO_REQUEST_STORED), 2U);
    post(UI_BUTTON_CONFIRM);
    EXPECT_TRUE(logged("restore 1 1"));
    EXPECT_EQ(fm.whichFilter(), WHICH_FILTER__NONE);
}

TEST_F(FilterMainTest, ARequestWhileTheFilterBusyFlagIsSetIsIgnored)
{
    // A busy filter is refused silently, unlike a busy vat: the empty log proves that neither the
    // overlay nor the tune was asked for. Tests that make several requests therefore clear this
    // flag between them.
    g.filter_busy = 1;
    request(WHICH_FILTER__MAINT, 1, 2);
    EXPECT_TRUE(requests().empty());
    EXPECT_TRUE(g.log.empty());
}

// One filtration kind and the trace it leaves. The words "manual" and "check" are not looked up in
// the log; they select the branch that waits for a second request to the board.
struct KindCase {
    std::uint32_t kind;
    const char* expect;  // what the acceptance leads to
};

TEST_F(FilterMainTest, EachKindAcceptedGoesToItsTarget)
{
    const std::vector<KindCase> cases{
        {5, "service 5 vat 1"},  {6, "service 6 vat 1"},  {7, "service 7 vat 1"}, {8, "service 8 vat 1"},
        {20, "service 20 vat 1"}, {9, "deep clean 9 vat 1 board 0"}, {3, ""}, {21, ""}, {24, ""}, {4, ""},
        {11, "manual"}, {16, "check"}, {12, ""},
    };
    for (const KindCase& c : cases) {
        SCOPED_TRACE(c.kind);
        g.log.clear();
        can.clear();
        // The daily counter is not reset between the rows, so each row compares with the value
        // read just before its own request.
        const std::uint32_t daily_before = NVM_dailyStatsGetValue(7);
        accepted(c.kind);
        ASSERT_GE(requests().size(), 1U);
        // Byte 1 of a request carries the kind, and the value 2 there marks the reservation. For
        // manual filtration the reservation is thus 2 and the start that follows is 11.
        EXPECT_EQ(requests()[0][1], 2) << "the reservation";
        EXPECT_EQ(fm.whichFilter(), c.kind);
        EXPECT_EQ(NVM_paramGetValue(FILTRATION_ACTIVE), 1U);
        EXPECT_TRUE(logged("filter mode 1"));
        const std::string e = c.expect;
        // These two kinds are not handed on when the reservation is accepted. The machine lets the
        // start delay pass and then sends a second request, this time with the kind itself.
        if (e == "manual" || e == "check") {
            fw.tick(FILTER_START_DELAY_TICKS);
            ASSERT_EQ(requests().size(), 2U);
            EXPECT_EQ(requests()[1][1], c.kind) << "the start one second later";
        } else if (!e.empty()) {
            EXPECT_TRUE(logged(e));
        }
        // Kinds 3, 4, 21 and 24 add exactly one to the counter on acceptance; the other kinds must
        // leave it as it was.
        const bool counted = c.kind == 3 || c.kind == 21 || c.kind == 24 || c.kind == 4;
        EXPECT_EQ(NVM_dailyStatsGetValue(7), daily_before + (counted ? 1 : 0));
        post(FILTER_END_SIG);
        EXPECT_EQ(fm.whichFilter(), WHICH_FILTER__NONE);
        EXPECT_EQ(NVM_paramGetValue(FILTRATION_ACTIVE), 0U);
        // Cleared by hand because a request is ignored while the flag is set, and the next kind
        // would then never be reserved.
        g.filter_busy = 0;
    }
}

// The board answers before the reservation's entry action has ended (its
// answer comes in on another thread): the answer is taken, not lost to a
// subscription made after the request went out.
CanSendObserver g_chained_observer = nullptr;
// Runs inside the sending of a frame. It passes the frame on to the observer that was there
// before, so the capture goes on recording, and then answers only a reservation being started
// (byte 1 is 2, byte 2 is 1). A stop, with 2 in byte 2, gets no answer. The null check covers a
// frame sent before the earlier observer has been stored.
void answer_reservation_at_once(const CanMsg& m)
{
    // Static because the framework passes events by pointer: the event may still wait in a queue
    // after this function has returned.
    static const QEvt kAccepted{FIB_REQUEST_ACCEPTED_SIG, 0, 0};
    if (g_chained_observer != nullptr)
        g_chained_observer(m);
    if (m.id == ID_FILTER_REQUEST && m.data[1] == 2 && m.data[2] == 1)
        QF_publish_(&kAccepted);
}

TEST_F(FilterMainTest, AnAnswerPublishedWhileTheReservationIsSentIsTaken)
{
    // Setting an observer hands back the one it replaces. It is kept for chaining and put back
    // right after the request, before the checks, so a failing ASSERT cannot leave this one
    // installed.
    g_chained_observer = CAN_SendObserverSet(&answer_reservation_at_once);
    request(WHICH_FILTER__DISPOSE, 1, 1);
    CAN_SendObserverSet(g_chained_observer);
    ASSERT_EQ(requests().size(), 1U);
    EXPECT_EQ(requests()[0][1], 2) << "the reservation";
    EXPECT_TRUE(logged("service 5 vat 1"));
    EXPECT_EQ(NVM_paramGetValue(FILTRATION_ACTIVE), 1U);
    // Nothing times out afterwards: no stop of the kind.
    fw.tick(FILTER_RESERVE_TICKS);
    EXPECT_EQ(requests().size(), 1U);
}

// How one answer to the reservation must end. Option 0 is a request of the automatic filtration
// and option 1 one of the operator; stop_sent and overlay are checked apart because they do not go
// together: a refused operator gets the overlay but no stop.
struct AnswerCase {
    const char* name;
    QSignal answer;  // 0: no answer
    std::uint32_t option;
    bool stop_sent;
    bool overlay;
};

TEST_F(FilterMainTest, RefusedUnansweredAndBoilOutAnswersEndInIdleWithTheAifStopOrTheBusyOverlay)
{
    const std::vector<AnswerCase> cases{
        {"refused, AIF", FIB_REQUEST_REFUSED_SIG, 0, false, false},
        {"refused, operator", FIB_REQUEST_REFUSED_SIG, 1, false, true},
        {"unanswered, AIF", 0, 0, true, false},
        {"unanswered, operator", 0, 1, true, true},
        {"boil-out, AIF", FIB_BOIL_OUT_ACCEPTED_SIG, 0, true, false},
        {"boil-out, operator", FIB_BOIL_OUT_ACCEPTED_SIG, 1, true, true},
    };
    for (const AnswerCase& c : cases) {
        SCOPED_TRACE(c.name);
        g.log.clear();
        can.clear();
        request(WHICH_FILTER__AUTO, 1, c.option);
        // A row without an answer lets the whole reservation time run out instead of publishing a
        // signal.
        if (c.answer != 0)
            publish(c.answer);
        else
            fw.tick(FILTER_RESERVE_TICKS);
        const auto r = requests();
        // A stop is told from the reservation by both bytes: kind code 3 in byte 1 and action 2 in
        // byte 2. The reservation has 2 and 1 there, so it is not taken for a stop.
        const bool stop = std::any_of(r.begin(), r.end(), [](const auto& f) { return f[1] == 3 && f[2] == 2; });
        EXPECT_EQ(stop, c.stop_sent);
        EXPECT_EQ(logged("overlay 2 0 1"), c.overlay);
        EXPECT_EQ(logged("aif stop"), !c.overlay);
        // With the overlay up the machine waits for the operator, so the confirm is needed before
        // idle can be checked and before the next row can start. The automatic rows reach idle by
        // themselves.
        if (c.overlay) {
            EXPECT_EQ(fm.vatSwitchedOff(), 0);
            post(UI_BUTTON_CONFIRM);
        }
        EXPECT_EQ(fm.whichFilter(), WHICH_FILTER__NONE);
    }
}

// ---- stop tables ----------------------------------------------------------------------------------

TEST(FilterStopTables, TableBHas22AndNot20TableAHas20AndNot22PanToWasteStopsWith3)
{
    // The result 0 means that the table has no stop for the kind. The tables differ for 20 and 22
    // only among the kinds tried here, and both turn 12 into 3, where most others map to
    // themselves.
    EXPECT_EQ(FILTER_stopCodeA(20), 20);
    EXPECT_EQ(FILTER_stopCodeA(22), 0);
    EXPECT_EQ(FILTER_stopCodeB(20), 0);
    EXPECT_EQ(FILTER_stopCodeB(22), 22);
    EXPECT_EQ(FILTER_stopCodeA(12), 3);
    EXPECT_EQ(FILTER_stopCodeB(12), 3);
    for (std::uint32_t k : {3U, 4U, 5U, 6U, 7U, 8U, 11U, 19U, 21U, 24U, 25U, 26U, 27U}) {
        EXPECT_EQ(FILTER_stopCodeA(k), k);
        EXPECT_EQ(FILTER_stopCodeB(k), k);
    }
    // The sum is 0 only if neither table knows the kind. Kind 16 is among them, yet the component
    // check sends a request with 16 of its own when it is left.
    for (std::uint32_t k : {1U, 9U, 16U, 23U})
        EXPECT_EQ(FILTER_stopCodeA(k) + FILTER_stopCodeB(k), 0);
}

// ---- board reset ----------------------------------------------------------------------------------

TEST_F(FilterMainTest, ThePanPulledWaitsForTheValvesThenTwoSecondsThenResetsAndAnswer1SwitchesTheVatOff)
{
    // The pan change counts here because a drain to pan is running, panExpected is 0 and the
    // switch reads out. The stop of the kind (6) goes to the board at once, while the reset frame
    // is held until the valves have settled.
    accepted(WHICH_FILTER__DTP);
    panExpected.store(0);
    NVM_paramSetValue(FILTER_PAN_SWITCH, 1);
    can.clear();
    post(FILTER_PAN_CHANGED_SIG);
    ASSERT_EQ(requests().size(), 1U);
    EXPECT_EQ(requests()[0][1], 6);
    EXPECT_EQ(FILTER_MAIN_flagGet(), 1);
    EXPECT_EQ(FILTER_mainIdle.load(), 0);
    // A moving valve and a valve that rejected its command each hold back the reset, however many
    // polls pass. Ten polls with each show that the wait has no time limit of that length.
    g.valve_status[0] = 3;  // RV1 moving
    fw.tick(10 * FILTER_RESET_POLL_TICKS);
    g.valve_status[0] = 1;
    g.valve_status[1] = 7;  // DV2 rejected a command
    fw.tick(10 * FILTER_RESET_POLL_TICKS);
    EXPECT_TRUE(frames(can, ID_RESET).empty());
    g.valve_status[1] = 1;
    fw.tick(FILTER_RESET_POLL_TICKS);
    // The delay runs from the poll that found the valves settled, not from the pan change. One
    // tick short of it there is still no reset; the next tick sends exactly one.
    fw.tick(FILTER_RESET_DELAY_TICKS - 1);
    EXPECT_TRUE(frames(can, ID_RESET).empty());
    fw.tick(1);
    ASSERT_EQ(frames(can, ID_RESET).size(), 1U);
    EXPECT_EQ(frames(can, ID_RESET)[0][1], 1);
    publish(FIB_RESET_REQ_SIG);
    EXPECT_TRUE(logged("vat off 1"));
    EXPECT_TRUE(logged("view 1 0"));
    EXPECT_EQ(fm.whichFilter(), WHICH_FILTER__NONE);
    EXPECT_EQ(FILTER_MAIN_flagGet(), 0);
    EXPECT_EQ(FILTER_mainIdle.load(), 1);
}

TEST_F(FilterMainTest, ThePanChangeIsIgnoredWhenConsumedWhenTheCheckIsOffAndDuringADeepClean)
{
    NVM_paramSetValue(FILTER_PAN_SWITCH, 1);
    // Either value other than 0 suppresses the pan change. The deep clean below uses panExpected 0
    // on purpose, so there it is the kind alone that makes the machine ignore the signal.
    for (std::uint8_t expected : {2, 1}) {
        accepted(WHICH_FILTER__DTP);
        panExpected.store(expected);
        can.clear();
        post(FILTER_PAN_CHANGED_SIG);
        EXPECT_TRUE(requests().empty());
        EXPECT_EQ(fm.stopRequested(), 0);
        post(FILTER_END_SIG);
        g.filter_busy = 0;
    }
    accepted(WHICH_FILTER__DEEP_CLEAN);
    panExpected.store(0);
    can.clear();
    post(FILTER_PAN_CHANGED_SIG);
    EXPECT_TRUE(requests().empty());
    EXPECT_EQ(fm.stopRequested(), 0);
}

TEST_F(FilterMainTest, AFilterErrorOfTheServedVatResetsAndLeavesTheVatUnchangedTheOtherVatsIsIgnored)
{
    // Vat 1 is the right vat, so the left signal must change nothing. The right one also sets the
    // error flag, and the later reset answer then ends the filtration without switching the vat
    // off, unlike the reset after a pulled pan.
    accepted(WHICH_FILTER__DTP, 1);
    post(VAT_FILTRATION_STOP_LEFT_SIG);
    EXPECT_EQ(fm.stopRequested(), 0);
    post(VAT_FILTRATION_STOP_RIGHT_SIG);
    EXPECT_EQ(fm.stopRequested(), 1);
    EXPECT_EQ(fm.errorOccured(), 1);
    fw.tick(FILTER_RESET_POLL_TICKS + FILTER_RESET_DELAY_TICKS);
    publish(FIB_RESET_REQ_SIG);
    EXPECT_FALSE(logged("vat off 1"));
    EXPECT_EQ(fm.whichFilter(), WHICH_FILTER__NONE);
    // In idle neither signal does anything.
    can.clear();
    post(VAT_FILTRATION_STOP_RIGHT_SIG);
    EXPECT_EQ(fm.stopRequested(), 0);
}

// Three runs on one machine, where the order matters: the manual filtration has to end in idle
// before the drain to pan is requested, and that drain, kept alive by the busy valve board, is
// then used for the faulted vat.
TEST_F(FilterMainTest, ResetAnswersByKind)
{
    // Manual filtration and answer 2: default view, the vat off and its
    // return valves closed, the E41 record and E41 cleared.
    accepted(WHICH_FILTER__MANUAL);
    fw.tick(FILTER_START_DELAY_TICKS);
    publish(FIB_REQUEST_ACCEPTED_SIG);
    g.log.clear();
    publish(FIB_RESET_ANSWER_2_SIG);
    EXPECT_TRUE(logged("default view 1"));
    EXPECT_TRUE(logged("return valves closed"));
    EXPECT_TRUE(logged("e41 032"));
    EXPECT_TRUE(logged("clear 8 kind 0"));
    EXPECT_EQ(fm.whichFilter(), WHICH_FILTER__NONE);
    // A busy valve board: the answer is not handled.
    g.filter_busy = 0;
    accepted(WHICH_FILTER__DTP);
    // The answer is dropped, not kept for later: the kind stays set and the machine goes on
    // waiting, so the same answer published again below is the one that ends it.
    g.vib_busy = 1;
    publish(FIB_RESET_REQ_SIG);
    EXPECT_EQ(fm.whichFilter(), WHICH_FILTER__DTP);
    g.vib_busy = 0;
    // A faulted vat stays as it is.
    g.vat_state[1] = 10;
    g.log.clear();
    publish(FIB_RESET_REQ_SIG);
    EXPECT_FALSE(logged("vat off 1"));
    EXPECT_EQ(fm.whichFilter(), WHICH_FILTER__NONE);
}

TEST_F(FilterMainTest, AfterAResetWithTheRightVatBoilingOutIdleSelectsVat1AndKeepsItsFilterMode)
{
    accepted(WHICH_FILTER__DTP, 1);
    inBoilOut_r.store(1);
    g.log.clear();
    publish(FIB_RESET_REQ_SIG);
    EXPECT_FALSE(logged("filter mode end 1"));
    EXPECT_EQ(fm.vatId(), 1);
    // A global that outlives the machine, so it is set back for the tests that follow.
    inBoilOut_r.store(0);
}

// ---- hand-off, blocked requests, board error, 347 ------------------------------------------------

TEST_F(FilterMainTest, TheServiceHandOffTakesOilInPanAndThePadChange)
{
    accepted(WHICH_FILTER__DISPOSE, 1);
    // The filtration was accepted for vat 1 while the board's message now names vat 0. The
    // hand-off must take the message's vat, which is why vatId() changes from 1 to 0.
    FILTER_currentVat.store(0);
    static FilterKindEvt oip{{FILTER_SERVICE_OIL_IN_PAN_SIG, 0, 0}, 0};
    QACTIVE_POST(&fm, &oip);
    fw.settle();
    EXPECT_EQ(fm.vatId(), 0);
    EXPECT_EQ(fm.vatSwitchedOff(), 1);
    post(FILTER_END_SIG);
    g.filter_busy = 0;
    accepted(WHICH_FILTER__DTP, 1);
    static FilterKindEvt pad{{FILTER_SERVICE_PAD_CHANGE_SIG, 0, 0}, 0};
    QACTIVE_POST(&fm, &pad);
    fw.settle();
    EXPECT_TRUE(logged("e41 121"));
    EXPECT_EQ(fm.triggerMode(), 0U);
}

TEST_F(FilterMainTest, ABlockedManualRequestResetsTheBoardWith8ThenReservesThenStarts)
{
    // The order checked is reset with 8, answer 8, reservation (2), acceptance, start delay, start
    // (11), acceptance, manual screen. No request may go out before the answer to the reset, and
    // each later step waits for the one before it.
    FILTER_MAIN_request2(WHICH_FILTER__MANUAL, 1, 1);
    fw.settle();
    ASSERT_EQ(frames(can, ID_RESET).size(), 1U);
    EXPECT_EQ(frames(can, ID_RESET)[0][1], 8);
    EXPECT_TRUE(requests().empty());
    publish(FIB_RESET_ANSWER_8_SIG);
    ASSERT_EQ(requests().size(), 1U);
    EXPECT_EQ(requests()[0][1], 2);
    publish(FIB_REQUEST_ACCEPTED_SIG);
    fw.tick(FILTER_START_DELAY_TICKS);
    ASSERT_EQ(requests().size(), 2U);
    EXPECT_EQ(requests()[1][1], 11);
    publish(FIB_REQUEST_ACCEPTED_SIG);
    EXPECT_TRUE(logged("manual screen"));
}

TEST_F(FilterMainTest, ABoardErrorSwitchesTheVatOffAndIdlesAfterOneSecond)
{
    accepted(WHICH_FILTER__DTP, 1);
    publish(FIB_ERROR_SIG);
    EXPECT_TRUE(logged("turn off 1"));
    // The vat goes off at once, but the kind stays set until the delay has passed, so the machine
    // is not yet free for another request.
    EXPECT_EQ(fm.whichFilter(), WHICH_FILTER__DTP);
    fw.tick(FILTER_START_DELAY_TICKS);
    EXPECT_EQ(fm.whichFilter(), WHICH_FILTER__NONE);
}

// The vat's power key on a panel whose sequence asks nothing of it: the board
// is told to stop the kind (the board-reset stop, the top-off's own where that
// has none), a busy filter service is ended, the board object evaluates
// again, the vat's view goes home and the vat off; pressed again while the
// vat goes off it does nothing, and the machine idles after one second.
TEST_F(FilterMainTest, ThePowerKeyStopsTheFiltrationOfItsVatAndSwitchesTheVatOff)
{
    struct Case {
        std::uint32_t kind;
        std::uint8_t stop;
    };
    // The code sent is not always the kind: pan to waste is kind 12 and stops with 3, the same
    // code as the automatic filtration. The top-off keeps its own 20.
    const Case cases[] = {
        {WHICH_FILTER__DISPOSE, 5}, {WHICH_FILTER__DTP, 6}, {WHICH_FILTER__FVFDP, 7},
        {WHICH_FILTER__FVF_BULK, 8}, {WHICH_FILTER__MTO, 20}, {WHICH_FILTER__PAN_TO_WASTE, 3},
        {WHICH_FILTER__AUTO, 3},    {WHICH_FILTER__MAINT, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        accepted(c.kind, 1);
        EXPECT_EQ(FILTER_MAIN_vatHeldGet(1), 1);
        g.log.clear();
        can.clear();
        post(FILTER_POWER_KEY_RIGHT_SIG);
        const auto r = requests();
        ASSERT_EQ(r.size(), 1U);
        EXPECT_EQ(r[0][1], c.stop);
        EXPECT_EQ(r[0][2], 2) << "a stop";
        for (const char* s : {"service end", "aif stop", "default view 1", "view 1 0", "turn off 1"})
            EXPECT_TRUE(logged(s)) << s;
        // The second press falls into the delay. The counts still being 1 prove that it neither
        // sends another stop nor turns the vat off again, and the tick checks below that it does
        // not lengthen the delay.
        post(FILTER_POWER_KEY_RIGHT_SIG);
        EXPECT_EQ(requests().size(), 1U);
        EXPECT_EQ(count("turn off 1"), 1U);
        fw.tick(FILTER_START_DELAY_TICKS - 1);
        EXPECT_EQ(fm.whichFilter(), c.kind);
        fw.tick(1);
        EXPECT_EQ(fm.whichFilter(), WHICH_FILTER__NONE);
        EXPECT_EQ(FILTER_MAIN_vatHeldGet(1), 0);
        g.filter_busy = 0;
    }
}

// The key is no way out in idle, in a deep clean (it has its own exit), for
// the other vat of a split fryer, or while the fill error's question takes it
// as its yes.
TEST_F(FilterMainTest, ThePowerKeyLeavesIdleADeepCleanAndTheOtherVatAloneAndAnswersTheFillError)
{
    // Empties the log and the captured frames first, so that only the effect of this key press is
    // judged: no filter request, no vat turned off and the kind unchanged. Anything a case wants
    // to exclude from that must happen before the call.
    const auto untouched = [this](QSignal key, std::uint32_t kind) {
        g.log.clear();
        can.clear();
        post(key);
        EXPECT_TRUE(requests().empty());
        EXPECT_FALSE(logged("turn off 0") || logged("turn off 1"));
        EXPECT_EQ(fm.whichFilter(), kind);
    };
    {
        SCOPED_TRACE("idle");
        EXPECT_EQ(FILTER_MAIN_vatHeldGet(1), 0);
        untouched(FILTER_POWER_KEY_RIGHT_SIG, WHICH_FILTER__NONE);
        EXPECT_TRUE(g.log.empty());
    }
    {
        SCOPED_TRACE("deep clean");
        accepted(WHICH_FILTER__DEEP_CLEAN, 1);
        EXPECT_EQ(FILTER_MAIN_vatHeldGet(1), 0);
        untouched(FILTER_POWER_KEY_RIGHT_SIG, WHICH_FILTER__DEEP_CLEAN);
        post(FILTER_END_SIG);
        g.filter_busy = 0;
    }
    {
        SCOPED_TRACE("the other vat");
        // The value 1 makes the fryer a split one, where the vats are held separately. Only vat 1
        // is held by the drain, so the left key has nothing to stop. The setting is put back to 0
        // after the case.
        NVM_paramSetValue(VAT_LIB_SIZE, 1);
        accepted(WHICH_FILTER__DTP, 1);
        EXPECT_EQ(FILTER_MAIN_vatHeldGet(0), 0);
        EXPECT_EQ(FILTER_MAIN_vatHeldGet(1), 1);
        untouched(FILTER_POWER_KEY_LEFT_SIG, WHICH_FILTER__DTP);
        post(FILTER_END_SIG);
        g.filter_busy = 0;
        NVM_paramSetValue(VAT_LIB_SIZE, 0);
    }
    {
        SCOPED_TRACE("fill error");
        accepted(WHICH_FILTER__AUTO, 1);
        // Published before the helper clears the frames, so the single answer found afterwards can
        // only come from the key press.
        publish(FIB_FILL_ERROR_SIG);
        untouched(FILTER_POWER_KEY_RIGHT_SIG, WHICH_FILTER__AUTO);
        const auto answers = frames(can, ID_FILTER_RESPONSE);
        ASSERT_EQ(answers.size(), 1U);
        EXPECT_EQ(answers[0][1], ANSWER_YES);
    }
}

TEST_F(FilterMainTest, IsTheVatFullTakesTheE41VatOnlyWhenItIsARealVat)
{
    std::array<std::uint8_t, 8> r{};
    // Byte 4 of the record names the vat. With 2 there the machine falls back to the board
    // message's vat, 0; with 1 it takes vat 1, although the message's vat is still 0.
    r[4] = 2;  // cleared
    NVM_paramSet(SYS_ERROR_FLAGS, r.data());
    FILTER_currentVat.store(0);
    post(FIB_IS_VAT_FULL_SIG);
    EXPECT_EQ(fm.vatId(), 0) << "a cleared record: the board message's vat";
    post(FILTER_END_SIG);
    r[4] = 1;
    NVM_paramSet(SYS_ERROR_FLAGS, r.data());
    post(FIB_IS_VAT_FULL_SIG);
    EXPECT_EQ(fm.vatId(), 1);
}

// ---- manual filtration ----------------------------------------------------------------------------

TEST_F(FilterMainTest, ManualFiltrationEntryRedrawsAndLeavesWithOneStopAfterTwoSeconds)
{
    accepted(WHICH_FILTER__MANUAL, 0);
    fw.tick(FILTER_START_DELAY_TICKS);
    g.log.clear();
    publish(FIB_REQUEST_ACCEPTED_SIG);
    for (std::uint32_t id : {12U, 11U, 9U, 27U, 28U, 30U, 29U, 31U, 32U})
        EXPECT_TRUE(logged("clear " + n(id) + " kind 1")) << "the right vat's valve errors, vat 0 served";
    EXPECT_TRUE(logged("v relay 0 1"));
    EXPECT_TRUE(logged("sib set point 0 0"));
    EXPECT_EQ(Filtration_State.load(), 1);
    publish(VIB_VALVE_STATUS_SIG);
    publish(FIB_INPUT_STATUS_SIG);
    EXPECT_EQ(count("manual refresh"), 2U);
    can.clear();
    post(MANUAL_FILTER_START_SIG);
    // With L for the leave time, the second press comes at L - 50 and starts the count again, so
    // nothing is sent up to 2L - 51 and the stop goes out one tick later. Had the first press
    // still counted, the stop would have come 50 ticks after the second.
    fw.tick(FILTER_LEAVE_TICKS - 50);
    post(MANUAL_FILTER_START_SIG);  // restarts the delay
    fw.tick(FILTER_LEAVE_TICKS - 1);
    EXPECT_TRUE(requests().empty());
    fw.tick(1);
    ASSERT_EQ(requests().size(), 1U);
    EXPECT_EQ(requests()[0][1], 11);
    EXPECT_EQ(requests()[0][2], 2);
    EXPECT_TRUE(logged("v relay 0 0"));
    EXPECT_EQ(Filtration_State.load(), 0);
    EXPECT_EQ(fm.whichFilter(), WHICH_FILTER__NONE);
}

// ---- component check ------------------------------------------------------------------------------

class ComponentCheckTest : public FilterMainTest {
protected:
    // Brings the machine into the check through both acceptances, of the reservation and of the
    // start. The log is cleared between them, so what a test finds in it belongs to the entry into
    // the check.
    void enter(bool split)
    {
        NVM_paramSetValue(VAT_LIB_SIZE, split ? 1 : 0);
        g.selected_vat = 0;
        accepted(WHICH_FILTER__COMPONENT_CHECK, 1);
        fw.tick(FILTER_START_DELAY_TICKS);
        g.log.clear();
        publish(FIB_REQUEST_ACCEPTED_SIG);
    }
};

TEST_F(ComponentCheckTest, CookingIsHeldOnBothVatsOfASplitFryerAndReleasedOnClose)
{
    enter(true);
    for (const char* s : {"ui hold 0", "ui hold 1", "vat enable 0 0", "vat enable 1 0", "errors 0"})
        EXPECT_TRUE(logged(s)) << s;
    // The check works on vat 0 here although the request named vat 1.
    EXPECT_EQ(fm.ccVat(), 0);
    g.log.clear();
    // Closing is done in two steps: polling of the boards stops at once, and only after the leave
    // time does the request with 16 go out, polling resume and cooking be released on both vats.
    post(COMPONENT_CHECK_CLOSE_VALVES_SIG);
    EXPECT_TRUE(logged("vib polling 0"));
    EXPECT_TRUE(logged("sib polling 0 0"));
    EXPECT_TRUE(logged("sib polling 1 0"));
    can.clear();
    fw.tick(FILTER_LEAVE_TICKS);
    ASSERT_EQ(requests().size(), 1U);
    EXPECT_EQ(requests()[0][1], 16);
    for (const char* s : {"vib polling 1", "sib polling 0 1", "ui start 0", "ui start 1", "vat enable 0 1",
                          "vat enable 1 1", "errors 1", "cmd 26"})
        EXPECT_TRUE(logged(s)) << s;
}

TEST_F(ComponentCheckTest, AFullFryerHoldsVat1OnlyAndABoardResetReleasesIt)
{
    enter(false);
    EXPECT_TRUE(logged("ui hold 1"));
    EXPECT_FALSE(logged("ui hold 0"));
    g.log.clear();
    // The second way out of the check. It has to release the same hold as the normal close, or vat
    // 1 would stay held from cooking.
    publish(FIB_RESET_ANSWER_2_SIG);
    EXPECT_TRUE(logged("ui start 1"));
    EXPECT_TRUE(logged("errors 1"));
}

TEST_F(ComponentCheckTest, OneRedrawPerChangedInput)
{
    enter(false);
    g.log.clear();
    fw.tick(300);
    EXPECT_EQ(count("cc refresh"), 0U);
    // The wait of 300 ticks spans more time than a single change needs to show, so a count of 1
    // proves that the new value is remembered and not drawn again. The valve and the oib input
    // then each add one more.
    NVM_paramSetValue(650, 1);
    fw.tick(300);
    EXPECT_EQ(count("cc refresh"), 1U);
    g.valve_state[3] = 2;
    fw.tick(100);
    EXPECT_EQ(count("cc refresh"), 2U);
    g.oib = 1;
    fw.tick(100);
    EXPECT_EQ(count("cc refresh"), 3U);
}

TEST_F(ComponentCheckTest, EachActuatorIsSwitchedOffAfterItsSixtySeconds)
{
    enter(false);
    // Each signal that switches an actuator on, with the number of the command that must switch it
    // off.
    const std::vector<std::pair<QSignal, unsigned>> actuators{
        {CC_OUTPUT_2_ON_SIG, 2}, {CC_FILTER_PUMP_ON_SIG, 6}, {CC_ATO_PUMP_ON_SIG, 8}, {CC_OUTPUT_6_ON_SIG, 4},
        {CC_BULK_FILL_ON_SIG, 16}, {CC_LATCH_ON_SIG, 22}, {CC_BLOWER_ON_SIG, 20}, {CC_OIL_SENSOR_ON_SIG, 24},
    };
    for (const auto& [on, cmd] : actuators) {
        SCOPED_TRACE(on);
        g.log.clear();
        post(on);
        // One tick before the limit the off command must be missing, and on the limit it must
        // appear once. The log is cleared for each actuator, so a command left from the one before
        // is not counted.
        fw.tick(CC_ACTUATOR_TICKS - 1);
        EXPECT_FALSE(logged("cmd " + n(cmd)));
        fw.tick(1);
        EXPECT_EQ(count("cmd " + n(cmd)), 1U);
    }
}

TEST_F(ComponentCheckTest, PumpTestWaitsForAnOpenValveAndStopsTheValvesTwoSecondsAfter)
{
    enter(false);
    g.log.clear();
    post(CC_FILTER_PUMP_TEST_SIG);
    // With no valve open the pump must not start, however long the test waits. Once valve 2 reads
    // open, the next polls send command 9.
    fw.tick(300);
    EXPECT_FALSE(logged("cmd 9"));
    g.valve_state[2] = 2;
    fw.tick(100);
    EXPECT_TRUE(logged("cmd 9"));
    g.log.clear();
    post(CC_FILTER_PUMP_TEST_END_SIG);
    // The pump command comes at once, while commands 8, 6 and 4 follow only after 200 ticks; the
    // missing 8 at this point proves that the delay is kept.
    EXPECT_TRUE(logged("cmd 10"));
    EXPECT_FALSE(logged("cmd 8"));
    fw.tick(200);
    EXPECT_TRUE(logged("cmd 8"));
    EXPECT_TRUE(logged("cmd 6"));
    EXPECT_TRUE(logged("cmd 4"));
}

TEST_F(ComponentCheckTest, OilSensorTestSwitchesTheRelayAndHeatTest)
{
    enter(true);  // vat 0 selected
    g.log.clear();
    post(CC_OIL_SENSOR_TEST_SIG);
    fw.tick(200);
    EXPECT_TRUE(logged("cmd 25"));
    EXPECT_TRUE(logged("cmd 17"));
    // The end undoes both commands without the wait that the start has. Command 26 is also sent
    // when the check is left.
    post(CC_OIL_SENSOR_TEST_END_SIG);
    EXPECT_TRUE(logged("cmd 26"));
    EXPECT_TRUE(logged("cmd 18"));
}

// ---- demo settings --------------------------------------------------------------------------------

TEST(FilterMainDemo, DemoSettingsAreSavedOnceAndRestoredAcrossTwoStarts)
{
    TempRoot root;
    nvm_reset_memory();
    NVM_paramSetValue(BASIC_AUTO_FILTER, 0);
    NVM_paramSetValue(OQS_ENABLE, 0);
    NVM_paramSetValue(OQS_DISPLAY_TYPE, 2);
    NVM_paramSetValue(DEMO_MODE, 1);
    // Each pass builds a new framework and machine over the same parameters, which is what a
    // restart looks like. On the second start the display type is already the demo's 1, so saving
    // again would replace the stored 2 in parameter 544.
    for (int start = 0; start < 2; ++start) {
        qf_test::Deterministic fw;
        FilterMain fm{&kServices};
        fw.start(fm, 17, 16);
        fw.settle();
        EXPECT_EQ(NVM_paramGetValue(OQS_DISPLAY_TYPE), 1U);
        EXPECT_EQ(NVM_paramGetValue(544), 2U) << "saved once, not overwritten by the demo value";
    }
    NVM_paramSetValue(DEMO_MODE, 0);
    {
        // A third start, now with the demo off, has to bring the operator's values back: display
        // type 2 from the stored copy.
        qf_test::Deterministic fw;
        FilterMain fm{&kServices};
        fw.start(fm, 17, 16);
        fw.settle();
    }
    EXPECT_EQ(NVM_paramGetValue(BASIC_AUTO_FILTER), 0U);
    EXPECT_EQ(NVM_paramGetValue(OQS_DISPLAY_TYPE), 2U);
    EXPECT_EQ(NVM_paramGetValue(545), 0U);
    nvm_reset_memory();
}

// ---- two threads ----------------------------------------------------------------------------------

TEST(FilterMainThreads, TwoThreadsRequestingAtOnceEachRequestArrivesWhole)
{
    TempRoot root;
    nvm_reset_memory();
    CanCapture can;
    // There is no fixture here, so the recorded world, the parameters and the capture are set up
    // by hand.
    g = World{};
    NVM_paramSetValue(VAT_LIB_SIZE, 1);
    qf_test::Framework fw(qf::Mode::threaded);
    FilterMain fm{&kServices};
    fw.start(fm, 17, 16);
    fw.settle();
    for (int round = 0; round < 200; ++round) {
        can.clear();
        // The two requests differ in kind, vat and option (drain to pan, 0, 1 against automatic,
        // 1, 0). If the machine mixed parts of both, the vat or the trigger mode checked below
        // would not match the kind.
        std::thread a([] { FILTER_MAIN_request(WHICH_FILTER__DTP, 0, 1); });
        std::thread b([] { FILTER_MAIN_request(WHICH_FILTER__AUTO, 1, 0); });
        a.join();
        b.join();
        fw.settle();
        // One request reserved the board; the other found it busy or was
        // taken after: the reservation's vat belongs to the kind taken.
        const std::uint32_t kind = fm.whichFilter();
        ASSERT_TRUE(kind == WHICH_FILTER__DTP || kind == WHICH_FILTER__AUTO);
        EXPECT_EQ(fm.vatId(), kind == WHICH_FILTER__DTP ? 0 : 1);
        EXPECT_EQ(fm.triggerMode(), kind == WHICH_FILTER__DTP ? 1U : 0U);
        const auto r = frames(can, ID_FILTER_REQUEST);
        ASSERT_FALSE(r.empty());
        EXPECT_EQ(r.back()[0], can_encode::vat_mask(kind == WHICH_FILTER__DTP ? 0 : 1)) << "the vat of the kind";
        fw.tick(FILTER_RESERVE_TICKS);  // unanswered: back to idle
        fw.settle();
        // The drain to pan was asked for by the operator, so its timeout stops at the overlay and
        // needs a confirm. The automatic request has option 0 and goes idle by itself.
        if (fm.whichFilter() != WHICH_FILTER__NONE) {
            QEvt confirm{UI_BUTTON_CONFIRM, 0, 0};
            QACTIVE_POST(&fm, &confirm);
            // The event lives on this block's stack and was posted by pointer, so it has to be
            // handled before the block ends.
            fw.settle();
        }
        // Left set, it would make the machine ignore both requests of the next round.
        g.filter_busy = 0;
    }
    nvm_reset_memory();
}

}  // namespace
