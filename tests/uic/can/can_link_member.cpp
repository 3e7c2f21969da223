// A panel board's CAN link in a process of its own, for tests of several
// boards on one bus. Its node is the board number in its root (UIC_ROOT); it
// joins the bus named by UIC_CANBUS and runs until SIGTERM.
//   0x39 (1) {mask}: a board whose bit is set sends 0x01 + node (4) {node, 'P', n, 0}
//   0x01..0x06 (4) from another board: answered with 0x1B + node (8)
//     {node, sender's node, sender's n, 0, 0, 0, 0, 0xA5}
#include "params/param_db.h"
#include "params/param_ids.h"
#include "platform/board_number.h"
#include "can/can_dispatch.h"
#include "can/can_link.h"

#include <csignal>
#include <cstdio>
#include <pthread.h>

namespace {

constexpr std::uint32_t GO_ID = 0x39;
constexpr std::uint32_t PING_BASE = 0x01;
constexpr std::uint32_t ANSWER_BASE = 0x1B;

std::uint8_t g_pings = 0;

void go(const CanRxFrame* f)
{
    const std::uint8_t node = CAN_UiNodeId();
    if ((f->data[0] & (1u << node)) == 0)
        return;
    CanMsg m;
    m.id = PING_BASE + node;
    m.dlc = 4;
    m.data = {node, 'P', g_pings++, 0, 0, 0, 0, 0};
    CAN_Send(&m);
}

void ping(const CanRxFrame* f)
{
    const std::uint8_t node = CAN_UiNodeId();
    CanMsg m;
    m.id = ANSWER_BASE + node;
    m.dlc = 8;
    m.data = {node, f->data[0], f->data[2], 0, 0, 0, 0, 0xA5};
    CAN_Send(&m);
}

const CanRxTableRow MAIN[] = {
    {GO_ID, go, 1},        {PING_BASE + 0, ping, 4}, {PING_BASE + 1, ping, 4}, {PING_BASE + 2, ping, 4},
    {PING_BASE + 3, ping, 4}, {PING_BASE + 4, ping, 4}, {PING_BASE + 5, ping, 4},
};
const CanRxTables TABLES{MAIN, {}, {}};

}  // namespace

int main()
{
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTERM);
    sigaddset(&stop, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);
    const std::uint8_t board = read_vat_id();
    NVM_paramSet(UI_NODE_ID, &board);
    CAN_RxTablesUse(&TABLES);
    if (CAN_StartRx() != 1) {
        std::fprintf(stderr, "CAN link did not start\n");
        return 1;
    }
    int sig = 0;
    sigwait(&stop, &sig);
    CAN_StopRx();
    return 0;
}
