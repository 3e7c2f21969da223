// The error manager: activation and announcement, history entries, overrides,
// enable and disable, and the announcement rules by level and kind.
#include "control/clock/clock_ao.h"
#include "control/clock_error_audio_signals.h"
#include "control/errors/error_manager.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "params/settings_files.h"
#include "platform/platform_signals.h"
#include "qf/qf_test.h"
#include "testkit/temp_root.h"
#include "testkit/trace_capture.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

namespace {

// The fields are copied out of the event, so a test can compare them after the handler has
// returned and the event may be gone.
struct Published {
    QSignal sig;
    std::uint32_t id;
    std::uint32_t e_number;
    std::uint32_t kind;
    std::uint32_t level;
    // Compares all five members, so a publication with the right id but the wrong signal or level
    // fails a test too.
    friend bool operator==(const Published&, const Published&) = default;
};

// Records every ErrorEvent published.
class ErrorListener : public QActive {
public:
    ErrorListener() : QActive(&ErrorListener::initial) {}
    std::vector<Published> events;

private:
    QState initial(QEvt const*)
    {
        // Subscribing happens on the initial transition, so a publication made before the listener
        // is started is missed. The fixture therefore starts it before it enables the manager.
        for (QSignal s : {ERROR_ACTIVE_RIGHT_SIG, ERROR_ACTIVE_LEFT_SIG, ERROR_ACTIVE_SYSTEM_SIG})
            subscribe(s);
        return tran(&ErrorListener::listening);
    }
    QState listening(QEvt const* e)
    {
        if (e->sig == ERROR_ACTIVE_RIGHT_SIG || e->sig == ERROR_ACTIVE_LEFT_SIG || e->sig == ERROR_ACTIVE_SYSTEM_SIG) {
            // The cast relies on the signal check before it: these three signals carry an
            // ErrorEvent.
            const auto* ev = static_cast<const ErrorEvent*>(e);
            events.push_back({e->sig, ev->id, ev->e_number, ev->kind, ev->level});
            return handled();
        }
        return super(&ErrorListener::top);
    }
};

// What the screens and the other objects answer the announcement rules.
struct World {
    // Index 0 is the left vat and 1 the right: in the rule table, a level 1 fault of the right vat
    // is decided by the second value.
    std::array<std::uint8_t, 2> display{0, 0};  // per vat
    std::uint8_t main_shown = 0;
    std::array<std::uint8_t, 2> vat_state{0, 0};
    std::uint8_t lock = 0;
};
World g_world;
// The lambdas capture nothing and read g_world when called, so a test changes the answers by
// writing to g_world, even after the manager has been given these queries. The fault id is
// ignored: one value per vat answers for all faults.
const ErrorDisplayQueries kTestQueries{
    [](std::uint8_t vat, std::uint32_t) -> std::uint8_t { return g_world.display[vat]; },
    []() -> std::uint8_t { return g_world.main_shown; },
    [](std::uint8_t vat) -> std::uint8_t { return g_world.vat_state[vat]; },
    []() -> std::uint8_t { return g_world.lock; },
};

constexpr QEvt kTick{TICK_1S_SIG, 0, 0};

struct HistoryEntry {
    std::uint8_t e_number;
    std::uint8_t place;
};

class ErrorManagerTest : public ::testing::Test {
protected:
    ErrorManagerTest()
    {
        // The history and its index are parameters, so they are wiped before ERROR_init; the tests
        // count entries from zero.
        nvm_reset_memory();
        g_world = World{};
        RTC_init();
        ERROR_init();
        em = ERROR_getAO();
        em->setQueries(&kTestQueries);
        // Created here, after ERROR_init, and held by pointer so that the destructor can choose
        // when it ends.
        fw = std::make_unique<qf_test::Deterministic>();
        fw->start(*em, 13, 24);
        fw->start(listener, 16, 24);
        // Enabling comes last, because a disabled manager posts no requests and the listener has
        // to be subscribed before the first publication.
        ERROR_enable(em, 1);
        fw->settle();
    }
    ~ErrorManagerTest() override
    {
        // Ends the framework before the parameters are wiped. Left to member destruction, it would
        // end only after the wipe.
        fw.reset();
        nvm_reset_memory();
    }

    // Publishes the one-second signal directly instead of letting framework time run. Settling
    // after each one means a second is fully handled before the next, so even 2000 of them do not
    // pile up in a queue.
    void seconds(unsigned n)
    {
        for (unsigned i = 0; i < n; ++i) {
            QF_publish_(&kTick);
            fw->settle();
        }
    }
    std::size_t published() const { return listener.events.size(); }
    // The stored index is the next slot to write and serves here as the entry count: with an index
    // of 2, slots 0 and 1 are read. An entry is read into eight bytes; the first is the E number
    // and the second the place: 0 left, 1 right, 2 system.
    std::vector<HistoryEntry> history() const
    {
        std::vector<HistoryEntry> out;
        const std::uint32_t next = NVM_paramGetValue(ERROR_HISTORY_INDEX);
        for (std::uint32_t i = 0; i < next; ++i) {
            std::array<std::uint8_t, 8> e{};
            NVM_paramGet(static_cast<ParamId>(ERROR_HISTORY_BASE + i), e.data());
            out.push_back({e[0], e[1]});
        }
        return out;
    }
    // Sets a fault and reports whether the next second announced it.
    bool announced_on_next_tick(std::uint32_t id, std::uint32_t kind)
    {
        ERROR_set(em, id, kind);
        fw->settle();
        // Counted after the activation has settled, so that publication is left out. Only exactly
        // one more during the tick gives true; none or two give false.
        const std::size_t before = published();
        seconds(1);
        return published() == before + 1;
    }

    TempRoot root;
    ErrorListener listener;
    std::unique_ptr<qf_test::Deterministic> fw;
    ErrorManager* em = nullptr;
};

// A level 2 fault is published twice, at activation and on the first tick after it, and then stays
// quiet while it remains active. The single history entry belongs to the activation.
TEST_F(ErrorManagerTest, ALevelTwoVatFaultIsAnnouncedAtActivationAndOnTheNextTickWithOneHistoryEntry)
{
    ERROR_set(em, VAT_ERROR_E16, ERROR_KIND_RIGHT);
    fw->settle();
    const Published e16{ERROR_ACTIVE_RIGHT_SIG, VAT_ERROR_E16, 16, ERROR_KIND_RIGHT, 2};
    ASSERT_EQ(listener.events, std::vector<Published>{e16});
    seconds(1);
    EXPECT_EQ(listener.events, (std::vector<Published>{e16, e16}));
    seconds(5);
    EXPECT_EQ(published(), 2U);
    ASSERT_EQ(history().size(), 1U);
    EXPECT_EQ(history()[0].e_number, 16);
    EXPECT_EQ(history()[0].place, 1);  // right vat

    // A second set of the active fault posts nothing.
    ERROR_set(em, VAT_ERROR_E16, ERROR_KIND_RIGHT);
    // Read without settling first: a posted request would still be in the queue, so zero shows
    // that ERROR_set itself dropped the repeat.
    EXPECT_EQ(em->queueLength(), 0U);
    EXPECT_EQ(ERROR_activeMaskGet(em, ERROR_KIND_RIGHT), 1U << VAT_ERROR_E16);
}

TEST_F(ErrorManagerTest, ARequestRepeatedBeforeTheManagerTakesTheFirstIsPostedOnce)
{
    // A command arriving many times at once cannot fill the manager's queue.
    for (int i = 0; i < 100; ++i)
        ERROR_set(em, VAT_ERROR_E33, ERROR_KIND_LEFT);
    EXPECT_EQ(em->queueLength(), 1U);
    for (int i = 0; i < 100; ++i)
        ERROR_clear(em, VAT_ERROR_E33, ERROR_KIND_LEFT);
    // The clear is accepted although the fault is not active yet, because a set is waiting ahead
    // of it. The other 99 clears repeat the newest request and are dropped.
    EXPECT_EQ(em->queueLength(), 2U);
    ERROR_set(em, VAT_ERROR_E33, ERROR_KIND_LEFT);
    ERROR_clearAll(em, ERROR_KIND_LEFT);
    ERROR_clearAll(em, ERROR_KIND_LEFT);
    // Waiting are set, clear, set, clear. A request is compared with the newest one for its fault,
    // not with all that wait, so the second set is posted while the second ERROR_clearAll adds
    // nothing.
    EXPECT_EQ(em->queueLength(), 4U);
    fw->settle();
    EXPECT_EQ(ERROR_activeMaskGet(em, ERROR_KIND_LEFT), 0U);
    // Both sets take effect in turn and are published at activation. No tick has passed, so there
    // are no further announcements.
    EXPECT_EQ(published(), 2U);
    // Taken: the next request is posted again.
    ERROR_set(em, VAT_ERROR_E33, ERROR_KIND_LEFT);
    EXPECT_EQ(em->queueLength(), 1U);
    fw->settle();
    EXPECT_EQ(ERROR_activeMaskGet(em, ERROR_KIND_LEFT), 1U << VAT_ERROR_E33);
}

// The clear ends the first occurrence, so the second set is a new activation with its own
// publication and history entry, unlike a set of a fault that is still active.
TEST_F(ErrorManagerTest, SetClearedAndSetAgainIsPublishedAndRecordedTwice)
{
    ERROR_set(em, VAT_ERROR_E13, ERROR_KIND_LEFT);
    fw->settle();
    ERROR_clear(em, VAT_ERROR_E13, ERROR_KIND_LEFT);
    fw->settle();
    EXPECT_EQ(ERROR_activeMaskGet(em, ERROR_KIND_LEFT), 0U);
    ERROR_set(em, VAT_ERROR_E13, ERROR_KIND_LEFT);
    fw->settle();
    EXPECT_EQ(published(), 2U);
    EXPECT_EQ(listener.events[1].sig, ERROR_ACTIVE_LEFT_SIG);
    ASSERT_EQ(history().size(), 2U);
    EXPECT_EQ(history()[1].place, 0);  // left vat
}

TEST_F(ErrorManagerTest, AnOverrideIsSilentForNineHundredSecondsThenAnnouncedWithoutANewEntry)
{
    ERROR_set(em, VAT_ERROR_E16, ERROR_KIND_RIGHT);
    seconds(1);
    ASSERT_EQ(published(), 2U);
    ERROR_override(em, VAT_ERROR_E16, ERROR_KIND_RIGHT);
    fw->settle();
    ERROR_set(em, VAT_ERROR_E16, ERROR_KIND_RIGHT);
    EXPECT_EQ(em->queueLength(), 0U);  // still active: nothing posted
    ERROR_override(em, VAT_ERROR_E16, ERROR_KIND_RIGHT);  // a second override does not restart the count
    fw->settle();
    // The countdown starts at 900: 899 ticks pass in silence, the 900th ends the override and
    // publishes, and the one after it makes the usual second announcement. The counts go 2, 2, 3,
    // 4.
    seconds(899);
    EXPECT_EQ(published(), 2U);
    seconds(1);
    EXPECT_EQ(published(), 3U);
    seconds(1);
    EXPECT_EQ(published(), 4U);  // announced again after the override
    EXPECT_EQ(history().size(), 1U);
}

TEST_F(ErrorManagerTest, AClearDuringAnOverrideClearsAtOnce)
{
    ERROR_set(em, VAT_ERROR_E16, ERROR_KIND_RIGHT);
    // Set and override wait together and are handled in order, so the one publication expected at
    // the end is the activation made before the override.
    ERROR_override(em, VAT_ERROR_E16, ERROR_KIND_RIGHT);
    fw->settle();
    ERROR_clear(em, VAT_ERROR_E16, ERROR_KIND_RIGHT);
    fw->settle();
    EXPECT_EQ(ERROR_activeMaskGet(em, ERROR_KIND_RIGHT), 0U);
    // Runs the full length of an override to show that the clear also ended the countdown, which
    // would otherwise bring the fault back on the 900th tick.
    seconds(900);
    EXPECT_EQ(published(), 1U);
}

// An overridden E16 still counts as active, so a set posts nothing. E43 leaves the active mask
// while overridden, so here a set is posted and takes effect at once, and a clear finds nothing to
// clear.
TEST_F(ErrorManagerTest, E43IsNotActiveWhileOverriddenSoASetEndsTheOverrideAndAClearWaits)
{
    ERROR_set(em, VAT_ERROR_E43, ERROR_KIND_LEFT);
    ERROR_override(em, VAT_ERROR_E43, ERROR_KIND_LEFT);
    fw->settle();
    EXPECT_EQ(ERROR_activeMaskGet(em, ERROR_KIND_LEFT), 0U);
    ERROR_clear(em, VAT_ERROR_E43, ERROR_KIND_LEFT);
    EXPECT_EQ(em->queueLength(), 0U);
    const std::size_t before = published();
    ERROR_set(em, VAT_ERROR_E43, ERROR_KIND_LEFT);
    fw->settle();
    EXPECT_EQ(published(), before + 1);
    EXPECT_EQ(ERROR_activeMaskGet(em, ERROR_KIND_LEFT), 1U << VAT_ERROR_E43);
    // Coming back from the override is published but adds no history entry to the one from the
    // first activation.
    EXPECT_EQ(history().size(), 1U);
}

TEST_F(ErrorManagerTest, SystemFaultsWriteTheirHistoryAtActivationAndAtTheFirstAnnouncement)
{
    g_world.display[1] = 1;  // a fryer with one full vat: vat 1's screen decides
    ERROR_set(em, SYSTEM_ERROR_E53, ERROR_KIND_SYSTEM);
    fw->settle();
    EXPECT_EQ(history().size(), 1U);
    seconds(1);
    ASSERT_EQ(history().size(), 2U);
    EXPECT_EQ(history()[1].e_number, 53);
    EXPECT_EQ(history()[1].place, 2);
    // An override ends with another activation entry, but no second announcement entry.
    ERROR_override(em, SYSTEM_ERROR_E53, ERROR_KIND_SYSTEM);
    fw->settle();
    // The 900th tick ends the override and writes the third entry; the 901st announces the fault
    // again without writing a fourth.
    seconds(901);
    EXPECT_EQ(history().size(), 3U);
}

TEST_F(ErrorManagerTest, E41WritesNoHistoryOnceOverriddenUntilCleared)
{
    g_world.display[1] = 1;
    ERROR_set(em, SYSTEM_ERROR_E41, ERROR_KIND_SYSTEM);
    // The set was posted without settling and is taken ahead of this tick, so the one second
    // covers both activation and first announcement, hence two entries.
    seconds(1);
    ASSERT_EQ(history().size(), 2U);
    ERROR_override(em, SYSTEM_ERROR_E41, ERROR_KIND_SYSTEM);
    fw->settle();
    EXPECT_EQ(ERROR_activeMaskGet(em, ERROR_KIND_SYSTEM), 0U);
    seconds(900);
    EXPECT_EQ(ERROR_activeMaskGet(em, ERROR_KIND_SYSTEM), 1U << SYSTEM_ERROR_E41);
    // The override has ended and these ticks give the fault time to be announced, yet the history
    // stays at two entries. Only the clear that follows lets the next activation write again.
    seconds(2);
    EXPECT_EQ(history().size(), 2U);
    ERROR_clear(em, SYSTEM_ERROR_E41, ERROR_KIND_SYSTEM);
    fw->settle();
    ERROR_set(em, SYSTEM_ERROR_E41, ERROR_KIND_SYSTEM);
    fw->settle();
    EXPECT_EQ(history().size(), 3U);
}

struct RuleCase {
    const char* what;
    std::uint32_t kind;
    std::uint32_t id;
    std::uint32_t split;  // VAT_LIB_SIZE
    World world;
    bool announced;
};

// ErrorManagerTest is already a gtest Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class AnnouncementRules : public ErrorManagerTest, public ::testing::WithParamInterface<RuleCase> {};

TEST_P(AnnouncementRules, DecideTheSecondPublication)
{
    const RuleCase& c = GetParam();
    // The vat layout and the screens' answers are set before the fault is raised, since the tick
    // asks for them. In the table 0 is a full vat and 1 a split one.
    NVM_paramSetValue(VAT_LIB_SIZE, c.split);
    g_world = c.world;
    // Judges only the publication on the tick; the one at activation was made before the count was
    // taken.
    EXPECT_EQ(announced_on_next_tick(c.id, c.kind), c.announced) << c.what;
}

// World: display {vat 0, vat 1}, main shown, vat states {0, 1}, lock.
const RuleCase kRules[] = {
    {"level 2 vat fault: always", ERROR_KIND_RIGHT, VAT_ERROR_E16, 0, {{0, 0}, 1, {0, 0}, 0}, true},
    {"level 1, right vat shown", ERROR_KIND_RIGHT, VAT_ERROR_E29, 0, {{0, 1}, 0, {0, 0}, 0}, true},
    {"level 1, right vat not shown", ERROR_KIND_RIGHT, VAT_ERROR_E29, 0, {{1, 0}, 0, {0, 0}, 0}, false},
    {"level 1, supervisor shows an error", ERROR_KIND_RIGHT, VAT_ERROR_E29, 0, {{0, 1}, 1, {0, 0}, 0}, false},
    {"level 1, left vat asks vat 0", ERROR_KIND_LEFT, VAT_ERROR_E32, 1, {{1, 0}, 0, {0, 0}, 0}, true},
    {"level 1, left vat not shown", ERROR_KIND_LEFT, VAT_ERROR_E32, 1, {{0, 1}, 0, {0, 0}, 0}, false},
    {"level 0, shown", ERROR_KIND_LEFT, VAT_ERROR_E44, 1, {{1, 0}, 0, {0, 0}, 0}, true},
    {"system, full vat: vat 1 decides", ERROR_KIND_SYSTEM, SYSTEM_ERROR_E53, 0, {{0, 1}, 0, {0, 0}, 0}, true},
    {"system, full vat: vat 0 ignored", ERROR_KIND_SYSTEM, SYSTEM_ERROR_E53, 0, {{1, 0}, 0, {0, 0}, 0}, false},
    {"system, split: either vat", ERROR_KIND_SYSTEM, SYSTEM_ERROR_E53, 1, {{1, 0}, 0, {0, 0}, 0}, true},
    {"system, split: a vat in state 9", ERROR_KIND_SYSTEM, SYSTEM_ERROR_E53, 1, {{1, 1}, 0, {0, 9}, 0}, false},
    {"system, full vat: state 9 does not count", ERROR_KIND_SYSTEM, SYSTEM_ERROR_E53, 0, {{0, 1}, 0, {9, 9}, 0}, true},
    {"system, supervisor shows an error", ERROR_KIND_SYSTEM, SYSTEM_ERROR_E53, 0, {{0, 1}, 1, {0, 0}, 0}, false},
    {"system E64 without a locked vat", ERROR_KIND_SYSTEM, SYSTEM_ERROR_E64, 0, {{0, 1}, 0, {0, 0}, 0}, false},
    {"system E64 with a locked vat", ERROR_KIND_SYSTEM, SYSTEM_ERROR_E64, 0, {{0, 1}, 0, {0, 0}, 1}, true},
    {"system E91 with a locked vat", ERROR_KIND_SYSTEM, SYSTEM_ERROR_E91, 1, {{1, 0}, 0, {0, 0}, 1}, true},
    {"system E91 locked but not shown", ERROR_KIND_SYSTEM, SYSTEM_ERROR_E91, 1, {{0, 0}, 0, {0, 0}, 1}, false},
};
// gtest names these cases by index, so the text in c.what tells which rule failed.
INSTANTIATE_TEST_SUITE_P(ByLevelAndKind, AnnouncementRules, ::testing::ValuesIn(kRules));

TEST_F(ErrorManagerTest, ALevelOneFaultIsAnnouncedOnTheFirstTickItMayBeShown)
{
    EXPECT_FALSE(announced_on_next_tick(VAT_ERROR_E29, ERROR_KIND_RIGHT));
    // The fault stays active and unannounced while the right vat's screen does not show it. The
    // manager asks again on each tick, so the first one after display[1] becomes 1 announces it.
    seconds(3);
    EXPECT_EQ(published(), 1U);
    g_world.display[1] = 1;
    seconds(1);
    EXPECT_EQ(published(), 2U);
    // An announcement reset lets the next tick announce it again.
    ERROR_announceReset(em, VAT_ERROR_E29, ERROR_KIND_RIGHT);
    seconds(1);
    EXPECT_EQ(published(), 3U);
}

TEST_F(ErrorManagerTest, WhileDisabledRequestsPostNothingAndOverridesStandStill)
{
    ERROR_set(em, VAT_ERROR_E16, ERROR_KIND_RIGHT);
    ERROR_override(em, VAT_ERROR_E16, ERROR_KIND_RIGHT);
    fw->settle();
    seconds(100);
    ERROR_enable(em, 0);
    fw->settle();
    ERROR_set(em, VAT_ERROR_E13, ERROR_KIND_RIGHT);
    ERROR_clear(em, VAT_ERROR_E16, ERROR_KIND_RIGHT);
    ERROR_refresh(em);
    // The three requests are dropped, not kept for later: E16 is still overridden after the
    // manager is enabled again, although a clear was asked for.
    EXPECT_EQ(em->queueLength(), 0U);
    seconds(2000);
    // 900 less the 100 seconds before disabling; the 2000 ticks while disabled count nothing. The
    // remaining 799 and 1 ticks then bring the fault back.
    EXPECT_EQ(em->slot(ERROR_KIND_RIGHT, VAT_ERROR_E16)->overrideCountdown(), 800);
    ERROR_enable(em, 1);
    fw->settle();
    seconds(799);
    EXPECT_EQ(published(), 1U);
    seconds(1);
    EXPECT_EQ(published(), 2U);
}

TEST_F(ErrorManagerTest, RequestsBeyondTheTableAreReportedAndIgnored)
{
    TraceCapture trace;
    // VAT_ERROR_COUNT is one past the last vat id, the smallest value that must be refused.
    ERROR_set(em, VAT_ERROR_COUNT, ERROR_KIND_RIGHT);
    ERROR_override(em, SYSTEM_ERROR_COUNT, ERROR_KIND_SYSTEM);
    ERROR_set(em, 0, 7);  // an unknown kind reaches no slot
    EXPECT_EQ(em->queueLength(), 0U);
    EXPECT_TRUE(trace.contains("QP ASSERT !: ERROR_set"));
    EXPECT_TRUE(trace.contains("QP ASSERT !: ERROR_override"));

    const ErrorRequestEvent far{{ERROR_SET_REQ, 0, 0}, 40, 0, ERROR_KIND_LEFT, 0};
    // Called directly with a hand-made event, because ERROR_set would refuse id 40 before it came
    // this far. The function has a range check of its own.
    ERROR_AO_sendToEState(em, &far, ERROR_KIND_LEFT, 40);
    EXPECT_TRUE(trace.contains("QP ASSERT !: ERROR_AO_sendToEState"));
    EXPECT_EQ(ERROR_activeMaskGet(em, 7), 0U);
    EXPECT_EQ(published(), 0U);
}

TEST_F(ErrorManagerTest, ClearAllClearsEveryActiveFaultOfAKind)
{
    for (std::uint32_t id : {VAT_ERROR_E13, VAT_ERROR_E37, VAT_ERROR_E92})
        ERROR_set(em, id, ERROR_KIND_LEFT);
    ERROR_set(em, VAT_ERROR_E13, ERROR_KIND_RIGHT);
    fw->settle();
    EXPECT_EQ(ERROR_activeMaskGet(em, ERROR_KIND_LEFT), (1U << VAT_ERROR_E13) | (1U << VAT_ERROR_E37));  // 33 has no bit
    ERROR_clearAll(em, ERROR_KIND_LEFT);
    // Three clears for two mask bits: E92 has id 33, beyond a 32-bit mask, so ERROR_clearAll
    // cannot go by the mask. For the same reason the slot itself is asked below.
    EXPECT_EQ(em->queueLength(), 3U);
    fw->settle();
    EXPECT_FALSE(em->slot(ERROR_KIND_LEFT, VAT_ERROR_E92)->active());
    EXPECT_EQ(ERROR_activeMaskGet(em, ERROR_KIND_LEFT), 0U);
    EXPECT_EQ(ERROR_activeMaskGet(em, ERROR_KIND_RIGHT), 1U << VAT_ERROR_E13);
}

TEST(ErrorCodes, TheTableGivesEachIdItsENumberAndLevel)
{
    EXPECT_EQ(error_code(ERROR_KIND_LEFT, VAT_ERROR_E13).e_number, 13);
    EXPECT_EQ(error_code(ERROR_KIND_RIGHT, VAT_ERROR_E51).e_number, 51);
    EXPECT_EQ(error_code(ERROR_KIND_RIGHT, VAT_ERROR_E63).level, 0U);
    EXPECT_EQ(error_code(ERROR_KIND_SYSTEM, SYSTEM_ERROR_E52).level, 2U);
    EXPECT_EQ(error_code(ERROR_KIND_SYSTEM, SYSTEM_ERROR_E41).e_number, 41);
    // Kinds run from 0 to 2; an unknown kind has no ids, so a loop over its ids does nothing.
    EXPECT_EQ(error_id_count(3), 0U);
}

}  // namespace
