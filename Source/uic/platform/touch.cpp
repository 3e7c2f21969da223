// Touch panel input.

#include "platform/touch.h"

#include "gui/gui.h"
#include "platform/install_root.h"
#include "platform/os_layer.h"
#include "platform/tasks.h"
#include "platform/trace.h"
#include "screens/settings/manager/screen_saver.h"

#include <linux/input.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

constexpr const char* kDevice = "/dev/input/event0";
constexpr int kReadTries = 6;
constexpr int kRawXSize = 1024;
constexpr int kRawYSize = 600;

// ---------------------------------------------------------------- device queries
int dev_version(int fd, int* out) { return ioctl(fd, EVIOCGVERSION, out); }
int dev_bits(int fd, unsigned type, std::uint8_t* bits, unsigned size) { return ioctl(fd, EVIOCGBIT(type, size), bits); }
int dev_name(int fd, char* out, unsigned size) { return ioctl(fd, EVIOCGNAME(size), out); }
// On a failed ioctl both ends come back as 0 from the zeroed struct, so callers must look at the
// result before using them.
int dev_range(int fd, unsigned axis, std::int32_t* min, std::int32_t* max)
{
    input_absinfo info{};
    const int rc = ioctl(fd, EVIOCGABS(axis), &info);
    *min = info.minimum;
    *max = info.maximum;
    return rc;
}
constexpr TouchDeviceOps kDeviceOps{dev_version, dev_bits, dev_name, dev_range};

// The host's FIFO stands for a multi-touch panel with slots.
void set_bit(std::uint8_t* bits, unsigned size, unsigned bit)
{
    // A bit beyond the caller's buffer is dropped instead of written past its end.
    if (bit / 8 < size) bits[bit / 8] = static_cast<std::uint8_t>(bits[bit / 8] | (1u << (bit % 8)));
}
int fifo_version(int, int* out)
{
    *out = EV_VERSION;
    return 0;
}
// Answers like EVIOCGBIT: type 0 lists the event types, any other type lists that type's codes.
// Reporting slots and tracking ids keeps touch_init from choosing the type A decoding, and
// reporting EV_SYN selects read_sample_syn.
int fifo_bits(int, unsigned type, std::uint8_t* bits, unsigned size)
{
    std::memset(bits, 0, size);
    if (type == 0) {
        for (unsigned b : {EV_SYN, EV_KEY, EV_ABS}) set_bit(bits, size, b);
    } else if (type == EV_ABS) {
        for (unsigned b : {ABS_X, ABS_Y, ABS_MT_SLOT, ABS_MT_POSITION_X, ABS_MT_POSITION_Y, ABS_MT_TRACKING_ID}) {
            set_bit(bits, size, b);
        }
    } else if (type == EV_KEY) {
        set_bit(bits, size, BTN_TOUCH);
    }
    return static_cast<int>(size);
}
int fifo_name(int, char* out, unsigned size)
{
    std::snprintf(out, size, "%s", "touch panel stand-in");
    return static_cast<int>(std::strlen(out) + 1);
}
// With no range query, read_ranges leaves the default ends of 0..1023 and 0..599 in place.
constexpr TouchDeviceOps kFifoOps{fifo_version, fifo_bits, fifo_name, nullptr};

const TouchDeviceOps* g_ops_override = nullptr;

// Bits are packed lowest first, so code 53 is bit 5 of byte 6. There is no bounds check: the
// arrays in touch_init are sized from the highest code of their kind, such as ABS_MAX / 8 + 1.
bool has_bit(const std::uint8_t* bits, unsigned bit) { return (bits[bit / 8] >> (bit % 8)) & 1u; }

void report(const char* text) { std::fputs(text, stderr); }

// ---------------------------------------------------------------- state
struct Reader {
    int fd = -1;
    TouchDeviceInfo info{false, false, false, 0, "Unknown", 0, kRawXSize - 1, 0, kRawYSize - 1};
    // Raw state of the sample being built.
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t pressure = 0;
    // Set by a lifted button or an empty type A report, and held until SYN_REPORT turns it into a
    // release sample.
    bool released = false;
    // 0 for devices that are not type A. Otherwise 1 means no position since the last
    // SYN_MT_REPORT, and each position event adds 1.
    int type_a = 0;
    // Partial event of a device without EV_SYN.
    std::array<std::uint8_t, sizeof(input_event)> partial{};
    std::size_t partial_len = 0;
    // Handing on.
    std::uint8_t prev_pressed = 0;
    // Position of the last press, reused for the release because a release sample may carry no
    // usable coordinates.
    std::int16_t last_x = 0;
    std::int16_t last_y = 0;
};
Reader g_reader;  // touch task only (and touch_init before it starts)
std::atomic<std::uint8_t> g_wakeup_pending{0};

struct Sample {
    int x;
    int y;
    std::uint8_t pressed;
};

// The pressed byte of a pressure: any pressure counts as pressed, whatever
// its low byte.
std::uint8_t pressed_of(std::int32_t pressure)
{
    if (pressure <= 0) return 0;
    // A plain cast would turn a pressure of 256 into 0, a release; it becomes 255 instead.
    return pressure > 0xFF ? 0xFF : static_cast<std::uint8_t>(pressure);
}

// A raw coordinate is the device's: one outside the range it reports (a
// faulty or hostile device) is taken as the nearest end of that range, so
// scaling it can neither overflow nor land far off the screen.
std::int32_t clamp_x(std::int32_t x) { return std::clamp(x, g_reader.info.x_min, g_reader.info.x_max); }
std::int32_t clamp_y(std::int32_t y) { return std::clamp(y, g_reader.info.y_min, g_reader.info.y_max); }
int scaled(std::int32_t raw, int screen, int panel)
{
    // The product is formed in 64 bits and the division cuts the fraction: with an 800 pixel
    // screen, raw 1023 of 1024 gives 799, the last column.
    return static_cast<int>(std::int64_t{raw} * screen / panel);
}

// Passes a sample on only when its pressed byte differs from the previous one, so movement at an
// unchanged pressure goes no further. The comparison is by value: a step from 40 to 41 passes as
// well as a press or release.
void hand_on(Sample s)
{
    Reader& r = g_reader;
    if (s.pressed == r.prev_pressed) return;
    if (s.pressed != 0) {
        r.last_x = static_cast<std::int16_t>(s.x);
        r.last_y = static_cast<std::int16_t>(s.y);
    } else {
        s.x = r.last_x;
        s.y = r.last_y;
        // The screen saver is restarted on release only once the active objects run; before that
        // the release still goes on below.
        if (g_framework_started.load() != 0) gScreenSaver_WakeAndRestart();
    }
    // A pending wake-up uses up exactly one change: it goes to the screen saver instead of the
    // GUI, and clearing the flag lets the next change through.
    if (g_wakeup_pending.load() != 0) {
        gScreenSaver_WakeAndRestart();
        g_wakeup_pending.store(0);
    } else {
        GUI_PID_STATE state;
        state.x = s.x;
        state.y = s.y;
        state.Pressed = s.pressed;
        state.Layer = 0;
        GUI_PID_StoreState(&state);
    }
    // Updated for a swallowed press too; otherwise the next sample of the same touch would look
    // like a new press and reach the GUI.
    r.prev_pressed = s.pressed;
}

// Devices with EV_SYN: true when ev completes a sample.
bool decode_syn(const input_event& ev, Sample& out)
{
    Reader& r = g_reader;
    switch (ev.type) {
    case EV_KEY:
        if (ev.code == BTN_TOUCH || ev.code == BTN_LEFT) {
            // Gives a device without pressure events a pressure of 1 while touched. A press that
            // follows a release inside the same report also cancels the release.
            r.pressure = ev.value != 0 ? 1 : 0;
            r.released = ev.value == 0;
        }
        return false;
    case EV_ABS:
        switch (ev.code) {
        case ABS_X:
            r.x = ev.value;
            break;
        case ABS_Y:
            r.y = ev.value;
            break;
        case ABS_PRESSURE:
        case ABS_MT_PRESSURE:
            r.pressure = ev.value;
            break;
        case ABS_MT_TOUCH_MAJOR:
            // A contact of zero width counts as lifted; other widths say nothing about pressure
            // and are ignored.
            if (ev.value == 0) r.pressure = 0;
            break;
        case ABS_MT_POSITION_X:
            r.x = ev.value;
            if (r.type_a != 0) ++r.type_a;
            break;
        case ABS_MT_POSITION_Y:
            r.y = ev.value;
            if (r.type_a != 0) ++r.type_a;
            break;
        case ABS_MT_TRACKING_ID:
            // Tracking id -1 is the protocol's sign that the contact in a slot has ended.
            if (ev.value == -1) r.pressure = 0;
            break;
        default:
            break;
        }
        return false;
    case EV_SYN:
        if (ev.code == SYN_MT_REPORT) {
            // A type A device ends each contact with SYN_MT_REPORT. Still at 1 means no position
            // came before it, so no finger is down; after x and y the count is 3 and goes back to
            // 1 for the next contact.
            if (r.type_a == 1) {
                r.released = true;
            } else if (r.type_a != 0) {
                r.type_a = 1;
            }
            return false;
        }
        if (ev.code != SYN_REPORT) return false;
        if (r.released) {
            // The zero coordinates are placeholders: hand_on puts the last press position in their
            // place.
            out = Sample{0, 0, 0};
        } else {
            out = Sample{scaled(clamp_x(r.x), GUI_XSIZE, kRawXSize), scaled(clamp_y(r.y), GUI_YSIZE, kRawYSize),
                         pressed_of(r.pressure)};
        }
        r.released = false;
        return true;
    default:
        return false;
    }
}

// Devices without EV_SYN: coordinates as the device reports them.
bool decode_plain(const input_event& ev, Sample& out)
{
    Reader& r = g_reader;
    switch (ev.type) {
    case EV_ABS:
        if (ev.code == ABS_X) {
            if (ev.value == 0) {
                report("tslib: dropped x = 0\n");
                return false;
            }
            r.x = ev.value;
        } else if (ev.code == ABS_Y) {
            if (ev.value == 0) {
                report("tslib: dropped y = 0\n");
                return false;
            }
            r.y = ev.value;
        } else if (ev.code == ABS_PRESSURE) {
            r.pressure = ev.value;
        } else {
            return false;
        }
        out = Sample{clamp_x(r.x), clamp_y(r.y), pressed_of(r.pressure)};
        return true;
    case EV_KEY:
        // Only the release is taken from the button; a press shows through ABS_PRESSURE.
        if ((ev.code == BTN_TOUCH || ev.code == BTN_LEFT) && ev.value == 0) {
            r.pressure = 0;
            out = Sample{clamp_x(r.x), clamp_y(r.y), 0};
            return true;
        }
        return false;
    default: {
        char text[64];
        std::snprintf(text, sizeof text, "tslib: Unknown event type %d\n", ev.type);
        report(text);
        return false;
    }
    }
}

// Blocks until one report is complete. Position and pressure stay in g_reader after a failed read,
// but a half-seen release is forgotten so that it cannot end the next report as a release.
bool read_sample_syn()
{
    Reader& r = g_reader;
    for (;;) {
        input_event ev{};
        ssize_t n = 0;
        int tries = 0;
        do {
            // An interrupted read is repeated, up to six reads for each event, before the sample
            // is given up.
            n = read(r.fd, &ev, sizeof ev);
        } while (n < 0 && errno == EINTR && ++tries < kReadTries);
        // Compared as signed, because a failed read returns -1. A short read is treated as a
        // failure here, whereas read_sample_plain collects the pieces.
        if (n != static_cast<ssize_t>(sizeof ev)) {
            r.released = false;
            return false;
        }
        Sample s{};
        if (decode_syn(ev, s)) {
            hand_on(s);
            return true;
        }
    }
}

bool read_sample_plain()
{
    Reader& r = g_reader;
    for (;;) {
        // Reads only what the current event still lacks: if a 24-byte event arrives as 10 bytes,
        // the next read asks for 14.
        const ssize_t n = read(r.fd, r.partial.data() + r.partial_len, r.partial.size() - r.partial_len);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            r.partial_len = 0;
            r.pressure = 0;
            // A device that ends or fails cannot report the finger lifting, so a release is made
            // up to avoid leaving the GUI pressed. hand_on drops it when nothing was pressed.
            hand_on(Sample{clamp_x(r.x), clamp_y(r.y), 0});
            return false;
        }
        r.partial_len += static_cast<std::size_t>(n);
        if (r.partial_len < r.partial.size()) continue;
        r.partial_len = 0;
        input_event ev{};
        // Copied because the byte buffer need not be aligned for an input_event.
        std::memcpy(&ev, r.partial.data(), sizeof ev);
        Sample s{};
        if (decode_plain(ev, s)) {
            hand_on(s);
            return true;
        }
    }
}

// The ranges of the axes the samples take their coordinates from; an axis
// that reports none, or an empty one, keeps the panel's.
void read_ranges(const TouchDeviceOps& ops, int fd, TouchDeviceInfo& info)
{
    if (ops.range == nullptr) return;
    const auto read_axis = [&](unsigned axis, std::int32_t& lo, std::int32_t& hi) {
        std::int32_t min = 0;
        std::int32_t max = 0;
        if (ops.range(fd, axis, &min, &max) >= 0 && min < max) {
            lo = min;
            hi = max;
        }
    };
    // A multi-touch device is asked about its MT axes, so info.multitouch must be settled before
    // this call.
    read_axis(info.multitouch ? ABS_MT_POSITION_X : ABS_X, info.x_min, info.x_max);
    read_axis(info.multitouch ? ABS_MT_POSITION_Y : ABS_Y, info.y_min, info.y_max);
}

}  // namespace

int touch_init()
{
    // Closes an earlier device and restores the defaults, so a repeated call inherits no ranges,
    // flags or pending wake-up.
    touch_close();
    const RootPath path(kDevice);
    struct stat st {};
    // A FIFO is opened for writing too, so that it never reads as ended.
    const bool fifo = stat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
    const int fd = open(path.c_str(), (fifo ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    if (fd < 0) {
        UIC_TRACE("%s is not a vaild device\n", kDevice);
        return 0;
    }
    // An installed override wins over the kind of the file; it is looked up here only, so a change
    // takes effect at the next touch_init.
    const TouchDeviceOps& ops = g_ops_override != nullptr ? *g_ops_override : (fifo ? kFifoOps : kDeviceOps);
    TouchDeviceInfo& info = g_reader.info;
    std::array<std::uint8_t, EV_MAX / 8 + 1> evbit{};
    std::array<std::uint8_t, ABS_MAX / 8 + 1> absbit{};
    std::array<std::uint8_t, KEY_MAX / 8 + 1> keybit{};
    int version = 0;
    // The capability checks only report; the result depends on the name.
    [&] {
        if (ops.version(fd, &version) < 0) {
            report("tslib: Selected device is not a Linux input event device\n");
            return;
        }
        if (version < EV_VERSION) {
            report("tslib: Warning: Selected device uses a different version of the event protocol than tslib was "
                   "compiled for\n");
        }
        if (ops.bits(fd, 0, evbit.data(), evbit.size()) < 0 || !has_bit(evbit.data(), EV_ABS)) {
            report("tslib: Selected device is not a touchscreen (must support ABS event type)\n");
            return;
        }
        const bool abs_ok = ops.bits(fd, EV_ABS, absbit.data(), absbit.size()) >= 0;
        info.multitouch =
            abs_ok && has_bit(absbit.data(), ABS_MT_POSITION_X) && has_bit(absbit.data(), ABS_MT_POSITION_Y);
        if ((!abs_ok || !has_bit(absbit.data(), ABS_X) || !has_bit(absbit.data(), ABS_Y)) && !info.multitouch) {
            report("tslib: Selected device is not a touchscreen (must support ABS_X/Y or ABS_MT_POSITION_X/Y "
                   "events)\n");
            return;
        }
        if (has_bit(evbit.data(), EV_KEY)) {
            if (ops.bits(fd, EV_KEY, keybit.data(), keybit.size()) < 0) {
                report("tslib: ioctl EVIOCGBIT error)\n");
                return;
            }
            // A multi-touch device may lack both buttons, since its contacts can end through
            // tracking ids, touch width or empty reports.
            if (!has_bit(keybit.data(), BTN_TOUCH) && !has_bit(keybit.data(), BTN_LEFT) && !info.multitouch) {
                report("tslib: Selected device is not a touchscreen (missing BTN_TOUCH or BTN_LEFT)\n");
                return;
            }
        }
        info.uses_syn = has_bit(evbit.data(), EV_SYN);
        info.no_pressure = info.multitouch ? !has_bit(absbit.data(), ABS_MT_PRESSURE) : !has_bit(absbit.data(), ABS_PRESSURE);
        if (ops.bits(fd, 0, evbit.data(), evbit.size()) < 0) report("tslib: ioctl error\n");
        if (info.multitouch && !has_bit(absbit.data(), ABS_MT_SLOT) && !has_bit(absbit.data(), ABS_MT_TRACKING_ID)) {
            // With neither slots nor tracking ids the device sends its contacts by the type A
            // protocol; 1 starts the count that decode_syn keeps.
            info.type_a = 1;
        }
        if (info.multitouch && !info.uses_syn) report("tslib: Unsupported multitouch device (missing EV_SYN)\n");
    }();
    read_ranges(ops, fd, info);
    // The decoder changes its own copy, while info keeps what was found.
    g_reader.type_a = info.type_a;
    if (ops.name(fd, info.name, sizeof info.name) < 0) {
        std::snprintf(info.name, sizeof info.name, "%s", "Unknown");
        UIC_TRACE("\nCan't get name of tochscreen\n");
        close(fd);
        return 0;
    }
    // The ioctl copies at most the given size, so a longer name can arrive without its terminator.
    info.name[sizeof info.name - 1] = '\0';
    // Stored last: until then fd is -1 and touch_read_sample refuses to read.
    g_reader.fd = fd;
    return 1;
}

bool touch_read_sample()
{
    if (g_reader.fd < 0) return false;
    return g_reader.info.uses_syn ? read_sample_syn() : read_sample_plain();
}

void touch_task()
{
    for (;;) {
        // Without an open device the task sleeps between looks instead of spinning.
        if (g_reader.fd < 0) {
            os_dly_wait(1000);
            continue;
        }
        touch_read_sample();
    }
}

void touch_set_wakeup_pending() { g_wakeup_pending.store(1); }

void touch_close()
{
    // The descriptor must be closed before the assignment, which overwrites it with -1. The query
    // override is left as it is.
    if (g_reader.fd >= 0) close(g_reader.fd);
    g_reader = Reader{};
    g_wakeup_pending.store(0);
}

// Only the pointer is kept, so the table must live as long as it is installed.
void touch_set_device_ops(const TouchDeviceOps* ops) { g_ops_override = ops; }

TouchDeviceInfo touch_device_info() { return g_reader.info; }
