#pragma once
// The simulated RS-485 line: a pseudo-terminal whose other end is linked at
// the board's device path inside an install root, and the Modbus RTU slaves
// on it. One thread reads the controller's frames (an RTU frame ends with a
// silence), hands each to the slave of its address and writes the slave's
// reply back; between frames it advances the slaves' models.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace simbus {

using Bytes = std::vector<std::uint8_t>;

// A reply and how long the slave takes before it starts sending it.
struct Reply {
    Bytes bytes;
    std::chrono::milliseconds delay{0};
};

// One slave on the line. Calls come from the line's thread only.
class Slave {
public:
    virtual ~Slave() = default;
    virtual std::uint8_t address() const = 0;
    // The answer to a frame addressed to this slave, or silence.
    virtual std::optional<Reply> handle(const Bytes& frame) = 0;
    // Time passes in the slave's world.
    virtual void advance(std::chrono::duration<double> elapsed) = 0;
};

class Line {
public:
    // Makes the pseudo-terminal and links its device end at `link` (a host
    // path, e.g. <root>/dev/ttySTM2, replaced if present).
    explicit Line(std::string link);
    ~Line();
    Line(const Line&) = delete;
    Line& operator=(const Line&) = delete;

    // Slaves are attached before start().
    void attach(std::shared_ptr<Slave> slave);
    void start();
    void stop();

    const std::string& link() const { return link_; }
    // Frames the controller sent to an address so far.
    int frames_to(std::uint8_t address) const;

private:
    void run();
    Bytes next_frame();
    void dispatch(const Bytes& frame);

    std::string link_;
    int master_ = -1;
    int device_ = -1;  // kept open so the line survives the controller closing its end
    int wake_ = -1;
    std::vector<std::shared_ptr<Slave>> slaves_;
    mutable std::mutex count_lock_;
    std::vector<int> frames_;  // guarded by count_lock_, by address
    std::atomic<bool> stopping_{false};
    std::thread thread_;
    std::chrono::steady_clock::time_point last_advance_{};
};

// A write-only console port: a pseudo-terminal linked at `link` whose output
// is read and dropped.
class Console {
public:
    explicit Console(std::string link);
    ~Console();
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

private:
    std::string link_;
    int master_ = -1;
    int device_ = -1;
    int wake_ = -1;
    std::thread thread_;
};

}  // namespace simbus
