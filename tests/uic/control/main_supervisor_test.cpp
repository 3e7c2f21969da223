// The main supervisor: level-1 errors shown one at a time while the others
// wait in arrival order, the operator's answers by error, level-2 errors
// that end a display, both vats off, errors resolved elsewhere, the filter
// board's reset wait, a full deferral queue, and the real error manager
// feeding it.

#include "can/can_signals.h"
#include "control/clock/clock_ao.h"
#include "control/errors/main_supervisor.h"
#include "filtration/filtration_signals.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "params/settings_files.h"
#include "platform/platform_signals.h"
#include "platform/byte_order.h"
#include "qf/qf_test.h"
#include "testkit/temp_root.h"
#include "testkit/trace_capture.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace {

// What the supervisor's world answers, and what it was asked to do.
struct World {
    // These defaults describe a calm machine: vats on, boards present, no popup, home screen
    // showing. A test changes only what its case needs, and the fixtures restore the rest.
    std::array<std::uint8_t, 2> vat_off{0, 0};
    std::array<std::uint16_t, 4> valve_status{0, 0, 0, 0};
    std::uint16_t all_closed = 0;
    std::uint8_t vib_busy = 0;
    std::uint8_t fib_present = 1;
    std::uint8_t low_temp = 0;
    std::uint8_t home = 1;
    // Actions of all services go into one list, so a test checks their order across services and
    // not only that they happened.
    std::vector<std::string> log;
};
World g_world;

void note(std::string s) { g_world.log.push_back(std::move(s)); }
// Kind comes before id, the reverse of the services' arguments: "1:14" is kind 1, the right vat,
// with id 14. Kind 0 is the system and 2 the left vat.
std::string ki(std::uint32_t kind, std::uint32_t id) { return std::to_string(kind) + ":" + std::to_string(id); }
std::string vat(std::uint8_t v) { return "vat" + std::to_string(v); }

MainServices test_services()
{
    // Starts from the program's own table and replaces entries: actions become log lines and
    // questions are answered from g_world. An entry not replaced here would still run the
    // program's function.
    MainServices s = MAIN_programServices();
    s.error_clear = [](std::uint32_t id, std::uint32_t kind) { note("clear " + ki(kind, id)); };
    s.error_override = [](std::uint32_t id, std::uint32_t kind) { note("override " + ki(kind, id)); };
    s.error_announce_reset = [](std::uint32_t id, std::uint32_t kind) { note("announce " + ki(kind, id)); };
    s.error_refresh = [] { note("refresh"); };
    s.vat_off = [](std::uint8_t v) { return g_world.vat_off[v]; };
    s.vat_state = [](std::uint8_t) -> std::uint8_t { return 3; };
    s.vat_valve_errors_cleared = [](std::uint8_t v) { note("767 " + vat(v)); };
    s.vat_off_flag_set = [](std::uint8_t v) { note("off flag " + vat(v)); };
    s.vib_config_write = [](QActive*) { note("vib config"); };
    s.vib_output_drive = [](std::uint8_t o, std::uint8_t on, QActive*) {
        note("vib output " + std::to_string(o) + " " + std::to_string(on));
    };
    // at() throws for a valve number outside 0 to 3, so a wrong number fails the test instead of
    // reading past the array.
    s.vib_valve_status = [](std::uint8_t valve) { return g_world.valve_status.at(valve); };
    s.vib_all_valves_closed = [] { return g_world.all_closed; };
    s.vib_e37_clear = [](std::uint8_t v) { note("e37 clear " + vat(v)); };
    s.vib_busy = [] { return g_world.vib_busy; };
    s.sib_ato_alarm_reset = [](std::uint8_t v) { note("ato reset " + vat(v)); };
    s.fib_start = [] { note("fib start"); };
    s.fib_present = [] { return g_world.fib_present; };
    s.e64_clear_send = [](std::uint8_t v) { note("e64 clear " + std::to_string(v)); };
    s.tune_play = [](std::uint32_t t) { note("play " + std::to_string(t)); };
    s.tune_stop = [](std::uint32_t t) { note("stop " + std::to_string(t)); };
    s.low_temp_popup_active = [] { return g_world.low_temp; };
    s.low_temp_popup_clear = [] { note("low temp cleared"); };
    s.popup_service_required = [](std::uint32_t id) { note("popup " + std::to_string(id) + " step 1"); };
    s.popup_step0 = [](std::uint32_t id) { note("popup " + std::to_string(id) + " step 0"); };
    s.popup_step2 = [](std::uint32_t id) { note("popup " + std::to_string(id) + " step 2"); };
    s.popup_close = [] { note("popup closed"); };
    s.vat_error_show = [](std::uint32_t id, std::uint8_t v, std::uint32_t step) {
        note(vat(v) + " error " + std::to_string(id) + " step " + std::to_string(step));
    };
    s.vat_error_clear = [](std::uint32_t id, std::uint8_t v) { note(vat(v) + " error " + std::to_string(id) + " closed"); };
    s.on_home_screen = [] { return g_world.home; };
    s.keyboard_close = [] { note("keyboard closed"); };
    s.screen_refresh = [] { note("screen redrawn"); };
    s.vat_switch_off = [](std::uint8_t v) { note("switch off " + vat(v)); };
    s.e41_record_reset = [] { note("e41 record reset"); };
    return s;
}
// Handed to the supervisors by address, so it lives at namespace scope and outlasts each of them.
const MainServices kTestServices = test_services();

// Counts the filter-board reset requests published.
class FibResetListener : public QActive {
public:
    FibResetListener() : QActive(&FibResetListener::initial) {}
    int resets = 0;

private:
    QState initial(QEvt const*)
    {
        subscribe(FIB_RESET_REQ_SIG);
        return tran(&FibResetListener::listening);
    }
    QState listening(QEvt const* e)
    {
        if (e->sig == FIB_RESET_REQ_SIG) {
            ++resets;
            return handled();
        }
        return super(&FibResetListener::top);
    }
};

constexpr QEvt kConfirm{UI_BUTTON_CONFIRM, 0, 0};
constexpr QEvt kCancel{UI_BUTTON_CANCEL, 0, 0};
constexpr QEvt kResolved{MAIN_ERROR_RESOLVED_SIG, 0, 0};
constexpr QEvt kCloseAllValves{CLOSE_ALL_VALVE_SIG, 0, 0};

// At 100 ticks a second, the 15 s wait between the two confirms is 1500 ticks.
constexpr unsigned TICKS_PER_SECOND = 100;

QSignal signal_of(std::uint32_t kind)
{
    // A kind that is neither system nor right falls through to the left vat's signal.
    return kind == ERROR_KIND_SYSTEM  ? ERROR_ACTIVE_SYSTEM_SIG
           : kind == ERROR_KIND_RIGHT ? ERROR_ACTIVE_RIGHT_SIG
                                      : ERROR_ACTIVE_LEFT_SIG;
}

class MainSupervisorTest : public ::testing::Test {
protected:
    MainSupervisorTest()
    {
        nvm_reset_memory();
        g_world = World{};
        fw.start(main, 16, 24);
        fw.start(listener, 17, 8);
        // Runs the initial transitions, which write "vib config" to the log. That is why many
        // tests begin by emptying it.
        fw.settle();
    }
    ~MainSupervisorTest() override { nvm_reset_memory(); }

    // The error manager's event for an error, with its table level unless given.
    void publish(std::uint32_t kind, std::uint32_t id, std::int32_t level = -1)
    {
        const ErrorCode& code = error_code(kind, id);
        // A negative level means the table's own. The queue test passes 1 to make errors of other
        // levels wait like level 1 ones.
        const std::uint32_t l = level < 0 ? code.level : static_cast<std::uint32_t>(level);
        QF_publish_(qf::new_event<ErrorEvent>(signal_of(kind), id, std::uint32_t{code.e_number}, kind, l));
        fw.settle();
    }
    void post(const QEvt& e)
    {
        // Posted straight to the supervisor, as an operator's answer or a resolved notice is meant
        // for it alone, while errors arrive by publication.
        QACTIVE_POST(&main, &e);
        fw.settle();
    }
    void seconds(unsigned n) { fw.tick(n * TICKS_PER_SECOND); }
    // Confirms the service-required step, waits 15 s, confirms again.
    void answer(const QEvt& last = kConfirm)
    {
        post(kConfirm);
        // The second answer is taken only after this wait has brought up step 2, so an answer sent
        // at once would not settle the error.
        seconds(15);
        post(last);
    }
    std::vector<std::string> take_log()
    {
        std::vector<std::string> out;
        // Swapping leaves the log empty, so the next expectation covers only later actions.
        out.swap(g_world.log);
        return out;
    }
    static std::array<std::uint8_t, 8> valve_flags()
    {
        std::array<std::uint8_t, 8> f{};
        NVM_paramGet(VALVE_ERROR_FLAGS, f.data());
        return f;
    }

    TempRoot root;
    qf_test::Deterministic fw;
    MainSupervisor main{&kTestServices};
    FibResetListener listener;
};

TEST_F(MainSupervisorTest, LevelOneErrorsAreShownOneAtATimeAndTheOthersWaitInTheirOrder)
{
    EXPECT_EQ(take_log(), std::vector<std::string>{"vib config"});
    EXPECT_EQ(MAIN_getAO(), &main);

    publish(ERROR_KIND_SYSTEM, SYSTEM_ERROR_E53);
    EXPECT_EQ(take_log(), (std::vector<std::string>{"popup 2 step 1", "play 9"}));
    EXPECT_EQ(MAIN_errorShownGet(&main), SYSTEM_ERROR_E53);
    // A system error counts as shown for both vats; a vat's error counts only for its own.
    EXPECT_EQ(MAIN_isErrorShownForVat(0), 1);
    EXPECT_EQ(MAIN_isErrorShownForVat(1), 1);

    publish(ERROR_KIND_RIGHT, VAT_ERROR_E37);
    publish(ERROR_KIND_LEFT, VAT_ERROR_E43);
    publish(ERROR_KIND_SYSTEM, SYSTEM_ERROR_E53);  // the error on display: dropped
    publish(ERROR_KIND_RIGHT, VAT_ERROR_E37);      // already waiting: dropped
    // Two wait, E37 and E43. The repeats are dropped whether the error is on display or already
    // waiting, so the same error is not shown twice in a row.
    EXPECT_EQ(main.deferredCount(), 2U);
    EXPECT_TRUE(take_log().empty());

    post(kConfirm);
    // The first confirm only silences the tune and moves the popup to step 0. Nothing is cleared
    // until step 2 has been answered.
    EXPECT_EQ(take_log(), (std::vector<std::string>{"stop 9", "popup 2 step 0"}));
    seconds(14);
    EXPECT_TRUE(take_log().empty());
    seconds(1);
    EXPECT_EQ(take_log(), std::vector<std::string>{"popup 2 step 2"});
    post(kConfirm);
    // Closing one display and opening the next happen within a single settle: going idle takes the
    // oldest waiting error straight away.
    EXPECT_EQ(take_log(), (std::vector<std::string>{"clear 0:2", "popup closed", "vat1 error 14 step 1", "play 9"}));
    EXPECT_EQ(MAIN_errorShownGet(&main), VAT_ERROR_E37);
    EXPECT_EQ(MAIN_isErrorShownForVat(1), 1);
    EXPECT_EQ(MAIN_isErrorShownForVat(0), 0);

    answer();
    EXPECT_EQ(take_log(), (std::vector<std::string>{"stop 9", "vat1 error 14 step 0", "vat1 error 14 step 2",
                                                    "clear 1:14", "e37 clear vat1", "vat1 error 14 closed",
                                                    "vat0 error 15 step 1", "play 9"}));
    EXPECT_EQ(main.shownGroup(), ERROR_KIND_LEFT);
    EXPECT_EQ(MAIN_isErrorShownForVat(0), 1);
    EXPECT_EQ(MAIN_isErrorShownForVat(1), 0);
    EXPECT_EQ(main.deferredCount(), 0U);

    answer(kCancel);
    EXPECT_EQ(MAIN_errorShownGet(&main), 0U);
    // An id of 0 is returned when nothing is shown, but 0 is also a valid vat error id, so the
    // group is what proves the supervisor idle.
    EXPECT_EQ(main.shownGroup(), MAIN_GROUP_NONE);
    EXPECT_EQ(MAIN_isErrorShownForVat(0), 0);
}

TEST_F(MainSupervisorTest, AValveAlreadyInPlaceClearsItsErrorWithoutAView)
{
    take_log();
    NVM_paramSet(VALVE_ERROR_FLAGS, std::array<std::uint8_t, 8>{1, 1, 1, 1, 1, 1, 1, 1}.data());
    g_world.valve_status[0] = 1;  // the drain valve reports its place
    publish(ERROR_KIND_RIGHT, VAT_ERROR_E32);
    // The valve already stands where it should, so the error is cleared in the manager without
    // popup or tune, and only flag 3 of the stored eight is reset.
    EXPECT_EQ(take_log(), std::vector<std::string>{"clear 1:9"});
    EXPECT_EQ(valve_flags(), (std::array<std::uint8_t, 8>{1, 1, 1, 0, 1, 1, 1, 1}));

    // With three return valves the right valve's status and flag move.
    NVM_paramSetValue(RETURN_VALVES_NUMBER, 3);
    // With three return valves, the left vat's E90 is judged by valve 2, and flag 6 is the one
    // reset.
    g_world.valve_status[2] = 1;
    publish(ERROR_KIND_LEFT, VAT_ERROR_E90);
    EXPECT_EQ(take_log(), std::vector<std::string>{"clear 2:32"});
    EXPECT_EQ(valve_flags(), (std::array<std::uint8_t, 8>{1, 1, 1, 0, 1, 1, 0, 1}));

    // Not in place, but the board says every valve is closed.
    g_world.all_closed = 1;
    // The status entry alone would not clear E86; the board's report that all valves are closed
    // does. Once that is withdrawn, the same error is shown.
    publish(ERROR_KIND_LEFT, VAT_ERROR_E86);
    EXPECT_EQ(take_log(), std::vector<std::string>{"clear 2:28"});
    EXPECT_EQ(MAIN_errorShownGet(&main), 0U);

    // Otherwise it is shown.
    g_world.all_closed = 0;
    publish(ERROR_KIND_LEFT, VAT_ERROR_E86);
    EXPECT_EQ(take_log(), (std::vector<std::string>{"vat0 error 28 step 1", "play 9"}));
}

struct ConfirmCase {
    const char* what;
    std::uint32_t kind;
    std::uint32_t id;
    // Compared as a whole, so an extra action or a changed order fails the case.
    std::vector<std::string> actions;  // from the second confirm on
    bool fib_reset_requested;          // parameters 671 and 672
    // Kept apart from the reset request because the two differ: E32 and E35 ask for the reset but
    // hold up nothing, while E91, E85 and E90 also delay the next error.
    bool waits_for_fib_reset;
};

TEST_F(MainSupervisorTest, ConfirmingAnErrorActsByItsGroupAndId)
{
    // E85 and E90 first clear themselves, then sweep the ten valve errors of their vat, so their
    // own id is cleared twice. E32 and E43 are closed without a clear. For the left vat's E29, the
    // ATO reset is given number 1 although the view is vat 0's.
    const std::vector<ConfirmCase> cases{
        {"E64", ERROR_KIND_SYSTEM, SYSTEM_ERROR_E64, {"e64 clear 1", "fib start", "clear 0:6", "popup closed"}, false,
         false},
        {"E91", ERROR_KIND_SYSTEM, SYSTEM_ERROR_E91, {"clear 0:7", "popup closed"}, true, true},
        {"E53", ERROR_KIND_SYSTEM, SYSTEM_ERROR_E53, {"clear 0:2", "popup closed"}, false, false},
        {"E29", ERROR_KIND_LEFT, VAT_ERROR_E29, {"clear 2:8", "ato reset vat1", "vat0 error 8 closed"}, false, false},
        {"E37", ERROR_KIND_RIGHT, VAT_ERROR_E37, {"clear 1:14", "e37 clear vat1", "vat1 error 14 closed"}, false,
         false},
        {"E43", ERROR_KIND_LEFT, VAT_ERROR_E43, {"off flag vat0", "vat0 error 15 closed"}, false, false},
        {"E32", ERROR_KIND_RIGHT, VAT_ERROR_E32, {"vat1 error 9 closed"}, true, false},
        {"E35", ERROR_KIND_RIGHT, VAT_ERROR_E35, {"clear 1:12", "767 vat1", "vat1 error 12 closed"}, true, false},
        {"E85",
         ERROR_KIND_LEFT,
         VAT_ERROR_E85,
         {"clear 2:27", "767 vat0", "clear 2:12", "clear 2:11", "clear 2:9", "clear 2:10", "clear 2:27", "clear 2:28",
          "clear 2:29", "clear 2:30", "clear 2:32", "clear 2:31", "vat0 error 27 closed"},
         true,
         true},
        {"E90",
         ERROR_KIND_RIGHT,
         VAT_ERROR_E90,
         {"clear 1:32", "767 vat1", "clear 1:12", "clear 1:11", "clear 1:9", "clear 1:10", "clear 1:27", "clear 1:28",
          "clear 1:29", "clear 1:30", "clear 1:32", "clear 1:31", "vat1 error 32 closed"},
         true,
         true},
    };
    for (const ConfirmCase& c : cases) {
        SCOPED_TRACE(c.what);
        // All values a case may change are set back first, so a result left by an earlier case
        // cannot pass for this one's.
        NVM_paramSetValue(FIB_RESET_SEND_PENDING, 0);
        NVM_paramSetValue(FIB_RESET_VALUE, 0);
        NVM_paramSetValue(OIL_LEVEL_SENSOR_FAILED_RIGHT, 1);
        NVM_paramSet(VALVE_ERROR_FLAGS, std::array<std::uint8_t, 8>{1, 1, 1, 1, 1, 1, 1, 1}.data());
        publish(c.kind, c.id);
        post(kConfirm);
        seconds(15);
        // Drops the display steps up to here, leaving the effects of the deciding confirm.
        take_log();
        post(kConfirm);
        EXPECT_EQ(take_log(), c.actions);
        EXPECT_EQ(NVM_paramGetValue(FIB_RESET_SEND_PENDING), c.fib_reset_requested ? 1U : 0U);
        EXPECT_EQ(NVM_paramGetValue(FIB_RESET_VALUE), c.fib_reset_requested ? 1U : 0U);
        if (c.id == VAT_ERROR_E43) {
            EXPECT_EQ(NVM_paramGetValue(OIL_LEVEL_SENSOR_FAILED_RIGHT), 0U);
        }
        // These two errors reset all eight stored valve flags, where a valve already in place
        // resets only its own.
        if (c.id == VAT_ERROR_E85 || c.id == VAT_ERROR_E90) {
            EXPECT_EQ(valve_flags(), (std::array<std::uint8_t, 8>{}));
        }
        // After a filter-board reset request the next error waits 10 s.
        publish(ERROR_KIND_SYSTEM, SYSTEM_ERROR_E53);
        if (c.waits_for_fib_reset) {
            EXPECT_TRUE(take_log().empty());
            // 9 s of silence and then 1 s more pin the wait to ten seconds from both sides.
            seconds(9);
            EXPECT_TRUE(take_log().empty());
            seconds(1);
        }
        EXPECT_EQ(take_log(), (std::vector<std::string>{"popup 2 step 1", "play 9"}));
        // Settles the E53 used as a probe, so the supervisor is idle when the next case publishes
        // its error.
        answer();
        take_log();
    }
}

TEST_F(MainSupervisorTest, CancellingAnErrorOverridesItAndActsByItsId)
{
    struct CancelCase {
        const char* what;
        std::uint32_t kind;
        std::uint32_t id;
        std::vector<std::string> actions;
    };
    // E41 stored for vat 1 and still standing.
    NVM_paramSet(SYS_ERROR_FLAGS, std::array<std::uint8_t, 8>{1, 0, 0, 0, 1, 0, 0, 0}.data());
    // The E64 cancel sends 0 where its confirm sends 1. For the left vat's E88, the valve errors
    // are reset for vat 0 and the switch-off goes to number 1.
    const std::vector<CancelCase> cases{
        {"E41", ERROR_KIND_SYSTEM, SYSTEM_ERROR_E41, {"off flag vat1", "override 0:8", "popup closed"}},
        {"E64", ERROR_KIND_SYSTEM, SYSTEM_ERROR_E64, {"e64 clear 0", "override 0:6", "popup closed"}},
        {"E29", ERROR_KIND_RIGHT, VAT_ERROR_E29, {"override 1:8", "vat1 error 8 closed"}},
        {"E88", ERROR_KIND_LEFT, VAT_ERROR_E88, {"override 2:30", "767 vat0", "switch off vat1", "vat0 error 30 closed"}},
        {"E43", ERROR_KIND_RIGHT, VAT_ERROR_E43, {"override 1:15", "off flag vat1", "vat1 error 15 closed"}},
        {"E53", ERROR_KIND_SYSTEM, SYSTEM_ERROR_E53, {"override 0:2", "popup closed"}},
    };
    // None of these cancels starts the ten-second wait: the next error is shown at once, so its
    // confirm and 15 s count from there.
    for (const CancelCase& c : cases) {
        SCOPED_TRACE(c.what);
        publish(c.kind, c.id);
        post(kConfirm);
        seconds(15);
        take_log();
        post(kCancel);
        EXPECT_EQ(take_log(), c.actions);
        EXPECT_EQ(MAIN_errorShownGet(&main), 0U);
    }
    // E41 no longer standing is cleared instead.
    NVM_paramSet(SYS_ERROR_FLAGS, std::array<std::uint8_t, 8>{0, 7, 0, 0, 2, 0, 0, 0}.data());
    publish(ERROR_KIND_SYSTEM, SYSTEM_ERROR_E41);
    EXPECT_EQ(take_log(), (std::vector<std::string>{"popup 8 step 1", "play 10"}));
    post(kConfirm);
    seconds(15);
    take_log();
    post(kCancel);
    // The record no longer stands, so the same cancel clears the error instead of overriding it
    // and sets no off flag.
    EXPECT_EQ(take_log(), (std::vector<std::string>{"clear 0:8", "popup closed"}));
}

TEST_F(MainSupervisorTest, ConfirmingE41OverridesItWhileABoardIsMissing)
{
    NVM_paramSet(SYS_ERROR_FLAGS, std::array<std::uint8_t, 8>{1, 0, 0, 0, 0, 0, 0, 0}.data());
    NVM_paramSetValue(FIB_MISSING, 1);
    publish(ERROR_KIND_SYSTEM, SYSTEM_ERROR_E41);
    answer();
    std::vector<std::string> log = take_log();
    // Only the last three entries matter; before them come the start-up entry and the display
    // steps, which also ensure that the log is long enough for this range.
    EXPECT_EQ(std::vector<std::string>(log.end() - 3, log.end()),
              (std::vector<std::string>{"off flag vat0", "override 0:8", "popup closed"}));

    NVM_paramSetValue(FIB_MISSING, 0);
    publish(ERROR_KIND_SYSTEM, SYSTEM_ERROR_E41);
    answer();
    log = take_log();
    // With the board back, the same answers reset the record and clear the error. The off flag is
    // set in both cases, so it does not depend on the missing board.
    EXPECT_EQ(std::vector<std::string>(log.end() - 4, log.end()),
              (std::vector<std::string>{"off flag vat0", "e41 record reset", "clear 0:8", "popup closed"}));
}

TEST_F(MainSupervisorTest, ALevelTwoErrorEndsTheDisplayOfItsGroupOrOfASystemError)
{
    take_log();
    publish(ERROR_KIND_RIGHT, VAT_ERROR_E35);
    take_log();
    publish(ERROR_KIND_LEFT, VAT_ERROR_E16);  // the other vat: the view stays
    EXPECT_TRUE(take_log().empty());
    EXPECT_EQ(MAIN_errorShownGet(&main), VAT_ERROR_E35);
    // The right vat's level 2 error ends the right vat's display. E35 is cleared without an
    // answer, and the tune stops because it was never confirmed.
    publish(ERROR_KIND_RIGHT, VAT_ERROR_E16);
    EXPECT_EQ(take_log(), (std::vector<std::string>{"clear 1:12", "vat1 error 12 closed", "keyboard closed", "stop 9"}));
    EXPECT_EQ(MAIN_errorShownGet(&main), 0U);

    // A system error gives way to any vat's level-2 error; an E64 restarts the
    // filter board's polling.
    g_world.home = 0;
    publish(ERROR_KIND_SYSTEM, SYSTEM_ERROR_E64);
    post(kConfirm);
    take_log();
    publish(ERROR_KIND_LEFT, VAT_ERROR_E13);
    // There is no "keyboard closed" because the home screen is not showing, and no tune to stop
    // because the confirm had already done so.
    EXPECT_EQ(take_log(), (std::vector<std::string>{"fib start", "clear 0:6", "popup closed"}));
    EXPECT_EQ(MAIN_errorShownGet(&main), 0U);
    seconds(20);  // the 15-s wait of the display it left is gone
    EXPECT_TRUE(take_log().empty());
}

TEST_F(MainSupervisorTest, WithBothVatsOffAnErrorIsSettledAfterFiveSecondsWithoutAView)
{
    take_log();
    g_world.vat_off = {1, 1};
    publish(ERROR_KIND_RIGHT, VAT_ERROR_E37);
    publish(ERROR_KIND_LEFT, VAT_ERROR_E43);  // waits
    // An error taken while both vats are off is held for five seconds and then overridden. E43
    // starts its own five seconds only after E37 is done, so it is settled at 10 s.
    seconds(4);
    EXPECT_TRUE(take_log().empty());
    // Although E37 is being handled, it is not reported as shown, since no view was opened.
    EXPECT_EQ(MAIN_errorShownGet(&main), 0U);
    seconds(1);
    EXPECT_EQ(take_log(), std::vector<std::string>{"override 1:14"});
    seconds(5);
    EXPECT_EQ(take_log(), std::vector<std::string>{"override 2:15"});

    // E41 is overridden only while its record stands.
    NVM_paramSet(SYS_ERROR_FLAGS, std::array<std::uint8_t, 8>{0, 7, 0, 0, 2, 0, 0, 0}.data());
    publish(ERROR_KIND_SYSTEM, SYSTEM_ERROR_E41);
    seconds(5);
    // With the record no longer standing, E41 is cleared; with it standing, as in the next step,
    // it is overridden like the other errors here.
    EXPECT_EQ(take_log(), std::vector<std::string>{"clear 0:8"});
    NVM_paramSet(SYS_ERROR_FLAGS, std::array<std::uint8_t, 8>{1, 0, 0, 0, 1, 0, 0, 0}.data());
    publish(ERROR_KIND_SYSTEM, SYSTEM_ERROR_E41);
    seconds(5);
    EXPECT_EQ(take_log(), std::vector<std::string>{"override 0:8"});
}

TEST_F(MainSupervisorTest, AnErrorResolvedElsewhereClosesItsDisplay)
{
    take_log();
    // E91 resolved elsewhere: cleared, the filter board reset, the next error
    // 10 s later.
    publish(ERROR_KIND_SYSTEM, SYSTEM_ERROR_E91);
    publish(ERROR_KIND_RIGHT, VAT_ERROR_E37);
    take_log();
    post(kResolved);
    // E91 was not confirmed, so its tune still plays and is stopped last. The screen is redrawn
    // for this system error but not for the vat errors below.
    EXPECT_EQ(take_log(), (std::vector<std::string>{"clear 0:7", "popup closed", "keyboard closed", "screen redrawn",
                                                    "stop 9"}));
    EXPECT_EQ(NVM_paramGetValue(FIB_RESET_SEND_PENDING), 1U);
    seconds(10);
    EXPECT_EQ(take_log(), (std::vector<std::string>{"vat1 error 14 step 1", "play 9"}));

    // A vat error resolved elsewhere is not cleared here, except E43.
    post(kConfirm);
    take_log();
    post(kResolved);
    // No clear is logged, because whoever resolved E37 is expected to have cleared it. The tune
    // was stopped by the confirm.
    EXPECT_EQ(take_log(), (std::vector<std::string>{"vat1 error 14 closed", "keyboard closed"}));
    publish(ERROR_KIND_LEFT, VAT_ERROR_E43);
    take_log();
    post(kResolved);
    EXPECT_EQ(take_log(), (std::vector<std::string>{"clear 2:15", "vat0 error 15 closed", "keyboard closed", "stop 9"}));

    // E64 with the filter board gone: overridden, the filtration machines
    // reset once, and the next error waits 10 s.
    g_world.fib_present = 0;
    publish(ERROR_KIND_SYSTEM, SYSTEM_ERROR_E64);
    post(kConfirm);
    seconds(15);
    take_log();
    post(kResolved);
    EXPECT_EQ(listener.resets, 1);
    // The popup is closed twice, once with the display and once more at the end. E64 is
    // overridden, not cleared, because the filter board is still absent.
    EXPECT_EQ(take_log(), (std::vector<std::string>{"override 0:6", "popup closed", "keyboard closed",
                                                    "screen redrawn", "popup closed"}));
    EXPECT_EQ(main.shownGroup(), MAIN_GROUP_NONE);
}

TEST_F(MainSupervisorTest, TheFiltrationMachinesAreResetWhenAnOilInBasinCountIsQuick)
{
    publish(ERROR_KIND_SYSTEM, SYSTEM_ERROR_E53);
    answer();
    EXPECT_EQ(listener.resets, 0);
    // The same E53 caused no reset request while this count was 0. With it at 1, leaving the
    // display publishes one, here after a cancel.
    NVM_paramSetValue(OIB_QUICK_RIGHT, 1);
    publish(ERROR_KIND_SYSTEM, SYSTEM_ERROR_E53);
    answer(kCancel);
    EXPECT_EQ(listener.resets, 1);
}

TEST_F(MainSupervisorTest, AFullDeferralQueueDropsTheRestAndAsksForThemAgainWhenIdle)
{
    TraceCapture trace;
    take_log();
    publish(ERROR_KIND_SYSTEM, SYSTEM_ERROR_E53);
    // Forty-three other errors, every one level 1 here, and a repeat.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> waiting;
    for (std::uint32_t kind : {ERROR_KIND_RIGHT, ERROR_KIND_LEFT})
        for (std::uint32_t id = 0; id < VAT_ERROR_COUNT && waiting.size() < 43; ++id)
            waiting.emplace_back(kind, id);
    // Level 1 is forced for all of them, because an error published with level 2 could end the
    // display instead of waiting.
    for (const auto& [kind, id] : waiting)
        publish(kind, id, 1);
    publish(ERROR_KIND_RIGHT, 0, 1);
    EXPECT_EQ(main.deferredCount(), MAIN_DEFER_DEPTH);
    // The queue holds 40, so of the 43 errors the last three, left vat ids 6, 7 and 8, are dropped
    // and reported. The repeated right vat error 0 is already waiting and is dropped without a
    // report.
    EXPECT_EQ(trace.count("QP ASSERT !: MAIN_main 129"), 3);
    take_log();

    // Each waiting error is taken in turn, in its order, one per return to
    // idle. A dropped error that finds room later waits like any other.
    post(kResolved);
    publish(ERROR_KIND_LEFT, 6, 1);
    // Ending E53 moved the first waiting error onto the display and freed one place, so left vat
    // error 6 goes in at the tail, at index 40.
    waiting[MAIN_DEFER_DEPTH] = {ERROR_KIND_LEFT, 6};
    // Runs 41 times: the 40 that waited from the start and the one added later. Each resolved
    // notice ends one display and brings up the next.
    for (std::size_t i = 0; i <= MAIN_DEFER_DEPTH; ++i) {
        ASSERT_EQ(main.shownGroup(), waiting[i].first) << i;
        ASSERT_EQ(main.shownId(), waiting[i].second) << i;
        post(kResolved);
    }
    std::vector<std::string> log = take_log();
    // Only 7 and 8 are left to ask for, as 6 found room. Their announcements are reset first, so
    // that the refresh can bring them back.
    const std::vector<std::string> asked_again{"announce 2:7", "announce 2:8", "refresh"};
    ASSERT_GE(log.size(), asked_again.size());
    EXPECT_EQ(std::vector<std::string>(log.end() - 3, log.end()), asked_again);
    EXPECT_EQ(main.shownGroup(), MAIN_GROUP_NONE);
    // Nothing is left to handle, so asking again does not set off a further round by itself.
    EXPECT_EQ(fw.settle(), 0U);
}

TEST_F(MainSupervisorTest, TheFilterBoardsCloseAllValvesRequestDrivesTheValveBoardUnlessItIsMissing)
{
    take_log();
    QF_publish_(&kCloseAllValves);
    fw.settle();
    EXPECT_EQ(take_log(), std::vector<std::string>{"vib output 4 1"});
    // A non-zero answer holds the drive back entirely; the request is not kept for later.
    g_world.vib_busy = 1;
    QF_publish_(&kCloseAllValves);
    fw.settle();
    EXPECT_TRUE(take_log().empty());
}

TEST_F(MainSupervisorTest, TheLowTemperaturePopupGivesWayToAnError)
{
    take_log();
    g_world.low_temp = 1;
    publish(ERROR_KIND_LEFT, VAT_ERROR_E29);
    // The popup is cleared before the error's view opens, so the two are not up together.
    EXPECT_EQ(take_log(), (std::vector<std::string>{"low temp cleared", "vat0 error 8 step 1", "play 10"}));
}

// The program's own supervisor, destroyed again after each test.
class MainSupervisorAccess : public ::testing::Test {
protected:
    // The program's supervisor is a single shared object, so it is removed even when a test fails
    // halfway; otherwise the next test would find it already built.
    ~MainSupervisorAccess() override { MAIN_Destroy_Manager(); }
};

TEST_F(MainSupervisorAccess, AskedForBeforeItExistsOrBuiltTwiceIsReported)
{
    TraceCapture trace;
    EXPECT_EQ(MAIN_getAO(), nullptr);
    EXPECT_TRUE(trace.contains("QP ASSERT !: MAIN_getAO"));
    // The vat query answers 0 when there is no supervisor, so a caller may ask before start-up.
    EXPECT_EQ(MAIN_isErrorShownForVat(0), 0);
    // Posting without a supervisor leaves a trace line with the signal number instead of reaching
    // a queue.
    MAIN_postStatic(&kConfirm);
    EXPECT_TRUE(trace.contains("main signal 693"));
    MAIN_Init_Manager();
    MainSupervisor* first = MAIN_getAO();
    ASSERT_NE(first, nullptr);
    MAIN_Init_Manager();
    EXPECT_TRUE(trace.contains("QP ASSERT !: MAIN_Init_Manager"));
    // The second build is reported and the first object stays, so pointers handed out earlier
    // remain valid.
    EXPECT_EQ(MAIN_getAO(), first);
}

// The real error manager announces to the supervisor: a second level-1 error
// raised while one is shown waits and is shown once the first is answered.
class MainWithErrorManagerTest : public ::testing::Test {
protected:
    MainWithErrorManagerTest()
    {
        nvm_reset_memory();
        g_world = World{};
        RTC_init();
        ERROR_init();
        em = ERROR_getAO();
        em->setQueries(&kQueries);
        fw.start(*em, 13, 24);
        fw.start(main, 16, 24);
        ERROR_enable(em, 1);
        fw.settle();
        // The queries reach the supervisor through this pointer, so it is set before a test raises
        // a fault or publishes a tick.
        g_main = &main;
    }
    ~MainWithErrorManagerTest() override
    {
        // The supervisor is destroyed with the fixture, so the static pointer must not keep its
        // address.
        g_main = nullptr;
        nvm_reset_memory();
    }
    void seconds(unsigned n)
    {
        static constexpr QEvt kTick{TICK_1S_SIG, 0, 0};
        for (unsigned i = 0; i < n; ++i) {
            // The manager counts published one-second signals and the supervisor counts framework
            // ticks. Both move here, so the two clocks stay in step.
            QF_publish_(&kTick);
            fw.tick(TICKS_PER_SECOND);
        }
    }
    void post(const QEvt& e)
    {
        QACTIVE_POST(&main, &e);
        fw.settle();
    }
    static MainServices services()
    {
        MainServices s = test_services();
        const MainServices& program = MAIN_programServices();
        // These four go back to the program's functions, so an answer given to the supervisor
        // really clears or overrides the fault in the manager. The other services keep logging.
        s.error_clear = program.error_clear;
        s.error_override = program.error_override;
        s.error_announce_reset = program.error_announce_reset;
        s.error_refresh = program.error_refresh;
        return s;
    }
    static inline MainSupervisor* g_main = nullptr;
    // The screens, vat states and lock allow announcing throughout, so what holds back a level 1
    // fault is the error the supervisor has on display.
    static constexpr ErrorDisplayQueries kQueries{
        [](std::uint8_t, std::uint32_t) -> std::uint8_t { return 1; },
        []() -> std::uint8_t { return static_cast<std::uint8_t>(MAIN_errorShownGet(g_main)); },
        [](std::uint8_t) -> std::uint8_t { return 3; },
        []() -> std::uint8_t { return 1; },
    };
    static inline const MainServices kServices = services();

    TempRoot root;
    qf_test::Deterministic fw;
    ErrorManager* em = nullptr;
    MainSupervisor main{&kServices};
};

TEST_F(MainWithErrorManagerTest, ShowsOneLevelOneErrorAtATimeAndTheNextAfterTheAnswer)
{
    ERROR_set(em, SYSTEM_ERROR_E53, ERROR_KIND_SYSTEM);
    fw.settle();
    EXPECT_EQ(MAIN_errorShownGet(&main), SYSTEM_ERROR_E53);
    ERROR_set(em, VAT_ERROR_E37, ERROR_KIND_RIGHT);
    fw.settle();
    seconds(30);  // not announced while E53 is shown; its activation waits
    EXPECT_EQ(MAIN_errorShownGet(&main), SYSTEM_ERROR_E53);
    // E37 waits once, from its activation. The 30 ticks add nothing, because the manager does not
    // announce a level 1 fault while E53 is shown.
    EXPECT_EQ(main.deferredCount(), 1U);

    post(kConfirm);
    seconds(15);
    post(kConfirm);
    EXPECT_EQ(ERROR_activeMaskGet(em, ERROR_KIND_SYSTEM), 0U);
    EXPECT_EQ(MAIN_errorShownGet(&main), VAT_ERROR_E37);
    EXPECT_EQ(main.deferredCount(), 0U);

    // Answered, it is cleared in the manager and nothing else is shown.
    post(kConfirm);
    seconds(15);
    post(kConfirm);
    EXPECT_EQ(ERROR_activeMaskGet(em, ERROR_KIND_RIGHT), 0U);
    // Further ticks would announce E37 again if it were still active in the manager, so staying
    // idle shows that the clear got there.
    seconds(5);
    EXPECT_EQ(MAIN_errorShownGet(&main), 0U);
    EXPECT_EQ(main.shownGroup(), MAIN_GROUP_NONE);
}

TEST_F(MainWithErrorManagerTest, AnErrorAnnouncedWhileItsActivationWaitsIsShownOnce)
{
    ERROR_set(em, SYSTEM_ERROR_E91, ERROR_KIND_SYSTEM);
    fw.settle();
    post(kConfirm);
    seconds(15);
    post(kConfirm);  // the filter board is reset: 10 s before the next error
    EXPECT_EQ(MAIN_errorShownGet(&main), 0U);

    ERROR_set(em, VAT_ERROR_E37, ERROR_KIND_RIGHT);
    fw.settle();
    seconds(2);  // nothing on display: the manager announces it again
    // The activation and the later announcement both reached the supervisor during its wait, and
    // the second was dropped as already waiting.
    EXPECT_EQ(main.deferredCount(), 1U);
    // With the 2 s before, this completes the ten-second wait, and E37 is taken from the queue.
    seconds(8);
    EXPECT_EQ(MAIN_errorShownGet(&main), VAT_ERROR_E37);

    post(kConfirm);
    seconds(15);
    post(kConfirm);
    EXPECT_EQ(ERROR_activeMaskGet(em, ERROR_KIND_RIGHT), 0U);
    EXPECT_EQ(MAIN_errorShownGet(&main), 0U);
    // Had the repeat been queued, E37 would be shown again here although it has been cleared.
    EXPECT_EQ(main.deferredCount(), 0U);
}

}  // namespace
