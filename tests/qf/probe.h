#pragma once
// Small active objects shared by the framework's tests.

#include "qf/qf.h"

#include <mutex>
#include <string>
#include <vector>

namespace qf_probe {

enum : QSignal {
    NEWS_SIG = 20,  // published
    ALERT_SIG,      // published
    LISTEN_SIG = 500,
    QUIET_SIG,
    A_SIG,
    B_SIG,
    C_SIG,
};

struct ValueEvt : QEvt {
    std::uint32_t value;
};
static_assert(qf::PoolEvent<ValueEvt>);

// Records every signal it takes (and the value of a ValueEvt). Subscribes
// to `subs` in its initial transition; LISTEN_SIG moves it to listening,
// which subscribes to NEWS_SIG on entry and unsubscribes on exit.
class Probe : public QActive {
public:
    explicit Probe(std::vector<QSignal> subs = {}, std::vector<std::string>* order = nullptr, const char* name = "")
        : QActive(&Probe::initial), subs_(std::move(subs)), order_(order), name_(name)
    {
    }
    std::vector<QSignal> seen;
    std::vector<std::uint32_t> values;

    QState initial(QEvt const*)
    {
        for (QSignal s : subs_)
            subscribe(s);
        return tran(&Probe::idle);
    }
    QState idle(QEvt const* e)
    {
        if (e->sig == LISTEN_SIG)
            return tran(&Probe::listening);
        if (e->sig >= QSIG_USER) {
            record(e);
            return handled();
        }
        return super(&Probe::top);
    }
    QState listening(QEvt const* e)
    {
        switch (e->sig) {
        case QSIG_ENTRY:
            subscribe(NEWS_SIG);
            return handled();
        case QSIG_EXIT:
            unsubscribe(NEWS_SIG);
            return handled();
        case QUIET_SIG:
            return tran(&Probe::idle);
        }
        return super(&Probe::idle);
    }

private:
    void record(QEvt const* e)
    {
        seen.push_back(e->sig);
        if (e->sig == NEWS_SIG || e->sig == A_SIG)
            values.push_back(static_cast<ValueEvt const*>(e)->value);
        if (order_ != nullptr)
            order_->push_back(name_ + ":" + std::to_string(e->sig));
    }

    std::vector<QSignal> subs_;
    std::vector<std::string>* order_;
    std::string name_;
};

}  // namespace qf_probe
