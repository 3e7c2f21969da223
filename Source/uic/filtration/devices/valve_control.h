#pragma once
// The valve-control machine (VALVE_CONTROL): moves the drain valve and the
// return valves of the valve-interface board one at a time, in a fixed
// order, and tells the machine that asked once every valve of its request
// reached its position. The filtration and deep-clean machines use it
// whenever a sequence needs the drain and return valves opened, or all of
// them closed.
//
// A request: the requester writes ValveRequest (who gets the reply, which
// valves), then posts VALVE_OPEN_REQ_SIG or VALVE_CLOSE_REQ_SIG (must
// succeed). After a 100 ms pause each valve of the set is driven and the
// machine waits for its position report (signals 335..342, posted once a
// second by the CAN valve-status report, CAN_Send_Valve_Status); a valve that
// has not reported within 40 s raises its valve error once, and the wait goes
// on. The reply (VALVES_OPEN_DONE / VALVES_CLOSE_DONE) follows the last valve.
// A new request replaces a running one at once; the first requester then
// gets no reply. A set above 5 drives nothing and gets no reply.
//
// Threads: the machine runs in its own thread. ValveRequest and the
// deep-clean vat are written by requesters in theirs and read here at each
// step and at the reply: atomics, the later writer wins.

#include "qf/qf.h"

#include <atomic>
#include <cstdint>

// Position reports the CAN valve-status report posts (static bare events):
// one valve is (now) closed or open.
inline constexpr QSignal VALVE_RV4_CLOSED_SIG = 335;
inline constexpr QSignal VALVE_DRAIN_CLOSED_SIG = 336;
inline constexpr QSignal VALVE_RV4_OPEN_SIG = 337;
inline constexpr QSignal VALVE_DRAIN_OPEN_SIG = 338;
inline constexpr QSignal VALVE_RV3_CLOSED_SIG = 339;
inline constexpr QSignal VALVE_RV1_CLOSED_SIG = 340;
inline constexpr QSignal VALVE_RV3_OPEN_SIG = 341;
inline constexpr QSignal VALVE_RV1_OPEN_SIG = 342;

// Requests (static bare events, posted by the requester), replies (static,
// posted to the requester) and the machine's own time event.
inline constexpr QSignal VALVE_CLOSE_REQ_SIG = 774;
inline constexpr QSignal VALVE_OPEN_REQ_SIG = 776;
inline constexpr QSignal VALVES_CLOSE_DONE = 778;
inline constexpr QSignal VALVES_OPEN_DONE = 779;
inline constexpr QSignal VALVE_CONTROL_TIMEOUT_SIG = 780;

// ValveRequester: who gets the reply. Any other value: nobody.
inline constexpr std::uint8_t VALVE_REQUESTER_FILTER_MAIN = 1;
inline constexpr std::uint8_t VALVE_REQUESTER_FILTER_SERVICE = 2;
inline constexpr std::uint8_t VALVE_REQUESTER_DEEP_CLEAN = 3;  // the deep-clean machine of the deep-clean vat

// ValveSet: which valves, in this order (open and close alike). "If
// present" follows RETURN_VALVES_NUMBER (GUI_App_IsReturnValvePresent).
inline constexpr std::uint8_t VALVE_SET_DV2 = 0;
inline constexpr std::uint8_t VALVE_SET_RV1 = 1;
inline constexpr std::uint8_t VALVE_SET_RV3 = 2;
inline constexpr std::uint8_t VALVE_SET_RV4 = 3;
inline constexpr std::uint8_t VALVE_SET_RETURNS = 4;  // RV1, RV3 if present, RV4 if present
inline constexpr std::uint8_t VALVE_SET_ALL = 5;      // DV2, then the returns

// The shared request record: written by the requester right before its post.
struct ValveRequestRecord {
    std::atomic<std::uint8_t> requester{0};
    std::atomic<std::uint8_t> valveSet{0};
};
extern ValveRequestRecord ValveRequest;

// Valve error codes the machine's time-outs raise (the bytes of
// VALVE_ERROR_FLAGS).
inline constexpr std::uint8_t VALVE_ERROR_RV1_NOT_CLOSED = 0;
inline constexpr std::uint8_t VALVE_ERROR_RV1_NOT_OPENED = 1;
inline constexpr std::uint8_t VALVE_ERROR_DV2_NOT_CLOSED = 2;
inline constexpr std::uint8_t VALVE_ERROR_DV2_NOT_OPENED = 3;
inline constexpr std::uint8_t VALVE_ERROR_RV3_NOT_CLOSED = 4;
inline constexpr std::uint8_t VALVE_ERROR_RV3_NOT_OPENED = 5;
inline constexpr std::uint8_t VALVE_ERROR_RV4_NOT_CLOSED = 6;
inline constexpr std::uint8_t VALVE_ERROR_RV4_NOT_OPENED = 7;

// What the machine asks of the valve board, the valve-error glue, the vat
// manager and the machines it replies to. The defaults call them by name;
// tests put their own in place.
struct ValveControlServices {
    void (*output_drive)(std::uint8_t output, std::uint8_t on, QActive* requester);  // VIB_OutputDrive
    std::uint8_t (*return_valve_present)(std::uint32_t valve);  // GUI_App_IsReturnValvePresent
    void (*valve_error_set)(std::uint8_t code, std::uint8_t publish);  // GUI_App_SetValveError
    void (*valve_error_flag_set)(std::uint8_t code);  // GUI_App_SetValveErrorFlag
    void (*drain_valve_open_error)(std::uint8_t vat);  // VAT_drainValveOpenErrorPost
    QActive* (*filter_main)();                        // FILTER_MAIN_active
    QActive* (*filter_service)();                     // FILTER_SERVICE_getAO
    QActive* (*deep_clean)(std::uint8_t vat);         // DeepClean_getAO
    std::uint8_t (*split_fryer)();                    // gLaneConf_IsSplitVat
};
const ValveControlServices& VALVE_CONTROL_programServices();

class ValveControl : public QActive {
public:
    // Registers itself as the machine (VALVE_CONTROL_getAO) while it lives.
    explicit ValveControl(const ValveControlServices* services = nullptr);
    ~ValveControl();
    ValveControl(const ValveControl&) = delete;
    ValveControl& operator=(const ValveControl&) = delete;

    static constexpr QTimeEvtCtr PAUSE_TICKS = 10;    // 100 ms before the first valve
    static constexpr QTimeEvtCtr VALVE_TICKS = 4000;  // 40 s for a valve's position

private:
    using StateFn = QState (ValveControl::*)(QEvt const*);
    // One drive state: the valve it moves, which way, the valve error code of
    // its time-out, the board's report of the position, and the next valve
    // of the set (nullptr, or no function: the request is done).
    struct Step {
        std::uint8_t valve;
        std::uint8_t on;
        std::uint8_t error_code;
        QSignal reached;
        StateFn parent;
        StateFn (*next)(const ValveControl& me);
    };
    // The states of one way (opening or closing): the pause's parent and the
    // first valve of each valve set.
    struct Way {
        StateFn parent;
        StateFn dv2;
        StateFn rv1;
        StateFn rv3;
        StateFn rv4;
    };

    QState initial(QEvt const* e);
    QState valveControl(QEvt const* e);
    QState valveIdle(QEvt const* e);
    QState valvesOpening(QEvt const* e);
    QState openDelay(QEvt const* e);
    QState openDV2(QEvt const* e);
    QState openRV1(QEvt const* e);
    QState openRV3(QEvt const* e);
    QState openRV4(QEvt const* e);
    QState valvesClosing(QEvt const* e);
    QState closeDelay(QEvt const* e);
    QState closeDV2(QEvt const* e);
    QState closeRV1(QEvt const* e);
    QState closeRV3(QEvt const* e);
    QState closeRV4(QEvt const* e);

    QState delay(QEvt const* e, const Way& way);
    QState driveStep(QEvt const* e, const Step& step);
    StateFn onward(std::uint8_t lastSet, std::uint8_t valve, StateFn next) const;
    // A drive state's time-out: the valve's error, no transition.
    QState timedOut(const Step& step);
    // Replies to the requester and goes idle.
    QState replyOpened();
    QState replyClosed();
    static std::uint8_t valveSet() { return ValveRequest.valveSet.load(); }
    bool present(std::uint8_t valve) const;
    // The reply to the requester named in ValveRequest now.
    void reply(QEvt const* e) const;
    friend void VALVE_CONTROL_sendValveOpenedEvent();
    friend void VALVE_CONTROL_sendValveClosedEvent();

    const ValveControlServices* services_;
    QTimeEvt timeEvt_{this, VALVE_CONTROL_TIMEOUT_SIG};
};

// Constructs the program's machine (once; a second call is reported).
void VALVE_CONTROL_Init();
// The machine; nullptr before it is built.
QActive* VALVE_CONTROL_getAO();
// The replies, to the requester named in ValveRequest at this moment.
void VALVE_CONTROL_sendValveOpenedEvent();
void VALVE_CONTROL_sendValveClosedEvent();
