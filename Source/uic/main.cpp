// The controller process.
#include "platform/board_number.h"
#include "platform/eeprom_file.h"
#include "platform/fryer_config.h"
#include "platform/os_layer.h"
#include "platform/serial.h"
#include "platform/trace.h"
#include "platform/watchdog.h"

#include <csignal>
#include <cstdlib>
#include <initializer_list>

int main()
{
    // Termination signals are taken by sigwait in this thread, never handled
    // inside a signal handler.
    sigset_t stop;
    sigemptyset(&stop);
    for (int sig : {SIGINT, SIGTERM, SIGQUIT, SIGHUP})
        sigaddset(&stop, sig);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);

    serial_init();
    readConfig();
    EEPROM_Init();
    const unsigned board = read_vat_id();
    debug_printf("\nUI_BOARD_ID : %d", board + 1);
    os_tsk_create(watchdog_task, 90, nullptr, 0, 0);

    int sig = 0;
    sigwait(&stop, &sig);
    debug_printf("Caught signal %d\n", sig);
    EEPROM_Close();
    UART_ClosePort(UART_PORT_CONSOLE);
    UART_ClosePort(UART_PORT_PBUS);
    return sig;
}
