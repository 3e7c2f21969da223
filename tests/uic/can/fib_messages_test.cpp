// What a panel board does with the filter board's messages, dispatched through
// the program's receive tables in the framework's deterministic mode: frames
// in; parameters, published signals, posts to the filtration objects and the
// CAN manager, acknowledgements and answers on the bus out.
#include "can/can_dispatch.h"
#include "can/can_manager_post.h"
#include "can/can_signals.h"
#include "can/fib_messages.h"
#include "can/reliable_messages.h"
#include "can_world.h"
#include "control/clock/clock_ao.h"
#include "control/errors/error_codes.h"
#include "control/errors/error_manager.h"
#include "control/boards/vib_registers.h"
#include "filtration/deep_clean/deep_clean.h"
#include "filtration/filter_main/filter_main.h"
#include "filtration/filtration_signals.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "params/settings_files.h"
#include "platform/tasks.h"
#include "qf/qf_test.h"
#include "testkit/can_capture.h"
#include "testkit/can_rx.h"
#include "testkit/temp_root.h"
#include "ui/app_flags.h"
#include "ui/gui_app_valves.h"
#include "ui/screen_ids.h"

#include <gtest/gtest.h>

#include <array>
#include <initializer_list>
#include <map>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using Signals = std::vector<QSignal>;

constexpr std::uint8_t kNode = 1;
// Masks carry one bit per node: node 1 is 1 << 1 = 0x02, and 0x04 belongs to node 2.
constexpr std::uint8_t kBit = 1u << kNode;
constexpr std::uint8_t kOtherBit = 0x04;
// Shares the mask byte with the node bits, so a message to this board about the left vat carries
// 0x42.
constexpr std::uint8_t kLeft = 0x40;

// Every signal it receives (those published it subscribes to, and direct posts).
class Recorder : public QActive {
public:
    // Without the flag nothing is subscribed, so such a recorder holds direct posts alone; that is
    // how a test tells a post from a publish.
    explicit Recorder(bool subscribe_all = false) : QActive(&Recorder::initial), all_(subscribe_all) {}
    Signals got;

private:
    QState initial(QEvt const*)
    {
        if (all_)
            for (QSignal s = 233; s < qf::kMaxPubSignal; ++s)
                subscribe(s);
        // By now the subscriptions are made, so nothing published from here on is missed. Signals
        // below 233 are not among them.
        return tran(&Recorder::recording);
    }
    QState recording(QEvt const* e)
    {
        // The framework's own events, such as entry and exit, have signals below QSIG_USER; they
        // go up to the top state and stay out of the list.
        if (e->sig >= QSIG_USER) {
            got.push_back(e->sig);
            return handled();
        }
        return super(&Recorder::top);
    }
    bool all_;
};

// Outside the fixture because the hook is a lambda without captures and can reach only a global.
std::vector<std::uint16_t> g_manager_posts;

class FibMessages : public ::testing::Test {
protected:
    FibMessages()
    {
        // Parameters, flags and handler state belong to the process and outlast a fixture, so each
        // test starts by putting them back. The node id must be set after the memory reset, which
        // would wipe it.
        nvm_reset_memory();
        NVM_paramSetValue(UI_NODE_ID, kNode);
        CAN_fibMessagesReset();
        // Forgets the last sequence bit of each reliable id; otherwise a test's first frame could
        // pass for a repeat of one from the test before.
        CAN_SequenceReset();
        GUI_App_ClearDuplicateUnit();
        FILTER_currentVat.store(0);
        FILTER_lowOilStepActive.store(0);
        FILTER_mainIdle.store(0);
        for (auto& f : DeepClean_stopRequested)
            f.store(0);
        // Both pans count as watched unless a test says otherwise.
        for (auto& f : panWatch)
            f.store(1);
        for (auto& f : DeepClean_running)
            f.store(0);
        g_manager_posts.clear();
        // Only the filter board's status: the send path's results are not ours.
        previous_hook_ = CAN_ManagerPostHookSet([](std::uint16_t sig) {
            if (sig == FIB_PERIODIC_MESSAGE_SIG)
                g_manager_posts.push_back(sig);
        });
        RTC_init();
        // A fixed time, so the stamp taken on a reservoir reset can be compared value by value.
        RTC_getAO()->setClock(ClockRecord{30, 45, 13, 15, 6, 25, 1});
        ERROR_init();
        // The handlers find their post targets through the services table, so recorders here take
        // the place of the real filtration objects.
        w->fib_ao = &fib;
        w->filter_main_ao = &main;
        // Index 0 is the left vat and index 1 the right, as in the other per-vat arrays.
        w->deep_clean_ao = {&deep_left, &deep_right};
        w->valve_status = {vib::VALVE_CLOSED, vib::VALVE_CLOSED, vib::VALVE_CLOSED, vib::VALVE_CLOSED};
        // Handlers hold back posts and publishes while this is 0. It may be set before the objects
        // start, since no frame is dispatched until SetUp has finished.
        g_framework_started.store(1);
    }
    ~FibMessages() override
    {
        // Cleared first, while the recorders still exist; the members are destroyed after this
        // body.
        g_framework_started.store(0);
        CAN_ManagerPostHookSet(previous_hook_);
        CAN_txFailureCountReset();
        nvm_reset_memory();
    }
    // The objects run: the clock, the error manager, the recorders.
    void start_objects()
    {
        fw.start(*RTC_getAO(), 6, 24);
        fw.start(*ERROR_getAO(), 13, 24);
        // The last argument is the queue length. This recorder gets 64 places because all
        // published signals land in it, while the others take a few direct posts.
        fw.start(published_, 20, 64);
        fw.start(fib, 21, 8);
        fw.start(main, 22, 8);
        fw.start(deep_left, 23, 8);
        fw.start(deep_right, 24, 8);
        ERROR_enable(ERROR_getAO(), 1);
        // Works off whatever starting and enabling queued, so a test begins with nothing pending.
        fw.settle();
    }
    // Kept out of the constructor so that a derived fixture can leave the objects unstarted.
    void SetUp() override { start_objects(); }

    // A frame through the program's tables.
    void rx(std::uint32_t id, const Bytes& data)
    {
        // Fails the test if no table takes the frame. Settling afterwards runs the queued events,
        // so the caller can check the effects at once.
        EXPECT_TRUE(CAN_RxDispatch(rx_frame(id, data))) << std::hex << id;
        fw.settle();
    }
    // A reliable frame: its sequence byte is the next new one for its id.
    void reliable(std::uint32_t id, Bytes data)
    {
        // The bit kept for the id flips with each frame: 1 for the first, then 0, then 1. Two
        // equal frames in a row would otherwise count as a repeat, and the second would be
        // acknowledged but not acted on. The data must be long enough to hold the sequence byte,
        // or at() throws.
        for (const ReliableMessage& m : RELIABLE_MESSAGES)
            if (m.id == id)
                data.at(m.sequence_byte) = bit_[id] ^= 1;
        rx(id, data);
    }
    // A filter response: mask, confirmation, status, time-out.
    void response(std::uint8_t mask, std::uint8_t confirmation, std::uint8_t status, std::uint16_t timeout = 0x0102)
    {
        // The time-out travels low byte first: 0x0102 goes out as 02 01. The closing 0 only makes
        // room for the sequence byte that reliable() fills in.
        reliable(0x26, {mask, confirmation, status, static_cast<std::uint8_t>(timeout & 0xFF),
                        static_cast<std::uint8_t>(timeout >> 8), 0});
    }
    // A periodic status with its three bit-field bytes.
    void status(std::uint8_t b1, std::uint8_t b2, std::uint8_t b3) { rx(0x22, {0xEE, b1, b2, b3}); }

    Signals published()
    {
        // Hands over the list and empties it, so each call gives what arrived since the previous
        // one; a bare call throws earlier signals away.
        Signals out = published_.got;
        published_.got.clear();
        return out;
    }
    std::vector<CanMsg> sent(std::uint32_t id) const { return bus.frames(id); }
    std::uint8_t flag683(std::size_t code)
    {
        // The parameter is read as a whole into eight bytes, one per valve error code, so the code
        // must be below 8.
        std::array<std::uint8_t, 8> f{};
        NVM_paramGet(VALVE_ERROR_FLAGS, f.data());
        return f[code];
    }
    bool error_active(std::uint32_t id, std::uint32_t kind)
    {
        // An error with no slot counts as not active.
        const ErrorSlot* slot = ERROR_getAO()->slot(kind, id);
        return slot != nullptr && slot->active();
    }

    TempRoot root;
    CanWorld w;
    qf_test::Deterministic fw;
    Recorder published_{true};
    Recorder fib, main, deep_left, deep_right;
    CanCapture bus;
    std::map<std::uint32_t, std::uint8_t> bit_;
    CanManagerPostHook previous_hook_ = nullptr;
};

// ---------------------------------------------------------------------------
// Filter responses

TEST_F(FibMessages, EachKindOfStatusRowPublishesPostsOrRequestsAsItsTableSays)
{
    // A row names the effects it expects and leaves the others empty, so it also proves that
    // nothing went anywhere else.
    struct Case {
        std::uint8_t status;
        Signals published;  // after the acceptance (247)
        Signals to_fib;
        Signals to_main;
        int oil_in_pan;
    };
    const Case cases[] = {
        {2, {258}, {}, {}, 0},
        {26, {FIB_INSERT_PAN_SIG}, {}, {}, 0},
        {34, {288}, {}, {}, 0},  // published; 54 posts the same signal
        {62, {FIB_FILTER_CHANGE_FILTER_PAD_LOG_SIG}, {}, {}, 0},
        {81, {409}, {}, {}, 0},
        {85, {413}, {}, {}, 0},
        {53, {}, {FIB_CLOSE_DISPOSE_VALVE_SIG}, {}, 0},
        {54, {}, {FIB_OPEN_DISPOSE_VALVE_SIG}, {}, 0},
        {57, {}, {}, {FIB_IS_VAT_FULL_SIG}, 0},
        {59, {}, {}, {FIB_IS_VAT_FULL_AFTER_E41_SIG}, 0},
        {60, {}, {}, {FIB_FILLING_AFTER_E41_SIG}, 0},
        {61, {}, {}, {FIB_DEEP_CLEAN_REQUEST_SIG}, 0},
        {75, {}, {}, {}, 1},
        {1, {}, {}, {}, 0},   // codes without a row publish nothing more
        {49, {}, {}, {}, 0},
        {86, {}, {}, {}, 0},
        {255, {}, {}, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.status));
        // The direct-post recorders keep adding up, unlike published(), so they are emptied for
        // each row.
        fib.got.clear();
        main.got.clear();
        w->oil_in_pan_requests = 0;
        NVM_paramSetValue(ATO_REQUEST_STORED, 1);  // status 49 is no boil-out here
        response(kBit, 1, c.status);
        // Confirmation 1 is handled before the status, so its signal comes first in each row.
        Signals expected{FIB_REQUEST_ACCEPTED_SIG};
        expected.insert(expected.end(), c.published.begin(), c.published.end());
        EXPECT_EQ(published(), expected);
        EXPECT_EQ(fib.got, c.to_fib);
        EXPECT_EQ(main.got, c.to_main);
        EXPECT_EQ(w->oil_in_pan_requests, c.oil_in_pan);
    }
}

// The board's idle after a boil-out stop: 327 for the right (or only) vat,
// 328 for a message about the left vat, which waits for its own.
TEST_F(FibMessages, StatusFiftyOnePublishesTheIdleOfTheVatItIsAbout)
{
    response(kBit, 1, 51);
    EXPECT_EQ(published(), (Signals{FIB_REQUEST_ACCEPTED_SIG, FIB_FILTER_IDLE_SIG}));
    // The mask is now 0x42: still this board's bit, with the left-vat bit added.
    response(kBit | kLeft, 1, 51);
    EXPECT_EQ(published(), (Signals{FIB_REQUEST_ACCEPTED_SIG, FIB_FILTER_IDLE_LEFT_SIG}));
}

TEST_F(FibMessages, StatusElevenRecordsThePromptTimeUnlessTheLowOilStepRuns)
{
    response(kBit, 1, 11);
    EXPECT_EQ(w->aif_prompt_stores, 1);
    EXPECT_EQ(published(), (Signals{FIB_REQUEST_ACCEPTED_SIG, FIB_FILTER_COMPLETE_SIG}));
    FILTER_lowOilStepActive.store(1);
    // The completion is published as before; the low-oil step holds back the stored time alone, so
    // the count stays at one.
    response(kBit, 1, 11);
    EXPECT_EQ(w->aif_prompt_stores, 1);
    EXPECT_EQ(published(), (Signals{FIB_REQUEST_ACCEPTED_SIG, FIB_FILTER_COMPLETE_SIG}));
}

TEST_F(FibMessages, StatusThirtyPublishesWithIdleValvesAndOtherwiseResetsTheBoard)
{
    response(kBit, 1, 30);
    EXPECT_EQ(published(), (Signals{FIB_REQUEST_ACCEPTED_SIG, FIB_OIL_IN_PAN_VALVES_CLOSED_SIG}));
    EXPECT_TRUE(sent(0x109).empty());
    // A busy valve turns the same status into a request on the bus: 0x109 with this board's bit
    // and 1, and no signal of its own.
    w->valves_idle = 0;
    response(kBit, 1, 30);
    EXPECT_EQ(published(), (Signals{FIB_REQUEST_ACCEPTED_SIG}));
    ASSERT_EQ(sent(0x109).size(), 1u);
    EXPECT_EQ(CanCapture::bytes(sent(0x109)[0]), (Bytes{kBit, 1}));
}

TEST_F(FibMessages, StatusThirtyNineStopsBeforeTheTimeOutAndSomeStatusesKeepIt)
{
    // A marker value: it differs from the time-outs sent below, so a store would show.
    NVM_paramSetValue(FIB_STEP_TIMEOUT, 77);
    response(kBit, 2, 39, 500);
    EXPECT_EQ(published(), (Signals{FIB_REQUEST_REFUSED_SIG, FIB_STATUS_39_SIG}));
    EXPECT_EQ(NVM_paramGetValue(FIB_STEP_TIMEOUT), 77u);
    // Each of these still publishes its own signal, as the list after the loop shows; just the
    // store is left out.
    for (std::uint8_t kept : {21, 26, 42, 78, 79}) {
        response(kBit, 1, kept, 600);
        EXPECT_EQ(NVM_paramGetValue(FIB_STEP_TIMEOUT), 77u) << int(kept);
    }
    EXPECT_EQ(published(), (Signals{FIB_REQUEST_ACCEPTED_SIG, 268, FIB_REQUEST_ACCEPTED_SIG, FIB_INSERT_PAN_SIG,
                                    FIB_REQUEST_ACCEPTED_SIG, 295, FIB_REQUEST_ACCEPTED_SIG, 407,
                                    FIB_REQUEST_ACCEPTED_SIG, 408}));
    // Sent as 34 12 and put together again as 0x1234.
    response(kBit, 1, 8, 0x1234);
    EXPECT_EQ(NVM_paramGetValue(FIB_STEP_TIMEOUT), 0x1234u);
    response(kBit, 1, 99, 0x0321);  // a status without a row stores it too
    EXPECT_EQ(NVM_paramGetValue(FIB_STEP_TIMEOUT), 0x0321u);
}

TEST_F(FibMessages, StatusFortySevenIsCancelledAtOnceOnTheCleanScreenOrAVatStartingUp)
{
    struct Case {
        int screen;
        std::uint8_t right_view;
        bool answered;
    };
    // Either condition is enough: the clean screen with view 3, or the home screen with view 6 in
    // vat 1. Home with view 3 lets the request through.
    const Case cases[] = {{SCREEN_HOME, 3, false}, {SCREEN_CLEAN_SCREEN, 3, true}, {SCREEN_HOME, 6, true}};
    for (const Case& c : cases) {
        w->current_screen = c.screen;
        w->view_state = {0, c.right_view};
        // The capture keeps frames from earlier rows, which would spoil both the count and the
        // emptiness check.
        bus.clear();
        response(kBit, 1, 47);
        if (c.answered) {
            EXPECT_EQ(published(), (Signals{FIB_REQUEST_ACCEPTED_SIG}));
            ASSERT_EQ(sent(0x29).size(), 1u);
            // The cancel goes out as a confirmation on 0x29: own bit, then 2, and zeros for the
            // rest.
            EXPECT_EQ(CanCapture::bytes(sent(0x29)[0]), (Bytes{kBit, 2, 0, 0, 0}));
        } else {
            EXPECT_EQ(published(), (Signals{FIB_REQUEST_ACCEPTED_SIG, FIB_FILTER_CHANGE_FILTER_PAD_INIT_SIG}));
            EXPECT_TRUE(sent(0x29).empty());
        }
    }
}

TEST_F(FibMessages, TheConfirmationByteSetsTheCodeTheValveErrorAndTheHaltedFlag)
{
    struct Case {
        std::uint8_t confirmation;
        std::uint8_t status;
        std::uint8_t top_off;  // parameter 664
        QSignal signal;
        std::uint8_t code;
        bool clears_valve_error;
        std::uint32_t halted;  // IOB_MISSING afterwards (set to 7 before)
    };
    // Many rows sit on either side of an edge. 16 and 23 leave the stored valve error alone while
    // 17 and 22 clear it; 66 is kept as the code while 67 reads back as 0; 68 is the one that sets
    // the halted flag to 1. With status 49, a stored top-off value of 1 turns the boil-out
    // acceptance into an ordinary one.
    const Case cases[] = {
        {1, 8, 0, FIB_REQUEST_ACCEPTED_SIG, 0, true, 0},
        {1, 49, 0, FIB_BOIL_OUT_ACCEPTED_SIG, 0, true, 0},
        {1, 49, 2, FIB_BOIL_OUT_ACCEPTED_SIG, 0, true, 0},
        {1, 49, 1, FIB_REQUEST_ACCEPTED_SIG, 0, true, 0},
        {3, 8, 0, FIB_REQUEST_REFUSED_SIG, 3, false, 7},
        {16, 8, 0, FIB_REQUEST_REFUSED_SIG, 16, false, 7},
        {17, 8, 0, FIB_REQUEST_REFUSED_SIG, 17, true, 7},
        {22, 8, 0, FIB_REQUEST_REFUSED_SIG, 22, true, 7},
        {23, 8, 0, FIB_REQUEST_REFUSED_SIG, 23, false, 7},
        {66, 8, 0, FIB_REQUEST_REFUSED_SIG, 66, false, 7},
        {0, 8, 0, FIB_REQUEST_REFUSED_SIG, 0, false, 7},
        {2, 8, 0, FIB_REQUEST_REFUSED_SIG, 0, false, 7},
        {67, 8, 0, FIB_REQUEST_REFUSED_SIG, 0, false, 7},
        {68, 8, 0, FIB_REQUEST_REFUSED_SIG, 0, false, 1},
        {200, 8, 0, FIB_REQUEST_REFUSED_SIG, 0, false, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.confirmation));
        // Leaves 40 as the code, so a row that expects 0 proves that the old code was replaced and
        // not merely absent.
        response(kBit, 40, 8);  // a code left from before
        published();
        NVM_paramSetValue(ATO_REQUEST_STORED, c.top_off);
        // This and the next two values are non-zero markers: a cleared parameter reads 0, an
        // untouched one keeps its marker.
        NVM_paramSetValue(FIB_LAST_VALVE_ERROR, 9);
        NVM_paramSetValue(FIB_ERROR_DATA, kBit);
        NVM_paramSetValue(IOB_MISSING, 7);
        response(kBit, c.confirmation, c.status);
        Signals expected{c.signal};
        // Status 8 has a signal of its own; status 49 adds nothing to the confirmation's.
        if (c.status == 8)
            expected.push_back(252);
        EXPECT_EQ(published(), expected);
        EXPECT_EQ(CAN_FilterConfirmationGet(), c.code);
        EXPECT_EQ(NVM_paramGetValue(FIB_LAST_VALVE_ERROR), c.clears_valve_error ? 0u : 9u);
        EXPECT_EQ(NVM_paramGetValue(FIB_ERROR_DATA), c.clears_valve_error ? 0u : std::uint32_t{kBit});
        EXPECT_EQ(NVM_paramGetValue(IOB_MISSING), c.halted);
    }
}

TEST_F(FibMessages, BitSixOfTheMaskNamesTheVatTheFiltrationSideWorksOn)
{
    // The vat index is the inverse of the bit: mask 0x42 gives vat 0 and mask 0x02 gives vat 1.
    response(kBit | kLeft, 1, 8);
    EXPECT_EQ(FILTER_currentVat.load(), 0);
    response(kBit, 1, 8);
    EXPECT_EQ(FILTER_currentVat.load(), 1);
}

TEST_F(FibMessages, ARepeatedResponseIsAcknowledgedEachTimeAndActedOnOnce)
{
    // Sent through rx() because reliable() would flip the bit. The last bytes 0, 2 and 4 differ
    // but share a lowest bit of 0, and that bit alone decides what is new, so the second and third
    // are repeats.
    rx(0x26, {kBit, 1, 2, 0, 0, 0});
    rx(0x26, {kBit, 1, 2, 0, 0, 2});
    rx(0x26, {kBit, 1, 2, 0, 0, 4});
    EXPECT_EQ(published(), (Signals{FIB_REQUEST_ACCEPTED_SIG, 258}));
    const auto acks = sent(CAN_ACK_ID);
    // A repeat must still be acknowledged. Each acknowledgement returns the whole sequence byte it
    // answers, 0, 2 and 4, not just its lowest bit.
    ASSERT_EQ(acks.size(), 3u);
    for (std::uint8_t i = 0; i < 3; ++i)
        EXPECT_EQ(CanCapture::bytes(acks[i]), (Bytes{kBit, 0x26, static_cast<std::uint8_t>(2 * i), 0}));
}

// ---------------------------------------------------------------------------
// Valve requests, prompts, frames for other boards

TEST_F(FibMessages, ValveRequestsFollowTheNumberOfReturnValves)
{
    using vib::VALVE_CLOSED;
    using vib::VALVE_OPEN;
    struct Case {
        std::uint8_t valves;                      // parameter 621
        // 0 asks for a close and 1 for an open; other values, such as the 2 and 9 below, ask for
        // nothing.
        std::array<std::uint8_t, 4> requests;     // RV3, RV1, RV4, drain
        // A different order from the requests: the drain is reported first but requested last, and
        // RV3 the other way round.
        std::array<std::uint16_t, 4> reported;    // by valve-board index: DV2, RV1, RV4, RV3
        Signals published;
    };
    // RV1 and the drain are in use in each row; RV3 joins at two return valves and RV4 at three.
    // Take two valves with requests 1, 1, 1, 0: RV3 is reported closed and RV1 as 5, so both get
    // an open; RV4 is out of use and skipped; the drain is reported open and gets a close. A
    // reported value that is neither open nor closed counts as not yet there, whichever way the
    // request goes.
    const Case cases[] = {
        // Every valve in use asked to close: one close-all.
        {1, {1, 0, 1, 0}, {2, 2, 2, 2}, {CLOSE_ALL_VALVE_SIG}},
        {2, {0, 0, 1, 0}, {2, 2, 2, 2}, {CLOSE_ALL_VALVE_SIG}},
        {3, {0, 0, 0, 0}, {2, 2, 2, 2}, {CLOSE_ALL_VALVE_SIG}},
        // A valve in use with no request: valve by valve.
        {2, {2, 0, 0, 0}, {2, 2, 2, 2}, {FIB_RV1_CLOSE_SIG, FIB_DRAIN_CLOSE_SIG}},
        // No return valves: never the close-all, only valves not reported closed.
        {0, {0, 0, 0, 0}, {VALVE_OPEN, VALVE_OPEN, VALVE_OPEN, VALVE_OPEN}, {FIB_RV1_CLOSE_SIG, FIB_DRAIN_CLOSE_SIG}},
        {0, {0, 0, 0, 0}, {VALVE_CLOSED, VALVE_OPEN, 5, 5}, {FIB_RV1_CLOSE_SIG}},
        // Opens for valves not reported open; valves out of use ignored.
        {1, {1, 1, 1, 1}, {VALVE_CLOSED, VALVE_OPEN, VALVE_CLOSED, VALVE_CLOSED}, {FIB_DRAIN_OPEN_SIG}},
        {2, {1, 1, 1, 0}, {VALVE_OPEN, 5, VALVE_CLOSED, VALVE_CLOSED},
         {FIB_RV3_OPEN_SIG, FIB_RV1_OPEN_SIG, FIB_DRAIN_CLOSE_SIG}},
        {3, {1, 0, 1, 9}, {VALVE_CLOSED, VALVE_CLOSED, 0, VALVE_OPEN}, {FIB_RV4_OPEN_SIG}},
        {3, {0, 1, 0, 1}, {0, 0, VALVE_CLOSED, 0},
         {FIB_RV3_CLOSE_SIG, FIB_RV1_OPEN_SIG, FIB_DRAIN_OPEN_SIG}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.requests) + " with " + std::to_string(c.valves));
        NVM_paramSetValue(RETURN_VALVES_NUMBER, c.valves);
        w->valve_status = c.reported;
        // Drops the previous row's acknowledgement, so that exactly one can be expected below.
        bus.clear();
        reliable(0x23, {kBit, c.requests[0], c.requests[1], c.requests[2], c.requests[3], 0});
        EXPECT_EQ(published(), c.published);
        EXPECT_EQ(sent(CAN_ACK_ID).size(), 1u);
    }
}

TEST_F(FibMessages, PromptsPublishTheirSignalAndTheErrorNoticeOnlyIsAcknowledged)
{
    reliable(0x28, {kBit, 0});
    reliable(0x32, {kBit, 1, 0});
    reliable(0x32, {kBit, 2, 0});
    // A choice of 3 has no signal, so five frames give five acknowledgements but three publishes.
    reliable(0x32, {kBit, 3, 0});
    reliable(0x46, {kBit, 0, 0});
    EXPECT_EQ(published(), (Signals{FIB_BUTTON_REQUEST_SIG, FIB_HEAT_ON_REQ_SIG, FIB_PROMPT_CHOICE_2_SIG}));
    EXPECT_EQ(sent(CAN_ACK_ID).size(), 5u);
}

TEST_F(FibMessages, FramesForAnotherNodeAreNeitherActedOnNorAcknowledged)
{
    // This and the next two lines set up a state in which the frames would have visible effects if
    // they were taken as this board's.
    w->filter_busy = 1;
    // Set to 1 because the response below carries the left-vat bit, which would change it to 0.
    FILTER_currentVat.store(1);
    NVM_paramSetValue(RETURN_VALVES_NUMBER, 1);
    reliable(0x23, {kOtherBit, 0, 0, 0, 0, 0});
    reliable(0x26, {kOtherBit | kLeft, 1, 2, 0, 0, 0});
    reliable(0x28, {kOtherBit, 0});
    reliable(0x32, {kOtherBit, 1, 0});
    reliable(0x46, {kOtherBit, 0, 0});
    rx(0x42, {kOtherBit});
    EXPECT_EQ(published(), Signals{});
    EXPECT_TRUE(sent(CAN_ACK_ID).empty());
    EXPECT_EQ(FILTER_currentVat.load(), 1);
    EXPECT_EQ(NVM_paramGetValue(CONFIG_MESSAGES_PENDING), 0u);
    // Mask 0x06 names both nodes, and this board's bit among others is enough.
    rx(0x42, {static_cast<std::uint8_t>(kOtherBit | kBit)});
    EXPECT_EQ(NVM_paramGetValue(CONFIG_MESSAGES_PENDING), 1u);
}

// ---------------------------------------------------------------------------
// Error reports

TEST_F(FibMessages, ErrorIdsRaiseTheirValveErrorOnlyWithTheValveBoardAndTheFilterBoardThere)
{
    struct Case {
        std::uint8_t id;
        std::uint8_t vib_missing;
        std::uint8_t fib_missing;
        int valve_code;  // -1: none raised
        bool block;
    };
    // The id and the valve error code are different numberings: id 2 gives code 1, 3 gives 3, 9
    // gives 5, 10 gives 7, 11 gives 4 and 12 gives 6. Id 4 gives code 0 and is the one that raises
    // an error without the block. Id 7 has no valve error at all.
    const Case cases[] = {
        {2, 0, 0, 1, true},   {3, 0, 0, 3, true},   {9, 0, 0, 5, true},   {10, 0, 0, 7, true},
        {11, 0, 0, 4, true},  {12, 0, 0, 6, true},  {4, 0, 0, 0, false},  {2, 1, 0, -1, false},
        {2, 0, 1, -1, false}, {4, 1, 0, -1, false}, {7, 0, 0, -1, false},
    };
    // Reports raise errors only while a filtration is under way, so without this the rows would
    // test nothing but the stored report.
    w->filter_busy = 1;
    NVM_paramSetValue(RETURN_VALVES_NUMBER, 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.id) * 100 + c.vib_missing * 10 + c.fib_missing);
        // Clears the error flags of the row before, but wipes the node id and the valve count too,
        // so both are set again. Without the node id the mask 0x02 would no longer mean this
        // board.
        nvm_reset_memory();
        NVM_paramSetValue(UI_NODE_ID, kNode);
        NVM_paramSetValue(RETURN_VALVES_NUMBER, 3);
        // Active errors live in the error manager and survive the parameter reset, so they are
        // cleared separately and settled before the next report.
        for (std::uint32_t kind : {ERROR_KIND_SYSTEM, ERROR_KIND_RIGHT, ERROR_KIND_LEFT})
            ERROR_clearAll(ERROR_getAO(), kind);
        fw.settle();
        w->vib_missing = c.vib_missing;
        NVM_paramSetValue(FIB_MISSING, c.fib_missing);
        reliable(0x40, {kBit, c.id, 0});
        EXPECT_EQ(published(), (Signals{FIB_ERROR_STATUS_SIG}));
        EXPECT_EQ(CAN_FibErrorBlockGet(), c.block ? 1 : 0);
        // Goes through all eight codes, so an error under the wrong code fails too. With -1 no
        // code matches and each must be clear.
        for (std::uint8_t code = 0; code < 8; ++code) {
            EXPECT_EQ(flag683(code), code == c.valve_code ? 1 : 0) << int(code);
            EXPECT_EQ(error_active(GUI_App_ValveErrorId(code), ERROR_KIND_RIGHT), code == c.valve_code)
                << int(code);
        }
        // The report is stored even when a missing board kept the error from being raised.
        EXPECT_EQ(NVM_paramGetValue(FIB_ERROR_DATA), kBit);
        EXPECT_EQ(NVM_paramGetValue(FIB_LAST_VALVE_ERROR), c.id);
    }
    // The next report clears the block first.
    reliable(0x40, {kBit, 7, 0});
    EXPECT_EQ(CAN_FibErrorBlockGet(), 0);
}

TEST_F(FibMessages, TheDrainValveAndIoBoardErrorsPublishTheFilterBoardError)
{
    w->filter_busy = 1;
    // Id 5 publishes the filter board error ahead of the usual status signal. The mask has no left
    // bit, so the drain error is for vat 1.
    reliable(0x40, {kBit, 5, 0});
    EXPECT_EQ(published(), (Signals{FIB_ERROR_SIG, FIB_ERROR_STATUS_SIG}));
    EXPECT_EQ(w->drain_valve_errors, (std::vector<std::uint8_t>{1}));
    EXPECT_EQ(flag683(2), 1);
    EXPECT_FALSE(error_active(GUI_App_ValveErrorId(2), ERROR_KIND_RIGHT)) << "the flag alone";
    EXPECT_EQ(CAN_FibErrorBlockGet(), 0);
    // Without the valve board: only the publishes.
    w->vib_missing = 1;
    reliable(0x40, {kBit, 5, 0});
    EXPECT_EQ(published(), (Signals{FIB_ERROR_SIG, FIB_ERROR_STATUS_SIG}));
    EXPECT_EQ(w->drain_valve_errors.size(), 1u);

    // The valve board is still marked missing here, which does not hold back the I/O board's
    // error.
    reliable(0x40, {kBit, 13, 0});
    EXPECT_EQ(published(), (Signals{FIB_ERROR_SIG, FIB_ERROR_STATUS_SIG}));
    EXPECT_TRUE(error_active(SYSTEM_ERROR_E91, ERROR_KIND_SYSTEM));
    EXPECT_EQ(NVM_paramGetValue(IOB_MISSING), 1u);
}

TEST_F(FibMessages, WithoutAFiltrationAReportChangesOnlyTheStoredReport)
{
    // A fresh world has no filtration busy. During one, id 2 would have raised code 1, hence the
    // flag checked below.
    reliable(0x40, {kBit, 2, 0});
    EXPECT_EQ(published(), Signals{});
    EXPECT_EQ(flag683(1), 0);
    EXPECT_EQ(NVM_paramGetValue(FIB_LAST_VALVE_ERROR), 2u);
    EXPECT_EQ(NVM_paramGetValue(IOB_MISSING), 0u);
    reliable(0x40, {kBit, 13, 0});
    EXPECT_EQ(published(), Signals{});
    EXPECT_FALSE(error_active(SYSTEM_ERROR_E91, ERROR_KIND_SYSTEM));
    // The missing-board parameter is set even now; just the error and the signals depend on a
    // filtration.
    EXPECT_EQ(NVM_paramGetValue(IOB_MISSING), 1u);
    EXPECT_EQ(sent(CAN_ACK_ID).size(), 2u);
}

TEST_F(FibMessages, AReportForAnotherBoardIsStoredAndEndsAFiltrationStepWithoutAcknowledgement)
{
    struct Case {
        std::uint32_t filter_busy;
        std::array<std::uint8_t, 2> vat_state;
        bool published;
    };
    // A busy filtration or a state of 6 in either vat lets the signal out; states 0 and 3 do not.
    const Case cases[] = {{0, {0, 3}, false}, {1, {0, 3}, true}, {0, {6, 3}, true}, {0, {0, 6}, true}};
    for (const Case& c : cases) {
        w->filter_busy = c.filter_busy;
        w->vat_state = c.vat_state;
        // The sequence byte is 0 in each row, yet the later rows keep publishing: frames for other
        // boards are not filtered for repeats.
        rx(0x40, {kOtherBit | kLeft, 3, 0});
        EXPECT_EQ(published(), c.published ? Signals{FIB_ERROR_STATUS_SIG} : Signals{});
        EXPECT_EQ(NVM_paramGetValue(FIB_ERROR_DATA), std::uint32_t{kOtherBit | kLeft});
        EXPECT_EQ(NVM_paramGetValue(FIB_LAST_VALVE_ERROR), 3u);
        // Id 3 would be code 3 if the report were for this board.
        EXPECT_EQ(flag683(3), 0);
    }
    EXPECT_TRUE(sent(CAN_ACK_ID).empty());
}

TEST_F(FibMessages, TheFirstReportAndTheResetAnswerEachSendTheFiltrationAvailabilityOnce)
{
    rx(0x40, {kOtherBit, 3, 0});
    rx(0x40, {kOtherBit, 3, 0});
    // The third report is for this board, and the flag is already up, so it sends no second 0x342.
    // The time-out call, in contrast, is made for each of the three.
    reliable(0x40, {kBit, 3, 0});
    EXPECT_EQ(CAN_FibErrorFlagGet(), 1);
    EXPECT_EQ(sent(0x342).size(), 1u);
    EXPECT_EQ(w->manual_filter_timeouts, 3);
    rx(0x10A, {0, 1});
    EXPECT_EQ(CAN_FibErrorFlagGet(), 0);
    EXPECT_EQ(sent(0x342).size(), 2u);
    // The flag is already down, so there is no change to send.
    rx(0x10A, {0, 1});
    EXPECT_EQ(sent(0x342).size(), 2u);
}

// ---------------------------------------------------------------------------
// Reset answers

TEST_F(FibMessages, ResetAnswersWithAndWithoutARequestFromThisBoard)
{
    struct Case {
        std::uint8_t answer;
        bool requested_here;
        Signals published;
        int targets;
    };
    // Answers 1 and 2 go to the diagnostics target only when the reset was asked for here; 8 ends
    // the request without it. 0 and 5 publish nothing and leave the request standing.
    const Case cases[] = {
        {1, false, {FIB_RESET_REQ_SIG}, 0},       {1, true, {FIB_RESET_REQ_SIG}, 1},
        {2, false, {FIB_RESET_ANSWER_2_SIG}, 0},  {2, true, {FIB_RESET_ANSWER_2_SIG}, 1},
        {8, false, {FIB_RESET_ANSWER_8_SIG}, 0},  {8, true, {FIB_RESET_ANSWER_8_SIG}, 0},
        {0, true, {}, 0},                         {5, true, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.answer) * 10 + c.requested_here);
        // Rows with answer 0 or 5 leave the request flag set, so it is cleared here before the
        // next row.
        CAN_fibMessagesReset();
        w->diagnostics_targets = 0;
        w->filtration_error_views = 0;
        if (c.requested_here)
            CAN_FibResetRequestedSet();
        // Non-zero beforehand, because each answer, even one without a signal, must clear the
        // stored report.
        NVM_paramSetValue(FIB_LAST_VALVE_ERROR, 4);
        NVM_paramSetValue(FIB_ERROR_DATA, kBit);
        rx(0x10A, {0, c.answer});
        EXPECT_EQ(published(), c.published);
        EXPECT_EQ(w->diagnostics_targets, c.targets);
        const bool clears_request = c.answer == 1 || c.answer == 2 || c.answer == 8;
        EXPECT_EQ(CAN_FibResetRequestedGet(), c.requested_here && !clears_request ? 1 : 0);
        EXPECT_EQ(w->filtration_error_views, c.answer == 0 ? 1 : 0);
        EXPECT_EQ(NVM_paramGetValue(FIB_LAST_VALVE_ERROR), 0u);
        EXPECT_EQ(NVM_paramGetValue(FIB_ERROR_DATA), 0u);
    }
}

TEST_F(FibMessages, ResetAnswerTwoEndsTheDisposalBookkeeping)
{
    // Chosen to differ from the 10 and 0 that the answer must leave behind.
    NVM_paramSetValue(OQS_LAST_TPM, 240);
    NVM_paramSetValue(OQS_DISPOSE_PENDING, 1);
    NVM_paramSetValue(OQS_ADVANCE_OIL_NOTICE, 20);
    rx(0x10A, {0, 2});
    EXPECT_EQ(w->cooks_to_filter_resets, 1);
    EXPECT_EQ(NVM_paramGetValue(601), 21u) << "the oil life after a disposal";
    EXPECT_EQ(NVM_paramGetValue(OQS_LAST_TPM), 10u);
    // The id depends on the sender: 0x178 + 1 = 0x179 for this board.
    EXPECT_EQ(sent(0x178 + kNode).size(), 1u) << "the reading sent";
    EXPECT_EQ(NVM_paramGetValue(OQS_DISPOSE_PENDING), 0u);
    EXPECT_EQ(w->header_bar_refreshes, 1);
}

// ---------------------------------------------------------------------------
// Periodic status

TEST_F(FibMessages, ThePeriodicStatusFillsTheInputParametersPublishesAndRearmsTheWatch)
{
    // Fields are read from the low end. The first byte ends in 1110: 10 gives the pump 2 and the
    // 11 above it gives 642 the value 3. The second byte ends the same way, for the top-off mode 2
    // and 646 the value 3; its bit 0x20 is clear, so the pan switch reads 0.
    status(0b10101110, 0b10001110, 0b11011010);
    EXPECT_EQ(NVM_paramGetValue(ATO_PUMP_ON), 2u);
    EXPECT_EQ(NVM_paramGetValue(642), 3u);
    EXPECT_EQ(NVM_paramGetValue(643), 1u);
    EXPECT_EQ(NVM_paramGetValue(644), 1u);
    EXPECT_EQ(NVM_paramGetValue(TOP_OFF_MODE), 2u);
    EXPECT_EQ(NVM_paramGetValue(646), 3u);
    EXPECT_EQ(NVM_paramGetValue(FILTER_PAN_SWITCH), 0u);
    EXPECT_EQ(NVM_paramGetValue(DISPOSE_VALVE_SWITCH_A), 1u);
    EXPECT_EQ(NVM_paramGetValue(DISPOSE_VALVE_SWITCH_B), 1u);
    EXPECT_EQ(NVM_paramGetValue(RTI_TANK_FULL_STATUS), 1u);
    EXPECT_EQ(NVM_paramGetValue(653), 1u);
    EXPECT_EQ(NVM_paramGetValue(654), 3u);
    EXPECT_EQ(NVM_paramGetValue(FRESH_OIL_RESET_FLAG), 2u);
    EXPECT_EQ(published(), (Signals{FIB_INPUT_STATUS_SIG}));
    EXPECT_EQ(g_manager_posts, (std::vector<std::uint16_t>{FIB_PERIODIC_MESSAGE_SIG}));
    status(0, 0, 0);
    for (ParamId p : {641, 642, 643, 644, 645, 646, 647, 650, 651, 652, 653, 654})
        EXPECT_EQ(NVM_paramGetValue(p), 0u) << p;
    EXPECT_EQ(NVM_paramGetValue(FRESH_OIL_RESET_FLAG), 2u) << "only a non-zero state is kept";
}

TEST_F(FibMessages, APanChangeTellsTheIdleFiltrationOrADeepCleanWaitingToStop)
{
    constexpr std::uint8_t kPanOut = 0x20;
    // The main object is told about the pan only while it is idle and no deep clean runs; each
    // part of that is switched off in turn below.
    FILTER_mainIdle.store(1);
    status(0, 0, 0);
    EXPECT_TRUE(main.got.empty()) << "no change, pan in";
    status(0, kPanOut, 0);
    status(0, kPanOut, 0);  // still out: told again
    EXPECT_EQ(main.got, (Signals{FILTER_PAN_CHANGED_SIG, FILTER_PAN_CHANGED_SIG}));
    // Pan out is told with each status, pan in only when it ends a pan-out: two and one make
    // three, and the next status adds none.
    status(0, 0, 0);  // back in: a change
    EXPECT_EQ(main.got.size(), 3u);
    status(0, 0, 0);
    EXPECT_EQ(main.got.size(), 3u);

    main.got.clear();
    FILTER_mainIdle.store(0);
    status(0, kPanOut, 0);
    EXPECT_TRUE(main.got.empty()) << "not idle";
    FILTER_mainIdle.store(1);
    // Only vat 1 runs a deep clean. That is enough to silence the main object, even though it is
    // idle again.
    w->deep_clean = {0, 1};
    panWatch[0].store(0);
    panWatch[1].store(0);
    status(0, kPanOut, 0);
    EXPECT_TRUE(main.got.empty()) << "a deep clean runs";
    EXPECT_TRUE(deep_right.got.empty()) << "its pan is not watched (a pan stop closes its drain)";
    // Both pans are watched now, so the running state alone decides who is told.
    panWatch[1].store(1);
    panWatch[0].store(1);
    status(0, kPanOut, 0);
    EXPECT_EQ(deep_right.got, (Signals{DEEP_CLEAN_PAN_CHANGED_RIGHT_SIG}));
    EXPECT_TRUE(deep_left.got.empty()) << "the left vat's deep clean does not run";
    // With both running, one status reaches both: the right one's second signal and the left one's
    // first.
    w->deep_clean = {1, 1};
    status(0, kPanOut, 0);
    EXPECT_EQ(deep_right.got.size(), 2u);
    EXPECT_EQ(deep_left.got, (Signals{DEEP_CLEAN_PAN_CHANGED_LEFT_SIG}));
}

TEST_F(FibMessages, TheReservoirAlertShowsOncePerChangeForTheFirstVatWithItsReturnSeen)
{
    constexpr std::uint8_t kEmpty = 2;
    // Vat 0's return has not been seen, so the error goes to vat 1.
    w->return_done = {0, 1};
    status(0, kEmpty, 0);
    status(0, kEmpty, 0);
    status(0, kEmpty, 0);
    EXPECT_EQ(w->top_off_alert, (std::vector<bool>{true}));
    EXPECT_EQ(w->reservoir_errors, (std::vector<std::pair<std::uint8_t, bool>>{{1, true}}));
    EXPECT_EQ(CAN_FibReservoirErrorShown(1), 1);
    // A reservoir state other than 2 takes the alert down, as 1 does here and 3 does further on.
    status(0, 1, 0);
    status(0, 1, 0);
    EXPECT_EQ(w->top_off_alert, (std::vector<bool>{true, false}));
    EXPECT_EQ(w->reservoir_errors, (std::vector<std::pair<std::uint8_t, bool>>{{1, true}, {1, false}}));
    EXPECT_EQ(CAN_FibReservoirErrorShown(1), 0);
    // Vat 0 first; no vat whose return was seen: the alert alone.
    w->return_done = {1, 1};
    status(0, kEmpty, 0);
    // No return is seen any more when the state changes, yet the error is taken down for vat 0:
    // removal follows the vat it was shown for. The next empty status then finds no vat and raises
    // the alert by itself.
    w->return_done = {0, 0};
    status(0, 3, 0);
    status(0, kEmpty, 0);
    EXPECT_EQ(w->top_off_alert, (std::vector<bool>{true, false, true, false, true}));
    EXPECT_EQ(w->reservoir_errors,
              (std::vector<std::pair<std::uint8_t, bool>>{{1, true}, {1, false}, {0, true}, {0, false}}));
    EXPECT_EQ(CAN_FibReservoirStateGet(), kEmpty);
}

// ---------------------------------------------------------------------------
// The other messages

TEST_F(FibMessages, VersionConfigurationAnswerPadReservoirResetAndOilInPanOfAnotherBoard)
{
    // The words are low byte first: 05 01 becomes 0x0105 and FF 03 becomes 0x03FF. The first
    // parameter keeps just the leading byte, 0x34, and not the 0x12 after it.
    rx(0x0E, {0x34, 0x12, 0x02, 0x00, 0x05, 0x01, 0xFF, 0x03});
    EXPECT_EQ(NVM_paramGetValue(FIB_VERSION_FIRST), 0x34u);
    EXPECT_EQ(NVM_paramGetValue(FIB_VERSION_BASE), 2u);
    EXPECT_EQ(NVM_paramGetValue(static_cast<ParamId>(FIB_VERSION_BASE + 1)), 0x0105u);
    EXPECT_EQ(NVM_paramGetValue(static_cast<ParamId>(FIB_VERSION_BASE + 2)), 0x03FFu);
    EXPECT_EQ(published(), (Signals{FIB_VERSION_SIG}));

    // An answer counts only if it names the id last sent, here 2. Of the four frames, 1 means
    // present and 0 refused; the value 2 has no signal, and the last frame names id 1.
    NVM_paramSetValue(CONFIG_ID_SENT, kNode + 1);
    rx(0x0D, {kNode + 1, 1});
    rx(0x0D, {kNode + 1, 0});
    rx(0x0D, {kNode + 1, 2});
    rx(0x0D, {kNode, 1});
    EXPECT_EQ(published(), (Signals{FIB_PRESENT_SIG, FIB_CONFIG_REFUSED_SIG}));

    rx(0x43, {17});
    EXPECT_EQ(NVM_paramGetValue(CHANGE_FILTER_PAD), 17u);

    // Stamps the current clock time and stores the second byte as the flag.
    rx(0x44, {0, 3});
    std::array<std::uint8_t, 7> stamp{};
    NVM_paramGet(POWER_ON_TIME, stamp.data());
    // The first six values must match the clock set in the constructor; the seventh is read but
    // not compared.
    EXPECT_EQ((std::array<std::uint8_t, 6>{stamp[0], stamp[1], stamp[2], stamp[3], stamp[4], stamp[5]}),
              (std::array<std::uint8_t, 6>{30, 45, 13, 15, 6, 25}));
    EXPECT_EQ(NVM_paramGetValue(POWER_ON_FLAG), 3u);

    // The fourth byte decides: 0 changes nothing, while 1 makes this board the duplicate and
    // stores the fifth byte, 4, as the owner.
    rx(0x45, {0x01, 0, 0, 0, 4, 0});
    EXPECT_EQ(GUI_App_IsDuplicateUnit(), 0);
    rx(0x45, {0x01, 0, 0, 1, 4, 0});
    EXPECT_EQ(NVM_paramGetValue(VALVE_OWNER_NODE), 4u);
    EXPECT_EQ(GUI_App_IsDuplicateUnit(), 1);
}

// ---------------------------------------------------------------------------
// Before and beyond what the objects can take

class FibMessagesAtStartUp : public FibMessages {
protected:
    // The objects exist but are not started yet.
    void SetUp() override { g_framework_started.store(0); }
};

TEST_F(FibMessagesAtStartUp, FramesBeforeTheObjectsRunChangeParametersOnly)
{
    // Everything the handlers look at is set so that they would act if the objects were running;
    // what holds them back is the start flag alone.
    w->filter_busy = 1;
    w->return_done = {1, 1};
    FILTER_mainIdle.store(1);
    NVM_paramSetValue(RETURN_VALVES_NUMBER, 3);
    NVM_paramSetValue(CONFIG_ID_SENT, kNode + 1);
    for (int round = 0; round < 3; ++round) {
        // 0x22 is pan out, 0x20, together with reservoir state 2.
        status(0x03, 0x22, 0xFF);  // pan out, reservoir empty
        rx(0x0D, {kNode + 1, 1});
        rx(0x0E, {1, 0, 2, 0, 3, 0, 4, 0});
        reliable(0x23, {kBit, 1, 1, 1, 1, 0});
        for (std::uint8_t s : {2, 11, 30, 53, 57, 75})
            response(kBit, 1, s);
        reliable(0x28, {kBit, 0});
        reliable(0x32, {kBit, 1, 0});
        reliable(0x40, {kBit, 13, 0});
        reliable(0x40, {kBit, 2, 0});
        rx(0x40, {kOtherBit, 5, 0});
        rx(0x10A, {0, 2});
    }
    // Nothing reached an object (posting to one not started would end the
    // process), the CAN manager or the filtration side's requests.
    EXPECT_TRUE(g_manager_posts.empty());
    EXPECT_EQ(w->aif_prompt_stores, 0);
    EXPECT_EQ(w->oil_in_pan_requests, 0);
    EXPECT_TRUE(w->top_off_alert.empty());
    EXPECT_TRUE(w->drain_valve_errors.empty());
    EXPECT_EQ(flag683(1), 0);
    // The parameters are there; the pan switch waits for the start.
    EXPECT_EQ(NVM_paramGetValue(ATO_PUMP_ON), 3u);
    EXPECT_EQ(NVM_paramGetValue(TOP_OFF_MODE), 2u);
    // Still 0 although each status said the pan was out, so the first status after the start
    // counts as a change.
    EXPECT_EQ(NVM_paramGetValue(FILTER_PAN_SWITCH), 0u);
    EXPECT_EQ(NVM_paramGetValue(static_cast<ParamId>(FIB_VERSION_BASE + 2)), 4u);
    EXPECT_EQ(NVM_paramGetValue(OQS_LAST_TPM), 10u);
    // Reliable frames are acknowledged all the same.
    EXPECT_EQ(sent(CAN_ACK_ID).size(), 3u * 11u);

    // Once everything runs, the next status tells the pan and the reservoir.
    start_objects();
    // Raised only once the objects have their queues, since from here on handlers may post to
    // them.
    g_framework_started.store(1);
    status(0x03, 0x22, 0xFF);
    // One signal, not one per status missed: nothing from the three rounds was saved up.
    EXPECT_EQ(main.got, (Signals{FILTER_PAN_CHANGED_SIG}));
    EXPECT_EQ(w->top_off_alert, (std::vector<bool>{true}));
    EXPECT_EQ(g_manager_posts, (std::vector<std::uint16_t>{FIB_PERIODIC_MESSAGE_SIG}));
    EXPECT_EQ(published(), (Signals{FIB_INPUT_STATUS_SIG}));
}

TEST_F(FibMessages, AFloodOfStatusesDropsWhatAFullQueueCannotTakeAndGoesOn)
{
    // A subscriber with six places, so the flood overruns it early.
    Recorder slow{true};
    fw.start(slow, 30, 6);
    // Dispatched directly, because rx() would settle after each frame and the queues would never
    // fill.
    for (int i = 0; i < 500; ++i)
        ASSERT_TRUE(CAN_RxDispatch(rx_frame(0x22, {0, 0, 0, 0})));
    // The sequence bit alternates so that each response is new and publishes, where equal bytes
    // would be dropped as repeats.
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE(CAN_RxDispatch(rx_frame(0x26, {kBit, 1, 2, 0, 0, static_cast<std::uint8_t>(i & 1)})));
    fw.settle();
    // Nothing is taken out before settle(), so at most the six queued signals can arrive; at least
    // one shows that the object still runs.
    EXPECT_LE(slow.got.size(), 6u);
    EXPECT_GE(slow.got.size(), 1u);
    // Still answering.
    published();
    // The last response had i = 99 and so bit 1. Recording that makes the next reliable frame
    // carry 0, which is new; from the map's initial 0 it would carry 1 and be taken for a repeat.
    bit_[0x26] = 1;  // the flood's last bit
    response(kBit, 1, 2);
    EXPECT_EQ(published(), (Signals{FIB_REQUEST_ACCEPTED_SIG, 258}));
}

}  // namespace
