/*
 * Checks how received CAN frames are matched to table rows and handed to handlers: first the
 * lookup alone, then frames sent over a test link, then direct calls of the dispatcher. The link
 * tests replace the program's tables with small ones of recording handlers and use a sentinel
 * frame as an end mark, since a dropped frame leaves nothing to wait for. The direct tests
 * register tables that live on the test's own stack and pass a null pointer before they return.
 * The last tests cover stopping a receive thread that does not end and a receive start that fails.
 */
#include "can/can_rx_tables.h"
#include "can/rx_task.h"
#include "link_fixture.h"
#include "platform/tasks.h"
#include "upgrade/upgrade_state.h"
#include "platform/watchdog.h"
#include "qf/qf_test.h"
#include "testkit/trace_capture.h"

#include <atomic>
#include <optional>
#include <thread>

namespace {

// The program's tables: which row a frame goes to, by id and length.
TEST(CanRxTables, FramesFindTheirRowByIdAndLength)
{
    enum Table { NONE, MAIN, FT, BLOB };
    struct Case {
        std::uint32_t id;
        std::uint8_t dlc;
        bool fw;
        Table table;
        // The length stated by the row that is found, which need not be the frame's. In these
        // cases the FT and BLOB tables match by id alone, so 0x200 with no bytes still finds the
        // row of length 2. The main table compares lengths, but 0x175 is taken with 5 or 7 bytes
        // and refused with 6 or 8.
        std::uint32_t row_dlc;
    };
    const Case cases[] = {
        {0x26, 6, false, MAIN, 6},
        {0x26, 5, false, NONE, 0},  // the filter-status format the panel boards broadcast
        {0x175, 7, false, MAIN, 7},
        {0x175, 5, false, MAIN, 7},
        {0x175, 6, false, NONE, 0},
        {0x175, 8, false, NONE, 0},
        {0x168, 0, false, MAIN, 0},
        {0x001, 4, false, MAIN, 4},
        {0x001, 8, false, NONE, 0},
        {0x1B0, 8, false, MAIN, 8},
        {0x1FF, 1, false, NONE, 0},
        {0x500, 5, false, MAIN, 5},
        {0x500, 8, false, NONE, 0},
        {0x530, 8, false, MAIN, 8},
        {0x601, 8, false, MAIN, 8},
        {0x654, 2, false, MAIN, 2},
        {0x7FF, 8, false, NONE, 0},
        {0x300, 2, false, NONE, 0},
        {0x220, 6, false, NONE, 0},
        {0x200, 0, false, FT, 2},
        {0x20F, 3, false, FT, 8},
        {0x21F, 8, false, FT, 1},
        {0x403, 1, false, FT, 8},
        {0x256, 2, false, BLOB, 2},
        {0x256, 8, false, BLOB, 2},
        {0x240, 5, false, BLOB, 0},
        {0x27B, 2, false, BLOB, 2},
        // While a firmware transfer runs only the main table is shut.
        {0x26, 6, true, NONE, 0},
        {0x600, 1, true, NONE, 0},
        {0x200, 2, true, FT, 2},
        {0x264, 8, true, BLOB, 8},
    };
    const CanRxTables& t = CAN_RxTables();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.id << " [" << int(c.dlc) << "] fw " << c.fw);
        CanRxFrame f;
        f.id = c.id;
        f.dlc = c.dlc;
        const CanRxTableRow* row = CAN_RxRowFind(t, f, c.fw);
        if (c.table == NONE) {
            EXPECT_EQ(row, nullptr);
            // Skips the checks below, which read through the row pointer.
            continue;
        }
        ASSERT_NE(row, nullptr);
        const std::span<const CanRxTableRow> in = c.table == MAIN ? t.main : c.table == FT ? t.ft : t.blob;
        // The pointer has to lie inside the expected table itself, so a row with the right id and
        // length from another table, or a copy of the row, does not pass.
        EXPECT_TRUE(row >= in.data() && row < in.data() + in.size());
        EXPECT_EQ(row->id, c.id);
        EXPECT_EQ(row->dlc, c.row_dlc);
    }
}

TEST(CanRxTables, EveryRowIsReachedAndEveryIdHasItsClass)
{
    // The sizes are pinned on purpose: adding or removing a row means changing the number here as
    // well.
    EXPECT_EQ(CanRxTable.size(), 118u);
    EXPECT_EQ(CanFtRxTable.size(), 36u);
    EXPECT_EQ(CanBlobRxTable.size(), 11u);
    for (const CanRxTableRow& r : CanRxTable) {
        EXPECT_EQ(CAN_RxClassOf(r.id), CanRxClass::Main) << std::hex << r.id;
        CanRxFrame f;
        f.id = r.id;
        f.dlc = static_cast<std::uint8_t>(r.dlc);
        // Compares addresses, not contents. If an earlier row took the same id and length, the
        // lookup would return that one and the later row could never be reached.
        EXPECT_EQ(CAN_RxRowFind(CAN_RxTables(), f, false), &r) << std::hex << r.id;
        EXPECT_NE(r.handler, nullptr);
    }
    for (const CanRxTableRow& r : CanFtRxTable)
        EXPECT_EQ(CAN_RxClassOf(r.id), CanRxClass::FirmwareTransfer) << std::hex << r.id;
    for (const CanRxTableRow& r : CanBlobRxTable)
        EXPECT_EQ(CAN_RxClassOf(r.id), CanRxClass::Other) << std::hex << r.id;
    // Looks up with a length of 0 unless CanRxFrame starts with another, which is enough because
    // these rows match by id. The result is dereferenced without a null check, so use it only with
    // ids that have a row.
    auto blob = [](std::uint32_t id) {
        CanRxFrame f;
        f.id = id;
        return CAN_RxRowFind(CAN_RxTables(), f, false)->handler;
    };
    EXPECT_EQ(blob(0x256), blob(0x279));
    EXPECT_EQ(blob(0x264), blob(0x27A));
    EXPECT_EQ(blob(0x26B), blob(0x27B));
}

// The number in record<N> is what a test later reads back as the handler of a received frame. 9 is
// kept for the sentinels, one in this table and one in the firmware-transfer table, because the
// main one cannot get through while a transfer runs.
const CanRxTableRow TEST_MAIN[] = {
    {0x26, record<1>, 6}, {0x175, record<2>, 7}, {0x600, record<3>, 1}, {SENTINEL_ID, record<9>, 1}};
const CanRxTableRow TEST_FT[] = {{0x200, record<4>, 2}, {0x21F, record<9>, 1}};
const CanRxTableRow TEST_BLOB[] = {{0x256, record<5>, 2}, {0x279, record<5>, 2}};

class DispatchTest : public LinkTest {
protected:
    // The tables are filled in after the base set-up and before start(), which each test calls for
    // itself as its first step.
    void SetUp() override
    {
        LinkTest::SetUp();
        tables = {TEST_MAIN, TEST_FT, TEST_BLOB};
    }
};

TEST_F(DispatchTest, FramesFromTheBusReachTheirHandler)
{
    start();
    struct Case {
        can_frame frame;
        int handler;  // 0: dropped
    };
    const Case cases[] = {
        {can_frame_make(0x26, {0x01, 0x00, 0x0B, 0x10, 0x00, 0x01}), 1},
        {can_frame_make(0x26, {0x01, 0x00, 0x0B, 0x10, 0x00}), 0},
        {can_frame_make(0x175, {1, 2, 3, 4, 5, 6, 7}), 2},
        {can_frame_make(0x175, {1, 2, 3, 4, 5}), 2},
        {can_frame_make(0x175, {1, 2, 3, 4, 5, 6}), 0},
        {can_frame_make(0x600, {0x42}), 3},
        {can_frame_make(0x200, {0xF0, 0xC1, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}), 4},
        {can_frame_make(0x256, {0x03}), 5},
        {can_frame_make(0x279, {0x04, 0x01}), 5},
        {can_frame_make(0x300, {1}), 0},
        {can_frame_make(0x7FF, {}), 0},
        // Only standard data frames: an extended id or a remote frame is no
        // filter response, whatever it masks to.
        {can_frame_make(0x26 | CAN_EFF_FLAG, {0x01, 0x00, 0x0B, 0x10, 0x00, 0x01}), 0},
        {can_frame_make(0x1000026 | CAN_EFF_FLAG, {0x01, 0x00, 0x0B, 0x10, 0x00, 0x01}), 0},
        {[] {
             // The length is set to 6 to match the row for 0x26, so the remote flag is the only
             // thing left that can get the frame dropped.
             can_frame f = can_frame_make(0x26 | CAN_RTR_FLAG, {});
             f.len = 6;
             return f;
         }(),
         0},
    };
    std::vector<Received> expected;
    for (const Case& c : cases) {
        ASSERT_TRUE(probe.send(c.frame));
        // Only frames that should arrive are listed, in sending order. Seven of the cases name a
        // handler, so with the sentinel eight entries must come back; a frame dispatched by
        // mistake makes the count wrong.
        if (c.handler != 0) {
            CanRxFrame f;
            f.id = c.frame.can_id;
            f.dlc = c.frame.len;
            // Copies all eight bytes whatever the length, because the comparison below covers the
            // whole data array.
            std::copy_n(c.frame.data, 8, f.data.begin());
            expected.push_back({c.handler, f});
        }
    }
    // The sentinel goes out last, so once it has been handled the frames before it have been
    // either handled or dropped, and the record can be read.
    send_then_sentinel({});
    const auto got = received();
    ASSERT_EQ(got.size(), expected.size() + 1);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].handler, expected[i].handler);
        EXPECT_EQ(got[i].frame.id, expected[i].frame.id);
        EXPECT_EQ(got[i].frame.dlc, expected[i].frame.dlc);
        EXPECT_EQ(got[i].frame.data, expected[i].frame.data);
    }
    EXPECT_FALSE(CAN_isBusDown());
}

TEST_F(DispatchTest, FirmwareTransferShutsTheMainTableOnly)
{
    start();
    CAN_firmwareUpdateSet(1);
    ASSERT_TRUE(probe.send(can_frame_make(0x26, {1, 0, 11, 0, 0, 1})));
    ASSERT_TRUE(probe.send(can_frame_make(0x600, {1})));
    // The usual sentinel sits in the main table and must be dropped here too, so it cannot mark
    // the end of this batch.
    ASSERT_TRUE(probe.send(can_frame_make(SENTINEL_ID, {1})));
    ASSERT_TRUE(probe.send(can_frame_make(0x200, {0xF0, 0xC3})));
    ASSERT_TRUE(probe.send(can_frame_make(0x256, {2, 1})));
    ASSERT_TRUE(probe.send(can_frame_make(0x21F, {50})));  // the sentinel of the firmware-transfer table
    ASSERT_TRUE(wait_handler(9, 0));
    const auto got = received();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].frame.id, 0x200u);
    EXPECT_EQ(got[1].frame.id, 0x256u);
    EXPECT_EQ(got[2].frame.id, 0x21Fu);

    // Lifting the block must open the main table again at once: 0x600 reaches handler 3 without a
    // restart.
    CAN_firmwareUpdateSet(0);
    clear_received();
    send_then_sentinel({can_frame_make(0x600, {1})});
    EXPECT_EQ(received().front().handler, 3);
}

TEST_F(DispatchTest, NothingIsDispatchedWhileAnUpgradeRuns)
{
    start();
    // Either flag alone must stop dispatching, so each one gets a full round of its own.
    for (auto set : {SWUP_setUpgradeActive, SWUP_setBoardUpgradeActive}) {
        clear_received();
        set(1);
        // A frame is counted after its handler ran: the last sentinel may
        // still be on its way into the count.
        std::uint32_t before = CAN_rxFrameCount();
        // Waits until the count stands still. A change sets quiet to 0 and the loop step makes it
        // 1, so four more unchanged readings are needed before the count serves as the starting
        // point.
        for (int quiet = 0; quiet < 5; ++quiet) {
            ::usleep(1000);
            const std::uint32_t now = CAN_rxFrameCount();
            if (now != before) quiet = 0;
            before = now;
        }
        for (const can_frame& f : {can_frame_make(0x26, {1, 0, 11, 0, 0, 1}), can_frame_make(0x200, {0xF0, 0xC3}),
                                   can_frame_make(0x256, {2, 1}), can_frame_make(SENTINEL_ID, {1})})
            ASSERT_TRUE(probe.send(f));
        for (int i = 0; i < WAIT_MS && CAN_rxFrameCount() < before + 4; ++i)
            ::usleep(1000);
        // Frames are still counted while an upgrade runs, though no handler sees them. That gives
        // proof that all four were read before the flag is cleared.
        ASSERT_EQ(CAN_rxFrameCount(), before + 4);
        set(0);
        send_then_sentinel({});
        // Only the sentinel sent after the flag was cleared may be recorded. If the four frames
        // had been held back and delivered late, there would be more than one entry.
        EXPECT_EQ(received().size(), 1u);
        // A frame is counted just after its handler ran: let the sentinel's
        // count land before the next round takes its starting count.
        for (int i = 0; i < WAIT_MS && CAN_rxFrameCount() < before + 5; ++i)
            ::usleep(1000);
    }
}

TEST_F(DispatchTest, FirstFirmwareTransferFrameRaisesTheReceivePriorityOnce)
{
    start();
    // An ordinary main-table frame goes first to show that it leaves the priority alone. The two
    // firmware-transfer ids that follow must then produce a single trace line between them.
    send_then_sentinel({can_frame_make(0x26, {1, 0, 11, 0, 0, 1})});
    EXPECT_EQ(trace.count("prio = 7"), 0);
    send_then_sentinel({can_frame_make(0x200, {0xF0, 0xC3}), can_frame_make(0x20F, {1, 2, 3})});
    EXPECT_EQ(trace.count("prio = 7"), 1);
    EXPECT_TRUE(trace.contains("CanRxMessage"));
}

// Both receive threads may dispatch at once: handlers still run one at a time.
std::atomic<int> g_inside{0};
std::atomic<int> g_overlaps{0};
std::atomic<int> g_calls{0};
// Counts an overlap when another call is already inside: fetch_add returns the old value, which is
// 0 only for a lone caller. The sleep widens the window so that two unserialised threads would be
// likely to meet.
void slow_handler(const CanRxFrame*)
{
    if (g_inside.fetch_add(1) != 0)
        g_overlaps.fetch_add(1);
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    g_calls.fetch_add(1);
    g_inside.fetch_sub(1);
}

TEST(CanRxDispatch, HandlersRunOneAtATime)
{
    g_calls.store(0);
    g_overlaps.store(0);
    const CanRxTableRow main[] = {{0x26, slow_handler, 6}};
    const CanRxTables t{main, {}, {}};
    CAN_RxTablesUse(&t);
    const CanRxFrame f = rx_frame(0x26, {1, 0, 11, 0, 0, 1});
    std::thread a([&] {
        for (int i = 0; i < 50; ++i)
            CAN_RxDispatch(f);
    });
    std::thread b([&] {
        for (int i = 0; i < 50; ++i)
            CAN_RxDispatch(f);
    });
    a.join();
    b.join();
    CAN_RxTablesUse(nullptr);
    // Two threads with 50 frames each make 100 calls. Checking the total matters because a
    // dispatcher that skipped a frame when busy would also show no overlaps.
    EXPECT_EQ(g_calls.load(), 100);
    EXPECT_EQ(g_overlaps.load(), 0);
}

// A handler reads the bytes past a frame's length as 0, whatever the
// driver left there.
CanRxFrame g_seen;
void keep_frame(const CanRxFrame* f) { g_seen = *f; }

TEST(CanRxDispatch, BytesPastTheLengthReadAsZero)
{
    const CanRxTableRow blob[] = {{0x256, keep_frame, 2}};
    const CanRxTables t{{}, {}, blob};
    CAN_RxTablesUse(&t);
    // Byte 1 holds a 1 but the length is cut to 1 afterwards, so that byte must be cleared along
    // with the 0xAA filler. The row states 2, which shows that the frame's own length decides, not
    // the row's.
    CanRxFrame f = rx_frame(0x256, {7, 1, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA});
    f.dlc = 1;
    EXPECT_TRUE(CAN_RxDispatch(f));
    CAN_RxTablesUse(nullptr);
    EXPECT_EQ(g_seen.dlc, 1);
    EXPECT_EQ(g_seen.data, (std::array<std::uint8_t, 8>{7, 0, 0, 0, 0, 0, 0, 0}));
}

// A flood of frames is outside input: the handlers' posts keep half of each
// queue free, a request still waiting is not posted again, and while half of
// the event pool is taken frames are dropped; nothing ends the process.
class Sink : public QActive {
public:
    Sink() : QActive(&Sink::initial) {}
    int taken = 0;

private:
    QState initial(QEvt const*) { return tran(&Sink::idle); }
    QState idle(QEvt const* e)
    {
        // Signals below QSIG_USER are the framework's own, such as state entry, and must not be
        // counted as taken events.
        if (e->sig < QSIG_USER)
            return super(&Sink::top);
        ++taken;
        return handled();
    }
};
struct CountEvt : QEvt {
    std::uint32_t n;
};
enum : QSignal { FLOOD_STATIC_SIG = 900, FLOOD_DYNAMIC_SIG };
constexpr QEvt kFloodStatic{FLOOD_STATIC_SIG, 0, 0};
Sink* g_sink = nullptr;
// Posts the same constant event each time, so a repeat can find its earlier copy still waiting in
// the queue.
void static_poster(const CanRxFrame*) { QACTIVE_POST(g_sink, &kFloodStatic); }
// Allocates a new event for each post, so these pile up in the queue and draw on the event pool.
void dynamic_poster(const CanRxFrame* f)
{
    for (int i = 0; i < 4; ++i)
        QACTIVE_POST(g_sink, qf::new_event<CountEvt>(FLOOD_DYNAMIC_SIG, f->data[0]));
}

struct ThrownReset {};
// Turns a software reset into an exception, so a reset shows up as a test failure instead of
// ending the test process.
void throw_reset() { throw ThrownReset{}; }

TEST(CanRxDispatch, AFloodOfFramesIsDroppedWhereQueuesOrThePoolRunLowAndNeverEndsTheProcess)
{
    software_reset_set_hook(throw_reset);
    TraceCapture trace;
    qf_test::Deterministic fw;
    Sink sink;
    g_sink = &sink;
    fw.start(sink, 5, 24);
    const CanRxTableRow main[] = {{0x27, static_poster, 7}, {0x2E, dynamic_poster, 8}};
    const CanRxTables t{main, {}, {}};
    CAN_RxTablesUse(&t);
    // The drop counter runs on across tests, so only the difference from this value is meaningful.
    const std::uint32_t dropped = qf::outside_input_dropped();

    // A burst of one command: taken once while it waits.
    for (int i = 0; i < 64; ++i)
        EXPECT_TRUE(CAN_RxDispatch(rx_frame(0x27, {1, 2, 3, 4, 5, 6, 7})));
    EXPECT_EQ(sink.queueLength(), 1u);
    // A burst of frames that each post four events: three quarters of the
    // queue, then nothing more.
    for (std::uint8_t i = 0; i < 64; ++i)
        EXPECT_NO_THROW(CAN_RxDispatch(rx_frame(0x2E, {i, 0, 0, 0, 0, 0, 0, 0})));
    // The queue holds 24, and three quarters of that is 18. One static event was already waiting,
    // so 17 of the 256 posts fit and 239 are dropped. The 63 repeats of the static event are not
    // counted as drops.
    EXPECT_EQ(sink.queueLength(), 18u);
    EXPECT_EQ(qf::outside_input_dropped() - dropped, 64u * 4 - 17);
    // The drops are counted in the trace, every 1024th.
    for (int i = 0; i < 300; ++i)
        CAN_RxDispatch(rx_frame(0x2E, {0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(trace.contains("outside input dropped"));
    fw.settle();
    EXPECT_EQ(sink.taken, 18);

    // The pool half taken by events waiting elsewhere: frames are dropped
    // before their handler runs.
    const std::uint16_t total = qf::pool_stats(0).total;
    // This queue is as long as the whole pool, so it can hold half the pool's events until
    // settle() runs them and gives them back.
    Sink other;
    fw.start(other, 6, total);
    for (std::uint16_t i = 0; i < total / 2; ++i)
        QACTIVE_POST(&other, qf::new_event<CountEvt>(FLOOD_DYNAMIC_SIG, 0u));
    EXPECT_FALSE(CAN_RxDispatch(rx_frame(0x2E, {1, 0, 0, 0, 0, 0, 0, 0})));
    EXPECT_EQ(sink.queueLength(), 0u);
    fw.settle();
    // With the pool free again the same frame is accepted and its handler posts all four events.
    EXPECT_TRUE(CAN_RxDispatch(rx_frame(0x2E, {1, 0, 0, 0, 0, 0, 0, 0})));
    EXPECT_EQ(sink.queueLength(), 4u);
    fw.settle();

    EXPECT_FALSE(software_reset_requested());
    EXPECT_FALSE(trace.contains("QP ASSERT"));
    CAN_RxTablesUse(nullptr);
    g_sink = nullptr;
    software_reset_set_hook(nullptr);
}

// A receive thread parked by a software reset (a fatal fault in a handler)
// never returns: the stop gives up on it, so the termination signal still
// ends the process.
RxTask g_parked_task;
std::atomic<bool> g_parked_release{false};
void parked_body()
{
    // Marks the task as running for as long as this object lives, which is until the loop ends.
    RxTask::Running running(g_parked_task);
    while (!g_parked_release.load())
        os_dly_wait(5);
}

TEST(RxTaskStop, AThreadParkedByASoftwareResetDoesNotHoldTheShutdown)
{
    g_parked_release.store(false);
    std::atomic<OsTaskId> handle{OsTaskId::none};
    ASSERT_TRUE(g_parked_task.start(parked_body, RX_TASK_PRIO, RX_TASK_STACK, handle));
    software_reset_set_hook(throw_reset);
    EXPECT_THROW(software_reset(), ThrownReset);
    const auto start = std::chrono::steady_clock::now();
    g_parked_task.request_stop();
    g_parked_task.wait_ended(handle);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    // Still running after the wait: the wait gave up, and the thread did not simply end in time.
    EXPECT_TRUE(g_parked_task.running());
    software_reset_set_hook(nullptr);
    // The thread uses the global task object, so it is let go and waited for here rather than left
    // running past the test.
    g_parked_release.store(true);
    while (g_parked_task.running())
        os_dly_wait(5);
}

TEST(CanStartRx, PortThatCannotBeConfiguredStartsNothing)
{
    TempRoot root;
    CommandRecorder commands;
    ::unsetenv("UIC_CANBUS");
    EXPECT_EQ(CAN_StartRx(), 0);
    // Besides the return value of 0, neither receive task may have left a handle behind.
    EXPECT_EQ(tasks().can_rx.load(), OsTaskId::none);
    EXPECT_EQ(tasks().gateway_rx.load(), OsTaskId::none);
}

}  // namespace
