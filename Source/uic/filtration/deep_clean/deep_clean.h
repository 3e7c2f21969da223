#pragma once
// The deep-clean machine (DEEP_CLEAN), one per vat: guides the crew through
// the deep clean of a vat (oil out and saved or disposed of, cleaning
// solution boiled out or soaked cold, rinse, oil back or fresh oil) on the
// vat's deep-clean panel, asks the filter board for each phase, moves the
// drain and return valves through the valve-control machine and drives the
// vat's heating board. The filtration main machine hands the vat over (683
// type 9, or 386 to resume at the solution-removed question) and takes it
// back with FILTER_END_SIG (705).
//
// The frame (idle, the top state's stops, the shared step actions, the
// filter blockers with their resume table) and the state forms serve both
// variants: the disposal unit (`deepCleanSdu`) and the bulk oil, front and
// wand disposals (`deepCleanRti`) are further states of this class, most of
// them a form record passed to the form their step shares.
//
// What the machine calls outside goes through DeepCleanServices (program
// defaults call the owners by name; tests replace them). CAN frames go out
// directly.

#include "params/param_db.h"
#include "qf/qf.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <span>

// ---- signals -------------------------------------------------------------------------------------
inline constexpr QSignal DEEP_CLEAN_STEP_SIG = 302;
inline constexpr QSignal DEEP_CLEAN_EXIT_LEFT_SIG = 308;
inline constexpr QSignal DEEP_CLEAN_EXIT_RIGHT_SIG = 309;
inline constexpr QSignal DEEP_CLEAN_LEFT_DRAIN_SIG = 321;
inline constexpr QSignal DEEP_CLEAN_RIGHT_DRAIN_SIG = 322;
inline constexpr QSignal DEEP_CLEAN_LEFT_DELAY_SIG = 323;
inline constexpr QSignal DEEP_CLEAN_DISPOSE_SIG = 324;
inline constexpr QSignal DEEP_CLEAN_RIGHT_OFF_SIG = 326;
// The filter board is idle after a boil-out stop: 327 for the right (or
// only) vat, 328 for the left vat (both filter-board status 51).
inline constexpr QSignal FIB_FILTER_IDLE_SIG = 327;
inline constexpr QSignal FIB_FILTER_IDLE_LEFT_SIG = 328;
inline constexpr QSignal FIB_RETURN_VALVE_CLOSED_SIG = 333;
inline constexpr QSignal DEEP_CLEAN_PAN_LEFT_SIG = 738;
inline constexpr QSignal DEEP_CLEAN_PAN_RIGHT_SIG = 739;
// A running step found a filter blocker.
inline constexpr QSignal DEEP_CLEAN_BLOCKED_SIG = 849;

// Resume events by index (the step to return to after a blocker or after a
// state that first asks for the pan or a valve).
inline constexpr std::uint32_t DC_RESUME_FILLING = 4;
inline constexpr std::uint32_t DC_RESUME_DISPOSING = 5;
inline constexpr std::uint32_t DC_RESUME_WAND_DISPOSING = 6;
inline constexpr std::uint32_t DC_RESUME_DRAINING = 7;
inline constexpr std::uint32_t DC_RESUME_RINSE_DRAINING = 8;
inline constexpr std::uint32_t DC_RESUME_VALVE_DRIVE_WAIT = 15;
inline constexpr std::uint32_t DC_RESUME_REMOVE_PAN = 16;
inline constexpr std::uint32_t DC_RESUME_PAN_EMPTY_2 = 17;
inline constexpr std::uint32_t DC_RESUME_PAN_EMPTY = 18;
inline constexpr std::uint32_t DC_RESUME_INSERT_PAN_OR_UNIT = 19;
inline constexpr std::uint32_t DC_RESUME_SOLUTION_ADDED = 20;
inline constexpr std::uint32_t DC_RESUME_CLEAN_PAN_END = 21;
inline constexpr std::size_t DC_RESUME_EVENTS = 22;
// The resume table's signals, by index; indexes without a step hold
// signals no state takes.
inline constexpr std::array<QSignal, DC_RESUME_EVENTS> DC_RESUME_SIGNALS{
    820, 822, 818, 819, 823, 852, 853, 850, 851, 816, 817, 845, 854, 847, 848, 855, 856, 857, 858, 859, 860, 861,
};

// Blocker bits and kinds.
inline constexpr std::uint16_t DC_BLOCK_PAN = 0x02;
inline constexpr std::uint16_t DC_BLOCK_DISPOSE_NOT_OPEN = 0x04;
inline constexpr std::uint16_t DC_BLOCK_DISPOSE_NOT_CLOSED = 0x08;
inline constexpr std::uint16_t DC_BLOCK_HOSE_OLD = 0x10;
inline constexpr std::uint16_t DC_BLOCK_HOSE = 0x20;
inline constexpr std::uint32_t DC_BLOCKER_NONE = 0;
inline constexpr std::uint32_t DC_BLOCKER_PAN = 1;
inline constexpr std::uint32_t DC_BLOCKER_DISPOSE_NOT_OPEN = 2;
inline constexpr std::uint32_t DC_BLOCKER_DISPOSE_NOT_CLOSED = 3;
inline constexpr std::uint32_t DC_BLOCKER_HOSE = 5;

// ---- module values ---------------------------------------------------------------------------------
// Per vat: 1 from the start of that vat's deep clean to its end.
extern std::array<std::atomic<std::uint8_t>, 2> DeepClean_running;
// Per vat: 1 once the pan-removal stop of the vat's deep clean was sent;
// cleared when a deep clean starts.
extern std::array<std::atomic<std::uint8_t>, 2> DeepClean_stopRequested;
// Per vat: the filter-board input handler posts the pan events (738/739)
// only while it is 1; 0 while a pan-removal stop closes the drain valve.
extern std::array<std::atomic<std::uint8_t>, 2> panWatch;
// 1 while a deep clean of the left (right) vat runs.
extern std::atomic<std::uint8_t> inBoilOut_l;
extern std::atomic<std::uint8_t> inBoilOut_r;
// The vat of the deep clean that last entered its sequence; the valve-control
// machine sends a deep clean's valve replies to that vat's machine.
extern std::atomic<std::uint32_t> deepCleanVat;
// 1 when the crew saves the oil in the filter pan (pumped back at the end).
extern std::atomic<std::uint8_t> isSavingOil;
// Set just before a timed step is entered from its start.
extern std::atomic<std::uint8_t> stepTimerRestart;
// Boil-out seconds counted so far, per vat.
extern std::atomic<std::uint16_t> FILTER_DEEPCLEAN_deepcleanTimeCountLeft;
extern std::atomic<std::uint16_t> FILTER_DEEPCLEAN_deepcleanTimeCountRight;

// ---- services ------------------------------------------------------------------------------------
struct DeepCleanServices {
    // The vat's deep-clean panel (panel glue).
    void (*show)(std::uint8_t vat, std::uint32_t step);
    void (*show_time)(std::uint8_t vat, std::uint32_t seconds);
    void (*restore)(std::uint8_t vat);
    void (*close)(std::uint8_t vat);
    void (*filter_countdown_reset)(std::uint8_t vat);
    // The vat and its manager.
    std::uint8_t (*vat_state)(std::uint8_t vat);   // the VAT machine's state
    std::uint8_t (*vat_status)(std::uint8_t vat);  // Get_Current_Vat_Status
    void (*switch_vat_off)(std::uint8_t vat);
    void (*filter_mode_enter)(std::uint8_t vat);
    void (*filter_mode_exit)(std::uint8_t vat);
    void (*vat_set_point)(std::uint8_t vat, std::uint16_t degrees);
    void (*vat_reinit)(std::uint8_t vat);
    void (*view_state_set)(std::uint8_t vat, std::uint8_t state);
    void (*filter_busy_set)(std::uint32_t on);  // setFilterstatus
    std::uint8_t (*any_valve_error)();
    std::uint8_t (*split_fryer)();
    // Heating board and valve board.
    void (*sib_cleaning_setup)(std::uint8_t vat);
    void (*sib_v_relay_off)(std::uint8_t vat);
    std::uint16_t (*valve_status)(std::uint8_t valve);  // 1 closed, 2 open
    std::uint8_t (*oib_state)(std::uint8_t vat);
    void (*vib_output_drive)(std::uint8_t output, std::uint8_t on);
    void (*valve_control_post)(QEvt const* e);
    // Inputs read through the glue.
    std::uint8_t (*pan_out)();             // 1 = filter pan out
    std::uint8_t (*wash_down_hose)();      // 1 = the wash-down hose is fitted
    std::uint8_t (*hose_valve_state)();     // VALVE_PAIR_OPEN, _CLOSED or _UNKNOWN
    std::uint8_t (*dispose_valve_state)();  // VALVE_PAIR_OPEN, _CLOSED or _UNKNOWN
    std::uint16_t (*boil_out_time)();
    std::uint8_t (*caddy_type)();
    // The filtration main machine, audio, bookkeeping.
    void (*main_post)(QEvt const* e);
    std::uint8_t (*main_vat)();
    void (*tune)(std::uint32_t tune, std::uint8_t on);
    void (*oil_life_reset)(std::uint8_t vat);
    void (*dispose_record)(std::uint8_t vat);
};
const DeepCleanServices& DEEP_CLEAN_programServices();

class DeepClean : public QActive {
public:
    using StateFn = QState (DeepClean::*)(QEvt const*);
    // Registers itself as the instance of `vat` while it lives.
    explicit DeepClean(std::uint8_t vat, const DeepCleanServices* services = nullptr);
    ~DeepClean();
    DeepClean(const DeepClean&) = delete;
    DeepClean& operator=(const DeepClean&) = delete;

    std::uint8_t vat() const { return static_cast<std::uint8_t>(vatId_.load()); }
    void vatSet(std::uint8_t vat) { vatId_.store(vat); }
    bool idle() const { return isIdle_.load() != 0; }
    std::uint32_t requestType() const { return requestType_; }
    std::uint16_t remainingTime() const { return RemainingTime_; }
    std::uint32_t resumeIndex() const { return resumeIndex_; }
    std::uint16_t blockerBits() const { return blockerBits_; }
    std::uint32_t blockerKind() const { return blockerKind_; }
    std::uint8_t resumeMode() const { return resumeMode_; }
    const DeepCleanServices& services() const { return *services_; }

    // ---- the step actions every sequence uses ----
    void show(std::uint32_t step) { services_->show(vat(), step); }
    void showTime(std::uint32_t seconds) { services_->show_time(vat(), seconds); }
    static void status(std::uint8_t code, std::uint16_t value);
    void filterRequest(std::uint8_t type, std::uint8_t value);
    void fibCommand(std::uint8_t drain, std::uint8_t ret, std::uint8_t pump, std::uint8_t bulk);
    void panCheckOff();
    static void rightPanCheckOff();
    void exitAllowed(std::uint8_t value);
    void openValves(std::uint8_t set);
    void closeValves(std::uint8_t set);
    void sibCleaningSetup() { services_->sib_cleaning_setup(vat()); }
    void endNotify();
    void boilOutClear(std::uint8_t vat);
    void boilOutClear() { boilOutClear(vat()); }
    // A variant's sequence starts: the vat's flags raised, the blockers armed.
    void sequenceEnter();
    // The sequence's end: finish tells the board stop (9/3), cancel cancel (9/2).
    QState finish(bool filterModeExit);
    QState cancel(bool closePanel);
    // A deep clean counted in today's statistics (request or confirmation).
    void countDaily(std::uint8_t fieldRight, std::uint8_t fieldLeft);
    // Arms stepTimer for the rest of a timed step of `length` seconds.
    void armTimedStep(std::uint16_t length);
    // One second of a timed step: the seconds left on the panel, the seconds spent counted.
    void stepSecond(std::uint16_t& left);
    // One second of the rinse drain: a restarted rinse counts `full` seconds
    // afresh, and the exit is allowed in its last five.
    void rinseSecond(std::uint16_t& left, std::uint16_t full);
    // One second of a timed drain or fill: a restarted step counts `full`
    // seconds afresh, and the exit is allowed from `exitFrom` seconds left.
    void countedSecond(std::uint16_t& left, std::uint16_t full, std::uint16_t exitFrom);
    // Opens the drain valves for a timed step: the panel shows the step without its time.
    void openDrain(std::uint16_t statusValue);
    // Posts the resume event of `index` to this machine.
    void resume(std::uint32_t index);
    // Hands a running step over to the blocked state.
    void block(std::uint32_t index);

    // ---- filter blockers ----
    std::uint8_t checkBlockers();
    void goToPrevState();
    void blockFiltration();

protected:
    // ---- frame ----
    QState initial(QEvt const* e);
    QState deepCleanTop(QEvt const* e);
    QState deepCleanIdle(QEvt const* e);
    QState deepClean(QEvt const* e);
    QState deepCleanComplete(QEvt const* e);
    QState stopDelay(QEvt const* e);
    QState stopCloseDrainValve(QEvt const* e);
    QState panStopDelayLeft(QEvt const* e);
    QState panStopCloseLeftDrain(QEvt const* e);
    QState panStopDelayRight(QEvt const* e);
    QState panStopCloseRightDrain(QEvt const* e);
    QState exitLeft(QEvt const* e);
    QState exitRight(QEvt const* e);
    // ---- blocked and unblock (one pair per variant) ----
    QState filtrationBlockedSdu(QEvt const* e);
    QState unblockFiltrationSdu(QEvt const* e);
    QState filtrationBlockedRti(QEvt const* e);
    QState unblockFiltrationRti(QEvt const* e);
    // A resume event and the state it returns to, in a sequence's table.
    struct ResumeRow {
        QSignal sig;
        StateFn target;
    };
    // The state `sig` returns to by `rows`; nullptr: none.
    static StateFn resumeTarget(QSignal sig, std::span<const ResumeRow> rows);
    QState blocked(QEvt const* e, StateFn unblockState);
    QState unblock(QEvt const* e);
    // ---- drain water back: one form, parent and next state as data ----
    struct DrainBack {
        StateFn parent;
        // The state after the return valves closed; nullptr: stay.
        StateFn (*next)(const DeepClean& me);
    };
    QState drainBack(QEvt const* e, const DrainBack& form);
    // ---- the other forms the sequences share: what differs is data ----
    // A panel question: the step shown, where the crew's yes and no lead.
    struct Question {
        StateFn parent;
        std::uint32_t step;
        bool panCheckOff;  // the pan check is switched off on entry
        StateFn yes;
        StateFn no;  // nullptr: the panel has no "no"
    };
    QState question(QEvt const* e, const Question& form);
    // A panel step the crew confirms: yes runs its action (if any) and goes on.
    struct Prompt {
        StateFn parent;
        std::uint32_t step;
        bool panCheckOff;                // the pan check is switched off on entry
        void (*entered)(DeepClean& me);  // the entry's own action after the panel
        void (*yes)(DeepClean& me);
        void (*left)(DeepClean& me);     // on leaving
        StateFn next;
    };
    QState prompt(QEvt const* e, const Prompt& form);
    // The ten-second alert count-down before a step closes the drain.
    struct Countdown {
        StateFn parent;
        StateFn done;
        bool solutionRemoved;  // the board hears the solution is out on leaving
        bool exitAllowed;      // the exit is allowed again on leaving
    };
    QState alertCountdown(QEvt const* e, const Countdown& form);
    // Closes the drain valves and goes on once they are closed.
    struct CloseDrain {
        StateFn parent;
        StateFn next;
    };
    QState closeDrain(QEvt const* e, const CloseDrain& form);
    void closeDrainValves();
    // The vat is switched off before the sequence goes on (a resumed one at
    // the solution-removed question, other vat off).
    struct SwitchVatOff {
        StateFn parent;
        StateFn confirm;
        StateFn solutionRemoved;
    };
    QState switchVatOff(QEvt const* e, const SwitchVatOff& form);
    // The solution-added question: the boil-out of the vat follows.
    struct SolutionAdded {
        StateFn parent;
        StateFn boilOutLeft;
        StateFn boilOutRight;
    };
    QState solutionAdded(QEvt const* e, const SolutionAdded& form);
    // The questions that answer with one action and a next state.
    struct Next {
        StateFn parent;
        StateFn next;
    };
    QState solutionRemoved(QEvt const* e, const Next& form);
    QState manualFillVat(QEvt const* e, const Next& form);
    // Is the vat empty: yes drains the water back, no drains again.
    struct VatEmpty {
        StateFn parent;
        StateFn drainBack;
        StateFn drainAgain;
    };
    QState isVatEmpty(QEvt const* e, const VatEmpty& form);
    // A question answered once: yes runs `before` (if any), then resumes at
    // `resumeIndex` through the step of `via` (pan out or valves open first).
    struct ResumeOnce {
        StateFn parent;
        std::uint32_t step;
        void (*before)(DeepClean& me);
        std::uint32_t resumeIndex;
        std::uint32_t via;
    };
    QState resumeOnce(QEvt const* e, const ResumeOnce& form);
    // The disposal unit or caddy goes in for the rinse, then its question.
    struct InsertCaddy {
        StateFn parent;
        bool panCheckOff;
        StateFn next;
    };
    QState insertCaddy(QEvt const* e, const InsertCaddy& form);
    // Waits for the crew to take the pan out: the prompt, the pan looked at on
    // every step tick, then the way on (or the interrupted step resumed).
    struct PanOut {
        StateFn parent;
        QTimeEvtCtr ticks;     // how often the pan is looked at
        bool promptWhileIn;    // the prompt only while the pan is still in
        bool panCheckOff;      // the pan check is switched off on entry
        bool fromServices;     // the pan as the services see it (disposal unit)
        void (*before)(DeepClean& me);  // the entry's own action before the prompt
        void (*after)(DeepClean& me);   // and after the timer is armed
        StateFn out;           // nullptr: the interrupted step resumes
    };
    QState panOut(QEvt const* e, const PanOut& form);
    // A short wait on one of the timers before the next state.
    struct Delay {
        StateFn parent;
        QTimeEvt DeepClean::*timer;
        QSignal sig;
        QTimeEvtCtr ticks;
        StateFn next;
    };
    QState delay(QEvt const* e, const Delay& form);
    // The one-second wait before a sequence ends (with or without the vat's
    // filter mode left).
    QState ending(QEvt const* e, StateFn parent, bool filterModeExit);
    // The sequence's first step: a vat still on is switched off first, a
    // resumed deep clean goes on at the solution-removed question.
    struct Start {
        StateFn parent;
        StateFn switchVatOff;
        StateFn confirm;
        StateFn solutionRemoved;
        bool exitAllowed;   // the exit is allowed before the confirmation
        bool viewOnResume;  // a resumed one marks the vat's view as deep clean first
    };
    QState start(QEvt const* e, const Start& form);
    // The crew confirms the deep clean: the board is asked, and its
    // acceptance leads on to the oil's way.
    struct Confirm {
        StateFn parent;
        bool subscribes;  // the acceptance is subscribed here, not in the sequence's super-state
        bool once;        // the board is asked on the first yes only
        StateFn saveOil;
        StateFn oilNotSaved;  // fryer type 1 never saves the oil
    };
    QState confirm(QEvt const* e, const Confirm& form);
    // The pan still holds oil: the crew empties it and the deep clean ends
    // as cancelled.
    struct EmptyPan {
        StateFn parent;
        std::uint32_t step;
        std::uint32_t bulkStep;  // the step when the waste oil goes to the bulk tank
        bool vatOff;             // the vat is switched off first
    };
    QState emptyPan(QEvt const* e, const EmptyPan& form);
    // Opens a valve set for the timed step that follows: the panel shows the
    // step without its time and the exit waits until the valves are open.
    struct ValveDrive {
        StateFn parent;
        void (*before)(DeepClean& me);  // the entry's own action first
        bool drain;                     // the drain valves: a blocker closes them again
        std::uint32_t step;
        std::uint8_t statusCode;
        std::uint8_t valveSet;
        void (*opened)(DeepClean& me);  // once they are open, before the next step
        StateFn next;
    };
    QState valveDrive(QEvt const* e, const ValveDrive& form);
    // Waits for the crew to open or close the dispose valve.
    struct DisposeValve {
        StateFn parent;
        std::uint32_t step;
        std::uint8_t statusCode;
        std::uint32_t expected;  // the valve pair's state waited for
        bool exitAllowed;        // the exit is allowed again on leaving
        StateFn (*next)(const DeepClean& me);  // the way on; it returns nullptr to stay
    };
    QState disposeValve(QEvt const* e, const DisposeValve& form);
    // The rinse water drains for a timed step a blocker may interrupt; the
    // crew's yes after it leads on.
    struct RinseDrain {
        StateFn parent;
        std::uint16_t DeepClean::*left;  // the panel's count-down
        std::uint16_t type1Length;       // a restarted rinse's length on fryer type 1
        void (*entered)(DeepClean& me);  // the entry's own action last
        bool panCheckAtFive;             // the pan check is switched off again 5 s before the end
        bool relayOffOnExit;             // the heating board's relay goes off on leaving, not at the end
        StateFn next;
    };
    QState rinseDrain(QEvt const* e, const RinseDrain& form);
    // The boil-out's stop is repeated until the board reports its filter idle.
    struct BoilOutStop {
        StateFn parent;
        QSignal idleSig;
        QTimeEvt DeepClean::*repeat;
        QSignal repeatSig;
        StateFn done;
    };
    QState boilOutStop(QEvt const* e, const BoilOutStop& form);
    // The boil-out or soak is done: the alert sounds until the crew confirms.
    struct CleanDone {
        StateFn parent;
        StateFn next;
        StateFn savedOil;  // the way on while the oil is saved; nullptr: `next`
    };
    QState cleanDone(QEvt const* e, const CleanDone& form);
    // The vat and the pan are dry: the solution counts as out on leaving.
    struct VatAndPanDry {
        StateFn parent;
        bool savedOilStep;  // the saved oil's own step while the oil is saved
        StateFn (*next)(const DeepClean& me);  // the way on; it returns nullptr to stay
    };
    QState vatAndPanDry(QEvt const* e, const VatAndPanDry& form);
    // The pan-removal stop closes the vat's own drain valve, then stops.
    struct PanStopClose {
        std::uint8_t vat;
        QTimeEvt DeepClean::*timer;
        QSignal sig;
        QTimeEvtCtr interval;   // 0: one shot
        bool valvesClosed;      // the drain counts as closed from the start
    };
    QState panStopClose(QEvt const* e, const PanStopClose& form);
    // An exit of a fixed vat: once its drain is closed the board, the panel
    // and the vat are told, then `done` ends it as that vat's exit does.
    QState exitVat(QEvt const* e, std::uint8_t v, void (*done)(DeepClean& me));
    QState drainWaterBackSdu(QEvt const* e);
    QState drainWaterBackSduAfterVatEmpty(QEvt const* e);
    // ---- disposal unit ----
    QState deepCleanSdu(QEvt const* e);
    QState sduStart(QEvt const* e);
    QState sduSwitchVatOff(QEvt const* e);
    QState sduConfirm(QEvt const* e);
    QState sduSaveOil(QEvt const* e);
    QState sduOilRemoved(QEvt const* e);
    QState sduIsFilterPanEmpty(QEvt const* e);
    QState sduIsFilterPanEmpty2(QEvt const* e);
    QState sduEmptyFilterPan(QEvt const* e);
    QState sduEmptyFilterPan2(QEvt const* e);
    QState sduInsertPanOrUnit(QEvt const* e);
    QState sduDisposalUnitInPlace(QEvt const* e);
    QState sduDrainToFilterPan(QEvt const* e);
    QState ValveDriveWaitSdu(QEvt const* e);
    QState RemovePanSdu(QEvt const* e);
    QState sduDraining(QEvt const* e);
    QState sduIsVatEmpty(QEvt const* e);
    QState sduDrainBackPause(QEvt const* e);
    QState sduCloseDrainValve(QEvt const* e);
    QState RemoveSDU(QEvt const* e);
    QState sduSolutionAdded(QEvt const* e);
    QState sduBoilOutLeft(QEvt const* e);
    QState sduBoilOutRight(QEvt const* e);
    QState sduBoilOutStopLeft(QEvt const* e);
    QState sduBoilOutStopRight(QEvt const* e);
    QState sduCleanDone(QEvt const* e);
    QState sduRemoveFilterPan(QEvt const* e);
    QState InsertDisposeCaddy(QEvt const* e);
    QState InsertDisposeCaddyYes(QEvt const* e);
    QState sduRinseDraining(QEvt const* e);
    QState sduSolutionRemoved(QEvt const* e);
    QState sduRinseCountdown(QEvt const* e);
    QState sduRemoveSolutionUnit(QEvt const* e);
    QState sduIsFrypotDry(QEvt const* e);
    QState sduReturnSavedOil(QEvt const* e);
    QState sduInsertPan(QEvt const* e);
    QState sduFillFromPan(QEvt const* e);
    QState sduFillValveDrive(QEvt const* e);
    QState sduFilling(QEvt const* e);
    QState sduIsFrypotFull(QEvt const* e);
    QState sduCleanFilterPanEnd(QEvt const* e);
    QState sduIsFilterPanClean(QEvt const* e);
    QState sduVatAndPanDry(QEvt const* e);
    QState sduInsertPanEnd(QEvt const* e);
    QState sduManualFillVat(QEvt const* e);
    // ---- bulk oil, front and wand disposals ----
    QState deepCleanRti(QEvt const* e);
    QState rtiStart(QEvt const* e);
    QState rtiSwitchVatOff(QEvt const* e);
    QState rtiConfirm(QEvt const* e);
    QState rtiSaveOil(QEvt const* e);
    QState rtiIsOilDisposed(QEvt const* e);
    QState rtiWaitPanOut(QEvt const* e);
    QState rtiIsFilterPanEmpty(QEvt const* e);
    QState rtiEmptyPan(QEvt const* e);
    QState rtiTankCheck(QEvt const* e);
    QState rtiBulkTankFull(QEvt const* e);
    QState rtiInsertPan(QEvt const* e);
    QState rtiDrainValveDrive(QEvt const* e);
    QState rtiDraining(QEvt const* e);
    QState rtiIsVatEmpty(QEvt const* e);
    QState drainWaterBackRtiAfterVatEmpty(QEvt const* e);
    QState rtiOpenDisposeValve(QEvt const* e);
    QState rtiDisposingBulk(QEvt const* e);
    QState rtiBulkTankExit(QEvt const* e);
    QState rtiDisposingFront(QEvt const* e);
    QState rtiRemovePanAfterDisposal(QEvt const* e);
    QState isPanEmptyRti(QEvt const* e);
    QState rtiCloseDisposeValve(QEvt const* e);
    QState rtiDisposeCountdown(QEvt const* e);
    QState rtiCloseDrainAfterDisposal(QEvt const* e);
    QState rtiDetachWand(QEvt const* e);
    QState rtiScrubComplete(QEvt const* e);
    QState rtiScrubCountdown(QEvt const* e);
    QState rtiCloseDrainAfterClean(QEvt const* e);
    QState rtiPositionDisposalUnit(QEvt const* e);
    QState rtiDisposeContainerInPlace(QEvt const* e);
    QState rtiSolutionAdded(QEvt const* e);
    QState rtiBoilOutLeft(QEvt const* e);
    QState rtiBoilOutRight(QEvt const* e);
    QState rtiBoilOutStopLeft(QEvt const* e);
    QState rtiBoilOutStopRight(QEvt const* e);
    QState rtiCleanDone(QEvt const* e);
    QState rtiRemoveFilterPan(QEvt const* e);
    QState insertDisposalRtiChecks(QEvt const* e);
    QState insertCaddyYes(QEvt const* e);
    QState rtiRinseValveDrive(QEvt const* e);
    QState rtiRinseDraining(QEvt const* e);
    QState rtiSolutionRemoved(QEvt const* e);
    QState drainWaterBackRti(QEvt const* e);
    QState rtiRinseCountdown(QEvt const* e);
    QState rtiRemoveSolutionUnit(QEvt const* e);
    QState rtiIsFilterPanClean(QEvt const* e);
    QState rtiCleanFilterPanEnd(QEvt const* e);
    QState rtiVatAndPanDry(QEvt const* e);
    QState rtiInsertPanWand(QEvt const* e);
    QState rtiInsertPanBulk(QEvt const* e);
    QState rtiManualFillVat(QEvt const* e);
    QState rtiFillFromBulk(QEvt const* e);
    QState rtiFillFromBulkStart(QEvt const* e);
    QState rtiPressAndHold(QEvt const* e);
    QState rtiStartFilling(QEvt const* e);
    QState rtiStopFilling(QEvt const* e);
    QState rtiWaitReturnValveClosed(QEvt const* e);
    QState rtiFillComplete(QEvt const* e);
    QState rtiManualFillComplete(QEvt const* e);
    // ---- the external wand's disposal ----
    QState deepCleanWand(QEvt const* e);
    QState wandSystemInPlace(QEvt const* e);
    QState wandExtractFromFrypot(QEvt const* e);
    QState wandDisposing(QEvt const* e);
    QState wandFrypotEmpty(QEvt const* e);
    QState drainWaterBackWandDispsoe(QEvt const* e);
    QState wandRemoveFilterPan(QEvt const* e);
    QState wandFilterPanEmpty(QEvt const* e);
    QState wandExtractFromPan(QEvt const* e);
    QState wandRemoveSystem(QEvt const* e);
    QState wandInsertPan(QEvt const* e);
    // The pan-in poll of this variant.
    QState rtiPanInPoll(QEvt const* e, StateFn parent);

    // The boil-out's one-second tick; true when the boil-out is done.
    bool boilOutTick();
    // The boil-out or cold soak of one vat, `param` raised while it runs.
    struct BoilOut {
        StateFn parent;
        ParamId param;
        bool exitAllowedEachSecond;  // the exit is allowed on every tick
        bool exitAllowedOnExit;      // and on leaving
        StateFn stop;
    };
    QState boilOut(QEvt const* e, const BoilOut& form);
    // The vat manager's stop (741/742) for vat v.
    QState vatManagerStop(std::uint8_t v);
    // The pan-removal stop (738/739) for vat v.
    QState panRemoved(std::uint8_t v);
    void panStop(std::uint8_t v);
    void otherVatOff();
    void postSelf(QEvt const* e) { QACTIVE_POST(this, e); }
    std::uint8_t fryerType1() const;

    const DeepCleanServices* services_;
    std::atomic<std::uint32_t> vatId_;
    std::uint32_t requestType_ = 0;
    QTimeEvt stepTimer_{this, DEEP_CLEAN_STEP_SIG};
    QTimeEvt rightDrainTimer_{this, DEEP_CLEAN_RIGHT_DRAIN_SIG};
    QTimeEvt leftDrainTimer_{this, DEEP_CLEAN_LEFT_DRAIN_SIG};
    QTimeEvt leftDelayTimer_{this, DEEP_CLEAN_LEFT_DELAY_SIG};
    QTimeEvt disposeTimer_{this, DEEP_CLEAN_DISPOSE_SIG};
    QTimeEvt rightOffTimer_{this, DEEP_CLEAN_RIGHT_OFF_SIG};
    std::uint16_t RemainingTime_ = 0;
    std::uint8_t WasteOilType_ = 0;
    std::uint16_t DrainingTimeLeft_ = 0;
    std::uint32_t resumeIndex_ = 0;
    std::uint8_t leftSwitchOffPending_ = 0;
    std::uint8_t rightSwitchOffPending_ = 0;
    std::uint8_t disposeTimeShown_ = 0;
    std::uint8_t exitRequested_ = 0;
    std::uint8_t notConfirmed_ = 0;
    std::uint16_t boilOutLeft_ = 0;
    std::uint8_t resumeMode_ = 0;
    std::atomic<std::uint8_t> isIdle_{0};
    std::uint16_t countdown_ = 0;
    std::uint16_t blockerBits_ = 0;
    std::uint32_t blockerKind_ = 0;
    std::uint8_t blockerShow_ = 0;
    std::uint32_t valvesOpen_ = 0;
    std::uint32_t pumpOn_ = 0;
    std::uint8_t checkPan_ = 0;
    std::uint32_t expectedDisposeValve_ = 0;
    std::uint8_t checkDisposeValve_ = 0;
    std::uint8_t drainBackTicks_ = 0;
    std::uint8_t confirmLatch_ = 0;
    // Panel countdowns of the timed steps and the start-delay counter.
    std::uint16_t stepCountdown_ = 0;
    std::uint8_t startDelay_ = 0;
    // The vat a manager's stop (741/742) closes the drain of.
    std::uint8_t stopVat_ = 1;
    // The bulk disposal's, the rinse's and the wand's panel count-downs.
    std::uint16_t bulkCountdown_ = 240;
    std::uint16_t rtiRinseCountdown_ = 11;
    std::uint16_t wandCountdown_ = 120;
};

// The fill-from-bulk panel the bulk refill drives (GUI_App_FillFromBulk_Show
// by default); tests put their own in place.
void DEEP_CLEAN_fillBulkPanelSet(void (*show)(std::uint32_t prompt, std::uint8_t vat));

// Builds the instance of `vat` (0 or 1); a second build is reported.
void DeepClean_Init(std::uint8_t vat);
// The instance rule: instance 0 only for vat 0 of a split fryer, else
// instance 1; nullptr while it is not built.
QActive* DeepClean_getAO(std::uint8_t vat);
DeepClean* DeepClean_object(std::uint8_t vat);
// Instance `i` (0 or 1) itself, by no rule: the start table starts each.
QActive* DeepClean_instance(std::uint8_t i);
// Writes the vat the instance of `vat` serves (the main machine's hand-off).
void DeepClean_vatSet(std::uint8_t vat);
// 1 while the deep-clean object rests in its idle state; a missing object is
// idle.
std::uint8_t DEEP_CLEAN_idleGet(QActive* dc);
