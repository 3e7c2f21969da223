#pragma once
// An active object that counts the published events of one signal.

#include "qf/qf.h"

class SignalCounter : public QActive {
public:
    explicit SignalCounter(QSignal sig) : QActive(&SignalCounter::initial), sig_(sig) {}
    int count = 0;

private:
    QState initial(QEvt const*)
    {
        subscribe(sig_);
        return tran(&SignalCounter::counting);
    }
    QState counting(QEvt const* e)
    {
        if (e->sig == sig_) {
            ++count;
            return handled();
        }
        return super(&SignalCounter::top);
    }
    QSignal sig_;
};
