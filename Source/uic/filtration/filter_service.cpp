#include "filtration/filter_service.h"

#include "filtration/filter_main.h"
#include "platform/trace.h"

// No filter service machine exists yet.
QActive* FILTER_SERVICE_getAO() { return nullptr; }

void FILTER_SERVICE_init() {}

std::uint8_t FILTER_SERVICE_idleGet(QActive* /*fs*/) { return 1; }

void FILTER_SERVICE_request(std::uint32_t kind)
{
    QActive* fs = FILTER_SERVICE_getAO();
    if (fs == nullptr) {
        UIC_TRACE("filter service request %u: waiting for the filter service", kind);
        return;
    }
    QACTIVE_POST(fs, qf::new_event<FilterKindEvt>(FILTER_SERVICE_REQUEST_SIG, kind));
}
