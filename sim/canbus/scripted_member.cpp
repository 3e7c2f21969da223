/*
 * Plays a bus member that records the frames it receives and sends prepared replies. start()
 * connects and runs loop() in a thread, while callers add answers, look at the received frames or
 * wait for a condition from their own threads. lock_ guards the received frames and the answers,
 * and send_lock_ the sending. stop() ends the thread before it closes the connection, so the loop
 * does not use a closed one.
 */
#include "canbus/scripted_member.h"

#include <algorithm>
#include <chrono>
#include <iterator>

namespace {

// The longest single wait of the loop, and so about how long a stop can go unnoticed on a quiet
// bus.
constexpr int kReceiveMs = 50;

// An empty prefix matches every frame. The size test comes first, so a prefix longer than the
// frame is refused before any bytes are compared.
bool starts_with(const can_frame& f, const std::vector<std::uint8_t>& prefix)
{
    return prefix.size() <= f.can_dlc && std::equal(prefix.begin(), prefix.end(), f.data);
}

}  // namespace

ScriptedBusMember::~ScriptedBusMember() { stop(); }

bool ScriptedBusMember::start(const std::string& bus_path)
{
    if (thread_.joinable())
        return true;
    if (!member_.connect(bus_path))
        return false;
    stop_.store(false);
    thread_ = std::thread([this] { loop(); });
    return true;
}

void ScriptedBusMember::stop()
{
    stop_.store(true);
    if (thread_.joinable())
        thread_.join();
    member_.close();
}

void ScriptedBusMember::loop()
{
    while (!stop_.load()) {
        can_frame f{};
        if (!member_.receive(f, kReceiveMs)) {
            if (!member_.connected())
                return;
            continue;
        }
        std::vector<can_frame> replies;
        {
            // Replies are only collected under the lock. They are sent and the handler is called
            // after its release, so the handler can use received() or answer(), which take the
            // lock themselves. Every matching answer adds its replies, in the order the answers
            // were added.
            std::lock_guard lock(lock_);
            received_.push_back(f);
            for (const Answer& a : answers_)
                if (a.id == frame_id(f) && starts_with(f, a.prefix))
                    replies.insert(replies.end(), a.replies.begin(), a.replies.end());
        }
        changed_.notify_all();
        for (const can_frame& r : replies)
            send(r);
        if (handler_)
            handler_(f);
    }
}

bool ScriptedBusMember::send(const can_frame& frame)
{
    std::lock_guard lock(send_lock_);
    return member_.send(frame);
}

bool ScriptedBusMember::send(std::uint32_t id, std::span<const std::uint8_t> data)
{
    return send(can_frame_make(id, data));
}

bool ScriptedBusMember::send(std::uint32_t id, std::initializer_list<std::uint8_t> data)
{
    return send(can_frame_make(id, data));
}

void ScriptedBusMember::answer(std::uint32_t id, std::vector<std::uint8_t> prefix, std::vector<can_frame> replies)
{
    std::lock_guard lock(lock_);
    answers_.push_back({id, std::move(prefix), std::move(replies)});
}

void ScriptedBusMember::clear_answers()
{
    std::lock_guard lock(lock_);
    answers_.clear();
}

std::vector<can_frame> ScriptedBusMember::received() const
{
    std::lock_guard lock(lock_);
    return received_;
}

std::vector<can_frame> ScriptedBusMember::received(std::uint32_t id) const
{
    std::lock_guard lock(lock_);
    std::vector<can_frame> out;
    std::copy_if(received_.begin(), received_.end(), std::back_inserter(out),
                 [id](const can_frame& f) { return frame_id(f) == id; });
    return out;
}

std::size_t ScriptedBusMember::count(std::uint32_t id) const
{
    std::lock_guard lock(lock_);
    return static_cast<std::size_t>(std::count_if(received_.begin(), received_.end(),
                                                  [id](const can_frame& f) { return frame_id(f) == id; }));
}

void ScriptedBusMember::clear_received()
{
    std::lock_guard lock(lock_);
    received_.clear();
}

// The condition runs without the lock, because count() and received() take it. A notification
// between the check and the wait would go unseen, so each wait is capped at 50 ms: on a quiet bus
// 120 ms is split into about 50, 50 and 20. A last check follows the deadline.
bool ScriptedBusMember::wait(const std::function<bool()>& cond, int timeout_ms) const
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        if (cond())
            return true;
        std::unique_lock lock(lock_);
        if (changed_.wait_until(lock, std::min(deadline, std::chrono::steady_clock::now() +
                                                             std::chrono::milliseconds(kReceiveMs))) ==
                std::cv_status::timeout &&
            std::chrono::steady_clock::now() >= deadline) {
            lock.unlock();
            return cond();
        }
    }
}

bool ScriptedBusMember::wait_count(std::uint32_t id, std::size_t n, int timeout_ms) const
{
    return wait([&] { return count(id) >= n; }, timeout_ms);
}
