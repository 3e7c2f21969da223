/*
 * Serves a local web page that shows the fryer's screen and passes mouse presses on as touches.
 * One thread, serve(), accepts connections and collects their requests with poll; each whole
 * request goes through answer() to a thread of its own, where handle() picks the reply by method
 * and path, and the connection is then closed. The answering threads share the touch device, the
 * last encoded picture and the power switch, each under its own lock. stop() wakes serve() through
 * a pipe and waits for the answering threads before it frees what they use.
 */
#include "front_panel.h"

#include "panel_frame.h"
#include "touch_injector.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <string_view>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

// A request that grows to this size without the end of its headers is passed on as it stands;
// handle() reads only its first line.
constexpr std::size_t REQUEST_MAX = 8192;
// The requests being answered at once, each by a thread of its own.
constexpr int MAX_CLIENTS = 32;
// The connections whose requests are still coming in; they cost the server
// only a descriptor each.
constexpr std::size_t MAX_PENDING = 128;
// How long a client may take to take an answer.
constexpr std::chrono::milliseconds RESPONSE_DEADLINE{5000};
// A connection that has sent nothing yet may wait this long for its first
// byte: browsers open spare connections ahead of their requests (and drop
// unused ones after about ten seconds), so the request deadline runs from
// the first byte.
constexpr std::chrono::milliseconds IDLE_DEADLINE{30000};

// The script's at() takes off the 12-pixel border on each side and scales to the panel's 1024 by
// 600: on an image 1048 pixels wide, border included, an offset of 524 gives x = 512. Positions on
// the border are clamped to the nearest edge. The raw string ends at the first closing parenthesis
// directly followed by a double quote, so the page must not contain that pair.
constexpr std::string_view PAGE = R"(<!doctype html>
<html><head><meta charset="utf-8"><title>Fryer front panel</title>
<style>
body { background: #202428; color: #ddd; font-family: sans-serif; margin: 16px; }
#screen { width: 1024px; height: 600px; border: 12px solid #111; border-radius: 8px;
          cursor: pointer; user-select: none; -webkit-user-drag: none; display: block; }
#row { display: flex; gap: 16px; align-items: flex-start; }
#side { display: flex; flex-direction: column; gap: 16px; }
#pan, #power { width: 170px; padding: 8px; font-size: 16px; }
</style></head>
<body>
<div id="row">
<img id="screen" src="/screen.png" alt="fryer screen" draggable="false">
<div id="side">
<button id="pan" hidden></button>
<button id="power" hidden>Power: switch the fryer off and on</button>
</div>
</div>
<p>Press on the screen as on the panel; hold for a long press.</p>
<script>
const img = document.getElementById('screen');
let down = false;
function at(e) {
  const r = img.getBoundingClientRect();
  const x = Math.round((e.clientX - r.left - 12) * 1024 / (r.width - 24));
  const y = Math.round((e.clientY - r.top - 12) * 600 / (r.height - 24));
  return 'x=' + Math.max(0, Math.min(1023, x)) + '&y=' + Math.max(0, Math.min(599, y));
}
// Touches reach the panel one after the other, in the order they were made.
let touches = Promise.resolve();
function touch(path) { touches = touches.then(() => fetch(path, {method: 'POST'})).catch(() => {}); }
img.addEventListener('mousedown', e => { down = true; touch('/press?' + at(e)); e.preventDefault(); });
img.addEventListener('mousemove', e => { if (down) touch('/move?' + at(e)); });
window.addEventListener('mouseup', () => { if (down) { down = false; touch('/release'); } });
// The filter pan: pulled and put back by its button, where there is one.
const pan = document.getElementById('pan');
function show_pan(where) {
  pan.dataset.where = where;
  pan.textContent = where === 'out' ? 'Filter pan out: put it back' : 'Filter pan in: pull it';
  pan.hidden = false;
}
fetch('/pan').then(r => r.ok ? r.text() : '').then(t => { if (t) show_pan(t.trim()); }).catch(() => {});
pan.addEventListener('click', () => {
  const out = pan.dataset.where === 'out' ? 0 : 1;
  fetch('/pan?out=' + out, {method: 'POST'}).then(r => r.text()).then(t => show_pan(t.trim())).catch(() => {});
});
// The fryer's power switch, where the page has one: off and on again, as
// the screens ask after an upgrade.
const power = document.getElementById('power');
fetch('/power').then(r => { if (r.ok) power.hidden = false; }).catch(() => {});
power.addEventListener('click', () => {
  power.disabled = true;
  fetch('/power', {method: 'POST'}).catch(() => {}).finally(() => { power.disabled = false; });
});
// The page asks for the picture a tenth of a second after the last answer
// (and a second later when the controller gave none), so it follows the
// panel within a fraction of a second. It names the picture it shows, and
// a screen that has not changed since comes back as no content: nothing
// to encode, send or draw again.
let shown = null;
let seen = 0;
async function refresh() {
  let wait = 100;
  try {
    const r = await fetch('/screen.png?seen=' + seen, {cache: 'no-store'});
    if (r.status === 204) {
      // the same picture
    } else if (r.ok) {
      seen = Number(r.headers.get('X-Picture')) || 0;
      const url = URL.createObjectURL(await r.blob());
      await new Promise((done, failed) => { img.onload = done; img.onerror = failed; img.src = url; });
      if (shown) URL.revokeObjectURL(shown);
      shown = url;
    } else {
      wait = 1000;
    }
  } catch (e) {
    wait = 1000;
  }
  setTimeout(refresh, wait);
}
refresh();
</script></body></html>
)";

using Clock = std::chrono::steady_clock;

// Milliseconds left until the deadline, for poll (0 once it has passed).
int ms_left(Clock::time_point deadline)
{
    // Rounded down, so less than a millisecond counts as none. The cap of 60000 keeps the value
    // within int; callers work the time out again on each round.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, 60000));
}

// Sends what the client takes before the deadline: a client that reads
// slowly or not at all holds nothing longer.
void send_all(int fd, std::string_view data, Clock::time_point deadline)
{
    while (!data.empty()) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE,
        // which would by default end the process. MSG_DONTWAIT leaves the waiting to poll, where
        // the deadline applies.
        const ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            data.remove_prefix(static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // Any error other than a full buffer ends the sending, and the caller is not told.
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
            return;
        // The socket's buffer is full: waits for room, and drops the rest when the deadline passes
        // or poll fails.
        pollfd p{fd, POLLOUT, 0};
        if (::poll(&p, 1, ms_left(deadline)) <= 0)
            return;
    }
}

// The default deadline is worked out afresh at each call, since C++ evaluates default arguments
// when the function is called. Head and body share that one deadline.
void respond(int fd, std::string_view status, std::string_view type, std::string_view body,
             Clock::time_point deadline = Clock::now() + RESPONSE_DEADLINE, std::string_view extra_header = {})
{
    std::string head = "HTTP/1.1 ";
    head.append(status);
    head += "\r\nContent-Type: ";
    head.append(type);
    // The extra header is given without a line end, because the line breaks are added around it
    // here.
    if (!extra_header.empty()) {
        head += "\r\n";
        head.append(extra_header);
    }
    // Each connection carries a single answer, so the client is told not to reuse it.
    head += "\r\nCache-Control: no-store\r\nConnection: close\r\nContent-Length: ";
    head += std::to_string(body.size());
    head += "\r\n\r\n";
    send_all(fd, head, deadline);
    send_all(fd, body, deadline);
}

// Beyond the connection cap a browser is told to come back later rather than
// see its connection drop: the short answer fits the socket's buffer, and
// what the request already sent is read away so the close sends no reset.
void refuse(int client, std::string_view status, std::string_view text)
{
    // A deadline of now means poll does not wait: what the socket's buffer does not take at once
    // is dropped, and the calling thread is not held up.
    respond(client, status, "text/plain", text, Clock::now());
    ::shutdown(client, SHUT_WR);
    char buf[1024];
    // Ends when nothing more is waiting, when the client has closed its side, or on an error.
    while (::recv(client, buf, sizeof buf, MSG_DONTWAIT) > 0) {
    }
    ::close(client);
}

void refuse_busy(int client) { refuse(client, "503 Service Unavailable", "busy\n"); }

// The value of one decimal query parameter; false when missing or not a number.
bool query_int(std::string_view query, std::string_view name, int& out)
{
    // Walks the pairs from left to right: for x in seen=5&x=12 the first pair is cut off with its
    // ampersand and the second gives 12. Percent escapes are not decoded.
    while (!query.empty()) {
        const std::size_t amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        const std::size_t eq = pair.find('=');
        // The first pair with the name decides, even when its value is bad and a later pair would
        // be good.
        if (eq != std::string_view::npos && pair.substr(0, eq) == name) {
            const std::string_view v = pair.substr(eq + 1);
            const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), out);
            // The whole value must be a number: 12a, +5 and an empty value fail, while -3 passes.
            // After a failure such as 12a, out may already hold 12, so callers must go by the
            // result.
            return ec == std::errc() && end == v.data() + v.size();
        }
        if (amp == std::string_view::npos)
            break;
        query.remove_prefix(amp + 1);
    }
    return false;
}

}  // namespace

FrontPanel::FrontPanel(std::string root, std::uint16_t port) : root_(std::move(root)), port_(port) {}

FrontPanel::~FrontPanel() { stop(); }

// If the panel was made with port 0, the address is usable only after start() has filled in the
// real port.
std::string FrontPanel::url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

bool FrontPanel::start()
{
    // Non-blocking, so the accept loop in serve() stops with an error instead of hanging once the
    // waiting connections are used up.
    listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listen_fd_ < 0)
        return false;
    // Lets a new start bind the port while connections of an earlier run linger in TIME_WAIT.
    const int one = 1;
    ::setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port_);
    // Bound to the loopback address, so other machines cannot connect.
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The pipe is made last: if any of the three steps fails, the listening socket is the only
    // descriptor to close.
    if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listen_fd_, static_cast<int>(MAX_PENDING)) != 0 ||
        ::pipe2(wake_, O_CLOEXEC) != 0) {
        ::close(listen_fd_);
        listen_fd_ = -1;
        return false;
    }
    socklen_t len = sizeof addr;
    ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    // Reads back the port in use, since for port 0 the system chooses a free one.
    port_ = ntohs(addr.sin_port);
    // Created before the thread starts, because the handlers use touch_ without testing it.
    touch_ = new TouchInjector(root_ + "/dev/input/event0");
    thread_ = std::thread([this] { serve(); });
    return true;
}

void FrontPanel::stop()
{
    // After a first stop there is no thread to join, the descriptors are -1 and touch_ is null, so
    // the destructor's second call does nothing.
    if (thread_.joinable()) {
        const char c = 0;
        // The byte makes the pipe readable, which ends the poll in serve() even when it waits
        // without a timeout.
        [[maybe_unused]] const ssize_t n = ::write(wake_[1], &c, 1);
        thread_.join();
        // A client thread ends by its answer's deadline.
        std::unique_lock lock(clients_lock_);
        // The answering threads are detached and use this object, so it and touch_ must outlast
        // them. No new ones can start, as serve() has already been joined.
        clients_done_.wait(lock, [this] { return clients_ == 0; });
    }
    for (int* fd : {&listen_fd_, &wake_[0], &wake_[1]}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
    delete touch_;
    touch_ = nullptr;
}

// One thread reads every request as its bytes come, each connection until
// its deadline (from its first byte; an idle one is closed unanswered after
// IDLE_DEADLINE); only a whole request takes one of the answering threads.
// So clients that trickle their bytes (or send none) hold a descriptor each
// until their deadline, never the places of others.
void FrontPanel::serve()
{
    // A connection whose request is still coming in. Its descriptor belongs to this list until it
    // is closed, refused or handed to answer().
    struct Pending {
        int fd;
        std::string request;
        Clock::time_point deadline;
    };
    std::vector<Pending> pending;
    std::vector<pollfd> fds;
    for (;;) {
        // Rebuilt on each round: entry 0 is the listening socket, entry 1 the wake pipe, and entry
        // i + 2 belongs to pending[i]. New connections are accepted only after the scan, so the
        // indexes agree while it runs.
        fds.assign({{listen_fd_, POLLIN, 0}, {wake_[0], POLLIN, 0}});
        Clock::time_point next = Clock::time_point::max();
        for (const Pending& p : pending) {
            fds.push_back({p.fd, POLLIN, 0});
            next = std::min(next, p.deadline);
        }
        // Sleeps until the nearest deadline, or without limit when no connection is pending.
        const int timeout = pending.empty() ? -1 : ms_left(next);
        // An interrupted poll carries on as a round with no events, since the entries were just
        // filled with zero revents.
        if (::poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR)
            break;
        if (fds[1].revents != 0)
            break;

        // Reads what each connection sent; a whole request (or the end of
        // its bytes) goes to be answered, an expired one is closed.
        const Clock::time_point now = Clock::now();
        // Entries that stay are moved to the front: if the second of four is done, the third and
        // fourth move up one place and the resize cuts the list to three.
        std::size_t kept = 0;
        for (std::size_t i = 0; i < pending.size(); ++i) {
            Pending& p = pending[i];
            bool done = false;
            // Any event counts, including a hang-up or an error, as recv then reports what
            // happened.
            if (fds[i + 2].revents != 0) {
                char buf[1024];
                for (;;) {
                    const ssize_t n = ::recv(p.fd, buf, sizeof buf, MSG_DONTWAIT);
                    if (n < 0 && errno == EINTR)
                        continue;
                    if (n <= 0) {
                        // The end of the bytes or a real error also finishes the request. A client
                        // that closed only its sending side can still receive an answer.
                        done = n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
                        break;
                    }
                    // The first bytes replace the idle deadline with the request deadline. Later
                    // bytes do not extend it.
                    if (p.request.empty())
                        p.deadline = now + request_deadline_;
                    p.request.append(buf, static_cast<std::size_t>(n));
                    // Searches all the text so far, so an end mark split between two reads is
                    // found. A body is not waited for, since the parameters come in the request's
                    // target.
                    if (p.request.find("\r\n\r\n") != std::string::npos || p.request.size() >= REQUEST_MAX) {
                        done = true;
                        break;
                    }
                }
            }
            if (done) {
                // The descriptor now belongs to answer(), and the entry is not kept, so it is not
                // closed a second time here.
                answer(p.fd, std::move(p.request));
            } else if (now >= p.deadline && p.request.empty()) {
                // Never asked anything: a browser's spare connection, closed
                // without an answer that it would take for its next request's.
                ::close(p.fd);
            } else if (now >= p.deadline) {
                refuse(p.fd, "408 Request Timeout", "request too slow\n");
            } else {
                // Skipped when the entry is already in place, because moving a string onto itself
                // may lose its contents.
                if (kept != i)
                    pending[kept] = std::move(p);
                ++kept;
            }
        }
        pending.resize(kept);

        if ((fds[0].revents & POLLIN) == 0)
            continue;
        // Takes all waiting connections in one go. Any failure ends the loop, and the next poll
        // reports connections that are still waiting.
        for (;;) {
            const int client = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (client < 0)
                break;
            if (pending.size() >= MAX_PENDING) {
                // The refusal also closes the connection, and the loop goes on so that the others
                // in the queue get their answer too.
                refuse_busy(client);
                continue;
            }
            pending.push_back({client, {}, Clock::now() + IDLE_DEADLINE});
        }
    }
    // Requests still incomplete at the stop are closed without an answer.
    for (const Pending& p : pending)
        ::close(p.fd);
}

void FrontPanel::answer(int client, std::string request)
{
    {
        // The test and the increment share one lock hold with the decrement, so the count does not
        // pass MAX_CLIENTS. It is raised before the thread exists, so stop() cannot overlook a
        // thread that is just starting.
        std::lock_guard lock(clients_lock_);
        if (clients_ >= MAX_CLIENTS) {
            refuse_busy(client);
            return;
        }
        ++clients_;
    }
    std::thread([this, client, request = std::move(request)] {
        handle(client, request);
        ::close(client);
        // The connection is closed before the count drops, so a count of zero means that no client
        // descriptor is left open.
        std::lock_guard lock(clients_lock_);
        --clients_;
        // Notified with the lock held: stop() needs the lock to leave its wait, so it cannot
        // return and let the condition variable be destroyed during this call.
        clients_done_.notify_all();
    }).detach();
}

void FrontPanel::handle(int client, const std::string& request)
{
    // The views below point into request, which the answering thread owns until handle() returns.
    // GET /screen.png?seen=4 HTTP/1.1 splits into the method GET, the path /screen.png and the
    // query seen=4.
    const std::string_view line = std::string_view(request).substr(0, request.find("\r\n"));
    const std::size_t sp1 = line.find(' ');
    // A missing first space is passed on as npos, so one test below covers both.
    const std::size_t sp2 = sp1 == std::string_view::npos ? sp1 : line.find(' ', sp1 + 1);
    if (sp2 == std::string_view::npos) {
        respond(client, "400 Bad Request", "text/plain", "bad request\n");
        return;
    }
    const std::string_view method = line.substr(0, sp1);
    const std::string_view target = line.substr(sp1 + 1, sp2 - sp1 - 1);
    const std::size_t q = target.find('?');
    const std::string_view path = target.substr(0, q);
    const std::string_view query = q == std::string_view::npos ? std::string_view() : target.substr(q + 1);

    if (method == "GET" && path == "/") {
        respond(client, "200 OK", "text/html; charset=utf-8", PAGE);
    } else if (method == "GET" && path == "/screen.png") {
        std::vector<std::uint8_t> frame;
        if (!panel_read_frame(root_ + "/dev/fb0", frame)) {
            respond(client, "503 Service Unavailable", "text/plain", "no screen yet\n");
            return;
        }
        // The picture is as bright as the panel's backlight makes it.
        const unsigned shade = panel_backlight_shade(root_);
        std::shared_ptr<const Picture> picture;
        {
            // Held through the comparison and the encoding, so pages asking at the same time wait
            // for one encoding and share its result.
            std::lock_guard lock(picture_lock_);
            if (!picture_ || picture_->frame != frame || picture_->shade != shade) {
                auto next = std::make_shared<Picture>();
                // If encoding fails, picture stays null and the client gets a 503, while picture_
                // keeps the last good one.
                if (panel_encode_png(frame, next->png, shade)) {
                    // Moved only after the encoder has read it.
                    next->frame = std::move(frame);
                    next->shade = shade;
                    // Numbers start at 1, so a page that sends seen=0 because it shows nothing yet
                    // is given the first picture.
                    next->number = picture_ ? picture_->number + 1 : 1;
                    picture_ = std::move(next);
                    // The shared pointer keeps this picture alive while it is sent, even if
                    // another thread replaces picture_ meanwhile.
                    picture = picture_;
                }
            } else {
                picture = picture_;
            }
        }
        // Answered outside the lock: a slow client holds up no other page.
        if (!picture) {
            respond(client, "503 Service Unavailable", "text/plain", "no screen yet\n");
            return;
        }
        const std::string number = "X-Picture: " + std::to_string(picture->number);
        int seen = 0;
        // A missing or malformed number counts as not seen, and the whole picture is sent.
        if (query_int(query, "seen", seen) && static_cast<unsigned>(seen) == picture->number) {
            respond(client, "204 No Content", "image/png", {}, Clock::now() + RESPONSE_DEADLINE, number);
            return;
        }
        respond(client, "200 OK", "image/png",
                std::string_view(reinterpret_cast<const char*>(picture->png.data()), picture->png.size()),
                Clock::now() + RESPONSE_DEADLINE, number);
    } else if (method == "POST" && (path == "/press" || path == "/move")) {
        int x = 0;
        int y = 0;
        if (!query_int(query, "x", x) || !query_int(query, "y", y)) {
            respond(client, "400 Bad Request", "text/plain", "x and y wanted\n");
            return;
        }
        // Requests are answered on separate threads, so the lock lets one touch finish before the
        // next uses the device.
        std::lock_guard lock(touch_lock_);
        const bool ok = path == "/press" ? touch_->press(x, y) : touch_->move(x, y);
        respond(client, ok ? "200 OK" : "503 Service Unavailable", "text/plain", ok ? "ok\n" : "no touch panel\n");
    } else if (method == "POST" && path == "/release") {
        std::lock_guard lock(touch_lock_);
        const bool ok = touch_->release();
        respond(client, ok ? "200 OK" : "503 Service Unavailable", "text/plain", ok ? "ok\n" : "no touch panel\n");
    } else if (path == "/pan" && pan_.is_out && pan_.set_out && (method == "GET" || method == "POST")) {
        // Both pan callbacks have to be set to get here; otherwise the request ends in the 404
        // below, and the page leaves its button hidden.
        if (method == "POST") {
            int out = 0;
            if (!query_int(query, "out", out) || (out != 0 && out != 1)) {
                respond(client, "400 Bad Request", "text/plain", "out=0 or out=1 wanted\n");
                return;
            }
            pan_.set_out(out == 1);
        }
        // Reports the state asked for after the change rather than repeating the request, so the
        // button shows where the pan is.
        respond(client, "200 OK", "text/plain", pan_.is_out() ? "out\n" : "in\n");
    } else if (path == "/power" && power_cycle_ && method == "GET") {
        // Only tells the page that there is a switch; nothing is switched by a GET.
        respond(client, "200 OK", "text/plain", "switch\n");
    } else if (path == "/power" && power_cycle_ && method == "POST") {
        // Requests from two pages run one after the other. The callback runs on this answering
        // thread, so stop() waits for it as well.
        std::lock_guard lock(power_lock_);
        const bool ok = power_cycle_();
        respond(client, ok ? "200 OK" : "503 Service Unavailable", "text/plain", ok ? "on\n" : "did not start\n");
    } else {
        // Also the answer to a known path asked with the wrong method.
        respond(client, "404 Not Found", "text/plain", "not found\n");
    }
}
