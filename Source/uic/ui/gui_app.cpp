#include "ui/gui_app.h"

#include "control/sib_board.h"
#include "control/vat_manager.h"
#include "control/vib_board.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "platform/trace.h"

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
constexpr std::uint8_t VAT_STATE_OFF = 0;
constexpr std::uint8_t VAT_STATE_COOKING = 9;
constexpr std::uint8_t VAT_STATE_READY_IDLE = 12;
constexpr std::uint8_t LOCALE_BLOWER_TYPE = 2;

std::atomic<std::uint8_t> g_demo_mode{0};
std::array<std::atomic<std::uint8_t>, 2> g_vat_filter_status{};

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
    if (state == VAT_STATE_READY_IDLE)
        g_vat_filter_status[vat].store(1);
    else if (state == VAT_STATE_COOKING)
        g_vat_filter_status[vat].store(0);
    return g_vat_filter_status[vat].load();
}

std::uint8_t GUI_App_GetVibVatFlag(std::uint8_t vat) { return VIB_e37FlagGet(vat, VIB_getAO()); }

// Until the screens exist the indicator and the vat switch are only traced.
void GUI_App_HeatIndicator_Show(std::uint8_t vat) { UIC_TRACE("vat %u", vat); }

void GUI_App_HeatIndicator_Remove(std::uint8_t vat) { UIC_TRACE("vat %u", vat); }

// No home screen, vat views or filtration exist yet.
int GUI_App_IsOnHomeScreen() { return 0; }

int GUI_App_IsAnyVatViewBusy() { return 0; }

int GUI_App_IsFilterOffTime() { return 0; }

int GUI_App_IsFiltrationBlocked() { return 0; }

void GUI_App_SwitchVatOff(std::uint8_t vat) { UIC_TRACE("vat %u", vat); }

void GUI_App_CheckLocaleBlower(std::uint8_t locale)
{
    if (locale != NVM_paramGetValue(LOCALE_TYPE))
        NVM_paramSetValue(BLOWER_TYPE, LOCALE_BLOWER_TYPE);
}

void GUI_App_ApplyTimeFormat(std::uint8_t /*format*/) {}

void GUI_App_MainPostSig802() {}
