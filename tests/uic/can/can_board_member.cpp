// A panel board's CAN side in a process of its own, for the tests of boards
// 0 and 1 on one bus: the link with the program's receive tables, the CAN
// manager, the clock and the error manager on a hand-driven tick, and the
// vats of a fake world. Its node is the board number in its root (UIC_ROOT);
// it joins the bus named by UIC_CANBUS and, like the start-up, sends its
// reboot message (a board other than 0 also its start-up message to the
// master). Then it answers one command per line on standard input:
//   tick N              N ticks of 10 ms (then every event is dispatched)
//   set ID VALUE        a parameter      -> ok
//   get ID              a parameter      -> its value
//   vat V STATE         the state code of vat V -> ok
//   frypot N            the frypot status kept of node N -> four bytes
//   present N           1 once frypot N announced its configuration
//   clock               the clock        -> "year month day hour minute second"
//   setclock Y M D h m s                 -> ok
//   quit
#include "can/can_link.h"
#include "can/can_manager.h"
#include "can/can_send.h"
#include "can/panel_messages.h"
#include "can_world.h"
#include "control/clock/clock_ao.h"
#include "control/errors/error_manager.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "params/settings_files.h"
#include "platform/board_number.h"
#include "qf/qf_test.h"

#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

namespace {

constexpr QEvt kStart{CAN_MANAGER_START_SIG, 0, 0};

std::string run(const std::string& line, qf_test::Deterministic& fw)
{
    std::istringstream in(line);
    std::string cmd;
    in >> cmd;
    if (cmd == "tick") {
        unsigned n = 0;
        in >> n;
        fw.tick(n);
        return "ok";
    }
    fw.settle();  // what the receive thread posted meanwhile
    if (cmd == "set") {
        unsigned id = 0, value = 0;
        in >> id >> value;
        NVM_paramSetValue(static_cast<ParamId>(id), value);
        return "ok";
    }
    if (cmd == "get") {
        unsigned id = 0;
        in >> id;
        return std::to_string(NVM_paramGetValue(static_cast<ParamId>(id)));
    }
    if (cmd == "vat") {
        unsigned vat = 0, state = 0;
        in >> vat >> state;
        world().vat_state[vat % 2] = static_cast<std::uint8_t>(state);
        return "ok";
    }
    if (cmd == "frypot") {
        unsigned node = 0;
        in >> node;
        std::string out;
        for (std::uint8_t b : CAN_FrypotStatusGet(static_cast<std::uint8_t>(node)))
            out += (out.empty() ? "" : " ") + std::to_string(b);
        return out;
    }
    if (cmd == "present") {
        unsigned frypot = 0;
        in >> frypot;
        return std::to_string(CAN_FryerActiveFrypotGet(static_cast<std::uint8_t>(frypot)));
    }
    if (cmd == "clock") {
        ClockRecord r{};
        RTC_dateTimeGet(RTC_getAO(), &r);
        std::ostringstream out;
        out << int(r.year) << ' ' << int(r.month) << ' ' << int(r.day) << ' ' << int(r.hour) << ' ' << int(r.minute)
            << ' ' << int(r.second);
        return out.str();
    }
    if (cmd == "setclock") {
        unsigned y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
        in >> y >> mo >> d >> h >> mi >> s;
        const auto b = [](unsigned v) { return static_cast<std::uint8_t>(v); };
        RTC_getAO()->setClock(ClockRecord{b(s), b(mi), b(h), b(d), b(mo), b(y), RTC_weekdayOf(b(d), b(mo), b(y))});
        return "ok";
    }
    return "unknown";
}

}  // namespace

int main()
{
    nvm_reset_memory();
    const std::uint8_t board = read_vat_id();
    NVM_paramSetValue(UI_NODE_ID, board);
    CanWorld fake;
    RTC_init();
    ERROR_init();
    CAN_Init_Manager();
    qf_test::Deterministic fw;
    fw.start(*RTC_getAO(), 6, 24);
    fw.start(*ERROR_getAO(), 13, 24);
    fw.start(*CAN_getAO(), 14, 60);
    ERROR_enable(ERROR_getAO(), 1);
    if (CAN_StartRx() != 1) {
        std::fprintf(stderr, "CAN link did not start\n");
        return 1;
    }
    QACTIVE_POST(CAN_getAO(), &kStart);
    CAN_Send_UI_Reboot_Cmd(board);
    if (board != 0)
        CAN_Send_UI_Startup_Cmd();
    fw.settle();
    std::cout << "ready" << std::endl;

    std::string line;
    while (std::getline(std::cin, line) && line != "quit")
        std::cout << run(line, fw) << std::endl;
    CAN_StopRx();
    return 0;
}
