/*
 * Sends touches as batches of Linux input events through a FIFO that the constructor makes if
 * nothing is at its path. Press, move and release each build a list of type, code and value
 * triples ending in SYN_REPORT; write_events stamps the list and writes it as one batch. The
 * descriptor opens at the first write and stays open until destruction.
 */
#include "touch_injector.h"

#include "platform/fd_io.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <linux/input.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>
#include <vector>

TouchInjector::TouchInjector(std::string fifo_path) : path_(std::move(fifo_path))
{
    struct stat st{};
    if (::stat(path_.c_str(), &st) != 0)
        ::mkfifo(path_.c_str(), 0666);
}

TouchInjector::~TouchInjector()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool TouchInjector::open_fifo()
{
    if (fd_ >= 0)
        return true;
    // Read-write so that opening never waits for a reader and a restarted
    // controller finds the events still queued.
    fd_ = ::open(path_.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    return fd_ >= 0;
}

bool TouchInjector::write_events(const int (*events)[3], int count)
{
    if (!open_fifo())
        return false;
    std::vector<input_event> batch(static_cast<std::size_t>(count));
    timeval now{};
    ::gettimeofday(&now, nullptr);
    for (int i = 0; i < count; ++i) {
        input_event& ev = batch[static_cast<std::size_t>(i)];
        ev.time = now;
        ev.type = static_cast<__u16>(events[i][0]);
        ev.code = static_cast<__u16>(events[i][1]);
        ev.value = events[i][2];
    }
    return write_all(fd_, batch.data(), batch.size() * sizeof(input_event));
}

bool TouchInjector::press(int x, int y)
{
    // Points off the panel land on its edge: x = 1500 becomes 1023.
    x = std::clamp(x, 0, 1023);
    y = std::clamp(y, 0, 599);
    // The counter goes up before use, so the first touch has tracking id 1 and the next 2. The
    // slot chosen here stays selected, so move and release need not name it.
    const int events[][3] = {
        {EV_ABS, ABS_MT_SLOT, 0},      {EV_ABS, ABS_MT_TRACKING_ID, ++tracking_id_},
        {EV_ABS, ABS_MT_POSITION_X, x}, {EV_ABS, ABS_MT_POSITION_Y, y},
        {EV_KEY, BTN_TOUCH, 1},         {EV_ABS, ABS_X, x},
        {EV_ABS, ABS_Y, y},             {EV_SYN, SYN_REPORT, 0},
    };
    // The count must match the rows above, since the array's length is lost in the call.
    return write_events(events, 8);
}

bool TouchInjector::move(int x, int y)
{
    x = std::clamp(x, 0, 1023);
    y = std::clamp(y, 0, 599);
    const int events[][3] = {
        {EV_ABS, ABS_MT_POSITION_X, x}, {EV_ABS, ABS_MT_POSITION_Y, y},
        {EV_ABS, ABS_X, x},             {EV_ABS, ABS_Y, y},
        {EV_SYN, SYN_REPORT, 0},
    };
    return write_events(events, 5);
}

bool TouchInjector::release()
{
    // Tracking id -1 ends the contact in the current slot.
    const int events[][3] = {
        {EV_ABS, ABS_MT_TRACKING_ID, -1},
        {EV_KEY, BTN_TOUCH, 0},
        {EV_SYN, SYN_REPORT, 0},
    };
    return write_events(events, 3);
}
