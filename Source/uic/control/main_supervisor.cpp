#include "control/main_supervisor.h"

#include "platform/trace.h"

// No main supervisor exists yet: it never shows an error.
MainSupervisor* MAIN_getAO() { return nullptr; }

std::uint8_t MAIN_errorShownGet(const MainSupervisor* /*me*/) { return 0; }

void MAIN_postStatic(QEvt const* e)
{
    if (e != nullptr) UIC_TRACE("main signal %u", e->sig);
}
