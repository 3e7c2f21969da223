/*
 * Brings up the simulated serial ports, the serial tasks and the active objects for each test,
 * then runs the framework loop on a thread of its own. That loop calls FastTicks::wait_tick for
 * every tick, which sets the pace of all time-outs. Events reach Recorder on the framework's side
 * and are copied into a list under a mutex, where the test's thread looks them up, mostly by
 * polling through eventually. TearDown ends the loop before it takes away the tasks and ports.
 */
#include "board_line_fixture.h"

#include "params/param_db.h"
#include "params/settings_files.h"
#include "platform/audio_output.h"
#include "platform/platform_signals.h"
#include "platform/serial.h"
#include "control/boards/board_firmware.h"
#include "uic/control/board_objects.h"

#include <algorithm>

namespace {

using namespace std::chrono_literals;

constexpr auto WAIT_LIMIT = 10s;
constexpr double VALVE_TIME_SCALE = 30.0;  // a valve travels in 50 ms
constexpr auto REPLY_TAKEN = 30ms;  // the reply to a request has reached the board object
constexpr unsigned BURST_TICKS_PER_YIELD = 8;

// Relies on the numeric order of the signals. Recorder::listening chooses its cast by this test,
// so a signal added inside the range must carry a SibStatusEvent.
bool has_vat(QSignal sig)
{
    return (sig >= SIB_STATUS_HOT_HI_3 && sig <= SIB_STATUS_HOT_HI_1_CLEARED) || sig == VIB_STATUS_COMM_FAIL;
}

bool has_value(QSignal sig) { return sig >= SIB_STATUS_TEMPERATURE && sig <= SIB_STATUS_INPUT_12; }

}  // namespace

bool FastTicks::wait_tick()
{
    unsigned left = burst_.load();
    // The test's thread may store a new burst at any moment. The exchange takes one tick off only
    // if the count is unchanged and otherwise reloads it, so zero never wraps round. Afterwards
    // left holds the count before the decrement: a burst of 1 gives one tick without sleep, and
    // the next one sleeps.
    while (left != 0 && !burst_.compare_exchange_weak(left, left - 1)) {
    }
    // A burst gives the processor away every few ticks, not at each: on a
    // loaded machine every yield waits for the other threads' turns, and a
    // burst of thousands of ticks would take minutes. The board objects
    // arm their polls again only once a poll is done, so a burst does not
    // pile events up in their queues.
    if (left != 0) {
        // A burst of 3000 ticks yields 375 times.
        if (left % BURST_TICKS_PER_YIELD == 0)
            std::this_thread::yield();
    } else {
        std::this_thread::sleep_for(period_);
    }
    // Burst ticks count too, so the published second shrinks along with them. With a setting of
    // 100, ticks 100, 200 and so on publish it.
    if (second_ticks_ != 0 && ++count_ % second_ticks_ == 0) {
        static constexpr QEvt kSecond{TICK_1S_SIG, 0, 0};
        QF_publish_(&kSecond);
    }
    // The source never ends the run by itself; QF_stop in TearDown does.
    return true;
}

std::vector<Seen> Recorder::seen() const
{
    std::lock_guard lock(lock_);
    return seen_;
}

bool Recorder::has(const std::function<bool(const Seen&)>& pred) const
{
    // The predicate runs with the lock held, so it must not call back into this Recorder: the
    // mutex is not recursive.
    std::lock_guard lock(lock_);
    return std::any_of(seen_.begin(), seen_.end(), pred);
}

int Recorder::count(QSignal sig, std::uint32_t vat) const
{
    std::lock_guard lock(lock_);
    // Signals that carry no vat are stored with vat 0, which is also the default argument, so
    // count(sig) finds them; for vat 1 the caller has to name it.
    return static_cast<int>(
        std::count_if(seen_.begin(), seen_.end(), [&](const Seen& s) { return s.sig == sig && s.vat == vat; }));
}

void Recorder::clear()
{
    std::lock_guard lock(lock_);
    seen_.clear();
}

QState Recorder::initial(QEvt const*)
{
    for (QSignal s = SIB_STATUS_HOT_HI_3; s <= SIB_STATUS_HOT_HI_1_CLEARED; ++s)
        subscribe(s);
    subscribe(VIB_VALVE_STATUS_SIG);
    subscribe(VIB_INPUT_STATUS_SIG);
    subscribe(VIB_STATUS_COMM_FAIL);
    return tran(&Recorder::listening);
}

QState Recorder::listening(QEvt const* e)
{
    if (e->sig < QSIG_USER)
        return super(&Recorder::top);
    Seen s{e->sig, 0, 0};
    // Must come before the has_vat test, which is also true for this signal but leads to a cast to
    // a different event type.
    if (e->sig == VIB_STATUS_COMM_FAIL)
        s.vat = static_cast<const VibCommFailEvent*>(e)->vat;
    else if (has_vat(e->sig))
        s.vat = static_cast<const SibStatusEvent*>(e)->vat;
    if (has_value(e->sig))
        s.value = static_cast<const SibValueEvent*>(e)->value;
    std::lock_guard lock(lock_);
    seen_.push_back(s);
    return handled();
}

void BoardsOnTheLine::SetUp()
{
    nvm_reset_memory();
    mute_audio();  // the clock tick then leaves the audio task alone
    simbus::OilModel model;
    model.time_scale = oil_time_scale_;
    simbus::ValveModel valves;
    valves.time_scale = VALVE_TIME_SCALE;
    ports_ = std::make_unique<simbus::SerialPorts>(root_.path(), model, valves);

    serial_init();
    serial_tasks_ = std::make_unique<SerialTasks>();
    start_client_and_boards(fw_, client_, sib0_, sib1_, tx_, rx_);
    fw_.start(vib_, 5, 60);
    fw_.start(recorder_, 10, 60);
    start_more();
    // FastTicks keeps its period and second setting in plain members that the loop's thread reads,
    // so they have to be set before the thread starts; only the burst count is atomic.
    qf::set_tick_source(&ticks_);
    runner_ = std::thread([] { QF_run(); });
}

void BoardsOnTheLine::TearDown()
{
    QF_stop();
    // A thread still joinable when the fixture is destroyed would terminate the program.
    runner_.join();
    serial_tasks_.reset();
    UART_ClosePort(UART_PORT_CONSOLE);
    UART_ClosePort(UART_PORT_PBUS);
    UART_InitClient(UART_PORT_PBUS);
    ports_.reset();
    unmute_audio();
}

bool BoardsOnTheLine::eventually(const std::function<bool()>& done)
{
    const auto deadline = std::chrono::steady_clock::now() + WAIT_LIMIT;
    // The condition is checked before the deadline, so it is tried at least once, and success
    // during the last sleep still counts.
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

bool BoardsOnTheLine::temperature_seen(std::uint32_t vat, const std::function<bool(std::uint16_t)>& pred) const
{
    return recorder_.has([&](const Seen& s) {
        return s.sig == SIB_STATUS_TEMPERATURE && s.vat == vat && pred(static_cast<std::uint16_t>(s.value));
    });
}

void BoardsOnTheLine::start_and_configure()
{
    for (int vat = 0; vat < 2; ++vat) {
        SIB_start(sib(vat), nullptr);
        SIB_configWrite(sib(vat), &recorder_);
    }
    // A failed ASSERT leaves only this helper; the calling test carries on.
    ASSERT_TRUE(eventually([&] { return board(0).configured() && board(1).configured(); }));
}

void BoardsOnTheLine::hurry_reset_delay(const simbus::RtuSlave& board, int restarts)
{
    // The caller reads restarts before it requests the reset: with 0 passed in, this waits for the
    // first restart.
    ASSERT_TRUE(eventually([&] { return board.boot_restarts() > restarts; }));
    std::this_thread::sleep_for(REPLY_TAKEN);
    ticks_.burst(FW_RESET_DELAY_TICKS);
}
