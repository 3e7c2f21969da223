// Transition semantics of the hierarchical state machines.
#include "qf/qf.h"
#include "qf/qf_test.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Checks the exact order in which hierarchical state machines leave, enter and initialise their
// states. Nest logs these steps, and an event that names both the reacting state and the target
// lets this one class produce every transition shape in the table. Each table case runs init(), an
// optional preparing transition and then the transition under test, whose log and final state must
// match. The second half has an active object that owns three small machines and hands each event
// to the one its key number selects, in both framework modes.
enum : QSignal { GO_SIG = QSIG_USER, PASS_SIG, KEY_DOWN_SIG, KEY_UP_SIG };

// Asks the state `source` to take a transition to `target`.
struct GoEvt : QEvt {
    // The event climbs from the current leaf until it reaches this state, so the state has to be
    // active; otherwise nothing reacts.
    QHsm::Handler source;
    QHsm::Handler target;
};

// Six levels A > B > C > D > E > F, a sibling branch G > H under B and a
// second top-level state X. Initial transitions skip levels: A to C, C to E.
class Nest : public QHsm {
public:
    using S = QState (Nest::*)(QEvt const*);
    Nest() : QHsm(&Nest::initial) {}
    std::vector<std::string> log;

    QState initial(QEvt const*)
    {
        log.push_back("init");
        return tran(&Nest::A);
    }
    // A state supplies only its name, itself, its parent and the target of its initial transition.
    // A null target marks a leaf.
    QState A(QEvt const* e) { return common(e, "A", &Nest::A, &Nest::top, &Nest::C); }
    QState B(QEvt const* e) { return common(e, "B", &Nest::B, &Nest::A, &Nest::C); }
    QState C(QEvt const* e) { return common(e, "C", &Nest::C, &Nest::B, &Nest::E); }
    QState D(QEvt const* e) { return common(e, "D", &Nest::D, &Nest::C, &Nest::E); }
    QState E(QEvt const* e)
    {
        // Taken here and not in F, so the log shows whether the event really moved up one level.
        if (e->sig == PASS_SIG) {
            log.push_back("E took");
            return handled();
        }
        return common(e, "E", &Nest::E, &Nest::D, &Nest::F);
    }
    QState F(QEvt const* e)
    {
        if (e->sig == PASS_SIG)
            return unhandled();  // a guard that fails: the parent decides
        return common(e, "F", &Nest::F, &Nest::E, nullptr);
    }
    QState G(QEvt const* e) { return common(e, "G", &Nest::G, &Nest::B, &Nest::H); }
    QState H(QEvt const* e) { return common(e, "H", &Nest::H, &Nest::G, nullptr); }
    QState X(QEvt const* e) { return common(e, "X", &Nest::X, &Nest::top, nullptr); }

private:
    // Shared body of the states. Whatever is not handled ends in super(parent), which names the
    // parent to the framework, so the parent given here defines the hierarchy.
    QState common(QEvt const* e, const char* name, S self, S parent, S init)
    {
        switch (e->sig) {
        case QSIG_ENTRY:
            log.push_back(std::string("entry ") + name);
            return handled();
        case QSIG_EXIT:
            log.push_back(std::string("exit ") + name);
            return handled();
        case QSIG_INIT:
            // A leaf has no initial transition. Answering with the parent instead of a transition
            // ends the descent.
            if (init == nullptr)
                break;
            log.push_back(std::string("init ") + name);
            return tran(init);
        case GO_SIG: {
            auto const* go = static_cast<GoEvt const*>(e);
            // The event stores handlers of the base class type, so the state is converted before
            // the comparison. A state that is not the source lets the event go on to its parent.
            if (go->source == static_cast<Handler>(self))
                return tran(go->target);
            break;
        }
        default:
            break;
        }
        return super(parent);
    }
};

// Converts a Nest handler to the base class type that events and state() use. Such a pointer may
// only be called on a Nest object.
QHsm::Handler h(Nest::S s) { return static_cast<QHsm::Handler>(s); }

using Log = std::vector<std::string>;

// The initial transition of A leads to C, so B is entered on the way without an "init B" line. D
// is passed in the same way between C and E.
const Log kToF = {"entry A", "init A", "entry B", "entry C", "init C", "entry D", "entry E", "init E", "entry F"};

TEST(StateMachine, InitialTransitionsEnterSeveralLevelsDownToTheLeaf)
{
    Nest m;
    m.init();
    Log want = {"init"};
    want.insert(want.end(), kToF.begin(), kToF.end());
    EXPECT_EQ(m.log, want);
    EXPECT_EQ(m.state(), h(&Nest::F));
    // isIn() is true for the current state's ancestors as well; G is a sibling branch and
    // therefore not active.
    EXPECT_TRUE(m.isIn(&Nest::A));
    EXPECT_TRUE(m.isIn(&Nest::C));
    EXPECT_FALSE(m.isIn(&Nest::G));
}

// One table row: the optional preparing transition, the transition under test, its complete log
// and the leaf reached once the initial transitions have run.
struct TranCase {
    const char* name;
    Nest::S before_source;  // a first transition that sets the scene (nullptr: stay in F)
    Nest::S before_target;
    Nest::S source;
    Nest::S target;
    Log want;
    Nest::S leaf;
};

// GoogleTest finds this function by argument type and uses it to print the parameter; without it,
// the struct would be shown as raw bytes.
void PrintTo(const TranCase& c, std::ostream* os) { *os << c.name; }

class Transitions : public ::testing::TestWithParam<TranCase> {};

TEST_P(Transitions, ExitAndEntryOrder)
{
    const TranCase& c = GetParam();
    Nest m;
    m.init();
    // After init() the machine is in F. Cases that begin in X or H need this extra step to get
    // there.
    if (c.before_source != nullptr) {
        const GoEvt set{{GO_SIG}, h(c.before_source), h(c.before_target)};
        m.dispatch(&set);
    }
    // Drops the lines of init() and the preparing step, so the log holds only the transition under
    // test.
    m.log.clear();
    const GoEvt go{{GO_SIG}, h(c.source), h(c.target)};
    m.dispatch(&go);
    EXPECT_EQ(m.log, c.want);
    EXPECT_EQ(m.state(), h(c.leaf));
}

// The states below the source are left first; what follows depends on the target. A direct parent
// of the source is not left, so F to E gives exit F, init E, entry F. An ancestor further up is
// left and entered again, so F to D includes exit D and entry D. A target inside the source keeps
// the source active, as with A to F. Otherwise the exits stop below the nearest common ancestor,
// which is B for F to H. The target's initial transitions come last.
INSTANTIATE_TEST_SUITE_P(
    StateMachine, Transitions,
    ::testing::Values(
        TranCase{"SelfTransitionOfTheLeaf", nullptr, nullptr, &Nest::F, &Nest::F, {"exit F", "entry F"}, &Nest::F},
        TranCase{"SelfTransitionOfACompositeSourceLeavesAndReentersIt",
                 nullptr,
                 nullptr,
                 &Nest::C,
                 &Nest::C,
                 {"exit F", "exit E", "exit D", "exit C", "entry C", "init C", "entry D", "entry E", "init E",
                  "entry F"},
                 &Nest::F},
        TranCase{"ToTheDirectParentDoesNotLeaveIt", nullptr, nullptr, &Nest::F, &Nest::E,
                 {"exit F", "init E", "entry F"}, &Nest::F},
        TranCase{"ToTheDirectParentOfAnInnerSource",
                 nullptr,
                 nullptr,
                 &Nest::E,
                 &Nest::D,
                 {"exit F", "exit E", "init D", "entry E", "init E", "entry F"},
                 &Nest::F},
        TranCase{"ToAnAncestorTwoLevelsUpLeavesAndReentersIt",
                 nullptr,
                 nullptr,
                 &Nest::F,
                 &Nest::D,
                 {"exit F", "exit E", "exit D", "entry D", "init D", "entry E", "init E", "entry F"},
                 &Nest::F},
        TranCase{"ToTheOutermostAncestor",
                 nullptr,
                 nullptr,
                 &Nest::F,
                 &Nest::A,
                 {"exit F", "exit E", "exit D", "exit C", "exit B", "exit A", "entry A", "init A", "entry B",
                  "entry C", "init C", "entry D", "entry E", "init E", "entry F"},
                 &Nest::F},
        TranCase{"LocalIntoTheSourceKeepsTheSource",
                 nullptr,
                 nullptr,
                 &Nest::A,
                 &Nest::F,
                 {"exit F", "exit E", "exit D", "exit C", "exit B", "entry B", "entry C", "entry D", "entry E",
                  "entry F"},
                 &Nest::F},
        TranCase{"ToASiblingOfTheSource",
                 nullptr,
                 nullptr,
                 &Nest::C,
                 &Nest::G,
                 {"exit F", "exit E", "exit D", "exit C", "entry G", "init G", "entry H"},
                 &Nest::H},
        TranCase{"AcrossBranchesStopsAtTheCommonAncestor",
                 nullptr,
                 nullptr,
                 &Nest::F,
                 &Nest::H,
                 {"exit F", "exit E", "exit D", "exit C", "entry G", "entry H"},
                 &Nest::H},
        TranCase{"TakenByAnAncestorToAnotherTopLevelState",
                 nullptr,
                 nullptr,
                 &Nest::B,
                 &Nest::X,
                 {"exit F", "exit E", "exit D", "exit C", "exit B", "exit A", "entry X"},
                 &Nest::X},
        TranCase{"FromATopLevelLeafIntoADeepState",
                 &Nest::B,
                 &Nest::X,
                 &Nest::X,
                 &Nest::E,
                 {"exit X", "entry A", "entry B", "entry C", "entry D", "entry E", "init E", "entry F"},
                 &Nest::F},
        TranCase{"AParentTakingTheEventReentersItsCurrentChild", &Nest::C, &Nest::G, &Nest::G, &Nest::H,
                 {"exit H", "entry H"}, &Nest::H}),
    [](const ::testing::TestParamInfo<TranCase>& info) { return std::string(info.param.name); });

TEST(StateMachine, UnhandledPassesToTheParentAndIgnoredChangesNothing)
{
    Nest m;
    m.init();
    m.log.clear();
    const QEvt pass{PASS_SIG};
    // F answers that the event is unhandled, so its parent E gets it and logs the one line.
    m.dispatch(&pass);
    EXPECT_EQ(m.log, Log{"E took"});
    // No state knows this signal. It climbs to the top and is dropped, leaving log and state as
    // they were.
    const QEvt unknown{static_cast<QSignal>(PASS_SIG + 100)};
    m.dispatch(&unknown);
    EXPECT_EQ(m.log, Log{"E took"});
    EXPECT_EQ(m.state(), h(&Nest::F));
}

TEST(StateMachine, InitAgainStartsAfreshFromTheTop)
{
    Nest m;
    m.init();
    const GoEvt go{{GO_SIG}, h(&Nest::B), h(&Nest::X)};
    m.dispatch(&go);
    m.log.clear();
    m.init();
    Log want = {"init"};
    // The machine was in X, yet the expected log has no "exit X": init() does not leave the old
    // state before starting again.
    want.insert(want.end(), kToF.begin(), kToF.end());
    EXPECT_EQ(m.log, want);
}

// --- Machines dispatched by their owner, in the owner's thread -----------

struct KeyEvt : QEvt {
    // Used twice: the owner takes it as the index of the machine, and the machine compares it with
    // its own key.
    std::uint32_t key;
};

// A key: released until it goes down; a second key-down while pressed
// re-enters pressed (its entry runs again).
class KeyMachine : public QHsm {
public:
    KeyMachine() : QHsm(&KeyMachine::initial) {}
    std::uint32_t key = 0;
    int pressed_entries = 0;
    int releases = 0;

    QState initial(QEvt const*) { return tran(&KeyMachine::released); }
    QState keyState(QEvt const* e)
    {
        // Handled in the parent, so it works from released and from pressed. The target lies
        // inside this state, so only the child is left and entered, which is why a second key-down
        // counts another entry.
        if (e->sig == KEY_DOWN_SIG)
            return tran(&KeyMachine::pressed);
        return super(&KeyMachine::top);
    }
    // Reacts to nothing itself. A key-up in this state reaches the parent, which ignores it too.
    QState released(QEvt const*) { return super(&KeyMachine::keyState); }
    QState pressed(QEvt const* e)
    {
        switch (e->sig) {
        case QSIG_ENTRY:
            ++pressed_entries;
            return handled();
        case KEY_UP_SIG:
            // A key-up for a different key does not end this press; it goes to the parent, which
            // has no reaction to it.
            if (static_cast<KeyEvt const*>(e)->key != key)
                return unhandled();
            ++releases;
            return tran(&KeyMachine::released);
        }
        return super(&KeyMachine::keyState);
    }
};

class KeyOwner : public QActive {
public:
    KeyOwner() : QActive(&KeyOwner::initial) {}
    std::array<KeyMachine, 3> keys;

    QState initial(QEvt const*)
    {
        // The machines are started in the owner's initial transition, because they must be
        // initialised before an event is dispatched to them. Each gets its number before its own
        // init() runs.
        for (std::uint32_t k = 0; k < keys.size(); ++k) {
            keys[k].key = k;
            keys[k].init();
        }
        return tran(&KeyOwner::running);
    }
    QState running(QEvt const* e)
    {
        if (e->sig == KEY_DOWN_SIG || e->sig == KEY_UP_SIG) {
            const auto k = static_cast<KeyEvt const*>(e)->key;
            // Numbers from 3 upwards would index past the array. Such events are dropped, yet
            // still count as handled.
            if (k < keys.size())
                keys[k].dispatch(e);
            return handled();
        }
        return super(&KeyOwner::top);
    }
};

class OwnedMachines : public ::testing::TestWithParam<qf::Mode> {};

TEST_P(OwnedMachines, TheOwnerDispatchesEachEventToTheMachineItNames)
{
    KeyOwner owner;
    qf_test::Framework fw(GetParam());
    fw.start(owner, 1, 8);
    static constexpr KeyEvt down1{{KEY_DOWN_SIG}, 1};
    static constexpr KeyEvt up2{{KEY_UP_SIG}, 2};
    static constexpr KeyEvt up1{{KEY_UP_SIG}, 1};
    QACTIVE_POST(&owner, &down1);
    QACTIVE_POST(&owner, &down1);
    // Goes to the third machine, which is released and ignores it. The second machine stays
    // pressed, with two entries from the two key-downs.
    QACTIVE_POST(&owner, &up2);
    fw.settle();
    EXPECT_TRUE(owner.keys[1].isIn(&KeyMachine::pressed));
    EXPECT_EQ(owner.keys[1].pressed_entries, 2);
    EXPECT_TRUE(owner.keys[0].isIn(&KeyMachine::released));
    EXPECT_TRUE(owner.keys[2].isIn(&KeyMachine::released));
    QACTIVE_POST(&owner, &up1);
    fw.settle();
    EXPECT_TRUE(owner.keys[1].isIn(&KeyMachine::released));
    EXPECT_EQ(owner.keys[1].releases, 1);
}

INSTANTIATE_TEST_SUITE_P(BothModes, OwnedMachines, ::testing::ValuesIn(qf_test::kBothModes), qf_test::ModeName{});

}  // namespace
