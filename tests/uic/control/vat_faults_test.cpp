// The vat manager's faults on the real board objects: what the heating-control
// board reports becomes the vat's error, its alarm to the other boards and the
// faulted state; high limit 1 and its clearing; the board or the valve board
// lost; low oil found by two rate-of-rise reports within a minute; the
// recovery time from 250 F to 300 F and its faults E44 and E45.

#include "vat_fixture.h"
#include "vat_objects.h"

#include "can/can_signals.h"
#include "control/audio/audio_ao.h"
#include "control/clock/clock_ao.h"
#include "control/errors/error_codes.h"
#include "control/errors/error_slot.h"
#include "control/keys/key_events.h"
#include "filtration/deep_clean/deep_clean.h"
#include "params/histories.h"
#include "params/param_ids.h"
#include "params/record_access.h"
#include "screens/cook/lanes/lane_config.h"
#include "testkit/can_capture.h"
#include "ui/deferred_action.h"

#include <algorithm>

namespace {

constexpr std::uint32_t LON_ALARM_ID = 0x241;  // node 0
constexpr std::uint32_t RECOVERY_COUNT_ID = 0x19A;
constexpr std::uint32_t VIB_STATE_ID = 0x10C;
constexpr std::uint32_t FIB_RESET_ID = 0x109;

// Bits of the alarm mask the other boards are sent, by alarm code.
constexpr std::uint8_t MASK_LOW_CODES = 0x01;  // codes 1..3
constexpr std::uint8_t MASK_IGNITION = 0x02;   // 4
constexpr std::uint8_t MASK_HIGH_LIMIT_2 = 0x04;
constexpr std::uint8_t MASK_HIGH_LIMIT_1 = 0x08;
constexpr std::uint8_t MASK_RECOVERY = 0x10;

// Static events with zero pool and reference fields: the framework does not recycle them, so one
// object can be posted many times. They must outlive every queue that holds them, which namespace
// scope ensures.
constexpr QEvt kConfirm{UI_BUTTON_CONFIRM, 0, 0};
constexpr QEvt kCancel{UI_BUTTON_CANCEL, 0, 0};

// Reads 0 if the getter stores nothing. The tests meet 2 for the error view and 18 while an oil
// prompt is shown.
std::uint8_t view_state(std::uint8_t vat)
{
    std::uint8_t v = 0;
    NVM_vatViewStateGet(vat, &v);
    return v;
}

// The date is fixed, so two results differ only by their time of day: at(10, 1, 1) is 61 s after
// at(10, 0, 0).
RtcTimeDate at(std::uint8_t hour, std::uint8_t minute, std::uint8_t second)
{
    RtcTimeDate t{};
    t.second = second;
    t.minute = minute;
    t.hour = hour;
    t.day = 1;
    t.month = 3;
    t.year = 24;
    t.weekday = 6;
    return t;
}

// The keys pressed, as published.
class KeyListener : public QActive {
public:
    KeyListener() : QActive(&KeyListener::initial) {}
    // In order of arrival and not emptied during a test, so comparing it with a one-element list
    // also proves that no other key was pressed earlier.
    std::vector<std::uint32_t> keys;

private:
    QState initial(QEvt const*)
    {
        subscribe(KEY_PRESS_SIG);
        return tran(&KeyListener::listening);
    }
    QState listening(QEvt const* e)
    {
        // Other signals, the framework's own entry and exit among them, go to the parent state.
        // Only after this test is the cast to KeyEvent valid.
        if (e->sig != KEY_PRESS_SIG)
            return super(&KeyListener::top);
        keys.push_back(static_cast<const KeyEvent*>(e)->key);
        return handled();
    }
};

constexpr std::uint32_t KEY_RIGHT_ON_OFF = 0;
constexpr std::uint32_t KEY_LEFT_ON_OFF = 13;

}  // namespace

class VatFaultTest : public VatTest {
protected:
    VatFaultTest()
    {
        KEY_eventsInit();
        fw.start(keys, 20, 8);
        // These flags live outside the fixture. A test that sets one would otherwise leave it to
        // the next test, whose fault would then stop a deep clean instead of a filtration.
        inBoilOut_l.store(0);
        inBoilOut_r.store(0);
        RTC_getAO()->setClock(at(10, 0, 0));
    }

    // The vat's active errors by id (ids above 31 are beyond the mask).
    std::vector<std::uint32_t> active_ids(std::uint8_t id)
    {
        // Asks slot by slot instead of using the mask, so high ids are found too. The result is in
        // ascending id order, and expected lists must be written in that order.
        std::vector<std::uint32_t> out;
        for (std::uint32_t e = 0; e < VAT_ERROR_COUNT; ++e)
            if (error_active(id, e))
                out.push_back(e);
        return out;
    }
    bool error_active(std::uint8_t id, std::uint32_t error)
    {
        // Id 0 means the left vat and any other id the right one. An error without a slot counts
        // as not active, so active_ids() can step through the whole id range.
        const ErrorSlot* s = ERROR_getAO()->slot(id == 0 ? ERROR_KIND_LEFT : ERROR_KIND_RIGHT, error);
        return s != nullptr && s->active();
    }
    // The error word the vat's board reports from its next read on.
    void error_word(std::uint8_t id, std::uint16_t bits) { board(id).input[sib::IN_ERROR_WORD] = bits; }
    // Replaces the whole word, as error_word() does, and stays until written again: bits that
    // should stand together must be or-ed into one call.
    void status_word(std::uint8_t id, std::uint16_t bits) { board(id).input[sib::IN_STATUS_WORD] = bits; }
    // The alarm mask of the last alarm message for the vat, -1 when none was sent.
    int alarm_mask() const
    {
        // Frames pile up until can.clear(), so a test clears them before the step it judges. A
        // result of 0 differs from -1: it means a message was sent and its mask held no alarm.
        const auto frames = can.frames(LON_ALARM_ID);
        return frames.empty() ? -1 : frames.back().data[1];
    }
    // A rate-of-rise report: the bit rises, is read, falls and is read again.
    void rate_of_rise(std::uint8_t id)
    {
        // Each level is held for 100 ticks, 1 s, so that the board is polled meanwhile. Without
        // the second wait the fall could go unread, and the next call would bring no new rise.
        status_word(id, sib::ST_RATE_OF_RISE);
        tick(100);
        status_word(id, 0);
        tick(100);
    }
    // Moves the clock of day without running a tick, so a minute between two reports costs no
    // simulated time and no timer advances with it.
    void clock_at(std::uint8_t hour, std::uint8_t minute, std::uint8_t second)
    {
        RTC_getAO()->setClock(at(hour, minute, second));
    }
    // Both vats of a split fryer ready.
    void split_ready()
    {
        // The parameter is written before the lane configuration is loaded, and both come before
        // the vats are switched on.
        NVM_paramSetValue(VAT_LIB_SIZE, 1);
        gLaneConf_LoadVatType();
        to_ready(0);
        to_ready(1);
    }

    CanCapture can;
    KeyListener keys;
};

// ---- the board's reports ------------------------------------------------------------------

TEST_F(VatFaultTest, EachBoardFaultRaisesItsErrorAlarmsAndFaultsTheVat)
{
    struct Case {
        const char* name;
        std::uint16_t error_word;
        std::uint16_t status_word;
        std::uint8_t fryer_type;
        std::uint32_t error;
        int mask;  // -1: no alarm message
    };
    // The blower bit appears twice, because the fryer type decides between E25 and E92. The last
    // two faults arrive in the status word, the others in the error word.
    const Case cases[] = {
        {"probe", sib::ERR_PROBE_FAIL, 0, 0, VAT_ERROR_E13, MASK_LOW_CODES},
        {"high limit 2", sib::ERR_HOT_HI_2, 0, 0, VAT_ERROR_E17, MASK_HIGH_LIMIT_2},
        {"heating failure", sib::ERR_HEATING_FAIL, 0, 0, VAT_ERROR_E19, -1},
        {"ignition lockout", sib::ERR_IGNITION_LOCKOUT, 0, 0, VAT_ERROR_E28, MASK_IGNITION},
        {"blower", sib::ERR_BLOWER_FAIL, 0, 0, VAT_ERROR_E25, -1},
        {"blower of a blower fryer", sib::ERR_BLOWER_FAIL, 0, 1, VAT_ERROR_E92, -1},
        {"not heating", sib::ERR_NOT_HEATING, 0, 0, VAT_ERROR_E62, -1},
        {"drain open", 0, sib::ST_DRAIN_OPEN, 0, VAT_ERROR_E66, -1},
        {"not configured", 0, sib::ST_UNCONFIGURED, 0, VAT_ERROR_E67, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NVM_paramSetValue(FRYER_TYPE, c.fryer_type);
        to_ready(1);
        // Cleared once the vat is ready, so the messages of its switch-on are not taken for those
        // of the fault.
        ui1.clear();
        can.clear();
        trace.clear();
        error_word(1, c.error_word);
        status_word(1, c.status_word);
        ASSERT_TRUE(run_until([&] { return VAT_stateGet(&vat1) == VAT_STATE_FAULTED; }, 200));
        tick(20);
        // Comparing the whole list, not just the expected id, also rules out a second error raised
        // by the same report.
        EXPECT_EQ(active_ids(1), std::vector<std::uint32_t>{c.error}) << "the one error of the fault";
        EXPECT_EQ(alarm_mask(), c.mask);
        EXPECT_EQ(ui1.count(VAT_STATUS_FAULTED), 1);
        EXPECT_EQ(view_state(1), 2) << "the error view";
        EXPECT_TRUE(trace.contains("FILTRATION STOP REQUEST SENT FROM VATMANAGER..........RIGHT"));
        EXPECT_TRUE(trace.contains("filter main signal 783"));

        // Only switching off leaves the faulted state; it clears the vat's errors.
        error_word(1, 0);
        status_word(1, 0);
        // One second is enough for the cleared words to be read, so a vat that left the fault by
        // itself would be noticed.
        tick(100);
        EXPECT_EQ(VAT_stateGet(&vat1), VAT_STATE_FAULTED) << "the fault stays after the board's report is gone";
        VAT_turnOff(&vat1);
        tick(20);
        EXPECT_EQ(VAT_stateGet(&vat1), VAT_STATE_OFF);
        EXPECT_TRUE(active_ids(1).empty());
        flush();
    }
}

TEST_F(VatFaultTest, AFaultStopsTheCooks)
{
    to_ready(1);
    const CookRequest cook = request(60);
    ASSERT_EQ(VAT_cook_RequestValidate(&vat1, 3, &cook), COOK_RESULT_ACCEPTED);
    tick(5);
    // Proves that the cook is running before the fault; with an unused slot the checks at the end
    // would pass without testing anything.
    ASSERT_TRUE(vat1.slot(3).active());
    error_word(1, sib::ERR_PROBE_FAIL);
    ASSERT_TRUE(run_until([&] { return VAT_stateGet(&vat1) == VAT_STATE_FAULTED; }, 200));
    tick(5);
    EXPECT_FALSE(vat1.slot(3).active());
    EXPECT_TRUE(vat1.slot(3).idle());
}

TEST_F(VatFaultTest, AFaultedVatTakesRepeatedFaultCommandsWithoutFaultingAgain)
{
    to_ready(1);
    error_word(1, sib::ERR_PROBE_FAIL);
    ASSERT_TRUE(run_until([&] { return VAT_stateGet(&vat1) == VAT_STATE_FAULTED; }, 200));
    tick(20);
    // Forgets the first entry into the fault, so a trace line or a status found below can only
    // come from a second one.
    ui1.clear();
    trace.clear();
    // A burst of configuration and drain-valve commands, as the bus brings
    // them: each is taken as it comes, none enters the fault again.
    static constexpr QEvt kSystemConfig{SYSTEM_CONFIG_SIG, 0, 0};
    static constexpr QEvt kDrainValveOpen{VAT_DRAIN_VALVE_OPEN_ERROR_SIG, 0, 0};
    // Each round sends 16 events before a tick passes, 128 in all, so the vat has to work through
    // a backlog and not just a single command.
    for (int round = 0; round < 8; ++round) {
        for (int i = 0; i < 8; ++i) {
            QF_publish_(&kSystemConfig);
            VAT_postStatic(1, &kDrainValveOpen);
        }
        tick();
    }
    tick(20);
    EXPECT_EQ(VAT_stateGet(&vat1), VAT_STATE_FAULTED);
    EXPECT_FALSE(trace.contains("Faulted enter"));
    EXPECT_EQ(ui1.count(VAT_STATUS_FAULTED), 0);
    // The probe fault stays active beside the drain-valve error.
    EXPECT_EQ(active_ids(1), (std::vector<std::uint32_t>{VAT_ERROR_E13, VAT_ERROR_E33}));
}

TEST_F(VatFaultTest, TheOtherVatsReportsAreNotThisVatsFaults)
{
    split_ready();
    error_word(0, sib::ERR_PROBE_FAIL | sib::ERR_NOT_HEATING);
    ASSERT_TRUE(run_until([&] { return VAT_stateGet(&vat0) == VAT_STATE_FAULTED; }, 200));
    // Waits on after vat 0 has faulted, so vat 1 has had time to react to the same reports when it
    // is found ready.
    tick(50);
    EXPECT_EQ(VAT_stateGet(&vat1), VAT_STATE_READY);
    EXPECT_EQ(active_errors(1), 0u);
    EXPECT_TRUE(error_active(0, VAT_ERROR_E13));
    EXPECT_TRUE(trace.contains("FILTRATION STOP REQUEST SENT FROM VATMANAGER..........LEFT"));
}

TEST_F(VatFaultTest, ADrainSwitchThatClosesIsNoFault)
{
    // The board reports the drain switch both ways: a switch that was open
    // while the vat was off may close once it is on.
    to_ready(1);
    // Publishes the report directly instead of setting the board's status word, so a 0 arrives
    // although the switch was not open before. The event belongs to the framework once published
    // and must not be touched afterwards.
    const auto drain = [](std::uint32_t open) {
        auto* e = qf::new_event<SibValueEvent>(SIB_STATUS_DRAIN);
        e->vat = 1;
        e->value = open;
        QF_publish_(e);
    };
    drain(0);
    tick(20);
    EXPECT_EQ(VAT_stateGet(&vat1), VAT_STATE_READY);
    EXPECT_FALSE(error_active(1, VAT_ERROR_E66));
    // The same path with 1 does fault the vat, which shows that the 0 above was delivered and
    // ignored, not lost.
    drain(1);
    tick(20);
    EXPECT_EQ(VAT_stateGet(&vat1), VAT_STATE_FAULTED);
    EXPECT_TRUE(error_active(1, VAT_ERROR_E66));
}

TEST_F(VatFaultTest, HighLimit2AfterAHeatingFailureRaisesNothing)
{
    to_ready(1);
    error_word(1, sib::ERR_HEATING_FAIL);
    ASSERT_TRUE(run_until([&] { return VAT_stateGet(&vat1) == VAT_STATE_FAULTED; }, 200));
    // The heating failure stays set while high limit 2 joins it, so the only new thing in this
    // word is the bit that has to be ignored.
    error_word(1, sib::ERR_HEATING_FAIL | sib::ERR_HOT_HI_2);
    tick(200);
    EXPECT_EQ(active_errors(1), 1u << VAT_ERROR_E19);

    // A new switch-on clears the latch: high limit 2 counts again.
    VAT_turnOff(&vat1);
    // Cleared before the next switch-on, or the heating failure still standing would fault the vat
    // again before high limit 2 is tried.
    error_word(1, 0);
    tick(100);
    to_ready(1);
    error_word(1, sib::ERR_HOT_HI_2);
    ASSERT_TRUE(run_until([&] { return VAT_stateGet(&vat1) == VAT_STATE_FAULTED; }, 200));
    EXPECT_TRUE(error_active(1, VAT_ERROR_E17));
}

TEST_F(VatFaultTest, HighLimit3FaultsTheVatUnlessAFiltrationRuns)
{
    to_ready(1);
    NVM_paramSetValue(FILTRATION_IN_PROGRESS, 1);
    error_word(1, sib::ERR_HOT_HI_3);
    tick(200);
    EXPECT_EQ(VAT_stateGet(&vat1), VAT_STATE_READY);
    EXPECT_EQ(VAT_alertFlagGet(&vat1), 0);

    NVM_paramSetValue(FILTRATION_IN_PROGRESS, 0);
    // The bit is taken away and read as 0 before it is set again, so the board makes a fresh
    // report now that no filtration runs.
    error_word(1, 0);
    tick(100);
    error_word(1, sib::ERR_HOT_HI_3);
    ASSERT_TRUE(run_until([&] { return VAT_stateGet(&vat1) == VAT_STATE_FAULTED; }, 200));
    EXPECT_EQ(active_errors(1), 1u << VAT_ERROR_E18);
    EXPECT_EQ(VAT_alertFlagGet(&vat1), 1);

    // Faulted, a later high limit 3 replaces the other vat errors.
    VAT_turnOff(&vat1);
    tick(20);
    error_word(1, 0);
    to_ready(1);
    error_word(1, sib::ERR_PROBE_FAIL);
    ASSERT_TRUE(run_until([&] { return VAT_stateGet(&vat1) == VAT_STATE_FAULTED; }, 200));
    error_word(1, sib::ERR_PROBE_FAIL | sib::ERR_HOT_HI_3 | sib::ERR_HOT_HI_1);
    tick(200);
    EXPECT_EQ(active_errors(1), (1u << VAT_ERROR_E13) | (1u << VAT_ERROR_E18));
}

TEST_F(VatFaultTest, HighLimit1WaitsForTheBoardThenHeatsAgain)
{
    to_ready(1);
    ui1.clear();
    error_word(1, sib::ERR_HOT_HI_1);
    ASSERT_TRUE(run_until([&] { return ui1.count(VAT_STATUS_FAULTED) > 0; }, 200));
    EXPECT_EQ(VAT_stateGet(&vat1), VAT_STATE_FAULTED);
    EXPECT_EQ(alarm_mask(), MASK_HIGH_LIMIT_1);
    EXPECT_FALSE(error_active(1, VAT_ERROR_E16)) << "E16 comes half a second later";
    // 55 ticks are 550 ms, just past the half second after which E16 is raised.
    tick(55);
    EXPECT_TRUE(error_active(1, VAT_ERROR_E16));

    // The board reports the limit cleared: configured again, heating again.
    const int configurations = board(1).block_writes;
    // From here on the coil writes are those of the renewed heating. The block writes are compared
    // with the count taken just before.
    clear_writes();
    error_word(1, 0);
    ASSERT_TRUE(run_until([&] { return VAT_stateGet(&vat1) == VAT_STATE_READY; }, 400));
    EXPECT_FALSE(error_active(1, VAT_ERROR_E16));
    // A message with an empty mask has been sent to withdraw the alarm; -1 would mean that the
    // other boards had heard nothing.
    EXPECT_EQ(alarm_mask(), 0);
    flush();
    EXPECT_GT(board(1).block_writes, configurations);
    EXPECT_GT(coil_on_writes(1, sib::COIL_LATCH_SET), 0) << "V relay on";
}

TEST_F(VatFaultTest, IgnitionLockoutWithoutOilIsAnOilLevelFaultAndLeadsToItsPrompts)
{
    to_ready(1);
    valves.reg[vib::REG_OIB_RIGHT] = vib::OIB_AIR;
    seconds(7);  // the last eleven samples read air
    // The majority of the samples decides, not the latest one, so the test makes sure it says air
    // before the lockout is reported.
    ASSERT_EQ(VIB_oibMajorityGet(1), vib::OIB_AIR);
    can.clear();
    error_word(1, sib::ERR_IGNITION_LOCKOUT);
    ASSERT_TRUE(run_until([&] { return VAT_stateGet(&vat1) == VAT_STATE_FAULTED; }, 200));
    // The same lockout bit gives E28 and an ignition alarm while there is oil at the sensor. With
    // air there it becomes E65, with no alarm message.
    EXPECT_TRUE(error_active(1, VAT_ERROR_E65));
    EXPECT_FALSE(error_active(1, VAT_ERROR_E28));
    EXPECT_EQ(alarm_mask(), -1) << "no ignition alarm";
    EXPECT_EQ(VAT_oilLevelFaultGet(1), 1);

    VAT_postStatic(1, &kConfirm);
    tick(5);
    EXPECT_EQ(UI_DeferredActionGet().common_step, 12u) << "drain to the pan, clean the sensor";
    EXPECT_EQ(view_state(1), 18);
    // The prompts form a chain: confirm leads to step 12, cancel there to step 13, and confirm
    // there presses the on/off key.
    VAT_postStatic(1, &kCancel);
    tick(5);
    EXPECT_EQ(UI_DeferredActionGet().common_step, 13u) << "the filter pan is empty";
    VAT_postStatic(1, &kConfirm);
    tick(5);
    EXPECT_TRUE(trace.contains("conform pressed"));
    // The whole list is one key, so the first confirm and the cancel pressed none.
    EXPECT_EQ(keys.keys, std::vector<std::uint32_t>{KEY_RIGHT_ON_OFF}) << "the vat's on/off key";
    EXPECT_EQ(VAT_stateGet(&vat1), VAT_STATE_FAULTED) << "until the key switches it off";
    VAT_turnOff(&vat1);
    tick(10);
    EXPECT_EQ(VAT_oilLevelFaultGet(1), 0);
}

TEST_F(VatFaultTest, PromptButtonsInAFaultWithoutOilLevelFaultDoNothing)
{
    to_ready(1);
    error_word(1, sib::ERR_PROBE_FAIL);
    ASSERT_TRUE(run_until([&] { return VAT_stateGet(&vat1) == VAT_STATE_FAULTED; }, 200));
    // Emptied first, so finding UI_DEFER_NONE below means the two buttons requested nothing.
    UI_DeferredActionReset();
    VAT_postStatic(1, &kConfirm);
    VAT_postStatic(1, &kCancel);
    tick(5);
    EXPECT_EQ(UI_DeferredActionGet().kind, static_cast<std::uint32_t>(UI_DEFER_NONE));
}

TEST_F(VatFaultTest, TheTopOffProbeFaultComesAndGoesWithoutFaultingTheVat)
{
    to_ready(1);
    can.clear();
    board(1).input[sib::IN_TOP_OFF_FAULT] = 1;
    // The fault may take up to 4000 ticks, 40 s, to appear, while its end must be seen within 400.
    ASSERT_TRUE(run_until([&] { return error_active(1, VAT_ERROR_E29); }, 4000));
    EXPECT_EQ(VAT_stateGet(&vat1), VAT_STATE_READY);
    EXPECT_EQ(alarm_mask(), MASK_LOW_CODES);
    board(1).input[sib::IN_TOP_OFF_FAULT] = 0;
    ASSERT_TRUE(run_until([&] { return !error_active(1, VAT_ERROR_E29); }, 400));
    EXPECT_EQ(alarm_mask(), 0);
}

TEST_F(VatFaultTest, HeatRelaySwitchOnsAreCountedIntoTheOnPeriod)
{
    to_ready(1);
    // Each level lasts 100 ticks so that the board is read in both states. Three rises make the
    // count of 3, which is looked up after the switch-off ends the on period.
    for (int i = 0; i < 3; ++i) {
        status_word(1, sib::ST_HEAT_RELAY);
        tick(100);
        status_word(1, 0);
        tick(100);
    }
    VAT_turnOff(&vat1);
    tick(10);
    EXPECT_EQ(NVM_paramGetValue(HEAT_RELAY_CYCLES_RIGHT), 3u);
}

// ---- boards lost ---------------------------------------------------------------------------

TEST_F(VatFaultTest, ALostBoardFaultsAVatThatIsOnAndOnlyRestartsOneThatIsOff)
{
    // Enabled but not requested, so the vat is off when its board falls silent.
    enable(1);
    trace.clear();
    board(1).silent = true;
    ASSERT_TRUE(run_until([&] { return trace.contains("SIB FAULT right "); }));
    tick(20);
    EXPECT_EQ(VAT_stateGet(&vat1), VAT_STATE_OFF) << "off: the polling restarts";
    EXPECT_FALSE(error_active(1, VAT_ERROR_E46));
    board(1).silent = false;
    // The board must be back before the second half, which needs it to answer for the vat to
    // become ready.
    ASSERT_TRUE(run_until([&] { return SIB_commFailRightGet(&sib1) == 0; }));

    to_ready(1);
    // The vat is on this time, so the same loss has to end in the faulted state with E46.
    trace.clear();
    board(1).silent = true;
    ASSERT_TRUE(run_until([&] { return VAT_stateGet(&vat1) == VAT_STATE_FAULTED; }));
    EXPECT_TRUE(error_active(1, VAT_ERROR_E46));
    board(1).silent = false;
    VAT_turnOff(&vat1);
    ASSERT_TRUE(run_until([&] { return VAT_stateGet(&vat1) == VAT_STATE_OFF; }));
    EXPECT_FALSE(error_active(1, VAT_ERROR_E46));
    EXPECT_TRUE(run_until([&] { return SIB_commFailRightGet(&sib1) == 0; })) << "the board is polled again";
}

TEST_F(VatFaultTest, ALostBoardIsNoFaultWhileAFiltrationRuns)
{
    to_ready(1);
    NVM_paramSetValue(FILTRATION_IN_PROGRESS, 1);
    board(1).silent = true;
    // Waiting for this line proves that the loss was noticed, so the missing fault is a decision
    // and not a matter of time.
    ASSERT_TRUE(run_until([&] { return trace.contains("SIB FAULT right "); }));
    tick(50);
    // Only the faulted state is ruled out; which other state the vat is in does not matter here.
    EXPECT_NE(VAT_stateGet(&vat1), VAT_STATE_FAULTED);
    EXPECT_FALSE(error_active(1, VAT_ERROR_E46));
}

TEST_F(VatFaultTest, ALostValveBoardFaultsAVatThatIsOn)
{
    enable(1);
    can.clear();
    valves.silent = true;
    ASSERT_TRUE(run_until([&] { return trace.contains("e36 right "); }));
    tick(20);
    EXPECT_EQ(VAT_stateGet(&vat1), VAT_STATE_OFF);
    EXPECT_FALSE(can.frames(VIB_STATE_ID).empty()) << "the other boards are told";
    valves.silent = false;
    ASSERT_TRUE(run_until([&] { return VIB_boardMissingGet() == 0; }));

    to_ready(1);
    // Drops the messages of the first loss, so the one found below must come from the second.
    can.clear();
    valves.silent = true;
    ASSERT_TRUE(run_until([&] { return VAT_stateGet(&vat1) == VAT_STATE_FAULTED; }));
    EXPECT_TRUE(error_active(1, VAT_ERROR_E36));
    EXPECT_FALSE(can.frames(VIB_STATE_ID).empty());

    // The heating-control board lost as well: E46 too, and it is restarted on leaving.
    board(1).silent = true;
    ASSERT_TRUE(run_until([&] { return error_active(1, VAT_ERROR_E46); }));
    board(1).silent = false;
    valves.silent = false;
    VAT_turnOff(&vat1);
    ASSERT_TRUE(run_until([&] { return VAT_stateGet(&vat1) == VAT_STATE_OFF; }));
    // Both boards were lost, so both must be polled again after the vat leaves the fault.
    EXPECT_TRUE(run_until([&] { return SIB_commFailRightGet(&sib1) == 0 && VIB_boardMissingGet() == 0; }));
}

TEST_F(VatFaultTest, AFaultDuringABoilOutStopsTheDeepCleanInsteadOfTheFiltration)
{
    to_ready(1);
    inBoilOut_r.store(1);
    trace.clear();
    error_word(1, sib::ERR_PROBE_FAIL);
    ASSERT_TRUE(run_until([&] { return VAT_stateGet(&vat1) == VAT_STATE_FAULTED; }, 200));
    EXPECT_TRUE(trace.contains("DEEPCLEAN STOP REQUEST SENT FROM VATMANAGER FOR RIGHT"));
    // The text stops before the side's name, so a stop request for either vat would be found.
    EXPECT_FALSE(trace.contains("FILTRATION STOP REQUEST"));
}

// ---- rate of rise --------------------------------------------------------------------------

TEST_F(VatFaultTest, TwoRateOfRiseReportsWithinAMinuteMeanLowOil)
{
    to_ready(1);
    clock_at(10, 0, 0);
    rate_of_rise(1);
    EXPECT_TRUE(trace.contains("ROR OCCURED WITH TIME GAP"));
    // 61 s later: not yet low oil, and this report is the one remembered.
    clock_at(10, 1, 1);
    rate_of_rise(1);
    EXPECT_FALSE(trace.contains("ROR Declared"));
    EXPECT_EQ(trace.count("ROR OCCURED WITH TIME GAP"), 2);

    // Exactly 60 s still counts as within the minute. Had the 10:00:00 report been kept instead of
    // the one at 10:01:01, the gap would be 121 s and nothing would be declared.
    clock_at(10, 2, 1);  // 60 s after the remembered one
    // Leaves only the set-point writes of the declaration, so the list below must be a single 0.
    clear_writes();
    rate_of_rise(1);
    EXPECT_TRUE(trace.contains("ROR Declared"));
    EXPECT_EQ(VAT_rorLowOilGet(), 1);
    EXPECT_EQ(view_state(1), 18);
    EXPECT_EQ(UI_DeferredActionGet().common_step, 11u);
    EXPECT_EQ(UI_DeferredActionGet().vat, 1u);
    flush();
    EXPECT_EQ(register_writes(1, sib::REG_SET_POINT), std::vector<std::uint16_t>{0}) << "the vat stops heating";

    VAT_postStatic(1, &kConfirm);
    tick(5);
    EXPECT_EQ(keys.keys, std::vector<std::uint32_t>{KEY_RIGHT_ON_OFF}) << "the vat is switched off by its key";
    VAT_turnOff(&vat1);
    tick(10);
    EXPECT_EQ(VAT_rorLowOilGet(), 0);
}

TEST_F(VatFaultTest, RateOfRiseIsDeclaredOnlyWhileMeltingHeatingOrCooking)
{
    to_ready(1);
    VAT_filterModeEnter(1);
    tick(5);
    ASSERT_EQ(VAT_modeGet(&vat1), VAT_MODE_FILTER);
    // Two reports with no clock change between them would mean low oil in a heating vat; here only
    // the mode prevents it.
    rate_of_rise(1);
    rate_of_rise(1);
    EXPECT_TRUE(trace.contains("ROR TIME GAP ERROR 6"));
    EXPECT_FALSE(trace.contains("ROR Declared")) << "filtering without the heater asked for";
    EXPECT_EQ(VAT_rorLowOilGet(), 0);
}

TEST_F(VatFaultTest, LowOilOnOneVatOfASplitFryerStopsThatVatOnly)
{
    split_ready();
    clear_writes();
    rate_of_rise(0);
    rate_of_rise(0);
    ASSERT_TRUE(trace.contains("ROR Declared"));
    flush();
    // Each board's own writes are examined: one 0 for the left vat, nothing for the right one.
    EXPECT_EQ(register_writes(0, sib::REG_SET_POINT), std::vector<std::uint16_t>{0}) << "the vat short of oil";
    EXPECT_TRUE(register_writes(1, sib::REG_SET_POINT).empty()) << "the healthy vat keeps its set point";
    EXPECT_EQ(VAT_stateGet(&vat1), VAT_STATE_READY);
    EXPECT_EQ(UI_DeferredActionGet().vat, 0u);

    VAT_postStatic(0, &kConfirm);
    tick(5);
    EXPECT_EQ(keys.keys, std::vector<std::uint32_t>{KEY_LEFT_ON_OFF}) << "the left vat's on/off key";
    EXPECT_EQ(VAT_stateGet(&vat1), VAT_STATE_READY);
}

TEST_F(VatFaultTest, EachVatRemembersItsOwnRateOfRiseReport)
{
    split_ready();
    rate_of_rise(0);
    // One report for each vat, 10 s apart. If they shared one memory, the two would count as a
    // pair within a minute and low oil would be declared.
    clock_at(10, 0, 10);
    rate_of_rise(1);
    EXPECT_FALSE(trace.contains("ROR Declared"));
    EXPECT_EQ(VAT_rorLowOilGet(), 0);
}

TEST_F(VatFaultTest, ARateOfRiseReportEndsARunningRecoveryMeasurement)
{
    vat_test_tuning_set(8, 200);
    vat_test_tuning_set(10, 90);
    // Oil temperatures are in tenths of a degree: 1500 is 150.0 F, and the 2600 below is 260.0 F,
    // past the 250 F where the measurement starts.
    oil(1, 1500);
    enable(1);
    VAT_onRequest(&vat1);
    ASSERT_TRUE(run_until([&] { return VAT_stateGet(&vat1) == VAT_STATE_MELT; }));
    oil(1, 2600);
    ASSERT_TRUE(run_until([&] { return VAT_stateGet(&vat1) == VAT_STATE_LOW_TEMP; }));
    seconds(31);
    can.clear();
    rate_of_rise(1);
    // The 31 s waited, give or take the polling, is stored as the recovery time although 300 F was
    // never reached.
    EXPECT_GE(NVM_paramGetValue(LAST_RECOVERY_TIME_RIGHT), 30u);
    EXPECT_LE(NVM_paramGetValue(LAST_RECOVERY_TIME_RIGHT), 33u);
    EXPECT_EQ(can.frames(RECOVERY_COUNT_ID).size(), 1u);
    ErrorHistoryEntry newest{};
    const std::uint32_t next = NVM_paramGetValue(ERROR_HISTORY_INDEX);
    // The index names the entry to be written next, so the newest lies one before it. Adding the
    // size minus one keeps the unsigned sum from going below zero: index 0 gives the last entry.
    NVM_paramGet(static_cast<ParamId>(ERROR_HISTORY_BASE + (next + ERROR_HISTORY_ENTRIES - 1) % ERROR_HISTORY_ENTRIES),
                 &newest);
    EXPECT_EQ(newest.e_number, 63);
    EXPECT_EQ(newest.place, 1);

    // The measurement has ended: 300 F later raises no recovery fault.
    oil(1, 3100);
    seconds(100);
    EXPECT_FALSE(error_active(1, VAT_ERROR_E44));
    EXPECT_EQ(NVM_paramGetValue(RECOVERY_FAULT_COUNT_RIGHT), 0u);
}

TEST_F(VatFaultTest, ACookDuringTheMeasurementEndsItAndTheInstantOnControlResumes)
{
    oil(1, 1500);
    enable(1);
    VAT_onRequest(&vat1);
    ASSERT_TRUE(run_until([&] { return VAT_stateGet(&vat1) == VAT_STATE_MELT; }));
    oil(1, 2600);
    // The cook must come after the measurement has started, or there would be nothing for it to
    // end.
    ASSERT_TRUE(run_until([&] { return trace.contains("instantOnTimeSet"); }, 1000));
    ASSERT_TRUE(run_until([&] { return VAT_stateGet(&vat1) == VAT_STATE_LOW_TEMP; }));
    const CookRequest cook = request(20);
    ASSERT_EQ(VAT_cook_RequestValidate(&vat1, 0, &cook), COOK_RESULT_ACCEPTED);
    tick(5);
    VAT_cookCancel(&vat1, 0);
    ASSERT_TRUE(run_until([&] { return VAT_stateGet(&vat1) == VAT_STATE_LOW_TEMP; }));
    // Lines from before the cook are dropped, so the one expected next shows that the control runs
    // again after it.
    trace.clear();
    seconds(3);
    EXPECT_TRUE(trace.contains("temp not reached")) << "the oil is far below the set point";
    oil(1, 3100);
    seconds(3);
    EXPECT_FALSE(trace.contains("recoveryFaultCount"));
}

// ---- recovery ------------------------------------------------------------------------------

class RecoveryTest : public VatFaultTest {
protected:
    void SetUp() override
    {
        // As the tests below use them, item 8 bounds the wait for 300 F, item 10 is the limit for
        // a good recovery, and item 9 replaces item 10 when the top-off delay is set. All are in
        // seconds.
        vat_test_tuning_set(8, 200);
        vat_test_tuning_set(9, 150);
        vat_test_tuning_set(10, 90);
        enable(1);
    }
    // One cold start: the vat sees the oil pass 250 F, and `climb` seconds later 300 F.
    void recovery(unsigned climb)
    {
        oil(1, 1500);
        VAT_onRequest(&vat1);
        ASSERT_TRUE(run_until([&] { return VAT_stateGet(&vat1) == VAT_STATE_MELT; }));
        // Without this the line left by an earlier recovery would end the wait below at once, and
        // the climb would be timed from the wrong moment.
        trace.clear();
        oil(1, 2600);
        ASSERT_TRUE(run_until([&] { return trace.contains("instantOnTimeSet"); }, 1000)) << "the measurement starts";
        seconds(climb);
        oil(1, 3100);
        // Time for the new temperature to be read and judged. The measured time therefore comes
        // out as `climb` or up to 2 s more.
        seconds(3);
    }
    void off()
    {
        // Needed between two recoveries, since each begins with a switch-on. It clears the vat's
        // errors but not the stored count, which is how the count can reach 3.
        VAT_turnOff(&vat1);
        tick(20);
    }
    std::uint32_t count() const { return NVM_paramGetValue(RECOVERY_FAULT_COUNT_RIGHT); }
};

TEST_F(RecoveryTest, SlowRecoveriesRaiseE44TwiceThenE45AndAQuickOneResetsTheCount)
{
    // 120 s is over the 90 s limit each time. Rounds 1 and 2 give E44; round 3 gives E45 in its
    // place.
    for (std::uint32_t n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        can.clear();
        recovery(120);
        EXPECT_EQ(count(), n);
        EXPECT_EQ(error_active(1, VAT_ERROR_E44), n <= 2);
        EXPECT_EQ(error_active(1, VAT_ERROR_E45), n == 3);
        EXPECT_EQ(alarm_mask(), -1) << "no alarm when 300 F was reached";
        EXPECT_GE(NVM_paramGetValue(LAST_RECOVERY_TIME_RIGHT), 120u);
        EXPECT_LE(NVM_paramGetValue(LAST_RECOVERY_TIME_RIGHT), 122u);
        EXPECT_EQ(can.frames(RECOVERY_COUNT_ID).size(), 1u);
        off();
    }
    // 60 s is within the 90 s limit, so one good recovery takes the count from 3 straight to 0.
    recovery(60);
    EXPECT_EQ(count(), 0u);
    EXPECT_EQ(active_errors(1) & ((1u << VAT_ERROR_E44) | (1u << VAT_ERROR_E45)), 0u);
    EXPECT_GE(NVM_paramGetValue(LAST_RECOVERY_TIME_RIGHT), 60u);
    EXPECT_LE(NVM_paramGetValue(LAST_RECOVERY_TIME_RIGHT), 62u);
}

TEST_F(RecoveryTest, WithTheTopOffDelaySetTheOtherLimitHolds)
{
    NVM_paramSetValue(ATO_DELAY_TIME, 1);
    recovery(120);
    EXPECT_EQ(count(), 0u) << "120 s is within 150 s";
    off();
    // 160 s exceeds the 150 s that now applies, so the delay raises the limit but does not switch
    // the judgement off.
    recovery(160);
    EXPECT_EQ(count(), 1u);
}

TEST_F(RecoveryTest, OilThatNeverReaches300FInTimeRaisesTheFaultAndAtTheThirdTheAlarm)
{
    // Shortens the wait for 300 F to 50 s, so the 55 s spent at 260.0 F in each round are enough
    // to give up.
    vat_test_tuning_set(8, 50);
    for (std::uint32_t n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        can.clear();
        oil(1, 1500);
        VAT_onRequest(&vat1);
        ASSERT_TRUE(run_until([&] { return VAT_stateGet(&vat1) == VAT_STATE_MELT; }));
        oil(1, 2600);
        seconds(55);
        EXPECT_EQ(count(), n);
        EXPECT_GE(NVM_paramGetValue(LAST_RECOVERY_TIME_RIGHT), 51u);
        // Unlike a slow recovery that does get to 300 F, the third one given up also alarms the
        // other boards.
        EXPECT_EQ(alarm_mask(), n == 3 ? MASK_RECOVERY : -1);
        EXPECT_EQ(error_active(1, VAT_ERROR_E45), n == 3);
        off();
    }
}

TEST_F(RecoveryTest, NoMeasurementFromWarmOilOrForALowSetPoint)
{
    oil(1, 2000);  // 200.0 F is not cold
    trace.clear();
    VAT_onRequest(&vat1);
    // Warm oil takes the vat straight to the low-temperature state without melting. The climb that
    // follows would be slow enough for a fault if it were measured.
    ASSERT_TRUE(run_until([&] { return VAT_stateGet(&vat1) == VAT_STATE_LOW_TEMP; }));
    oil(1, 2600);
    seconds(120);
    oil(1, 3100);
    seconds(3);
    EXPECT_FALSE(trace.contains("instantOnTimeSet"));
    EXPECT_EQ(count(), 0u);
    off();
    trace.clear();

    NVM_productFieldSetValue(static_cast<std::uint8_t>(ProductFieldId::CookTemp), VAT_TEST_PRODUCT, 319);
    // Cold oil this time, so the vat does melt and the low set point alone is left to prevent the
    // measurement.
    oil(1, 1500);
    VAT_onRequest(&vat1);
    ASSERT_TRUE(run_until([&] { return VAT_stateGet(&vat1) == VAT_STATE_MELT; }));
    oil(1, 2600);
    seconds(120);
    oil(1, 3100);
    seconds(3);
    EXPECT_FALSE(trace.contains("instantOnTimeSet"));
    EXPECT_EQ(count(), 0u) << "319 F is below a frying set point";
}
