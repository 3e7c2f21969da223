#pragma once
// Hierarchical state machines. A state is a member function of the machine's
// class that takes an event and answers with one of:
//   handled()         the event is consumed;
//   unhandled()       not taken here (a guard failed): the parent gets it;
//   super(&C::p)      not listed here: the parent p gets it (every state ends
//                     with this; top-level states name &QHsm::top);
//   tran(&C::t)       transition to t.
// Entry, exit and initial transitions arrive as the signals QSIG_ENTRY,
// QSIG_EXIT and QSIG_INIT; an initial transition answers tran(child).
//
// Transition rules, from the state whose handler took the event (the source;
// states below it are exited first):
//   - to itself: the source is exited and entered again;
//   - to its direct parent: only the source is exited, the parent is not
//     left (its initial transition then runs);
//   - to an ancestor two or more levels up: exited up to and including that
//     ancestor, which is entered again;
//   - to a state inside the source: the source is not left;
//   - otherwise: exited up to the nearest common ancestor, entered down.
// After entering the target its initial transitions are followed down.
//
// A plain QHsm has no thread or queue: an active object that owns an array
// of them (cook slots, lanes, key machines) calls init() once and dispatch()
// for each event, in its own thread.

#include "qf/qf_event.h"

#include <cstdint>
#include <type_traits>

enum class QState : std::uint8_t { handled, unhandled, super, tran, ignored };

class QHsm {
public:
    using Handler = QState (QHsm::*)(QEvt const*);

    QHsm(const QHsm&) = delete;
    QHsm& operator=(const QHsm&) = delete;

    // Runs the initial pseudo-state (with e, which may be null) and enters
    // the machine down to its first leaf. A second init() starts the machine
    // afresh from the top without running exits.
    void init(QEvt const* e = nullptr);
    // Runs one event to completion.
    void dispatch(QEvt const* e);

    // True when the state is the current one or one of its ancestors.
    template <class D>
    bool isIn(QState (D::*state)(QEvt const*))
    {
        return isInState(static_cast<Handler>(state));
    }
    Handler state() const { return state_; }

    // The top state: ignores everything.
    QState top(QEvt const*) { return QState::ignored; }

    // Gives a machine that is built again a new initial pseudo-state, taken
    // by its next init().
    template <class D>
    void setInitial(QState (D::*initial)(QEvt const*))
    {
        state_ = &QHsm::top;
        initial_ = static_cast<Handler>(initial);
    }

protected:
    template <class D>
    explicit QHsm(QState (D::*initial)(QEvt const*)) : initial_(static_cast<Handler>(initial))
    {
        static_assert(std::is_base_of_v<QHsm, D>);
    }
    ~QHsm() = default;

    static QState handled() { return QState::handled; }
    static QState unhandled() { return QState::unhandled; }
    template <class D>
    QState tran(QState (D::*target)(QEvt const*))
    {
        temp_ = static_cast<Handler>(target);
        return QState::tran;
    }
    template <class D>
    QState super(QState (D::*parent)(QEvt const*))
    {
        temp_ = static_cast<Handler>(parent);
        return QState::super;
    }

private:
    QState call(Handler h, QEvt const* e) { return (this->*h)(e); }
    Handler parentOf(Handler h);
    void enterDown(Handler from, Handler to);
    Handler drill(Handler t);
    void transition(Handler source, Handler target);
    bool isInState(Handler s);

    Handler initial_;             // the initial pseudo-state
    Handler state_ = &QHsm::top;  // the current (leaf) state between events
    Handler temp_ = nullptr;      // target or parent named by the last answer
};
