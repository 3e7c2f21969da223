#pragma once
// The one Modbus request record of a board object, and whether a result is
// still due for it: a request may still be on the line after the object
// left the state that made it (a stop, a transfer), and the record must not
// be handed to the client again until that result is back.

#include "control/boards/modbus_client.h"

struct BoardRequestRecord {
    ModbusRequest request;
    bool due = false;

    // A request went to the client. A refused one is answered with 430 all
    // the same, so a result is due either way.
    bool posted(bool ok)
    {
        due = true;
        return ok;
    }
    // True when the event is a result of the client: nothing is due any more.
    bool taken(QEvt const* e)
    {
        if (!QpModbusClient_isResult(e->sig))
            return false;
        due = false;
        return true;
    }
};
