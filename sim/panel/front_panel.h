#pragma once
// The simulated fryer's front panel for people: a small web page served on
// 127.0.0.1 that shows the controller's screen and turns mouse presses on it
// into touches.
//
//   GET  /            the page
//   GET  /screen.png  the current screen (1024x600), shaded by the backlight;
//                     ?seen=N: no content (204) while picture N (the
//                     X-Picture header) is still the screen
//   POST /press?x=X&y=Y, /move?x=X&y=Y, /release   touches in panel pixels
//   GET  /pan, POST /pan?out=0|1   the filter pan's switch ("in" or "out"),
//                                  where the fryer has a filter board
//   POST /power       the fryer's power switch, off and on again, where the
//                     page is given one

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class TouchInjector;

class FrontPanel {
public:
    // root: the controller's install root. port 0 picks a free port.
    FrontPanel(std::string root, std::uint16_t port);
    ~FrontPanel();
    FrontPanel(const FrontPanel&) = delete;
    FrontPanel& operator=(const FrontPanel&) = delete;

    // The filter pan's switch, for the page's pull and put-back control: where
    // the pan is (true: out) and how to move it. Given before start(); without
    // it the page has no such control.
    struct FilterPan {
        std::function<bool()> is_out;
        std::function<void(bool out)> set_out;
    };
    void set_filter_pan(FilterPan pan) { pan_ = std::move(pan); }

    // The fryer's power switch, for the page's off-and-on control: false
    // when the board did not come back. Given before start(); without it the
    // page has no such control.
    void set_power_cycle(std::function<bool()> cycle) { power_cycle_ = std::move(cycle); }

    // How long a client may take to send its whole request (a few seconds by
    // default); given before start().
    void set_request_deadline(std::chrono::milliseconds deadline) { request_deadline_ = deadline; }

    // Starts serving; false when the port cannot be bound.
    bool start();
    void stop();
    std::uint16_t port() const { return port_; }
    std::string url() const;

private:
    void serve();
    // Hands a whole request to a thread of its own, or answers busy.
    void answer(int client, std::string request);
    void handle(int client, const std::string& request);

    std::string root_;
    std::uint16_t port_;
    int listen_fd_ = -1;
    int wake_[2] = {-1, -1};
    std::thread thread_;
    TouchInjector* touch_ = nullptr;
    FilterPan pan_;
    std::function<bool()> power_cycle_;
    std::chrono::milliseconds request_deadline_{3000};
    std::mutex touch_lock_;  // the touches of concurrent requests, one at a time
    std::mutex power_lock_;  // one power cycle at a time
    // The last picture served, encoded once for every page that asks while
    // the screen stays the same; numbered so that a page can name the one
    // it shows.
    struct Picture {
        std::vector<std::uint8_t> frame;
        unsigned shade = 0;
        std::vector<std::uint8_t> png;
        unsigned number = 0;
    };
    std::mutex picture_lock_;
    std::shared_ptr<const Picture> picture_;  // guarded by picture_lock_
    // Each request is answered by a thread of its own, so that a slow
    // picture never holds up a touch.
    std::mutex clients_lock_;
    std::condition_variable clients_done_;
    int clients_ = 0;  // guarded by clients_lock_
};
