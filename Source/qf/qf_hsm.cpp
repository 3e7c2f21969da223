/*
 * Runs hierarchical state machines by calling state handlers with reserved signals and reading
 * their answers. A handler names a parent or target through temp_, which a later answer
 * overwrites, so the value is copied before further calls. dispatch climbs from the current leaf
 * until a state takes the event, exits up to that state, then leaves the rest to transition and
 * drill; it sets state_ only once the new leaf is reached.
 */
#include "qf/qf_hsm.h"

#include "qf/qf_internal.h"

#include <array>

namespace {

// Indexed by signal number, so the order must follow the QSIG_ values 0 to 3.
constexpr QEvt kReserved[] = {{QSIG_EMPTY}, {QSIG_ENTRY}, {QSIG_EXIT}, {QSIG_INIT}};
constexpr QEvt const* kEmpty = &kReserved[QSIG_EMPTY];
constexpr QEvt const* kEntry = &kReserved[QSIG_ENTRY];
constexpr QEvt const* kExit = &kReserved[QSIG_EXIT];
constexpr QEvt const* kInit = &kReserved[QSIG_INIT];

// A state and its ancestors, innermost first, the top state last.
struct Chain {
    std::array<QHsm::Handler, qf::kMaxNestDepth + 1> at{};
    std::size_t size = 0;

    bool contains(QHsm::Handler h) const
    {
        for (std::size_t i = 0; i < size; ++i)
            if (at[i] == h)
                return true;
        return false;
    }
};

[[noreturn]] void nest_too_deep() { qf::fatal("QHsm_dispatch", qf::detail::LOC_NEST_DEPTH, 0); }

}  // namespace

QHsm::Handler QHsm::parentOf(Handler h)
{
    // Every state answers the empty signal with its parent; the top has none.
    return call(h, kEmpty) == QState::super ? temp_ : nullptr;
}

void QHsm::enterDown(Handler from, Handler to)
{
    std::array<Handler, qf::kMaxNestDepth> path{};
    std::size_t n = 0;
    // Handlers only know their parent, so the path is gathered upwards from the target and
    // replayed backwards to enter outer states first. Reaching null means that from is not an
    // ancestor of to.
    for (Handler h = to; h != from; h = parentOf(h)) {
        if (h == nullptr)
            qf::fatal("QHsm_init", qf::detail::LOC_INIT_TARGET, 0);
        if (n == path.size())
            nest_too_deep();
        path[n++] = h;
    }
    while (n > 0)
        call(path[--n], kEntry);
}

QHsm::Handler QHsm::drill(Handler t)
{
    // Each initial transition must name a state inside t, or enterDown finds no path and ends in
    // fatal.
    while (call(t, kInit) == QState::tran) {
        const Handler child = temp_;
        enterDown(t, child);
        t = child;
    }
    return t;
}

void QHsm::init(QEvt const* e)
{
    state_ = &QHsm::top;
    if (call(initial_, e) != QState::tran)
        qf::fatal("QHsm_init", qf::detail::LOC_INIT_TARGET, 0);
    const Handler first = temp_;
    enterDown(&QHsm::top, first);
    state_ = drill(first);
}

void QHsm::dispatch(QEvt const* e)
{
    Handler source = state_;
    QState r = call(source, e);
    std::size_t depth = 0;
    while (r == QState::super || r == QState::unhandled) {
        // This query also puts the parent in temp_, which an unhandled() answer does not set.
        if (r == QState::unhandled && parentOf(source) == nullptr)
            return;
        source = temp_;
        if (++depth > qf::kMaxNestDepth)
            nest_too_deep();
        r = call(source, e);
    }
    if (r != QState::tran)
        return;
    const Handler target = temp_;
    // States below the source are left first.
    for (Handler h = state_; h != source;) {
        const Handler up = parentOf(h);
        call(h, kExit);
        h = up;
    }
    transition(source, target);
    state_ = drill(target);
}

void QHsm::transition(Handler source, Handler target)
{
    Chain tc;  // the target and its ancestors
    for (Handler h = target; h != nullptr; h = parentOf(h)) {
        if (tc.size == tc.at.size())
            nest_too_deep();
        tc.at[tc.size++] = h;
    }
    const Handler source_parent = parentOf(source);

    // The state that is neither left nor entered.
    Handler keep = nullptr;
    if (source == target) {
        keep = source_parent;
    } else if (source_parent == target) {
        // With keep equal to target, only the source is exited and nothing is entered.
        keep = target;
    } else if (tc.contains(source)) {
        keep = source;
    } else {
        Chain sc;  // the source's ancestors
        for (Handler h = source_parent; h != nullptr; h = parentOf(h)) {
            if (sc.size == sc.at.size())
                nest_too_deep();
            sc.at[sc.size++] = h;
        }
        if (sc.contains(target)) {
            // From S in P in G to G, tc holds G then top, so keep is top: S, P and G are exited
            // and G is entered again.
            keep = tc.size > 1 ? tc.at[1] : nullptr;
        } else {
            // sc runs innermost first, so the first match is the nearest common ancestor.
            for (std::size_t i = 0; i < sc.size && keep == nullptr; ++i)
                if (tc.contains(sc.at[i]))
                    keep = sc.at[i];
        }
    }
    for (Handler h = source; h != keep && h != nullptr;) {
        const Handler up = parentOf(h);
        call(h, kExit);
        h = up;
    }
    if (keep != target)
        enterDown(keep, target);
}

bool QHsm::isInState(Handler s)
{
    for (Handler h = state_; h != nullptr; h = parentOf(h))
        if (h == s)
            return true;
    return false;
}
