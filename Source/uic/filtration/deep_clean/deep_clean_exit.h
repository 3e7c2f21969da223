#pragma once
// The deep-clean exit machine (DEEP_CLEAN_EXIT): lets the crew leave a
// running deep clean early. One instance per vat; the panel glue posts the
// vat's power-key press in the deep-clean view (308 for vat 0 of a split
// fryer, 309 otherwise). The machine asks the exit question on the vat's
// deep-clean panel, has the drain valve and return valve 1 closed on the
// filter board's valve requests when either is open, and then hands the exit
// to the vat's deep-clean machine (308 or 309 to it).
//
// While the question is up, the machine sets the vat's exit slot
// (GUI_App_DeepClean_SetExitFlag) and the glue sends the panel's confirm and
// cancel to it.
//
// Threads: each instance runs in its own thread. The valve positions are read
// from the valve board's atomics, the exit-allowed flag and Filtration_State
// are the filtration module's atomics.

#include "filtration/deep_clean/deep_clean.h"
#include "qf/qf.h"

#include <cstdint>
#include <optional>

inline constexpr QSignal DEEP_CLEAN_EXIT_CLOSE_SIG = 302;

// What the machine asks of the boards, the panel and the deep-clean
// machines. The defaults call them by name; tests put their own in place.
struct DeepCleanExitServices {
    std::uint16_t (*valve_status)(std::uint8_t valve);                          // VIB_valveStatusGet
    void (*output_drive)(std::uint8_t output, std::uint8_t on, QActive* self);  // VIB_OutputDrive
    void (*fib_cmd)(std::uint8_t vat, std::uint8_t a, std::uint8_t b, std::uint8_t v,
                    std::uint8_t w);                                            // CAN_Send_Manual_Filter_Cmd
    void (*exit_flag_set)(std::uint8_t slot, std::uint8_t value);               // GUI_App_DeepClean_SetExitFlag
    void (*panel_show)(std::uint8_t vat, std::uint32_t step);                   // GUI_App_DeepClean_Show
    std::uint32_t (*saved_step)(std::uint8_t vat);                              // GUI_App_DeepClean_GetSavedState
    std::uint8_t (*exit_allowed)();                                             // FILTER_deepCleanExitAllowedGet
    void (*exit_allowed_set)(std::uint8_t vat, std::uint8_t value);             // FILTER_deepCleanExitAllowedSet
    void (*trigger_mode_set)(std::uint32_t mode);                               // GUI_App_SetTriggerMode
    QActive* (*deep_clean)(std::uint8_t vat);                                   // DeepClean_getAO
    std::uint8_t (*split_fryer)();                                              // gLaneConf_IsSplitVat
};
const DeepCleanExitServices& DEEP_CLEAN_EXIT_programServices();

class DeepCleanExit : public QActive {
public:
    explicit DeepCleanExit(std::uint8_t vat, const DeepCleanExitServices* services = nullptr);
    DeepCleanExit(const DeepCleanExit&) = delete;
    DeepCleanExit& operator=(const DeepCleanExit&) = delete;

    static constexpr QTimeEvtCtr CLOSE_TICKS = 500;  // 5 s between the close requests and the exit
    static constexpr std::uint32_t EXIT_QUESTION_STEP = 25;

    std::uint8_t vatId() const { return vatId_; }
    bool closing() const { return closing_ != 0; }

    QState deepCleanExitTop(QEvt const* e);
    QState deepCleanExitIdle(QEvt const* e);
    QState deepCleanExitConfirm(QEvt const* e);
    QState deepCleanExitCloseDrainValves(QEvt const* e);
    QState deepCleanExitCloseReturnValves(QEvt const* e);

private:
    QState initial(QEvt const* e);
    // Trigger mode 1, then the exit to the vat's deep-clean machine.
    void exitRequest();
    // Closing a valve pair: the filter board's drain and return fields, and
    // for each vat the board's close request and the output it switches off.
    struct ClosePair {
        std::uint8_t drain;
        std::uint8_t ret;
        QSignal leftSig;
        std::uint8_t leftOutput;
        QSignal rightSig;
        std::uint8_t rightOutput;
    };
    QState closePair(QEvt const* e, const ClosePair& form);
    // A valve position the board reports: 0 or 1 closed, 2 open, above 2 unknown.
    std::uint16_t position(std::uint8_t valve) const { return services_->valve_status(valve); }

    const DeepCleanExitServices* services_;
    std::uint8_t vatId_;
    std::uint8_t closing_ = 0;
    QTimeEvt closeTimer_{this, DEEP_CLEAN_EXIT_CLOSE_SIG};
};

// Constructs the instance of the vat (0 or 1) with deepCleanExit_ctor; a
// second call is reported and keeps the running instance.
void deepCleanExit_Init(std::uint8_t vat);
// Constructs an exit machine of the vat on the given record.
void deepCleanExit_ctor(std::optional<DeepCleanExit>& me, std::uint8_t vat);
// The instance of a vat: instance 0 only for vat 0 of a split fryer, else
// instance 1; nullptr before it is built.
QActive* deepCleanExit_getAO(std::uint8_t vat);
// The instance by its number, whatever the fryer (for the start table).
QActive* deepCleanExit_instanceGet(std::uint8_t instance);
