/*
 * Plays the far end of two serial ports through pseudo-terminals: the controller opens the linked
 * device end, and the code here works on the master end. The thread of Line gathers bytes until
 * the line falls silent, passes the frame to the slave with that address, writes the reply and
 * then lets the models catch up. It reads the slave list without a lock, so the list must be
 * complete before start(). Console has a thread that discards its input. Both threads sleep in
 * poll and are woken through an eventfd to stop.
 */
#include "modbus/modbus_line.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>

namespace simbus {

namespace {

// An RTU frame ends with 3.5 characters of silence; above 19200 baud the
// usual fixed 1.75 ms, rounded up for a pseudo-terminal.
constexpr int FRAME_GAP_MS = 2;
// How often the slaves' models advance while the line is quiet.
constexpr int MODEL_STEP_MS = 10;
constexpr std::size_t MAX_FRAME = 512;

struct Pty {
    int master;
    int device;
};

// A pseudo-terminal in raw mode, its device end linked at `link`.
Pty open_pty(const std::string& link)
{
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0)
        throw std::runtime_error("no pseudo-terminal");
    const char* name = ::ptsname(master);
    const int device = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    // Without raw mode the terminal layer would echo the controller's bytes and translate some of
    // them, such as 0x0D, which breaks binary frames.
    termios t{};
    ::tcgetattr(device, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(device, TCSANOW, &t);
    ::fcntl(master, F_SETFL, O_NONBLOCK);
    std::filesystem::create_directories(std::filesystem::path(link).parent_path());
    std::error_code ec;
    // A missing link is no error here, but create_symlink throws if the name is still taken.
    std::filesystem::remove(link, ec);
    std::filesystem::create_symlink(name, link);
    return {master, device};
}

// Nothing reads the eventfd back, so it stays readable: a thread that is busy now still finds the
// wake-up at its next poll.
void wake(int fd)
{
    const std::uint64_t one = 1;
    if (::write(fd, &one, sizeof one) < 0) {
        // A pending wake-up is enough.
    }
}

void write_all(int fd, const Bytes& b)
{
    std::size_t done = 0;
    while (done < b.size()) {
        const ssize_t n = ::write(fd, b.data() + done, b.size() - done);
        if (n > 0) {
            // The master end does not block, so a write may take part of the reply or fail with
            // EAGAIN when the buffer is full; the rest follows once there is room.
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EAGAIN) {
            pollfd p{fd, POLLOUT, 0};
            ::poll(&p, 1, 10);
        } else {
            return;
        }
    }
}

}  // namespace

// One counter for each value of the address byte, so dispatch() can index without a range check.
Line::Line(std::string link) : link_(std::move(link)), frames_(256, 0)
{
    const Pty pty = open_pty(link_);
    master_ = pty.master;
    device_ = pty.device;
    wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

Line::~Line()
{
    // The thread must have ended before the descriptors it polls are closed.
    stop();
    std::error_code ec;
    std::filesystem::remove(link_, ec);
    ::close(wake_);
    ::close(device_);
    ::close(master_);
}

void Line::attach(std::shared_ptr<Slave> slave) { slaves_.push_back(std::move(slave)); }

void Line::start()
{
    last_advance_ = std::chrono::steady_clock::now();
    thread_ = std::thread([this] { run(); });
}

void Line::stop()
{
    // Lets the destructor call this on a line that was not started or is already stopped.
    if (!thread_.joinable())
        return;
    // Set before the wake-up so that the woken thread sees it. It is not cleared again, so a
    // stopped line cannot be restarted.
    stopping_.store(true);
    wake(wake_);
    thread_.join();
}

int Line::frames_to(std::uint8_t address) const
{
    std::lock_guard lock(count_lock_);
    return frames_[address];
}

void Line::run()
{
    while (!stopping_.load()) {
        const Bytes frame = next_frame();
        if (!frame.empty())
            dispatch(frame);
        const auto now = std::chrono::steady_clock::now();
        // The measured time, not the nominal step: if a late reply held the thread for 35 ms, the
        // models advance by 0.035 s at once.
        const std::chrono::duration<double> elapsed = now - last_advance_;
        if (elapsed >= std::chrono::milliseconds(MODEL_STEP_MS)) {
            last_advance_ = now;
            for (auto& s : slaves_)
                s->advance(elapsed);
        }
    }
}

// The bytes up to the next silence, or nothing when the line stayed quiet
// for a model step.
Bytes Line::next_frame()
{
    Bytes frame;
    int timeout = MODEL_STEP_MS;
    for (;;) {
        pollfd fds[2] = {{master_, POLLIN, 0}, {wake_, POLLIN, 0}};
        if (::poll(fds, 2, timeout) <= 0 || (fds[1].revents & POLLIN) != 0)
            return frame;
        std::uint8_t buf[256];
        const ssize_t n = ::read(master_, buf, sizeof buf);
        if (n <= 0)
            return frame;
        // Checked before adding, so a frame can grow from 511 to 767 bytes. Beyond that, bytes are
        // still read but dropped, so endless input cannot fill the memory.
        if (frame.size() < MAX_FRAME)
            frame.insert(frame.end(), buf, buf + n);
        // The first byte may take a whole model step to come; after it, the short gap marks the
        // end of the frame.
        timeout = FRAME_GAP_MS;
    }
}

void Line::dispatch(const Bytes& frame)
{
    {
        std::lock_guard lock(count_lock_);
        // Counted before a slave is looked for, so frames to absent or silent slaves count too.
        ++frames_[frame[0]];
    }
    for (auto& s : slaves_) {
        if (s->address() != frame[0])
            continue;
        const std::optional<Reply> reply = s->handle(frame);
        if (!reply)
            return;
        // Waiting on the eventfd lets stop() cut the delay short. Meanwhile the whole line waits,
        // models included.
        if (reply->delay.count() > 0) {
            pollfd p{wake_, POLLIN, 0};
            ::poll(&p, 1, static_cast<int>(reply->delay.count()));
        }
        write_all(master_, reply->bytes);
        return;
    }
}

Console::Console(std::string link) : link_(std::move(link))
{
    const Pty pty = open_pty(link_);
    master_ = pty.master;
    device_ = pty.device;
    wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    thread_ = std::thread([this] {
        for (;;) {
            pollfd fds[2] = {{master_, POLLIN, 0}, {wake_, POLLIN, 0}};
            // Waits without a limit. Reading keeps the terminal's buffer from filling up and
            // blocking the controller's writes.
            if (::poll(fds, 2, -1) < 0 || (fds[1].revents & POLLIN) != 0)
                return;
            std::uint8_t buf[256];
            if (::read(master_, buf, sizeof buf) < 0 && errno != EAGAIN)
                return;
        }
    });
}

Console::~Console()
{
    wake(wake_);
    thread_.join();
    std::error_code ec;
    std::filesystem::remove(link_, ec);
    ::close(wake_);
    ::close(device_);
    ::close(master_);
}

}  // namespace simbus
