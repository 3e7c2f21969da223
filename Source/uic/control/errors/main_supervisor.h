#pragma once
// The main supervisor (MAIN): puts the fryer's level-1 errors (valve,
// top-off, oil-level and filtration errors of each vat, and the system
// errors) in front of the operator one at a time, and carries out what the
// operator's answer means for the valves, the filter board and the vats.
// Error events that arrive while one error is taken wait in its deferral
// queue and are taken one per return to idle, in their order of arrival. It
// also closes all valves when the filter board asks for it.
//
// What it calls in the error manager, the vat managers, the boards, the
// filter board, audio and the screens goes through MainServices; the
// program's services call them by name, tests put their own in place.

#include "control/errors/error_codes.h"
#include "control/control_signals.h"
#include "control/errors/error_manager.h"
#include "qf/qf.h"

#include <array>
#include <atomic>
#include <cstdint>

// The error taken: its kind (ErrorKind), or none.
inline constexpr std::uint32_t MAIN_GROUP_NONE = 3;
// Events the deferral queue holds.
inline constexpr std::size_t MAIN_DEFER_DEPTH = 40;

struct MainServices {
    // Error manager.
    void (*error_clear)(std::uint32_t id, std::uint32_t kind);
    void (*error_override)(std::uint32_t id, std::uint32_t kind);
    void (*error_announce_reset)(std::uint32_t id, std::uint32_t kind);
    void (*error_refresh)();
    // Vat managers (vat ids).
    std::uint8_t (*vat_off)(std::uint8_t vat);  // vat_is_in_off_state
    std::uint8_t (*vat_state)(std::uint8_t vat);
    void (*vat_valve_errors_cleared)(std::uint8_t vat);  // posts 767
    void (*vat_off_flag_set)(std::uint8_t vat);          // posts 787
    // Valve-interface and heating-control boards.
    void (*vib_config_write)(QActive* requester);
    void (*vib_output_drive)(std::uint8_t output, std::uint8_t on, QActive* requester);
    std::uint16_t (*vib_valve_status)(std::uint8_t valve);
    std::uint16_t (*vib_all_valves_closed)();
    void (*vib_e37_clear)(std::uint8_t vat);
    std::uint8_t (*vib_busy)();  // the valve-interface board is missing
    void (*sib_ato_alarm_reset)(std::uint8_t vat);
    // Filter board and the CAN message to the other boards.
    void (*fib_start)();
    std::uint8_t (*fib_present)();
    void (*e64_clear_send)(std::uint8_t value);
    // Audio.
    void (*tune_play)(std::uint32_t tune);
    void (*tune_stop)(std::uint32_t tune);
    // Screens: the system-error pop-up (system errors) and the vat views'
    // error steps (vat errors).
    std::uint8_t (*low_temp_popup_active)();
    void (*low_temp_popup_clear)();
    void (*popup_service_required)(std::uint32_t id);
    void (*popup_step0)(std::uint32_t id);
    void (*popup_step2)(std::uint32_t id);
    void (*popup_close)();
    void (*vat_error_show)(std::uint32_t id, std::uint8_t vat, std::uint32_t step);
    void (*vat_error_clear)(std::uint32_t id, std::uint8_t vat);
    std::uint8_t (*on_home_screen)();
    void (*keyboard_close)();
    void (*screen_refresh)();
    void (*vat_switch_off)(std::uint8_t vat);
    void (*e41_record_reset)();
};

// The services that call the program's functions.
const MainServices& MAIN_programServices();

class MainSupervisor : public QActive {
public:
    // Registers itself as the supervisor (MAIN_getAO) while it lives.
    explicit MainSupervisor(const MainServices* services = nullptr);
    ~MainSupervisor();
    MainSupervisor(const MainSupervisor&) = delete;
    MainSupervisor& operator=(const MainSupervisor&) = delete;

    std::uint32_t errorShown() const { return errorShown_.load(std::memory_order_acquire); }
    std::uint32_t shownId() const { return shownId_.load(std::memory_order_acquire); }
    std::uint32_t shownGroup() const { return shownGroup_.load(std::memory_order_acquire); }
    std::size_t deferredCount() const { return deferred_.size(); }

    static constexpr QTimeEvtCtr OFF_VAT_TICKS = 500;
    static constexpr QTimeEvtCtr ERROR_WAIT_TICKS = 1500;
    static constexpr QTimeEvtCtr FIB_RESET_WAIT_TICKS = 1000;

private:
    QState initial(QEvt const* e);
    QState MAIN_main(QEvt const* e);
    QState MAIN_idle(QEvt const* e);
    QState MAIN_fibResetWait(QEvt const* e);
    QState MAIN_errorView(QEvt const* e);
    QState MAIN_showError(QEvt const* e);
    QState MAIN_errorWait(QEvt const* e);
    QState MAIN_errorConfirm(QEvt const* e);
    QState MAIN_offVatError(QEvt const* e);

    // Bit sets of errors by kind and id.
    struct ErrorSet {
        std::array<std::uint64_t, ERROR_KIND_COUNT> bits{};
        bool has(std::uint32_t kind, std::uint32_t id) const { return (bits[kind] >> id & 1U) != 0; }
        void add(std::uint32_t kind, std::uint32_t id) { bits[kind] |= std::uint64_t{1} << id; }
        void remove(std::uint32_t kind, std::uint32_t id) { bits[kind] &= ~(std::uint64_t{1} << id); }
        bool empty() const { return bits == decltype(bits){}; }
    };

    void take(const ErrorEvent* e);
    void deferError(const ErrorEvent* e);
    void recallDropped();
    bool mustShow() const;
    void clearValveErrorByte();
    void levelTwoCloses();
    void resolvedElsewhere();
    void confirm();
    void cancel();
    void clearAllValveErrors();
    void fibResetCheck(const char* why, bool sets_fib_reset);
    // The error's display: step 0, 1 (service required) or 2; closed.
    void display(std::uint32_t step);
    void displayClose();
    void keyboardCloseOnHome(bool trace);
    void errorClear();
    void errorOverride();
    std::uint8_t vatOfGroup() const;

    const MainServices* services_;
    std::atomic<std::uint32_t> shownId_{0};
    std::atomic<std::uint32_t> shownGroup_{MAIN_GROUP_NONE};
    QTimeEvt timeout_{this, MAIN_TIMEOUT_SIG};
    qf::DeferQueue<MAIN_DEFER_DEPTH> deferred_;
    std::atomic<std::uint32_t> errorShown_{0};
    std::uint8_t fibReset_ = 0;
    std::uint8_t fibResetDone_ = 0;
    std::uint32_t tune_ = 0;
    ErrorSet waiting_;  // errors in the deferral queue
    ErrorSet dropped_;  // errors dropped on a full queue, asked for again when idle
};

// Constructs the program's supervisor (once).
void MAIN_Init_Manager();
// Destroys the supervisor MAIN_Init_Manager constructed, so that it can be
// constructed again; it must not be running.
void MAIN_Destroy_Manager();
// The supervisor; nullptr (reported) before it exists.
MainSupervisor* MAIN_getAO();
// The id of the error on display, 0 when none.
std::uint32_t MAIN_errorShownGet(const MainSupervisor* me);
// 1 when the error on display belongs to the vat (a system error belongs to
// both), else 0.
std::uint8_t MAIN_isErrorShownForVat(std::uint8_t vat);
// Posts a static event to the supervisor (the post must succeed). Until the
// supervisor runs the post is traced as "main signal <signal>".
void MAIN_postStatic(QEvt const* e);
