#include "ui/gui_app.h"

#include "control/sib_board.h"
#include "control/vat_manager.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "platform/trace.h"

#include <algorithm>
#include <array>
#include <atomic>

namespace {

constexpr std::uint8_t VAT_LOCK_GET = 0;
constexpr std::uint8_t VAT_STATE_LOCKED_A = 6;
constexpr std::uint8_t VAT_STATE_LOCKED_B = 8;

std::atomic<std::uint32_t> g_filter_busy{0};
std::atomic<std::uint8_t> g_pending_action{0};

constexpr std::uint8_t VAT_RIGHT = 1;
constexpr int TENTHS = 10;

std::atomic<std::uint8_t> g_demo_mode{0};
std::atomic<std::uint8_t> g_duplicate_unit{0};
constexpr std::size_t VALVE_ERROR_CODES = 8;

bool vat_locked(std::uint8_t vat)
{
    const std::uint8_t s = VAT_stateGet(VAT_getAO(vat));
    return s == VAT_STATE_LOCKED_A || s == VAT_STATE_LOCKED_B;
}

}  // namespace

// No home screen exists yet, so no error may be shown from it.
std::uint8_t GUI_App_IsErrorDisplayAllowed(std::uint8_t /*vat*/, std::uint32_t /*error_id*/) { return 0; }

std::uint8_t GUI_App_VatLockFlag(std::uint8_t op, std::uint8_t value)
{
    if (op != VAT_LOCK_GET) {
        NVM_paramSet(VAT_LOCK_FLAG, &value);
        return value;
    }
    if (vat_locked(0) || vat_locked(1))
        return 1;
    return static_cast<std::uint8_t>(NVM_paramGetValue(VAT_LOCK_FLAG));
}

void setFilterstatus(std::uint32_t value) { g_filter_busy.store(value); }
std::uint32_t getFilterstatus() { return g_filter_busy.load(); }

void GUI_App_SetPendingAction() { g_pending_action.store(1); }
std::uint8_t GUI_App_IsPendingAction() { return g_pending_action.load(); }

std::uint8_t getDemoMode() { return g_demo_mode.load(); }

void setDemoMode(std::uint8_t on) { g_demo_mode.store(on); }

std::uint8_t Get_Current_Vat_Status(std::uint8_t vat) { return VAT_stateGet(VAT_getAO(vat)); }

int GUI_App_GetActualTempAO(std::uint8_t vat)
{
    const std::uint8_t board = NVM_paramGetValue(VAT_LIB_SIZE) == 0 ? VAT_RIGHT : vat;
    SibBoard* sib = SIB_getAO(board);
    return sib != nullptr ? SIB_actualTempGet(sib) / TENTHS : 0;
}

// Until the screens exist the indicator and the vat switch are only traced.
void GUI_App_HeatIndicator_Show(std::uint8_t vat) { UIC_TRACE("vat %u", vat); }

void GUI_App_HeatIndicator_Remove(std::uint8_t vat) { UIC_TRACE("vat %u", vat); }

int GUI_App_IsOnHomeScreen() { return 0; }

void GUI_App_SwitchVatOff(std::uint8_t vat) { UIC_TRACE("vat %u", vat); }

namespace {

void valve_error_flag_store(std::uint8_t code, std::uint8_t value)
{
    if (code >= VALVE_ERROR_CODES)
        return;
    std::array<std::uint8_t, VALVE_ERROR_CODES> flags{};
    NVM_paramGet(VALVE_ERROR_FLAGS, flags.data());
    flags[code] = value;
    NVM_paramSet(VALVE_ERROR_FLAGS, flags.data());
}

}  // namespace

void GUI_App_SetValveError(std::uint8_t code, std::uint8_t publish)
{
    UIC_TRACE("valve error %u publish %u", code, publish);
    valve_error_flag_store(code, 1);
}

void GUI_App_ResetValveError(std::uint8_t code)
{
    UIC_TRACE("valve error %u reset", code);
    valve_error_flag_store(code, 0);
}

std::uint8_t GUI_App_IsAnyValveErrorSetVIB()
{
    std::array<std::uint8_t, VALVE_ERROR_CODES> flags{};
    NVM_paramGet(VALVE_ERROR_FLAGS, flags.data());
    return std::find(flags.begin(), flags.end(), 1) != flags.end() ? 1 : 0;
}

void GUI_App_SetDuplicateUnit() { g_duplicate_unit.store(1); }

void GUI_App_ClearDuplicateUnit() { g_duplicate_unit.store(0); }

std::uint8_t GUI_App_IsDuplicateUnit() { return g_duplicate_unit.load(); }
