#include "ui/gui_app.h"

#include "control/sib_board.h"
#include "control/vat_manager.h"
#include "control/vib_board.h"
#include "control/vib_registers.h"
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

constexpr int TENTHS = 10;
constexpr int DEMO_PROBE_TEMPERATURE = 360;
constexpr std::uint8_t LOCALE_BLOWER_TYPE = 2;

std::atomic<std::uint8_t> g_demo_mode{0};
std::array<std::atomic<std::uint8_t>, 2> g_vat_filter_status{};
constexpr std::size_t VALVE_ERROR_CODES = 8;
constexpr std::uint32_t RETURN_VALVES_ALL = 3;
// The statuses of a moving valve.
constexpr std::uint16_t VALVE_MOVING_A = 3;
constexpr std::uint16_t VALVE_MOVING_B = 4;
std::atomic<std::uint8_t> g_oqs_sensor{0};
std::array<std::atomic<std::uint8_t>, 3> g_busy{};
std::array<std::atomic<std::uint8_t>, 2> g_vat_status{};
std::array<std::atomic<std::uint8_t>, 2> g_instant_on{};

constexpr std::uint8_t LANE_COUNT = 12;
constexpr std::uint32_t LANE_BASKET_BIT = 1u << 1;

bool vat_locked(std::uint8_t vat)
{
    const std::uint8_t s = VAT_stateGet(VAT_getAO(vat));
    return s == VAT_STATE_LOCKED_A || s == VAT_STATE_LOCKED_B;
}

// The vat whose boards serve the argument: vat 1 on a one-vat fryer.
std::uint8_t board_vat(std::uint8_t vat) { return NVM_paramGetValue(VAT_LIB_SIZE) == 0 ? VAT_ID_RIGHT : vat; }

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
    SibBoard* sib = SIB_getAO(board_vat(vat));
    return sib != nullptr ? SIB_actualTempGet(sib) / TENTHS : 0;
}

int GUI_App_GetActualTemp(std::uint8_t vat) { return GUI_App_GetActualTempAO(vat); }

int GUI_App_GetAtoRtdTemp(std::uint8_t vat)
{
    if (getDemoMode() != 0)
        return DEMO_PROBE_TEMPERATURE;
    SibBoard* sib = SIB_getAO(board_vat(vat));
    return sib != nullptr ? SIB_probeTempGet(sib) / TENTHS : 0;
}

int GUI_App_GetAifRtdTemp(std::uint8_t vat)
{
    if (getDemoMode() != 0)
        return DEMO_PROBE_TEMPERATURE;
    return VIB_aifTempGet(VIB_getAO(), board_vat(vat)) / TENTHS;
}

int GUI_App_GetSetPointTemp(std::uint8_t vat)
{
    const std::uint8_t v = board_vat(vat);
    SibBoard* sib = SIB_getAO(v);
    if (sib == nullptr || VAT_stateGet(VAT_getAO(v)) == VAT_STATE_OFF)
        return 0;
    return SIB_setPointGet(sib) / TENTHS;
}

std::uint8_t GUI_App_GetVatFilterStatus(std::uint8_t vat)
{
    if (vat >= g_vat_filter_status.size())
        return 0;
    const std::uint8_t state = VAT_stateGet(VAT_getAO(vat));
    if (state == VAT_STATE_COOKING)
        g_vat_filter_status[vat].store(1);
    else if (state == VAT_STATE_COOKING_BUSY)
        g_vat_filter_status[vat].store(0);
    return g_vat_filter_status[vat].load();
}

std::uint8_t GUI_App_GetVibVatFlag(std::uint8_t vat) { return VIB_e37FlagGet(vat, VIB_getAO()); }

void GUI_App_SetBusyFlag(std::uint8_t kind, std::uint8_t value)
{
    if (kind < g_busy.size())
        g_busy[kind].store(value);
}

std::uint8_t GUI_App_GetBusyFlag(std::uint8_t kind) { return kind < g_busy.size() ? g_busy[kind].load() : 0; }

void GUI_App_SetVatStatusFlag(std::uint8_t vat, std::uint8_t flag)
{
    if (vat < g_vat_status.size())
        g_vat_status[vat].store(flag);
}

void GUI_App_SetInstantOnFlag(std::uint8_t vat, std::uint8_t flag)
{
    if (vat < g_instant_on.size())
        g_instant_on[vat].store(flag);
}

void GUI_App_ClearBasketLaneFlag(std::uint8_t lane)
{
    if (lane >= LANE_COUNT)
        return;
    const ParamId id = static_cast<ParamId>(LANE_STATE_BASE + lane);
    NVM_paramSetValue(id, NVM_paramGetValue(id) & ~LANE_BASKET_BIT);
}

void GUI_App_JibError_Clear(std::uint8_t vat) { UIC_TRACE("fresh-oil error cleared vat %u", vat); }

int GUI_App_HeatIndicator_IsShown(std::uint8_t /*vat*/) { return 0; }

void GUI_App_SwUpgrade_StartAfterVatOff() { UIC_TRACE("upgrade after vat off"); }

void setOQSSensorFlag(std::uint8_t value) { g_oqs_sensor.store(value); }

std::uint8_t getOQSSensorFlag() { return g_oqs_sensor.load(); }

std::uint8_t GUI_App_GetProductUpdateFlag() { return 0; }

// Until the screens exist the indicator and the vat switch are only traced.
void GUI_App_HeatIndicator_Show(std::uint8_t vat) { UIC_TRACE("vat %u", vat); }

void GUI_App_HeatIndicator_Remove(std::uint8_t vat) { UIC_TRACE("vat %u", vat); }

// No home screen, vat views or filtration exist yet.
int GUI_App_IsOnHomeScreen() { return 0; }

int GUI_App_IsAnyVatViewBusy() { return 0; }

int GUI_App_IsFilterOffTime() { return 0; }

int GUI_App_IsFiltrationBlocked() { return 0; }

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

std::uint8_t GUI_App_IsAnyValveErrorSet() { return GUI_App_IsAnyValveErrorSetVIB(); }

std::uint16_t GUI_App_GetValveState(std::uint8_t valve) { return VIB_valveStatusGet(VIB_getAO(), valve); }

std::uint8_t GUI_App_IsReturnValvePresent(std::uint8_t valve)
{
    const std::uint32_t fitted = NVM_paramGetValue(RETURN_VALVES_NUMBER);
    switch (valve) {
    case vib::VALVE_DV2:
    case vib::VALVE_RV1:
        return 1;
    case vib::VALVE_RV3:
        return fitted != 1 ? 1 : 0;
    case vib::VALVE_RV4:
        return fitted == RETURN_VALVES_ALL ? 1 : 0;
    default:
        return 0;
    }
}

std::uint8_t areValvesInMotion()
{
    for (std::uint8_t v = 0; v < vib::VALVE_COUNT; ++v) {
        if (GUI_App_IsReturnValvePresent(v) == 0)
            continue;
        const std::uint16_t s = GUI_App_GetValveState(v);
        UIC_TRACE("areValvesInMotion %u %u", v, s);
        if (s == VALVE_MOVING_A || s == VALVE_MOVING_B)
            return 1;
    }
    return 0;
}

std::uint8_t GUI_App_GetVibBusyFlag() { return VIB_boardMissingGet(); }

std::uint8_t GUI_App_GetValveOwnerNode() { return static_cast<std::uint8_t>(NVM_paramGetValue(VALVE_OWNER_NODE)); }

std::uint8_t GUI_App_IsValveOwnerNode()
{
    return NVM_paramGetValue(VALVE_OWNER_NODE) == NVM_paramGetValue(UI_NODE_ID) ? 1 : 0;
}

void GUI_App_VatView_ShowValveCheck(std::uint8_t vat) { UIC_TRACE("valve check view vat %u", vat); }

void GUI_App_CheckLocaleBlower(std::uint8_t locale)
{
    if (locale != NVM_paramGetValue(LOCALE_TYPE))
        NVM_paramSetValue(BLOWER_TYPE, LOCALE_BLOWER_TYPE);
}

void GUI_App_ApplyTimeFormat(std::uint8_t /*format*/) {}

void GUI_App_MainPostSig802() {}
