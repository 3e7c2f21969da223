#include "ui/gui_app.h"

#include "control/sib_board.h"
#include "control/vat_manager.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "platform/trace.h"

#include <atomic>

namespace {

constexpr std::uint8_t VAT_RIGHT = 1;
constexpr int TENTHS = 10;

std::atomic<std::uint8_t> g_demo_mode{0};

}  // namespace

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
