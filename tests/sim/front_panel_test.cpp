#include "front_panel.h"
#include "panel_frame.h"
#include "testkit/temp_root.h"

#include <gtest/gtest.h>
#include <png.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/input.h>
#include <netinet/in.h>
#include <poll.h>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <initializer_list>
#include <string>
#include <thread>
#include <tuple>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

int connect_to(std::uint16_t port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// One HTTP exchange; returns the whole response.
std::string http(std::uint16_t port, const std::string& request)
{
    const int fd = connect_to(port);
    if (fd < 0)
        return {};
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    std::string response;
    char buf[4096];
    ssize_t n = 0;
    while ((n = ::recv(fd, buf, sizeof buf, 0)) > 0)
        response.append(buf, static_cast<std::size_t>(n));
    ::close(fd);
    return response;
}

std::vector<input_event> drain(int fd)
{
    std::vector<input_event> events;
    input_event ev{};
    while (::read(fd, &ev, sizeof ev) == static_cast<ssize_t>(sizeof ev))
        events.push_back(ev);
    return events;
}

class FrontPanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root.mkdir("/dev/input");
        ASSERT_TRUE(panel.start());
        fifo = ::open(root.host("/dev/input/event0").c_str(), O_RDWR | O_NONBLOCK);
        ASSERT_GE(fifo, 0);
    }
    void TearDown() override { ::close(fifo); }
    TempRoot root;
    FrontPanel panel{root.path(), 0};
    int fifo = -1;
};

TEST_F(FrontPanelTest, ServesThePageAndTheScreen)
{
    EXPECT_NE(http(panel.port(), "GET / HTTP/1.1\r\n\r\n").find("<img id=\"screen\""), std::string::npos);
    EXPECT_NE(http(panel.port(), "GET /screen.png HTTP/1.1\r\n\r\n").find("503"), std::string::npos);

    std::vector<std::uint8_t> frame(PANEL_FRAME_BYTES, 0);
    frame[0] = 0x00;
    frame[1] = 0xF8;  // first pixel pure red
    root.write_bytes("/dev/fb0", frame);
    const std::string png = http(panel.port(), "GET /screen.png?t=1 HTTP/1.1\r\n\r\n");
    ASSERT_NE(png.find("200 OK"), std::string::npos);
    EXPECT_NE(png.find("\x89PNG"), std::string::npos);
}

// A page that names the picture it shows gets no content while the screen
// stays the same, and the new picture once the screen or its backlight
// changes.
TEST_F(FrontPanelTest, AnUnchangedScreenIsAnsweredWithoutAPicture)
{
    std::vector<std::uint8_t> frame(PANEL_FRAME_BYTES, 0);
    root.write_bytes("/dev/fb0", frame);
    const auto number = [](const std::string& answer) {
        const std::size_t at = answer.find("X-Picture: ");
        return at == std::string::npos ? std::string() : answer.substr(at + 11, answer.find("\r\n", at) - at - 11);
    };
    const std::string first = http(panel.port(), "GET /screen.png?seen=0 HTTP/1.1\r\n\r\n");
    ASSERT_NE(first.find("200 OK"), std::string::npos);
    const std::string seen = number(first);
    ASSERT_FALSE(seen.empty());
    const std::string same = http(panel.port(), "GET /screen.png?seen=" + seen + " HTTP/1.1\r\n\r\n");
    EXPECT_NE(same.find("204 No Content"), std::string::npos);
    EXPECT_EQ(same.find("\x89PNG"), std::string::npos);
    // Another page, or one that names no picture, still gets the picture.
    EXPECT_NE(http(panel.port(), "GET /screen.png HTTP/1.1\r\n\r\n").find("\x89PNG"), std::string::npos);

    frame[0] = 0x00;
    frame[1] = 0xF8;
    root.write_bytes("/dev/fb0", frame);
    const std::string changed = http(panel.port(), "GET /screen.png?seen=" + seen + " HTTP/1.1\r\n\r\n");
    ASSERT_NE(changed.find("200 OK"), std::string::npos);
    EXPECT_NE(changed.find("\x89PNG"), std::string::npos);
    EXPECT_NE(number(changed), seen);

    root.mkdir("/sys/class/backlight/backlight");
    root.write("/sys/class/backlight/backlight/brightness", "3\n");
    const std::string dimmed = http(panel.port(), "GET /screen.png?seen=" + number(changed) + " HTTP/1.1\r\n\r\n");
    EXPECT_NE(dimmed.find("200 OK"), std::string::npos);
}

TEST_F(FrontPanelTest, PressesAndReleasesBecomeTouchEvents)
{
    EXPECT_NE(http(panel.port(), "POST /press?x=512&y=300 HTTP/1.1\r\n\r\n").find("200 OK"), std::string::npos);
    EXPECT_NE(http(panel.port(), "POST /release HTTP/1.1\r\n\r\n").find("200 OK"), std::string::npos);
    const auto events = drain(fifo);
    ASSERT_FALSE(events.empty());
    int x = -1, y = -1, touch_down = 0, touch_up = 0, reports = 0;
    for (const auto& ev : events) {
        if (ev.type == EV_ABS && ev.code == ABS_MT_POSITION_X) x = ev.value;
        if (ev.type == EV_ABS && ev.code == ABS_MT_POSITION_Y) y = ev.value;
        if (ev.type == EV_KEY && ev.code == BTN_TOUCH) (ev.value != 0 ? touch_down : touch_up)++;
        if (ev.type == EV_SYN && ev.code == SYN_REPORT) ++reports;
    }
    EXPECT_EQ(x, 512);
    EXPECT_EQ(y, 300);
    EXPECT_EQ(touch_down, 1);
    EXPECT_EQ(touch_up, 1);
    EXPECT_EQ(reports, 2);
    EXPECT_EQ(events.back().type, EV_SYN);
}

TEST_F(FrontPanelTest, BadRequestsAreRefusedAndChangeNothing)
{
    for (const char* request : {"POST /press?x=abc&y=3 HTTP/1.1\r\n\r\n", "POST /press?y=3 HTTP/1.1\r\n\r\n",
                                "GET /etc/passwd HTTP/1.1\r\n\r\n", "garbage\r\n\r\n", "\r\n\r\n",
                                "POST /press?x=99999999999999999999&y=1 HTTP/1.1\r\n\r\n"}) {
        const std::string response = http(panel.port(), request);
        EXPECT_TRUE(response.find("400") != std::string::npos || response.find("404") != std::string::npos)
            << request;
    }
    EXPECT_TRUE(drain(fifo).empty());
}

// A page given no pan or power control answers their routes "not found".
void expect_not_found_on_a_bare_panel(TempRoot& root, std::initializer_list<const char*> requests)
{
    FrontPanel bare(root.path(), 0);
    ASSERT_TRUE(bare.start());
    for (const char* request : requests)
        EXPECT_NE(http(bare.port(), std::string(request) + " HTTP/1.1\r\n\r\n").find("404"), std::string::npos)
            << request;
    bare.stop();
}

// The filter pan's switch: absent without a filter board; with one, pulled
// and put back by its route, bad values refused and the pan left where it is.
TEST(FrontPanelPan, ThePanIsPulledAndPutBackOnlyWhereTheFryerHasOne)
{
    TempRoot root;
    root.mkdir("/dev/input");
    expect_not_found_on_a_bare_panel(root, {"GET /pan", "POST /pan?out=1"});

    // Moved by the panel's client threads.
    std::atomic<bool> out{false};
    std::atomic<int> moves{0};
    FrontPanel panel(root.path(), 0);
    panel.set_filter_pan({[&] { return out.load(); }, [&](bool o) {
                              out = o;
                              ++moves;
                          }});
    ASSERT_TRUE(panel.start());
    EXPECT_NE(http(panel.port(), "GET / HTTP/1.1\r\n\r\n").find("id=\"pan\""), std::string::npos);
    const auto ends_with = [](const std::string& s, const std::string& end) {
        return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
    };
    EXPECT_TRUE(ends_with(http(panel.port(), "GET /pan HTTP/1.1\r\n\r\n"), "\r\n\r\nin\n"));
    EXPECT_TRUE(ends_with(http(panel.port(), "POST /pan?out=1 HTTP/1.1\r\n\r\n"), "\r\n\r\nout\n"));
    EXPECT_TRUE(out);
    for (const char* bad : {"POST /pan?out=2 HTTP/1.1\r\n\r\n", "POST /pan HTTP/1.1\r\n\r\n",
                            "POST /pan?out=x HTTP/1.1\r\n\r\n"})
        EXPECT_NE(http(panel.port(), bad).find("400"), std::string::npos) << bad;
    EXPECT_TRUE(out);
    EXPECT_TRUE(ends_with(http(panel.port(), "POST /pan?out=0 HTTP/1.1\r\n\r\n"), "\r\n\r\nin\n"));
    EXPECT_FALSE(out);
    EXPECT_EQ(moves, 2);
}

// The fryer's power switch: absent unless given; with one, each press
// switches the fryer off and on once, and a board that does not come back
// is reported.
TEST(FrontPanelPower, ThePowerSwitchCyclesTheFryerOnlyWhereThePageHasOne)
{
    TempRoot root;
    root.mkdir("/dev/input");
    expect_not_found_on_a_bare_panel(root, {"GET /power", "POST /power"});

    std::atomic<int> cycles{0};
    std::atomic<bool> comes_back{true};
    FrontPanel panel(root.path(), 0);
    panel.set_power_cycle([&] {
        ++cycles;
        return comes_back.load();
    });
    ASSERT_TRUE(panel.start());
    EXPECT_NE(http(panel.port(), "GET / HTTP/1.1\r\n\r\n").find("id=\"power\""), std::string::npos);
    EXPECT_NE(http(panel.port(), "GET /power HTTP/1.1\r\n\r\n").find("200 OK"), std::string::npos);
    EXPECT_EQ(cycles, 0) << "asking whether there is a switch presses nothing";
    EXPECT_NE(http(panel.port(), "POST /power HTTP/1.1\r\n\r\n").find("200 OK"), std::string::npos);
    EXPECT_EQ(cycles, 1);
    comes_back = false;
    EXPECT_NE(http(panel.port(), "POST /power HTTP/1.1\r\n\r\n").find("503"), std::string::npos);
    EXPECT_EQ(cycles, 2);
}

TEST_F(FrontPanelTest, BeyondItsConnectionCapABrowserIsToldToComeBackLater)
{
    // Connections that send nothing hold their places until they time out.
    std::vector<int> idle;
    for (int i = 0; i < 128; ++i) {
        const int fd = connect_to(panel.port());
        ASSERT_GE(fd, 0);
        idle.push_back(fd);
    }
    // The server takes the connections in order: the last idle one has its
    // place once the page of the first request below comes back busy.
    const std::string busy = http(panel.port(), "GET / HTTP/1.1\r\n\r\n");
    EXPECT_NE(busy.find("503 Service Unavailable"), std::string::npos) << busy;
    for (int fd : idle)
        ::close(fd);
    std::string page;
    for (int i = 0; i < 100 && page.find("200 OK") == std::string::npos; ++i) {
        page = http(panel.port(), "GET / HTTP/1.1\r\n\r\n");
        ::usleep(20000);
    }
    EXPECT_NE(page.find("200 OK"), std::string::npos);
}

// Forty clients that trickle their requests a byte at a time, more than the
// server answers at once: beside them the page and touches are served at
// once, and each slow one is cut off at its request's deadline however
// steadily it trickles.
TEST(FrontPanelSlowClients, TrickledRequestsEndAtTheirDeadlineAndHoldUpNobody)
{
    TempRoot root;
    root.mkdir("/dev/input");
    FrontPanel panel{root.path(), 0};
    constexpr auto kDeadline = std::chrono::milliseconds(1500);
    panel.set_request_deadline(kDeadline);
    ASSERT_TRUE(panel.start());
    const int fifo = ::open(root.host("/dev/input/event0").c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(fifo, 0);

    std::vector<int> slow;
    for (int i = 0; i < 40; ++i) {
        const int fd = connect_to(panel.port());
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::send(fd, "GET / HTTP/1.1\r\n", 16, MSG_NOSIGNAL), 16);
        slow.push_back(fd);
    }
    const auto began = std::chrono::steady_clock::now();
    std::vector<std::string> answers(slow.size());
    std::vector<bool> closed(slow.size(), false);
    std::size_t open = slow.size();
    int served = 0;
    while (open > 0 && std::chrono::steady_clock::now() - began < kDeadline * 3) {
        for (std::size_t i = 0; i < slow.size(); ++i) {
            if (closed[i])
                continue;
            ::send(slow[i], "X", 1, MSG_NOSIGNAL);
            char buf[256];
            ssize_t n = 0;
            while ((n = ::recv(slow[i], buf, sizeof buf, MSG_DONTWAIT)) > 0)
                answers[i].append(buf, static_cast<std::size_t>(n));
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
                closed[i] = true;
                --open;
            }
        }
        if (std::chrono::steady_clock::now() - began < kDeadline / 2) {
            EXPECT_NE(http(panel.port(), "GET / HTTP/1.1\r\n\r\n").find("200 OK"), std::string::npos);
            EXPECT_NE(http(panel.port(), "POST /press?x=10&y=20 HTTP/1.1\r\n\r\n").find("200 OK"), std::string::npos);
            EXPECT_NE(http(panel.port(), "POST /release HTTP/1.1\r\n\r\n").find("200 OK"), std::string::npos);
            ++served;
        }
        ::usleep(50000);
    }
    const auto took = std::chrono::steady_clock::now() - began;
    EXPECT_GT(served, 1);
    EXPECT_EQ(open, 0u) << "slow clients still held after " << kDeadline.count() * 3 << " ms";
    EXPECT_GE(took, kDeadline);
    for (std::size_t i = 0; i < slow.size(); ++i) {
        EXPECT_NE(answers[i].find("408 Request Timeout"), std::string::npos) << i << ": " << answers[i];
        ::close(slow[i]);
    }
    EXPECT_EQ(drain(fifo).empty(), false);
    ::close(fifo);
}

// The first pixel of a served picture, as 8-bit R, G, B.
std::array<int, 3> first_pixel(const std::string& response)
{
    const std::size_t body = response.find("\r\n\r\n");
    if (body == std::string::npos) return {-1, -1, -1};
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory(&image, response.data() + body + 4, response.size() - body - 4) == 0)
        return {-1, -1, -1};
    image.format = PNG_FORMAT_RGB;
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0) return {-1, -1, -1};
    return {pixels[0], pixels[1], pixels[2]};
}

// A person sees the brightness and the screen saver: the picture is as
// bright as the backlight level the controller wrote.
TEST_F(FrontPanelTest, ThePictureIsShadedByTheBacklight)
{
    root.write_bytes("/dev/fb0", std::vector<std::uint8_t>(PANEL_FRAME_BYTES, 0xFF));  // white
    EXPECT_EQ(first_pixel(http(panel.port(), "GET /screen.png HTTP/1.1\r\n\r\n")), (std::array<int, 3>{255, 255, 255}));
    root.mkdir("/sys/class/backlight/backlight");
    // Backlight level, power, and the grey a white pixel then shows.
    const std::tuple<const char*, const char*, int> cases[] = {
        {"7\n", "0\n", 255}, {"3\n", "0\n", 108}, {"5", "0", 181}, {"0\n", "0\n", 0},
        {"7\n", "1\n", 0},   {"12\n", "0\n", 255}, {"x\n", "0\n", 255},
    };
    for (auto [level, power, grey] : cases) {
        root.write("/sys/class/backlight/backlight/brightness", level);
        root.write("/sys/class/backlight/backlight/bl_power", power);
        EXPECT_EQ(first_pixel(http(panel.port(), "GET /screen.png HTTP/1.1\r\n\r\n")), (std::array<int, 3>{grey, grey, grey}))
            << level << " " << power;
    }
    // The pictures for the tests' eyes keep the frame as it is.
    EXPECT_TRUE(panel_snapshot(root.host("/dev/fb0"), root.host("/tmp/out.png")));
}

TEST(PanelFrame, ShortFramesAreRefused)
{
    TempRoot root;
    root.write("/dev/fb0", "short");
    std::vector<std::uint8_t> frame;
    EXPECT_FALSE(panel_read_frame(root.host("/dev/fb0"), frame));
    EXPECT_FALSE(panel_snapshot(root.host("/dev/fb0"), root.host("/tmp/out.png")));
}

// A browser opens spare connections before it has anything to ask: one that
// stays quiet past the request deadline is still answered once it asks.
TEST(FrontPanelSlowClients, ASpareConnectionAsksLaterThanTheRequestDeadlineAndIsAnswered)
{
    TempRoot root;
    root.mkdir("/dev/input");
    FrontPanel panel{root.path(), 0};
    constexpr auto kDeadline = std::chrono::milliseconds(200);
    panel.set_request_deadline(kDeadline);
    ASSERT_TRUE(panel.start());
    const int fd = connect_to(panel.port());
    ASSERT_GE(fd, 0);
    std::this_thread::sleep_for(kDeadline * 3);
    const std::string request = "GET / HTTP/1.1\r\n\r\n";
    ASSERT_EQ(::send(fd, request.data(), request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(request.size()));
    std::string answer;
    char buf[4096];
    ssize_t n = 0;
    while ((n = ::recv(fd, buf, sizeof buf, 0)) > 0)
        answer.append(buf, static_cast<std::size_t>(n));
    ::close(fd);
    EXPECT_NE(answer.find("200 OK"), std::string::npos) << answer.substr(0, 80);
}

}  // namespace
