#pragma once
// Signals without parameters as the filtration machines' tests send them:
// one static event per signal, published or posted to one machine, then the
// deterministic framework run until every queue is empty.

#include "qf/qf_test.h"

#include <map>

namespace filtration_test {

// The signal's static event, made on first use and kept for the whole run
// (a static event may stand in several queues at once).
inline QEvt const* bare_event(QSignal sig)
{
    static std::map<QSignal, QEvt> events;
    events.try_emplace(sig, QEvt{sig, 0, 0});
    return &events.at(sig);
}

inline void publish_settled(qf_test::Deterministic& fw, QSignal sig)
{
    QF_publish_(bare_event(sig));
    fw.settle();
}

inline void post_settled(qf_test::Deterministic& fw, QActive& to, QSignal sig)
{
    QACTIVE_POST(&to, bare_event(sig));
    fw.settle();
}

}  // namespace filtration_test
