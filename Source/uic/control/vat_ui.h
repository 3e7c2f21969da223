#pragma once
// The per-vat UI machines, one per vat. Only what the vat managers, the
// CAN manager's service mode, the screens and the UI glue need so far (the
// flags the screens read all read 0); completed with the per-vat UI machine.
//
// Until that machine lands, VatUi stands in for it: an object that takes the
// status and cook events a vat manager sends to its status target and records
// them, so that what the per-vat UI machine would be told can be read back.

#include "qf/qf.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

class VatUi : public QActive {
public:
    // One event as received: its signal and, for cook events, the slot with
    // the result (455), the seconds (460, 467) or 0.
    struct Record {
        QSignal sig;
        std::uint32_t slot;
        std::uint32_t value;
        bool operator==(const Record&) const = default;
    };
    static constexpr std::size_t CAPACITY = 1024;

    // Registers itself as the machine of its vat (VAT_UI_getAO) while it lives.
    explicit VatUi(std::uint8_t vat);
    ~VatUi();

    // Any thread.
    std::vector<Record> records() const;
    std::vector<QSignal> signals() const;
    int count(QSignal sig) const;
    void clear();

private:
    QState initial(QEvt const* e);
    QState VAT_UI_recording(QEvt const* e);

    std::uint8_t vat_;
    mutable std::mutex lock_;
    std::array<Record, CAPACITY> records_{};  // guarded by lock_
    std::size_t count_ = 0;                   // guarded by lock_
};

// The machine of vat 0 or 1; nullptr while none exists.
VatUi* VAT_UI_getAO(std::uint8_t vat);
// Stops the machine: its stop event (474) goes to the front of its queue.
// Nothing for a machine that does not exist.
void VAT_UI_lifoPost(VatUi* me);
// 1 while the machine shows the vat's recovery fault.
std::uint8_t VAT_UI_recoveryFaultShownGet(VatUi* me);

// The full-vat flag.
std::uint8_t VAT_UI_fullVatGet(const VatUi* me);
// The low-temperature alarm armed at its idle-heat entry.
std::uint8_t VAT_UI_lowTempAlarmArmedGet(const VatUi* me);
// The press-and-hold view mode 0..3.
std::uint8_t VAT_UI_hiLimitViewGet(const VatUi* me);
// Posts a static event to the machine of a vat id (the post must succeed):
// to the stand-in while one is started. Each post is traced as
// "vat ui <id> signal <signal>".
void VAT_UI_postStatic(std::uint8_t vat, QEvt const* e);
