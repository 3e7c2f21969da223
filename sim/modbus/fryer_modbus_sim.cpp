// The RS-485 line of the simulated fryer on its own: both heating-control
// boards behind <root>/dev/ttySTM2 and the console at <root>/dev/ttySTM0,
// until SIGINT or SIGTERM.
//
//   fryer_modbus_sim <root> [model seconds per real second]
#include "modbus/heating_board.h"
#include "modbus/modbus_line.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <root> [time scale]\n", argv[0]);
        return 2;
    }
    const std::string root = argv[1];
    simbus::OilModel model;
    if (argc >= 3)
        model.time_scale = std::atof(argv[2]);

    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);

    simbus::Console console(root + "/dev/ttySTM0");
    simbus::Line line(root + "/dev/ttySTM2");
    for (std::uint8_t vat = 0; vat < 2; ++vat)
        line.attach(std::make_shared<simbus::HeatingBoard>(static_cast<std::uint8_t>(0x10 + vat), model));
    line.start();
    std::printf("RS-485 line at %s/dev/ttySTM2\n", root.c_str());
    std::fflush(stdout);
    int sig = 0;
    sigwait(&stop, &sig);
    return 0;
}
