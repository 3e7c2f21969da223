// A slave's handling of one 128-byte block of the firmware transfer (header,
// 16 data frames, block end through the receive dispatch, the check, the
// store and the acknowledgement) against a bare publish and dispatch of the
// same 18 events to an object that only takes them, both measured in the
// same iterations on the framework's deterministic mode.
#include "can/can_dispatch.h"
#include "can/can_link.h"
#include "can/firmware_transfer.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "params/settings_files.h"
#include "platform/byte_order.h"
#include "qf/qf_test.h"
#include "uic/can/can_world.h"
#include "upgrade/image_integrity.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint32_t BLOCKS = 8192;  // 1 MiB, then the transfer starts again
// Static and constant, so the same event can be published for every block without being allocated
// or filled in.
constexpr QEvt kCopied{FT_IMAGE_BLOCK_COPIED_SIG, 0, 0};
// At namespace scope because the services are plain function pointers: their lambdas cannot
// capture, so block_write has to reach the store by name.
std::vector<std::uint8_t> g_store(BLOCKS * FT_BLOCK_BYTES);

// Fills the slave's table of outside calls with stubs that do nothing or return a fixed answer, so
// that their cost stays out of the measurement. The exception is block_write, which really copies
// the data.
FtServices bench_services()
{
    FtServices s{};
    s.show_state = [](std::uint32_t) {};
    s.show_progress = [](std::uint8_t) {};
    s.show_progress_screen = [](std::uint8_t) {};
    s.set_image_type = [](std::uint8_t) {};
    s.post_seq = [](QSignal) {};
    s.post_hmi = [](QSignal) {};
    s.image_size = [](std::uint8_t) { return std::uint32_t{0}; };
    // Exactly the size that start_image announces, 8192 * 128 = 1,048,576 bytes, so the image just
    // fits.
    s.image_capacity = [](std::uint8_t) { return BLOCKS * FT_BLOCK_BYTES; };
    s.block_read = [](std::uint8_t*, ImagePosition, std::uint32_t) { return false; };
    // Copies the block to its offset and publishes the copied event before returning, so the store
    // completes within the same settle. There is no bounds check here: offset plus n must stay
    // within g_store, which the last block (offset 1,048,448, 128 bytes) just fills.
    s.block_write = [](const std::uint8_t* b, ImagePosition at, std::uint32_t n) {
        std::copy_n(b, n, g_store.begin() + at.offset);
        QF_publish_(&kCopied);
        return true;
    };
    s.fum_upload = [] { return 0; };
    s.fum_copy = [] { return 1; };
    s.fum_receive_start = [] {};
    s.bridge_dir = [] { return 0; };
    s.menu_vat_status = [] { return 1; };
    s.sui_upgrade_kind = [] { return std::uint32_t{0}; };
    s.sui_notify_menu = [] { return std::uint8_t{0}; };
    s.remote_config = [] { return std::uint8_t{0}; };
    s.periodic_tx_stop = [] {};
    s.stop_boards = [] {};
    s.mute = [] {};
    s.errors_off = [] {};
    s.menu_origin = [] {};
    s.upgrade_flag_set = [] {};
    s.image_taken = [](std::uint8_t, std::uint32_t) {};
    return s;
}
// Lives for the whole run, because FT_setServices is given its address.
const FtServices kServices = bench_services();

// The caller provides n readable bytes, and n must not exceed the frame's data array; the callers
// here pass 2 to 8.
CanRxFrame frame(std::uint32_t id, const std::uint8_t* data, std::uint8_t n)
{
    CanRxFrame f;
    f.id = id;
    f.dlc = n;
    std::copy_n(data, n, f.data.begin());
    return f;
}

// The master's 18 frames of every block of a 1 MiB image.
std::vector<std::vector<CanRxFrame>> image_frames()
{
    std::vector<std::vector<CanRxFrame>> out(BLOCKS);
    // Carried from block to block and never restarted, so each block end holds the CRC of the
    // image up to and including that block. The prepared frames are therefore valid only when sent
    // in order from block 0.
    std::uint16_t crc = CRC16_INIT;
    std::array<std::uint8_t, FT_BLOCK_BYTES> block{};
    for (std::uint32_t b = 0; b < BLOCKS; ++b) {
        // The pattern wraps at 256: block 0 holds 0 to 127, block 1 starts at 3, and block 100
        // starts at 300 - 256 = 44.
        for (std::size_t i = 0; i < block.size(); ++i)
            block[i] = static_cast<std::uint8_t>(b * 3 + i);
        std::uint8_t h[4];
        // Block numbers on the bus start at 1, so index 0 is sent as 1 and the last index, 8191,
        // as 8192, which still fits the 16-bit field.
        put_le16(h, static_cast<std::uint16_t>(b + 1));
        h[2] = FT_BLOCK_BYTES;
        h[3] = 16;
        out[b].push_back(frame(ft_id::HEADER, h, 4));
        for (std::size_t at = 0; at < block.size(); at += 8)
            out[b].push_back(frame(ft_id::DATA, block.data() + at, 8));
        crc = crc16_update(crc, block.data(), FT_BLOCK_BYTES);
        std::uint8_t e[4];
        put_le16(e, static_cast<std::uint16_t>(b + 1));
        put_le16(e + 2, crc);
        out[b].push_back(frame(ft_id::BLOCK_END, e, 4));
    }
    return out;
}

// The baseline's signals: no other object of this run takes them.
constexpr QSignal SINK_HEADER_SIG = 410;
constexpr QSignal SINK_DATA_SIG = 411;
constexpr QSignal SINK_END_SIG = 412;

// Takes the events and does nothing with them.
class Sink : public QActive {
public:
    Sink() : QActive(&Sink::initial) {}

private:
    QState initial(QEvt const*)
    {
        // The baseline publishes its events, so without these subscriptions they would reach
        // nobody and no dispatch would be measured.
        for (QSignal s : {SINK_HEADER_SIG, SINK_DATA_SIG, SINK_END_SIG})
            subscribe(s);
        return tran(&Sink::on);
    }
    QState on(QEvt const* e)
    {
        switch (e->sig) {
        case SINK_HEADER_SIG:
        case SINK_DATA_SIG:
        case SINK_END_SIG:
            return handled();
        }
        return super(&Sink::top);
    }
};

// Opens a new image with the initiation and then the start frame, which carries the block count in
// bytes 0 and 1 and the image size in bytes 2 to 5. Each frame is settled before the next, so the
// slave has finished with the first when the second arrives.
void start_image(qf_test::Deterministic& fw)
{
    const std::uint8_t init[2] = {0xF0, 0xC0 | FT_OWN_UI_TYPE};
    CAN_RxDispatch(frame(ft_id::INITIATION, init, 2));
    fw.settle();
    std::uint8_t start[6];
    put_le16(start, static_cast<std::uint16_t>(BLOCKS));
    put_le32(start + 2, BLOCKS * FT_BLOCK_BYTES);
    CAN_RxDispatch(frame(ft_id::START, start, 6));
    fw.settle();
}

void BM_SlaveBlockAgainstBarePublish(benchmark::State& state)
{
    // Built before the loop, so that neither the CRC calculation nor the filling of frames is
    // timed.
    const auto frames = image_frames();
    CanWorld world;
    nvm_reset_memory();
    NVM_paramSetValue(UI_NODE_ID, 1);
    FT_setServices(&kServices);
    Clock::duration work{};
    Clock::duration baseline{};
    {
        // The inner scope ends the framework and the sink before the services are taken away
        // below.
        qf_test::Deterministic fw;
        FT_init();
        Sink sink;
        fw.start(*FT_getAO(), 26, 60);
        fw.start(sink, 10, 60);
        fw.settle();
        start_image(fw);
        std::uint32_t b = 0;
        for (auto _ : state) {
            // frames has no entry 8192, so the index must go back to 0, and the running CRC
            // requires a fresh image at that point. PauseTiming keeps the changeover out of the
            // benchmark's own time; work and baseline exclude it anyway, as they are taken from t0
            // to t2.
            if (b == BLOCKS) {
                // The image end, then the next image.
                state.PauseTiming();
                std::uint8_t end[2] = {0, 0};
                CAN_RxDispatch(frame(ft_id::IMAGE_END, end, 2));
                fw.settle();
                start_image(fw);
                b = 0;
                state.ResumeTiming();
            }
            // t1 ends the slave's span and starts the baseline's, so both are measured back to
            // back in each iteration and a slow spell of the machine tends to affect both.
            const auto t0 = Clock::now();
            for (const CanRxFrame& f : frames[b])
                CAN_RxDispatch(f);
            fw.settle();
            const auto t1 = Clock::now();
            // The same 18 events, published bare to an object that only takes them.
            for (const CanRxFrame& f : frames[b]) {
                const QSignal sig = f.id == ft_id::HEADER ? SINK_HEADER_SIG
                                    : f.id == ft_id::DATA ? SINK_DATA_SIG
                                                          : SINK_END_SIG;
                // A new event is allocated and the frame copied in each time, so the baseline
                // includes these costs as well as the publish and dispatch.
                auto* e = qf::new_event<CanMsgEvent>(sig);
                e->frame = f;
                QF_publish_(e);
            }
            fw.settle();
            const auto t2 = Clock::now();
            work += t1 - t0;
            baseline += t2 - t1;
            ++b;
        }
        FT_reset();
    }
    FT_setServices(nullptr);
    CAN_firmwareUpdateSet(0);
    const double n = static_cast<double>(state.iterations());
    // Average microseconds per block: 40.96 ms of work over 8192 iterations gives 5.
    const auto us = [n](Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count() / n; };
    state.counters["block_us"] = us(work);
    state.counters["bare_us"] = us(baseline);
    state.counters["ratio"] = us(baseline) > 0 ? us(work) / us(baseline) : 0.0;
    // The blocks were taken, not refused: the first one is in the store.
    bool stored = true;
    // Block 0 was filled with byte i equal to i, and every repeated image writes the same bytes,
    // so the check holds however many images were sent. In a store still at its initial zeros it
    // fails at i = 1.
    for (std::size_t i = 0; i < FT_BLOCK_BYTES; ++i)
        stored = stored && g_store[i] == static_cast<std::uint8_t>(i);
    if (!stored)
        state.SkipWithError("the slave refused the blocks");
}
// The library may call the function several times with growing iteration counts to reach this
// time, so each call does its own setup and starts again at block 0.
BENCHMARK(BM_SlaveBlockAgainstBarePublish)->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
