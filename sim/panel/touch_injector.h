#pragma once
// Writes touches into the controller's touch FIFO (<root>/dev/input/event0)
// as a multi-touch panel reports them: slot, tracking id, position, touch key
// and a report per change.

#include <string>

class TouchInjector {
public:
    // Makes the FIFO when it does not exist yet.
    explicit TouchInjector(std::string fifo_path);
    ~TouchInjector();
    TouchInjector(const TouchInjector&) = delete;
    TouchInjector& operator=(const TouchInjector&) = delete;

    // Panel coordinates, 0..1023 x 0..599. False when the FIFO cannot be written.
    bool press(int x, int y);
    bool move(int x, int y);
    bool release();

private:
    bool open_fifo();
    bool write_events(const int (*events)[3], int count);

    std::string path_;
    int fd_ = -1;
    int tracking_id_ = 0;
};
