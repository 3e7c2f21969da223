// The simulated fryer: builds the fryer's folder (one install root per panel
// board), starts the CAN bus hub, each board's serial ports with its
// heating-control boards and valve board, the filter board, the IO board, the
// oil-quality sensor, the gateway (on the bus, and its queue end), each board's system
// bus with the simulated firmware manager, and one controller process per
// board, serves a front panel per board on 127.0.0.1, and stops everything
// cleanly on Ctrl-C (or SIGTERM).
//
//   fryer_sim [--boards 0,1] [--port N] [--scale S] [--speed N] [--no-filter-board] [--no-io-board]
//             [--no-oqs-sensor] [--trace]
//             [--screen-texts] [--stick FOLDER] <controller> [folder]
//   fryer_sim snapshot <board root> <out.png>
#include "filterboard/filter_board.h"
#include "front_panel.h"
#include "fryer/fryer_products.h"
#include "fryer/simulated_fryer.h"
#include "panel_frame.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Each further panel adds its index in the board list to this number, so with --boards 0,1 the
// second panel tries 8601.
constexpr std::uint16_t DEFAULT_PANEL_PORT = 8600;

// The command's options, on standard output for --help (status 0) and on
// standard error for a wrong command line (status 2).
int usage(const char* self, bool asked = false)
{
    std::FILE* out = asked ? stdout : stderr;
    // The conversions take their arguments by position: three %s for the program's name, one in
    // each command form, then %u for the default port. A conversion added to the text needs its
    // argument at the same place in the list.
    std::fprintf(out,
                 "usage: %s [--boards 0,1] [--port N] [--scale S] [--speed N] [--products] [--no-filter-board]\n"
                 "          [--no-io-board] [--no-oqs-sensor] [--trace] [--screen-texts] [--stick FOLDER]\n"
                 "          [--iot-agent generic|vask] <controller> [folder]\n"
                 "       %s snapshot <board root> <out.png>\n"
                 "       %s --help\n"
                 "  <controller>  the controller program each panel board runs\n"
                 "  [folder]  the fryer's folder (default: a new temporary one; kept after the run)\n"
                 "  --boards   the panel boards, one controller each (default 0)\n"
                 "  --port     the first front panel's port (default %u; the next boards use the next ports)\n"
                 "  --scale    model seconds per real second of the oil and valves (default 1)\n"
                 "  --speed    the fryer's seconds per real second, a whole number 1..1000 (default 1): the\n"
                 "             controllers (UIC_TIME_SCALE), the filter board and the oil-quality sensor run that\n"
                 "             much faster; the oil and valves at least as fast\n"
                 "  --products each board gets six typical products with pictures (fries, nuggets, fillets,\n"
                 "             hash browns, chicken, fish) on its lanes and the basic auto filter off,\n"
                 "             so that a vat switches on and cooks at once\n"
                 "  --no-filter-board  no simulated filter board on the bus (the controllers raise E64\n"
                 "             after a minute)\n"
                 "  --no-io-board  no simulated IO board on the bus (its version shows as all zeros);\n"
                 "             the filter board refuses filtrations and top-offs with the IO board's\n"
                 "             error, which a filtering board shows as E91\n"
                 "  --no-oqs-sensor  no simulated oil-quality sensor on the bus\n"
                 "  --trace    each controller writes its trace to <folder>/board<N>/trace.txt\n"
                 "  --screen-texts  each controller writes the texts on its screen to\n"
                 "             <folder>/board<N>/tmp/uic-screen.txt and switches to a screen id\n"
                 "             written into <folder>/board<N>/tmp/uic-screen-request\n"
                 "  --stick    copies FOLDER (fryer_stick writes such folders) in as board 0's USB stick\n"
                 "  --iot-agent  the IoT agent installed on board 0 (default none): its folder decides the rows\n"
                 "             of the connectivity screen\n"
                 "  --help     this text\n"
                 "  snapshot   writes the screen of a board's root as a PNG picture\n",
                 self, self, self, DEFAULT_PANEL_PORT);
    return asked ? 0 : 2;
}

int snapshot(int argc, char** argv)
{
    // The count includes the program's name and the word snapshot, so 4 means exactly a board root
    // and an output file.
    if (argc != 4)
        return usage(argv[0]);
    // The picture comes from dev/fb0 below the given board root, not from the machine's own /dev.
    if (!panel_snapshot(std::string(argv[2]) + "/dev/fb0", argv[3])) {
        std::fprintf(stderr, "no screen in %s\n", argv[2]);
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    // Tested before the option loop and only for the first argument. In the loop the word would
    // count as a positional argument and be taken for the controller program, so a controller with
    // this very name has to be given with a path, as in ./snapshot.
    if (argc >= 2 && std::strcmp(argv[1], "snapshot") == 0)
        return snapshot(argc, argv);

    simfryer::FryerOptions options;
    std::uint16_t port = DEFAULT_PANEL_PORT;
    bool products = false;
    std::string stick;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option that needs a value matches only when another argument follows. As the last
        // argument it fails its own test, falls through to the check for a leading "--" and ends
        // in the usage text.
        const bool has_value = i + 1 < argc;
        if (arg == "--boards" && has_value) {
            if (!simfryer::parse_boards(argv[++i], options.boards))
                return usage(argv[0]);
        } else if (arg == "--port" && has_value) {
            port = static_cast<std::uint16_t>(std::atoi(argv[++i]));
        } else if (arg == "--scale" && has_value) {
            options.time_scale = std::atof(argv[++i]);
            // atof gives 0 for text that is not a number, so this one test turns away words as
            // well as zero and negative scales.
            if (options.time_scale <= 0)
                return usage(argv[0]);
        } else if (arg == "--speed" && has_value) {
            const int speed = std::atoi(argv[++i]);
            // atoi gives 0 for a word, which the lower bound refuses, and stops at the first
            // character that is not a digit, so "2.5" counts as 2.
            if (speed < 1 || speed > 1000)
                return usage(argv[0]);
            options.controller_time_scale = speed;
        } else if (arg == "--stick" && has_value) {
            stick = argv[++i];
        } else if (arg == "--no-filter-board") {
            options.filter_board = false;
        } else if (arg == "--no-io-board") {
            options.io_board = false;
        } else if (arg == "--no-oqs-sensor") {
            options.oqs_sensor = false;
        } else if (arg == "--iot-agent" && has_value) {
            options.iot_agent = argv[++i];
        } else if (arg == "--trace") {
            options.trace = true;
        } else if (arg == "--products") {
            products = true;
        } else if (arg == "--help" || arg == "-h") {
            return usage(argv[0], true);
        } else if (arg == "--screen-texts") {
            options.screen_texts = true;
        } else if (arg.rfind("--", 0) == 0) {
            // Catches unknown options and value options without their value, so it has to stay
            // behind every option the loop knows. An option added below it would never be reached.
            return usage(argv[0]);
        } else {
            positional.push_back(arg);
        }
    }
    if (positional.empty() || positional.size() > 2)
        return usage(argv[0]);
    options.controller = positional[0];
    // Without a second argument options.root keeps its default, for which the usage text promises
    // a new temporary folder.
    if (positional.size() == 2)
        options.root = positional[1];

    // Ctrl-C and SIGTERM are taken here, never by a handler; the controllers
    // start with nothing blocked.
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    // Threads started later inherit this mask, so it has to be set before the panels and the fryer
    // exist. A thread with the signals unblocked could take SIGINT with its default action and end
    // the process without the orderly stop below. A signal that arrives during the set-up stays
    // pending until sigwait takes it.
    sigprocmask(SIG_BLOCK, &stop, nullptr);

    simfryer::SimulatedFryer fryer(options);
    // The order matters: prepare comes before the products and the stick, which are written into
    // the board roots, and start comes after them, so that the controllers find both from their
    // first moment.
    if (!fryer.prepare()) {
        std::fprintf(stderr, "cannot make the fryer's folder\n");
        return 1;
    }
    if (products) {
        for (const std::uint8_t board : options.boards) {
            if (!simfryer::stock_typical_menu(fryer.board_root(board))) {
                std::fprintf(stderr, "board %u: the products could not be written\n", board);
                return 1;
            }
        }
    }
    // The stick goes to the first entry of the board list, and front() needs that list to hold at
    // least one board.
    if (!stick.empty() && !simfryer::insert_stick(fryer.board_root(options.boards.front()), stick)) {
        std::fprintf(stderr, "the stick folder %s could not be copied\n", stick.c_str());
        return 1;
    }
    // Declared after fryer and therefore destroyed before it, also on the early returns below. The
    // panels' callbacks hold a reference to fryer and must not outlive it.
    std::vector<std::unique_ptr<FrontPanel>> panels;
    for (std::size_t i = 0; i < options.boards.size(); ++i) {
        // A copy for this pass of the loop. The power callback captures it by value, since it is
        // called long after the pass has ended.
        const std::uint8_t board = options.boards[i];
        // The filter board exists once the fryer starts; the pan's switch asks for it then.
        const FrontPanel::FilterPan pan{[&fryer] { return fryer.filter_board() != nullptr && fryer.filter_board()->pan_out(); },
                                        [&fryer](bool out) {
                                            // Without a filter board the switch does nothing, and
                                            // the getter above reports the pan as not out.
                                            if (fryer.filter_board() != nullptr)
                                                fryer.filter_board()->set_pan_out(out);
                                        }};
        const auto power = [&fryer, board] { return fryer.power_cycle(board); };
        // The port counts the position in the list, not the board's number: with --boards 1 alone,
        // board 1 gets the first port.
        auto panel = std::make_unique<FrontPanel>(fryer.board_root(board), static_cast<std::uint16_t>(port + i));
        panel->set_filter_pan(pan);
        panel->set_power_cycle(power);
        if (!panel->start()) {
            panel = std::make_unique<FrontPanel>(fryer.board_root(board), 0);  // the port is taken: any free one
            // The callbacks were set on the panel just replaced, so the new one needs both again
            // before it starts.
            panel->set_filter_pan(pan);
            panel->set_power_cycle(power);
            if (!panel->start()) {
                std::fprintf(stderr, "front panel: no port\n");
                return 1;
            }
        }
        // Printed from the started panel, because after the fallback the port is not the one asked
        // for.
        std::printf("board %u front panel: %s\n", board, panel->url().c_str());
        panels.push_back(std::move(panel));
    }
    if (!fryer.start()) {
        std::fprintf(stderr, "the simulated fryer did not start\n");
        return 1;
    }
    std::printf("simulated fryer folder: %s\n", fryer.root().c_str());
    for (std::uint8_t board : options.boards)
        std::printf("board %u: controller %d, root %s, system bus %s\n", board,
                    static_cast<int>(fryer.controller_pid(board)), fryer.board_root(board).c_str(),
                    fryer.system_bus(board).address().c_str());
    std::printf("Ctrl-C stops everything.\n");
    // Standard output is fully buffered when it goes to a pipe or a file, and the next call blocks
    // for the whole run. Without the flush a program reading the addresses would see nothing until
    // the end.
    std::fflush(stdout);

    int sig = 0;
    // Returns for either signal, and both lead to the same stop, so sig is not looked at.
    sigwait(&stop, &sig);
    // Noted before any signal is sent, so a controller that had already ended by itself is neither
    // signalled nor waited for.
    std::vector<std::uint8_t> running;
    for (std::uint8_t board : options.boards)
        if (fryer.controller_running(board))
            running.push_back(board);
    // All controllers are signalled before the first wait, so their shutdowns overlap. Signalling
    // and waiting board by board would add the grace times up.
    for (std::uint8_t board : running)
        fryer.signal_controller(board, SIGTERM);
    for (std::uint8_t board : running)
        std::printf("board %u: controller ended with status %d\n", board,
                    fryer.wait_controller(board, simfryer::SimulatedFryer::STOP_GRACE_MS));
    // The pages first: their pan and power controls reach into the fryer.
    for (auto& panel : panels)
        panel->stop();
    // Comes after the waits, so the buses and boards a controller talks to are still there while
    // it shuts down.
    fryer.stop();
    return 0;
}
