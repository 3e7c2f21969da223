// The serial ports on pseudo-terminals linked at the board's device paths:
// settings, transfers, SIGIO-driven receive events, transmit-done events and
// the reopen of the RS-485 port.

#include "platform/serial.h"

#include "qf/qf_test.h"
#include "testkit/serial_tasks.h"
#include "testkit/temp_root.h"
#include "testkit/trace_capture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// A pseudo-terminal whose other end is linked at a device path of the root.
class Pty {
public:
    // The terminal must be granted and unlocked before its other end can be opened. The link in
    // the root then leads the driver to it, so a Pty has to exist before serial_init() opens the
    // device paths.
    Pty(const TempRoot& root, const char* device)
    {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
        ::grantpt(master_);
        ::unlockpt(master_);
        // ptsname returns a static buffer that the next call overwrites; the copy keeps two
        // terminals in one test apart.
        slave_name_ = ::ptsname(master_);
        std::filesystem::create_symlink(slave_name_, root.host(device));
        ::fcntl(master_, F_SETFL, O_NONBLOCK);
    }
    ~Pty() { ::close(master_); }
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    void write(const Bytes& b) const { ASSERT_EQ(::write(master_, b.data(), b.size()), static_cast<ssize_t>(b.size())); }
    // Waits up to a second for n bytes.
    Bytes read(std::size_t n) const
    {
        Bytes out;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        std::uint8_t buf[256];
        while (out.size() < n && std::chrono::steady_clock::now() < deadline) {
            const ssize_t got = ::read(master_, buf, sizeof buf);
            if (got > 0)
                out.insert(out.end(), buf, buf + got);
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return out;
    }
    // Opens the other end a second time. Terminal settings belong to the terminal and not to a
    // descriptor, so this sees what the driver has set on its own.
    termios settings() const
    {
        termios t{};
        const int fd = ::open(slave_name_.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
        ::tcgetattr(fd, &t);
        ::close(fd);
        return t;
    }

private:
    int master_ = -1;
    std::string slave_name_;
};

class Listener : public QActive {
public:
    Listener() : QActive(&Listener::initial) {}
    // User signals in the order they were dispatched; signals below QSIG_USER are the framework's
    // own and go to the parent state.
    std::vector<QSignal> got;
    int count(QSignal s) const { return static_cast<int>(std::count(got.begin(), got.end(), s)); }

private:
    QState initial(QEvt const*) { return tran(&Listener::listening); }
    QState listening(QEvt const* e)
    {
        if (e->sig >= QSIG_USER) {
            got.push_back(e->sig);
            return handled();
        }
        return super(&Listener::top);
    }
};

class SerialTest : public ::testing::Test {
protected:
    // The directory has to be there before a test body creates a Pty, whose link goes into it.
    void SetUp() override
    {
        root_.mkdir("/dev");
        fw_.start(listener_, 3, 60);
    }
    // Ports and client are process-wide. The client is reset as well, because listener_ dies with
    // the fixture and must not stay registered.
    void TearDown() override
    {
        UART_ClosePort(UART_PORT_CONSOLE);
        UART_ClosePort(UART_PORT_PBUS);
        UART_InitClient(UART_PORT_PBUS);
    }
    // Dispatches what the tasks posted until the listener has n events of sig.
    bool wait_for(QSignal sig, int n)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (std::chrono::steady_clock::now() < deadline) {
            fw_.settle();
            if (listener_.count(sig) >= n)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    // Waits until the driver sees n bytes waiting on the bus port.
    bool wait_waiting(std::uint16_t n)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        while (UART_RxCount(UART_PORT_PBUS) < n && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Counts once more after the loop, so bytes that arrive right at the deadline are still
        // accepted.
        return UART_RxCount(UART_PORT_PBUS) >= n;
    }

    TempRoot root_;
    Listener listener_;
    // Declared last and so destroyed first, while the listener it was started with still exists.
    qf_test::Deterministic fw_;
};

TEST_F(SerialTest, PortsAreConfiguredAsTheBoardsPortsAndAPortWithoutRs485GoesOn)
{
    Pty console(root_, "/dev/ttySTM0");
    Pty bus(root_, "/dev/ttySTM2");
    TraceCapture trace;
    serial_init();
    // The refused RS-485 request is reported, and the checks below show that the other settings
    // are applied all the same.
    EXPECT_TRUE(trace.contains("UART_Init")) << "the pseudo-terminal has no RS-485 mode";

    const termios b = bus.settings();
    EXPECT_EQ(cfgetispeed(&b), B57600);
    EXPECT_EQ(cfgetospeed(&b), B57600);
    // A pseudo-terminal keeps neither parity nor a switched-off receiver, so
    // only the frame size, stop bits and modem lines show here.
    EXPECT_EQ(b.c_cflag & (CSIZE | PARODD | CSTOPB | CLOCAL), CS8 | CLOCAL);
    // These flags, with the input and output ones below, would let the terminal layer act on data:
    // echo it, hold it until a line end, take 0x11 and 0x13 as flow control or translate line
    // ends. Binary frames need all of them off.
    EXPECT_EQ(b.c_lflag & (ISIG | ICANON | ECHO | ECHOE | ECHONL), 0U);
    EXPECT_EQ(b.c_iflag & (IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP | PARMRK | BRKINT), 0U);
    EXPECT_EQ(b.c_oflag & OPOST, 0U);
    // With these two values a read waits for the first byte and then ends after a gap of a tenth
    // of a second.
    EXPECT_EQ(b.c_cc[VMIN], 1);
    EXPECT_EQ(b.c_cc[VTIME], 1);

    const termios c = console.settings();
    EXPECT_EQ(cfgetospeed(&c), B115200);
    EXPECT_EQ(c.c_cflag & (CSIZE | PARENB | CSTOPB | CLOCAL), CS8 | CLOCAL);
}

TEST_F(SerialTest, BytesGoBothWaysAndOtherPortsAreRefused)
{
    Pty console(root_, "/dev/ttySTM0");
    Pty bus(root_, "/dev/ttySTM2");
    serial_init();

    // Holds control bytes, zeros and a value above 0x7F, which a port left in line mode or
    // stripped to seven bits would change.
    const Bytes frame{0x10, 0x04, 0x00, 0x00, 0x00, 0x31, 0x32, 0x9F};
    EXPECT_EQ(UART_Send(UART_PORT_PBUS, frame), frame.size());
    EXPECT_EQ(bus.read(frame.size()), frame);
    const Bytes text{'o', 'k', '\n'};
    EXPECT_EQ(UART_Send(UART_PORT_CONSOLE, text), text.size());
    EXPECT_EQ(console.read(3), text);

    bus.write({1, 2, 3, 4, 5});
    // Receive returns what is there at the moment, so the test first waits until all five bytes
    // have come through the terminal.
    ASSERT_TRUE(wait_waiting(5));
    std::uint8_t buf[8] = {};
    // The span limits the transfer to 2 of the 5 bytes. The other 3 stay queued, and the flush
    // then drops them.
    EXPECT_EQ(UART_Receive(UART_PORT_PBUS, std::span<std::uint8_t>(buf, 2)), 2);
    EXPECT_EQ(UART_RxCount(UART_PORT_PBUS), 3);
    EXPECT_EQ(UART_FlushRx(UART_PORT_PBUS), 1);
    EXPECT_EQ(UART_RxCount(UART_PORT_PBUS), 0);
    EXPECT_EQ(UART_Receive(UART_PORT_PBUS, buf), 0) << "nothing waits";

    EXPECT_EQ(UART_Send(2, frame), 0);
    EXPECT_EQ(UART_Receive(2, buf), 0);
    EXPECT_EQ(UART_RxCount(2), 0);
    EXPECT_EQ(UART_Receive(UART_PORT_CONSOLE, buf), 0) << "the console is write-only";
    // 256 would become 0 in a byte. The transfer is refused whole; nothing is cut to length.
    EXPECT_EQ(UART_Send(UART_PORT_PBUS, Bytes(256, 0)), 0) << "a transfer's length is one byte";
}

TEST_F(SerialTest, AMissingDeviceKeepsThePortClosedAndTransfersReturnZero)
{
    TraceCapture trace;
    serial_init();
    // No terminal is linked in this test, so both ports fail to open and each leaves at least one
    // report.
    EXPECT_GE(trace.count("UART_Init"), 2);
    std::uint8_t buf[4];
    EXPECT_EQ(UART_Send(UART_PORT_PBUS, Bytes{1, 2}), 0);
    EXPECT_EQ(UART_Receive(UART_PORT_PBUS, buf), 0);
    EXPECT_EQ(UART_RxCount(UART_PORT_PBUS), 0);
}

TEST_F(SerialTest, InputBecomesOneReceiveEventPerPollAndEverySendATransmitDoneEvent)
{
    Pty bus(root_, "/dev/ttySTM2");
    serial_init();
    // The client is registered before the tasks start, so the first input already has a receiver.
    UART_RegisterClient(UART_PORT_PBUS, &listener_);
    SerialTasks tasks_running;

    bus.write({0x10, 0x04, 0x02});
    ASSERT_TRUE(wait_for(UART_RX_SIG, 1));
    std::uint8_t buf[8];
    // Three bytes made one event, and the bytes themselves were still waiting in the port. The
    // event only announces them; the client fetches them with UART_Receive.
    EXPECT_EQ(UART_Receive(UART_PORT_PBUS, buf), 3);

    EXPECT_EQ(UART_Send(UART_PORT_PBUS, Bytes{1, 2, 3}), 3);
    ASSERT_TRUE(wait_for(UART_TX_DONE_SIG, 1));
    // A send that fails (the port is closed) is still followed by the event.
    UART_ClosePort(UART_PORT_PBUS);
    // A sender that waits for the event before its next frame would otherwise stall for good after
    // one failed transfer.
    EXPECT_EQ(UART_Send(UART_PORT_PBUS, Bytes{1, 2, 3}), 0);
    ASSERT_TRUE(wait_for(UART_TX_DONE_SIG, 2));
    // The console produces no events.
    UART_Send(UART_PORT_CONSOLE, Bytes{1});
    // An event that must not come cannot be waited for, so the tasks get 20 ms and the queue is
    // settled before the count is compared with the old one.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    fw_.settle();
    EXPECT_EQ(listener_.count(UART_TX_DONE_SIG), 2);
}

TEST_F(SerialTest, BytesWithoutAClientAreReportedAndPostNothing)
{
    Pty bus(root_, "/dev/ttySTM2");
    serial_init();
    SerialTasks tasks_running;
    // Set up before the bytes are written, as the report comes from a task and could otherwise be
    // missed.
    TraceCapture trace;
    bus.write({1, 2, 3});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!trace.contains("USART_Send_Rx_Event") && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(trace.contains("clientAO == NULL"));
    // Settles first, so an event posted by mistake would have reached the listener before the
    // check.
    fw_.settle();
    EXPECT_TRUE(listener_.got.empty());
}

TEST_F(SerialTest, TheBusPortReopensWithItsClientStillRegistered)
{
    Pty bus(root_, "/dev/ttySTM2");
    serial_init();
    UART_RegisterClient(UART_PORT_PBUS, &listener_);
    SerialTasks tasks_running;
    TraceCapture trace;
    // The reopen happens while the tasks run and without a new registration. Input afterwards must
    // still raise an event for the same client, so the new descriptor needs its receive signalling
    // set up again.
    UART_Reinit_PBUS();
    EXPECT_TRUE(trace.contains("UART_Reinit_PBUS"));
    bus.write({7, 7});
    ASSERT_TRUE(wait_for(UART_RX_SIG, 1));
    EXPECT_EQ(UART_Send(UART_PORT_PBUS, Bytes{9}), 1);
    EXPECT_EQ(bus.read(1), Bytes{9});
}

}  // namespace
