/*
 * Drives simulated fryer boards from a test: it builds their folders, starts the controllers,
 * touches their panels and reads back what they show, store and send. make_fryer() comes first,
 * because nearly everything after it works on files below a board's root. Then start(), or
 * start_recorded() when the bus traffic counts, runs the controllers. Checks poll through
 * wait_until(): the screen is read as a text report, taps go to the board's touch device, and a
 * background thread collects bus frames under a lock. The destructor takes this down in order,
 * after printing the trace and screen if the test failed.
 */
#include "system_fixture.h"

#include "filterboard/filter_sequences.h"
#include "fryer/fryer_products.h"
#include "panel_frame.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "params/settings_files.h"
#include "platform/install_root.h"
#include "platform/screen_report.h"
#include "ui/ui_text.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

namespace fs = std::filesystem;

namespace system_test {

namespace {

constexpr int kPollMs = 50;
// Bounds each receive, so the recorder's thread looks at its stop flag again even on a silent bus.
constexpr int kReceiveMs = 100;
// Panel and screen sizes of the touch mapping.
constexpr int kPanelWidth = 1024;
constexpr int kPanelHeight = 600;
constexpr int kScreenWidth = 800;
constexpr int kScreenHeight = 480;

// The panel position that the touch driver maps back onto the screen point.
int panel_coordinate(int screen, int panel_size, int screen_size)
{
    // Rounds up, so that a driver which truncates on the way back lands on the same point. Screen
    // x 745 gives 762880 / 800 = 953.6, so 954, and 954 * 800 / 1024 truncates to 745; panel
    // position 953 would come back as 744.
    return (screen * panel_size + screen_size - 1) / screen_size;
}

}  // namespace

// The condition is tried before the deadline is looked at, so a timeout of 0 still gives one look.
// A slow condition can overrun the timeout, as it is never interrupted.
bool wait_until(const std::function<bool()>& cond, int timeout_ms)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        if (cond())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
    }
}

// Compares looks taken quiet_ms apart until two agree. The last value is returned whether it
// settled or the time ran out, so a caller that must know the difference has to check for itself.
std::size_t wait_settled(const std::function<std::size_t()>& count, int timeout_ms, int quiet_ms)
{
    std::size_t n = count();
    wait_until(
        [&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(quiet_ms));
            const std::size_t later = count();
            const bool quiet = later == n;
            n = later;
            return quiet;
        },
        timeout_ms);
    return n;
}

// A report line is four numbers, one space and the text: "10 20 110 40 POWER OFF" is a box from
// 10,20 to 110,40. Lines that don't begin with four numbers are skipped.
std::vector<ScreenText> parse_screen(const std::string& report)
{
    std::vector<ScreenText> out;
    std::istringstream in(report);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        ScreenText t{};
        if (!(fields >> t.x0 >> t.y0 >> t.x1 >> t.y1))
            continue;
        // Takes exactly one character, so a text's own leading blanks survive, as in "
        // v10.00.146".
        fields.get();  // the space before the text
        std::getline(fields, t.text);
        out.push_back(t);
    }
    return out;
}

// Gives the text as the screen report spells it. The report has one text per line, so a line break
// inside a text becomes a backslash and an n; without this a text of two lines would never compare
// equal.
std::string text_in(std::uint8_t language, std::uint16_t id)
{
    std::string out;
    for (const char* p = UI_GetTextIn(language, id); *p != '\0'; ++p)
        out += *p == '\n' ? std::string("\\n") : std::string(1, *p);
    return out;
}

// ---- bus -----------------------------------------------------------------

BusRecorder::BusRecorder(const std::string& socket_path)
{
    // Without a connection no thread is started; start_recorded() checks connected() before it
    // goes on.
    if (!member_.connect(socket_path))
        return;
    thread_ = std::thread([this] {
        while (!stop_.load()) {
            can_frame f{};
            if (member_.receive(f, kReceiveMs)) {
                // Held just for the append, not during the receive, so frames() and count() don't
                // have to wait out a quiet bus.
                std::lock_guard lock(lock_);
                frames_.push_back(f);
            }
        }
    });
}

BusRecorder::~BusRecorder()
{
    // The flag has to be set before the join, or the loop would never end. The thread isn't
    // joinable if the connection failed.
    stop_.store(true);
    if (thread_.joinable())
        thread_.join();
}

bool BusRecorder::send(std::uint32_t id, std::initializer_list<std::uint8_t> data)
{
    return member_.send(can_frame_make(id, data));
}

// Hands out a copy, so callers can go through the frames while the thread keeps adding new ones.
std::vector<can_frame> BusRecorder::frames() const
{
    std::lock_guard lock(lock_);
    return frames_;
}

std::size_t BusRecorder::count(std::uint32_t id) const
{
    std::lock_guard lock(lock_);
    std::size_t n = 0;
    for (const can_frame& f : frames_)
        n += (f.can_id & CAN_SFF_MASK) == id ? 1 : 0;
    return n;
}

// Each pair is the new value and then the old one, high byte first, in order of arrival with
// repeats kept. Brightness going from 100 to 80 has data bytes 2 to 5 of 00 50 00 64 (hex) and
// gives {80, 100}.
std::vector<std::pair<int, int>> BusRecorder::setting_changes(std::uint8_t setting) const
{
    constexpr std::uint32_t kSettingChangedId = 0x652;
    std::vector<std::pair<int, int>> out;
    for (const can_frame& f : frames())
        if ((f.can_id & CAN_SFF_MASK) == kSettingChangedId && f.data[1] == setting)
            out.emplace_back(f.data[2] << 8 | f.data[3], f.data[4] << 8 | f.data[5]);
    return out;
}

std::size_t BusRecorder::filter_requests(std::uint8_t kind, std::uint8_t value) const
{
    std::size_t n = 0;
    for (const can_frame& f : frames())
        n += (f.can_id & CAN_SFF_MASK) == simfib::FILTER_REQUEST_ID && f.data[1] == kind && f.data[2] == value;
    return n;
}

// Counts from the moment the recorder joined the bus, so a frame that came before this call
// satisfies it at once.
bool BusRecorder::wait_for(std::uint32_t id, int timeout_ms) const
{
    return wait_until([&] { return count(id) > 0; }, timeout_ms);
}

// ---- fixture ---------------------------------------------------------------

SystemTest::~SystemTest()
{
    // The recorder's thread reads from the fryer's bus, so it is ended before the fryer is
    // stopped.
    recorder_.reset();
    // A failed test shows the end of each board's trace, which usually says
    // what the controller was doing instead, and the texts on its screen.
    if (HasFailure() && fryer_) {
        constexpr std::size_t kTailLines = 80;
        for (std::uint8_t board : boards_) {
            // Without the state queries and the heating boards' relay edges
            // (a vat at its set point reports one every second or two), which
            // fill most of it.
            std::istringstream lines(read(board, "/trace.txt"));
            std::deque<std::string> tail;
            for (std::string line; std::getline(lines, line);) {
                if (line.rfind("VAT_stateGet ", 0) == 0 || line.find("HEAT RELAY O") != std::string::npos)
                    continue;
                tail.push_back(line);
                // Keeps memory to the last 80 lines however long the trace is.
                if (tail.size() > kTailLines)
                    tail.pop_front();
            }
            std::string trace;
            for (const std::string& line : tail)
                trace += line + '\n';
            std::printf("---- board %u trace (end) ----\n%s%s\n", static_cast<unsigned>(board), trace.c_str(),
                        screen_dump(board).c_str());
        }
    }
    touch_.clear();
    if (fryer_)
        fryer_->stop();
}

// Read from the environment once and then fixed for the whole process. A value that is unset, not
// a number (atoi gives 0) or below 1 falls back to the default.
int test_time_scale()
{
    static const int scale = [] {
        const char* env = std::getenv("UIC_TEST_TIME_SCALE");
        const int n = env != nullptr ? std::atoi(env) : 0;
        return n >= 1 ? n : kDefaultTimeScale;
    }();
    return scale;
}

simfryer::SimulatedFryer& SystemTest::make_fryer(std::vector<std::uint8_t> boards, double time_scale,
                                                 bool filter_board, int controller_time_scale)
{
    simfryer::FryerOptions options;
    options.controller = FRYER_UIC_PATH;
    options.root = folder_.path();
    // Copied before the move on the next line empties the argument; the loop below and the
    // destructor need the list.
    boards_ = boards;
    options.boards = std::move(boards);
    options.time_scale = time_scale;
    // At least 1, since real_ms() divides by it.
    options.controller_time_scale = std::max(1, controller_time_scale);
    options.filter_board = filter_board;
    options.io_board = !no_io_board_;
    // The texts feed screen() and every wait built on it; the trace is what the destructor prints
    // after a failure.
    options.screen_texts = true;
    options.trace = true;
    fryer_ = std::make_unique<simfryer::SimulatedFryer>(options);
    EXPECT_TRUE(fryer_->prepare()) << folder_.path();
    // The factory's filter-off window (11:00 to 14:00 every day) holds back
    // every automatic filtration, so a test run at lunch time would wait in
    // vain for its prompt: the tests' fryers start with the window off.
    if (factory_filter_off_window_) return *fryer_;
    for (std::uint8_t board : boards_) {
        // The parameter calls name no board: they act on the settings opened last. Each board is
        // therefore flushed before the next one is opened, and all of it happens before any
        // controller runs.
        simfryer::open_board_settings(fryer_->board_root(board));
        NVM_paramSetValue(FILTER_OFF_TIME, 0);
        NVM_flushDirtyGroups();
    }
    return *fryer_;
}

// A failed assertion here leaves this method alone, not the test. A test that must stop wraps the
// call in ASSERT_NO_FATAL_FAILURE or asks HasFatalFailure().
void SystemTest::start() { ASSERT_TRUE(fryer_->start()); }

void SystemTest::pass_fryer_time(int fryer_ms) const
{
    std::this_thread::sleep_for(std::chrono::milliseconds(real_ms(fryer_ms)));
}

// Converts the controllers' time to real time: 10000 ms at a scale of 4 is 2500 ms. The division
// truncates, so a span shorter than the scale becomes 0. Before make_fryer() the scale counts as
// 1.
int SystemTest::real_ms(int fryer_ms) const
{
    const int scale = fryer_ ? std::max(1, fryer_->options().controller_time_scale) : 1;
    return fryer_ms / scale;
}

// The time in UTC as the board should have it: the fryer's clock plus the offset given through
// set_clock_offset(). A clock file written directly, or a time set on the board's screen, is not
// known here.
std::tm SystemTest::fryer_clock(std::uint8_t board) const
{
    std::time_t t = fryer_ ? fryer_->clock_now() : std::time(nullptr);
    if (const auto moved = clock_offset_.find(board); moved != clock_offset_.end())
        t += static_cast<std::time_t>(moved->second);
    std::tm tm{};
    gmtime_r(&t, &tm);
    return tm;
}

void SystemTest::set_clock_offset(std::uint8_t board, std::int64_t seconds)
{
    // The file moves the board's clock and the map remembers by how much, so both must change
    // together for fryer_clock() to agree with the board.
    write(board, "/dev/rtc0", "offset=" + std::to_string(seconds) + "\n");
    clock_offset_[board] = seconds;
}

void SystemTest::start_peers() { ASSERT_TRUE(fryer_->start_peers()); }

void SystemTest::start_controllers() { ASSERT_TRUE(fryer_->start_controllers()); }

// Sends the signal and waits up to EXIT_MS for the end, so that load_settings() can follow. Tests
// compare the result with SIGTERM.
int SystemTest::terminate(std::uint8_t board)
{
    EXPECT_TRUE(fryer_->signal_controller(board, SIGTERM));
    return fryer_->wait_controller(board, EXIT_MS);
}

// The recorder joins after the peers but before any controller, so the controllers' very first
// frames are recorded; tests that expect no frames at all from a board depend on this. The
// callback runs in between, with the peers up and no controller yet.
void SystemTest::start_recorded(const std::function<void()>& before)
{
    start_peers();
    recorder_ = std::make_unique<BusRecorder>(fryer_->bus_path());
    ASSERT_TRUE(recorder_->connected());
    if (before)
        before();
    start_controllers();
}

void SystemTest::restart(std::uint8_t board)
{
    // The report of the previous run would otherwise satisfy a wait_screen() before the new
    // controller has drawn anything.
    remove(board, "/tmp/uic-screen.txt");
    ASSERT_TRUE(fryer_->start_controller(board));
}

std::string SystemTest::host(std::uint8_t board, const std::string& program_path) const
{
    // Plain joining of strings, so the program path must begin with a slash. The path type's /
    // operator would drop the board's root in front of an absolute path.
    return fryer_->board_root(board) + program_path;
}

bool SystemTest::exists(std::uint8_t board, const std::string& program_path) const
{
    return fs::exists(host(board, program_path));
}

// A file that doesn't exist reads as an empty string, the same as an empty one, so pollers can
// call this before the controller has written anything.
std::string SystemTest::read(std::uint8_t board, const std::string& program_path) const
{
    std::ifstream in(host(board, program_path), std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void SystemTest::write(std::uint8_t board, const std::string& program_path, const std::string& content) const
{
    // The temporary stream closes at the end of the statement, so the content has been handed to
    // the system when this returns.
    std::ofstream(host(board, program_path), std::ios::binary | std::ios::trunc) << content;
}

void SystemTest::remove(std::uint8_t board, const std::string& program_path) const
{
    // With an error code the call doesn't throw, and a file that is already gone is no failure.
    std::error_code ec;
    fs::remove(host(board, program_path), ec);
}

// Uses a hash of all the named files' contents as the number that wait_settled() watches, so a
// change in any of them starts the quiet time again. It returns after WAIT_MS even if they still
// change.
void SystemTest::wait_settings_quiet(std::uint8_t board, std::initializer_list<const char*> names) const
{
    const auto files = [&] {
        std::string all;
        for (const char* name : names)
            all += read(board, std::string("/opt/KT2600/") + name);
        return std::hash<std::string>{}(all);
    };
    wait_settled(files, WAIT_MS);
}

// Reads the report afresh on each call, so two calls in one condition may see two different
// screens.
std::vector<ScreenText> SystemTest::screen(std::uint8_t board) const
{
    return parse_screen(fryer_->screen_texts(board));
}

// Compares the whole text: "09" is not found in "09:25 AM".
bool SystemTest::shows(std::uint8_t board, const std::string& text) const
{
    for (const ScreenText& t : screen(board))
        if (t.text == text)
            return true;
    return false;
}

std::size_t SystemTest::times_shown(std::uint8_t board, const std::string& text) const
{
    std::size_t n = 0;
    for (const ScreenText& t : screen(board))
        n += t.text == text ? 1 : 0;
    return n;
}

std::string SystemTest::screen_dump(std::uint8_t board) const
{
    std::string out = "\nthe screen of board " + std::to_string(board) + ":";
    for (const ScreenText& t : screen(board))
        out += "\n  " + std::to_string(t.x0) + "," + std::to_string(t.y0) + "-" + std::to_string(t.x1) + "," +
               std::to_string(t.y1) + " [" + t.text + "]";
    return out + "\n";
}

// A repeat means the same text with the same top left corner; the same text elsewhere on the
// screen doesn't count.
std::vector<std::string> SystemTest::reported_twice(std::uint8_t board) const
{
    std::vector<std::string> twice;
    std::set<std::string> once;
    for (const ScreenText& t : screen(board)) {
        const std::string line = std::to_string(t.x0) + " " + std::to_string(t.y0) + " " + t.text;
        if (!once.insert(line).second)
            twice.push_back(line);
    }
    return twice;
}

bool SystemTest::wait_screen(std::uint8_t board, const std::string& text, int timeout_ms)
{
    return wait_until(
        [&] {
            bool found = false;
            for (const ScreenText& t : screen(board)) {
                // Each look is noted in full, which is why the loop doesn't stop at the match. A
                // text that comes and goes between two looks is missed here; wait_shown() finds it
                // in the log.
                seen_[board].insert(t.text);
                found = found || t.text == text;
            }
            return found;
        },
        timeout_ms);
}

std::size_t SystemTest::shown_mark(std::uint8_t board) const
{
    // Only whole lines: the controller may be writing the last one.
    const std::string log = read(board, SCREEN_LOG_PATH);
    // The mark is the offset just after the last line break: for "ab\ncd" it is 3, so the
    // unfinished "cd" is read later as a whole line.
    const std::size_t end = log.rfind('\n');
    return end == std::string::npos ? 0 : end + 1;
}

bool SystemTest::wait_shown(std::uint8_t board, std::size_t& mark, const std::string& text, int timeout_ms) const
{
    return wait_shown(board, mark, [&](const ScreenText& t) { return t.text == text; }, timeout_ms);
}

// Searches the screen log from the mark onward, so it also finds texts that have already left the
// screen. A match moves the mark behind its line, and the next call continues from there; a
// timeout leaves the mark where it was.
bool SystemTest::wait_shown(std::uint8_t board, std::size_t& mark,
                            const std::function<bool(const ScreenText&)>& which, int timeout_ms) const
{
    return wait_until(
        [&] {
            const std::string log = read(board, SCREEN_LOG_PATH);
            std::size_t at = std::min(mark, log.size());
            // A line without its line break yet is left for the next look.
            for (std::size_t end; (end = log.find('\n', at)) != std::string::npos; at = end + 1) {
                const std::vector<ScreenText> line = parse_screen(log.substr(at, end + 1 - at));
                if (!line.empty() && which(line.front())) {
                    mark = end + 1;
                    return true;
                }
            }
            return false;
        },
        timeout_ms);
}

// Waits for the English text; a board set to another language needs wait_screen() with that
// language's text.
bool SystemTest::wait_home(std::uint8_t board, int timeout_ms)
{
    return wait_screen(board, text_in(LANGUAGE_ENGLISH, TEXT_PUSH_TO_TURN_ON), timeout_ms);
}

void SystemTest::snapshot(const std::string& name, std::uint8_t board)
{
    const char* dir = std::getenv("UIC_PNG_DIR");
    const std::string path = std::string(dir != nullptr ? dir : fryer_->root().c_str()) + "/" + name;
    EXPECT_TRUE(panel_snapshot(host(board, "/dev/fb0"), path)) << path;
}

// Waits for two equal frames 250 ms apart, so as not to catch a half-drawn screen. Something that
// keeps moving never settles, and after 5 s the picture is taken anyway.
void SystemTest::settled_snapshot(const std::string& name, std::uint8_t board)
{
    constexpr int kSettleMs = 5000;
    constexpr int kApartMs = 250;
    const std::string fb = host(board, "/dev/fb0");
    std::vector<std::uint8_t> a;
    std::vector<std::uint8_t> b;
    wait_until(
        [&] {
            if (!panel_read_frame(fb, a)) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(kApartMs));
            return panel_read_frame(fb, b) && a == b;
        },
        kSettleMs);
    snapshot(name, board);
}

void SystemTest::tap(std::uint8_t board, int x, int y)
{
    // A finger rests a moment before it lifts.
    hold(board, x, y, 150);
}

void SystemTest::hold(std::uint8_t board, int x, int y, int ms)
{
    // With no condition and equal limits, the touch lasts the given time. That is real time, so
    // callers holding a key for fryer time convert it with real_ms() first.
    hold_until(board, x, y, {}, ms, ms);
}

void SystemTest::hold_until(std::uint8_t board, int x, int y, const std::function<bool()>& cond, int min_ms, int max_ms)
{
    // One injector per board, made at its first touch and kept until the destructor.
    auto& injector = touch_[board];
    if (!injector)
        injector = std::make_unique<TouchInjector>(host(board, "/dev/input/event0"));
    const int px = panel_coordinate(x, kPanelWidth, kScreenWidth);
    const int py = panel_coordinate(y, kPanelHeight, kScreenHeight);
    ASSERT_TRUE(injector->press(px, py));
    std::this_thread::sleep_for(std::chrono::milliseconds(min_ms));
    // min_ms has already passed, so only the rest of max_ms is left for the condition. The finger
    // lifts afterwards whether or not it came true.
    if (cond && max_ms > min_ms)
        wait_until(cond, max_ms - min_ms);
    ASSERT_TRUE(injector->release());
}

// Taps first and checks afterwards, so at least one tap is sent even if the condition already
// holds. With no result within 2 s it taps again, so the condition must be something the tap
// brings about and a second tap must do no harm. The last wait can run past the timeout.
bool SystemTest::tap_until(std::uint8_t board, int x, int y, const std::function<bool()>& cond, int timeout_ms,
                           const std::function<void()>& press)
{
    constexpr int kAgainMs = 2000;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (std::chrono::steady_clock::now() < end) {
        if (press)
            press();
        else
            tap(board, x, y);
        if (wait_until(cond, kAgainMs))
            return true;
    }
    return false;
}

bool SystemTest::switch_on(std::uint8_t board, const std::function<void()>& press_key,
                           const std::function<void(int, int)>& tap_at)
{
    constexpr int kAttempts = 3;
    constexpr int kLeaveMs = 10000;
    bool left = false;
    for (int attempt = 0; attempt < kAttempts && !left; ++attempt) {
        if (press_key)
            press_key();
        else
            hold(board, POWER_KEY_X, POWER_KEY_Y, real_ms(POWER_KEY_HOLD_MS));
        // A hold that didn't register leaves POWER OFF on the screen, and the key is then held
        // again, three times at most.
        left = wait_until([&] { return !shows(board, "POWER OFF"); }, kLeaveMs);
    }
    if (!left)
        return false;
    // The valve check comes first; then, with the basic auto filter on, the
    // question. A board stored without it goes straight to the melt.
    bool basic_filter = false;
    // The wait's own result isn't used: basic_filter tells whether the question ended it. If none
    // of the texts appears in time it stays false, and switch_on() still returns true because the
    // board has left POWER OFF.
    wait_until([&] {
        basic_filter = shows(board, FRY_POT_FULL);
        return basic_filter || shows(board, "PREHEAT") || shows(board, "MELT CYCLE IN PROGRESS");
    }, WAIT_MS);
    return !basic_filter || answer_yes(board, FRY_POT_FULL, tap_at);
}

bool SystemTest::answer_yes(std::uint8_t board, const std::string& question, const std::function<void(int, int)>& tap_at)
{
    constexpr int kButtonAboveLabel = 45;  // the YES label stands under its button
    if (!wait_screen(board, question))
        return false;
    // Looks for YES anew at each press and does nothing once it is gone, so a repeat doesn't touch
    // the screen that follows.
    const auto press_yes = [&] {
        int x = 0;
        int y = 0;
        if (!centre_of(board, "YES", x, y))
            return;
        if (tap_at)
            tap_at(x, y - kButtonAboveLabel);
        else
            tap(board, x, y - kButtonAboveLabel);
    };
    // The 0, 0 is never touched, because press_yes takes the place of the plain tap.
    return tap_until(board, 0, 0, [&] { return !shows(board, question); }, WAIT_MS, press_yes);
}

void SystemTest::load_settings(std::uint8_t board)
{
    // The controller must have ended first: it keeps and writes the same settings files.
    // Afterwards the test's own parameter calls work on this board's settings.
    ASSERT_FALSE(fryer_->controller_running(board));
    simfryer::open_board_settings(fryer_->board_root(board));
}

void SystemTest::program_lane_product(std::uint8_t board, const char* name, std::uint16_t cook_seconds,
                                      std::uint16_t set_point)
{
    const simfryer::LaneProduct product{name, cook_seconds, set_point};
    ASSERT_TRUE(simfryer::program_lane_products(fryer_->board_root(board), {&product, 1}));
}

bool SystemTest::shows_countdown(std::uint8_t board) const { return countdowns(board) > 0; }

bool is_draining(const ScreenText& t)
{
    return t.text == "DRAINING" || t.text.find("DRAIN CLOSING") != std::string::npos;
}

// Matches minutes and seconds as the whole text: "00:05" and "2:30" count, "02:25 PM" and "12:75"
// don't. The height limit leaves out the status strip at the top.
bool is_countdown(const ScreenText& t)
{
    static const std::regex kCountdown("[0-9]?[0-9]:[0-5][0-9]");
    constexpr int kBelowStatusStrip = 60;
    return t.y0 > kBelowStatusStrip && std::regex_match(t.text, kCountdown);
}

std::size_t SystemTest::countdowns(std::uint8_t board) const
{
    const std::vector<ScreenText> texts = screen(board);
    return static_cast<std::size_t>(std::count_if(texts.begin(), texts.end(), is_countdown));
}

// Takes the first match in the report and leaves x and y untouched if there is none. A blinking
// text may be absent on a given look, so callers wait around this.
bool SystemTest::centre_of(std::uint8_t board, const std::string& text, int& x, int& y) const
{
    for (const ScreenText& t : screen(board)) {
        if (t.text == text) {
            x = (t.x0 + t.x1) / 2;
            y = (t.y0 + t.y1) / 2;
            return true;
        }
    }
    return false;
}

bool SystemTest::lane_tile_of(std::uint8_t board, const std::string& name, int& x, int& y) const
{
    // The small tile is 70 points high and ends 10 points above the name.
    constexpr int kTileMiddleAboveName = 45;
    for (const ScreenText& t : screen(board)) {
        if (t.text == name) {
            x = (t.x0 + t.x1) / 2;
            // A name whose top edge is at 300 has its tile from 220 to 290, so the tap goes to
            // 255: half of 70, plus the gap of 10, above the name.
            y = t.y0 - kTileMiddleAboveName;
            return true;
        }
    }
    return false;
}

// Finds the tile again in each round and taps only when it is there. Any countdown on the screen
// counts as cooking, not just this lane's, so none should be running beforehand.
bool SystemTest::tap_lane_until_cooking(std::uint8_t board, const std::string& name, const Press& press)
{
    constexpr int kAgainMs = 2000;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(START_MS);
    while (std::chrono::steady_clock::now() < end) {
        int x = 0;
        int y = 0;
        if (lane_tile_of(board, name, x, y)) {
            if (press)
                press(x, y);
            else
                tap(board, x, y);
        }
        if (wait_until([&] { return shows_countdown(board); }, kAgainMs))
            return true;
    }
    return false;
}

void SystemTest::sound_to_file(std::uint8_t board)
{
    // Replaces the sound device with one that writes the samples to a file and plays nothing. The
    // raw format has no header, so sound_left() can read from the first byte.
    write(board, "/opt/KT2600/asound.conf",
          "pcm.default { type file slave { pcm { type null } } file \"" + host(board, "/tmp/sound.raw") +
              "\" format raw }\n");
}

std::vector<std::int16_t> SystemTest::sound_left(std::uint8_t board) const
{
    constexpr std::size_t kFrameBytes = 4;  // two 16-bit channels
    const std::string raw = read(board, "/tmp/sound.raw");
    std::vector<std::int16_t> left;
    // Takes the first two bytes of each four, low byte first, and drops an incomplete frame at the
    // end. The casts to unsigned keep a byte of 0x80 or more from spreading its sign: FF 7F gives
    // 32767 and 00 80 gives -32768.
    for (std::size_t i = 0; i + kFrameBytes <= raw.size(); i += kFrameBytes)
        left.push_back(static_cast<std::int16_t>(static_cast<std::uint8_t>(raw[i]) |
                                                 (static_cast<std::uint8_t>(raw[i + 1]) << 8)));
    return left;
}

// Counts what the simulated filter board itself received, so it needs that board but no recorder.
std::size_t SystemTest::board_filter_requests(std::uint8_t kind, std::uint8_t value) const
{
    std::size_t n = 0;
    for (const can_frame& f : fryer_->filter_board()->received())
        n += (f.can_id & CAN_SFF_MASK) == simfib::FILTER_REQUEST_ID && f.can_dlc >= 3 && f.data[1] == kind &&
             f.data[2] == value;
    return n;
}

long SystemTest::heartbeat(std::uint8_t board) const
{
    const std::string text = read(board, "/tmp/wdt/KT2600");
    // A number without its line break may be half written: "12" could be the start of "120". It
    // counts as no heartbeat yet, and -1 keeps it apart from real values, which tests check with
    // >= 0.
    if (text.empty() || text.back() != '\n')
        return -1;
    try {
        return std::stol(text);
    } catch (const std::exception&) {
        return -1;
    }
}

bool SystemTest::tap_for(std::uint8_t board, int x, int y, const std::string& text, const Press& press)
{
    // An empty function makes tap_until() do the tap itself, so a press is wrapped just when the
    // caller gave one.
    return tap_until(board, x, y, [&] { return shows(board, text); }, WAIT_MS,
                     press ? std::function<void()>([&] { press(x, y); }) : std::function<void()>());
}

// The text passed in must be on the current screen and disappear when the menu opens, as its
// absence is the sign that the menu key worked. Only then is the information key tapped, until its
// title shows.
bool SystemTest::open_information(std::uint8_t board, const std::string& shown, const Press& press)
{
    const std::function<void()> menu =
        press ? std::function<void()>([&] { press(HEADER_MENU_X, HEADER_LANGUAGE_Y); }) : std::function<void()>();
    return tap_until(board, HEADER_MENU_X, HEADER_LANGUAGE_Y, [&] { return !shows(board, shown); }, WAIT_MS, menu) &&
           tap_for(board, HEADER_INFORMATION_X, HEADER_LANGUAGE_Y, INFORMATION_TITLE, press);
}

bool SystemTest::tap_information(std::uint8_t board, const std::string& caption, const std::string& text,
                                 const Press& press)
{
    int x = 0;
    int y = 0;
    // The caption is looked up once, without waiting, so it must already be on the screen;
    // otherwise this returns false without a tap.
    return centre_of(board, caption, x, y) && tap_for(board, x, y - INFORMATION_PICTURE_ABOVE_CAPTION, text, press);
}

}  // namespace system_test
