// The serial ports of the simulated fryer on their own: both heating-control
// boards and the valve-interface board on the RS-485 line behind
// <root>/dev/ttySTM2 and the console at <root>/dev/ttySTM0, until SIGINT or
// SIGTERM.
//
//   fryer_modbus_sim <root> [model seconds per real second]
#include "modbus/serial_ports.h"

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
    simbus::ValveModel valves;
    if (argc >= 3) {
        model.time_scale = std::atof(argv[2]);
        valves.time_scale = model.time_scale;
    }

    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);

    simbus::SerialPorts ports(root, model, valves);
    std::printf("RS-485 line at %s\n", ports.line().link().c_str());
    std::fflush(stdout);
    int sig = 0;
    sigwait(&stop, &sig);
    return 0;
}
