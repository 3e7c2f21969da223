// The filter service's disposals with the disposal unit and to the bulk tank,
// their cancels and bookkeeping, and the oil-life reset after a disposal.

#include "filter_service_fixture.h"

namespace {

using namespace filter_service_test;

// ---- the disposal cancels ------------------------------------------------------------------------

// The two cancels at each disposal's first prompt, over the discard-now flag
// (at the prompt and at the cancel), an interrupted filtration, the second
// filling, the power-off flag, the suspended kind and a valve error. The
// disposal unit and the external wand cancel with the power-off check, the
// bulk tank and the front wand with resume; both keep the same books first:
// a discard-now disposal is pending again and stamped, a cancel with the
// result shown is counted.
TEST_F(FilterServiceTest, TheDisposalCancelsAndTheirBookkeepingOverTheFlagsAndTheSuspendedKind)
{
    struct Case {
        const char* name;
        // The result flag is set twice because its two readings drive different books. The value
        // at the prompt decides the pending flag and the stamp, the value at the cancel decides
        // the bypass count.
        std::uint8_t tpmAtPrompt, tpmAtCancel, pending, secondFill, powerOff;
        std::uint32_t suspended;
        std::uint8_t valveError;
        // The power-off check: its post to the main machine, the automatic
        // filtration stopped, the view set ("" untouched), the vat off.
        const char* poMain;
        bool poAifStop;
        const char* poView;
        bool poVatOff;
        // The resume: the interrupted filtration resumed with its filling.
        bool resumed;
    };
    // The expected power-off check follows an order of precedence. A second filling wins: 705 and
    // view 0, even with the power-off flag and kind 26 set. Otherwise a pending oil-quality
    // disposal gives 838 when the power-off flag is set or the suspended kind is 26 or 27.
    // Everything else gives 705, stops the automatic filtration and restores view 2. The last row
    // has the flag and kind 26 but nothing pending, so it stays at 705.
    const Case cases[] = {
        {"plain", 0, 0, 0, 0, 0, 0, 0, "main 705", true, "view 1 2", false, false},
        {"discard now", 1, 1, 0, 0, 0, 0, 0, "main 705", true, "view 1 2", false, false},
        {"discard now, the result cleared by the cancel", 1, 0, 0, 0, 0, 0, 0, "main 705", true, "view 1 2", false, false},
        {"the result shown after the prompt", 0, 1, 0, 0, 0, 0, 0, "main 705", true, "view 1 2", false, false},
        {"second filling", 0, 0, 1, 1, 0, 21, 0, "main 705", false, "view 1 0", true, true},
        {"second filling alone", 0, 0, 0, 1, 0, 0, 0, "main 705", false, "view 1 0", true, false},
        {"second filling, a valve in error", 0, 0, 1, 1, 0, 21, 1, "main 705", false, "view 1 0", false, true},
        {"second filling before power off and maintenance", 1, 1, 1, 1, 1, 26, 0, "main 705", false, "view 1 0", true,
         true},
        {"oil quality, handed back", 0, 0, 1, 0, 0, 21, 0, "main 705", true, "view 1 2", false, true},
        {"basic oil quality, handed back", 0, 0, 1, 0, 0, 22, 0, "main 705", true, "view 1 2", false, true},
        {"oil quality, power off", 0, 0, 1, 0, 1, 21, 0, "main 838", false, "", false, true},
        {"oil quality in maintenance 26", 0, 0, 1, 0, 0, 26, 0, "main 838", false, "", false, true},
        {"oil quality in maintenance 27", 0, 0, 1, 0, 0, 27, 0, "main 838", false, "", false, true},
        {"discard now, oil quality, power off", 1, 1, 1, 0, 1, 21, 0, "main 838", false, "", false, true},
        {"power off without an oil-quality disposal", 0, 0, 0, 0, 1, 26, 0, "main 705", true, "view 1 2", false,
         false},
    };
    // A pattern the cancel has to overwrite, so that comparing with it afterwards tells whether a
    // stamp was written without knowing the time.
    const std::array<std::uint8_t, RTC_TIME_DATE_SIZE> unstamped{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    for (const Case& c : cases) {
        for (std::uint8_t waste : {0, 1, 2, 3}) {
            const bool powerOffCheck = waste == 0 || waste == 3;
            SCOPED_TRACE(std::string(c.name) + ", waste type " + n(waste));
            // The fixture is set up once for the whole table, so parameters and world are put back
            // by hand in each pass. Without this, the counts and pending flags of one case would
            // show up in the next.
            nvm_reset_memory();
            g = World{};
            NVM_paramSetValue(WASTE_OIL_TYPE, waste);
            NVM_paramSet(OQS_LAST_TIME_STAMP, unstamped.data());
            // Everything the first prompt depends on has to be in place before the request,
            // because the request itself picks the prompt and the dispose step.
            g.tpm_done = c.tpmAtPrompt;
            tpmDisplayPending.store(c.pending);
            fillErrorSecondFill.store(c.secondFill);
            powerOffRequired.store(c.powerOff);
            g.suspended = c.suspended;
            g.valve_error = c.valveError;
            request(WHICH_FILTER__DISPOSE);
            EXPECT_EQ(fs.disposeStep(), c.tpmAtPrompt);
            if (c.tpmAtPrompt != 0) {
                EXPECT_TRUE(logged("dispose 1 18"));
            }
            // Zeroing the stored flag is what gives the later check its meaning: a 1 found after
            // the cancel was written by the cancel and is not left over from the prompt.
            NVM_paramSetValue(OQS_DISPOSE_PENDING, 0);  // what the prompt stored
            g.tpm_done = c.tpmAtCancel;
            clear();
            cancel();

            std::array<std::uint8_t, RTC_TIME_DATE_SIZE> stamp{};
            NVM_paramGet(OQS_LAST_TIME_STAMP, stamp.data());
            // Stamp and pending flag follow the result at the prompt, the bypass count follows it
            // at the cancel. With 1 then 0 the disposal is stamped and pending but not counted;
            // with 0 then 1 it is counted but neither stamped nor pending.
            EXPECT_EQ(stamp != unstamped, c.tpmAtPrompt != 0);
            EXPECT_EQ(NVM_paramGetValue(OQS_DISPOSE_PENDING), c.tpmAtPrompt);
            EXPECT_EQ(NVM_paramGetValue(DISPOSE_BYPASS_COUNT), c.tpmAtCancel);
            EXPECT_EQ(requests(), std::vector<std::string>{"5 2"});
            EXPECT_TRUE(answers().empty());
            std::vector<std::string> main;
            for (const std::string& s : g.log)
                if (s.rfind("main ", 0) == 0)
                    main.push_back(s);
            if (powerOffCheck) {
                // The 838 post marks the branch where the disposal display is left as it is: the
                // closing is not logged and the view stays on the disposal. With 705 the display
                // is closed and the view is set.
                const bool powerOff = std::string(c.poMain) == "main 838";
                EXPECT_EQ(main, std::vector<std::string>{c.poMain});
                EXPECT_EQ(logged("aif stop"), c.poAifStop);
                EXPECT_EQ(logged("dispose closed 1"), !powerOff);
                if (c.poView[0] != 0) {
                    EXPECT_TRUE(logged(c.poView));
                } else {
                    EXPECT_EQ(g.view[1], VIEW_DISPOSE);
                }
                // The vat is switched off only for a second filling, and a valve in error prevents
                // that, although the 705 and view 0 stay the same.
                EXPECT_EQ(logged("vat off 1"), c.poVatOff);
                if (c.poVatOff) {
                    EXPECT_TRUE(off_before_given_back());
                }
                // The power-off check uses up the pending display flag whatever it was before. The
                // resume path below leaves it at the case's value.
                EXPECT_EQ(tpmDisplayPending.load(), 0);
                EXPECT_EQ(FILTER_SERVICE_idleGet(&fs), 1);
                continue;
            }
            // The resume cancel takes no notice of the second filling or the
            // power-off flag: the interrupted filtration decides.
            EXPECT_TRUE(logged("dispose closed 1"));
            EXPECT_TRUE(logged("view 1 2"));
            EXPECT_FALSE(logged("vat off 1"));
            EXPECT_EQ(tpmDisplayPending.load(), c.pending);
            // The resumed rows are those with both the pending flag and a suspended kind. Kind 26
            // alone, as in the last row, resumes nothing and ends with 705 and the automatic stop.
            if (c.resumed) {
                EXPECT_EQ(main, std::vector<std::string>{"main 831"});
                EXPECT_TRUE(logged("which filter " + n(c.suspended)));
                EXPECT_FALSE(logged("aif stop"));
                // After a resume the service runs again under the suspended kind, so it isn't idle
                // yet. The exit trigger ends that run, which lets the idle check below hold for
                // both outcomes.
                EXPECT_EQ(fs.requestType(), c.suspended);
                EXPECT_EQ(FILTER_SERVICE_idleGet(&fs), 0);
                post(TRIG_DISPOSE_EXIT);
            } else {
                EXPECT_EQ(main, std::vector<std::string>{"main 705"});
                EXPECT_TRUE(logged("aif stop"));
            }
            EXPECT_EQ(FILTER_SERVICE_idleGet(&fs), 1);
        }
    }
    // This flag lives outside the world and the parameter memory, so neither reset in the loop
    // touches it.
    tpmDisplayPending.store(0);
}

// Cancels later in the disposal-unit run answer cancel to the board too.
TEST_F(FilterServiceTest, TheUnitCancelsAtPrompts3And20AnswerCancelAndPrompt19StopsAndGivesTheViewBack)
{
    for (int at : {3, 20, 19}) {
        SCOPED_TRACE("prompt " + n(static_cast<unsigned>(at)));
        nvm_reset_memory();
        // With the result shown, the run opens at prompt 18, and the cancel at any of the three
        // prompts has to count one bypass. The parameter reset above keeps that count at 1 in each
        // pass.
        g.tpm_done = 1;
        g.view[1] = 2;
        request(WHICH_FILTER__DISPOSE);
        confirm();
        // A 1 in the pan switch means the pan is out. The tick lets the service notice it and move
        // from prompt 21 to prompt 19.
        NVM_paramSetValue(FILTER_PAN_SWITCH, 1);
        fw.tick(25);
        // The confirm at prompt 19 sends the start to the board. The first button request then
        // brings prompt 2, the second prompt 3, and one more confirm leads to prompt 20.
        if (at != 19) {
            confirm();
            publish(FIB_BUTTON_REQUEST_SIG);
            publish(FIB_BUTTON_REQUEST_SIG);
            if (at == 20)
                confirm();
        }
        EXPECT_TRUE(logged("dispose 1 " + n(static_cast<unsigned>(at))));
        clear();
        cancel();
        EXPECT_EQ(requests(), std::vector<std::string>{"5 2"});
        // At prompt 19 the start hasn't been sent yet, so there is no board question to answer. At
        // 3 and 20 the board is already running and waiting, hence the additional answer 2.
        EXPECT_EQ(answers(), at == 19 ? std::vector<std::string>{} : std::vector<std::string>{"2"});
        EXPECT_EQ(count("main 705"), 1u);
        EXPECT_TRUE(logged("view 1 2"));
        EXPECT_EQ(logged("dispose closed 1"), true);
        EXPECT_EQ(NVM_paramGetValue(DISPOSE_BYPASS_COUNT), 1u);
        EXPECT_EQ(FILTER_SERVICE_idleGet(&fs), 1);
    }
}

// ---- disposal with the disposal unit -------------------------------------------------------------

TEST_F(FilterServiceTest, TheUnitDisposalsNormalRunEndsWithTheManualFill)
{
    NVM_paramSetValue(OIL_SYSTEM_TYPE, 1);
    NVM_paramSetValue(FIB_STEP_TIMEOUT, 3);
    g.view[1] = 2;
    request(WHICH_FILTER__DISPOSE);
    EXPECT_EQ(g.view[1], VIEW_DISPOSE);
    // The view found at the request is remembered, since a cancel gives it back. A completed
    // disposal ends on view 0 instead.
    EXPECT_EQ(g.previous[1], 2);
    // The disposal-unit run raises the filtration state for its whole length, back to 0 at the
    // end. The bulk run leaves it at 0 here.
    EXPECT_EQ(Filtration_State.load(), 1);
    confirm();
    EXPECT_TRUE(logged("dispose 1 21"));
    EXPECT_EQ(NVM_dailyStatsGetValue(9), 1u);
    // The pan is looked at on the timer, not on a signal. This first check finds it still in,
    // which shows that time alone doesn't advance the prompt.
    fw.tick(25);
    EXPECT_FALSE(logged("dispose 1 19"));  // the pan is still in
    NVM_paramSetValue(FILTER_PAN_SWITCH, 1);
    fw.tick(25);
    EXPECT_TRUE(logged("dispose 1 19"));
    confirm();
    EXPECT_EQ(requests(), std::vector<std::string>{"5 1"});
    publish(FIB_BUTTON_REQUEST_SIG);
    EXPECT_TRUE(logged("dispose 1 2"));
    // The stored set point reads 350 although the heating board is sent 0 just below, so holding
    // the heat off doesn't cost the vat its setting.
    EXPECT_EQ(NVM_paramGetValue(SET_POINT_RIGHT), 350u);
    for (const char* s : {"sib set point 1 0", "v relay 1 1", "blower 1 1", "output 9 0"})
        EXPECT_TRUE(logged(s)) << s;
    publish(FIB_BUTTON_REQUEST_SIG);
    EXPECT_TRUE(logged("dispose 1 3"));
    confirm();
    EXPECT_TRUE(logged("dispose 1 20"));
    confirm();
    publish(FIB_DISPOSING_SIG);
    EXPECT_TRUE(logged("countdown 1"));
    EXPECT_TRUE(logged("oil life reset 1"));
    EXPECT_TRUE(logged("disposal recorded 1"));
    // The count-down starts from the step time-out set above: 3 is shown on entry, and the first
    // second brings 2.
    EXPECT_TRUE(logged("time 3"));
    publish(TICK_1S_SIG);
    EXPECT_TRUE(logged("time 2"));
    publish(FIB_BUTTON_REQUEST_SIG);
    EXPECT_TRUE(logged("dispose 1 6"));
    confirm();
    publish(FIB_BUTTON_REQUEST_SIG);
    EXPECT_TRUE(logged("v relay 1 0"));
    EXPECT_TRUE(logged("dispose 1 7"));
    publish(FIB_DRAIN_CLOSING_SIG);
    EXPECT_TRUE(logged("dispose 1 22"));
    EXPECT_TRUE(logged("tune 2 1"));
    publish(FIB_DISPOSE_FINISHED_SIG);
    EXPECT_TRUE(logged("tune 2 0"));
    EXPECT_TRUE(logged("dispose 1 24"));
    confirm();
    EXPECT_TRUE(logged("dispose 1 8"));
    // The oil life was already reset when the disposing began. Clearing the log here makes the
    // later check prove a second reset at completion.
    clear();
    // A count left by earlier cancels, here 4, has to be wiped by a completed disposal.
    NVM_paramSetValue(DISPOSE_BYPASS_COUNT, 4);
    publish(FIB_FILTER_COMPLETE_SIG);
    EXPECT_TRUE(logged("dispose done 1"));
    EXPECT_EQ(count("main 705"), 2u);  // the handler's and the exit's
    EXPECT_TRUE(off_before_given_back());
    // Completion leaves view 0, not the remembered 2, because the vat has been emptied and
    // switched off.
    EXPECT_EQ(g.view[1], 0);
    EXPECT_TRUE(logged("oil life reset 1"));
    EXPECT_EQ(NVM_paramGetValue(DISPOSE_BYPASS_COUNT), 0u);
    EXPECT_EQ(FILTER_SERVICE_idleGet(&fs), 1);
    EXPECT_EQ(Filtration_State.load(), 0);
}

// Two variants of the first prompt. Discard-now opens at 18 and stores the disposal as pending at
// once, before any answer; a pending oil-quality disposal changes what the first confirm does.
TEST_F(FilterServiceTest, TheDiscardNowAndOilQualityFormsOfTheUnitDisposal)
{
    g.tpm_done = 1;
    request(WHICH_FILTER__DISPOSE);
    EXPECT_TRUE(logged("dispose 1 18"));
    EXPECT_EQ(fs.disposeStep(), 1);
    EXPECT_EQ(NVM_paramGetValue(OQS_DISPOSE_PENDING), 1u);
    publish(SYSTEM_CONFIG_SIG);

    // The oil-quality disposal skips the pan: the start goes at the first confirm.
    g.tpm_done = 0;
    tpmDisplayPending.store(1);
    request(WHICH_FILTER__DISPOSE);
    clear();
    confirm();
    // The normal run needs two confirms and the pan out before this start goes to the board; here
    // a single confirm sends it and prompt 21 never appears.
    EXPECT_EQ(requests(), std::vector<std::string>{"5 1"});
    EXPECT_FALSE(logged("dispose 1 21"));
    publish(FIB_BUTTON_REQUEST_SIG);
    EXPECT_TRUE(logged("dispose 1 2"));
}

// The board's own statuses show their prompts from any step.
TEST_F(FilterServiceTest, TheUnitDisposalsBoardPrompts)
{
    const std::pair<QSignal, const char*> cases[] = {
        {FIB_REMOVE_PAN_SIG, "dispose 1 12"},
        {FIB_INSERT_PAN_SIG, "dispose 1 14"},
        {FIB_WAND_HOSE_CLOSE_SIG, "dispose 1 44"},
    };
    request(WHICH_FILTER__DISPOSE);
    // The signals are published one after another in the same run, so each prompt is also reached
    // from wherever the one before it left the service.
    for (const auto& [sig, prompt] : cases) {
        publish(sig);
        EXPECT_TRUE(logged(prompt)) << prompt;
    }
}

// ---- disposal to the bulk tank -------------------------------------------------------------------

TEST_F(FilterServiceTest, TheBulkDisposalsNormalRunEndsWithTheTankFullQuestion)
{
    NVM_paramSetValue(WASTE_OIL_TYPE, 1);
    NVM_paramSetValue(FIB_STEP_TIMEOUT, 5);
    g.view[1] = 2;
    request(WHICH_FILTER__DISPOSE);
    EXPECT_EQ(g.view[1], VIEW_DISPOSE);
    EXPECT_EQ(Filtration_State.load(), 0);
    publish(FIB_BUTTON_REQUEST_SIG);  // not run from the first prompt
    EXPECT_FALSE(logged("countdown 1"));
    confirm();
    NVM_paramSetValue(FILTER_PAN_SWITCH, 1);
    fw.tick(25);
    EXPECT_TRUE(logged("dispose 1 19"));
    confirm();
    EXPECT_TRUE(logged("dispose 1 20"));
    clear();
    // Unlike the disposal unit, which starts at the confirm of prompt 19, the bulk run starts one
    // prompt later, at 20. The log is cleared first so that the request and the outputs belong to
    // this confirm.
    confirm();
    EXPECT_EQ(requests(), std::vector<std::string>{"5 1"});
    for (const char* s : {"v relay 1 1", "sib set point 1 0", "blower 1 1", "output 9 0", "oil life reset 1"})
        EXPECT_TRUE(logged(s)) << s;
    publish(FIB_DRAINING_SIG);
    EXPECT_TRUE(logged("countdown 1"));
    EXPECT_TRUE(logged("dispose 1 10"));
    // From a time-out of 5 the first time shown is 4, with no second signal published in between.
    // The disposal-unit run shows its starting value unchanged.
    EXPECT_TRUE(logged("time 4"));
    EXPECT_TRUE(logged("disposal recorded 1"));
    publish(FIB_BUTTON_REQUEST_SIG);
    EXPECT_TRUE(logged("dispose 1 6"));
    confirm();
    publish(FIB_BUTTON_REQUEST_SIG);
    EXPECT_TRUE(logged("v relay 1 0"));
    EXPECT_TRUE(logged("dispose 1 7"));
    publish(FIB_DRAIN_CLOSING_SIG);
    EXPECT_TRUE(logged("tune 2 1"));
    publish(FIB_BUTTON_REQUEST_SIG);
    EXPECT_TRUE(logged("tune 2 0"));
    EXPECT_TRUE(logged("dispose 1 11"));
    publish(FIB_DISPOSING_SIG);  // its count-down is tested on its own below
    EXPECT_TRUE(logged("dispose 1 5"));
    // Cleared so that the answer checked below is the one to the tank question alone.
    clear();
    publish(FIB_BUTTON_REQUEST_SIG);
    EXPECT_TRUE(logged("dispose 1 9"));
    confirm();
    EXPECT_EQ(answers(), std::vector<std::string>{"1"});
    clear();
    publish(FIB_FILTER_COMPLETE_SIG);
    EXPECT_TRUE(logged("dispose done 1"));
    // One 705 here, where the disposal-unit run posts two at its end.
    EXPECT_EQ(count("main 705"), 1u);
    EXPECT_TRUE(off_before_given_back());
    EXPECT_TRUE(logged("oil life reset 1"));
    EXPECT_EQ(g.view[1], 0);
    EXPECT_EQ(FILTER_SERVICE_idleGet(&fs), 1);
}

// The count-down while the board pumps to the tank, by its starting value:
// shown each second, and once at 0 the board asked for the end every second
// until it reports its next step; 32767 is no time to count.
TEST_F(FilterServiceTest, TheBulkDisposalsCountDownAsksForTheEndEachSecondFromZero)
{
    struct Case {
        std::uint16_t start;
        std::array<std::uint16_t, 3> shown;  // after each second
        std::array<std::size_t, 3> asked;    // end requests so far
    };
    // From 2, the first second shows 1 and asks nothing, the second reaches 0 and asks once, the
    // third stays at 0 and asks again. From 0 the value must not wrap below zero, and the asking
    // begins with the first second.
    const Case cases[] = {
        {2, {1, 0, 0}, {0, 1, 2}},
        {1, {0, 0, 0}, {1, 2, 3}},
        {0, {0, 0, 0}, {1, 2, 3}},
        {32767, {32767, 32767, 32767}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("from " + n(c.start));
        nvm_reset_memory();
        NVM_paramSetValue(WASTE_OIL_TYPE, 1);
        bulkToDraining();
        // Set after the walk to the draining step and before the disposing signal, since the
        // count-down is loaded when that step begins.
        NVM_paramSetValue(FIB_STEP_TIMEOUT, c.start);
        publish(FIB_DISPOSING_SIG);
        EXPECT_TRUE(logged("time " + n(c.start)));
        // The frames are cleared once before the seconds and the log in every second. The requests
        // therefore add up over the loop, which is why the expected numbers are running totals.
        can.clear();
        for (std::size_t i = 0; i < c.shown.size(); ++i) {
            g.log.clear();
            publish(TICK_1S_SIG);
            EXPECT_EQ(g.log, std::vector<std::string>{"time " + n(c.shown[i])});
            EXPECT_EQ(requests(), std::vector<std::string>(c.asked[i], "15 2"));
        }
        publish(FIB_BUTTON_REQUEST_SIG);
        EXPECT_TRUE(logged("dispose 1 9"));
        clear();
        // Once the board has moved on to the tank question, another second must send nothing, or
        // the board would keep being asked to end a step it has left.
        publish(TICK_1S_SIG);
        EXPECT_TRUE(can.frames().empty());
        publish(FIB_RESET_ANSWER_2_SIG);
    }
}

// The bulk run shares some board prompts with the drain panel and shows others on its own. The end
// is then taken at the first prompt, with nothing confirmed.
TEST_F(FilterServiceTest, TheBulkDisposalsBoardPromptsAndTheReturnValveEnd)
{
    NVM_paramSetValue(WASTE_OIL_TYPE, 1);
    const std::pair<QSignal, const char*> cases[] = {
        {FIB_DISPOSE_VALVE_OPEN_SIG, "drain panel 1 4"},
        {FIB_WAND_HOSE_CLOSE_SIG, "drain panel 1 13"},
        {FIB_INSERT_PAN_SIG, "drain panel 1 2"},
        {FIB_OPEN_DISPOSE_VALVE_SIG, "dispose 1 11"},
        {FIB_STATUS_58_SIG, "dispose 1 23"},
    };
    request(WHICH_FILTER__DISPOSE);
    for (const auto& [sig, prompt] : cases) {
        publish(sig);
        EXPECT_TRUE(logged(prompt)) << prompt;
    }
    publish(FIB_FILTER_COMPLETE_SIG);
    EXPECT_EQ(count("main 705"), 1u);
    // The board's completion still gives the vat back with 705, but no disposal was started, so
    // the oil life must stay as it was.
    EXPECT_FALSE(logged("oil life reset 1"));
    EXPECT_EQ(FILTER_SERVICE_idleGet(&fs), 1);
}

// The bulk disposal's cancel points: the first prompt and prompt 20 cancel
// with resume (the discard-now count kept), prompt 19 stops, gives the view
// back and ends.
TEST_F(FilterServiceTest, TheBulkDisposalsCancelPoints)
{
    for (int at : {18, 19, 20}) {
        SCOPED_TRACE("prompt " + n(static_cast<unsigned>(at)));
        nvm_reset_memory();
        NVM_paramSetValue(WASTE_OIL_TYPE, 1);
        g.tpm_done = 1;
        g.view[1] = 2;
        request(WHICH_FILTER__DISPOSE);
        // Prompt 18 comes with the request itself; the other two need a confirm and the pan out,
        // and 20 one more confirm.
        if (at != 18) {
            confirm();
            NVM_paramSetValue(FILTER_PAN_SWITCH, 1);
            fw.tick(25);
            if (at == 20)
                confirm();
        }
        EXPECT_TRUE(logged("dispose 1 " + n(static_cast<unsigned>(at))));
        clear();
        cancel();
        EXPECT_EQ(requests(), std::vector<std::string>{"5 2"});
        // No answer even at prompt 20, because in the bulk run the board is asked to start only by
        // the confirm of that prompt.
        EXPECT_TRUE(answers().empty());
        EXPECT_EQ(count("main 705"), 1u);
        EXPECT_EQ(logged("aif stop"), at != 19);
        EXPECT_TRUE(logged("view 1 2"));
        EXPECT_TRUE(logged("dispose closed 1"));
        EXPECT_EQ(NVM_paramGetValue(DISPOSE_BYPASS_COUNT), 1u);
        EXPECT_EQ(NVM_paramGetValue(OQS_DISPOSE_PENDING), 1u);
        EXPECT_EQ(FILTER_SERVICE_idleGet(&fs), 1);
    }
}

TEST_F(FilterServiceTest, TheBoardsStepAtPrompt20GoesToTheTankQuestion)
{
    NVM_paramSetValue(WASTE_OIL_TYPE, 1);
    // A pending oil-quality disposal skips the pan prompts, so one confirm is enough to stand at
    // prompt 20.
    tpmDisplayPending.store(1);
    request(WHICH_FILTER__DISPOSE);
    confirm();
    EXPECT_TRUE(logged("dispose 1 20"));
    publish(FIB_BUTTON_REQUEST_SIG);
    EXPECT_TRUE(logged("dispose 1 9"));
    EXPECT_TRUE(logged("countdown 1"));  // the exit of prompt 20
}

}  // namespace

// The oil-life reset after a disposal, on the program's own steps.
TEST(FilterOilLifeReset, ResetsTheReadingTheCountersAndStampsTheVat)
{
    TempRoot root;
    nvm_reset_memory();
    CanCapture can;
    // All the values are set away from their reset state first, so the checks can't pass on fresh
    // memory. The last reading goes from 30 to 10, not to 0, while the flags and the filter state
    // go to 0.
    NVM_paramSetValue(OQS_LAST_TPM, 30);
    NVM_paramSetValue(OQS_DISPOSE_PENDING, 1);
    NVM_paramSetValue(SYS_KT2600_SMART_FILTER_STATE, 4);
    NVM_paramSetValue(FILTER_TIME_DUE_RIGHT, 1);
    FILTER_oilLifeReset(1);
    EXPECT_EQ(NVM_paramGetValue(OQS_LAST_TPM), 10u);
    EXPECT_EQ(NVM_paramGetValue(OQS_DISPOSE_PENDING), 0u);
    EXPECT_EQ(NVM_paramGetValue(SYS_KT2600_SMART_FILTER_STATE), 0u);
    EXPECT_EQ(NVM_paramGetValue(FILTER_TIME_DUE_RIGHT), 0u);
    // The reset isn't only local bookkeeping: it also has to send something on the bus.
    EXPECT_FALSE(can.frames().empty());
    nvm_reset_memory();
}
