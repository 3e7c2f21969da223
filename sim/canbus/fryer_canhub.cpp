// The emulated CAN bus and its tools:
//   fryer_canhub serve [SOCKET]        runs the hub until SIGINT or SIGTERM
//   fryer_canhub dump [SOCKET]         prints every frame, as candump does
//   fryer_canhub send FRAME [SOCKET]   sends one frame given as cansend takes it
// SOCKET defaults to the bus the controller joins: UIC_CANBUS, else
// <UIC_ROOT>/tmp/canbus/can0.
#include "canbus/can_hub.h"
#include "platform/can_socket.h"

#include <csignal>
#include <pthread.h>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

int usage(const char* self)
{
    std::fprintf(stderr, "usage: %s serve [SOCKET] | dump [SOCKET] | send FRAME [SOCKET]\n", self);
    return 2;
}

int serve(const std::string& path)
{
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);
    CanHub hub(path);
    if (!hub.start()) {
        std::fprintf(stderr, "cannot listen on %s\n", path.c_str());
        return 1;
    }
    std::printf("CAN hub on %s\n", path.c_str());
    std::fflush(stdout);
    int sig = 0;
    sigwait(&stop, &sig);
    hub.stop();
    return 0;
}

int dump(const std::string& path)
{
    CanBusMember member;
    if (!member.connect(path)) {
        std::fprintf(stderr, "cannot join %s\n", path.c_str());
        return 1;
    }
    can_frame frame;
    while (member.receive(frame, -1)) {
        std::printf("%s\n", candump_line(CAN_INTERFACE, frame).c_str());
        std::fflush(stdout);
    }
    return 0;
}

int send(const char* text, const std::string& path)
{
    can_frame frame;
    if (!cansend_parse(text, frame)) {
        std::fprintf(stderr, "bad frame '%s' (<id>#{data}, e.g. 123#1122 or 12345678#R)\n", text);
        return 1;
    }
    CanBusMember member;
    if (!member.connect(path)) {
        std::fprintf(stderr, "cannot join %s\n", path.c_str());
        return 1;
    }
    return member.send(frame) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return usage(argv[0]);
    const std::string cmd = argv[1];
    auto socket_arg = [&](int index) { return argc > index ? std::string(argv[index]) : CAN_emulatedBusPath(CAN_INTERFACE); };
    if (cmd == "serve" && argc <= 3)
        return serve(socket_arg(2));
    if (cmd == "dump" && argc <= 3)
        return dump(socket_arg(2));
    if (cmd == "send" && argc >= 3 && argc <= 4)
        return send(argv[2], socket_arg(3));
    return usage(argv[0]);
}
