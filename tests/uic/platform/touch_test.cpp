// Touch input: capability checks and event decoding from scripted input
// events written into the panel's FIFO, as the GUI kit then sees them.

#include "platform/touch.h"

#include "gui/gui.h"
#include "platform/tasks.h"
#include "testkit/input_events.h"
#include "testkit/temp_root.h"
#include "testkit/trace_capture.h"

#include <gtest/gtest.h>

#include <linux/input.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <vector>

namespace {

struct Pid {
    // pressed is a number and not a flag: a panel that reports pressure passes its value through,
    // such as 40.
    int x, y, pressed;
    bool operator==(const Pid&) const = default;
};

// Lets a failed comparison print the samples as readable triples.
std::ostream& operator<<(std::ostream& os, const Pid& p) { return os << "(" << p.x << "," << p.y << "," << p.pressed << ")"; }

class TouchTest : public ::testing::Test {
protected:
    // The FIFO takes the place of the panel's device node. The GUI kit's queue outlives a test, so
    // leftovers are removed before the first event.
    void SetUp() override
    {
        root_.mkdir("/dev/input");
        ASSERT_EQ(mkfifo(root_.host("/dev/input/event0").c_str(), 0600), 0);
        drain();
    }
    // The device operations and the framework flag are globals; passing a null pointer puts the
    // built-in operations back for the next test.
    void TearDown() override
    {
        if (writer_ >= 0) close(writer_);
        touch_close();
        touch_set_device_ops(nullptr);
        g_framework_started = 0;
    }
    // The driver has to open the FIFO for reading first: opening a FIFO for writing without
    // blocking fails as long as it has no reader.
    void open_device()
    {
        ASSERT_EQ(touch_init(), 1);
        writer_ = open(root_.host("/dev/input/event0").c_str(), O_WRONLY | O_NONBLOCK);
        ASSERT_GE(writer_, 0);
    }
    void ev(std::uint16_t type, std::uint16_t code, std::int32_t value)
    {
        ASSERT_EQ(write_input_event(writer_, type, code, value), static_cast<ssize_t>(sizeof(input_event)));
    }
    // Ends a report. On a device with EV_SYN one report makes one sample, so a touch down and up
    // needs read_samples(2).
    void syn() { ev(EV_SYN, SYN_REPORT, 0); }
    // The tracking id opens a contact, and its value 7 is arbitrary; touch_up() ends the contact
    // with -1.
    void touch_down(int x, int y)
    {
        ev(EV_ABS, ABS_MT_TRACKING_ID, 7);
        ev(EV_ABS, ABS_MT_POSITION_X, x);
        ev(EV_ABS, ABS_MT_POSITION_Y, y);
        ev(EV_KEY, BTN_TOUCH, 1);
        syn();
    }
    // Sends neither a tracking id nor a key, so the contact simply goes on at the new place.
    void touch_move(int x, int y)
    {
        ev(EV_ABS, ABS_MT_POSITION_X, x);
        ev(EV_ABS, ABS_MT_POSITION_Y, y);
        syn();
    }
    void touch_up()
    {
        ev(EV_ABS, ABS_MT_TRACKING_ID, -1);
        ev(EV_KEY, BTN_TOUCH, 0);
        syn();
    }
    // Reads the samples the written events make.
    static void read_samples(int n)
    {
        for (int i = 0; i < n; ++i) ASSERT_TRUE(touch_read_sample());
    }
    static void drain()
    {
        while (GUI_PID_GetQueuedState(nullptr) != 0) {
        }
    }
    // Takes the entries out as it collects them, so a second call returns just what came in
    // between.
    static std::vector<Pid> queued()
    {
        std::vector<Pid> out;
        GUI_PID_STATE s;
        while (GUI_PID_GetQueuedState(&s) != 0) out.push_back(Pid{s.x, s.y, s.Pressed});
        return out;
    }

    TempRoot root_;
    int writer_ = -1;
};

// A FIFO answers none of the input device queries, so these values are what the driver assumes
// without an answer.
TEST_F(TouchTest, FifoStandsForAMultiTouchPanel)
{
    open_device();
    const TouchDeviceInfo info = touch_device_info();
    EXPECT_TRUE(info.uses_syn);
    EXPECT_TRUE(info.multitouch);
    EXPECT_TRUE(info.no_pressure);
    EXPECT_EQ(info.type_a, 0);
    EXPECT_STRNE(info.name, "Unknown");
}

TEST_F(TouchTest, RawPanelCoordinatesAreScaledToTheScreen)
{
    open_device();
    touch_down(1023, 599);
    touch_up();
    touch_down(512, 300);
    touch_up();
    read_samples(4);
    // x is scaled by 800/1024 and y by 480/600 with the fraction dropped: 1023 gives 799, 599
    // gives 479, and the centre 512, 300 gives 400, 240.
    EXPECT_EQ(queued(), (std::vector<Pid>{{799, 479, 1}, {799, 479, 0}, {400, 240, 1}, {400, 240, 0}}));
}

TEST_F(TouchTest, RawCoordinatesBeyondThePanelAreTakenAsItsEdgeBeforeScaling)
{
    // Values a few million units out overflowed the scaling.
    open_device();
    touch_down(2000000000, -2000000000);
    touch_up();
    touch_down(-7, 3000000);
    touch_up();
    touch_down(1024, 600);
    touch_up();
    read_samples(6);
    // Limiting comes before scaling: 2000000000 becomes 1023 and then 799, negative values become
    // 0. Without the limit 1024 would scale to 800, one pixel past the screen.
    EXPECT_EQ(queued(), (std::vector<Pid>{
                            {799, 0, 1}, {799, 0, 0}, {0, 479, 1}, {0, 479, 0}, {799, 479, 1}, {799, 479, 0}}));
}

TEST_F(TouchTest, DragGivesOnePressAndOneReleaseAtTheStartPoint)
{
    open_device();
    touch_down(100, 100);
    touch_move(200, 200);
    touch_move(300, 300);
    touch_up();
    read_samples(4);
    // Four samples give two entries. 100, 100 scales to 78, 80, and the release repeats that point
    // although the finger left at 300, 300.
    EXPECT_EQ(queued(), (std::vector<Pid>{{78, 80, 1}, {78, 80, 0}}));
}

TEST_F(TouchTest, WakeUpTouchProducesNoPressButItsReleaseIsHandedOn)
{
    open_device();
    touch_set_wakeup_pending();
    touch_down(512, 300);
    touch_up();
    touch_down(512, 300);
    // Three samples, two entries: the press of the first touch is swallowed, its release gets
    // through, and the second touch is pressed as usual. The pending mark therefore covers a
    // single press.
    read_samples(3);
    EXPECT_EQ(queued(), (std::vector<Pid>{{400, 240, 0}, {400, 240, 1}}));
}

TEST_F(TouchTest, ReleaseAfterTheFrameworkStartedIsStillHandedOn)
{
    open_device();
    g_framework_started = 1;
    touch_down(10, 10);
    touch_up();
    read_samples(2);
    EXPECT_EQ(queued().size(), 2u);
}

// A pressure whose low byte is 0 is still a press.
TEST_F(TouchTest, PressureOf256CountsAsPressed)
{
    open_device();
    // No BTN_TOUCH is sent here; the pressure alone decides between pressed and released.
    ev(EV_ABS, ABS_MT_POSITION_X, 512);
    ev(EV_ABS, ABS_MT_POSITION_Y, 300);
    ev(EV_ABS, ABS_MT_PRESSURE, 256);
    syn();
    ev(EV_ABS, ABS_MT_PRESSURE, 0);
    syn();
    read_samples(2);
    const auto got = queued();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_NE(got[0].pressed, 0);
    EXPECT_EQ(got[1], (Pid{400, 240, 0}));
}

// ---- scripted capabilities ----
struct Caps {
    int version = EV_VERSION;
    std::vector<unsigned> ev{EV_SYN, EV_KEY, EV_ABS};
    std::vector<unsigned> abs{ABS_X, ABS_Y};
    std::vector<unsigned> key{BTN_TOUCH};
    bool name_ok = true;
    std::int32_t range_max = 4095;  // both axes from 0; 0 for no answer
};
// The operations are plain functions without a context argument, so they read their answers from
// this global. It has to be filled before touch_init() asks.
Caps g_caps;

// Lays out the bits as the kernel does: code b is bit b % 8 of byte b / 8. BTN_TOUCH, 330, lands
// in byte 41, bit 2. Codes beyond the caller's buffer are left out.
void set_bits(std::uint8_t* bits, unsigned size, const std::vector<unsigned>& which)
{
    std::memset(bits, 0, size);
    for (unsigned b : which) {
        if (b / 8 < size) bits[b / 8] = static_cast<std::uint8_t>(bits[b / 8] | (1u << (b % 8)));
    }
}
int caps_version(int, int* out)
{
    *out = g_caps.version;
    return 0;
}
int caps_bits(int, unsigned type, std::uint8_t* bits, unsigned size)
{
    // Type 0 asks for the supported event types themselves; the other types ask for the codes
    // within one type.
    set_bits(bits, size, type == 0 ? g_caps.ev : type == EV_ABS ? g_caps.abs : g_caps.key);
    return static_cast<int>(size);
}
int caps_name(int, char* out, unsigned size)
{
    if (!g_caps.name_ok) return -1;
    std::snprintf(out, size, "scripted");
    // Eight letters and the terminator, as the kernel's name query returns the copied length.
    return 9;
}
int caps_range(int, unsigned, std::int32_t* min, std::int32_t* max)
{
    *min = 0;
    *max = g_caps.range_max;
    return g_caps.range_max == 0 ? -1 : 0;
}
constexpr TouchDeviceOps kCaps{caps_version, caps_bits, caps_name, caps_range};

TEST_F(TouchTest, ResultDependsOnOpeningAndTheNameOnly)
{
    touch_set_device_ops(&kCaps);
    g_caps = Caps{};
    g_caps.ev = {EV_SYN, EV_KEY};  // not a touch screen: only reported
    EXPECT_EQ(touch_init(), 1);
    g_caps = Caps{};
    // The device opens as before, but a failed name query is enough to make touch_init() return 0.
    g_caps.name_ok = false;
    TraceCapture trace;
    EXPECT_EQ(touch_init(), 0);
    EXPECT_TRUE(trace.contains("Can't get name of tochscreen"));
    touch_close();
    root_.remove("/dev/input/event0");
    EXPECT_EQ(touch_init(), 0);
    EXPECT_TRUE(trace.contains("/dev/input/event0 is not a vaild device"));
}

TEST_F(TouchTest, TypeAMultiTouchReleasesOnAnEmptyReport)
{
    g_caps = Caps{};
    // No tracking id and no BTN_TOUCH are offered, so a release can be seen only from a report
    // without a contact.
    g_caps.abs = {ABS_MT_POSITION_X, ABS_MT_POSITION_Y, ABS_MT_PRESSURE};
    g_caps.key = {};
    g_caps.ev = {EV_SYN, EV_ABS};
    touch_set_device_ops(&kCaps);
    open_device();
    EXPECT_EQ(touch_device_info().type_a, 1);
    EXPECT_FALSE(touch_device_info().no_pressure);
    ev(EV_ABS, ABS_MT_POSITION_X, 512);
    ev(EV_ABS, ABS_MT_POSITION_Y, 300);
    ev(EV_ABS, ABS_MT_PRESSURE, 40);
    ev(EV_SYN, SYN_MT_REPORT, 0);
    syn();
    // A bare SYN_MT_REPORT carries no position. The release is therefore handed on at the last
    // known point, 400, 240.
    ev(EV_SYN, SYN_MT_REPORT, 0);  // no contact left
    syn();
    read_samples(2);
    EXPECT_EQ(queued(), (std::vector<Pid>{{400, 240, 40}, {400, 240, 0}}));
}

TEST_F(TouchTest, DeviceWithoutSynReportsRawCoordinatesAndJoinsPartialReads)
{
    g_caps = Caps{};
    g_caps.ev = {EV_KEY, EV_ABS};
    g_caps.abs = {ABS_X, ABS_Y, ABS_PRESSURE};
    touch_set_device_ops(&kCaps);
    open_device();
    ASSERT_FALSE(touch_device_info().uses_syn);
    ev(EV_ABS, ABS_X, 0);    // dropped
    ev(EV_ABS, ABS_Y, 200);  // a sample, not pressed: nothing handed on
    ev(EV_ABS, ABS_X, 300);
    // A pressure event written in two pieces.
    const input_event e = make_input_event(EV_ABS, ABS_PRESSURE, 1);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&e);
    ASSERT_EQ(write(writer_, bytes, 5), 5);
    ASSERT_EQ(write(writer_, bytes + 5, sizeof e - 5), static_cast<ssize_t>(sizeof e - 5));
    ev(EV_KEY, BTN_TOUCH, 0);
    // The dropped x of 0 makes no sample; y, the second x, the pressure and the key make one each,
    // which is four. The first two are not pressed and queue nothing. The result stays at 300, 200
    // where scaling would give 234, 160.
    read_samples(4);
    EXPECT_EQ(queued(), (std::vector<Pid>{{300, 200, 1}, {300, 200, 0}}));
}

TEST_F(TouchTest, EachDeviceKeepsToTheRangeItReports)
{
    // A panel of 0..4095: the scaling's result for its far edge, and no
    // further.
    g_caps = Caps{};
    g_caps.ev = {EV_SYN, EV_KEY, EV_ABS};
    g_caps.abs = {ABS_X, ABS_Y};
    touch_set_device_ops(&kCaps);
    open_device();
    EXPECT_EQ(touch_device_info().x_max, 4095);
    ev(EV_ABS, ABS_X, 0x7FFFFFFF);
    ev(EV_ABS, ABS_Y, 4000);
    ev(EV_KEY, BTN_TOUCH, 1);
    syn();
    read_samples(1);
    // The limit follows the device's range, but the scaling factors stay the same: 4095 gives 3199
    // and 4000 gives 3200. Without the limit, 0x7FFFFFFF times 800 would not fit in 32 bits.
    EXPECT_EQ(queued(), (std::vector<Pid>{{4095 * 800 / 1024, 4000 * 480 / 600, 1}}));
    touch_close();
    // open_device() overwrites writer_, so the old descriptor must be closed here or it would be
    // lost.
    close(writer_);

    // A device without EV_SYN hands its coordinates on unscaled, within its
    // range too; one that reports no range keeps the panel's.
    g_caps = Caps{};
    g_caps.ev = {EV_KEY, EV_ABS};
    g_caps.abs = {ABS_X, ABS_Y, ABS_PRESSURE};
    // The range query now fails, so the limits are the panel's own, 0 to 1023 and 0 to 599.
    g_caps.range_max = 0;
    open_device();
    ev(EV_ABS, ABS_X, 40000000);
    ev(EV_ABS, ABS_Y, -40000000);
    ev(EV_ABS, ABS_PRESSURE, 1);
    read_samples(3);
    // Three events make three samples, but the contact counts as pressed only with the last. x
    // stops at 1023 and is not scaled down to 799.
    EXPECT_EQ(queued(), (std::vector<Pid>{{1023, 0, 1}}));
}

}  // namespace
