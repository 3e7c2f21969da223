#pragma once
// Whole-process tests: the controller program against the simulated fryer,
// each test in a folder of its own (its own bus socket and gateway queue
// names), observed through the texts on the screen, the files in the board's
// root and the frames on the bus, driven by touches and peer messages.
//
// Nothing is timed: every wait polls for its condition with a deadline
// generous enough for a sanitizer build on a loaded two-core machine, and
// fails only then.

#include "canbus/can_hub.h"
#include "fryer/simulated_fryer.h"
#include "testkit/temp_root.h"
#include "touch_injector.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace system_test {

// Deadlines.
inline constexpr int START_MS = 180000;   // a start-up to the home screen
inline constexpr int WAIT_MS = 90000;     // anything else
inline constexpr int EXIT_MS = 60000;     // a controller's end after a signal

// The controllers and the simulated peers run the fryer's time this many
// times faster than real time (UIC_TIME_SCALE); UIC_TEST_TIME_SCALE in the
// tests' environment chooses another factor (1: real time). A test whose
// road cannot keep its proof at this factor names a lower one, and why.
inline constexpr int kDefaultTimeScale = 4;
int test_time_scale();

// Polls every 50 ms until cond() holds; false after timeout_ms.
bool wait_until(const std::function<bool()>& cond, int timeout_ms);
// Waits until count() stays the same for quiet_ms and returns it (what it
// is at timeout_ms when it never does).
std::size_t wait_settled(const std::function<std::size_t()>& count, int timeout_ms, int quiet_ms = 2000);

// One text on the screen as the controller reported it.
struct ScreenText {
    int x0, y0, x1, y1;
    std::string text;  // line breaks as "\n"
};
std::vector<ScreenText> parse_screen(const std::string& report);
// A lane count-down ("m:ss") below the status strip.
bool is_countdown(const ScreenText& t);
// A filtration's draining: its title, or the drain-closing alert in its
// place when the board's step is shorter than the alert.
bool is_draining(const ScreenText& t);

// Every frame on the bus, as a member of it sees them.
class BusRecorder {
public:
    explicit BusRecorder(const std::string& socket_path);
    ~BusRecorder();
    BusRecorder(const BusRecorder&) = delete;
    BusRecorder& operator=(const BusRecorder&) = delete;

    bool connected() const { return member_.connected(); }
    bool send(std::uint32_t id, std::initializer_list<std::uint8_t> data);
    std::vector<can_frame> frames() const;
    std::size_t count(std::uint32_t id) const;
    // The setting-changed messages of one setting: {new, old} each.
    std::vector<std::pair<int, int>> setting_changes(std::uint8_t setting) const;
    // The filter requests of a kind with a value (its first two bytes).
    std::size_t filter_requests(std::uint8_t kind, std::uint8_t value) const;
    bool wait_for(std::uint32_t id, int timeout_ms) const;

private:
    CanBusMember member_;
    mutable std::mutex lock_;
    std::vector<can_frame> frames_;  // guarded by lock_
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

class SystemTest : public ::testing::Test {
protected:
    ~SystemTest() override;

    // A fryer in this test's folder; prepared (folders and stand-ins made)
    // but not started, so the test may change a board's files first. Its
    // filter board joins the bus with the other peers unless left out. Its
    // boards' filter-off window is off unless the test keeps the factory's.
    // time_scale: the oil and valve models' speed (see FryerOptions);
    // controller_time_scale: the fryer's time's.
    simfryer::SimulatedFryer& make_fryer(std::vector<std::uint8_t> boards = {0}, double time_scale = 1.0,
                                         bool filter_board = true, int controller_time_scale = test_time_scale());
    simfryer::SimulatedFryer& fryer() { return *fryer_; }
    // Lets fryer_ms of the fryer's time pass (a wait in which something must
    // not happen, or must go on happening).
    void pass_fryer_time(int fryer_ms) const;
    // The fryer's clock of day as board's controller reads it (UTC), the
    // host's before make_fryer.
    std::tm fryer_clock(std::uint8_t board = 0) const;
    // Moves board's clock stand-in by seconds from the fryer's time (its
    // offset= line); fryer_clock(board) reads the moved clock.
    void set_clock_offset(std::uint8_t board, std::int64_t seconds);
    // The real span of fryer_ms of the fryer's time: a finger's hold that
    // the controller times (the power key's), which held in real time would
    // outlast the screen's rebuilds of the view under it.
    int real_ms(int fryer_ms) const;
    // Set before make_fryer: the boards keep the factory's filter-off window.
    bool factory_filter_off_window_ = false;
    // Set before make_fryer: the fryer has no IO board.
    bool no_io_board_ = false;
    void start();
    // start() in two halves: the peers and the bus, then the controllers.
    void start_peers();
    void start_controllers();
    // start() with a recorder joining the bus between the two halves, so
    // that it sees every frame the controllers send; recorder() is it.
    // `before` runs once it joined, before the controllers start.
    void start_recorded(const std::function<void()>& before = {});
    BusRecorder& recorder() const { return *recorder_; }
    // Ends board's controller with SIGTERM and returns its exit status.
    int terminate(std::uint8_t board);
    // Starts board's controller again, forgetting its last screen report.
    void restart(std::uint8_t board);

    // A board's root and the host path of a program path in it.
    std::string host(std::uint8_t board, const std::string& program_path) const;
    bool exists(std::uint8_t board, const std::string& program_path) const;
    std::string read(std::uint8_t board, const std::string& program_path) const;
    void write(std::uint8_t board, const std::string& program_path, const std::string& content) const;
    void remove(std::uint8_t board, const std::string& program_path) const;
    // Waits until a board's settings files (by name, in its settings folder)
    // stay unchanged a while: all it had to write is written.
    void wait_settings_quiet(std::uint8_t board, std::initializer_list<const char*> names) const;

    // The screen: the texts reported last, and waits for a text.
    std::vector<ScreenText> screen(std::uint8_t board) const;
    bool shows(std::uint8_t board, const std::string& text) const;
    // How many times a text is on the screen.
    std::size_t times_shown(std::uint8_t board, const std::string& text) const;
    // What the screen shows, for a failure's message: every text with its
    // box, one a line.
    std::string screen_dump(std::uint8_t board) const;
    // Texts reported more than once at the same place (a truthful report
    // has none): each as "x0 y0 text".
    std::vector<std::string> reported_twice(std::uint8_t board) const;
    bool wait_screen(std::uint8_t board, const std::string& text, int timeout_ms = WAIT_MS);
    // The screen's log: every text in the order the screen showed it, kept
    // by the controller however briefly it was shown. A mark is a place in
    // it: shown_mark is its end now; wait_shown waits until the text was
    // shown after mark and moves mark past it, so that waits one after the
    // other check the order in which the texts came.
    std::size_t shown_mark(std::uint8_t board) const;
    bool wait_shown(std::uint8_t board, std::size_t& mark, const std::string& text, int timeout_ms = WAIT_MS) const;
    bool wait_shown(std::uint8_t board, std::size_t& mark, const std::function<bool(const ScreenText&)>& which,
                    int timeout_ms = WAIT_MS) const;
    // Every text a board showed so far (kept by wait_screen's polls).
    const std::set<std::string>& seen(std::uint8_t board) { return seen_[board]; }
    // The home screen with its powered-off vat: the start-up has ended.
    bool wait_home(std::uint8_t board, int timeout_ms = START_MS);

    // A picture of a board's panel for people to look at, as a PNG file
    // named name in UIC_PNG_DIR when set (else the fryer's root).
    void snapshot(const std::string& name, std::uint8_t board = 0);
    // The same once the panel has drawn its screen (two reads a quarter
    // second apart alike; a count-down may keep it changing, then the
    // picture is taken anyway after a few seconds).
    void settled_snapshot(const std::string& name, std::uint8_t board = 0);

    // A finger on the panel at screen coordinates (800 x 480): a tap, or
    // held for a while.
    void tap(std::uint8_t board, int x, int y);
    void hold(std::uint8_t board, int x, int y, int ms);
    // Held at least min_ms, then until cond() holds, at most max_ms: a
    // finger that waits for what the screen answers, however slow it is.
    void hold_until(std::uint8_t board, int x, int y, const std::function<bool()>& cond, int min_ms, int max_ms);
    // Taps (or presses with press, another way) every two seconds until
    // cond() holds, as a person taps again a key that does not answer yet
    // (a lane still heating takes no touch); false after timeout_ms.
    bool tap_until(std::uint8_t board, int x, int y, const std::function<bool()>& cond, int timeout_ms,
                   const std::function<void()>& press = {});
    // Holds the powered-off vat's power key until the vat leaves its
    // powered-off view. A press the screen rebuilds its view under (the
    // vat's state set again as the start-up settles) is lost, as it would
    // be for a person: then the key is held again, up to three times.
    // press_key holds the key another way (a click on the front panel's
    // page); without it the key is held on the touch panel. With the basic
    // auto filter on (the factory setting) the vat then asks "IS FRY POT
    // FULL OF OIL?": its YES is tapped (or clicked with tap_at).
    bool switch_on(std::uint8_t board, const std::function<void()>& press_key = {},
                   const std::function<void(int, int)>& tap_at = {});
    // Taps the YES of the vat's question on the screen (or with tap_at);
    // false when the question does not come.
    bool answer_yes(std::uint8_t board, const std::string& question, const std::function<void(int, int)>& tap_at = {});

    // Loads a board's settings files into this process's parameter store
    // (only while its controller is not running); changes made there are
    // written with NVM_flushDirtyGroups.
    void load_settings(std::uint8_t board);

    // Before the start: one product on lane 0 of a board's product library.
    void program_lane_product(std::uint8_t board, const char* name, std::uint16_t cook_seconds,
                              std::uint16_t set_point);
    // A lane count-down ("m:ss") on the screen below the status strip.
    bool shows_countdown(std::uint8_t board) const;
    std::size_t countdowns(std::uint8_t board) const;
    // The centre of a text on the screen; false when it is not shown.
    bool centre_of(std::uint8_t board, const std::string& text, int& x, int& y) const;
    // The middle of the small lane tile that stands above a product's name
    // (the name itself lies outside the tile and takes no touch).
    bool lane_tile_of(std::uint8_t board, const std::string& name, int& x, int& y) const;

    // Before the start: the board's sound goes to a file instead of the null
    // device; what it played so far, as signed 16-bit samples of the left
    // channel (48 000 frames a second).
    void sound_to_file(std::uint8_t board);
    std::vector<std::int16_t> sound_left(std::uint8_t board) const;

    // The filter requests of a kind with a value (its first two bytes) that
    // the filter board received.
    std::size_t board_filter_requests(std::uint8_t kind, std::uint8_t value) const;

    // The heartbeat's seconds, -1 while there is none.
    long heartbeat(std::uint8_t board) const;

    // A press at a screen point another way than a tap on the touch panel
    // (a click on the front panel's page).
    using Press = std::function<void(int x, int y)>;
    // Taps a point (every two seconds) until the screen shows a text.
    bool tap_for(std::uint8_t board, int x, int y, const std::string& text, const Press& press = {});
    // Taps a product's lane tile (every two seconds, found again before each
    // tap: the lanes are laid out again while the vat melts and heats, and a
    // tile found early may have moved) until a count-down shows.
    bool tap_lane_until_cooking(std::uint8_t board, const std::string& name, const Press& press = {});
    // The information hub's first page through the header's menu key and
    // its ? key, from a screen that shows a text.
    bool open_information(std::uint8_t board, const std::string& shown, const Press& press = {});
    // A picture button of the information hub, by its caption, until the
    // screen shows a text.
    bool tap_information(std::uint8_t board, const std::string& caption, const std::string& text,
                         const Press& press = {});

private:
    TempRoot folder_;
    std::unique_ptr<simfryer::SimulatedFryer> fryer_;
    std::unique_ptr<BusRecorder> recorder_;
    std::map<std::uint8_t, std::unique_ptr<TouchInjector>> touch_;
    std::map<std::uint8_t, std::set<std::string>> seen_;
    std::map<std::uint8_t, std::int64_t> clock_offset_;
    std::vector<std::uint8_t> boards_;
};

// Screen positions of the home screen.
inline constexpr int HEADER_LANGUAGE_X = 127;  // the header bar's language toggle
inline constexpr int HEADER_LANGUAGE_Y = 440;
// The one vat's power key, held 3 s to switch the vat on (in the fryer's
// time: real_ms).
inline constexpr int POWER_KEY_X = 400;
inline constexpr int POWER_KEY_Y = 200;
inline constexpr int POWER_KEY_HOLD_MS = 4000;
// The header's menu key (first on every list) and ? key (third on the main
// menu's list).
inline constexpr int HEADER_MENU_X = 52;
inline constexpr int HEADER_INFORMATION_X = 202;
// The page-down button of the statistics screens and the hub.
inline constexpr int NEXT_PAGE_X = 765;
inline constexpr int NEXT_PAGE_Y = 365;
inline constexpr const char* INFORMATION_TITLE = "INFORMATION: STATISTICS";
// A hub picture's middle lies this far above its caption.
inline constexpr int INFORMATION_PICTURE_ABOVE_CAPTION = 57;

// Text ids the tests look for, in the languages of the text table.
std::string text_in(std::uint8_t language, std::uint16_t id);
inline constexpr std::uint16_t TEXT_POWER_OFF = 660;
inline constexpr std::uint16_t TEXT_PUSH_TO_TURN_ON = 659;
// A lane's word while its vat heats.
inline constexpr std::uint16_t TEXT_PREHEAT = 776;
inline constexpr const char* FRY_POT_FULL = "IS FRY POT FULL OF OIL?";
inline constexpr std::uint8_t LANGUAGE_ENGLISH = 0;
inline constexpr std::uint8_t LANGUAGE_SPANISH = 3;
inline constexpr std::uint8_t LANGUAGE_JAPANESE = 9;

}  // namespace system_test
