/*
 * Carries bytes between callers and the two tty devices, and turns kernel signals and finished
 * sends into events for the client of port 1. Transfers take the port's lock and go through its
 * line pointer, so the device can be reopened or replaced between them. On input, the signal
 * handler sets a flag and posts a semaphore, and the poll task then checks for waiting bytes and
 * posts the receive event. On output, UART_Send sets event flags that wake a second task, which
 * posts the transmit-done event. serial_init clears the client of port 1, so a client has to
 * register after it.
 */
#include "platform/serial.h"

#include "platform/install_root.h"
#include "platform/os_layer.h"
#include "platform/tasks.h"
#include "platform/trace.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <linux/serial.h>
#include <mutex>
#include <sys/ioctl.h>
#include <semaphore.h>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr int RX_POLL_MS = 1;
// Kernel RS-485 mode: enabled, RTS active while sending.
constexpr std::uint32_t RS485_FLAGS = SER_RS485_ENABLED | SER_RS485_RTS_ON_SEND;

struct PortSettings {
    const char* device;
    int open_flags;
    bool rs485;
    speed_t speed;
    bool parity_even;  // else no parity
    bool receiver;     // CREAD
    bool read_timing;  // VMIN 1, VTIME 1
};

// Indexed by port number, so the order must match UART_PORT_CONSOLE and UART_PORT_PBUS. O_NOCTTY
// keeps the bus from becoming the controlling terminal of the process.
constexpr std::array<PortSettings, UART_PORT_COUNT> kPorts{{
    {"/dev/ttySTM0", O_WRONLY | O_CLOEXEC, false, B115200, false, false, false},
    {"/dev/ttySTM2", O_RDWR | O_NOCTTY | O_CLOEXEC, true, B57600, true, true, true},
}};

// The device behind a port's descriptor.
class DeviceLine : public SerialLine {
public:
    int fd = -1;

    int send(std::span<const std::uint8_t> bytes) override
    {
        return fd < 0 ? -1 : static_cast<int>(::write(fd, bytes.data(), bytes.size()));
    }
    int receive(std::span<std::uint8_t> buffer) override
    {
        if (fd < 0)
            return -1;
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        // The descriptor is non-blocking, so EAGAIN just means that no byte waits and is reported
        // as 0, not as an error.
        return n < 0 ? (errno == EAGAIN ? 0 : -1) : static_cast<int>(n);
    }
    int waiting() override
    {
        int n = 0;
        return fd < 0 || ::ioctl(fd, FIONREAD, &n) < 0 ? -1 : n;
    }
    void flush_rx() override
    {
        if (fd >= 0)
            ::tcflush(fd, TCIFLUSH);
    }
};

struct Port {
    std::mutex lock;  // guards every field: a reopen never meets a transfer
    DeviceLine device;
    // Points to the member above by default. The mutex makes Port impossible to copy or move, so
    // this address stays valid.
    SerialLine* line = &device;
};

std::array<Port, UART_PORT_COUNT> g_ports;

// The client record: only port 1 produces events.
struct SerialClient {
    std::atomic<QActive*> ao{nullptr};
    QEvt rx{UART_RX_SIG, 0, 0};
    QEvt tx_done{UART_TX_DONE_SIG, 0, 0};
};
std::array<SerialClient, UART_PORT_COUNT> g_clients;

constinit std::atomic<int> g_sigio{0};
// The signal handler writes the flag; an atomic built on a lock could deadlock with the thread it
// interrupted.
static_assert(std::atomic<int>::is_always_lock_free);

// The receive-poll task sleeps on this while the line is quiet instead of
// waking every millisecond to look at the flag; the handler posts it (a post
// is safe in a signal handler).
class SigioWakeup {
public:
    // Never destroyed: a task may still wait on it when the process ends.
    SigioWakeup() { sem_init(&sem_, 0, 0); }
    SigioWakeup(const SigioWakeup&) = delete;
    SigioWakeup& operator=(const SigioWakeup&) = delete;
    void post() { sem_post(&sem_); }
    // Waits for the next post, then takes every post made meanwhile.
    void wait()
    {
        // sem_wait also returns when a signal handler interrupts it, so it is repeated until a
        // post was really taken.
        while (sem_wait(&sem_) != 0) {
        }
        while (sem_trywait(&sem_) == 0) {
        }
    }

private:
    sem_t sem_;
};
SigioWakeup& g_sigio_wakeup = *new SigioWakeup;

void sigio_handler(int)
{
    // The flag is set before the post, so the task woken by this post can find it.
    g_sigio.store(1, std::memory_order_relaxed);
    g_sigio_wakeup.post();
}

bool valid(std::uint8_t port) { return port < UART_PORT_COUNT; }

void configure(int fd, const PortSettings& s)
{
    termios tio{};
    if (::tcgetattr(fd, &tio) != 0)
        debug_printf("%s %d tcgetattr failed", "UART_Init", __LINE__);
    ::cfsetispeed(&tio, s.speed);
    ::cfsetospeed(&tio, s.speed);
    tio.c_lflag &= ~static_cast<tcflag_t>(ISIG | ICANON | ECHO | ECHOE | ECHONL);
    // Bus bytes are binary and must arrive unchanged: with ICRNL a 0x0D would be read as 0x0A, and
    // with IXON 0x11 and 0x13 would be swallowed as flow control.
    tio.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXANY |
                                          IXOFF);
    tio.c_oflag &= ~static_cast<tcflag_t>(OPOST | ONLCR);
    // Size, stop, parity and receiver bits are cleared first, so the result does not depend on
    // what the device was set to before. With PARODD off, PARENB alone means even parity.
    tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | CSTOPB | PARODD | PARENB | CREAD);
    tio.c_cflag |= CS8 | CLOCAL;
    if (s.parity_even)
        tio.c_cflag |= PARENB;
    if (s.receiver)
        tio.c_cflag |= CREAD;
    if (s.read_timing) {
        tio.c_cc[VMIN] = 1;
        tio.c_cc[VTIME] = 1;
    }
    if (::tcsetattr(fd, TCSANOW, &tio) != 0)
        debug_printf("%s %d tcsetattr failed", "UART_Init", __LINE__);
}

// Opens and configures the port's device; the caller holds the port's lock.
void open_locked(std::uint8_t port)
{
    const PortSettings& s = kPorts[port];
    Port& p = g_ports[port];
    const RootPath path(s.device);
    const int fd = path.ok() ? ::open(path.c_str(), s.open_flags) : -1;
    if (fd < 0) {
        debug_printf("%s %d", "UART_Init", __LINE__);
        p.device.fd = -1;
        return;
    }
    if (s.rs485) {
        serial_rs485 rs{};
        rs.flags = RS485_FLAGS;
        rs.delay_rts_before_send = 0;
        rs.delay_rts_after_send = 0;
        if (::ioctl(fd, TIOCSRS485, &rs) < 0)
            debug_printf("%s %d RS-485 mode not available on %s", "UART_Init", __LINE__, s.device);
    }
    // The process becomes the owner before O_ASYNC is switched on, so the first input signal
    // already has a receiver. Without O_NONBLOCK a read on a quiet line would wait while holding
    // the port's lock and block every other transfer on that port.
    const int flags = ::fcntl(fd, F_GETFL);
    ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    ::fcntl(fd, F_SETOWN, ::getpid());
    ::fcntl(fd, F_SETFL, flags | O_ASYNC | O_NONBLOCK);
    configure(fd, s);
    p.device.fd = fd;
}

// The caller holds the port's lock, which is not recursive, so this helper must not take it.
// Resetting the descriptor to -1 makes a second close harmless, even if the kernel has reused the
// number.
void close_locked(std::uint8_t port)
{
    Port& p = g_ports[port];
    if (p.device.fd >= 0)
        ::close(p.device.fd);
    p.device.fd = -1;
}

}  // namespace

void serial_init()
{
    // The handler must be in place before the ports are opened: opening enables SIGIO, whose
    // default action ends the process.
    struct sigaction sa{};
    sa.sa_handler = sigio_handler;
    sigemptyset(&sa.sa_mask);
    // Restarted calls: a byte on the bus must not fail another thread's read.
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGIO, &sa, nullptr);
    UART_Init(UART_PORT_CONSOLE);
    UART_Init(UART_PORT_PBUS);
    UART_InitClient(UART_PORT_PBUS);
}

void UART_Init(std::uint8_t port)
{
    if (!valid(port))
        return;
    std::lock_guard lock(g_ports[port].lock);
    close_locked(port);
    open_locked(port);
}

void UART_InitClient(std::uint8_t port)
{
    if (valid(port))
        g_clients[port].ao.store(nullptr);
}

void UART_RegisterClient(std::uint8_t port, QActive* client)
{
    if (valid(port))
        g_clients[port].ao.store(client);
}

std::uint16_t UART_Send(std::uint8_t port, std::span<const std::uint8_t> data)
{
    if (!valid(port))
        return 0;
    int n = -1;
    // Longer data is refused whole, not cut: 256 bytes send nothing and give 0, whereas
    // UART_Receive trims its buffer to 255.
    if (data.size() <= UART_MAX_TRANSFER) {
        std::lock_guard lock(g_ports[port].lock);
        n = g_ports[port].line->send(data);
    }
    // Set after the lock is released and also after a failed send, so a client waiting for the
    // transmit-done event is not left hanging.
    if (port == UART_PORT_PBUS)
        os_evt_set(UART_TXDONE_FLAGS, tasks().uart_txdone.load());
    return n < 0 ? 0 : static_cast<std::uint16_t>(n);
}

std::uint16_t UART_Receive(std::uint8_t port, std::span<std::uint8_t> buffer)
{
    if (port != UART_PORT_PBUS)
        return 0;
    const std::span<std::uint8_t> room = buffer.first(std::min(buffer.size(), UART_MAX_TRANSFER));
    std::lock_guard lock(g_ports[port].lock);
    const int n = g_ports[port].line->receive(room);
    return n < 0 ? 0 : static_cast<std::uint16_t>(n);
}

std::uint16_t UART_RxCount(std::uint8_t port)
{
    if (!valid(port))
        return 0;
    std::lock_guard lock(g_ports[port].lock);
    const int n = g_ports[port].line->waiting();
    // Capped before narrowing: 70000 waiting bytes would otherwise wrap to 4464.
    return n < 0 ? 0 : static_cast<std::uint16_t>(std::min(n, 0xFFFF));
}

std::uint8_t UART_FlushRx(std::uint8_t port)
{
    if (valid(port)) {
        std::lock_guard lock(g_ports[port].lock);
        g_ports[port].line->flush_rx();
    }
    return 1;
}

void UART_Reinit_PBUS()
{
    {
        // One lock spans the close and the open, so no other thread meets the port with its
        // descriptor gone in between.
        std::lock_guard lock(g_ports[UART_PORT_PBUS].lock);
        close_locked(UART_PORT_PBUS);
        open_locked(UART_PORT_PBUS);
    }
    debug_printf("%s %d", "UART_Reinit_PBUS", __LINE__);
}

void UART_ClosePort(std::uint8_t port)
{
    if (!valid(port))
        return;
    std::lock_guard lock(g_ports[port].lock);
    close_locked(port);
}

void USART_Send_Rx_Event()
{
    SerialClient& c = g_clients[UART_PORT_PBUS];
    // Loaded once, so the null test and the post use the same client even if another thread
    // changes the registration meanwhile.
    QActive* ao = c.ao.load();
    if (ao == nullptr) {
        debug_printf("%s %d clientAO == NULL", "USART_Send_Rx_Event", __LINE__);
        return;
    }
    // The signal does not say which port raised it, so the count decides whether port 1 has input.
    // UART_RxCount has released the lock again before the post.
    if (UART_RxCount(UART_PORT_PBUS) != 0)
        QACTIVE_POST(ao, &c.rx);
}

void USART_Send_Tx_Event()
{
    SerialClient& c = g_clients[UART_PORT_PBUS];
    if (QActive* ao = c.ao.load())
        QACTIVE_POST(ao, &c.tx_done);
}

void uart_rxpoll_task()
{
    // A pass per SIGIO, at most one per millisecond: the events come as when
    // the flag is looked at every millisecond, but a quiet line costs nothing.
    for (;;) {
        g_sigio_wakeup.wait();
        // Clearing and testing in one step loses no signal: one that arrives after the exchange
        // leaves both flag and post for the next pass. One that arrives between the wait and the
        // exchange is served now, and its leftover post causes a pass that finds 0 and does
        // nothing.
        if (g_sigio.exchange(0, std::memory_order_relaxed) != 0)
            USART_Send_Rx_Event();
        os_dly_wait(RX_POLL_MS);
    }
}

void uart_txdone_task()
{
    for (;;) {
        if (os_evt_wait(UART_TXDONE_FLAGS, OS_WAIT_FOREVER, 0) == OS_R_OK)
            USART_Send_Tx_Event();
    }
}

void UART_SetLine(std::uint8_t port, SerialLine* line)
{
    if (!valid(port))
        return;
    // Taking the lock means no transfer is still using the old line when this returns. The port
    // does not own the new line, which must live until it is replaced; the device's descriptor
    // stays open meanwhile.
    std::lock_guard lock(g_ports[port].lock);
    g_ports[port].line = line != nullptr ? line : &g_ports[port].device;
}
