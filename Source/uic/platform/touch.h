#pragma once
// Touch panel input: "/dev/input/event0" read as Linux input events, turned
// into samples in the 800x480 coordinates of the user interface; press and
// release changes go to the GUI kit as pointer states. A touch that only has
// to wake the darkened screen is not handed on.
//
// On a host the device is a FIFO of input events in the install root: the
// capability queries then report a multi-touch panel (see touch.cpp), and
// the reading and decoding run unchanged.

#include <cstdint>

// 1 when the device opened and reported its name, else 0.
int touch_init();
// The touch reader task: never returns.
void touch_task();
// The next touch only wakes the screen.
void touch_set_wakeup_pending();

// Reads events until a sample is complete and hands it on. False when the
// device is not open or a read failed (the sample being built is dropped).
bool touch_read_sample();
// Closes the device and forgets what touch_init found (tests).
void touch_close();

// Capability queries of an input device, in the form of the evdev ioctls:
// each returns the ioctl's result (negative on failure).
struct TouchDeviceOps {
    int (*version)(int fd, int* out);
    int (*bits)(int fd, unsigned type, std::uint8_t* bits, unsigned size);  // type 0: the event types
    int (*name)(int fd, char* out, unsigned size);
    // The range an absolute axis reports (null: the panel's 1024 x 600).
    int (*range)(int fd, unsigned axis, std::int32_t* min, std::int32_t* max) = nullptr;
};
// Replaces the queries (nullptr: chosen from the device kind again).
void touch_set_device_ops(const TouchDeviceOps* ops);

// What touch_init found. Raw coordinates outside the axes' ranges are
// taken as their nearest end before they are scaled.
struct TouchDeviceInfo {
    bool uses_syn;
    bool multitouch;
    bool no_pressure;
    int type_a;
    char name[256];
    std::int32_t x_min, x_max;
    std::int32_t y_min, y_max;
};
TouchDeviceInfo touch_device_info();
