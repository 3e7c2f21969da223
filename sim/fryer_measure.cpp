// Measures the controller on the simulated fryer:
//   - the time from the process start to the home screen, cold (empty root)
//     and warm (second start), less the start-up screen's own 5.04 s;
//   - the CPU an idle controller on the home screen uses, in % of one core;
//   - the controller's resident memory after minutes of cooking: the vat
//     switched on with its power key, the lanes tapped one after the other.
//
//   fryer_measure [--runs N] [--idle-seconds S] [--cook-minutes M] <controller>
#include "fryer/fryer_products.h"
#include "fryer/simulated_fryer.h"
#include "screens/settings/startup/startup_screen.h"
#include "touch_injector.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Looked for as a substring of the screen's reported texts, so it must match the controller's
// wording exactly; otherwise each start runs to the deadline.
constexpr const char* kHomeText = "PUSH 3 SECONDS TO TURN ON";
constexpr const char* kStartupText = "INITIATING STARTUP";
// Ticks become milliseconds through the factor 10: the 5.04 s named above are 504 ticks.
constexpr int kStartupScreenMs = (STARTUP_COUNTDOWN + 1) * static_cast<int>(STARTUP_TICK_PERIOD_TICKS) * 10;
// The pause between two looks at the screen, and so roughly the resolution of the start times.
constexpr int kPollMs = 2;
// Bounds a start up to the home screen and also the wait for a controller's end between the cold
// and the warm start.
constexpr int kStartDeadlineMs = 120000;
constexpr int kSettleMs = 30000;
// Passed on as time_scale, which speeds up the oil and valve models only; controller_time_scale
// stays 1, so the controller cooks in real time.
constexpr double kCookTimeScale = 20.0;
// The one vat's power key and how long it is held; the pause between taps.
constexpr int kPowerX = 400;
// Like the x above, in pixels of the 800 x 480 screen; measure_cooking converts both to the touch
// panel's range.
constexpr int kPowerY = 200;
constexpr int kPowerHoldMs = 4000;
constexpr int kTapEveryMs = 2000;

struct Options {
    std::string controller;
    int runs = 5;
    int idle_seconds = 60;
    int cook_minutes = 10;
};

// mkdtemp replaces the X's in the string's own buffer, hence data(). On failure the result is
// empty, which FryerOptions::root takes as a request for a new temporary folder.
std::string temp_folder()
{
    std::string tmpl = (fs::temp_directory_path() / "fryer-measure-XXXXXX").string();
    return ::mkdtemp(tmpl.data()) != nullptr ? tmpl : std::string();
}

bool home_shown(const simfryer::SimulatedFryer& fryer)
{
    return fryer.screen_texts(0).find(kHomeText) != std::string::npos;
}

long ms_since(Clock::time_point t0)
{
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count());
}

// Milliseconds from the controller's start to the home screen (and to the
// start-up screen, when asked); -1 when it did not come.
long start_to_home(simfryer::SimulatedFryer& fryer, long* to_startup_screen = nullptr)
{
    // The root outlives the controller, so a warm start would find the previous run's home screen
    // texts here and end the measurement at once.
    fs::remove(fryer.board_root(0) + "/tmp/uic-screen.txt");
    // Taken before the start call, so that creating the process counts too.
    const auto t0 = Clock::now();
    if (!fryer.start_controller(0))
        return -1;
    // Set at the first sight of the start-up screen only; stays -1 when no poll caught it.
    long startup = -1;
    while (!home_shown(fryer)) {
        if (startup < 0 && fryer.screen_texts(0).find(kStartupText) != std::string::npos)
            startup = ms_since(t0);
        if (Clock::now() - t0 > std::chrono::milliseconds(kStartDeadlineMs))
            return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
    }
    if (to_startup_screen != nullptr)
        *to_startup_screen = startup;
    return ms_since(t0);
}

// Takes a copy, so sorting leaves the caller's order alone. With an even count it gives the upper
// of the two middle values: 10, 20, 30, 40 gives 30.
long median(std::vector<long> v)
{
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// User and system CPU of a process, in clock ticks.
long cpu_ticks(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), {});
    // The 2nd field is the program's name in parentheses and may itself hold spaces or
    // parentheses, so counting fields is reliable only after the last ')'.
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos)
        return -1;
    // Skips the ')' and the space after it, so the first word read is the state, field 3.
    std::istringstream fields(text.substr(close + 2));
    std::string f;
    long utime = 0;
    long stime = 0;
    // Fields from the state (3rd) on; utime and stime are the 14th and 15th.
    for (int i = 3; i <= 15 && fields >> f; ++i) {
        if (i == 14)
            utime = std::atol(f.c_str());
        if (i == 15)
            stime = std::atol(f.c_str());
    }
    return utime + stime;
}

// A "Vm...:" line of /proc/<pid>/status, in KiB.
long status_kib(pid_t pid, const char* key)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    // The key must open the line and include its colon. atol then skips the blanks before the
    // number and stops at the unit.
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0)
            return std::atol(line.c_str() + std::strlen(key));
    return -1;
}

simfryer::FryerOptions fryer_options(const Options& o, const std::string& folder, bool texts, double scale)
{
    simfryer::FryerOptions f;
    f.controller = o.controller;
    f.root = folder;
    f.screen_texts = texts;
    f.time_scale = scale;
    return f;
}

// Each run uses one new folder for a cold and a warm start. The peers are started once and keep
// running across both, so only the controller's own start is timed.
void measure_startup(const Options& o)
{
    std::vector<long> cold;
    std::vector<long> warm;
    std::vector<long> cold_screen;
    std::vector<long> warm_screen;
    for (int run = 0; run < o.runs; ++run) {
        const std::string folder = temp_folder();
        simfryer::SimulatedFryer fryer(fryer_options(o, folder, true, 1.0));
        if (!fryer.start_peers())
            break;
        long screen = -1;
        cold.push_back(start_to_home(fryer, &screen));
        cold_screen.push_back(screen);
        // The first controller has to be gone before the second starts in the same root; what it
        // left there is what makes the second start warm.
        fryer.signal_controller(0, SIGTERM);
        fryer.wait_controller(0, kStartDeadlineMs);
        warm.push_back(start_to_home(fryer, &screen));
        warm_screen.push_back(screen);
        // Ends all processes working in the folder before it is deleted.
        fryer.stop();
        fs::remove_all(folder);
    }
    const auto report = [](const char* kind, const std::vector<long>& v) {
        const long m = median(v);
        std::printf("start to home screen, %s: median %ld ms of %zu runs; less the start-up screen's %d ms: %ld ms\n",
                    kind, m, v.size(), kStartupScreenMs, m - kStartupScreenMs);
    };
    report("cold (empty root)", cold);
    report("warm (second start)", warm);
    std::printf("start to the start-up screen: cold median %ld ms, warm median %ld ms\n", median(cold_screen),
                median(warm_screen));
}

// Runs without screen texts, so that reporting them adds nothing to the CPU measured. The home
// screen therefore can't be checked for, and a fixed settling time stands in for that.
void measure_idle(const Options& o)
{
    const std::string folder = temp_folder();
    simfryer::SimulatedFryer fryer(fryer_options(o, folder, false, 1.0));
    if (!fryer.start())
        return;
    std::this_thread::sleep_for(std::chrono::milliseconds(kSettleMs));
    const pid_t pid = fryer.controller_pid(0);
    const long before = cpu_ticks(pid);
    const auto t0 = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(o.idle_seconds));
    const long after = cpu_ticks(pid);
    // The time really elapsed, as the sleep may last longer than asked.
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    // Ticks divided by ticks per second give CPU seconds. With 100 ticks per second, 30 ticks over
    // 60 s are 0.3 s of CPU, or 0.5 %.
    const double percent = 100.0 * static_cast<double>(after - before) / static_cast<double>(sysconf(_SC_CLK_TCK)) / seconds;
    std::printf("idle on the home screen: %.2f %% of one core over %.0f s (resident %ld KiB)\n", percent, seconds,
                status_kib(pid, "VmRSS:"));
    fryer.stop();
    fs::remove_all(folder);
}

void measure_cooking(const Options& o)
{
    const std::string folder = temp_folder();
    simfryer::SimulatedFryer fryer(fryer_options(o, folder, true, kCookTimeScale));
    // Called apart from the start because the board's root must exist before the products are
    // written into it, and they are to be there when the controller first starts.
    if (!fryer.prepare())
        return;
    // The names are compared with whole labels on the screen to find the lanes, which are tapped
    // in this order.
    static constexpr simfryer::LaneProduct kProducts[] = {
        {"FRIES", 60, 350},   {"NUGGETS", 90, 350}, {"FISH", 120, 340},  {"CHICKEN", 180, 335},
        {"RINGS", 75, 350},   {"SHRIMP", 80, 350},  {"WEDGES", 150, 350}, {"TENDERS", 200, 340},
        {"FILLET", 160, 345}, {"WINGS", 240, 340},  {"CALAMARI", 70, 350}, {"POPCORN", 65, 350},
    };
    if (!simfryer::program_lane_products(fryer.board_root(0), kProducts)) {
        std::printf("cooking: the products could not be written\n");
        return;
    }
    if (!fryer.start_peers() || start_to_home(fryer) < 0) {
        std::printf("cooking: no home screen\n");
        return;
    }
    TouchInjector touch(fryer.board_root(0) + "/dev/input/event0");
    // Scales screen pixels to the panel's 1024 x 600, rounding up: x = 1 gives 2 and x = 400 gives
    // 512. Scaling back with truncation returns the same pixel.
    const auto panel_x = [](int x) { return (x * 1024 + 799) / 800; };
    const auto panel_y = [](int y) { return (y * 600 + 479) / 480; };
    // The key is held again when a press was lost to a view rebuilt under it
    // as the start settles.
    for (int attempt = 0; attempt < 3 && fryer.screen_texts(0).find("POWER OFF") != std::string::npos; ++attempt) {
        // Held for 4 s, beyond the 3 seconds the home screen asks for.
        touch.press(panel_x(kPowerX), panel_y(kPowerY));
        std::this_thread::sleep_for(std::chrono::milliseconds(kPowerHoldMs));
        touch.release();
        std::this_thread::sleep_for(std::chrono::seconds(5));
    }
    // With the basic auto filter on the vat asks whether the fry pot is full:
    // YES, above its label.
    for (int wait = 0; wait < 60; ++wait) {
        // Looks up to 60 times, about a second apart, and leaves once the melt cycle shows without
        // the question.
        const std::string texts = fryer.screen_texts(0);
        if (texts.find("IS FRY POT FULL OF OIL?") == std::string::npos) {
            if (texts.find("MELT CYCLE IN PROGRESS") != std::string::npos) break;
            std::this_thread::sleep_for(std::chrono::seconds(1));
            continue;
        }
        std::istringstream lines(texts);
        std::string line;
        while (std::getline(lines, line)) {
            int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
            char text[128] = {};
            // A line holds a label's left, top, right and bottom edges, then its text. The scan
            // set keeps spaces within the text, and 127 leaves room for the terminator.
            if (std::sscanf(line.c_str(), "%d %d %d %d %127[^\n]", &x0, &y0, &x1, &y1, text) == 5 &&
                std::string(text) == "YES") {
                constexpr int kButtonAboveLabel = 45;
                // A label at 300 220 340 240 has its centre at 320, 230; the press goes to 320,
                // 185 on the screen, which is 410, 232 on the panel.
                touch.press(panel_x((x0 + x1) / 2), panel_y((y0 + y1) / 2 - kButtonAboveLabel));
                std::this_thread::sleep_for(std::chrono::milliseconds(150));
                touch.release();
                break;
            }
        }
        // Gives the screen time to change; if the question is still there at the next look, it is
        // answered again.
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    const pid_t pid = fryer.controller_pid(0);
    const auto end = Clock::now() + std::chrono::minutes(o.cook_minutes);
    int taps = 0;
    std::size_t lane = 0;
    while (Clock::now() < end) {
        // The lane's tile, above the product's name on the screen.
        const std::string name = kProducts[lane].name;
        // Read anew for each tap, since labels may move or vanish while cooking. A lane whose name
        // isn't shown gets no tap, but still takes its pause.
        const std::string texts = fryer.screen_texts(0);
        std::istringstream lines(texts);
        std::string line;
        while (std::getline(lines, line)) {
            int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
            char text[128] = {};
            if (std::sscanf(line.c_str(), "%d %d %d %d %127[^\n]", &x0, &y0, &x1, &y1, text) == 5 && name == text) {
                constexpr int kTileAboveName = 45;
                // Measured from the label's top edge, unlike the YES button, which is measured
                // from the label's centre.
                touch.press(panel_x((x0 + x1) / 2), panel_y(y0 - kTileAboveName));
                std::this_thread::sleep_for(std::chrono::milliseconds(150));
                touch.release();
                ++taps;
                break;
            }
        }
        // With 12 products and about 2.15 s per tap, a lane's turn comes round roughly every 26 s.
        lane = (lane + 1) % std::size(kProducts);
        std::this_thread::sleep_for(std::chrono::milliseconds(kTapEveryMs));
    }
    // VmHWM is the highest resident size since the process began, so the peak includes the
    // start-up.
    std::printf("after %d min of cooking (%d lane taps): resident %ld KiB, peak %ld KiB, controller %s\n",
                o.cook_minutes, taps, status_kib(pid, "VmRSS:"), status_kib(pid, "VmHWM:"),
                fryer.controller_running(0) ? "running" : "ended");
    fryer.stop();
    fs::remove_all(folder);
}

int usage(const char* self)
{
    std::fprintf(stderr, "usage: %s [--runs N] [--idle-seconds S] [--cook-minutes M] <controller>\n", self);
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Without a following argument an option fails its own test and falls through to the "--"
        // branch, which prints the usage.
        const bool value = i + 1 < argc;
        if (arg == "--runs" && value)
            o.runs = std::atoi(argv[++i]);
        else if (arg == "--idle-seconds" && value)
            o.idle_seconds = std::atoi(argv[++i]);
        else if (arg == "--cook-minutes" && value)
            o.cook_minutes = std::atoi(argv[++i]);
        else if (arg.rfind("--", 0) == 0 || !o.controller.empty())
            return usage(argv[0]);
        else
            o.controller = arg;
    }
    // atoi gives 0 for text that isn't a number, so such a run count or idle time is refused here.
    // Zero cooking minutes are allowed and leave that measurement out.
    if (o.controller.empty() || o.runs < 1 || o.idle_seconds < 1 || o.cook_minutes < 0)
        return usage(argv[0]);
    // Line buffering shows each result as soon as it is measured, even when the output goes to a
    // pipe or file.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // The measurements run one after the other, each with its own fryer that is gone before the
    // next begins, so they don't compete for the CPU.
    measure_startup(o);
    measure_idle(o);
    if (o.cook_minutes > 0)
        measure_cooking(o);
    return 0;
}
