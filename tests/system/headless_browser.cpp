/*
 * Runs Chromium as a child process and drives it over two pipes with DevTools protocol messages,
 * each a JSON text ended by a zero byte. A command goes out through call, which numbers it and
 * reads until the answer with that number comes, so one exchange runs at a time on one thread. The
 * order is start, then open, which stores the page's session; evaluate and click then reach that
 * page because call adds the session to what it sends. Failures come back as false or an empty
 * optional, and the destructor ends and reaps the child.
 */
#include "headless_browser.h"

#include "platform/fd_io.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using Json = nlohmann::json;
using Clock = std::chrono::steady_clock;

constexpr int kBrowserIn = 3;   // the browser reads commands here
constexpr int kBrowserOut = 4;  // and writes answers and events here
constexpr int kCloseWaitMs = 10000;
constexpr int kPollMs = 20;
constexpr int kLoadTimeoutMs = 90000;
constexpr int kLoadPollMs = 100;

// Never negative, since poll takes a negative timeout as waiting for ever. Part milliseconds are
// cut off: 0.9 ms left counts as 0.
int ms_left(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace

HeadlessBrowser::HeadlessBrowser(std::string profile) : profile_(std::move(profile)) {}

HeadlessBrowser::~HeadlessBrowser()
{
    if (pid_ > 0) {
        // Without a session the close command goes to the browser itself, not to the page opened
        // last.
        session_.clear();
        call("Browser.close", Json::object(), kCloseWaitMs);
        int status = 0;
        bool ended = false;
        // At most 10000 / 20 = 500 looks, on top of the time the close command took; a browser
        // still running then is killed and reaped.
        for (int waited = 0; waited < kCloseWaitMs && !ended; waited += kPollMs) {
            ended = ::waitpid(pid_, &status, WNOHANG) == pid_;
            if (!ended)
                std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
        }
        if (!ended) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
        }
    }
    for (int fd : {to_browser_, from_browser_})
        if (fd >= 0)
            ::close(fd);
}

std::string HeadlessBrowser::program()
{
    // The browser itself, not the wrapper script in front of it.
    for (const char* path : {"/usr/lib/chromium/chromium", "/usr/bin/chromium"})
        if (::access(path, X_OK) == 0)
            return path;
    return "";
}

bool HeadlessBrowser::start()
{
    const std::string exe = program();
    if (exe.empty())
        return false;
    // The log is opened by the child inside this directory, so it has to exist before the fork.
    std::filesystem::create_directories(profile_);
    int commands[2];
    int answers[2];
    if (::pipe2(commands, O_CLOEXEC) != 0 || ::pipe2(answers, O_CLOEXEC) != 0)
        return false;
    std::vector<std::string> args{exe,
                                  "--headless",
                                  "--no-sandbox",
                                  "--disable-gpu",
                                  "--disable-quic",
                                  "--no-first-run",
                                  "--disable-background-networking",
                                  "--disable-component-update",
                                  "--disable-sync",
                                  "--user-data-dir=" + profile_ + "/data",
                                  "--window-size=1280,800",
                                  "--remote-debugging-pipe",
                                  "about:blank"};
    // The pointers lead into the strings of args, which must not change from here to the exec.
    // Built before the fork, they leave the child nothing to allocate.
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string log_path = profile_ + "/browser.log";
    // Taken before the fork: a parent that dies before the child has asked for its death signal
    // would send none, and the child notices by its changed parent id.
    const pid_t parent = ::getpid();
    pid_ = ::fork();
    if (pid_ < 0)
        return false;
    if (pid_ == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)
            _exit(127);
        const int log = ::open(log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (log >= 0) {
            ::dup2(log, STDOUT_FILENO);
            ::dup2(log, STDERR_FILENO);
        }
        ::dup2(commands[0], kBrowserIn);
        ::dup2(answers[1], kBrowserOut);
        // A signal mask outlives fork and exec, so signals blocked in the test would stay blocked
        // in the browser.
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::execve(argv[0], argv.data(), environ);
        // Leaves without running the test's exit handlers or flushing its copied stdio buffers a
        // second time.
        _exit(127);
    }
    ::close(commands[0]);
    ::close(answers[1]);
    to_browser_ = commands[1];
    from_browser_ = answers[0];
    // A failed exec shows only here, as a command without an answer. The pid is kept even then, so
    // the destructor still clears up.
    return call("Browser.getVersion").has_value();
}

bool HeadlessBrowser::send(const Json& message)
{
    // The dump escapes control characters, so the only zero byte is the one that ends the message.
    std::string text = message.dump();
    text.push_back('\0');
    return write_all(to_browser_, text.data(), text.size());
}

// Returns the next whole message, or nothing on timeout, end of file or read error alike. A read
// may bring one and a half messages: the first is returned and the half waits in pending_ for the
// next read.
std::optional<Json> HeadlessBrowser::receive(int timeout_ms)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        // Looked at before the clock, so a message already read is returned even with no time
        // left.
        const std::size_t end = pending_.find('\0');
        if (end != std::string::npos) {
            const std::string text = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            Json message = Json::parse(text, nullptr, false);
            if (!message.is_discarded())
                return message;
            continue;
        }
        pollfd p{from_browser_, POLLIN, 0};
        const int left = ms_left(deadline);
        if (left == 0 || ::poll(&p, 1, left) <= 0)
            return std::nullopt;
        char chunk[65536];
        const ssize_t n = ::read(from_browser_, chunk, sizeof chunk);
        if (n <= 0)
            return std::nullopt;
        pending_.append(chunk, static_cast<std::size_t>(n));
    }
}

std::optional<Json> HeadlessBrowser::call(const std::string& method, const Json& params, int timeout_ms)
{
    if (to_browser_ < 0)
        return std::nullopt;
    const int id = next_id_++;
    Json message{{"id", id}, {"method", method}, {"params", params}};
    if (!session_.empty())
        message["sessionId"] = session_;
    if (!send(message))
        return std::nullopt;
    // One deadline for the whole wait, so a stream of events can't prolong it. If command 5 times
    // out, its late answer is passed over while command 6 waits for its own.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        std::optional<Json> answer = receive(ms_left(deadline));
        if (!answer)
            return std::nullopt;
        // Events and other answers are passed over.
        if (!answer->contains("id") || (*answer)["id"] != id)
            continue;
        if (answer->contains("error"))
            return std::nullopt;
        // An answer without a result still gives an empty object, so an empty optional means
        // failure.
        return answer->value("result", Json::object());
    }
}

bool HeadlessBrowser::open(const std::string& url)
{
    // Targets are created and attached through the browser itself, so the session of an earlier
    // page must not be sent along.
    session_.clear();
    const std::optional<Json> target = call("Target.createTarget", {{"url", "about:blank"}});
    if (!target || !target->contains("targetId"))
        return false;
    const std::optional<Json> attached =
        call("Target.attachToTarget", {{"targetId", (*target)["targetId"]}, {"flatten", true}});
    if (!attached || !attached->contains("sessionId"))
        return false;
    session_ = (*attached)["sessionId"].get<std::string>();
    if (!call("Page.enable").has_value() || !call("Runtime.enable").has_value() ||
        !call("Page.navigate", {{"url", url}}).has_value())
        return false;
    // The navigation is answered before the page has loaded.
    const std::string loaded = Json(url).dump() + " === location.href && document.readyState === 'complete'";
    const auto deadline = Clock::now() + std::chrono::milliseconds(kLoadTimeoutMs);
    // The blank page is complete too, hence the comparison with the address. It is exact: a
    // redirect, or a url the browser rewrites by adding a slash after the host, runs into the
    // timeout. An evaluation that fails during the navigation is just tried again.
    while (Clock::now() < deadline) {
        if (evaluate(loaded) == Json(true))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(kLoadPollMs));
    }
    return false;
}

std::optional<Json> HeadlessBrowser::evaluate(const std::string& expression)
{
    const std::optional<Json> r =
        call("Runtime.evaluate", {{"expression", expression}, {"returnByValue", true}, {"awaitPromise", true}});
    if (!r || r->contains("exceptionDetails") || !r->contains("result"))
        return std::nullopt;
    // An expression giving undefined has no value and comes back as JSON null, unlike the empty
    // optional of an exception or a failed call.
    return (*r)["result"].value("value", Json());
}

bool HeadlessBrowser::click(double x, double y, int hold_ms)
{
    const auto mouse = [&](const char* type) {
        const Json params{{"type", type}, {"x", x}, {"y", y}, {"button", "left"}, {"clickCount", 1}};
        return call("Input.dispatchMouseEvent", params).has_value();
    };
    if (!mouse("mousePressed"))
        return false;
    // Blocks the caller for the whole hold; events sent meanwhile wait in the pipe until the next
    // call.
    std::this_thread::sleep_for(std::chrono::milliseconds(hold_ms));
    return mouse("mouseReleased");
}

// Holds the output since the latest start, which truncates the file; empty if there is none.
std::string HeadlessBrowser::log() const
{
    std::ifstream in(profile_ + "/browser.log");
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}
