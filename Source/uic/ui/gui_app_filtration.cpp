#include "ui/gui_app_filtration.h"

#include "control/vat_signals.h"
#include "filtration/filter_main.h"
#include "filtration/filter_service.h"
#include "platform/trace.h"
#include "qf/qf_event.h"
#include "screens/cook/lane_config.h"
#include "ui/gui_app.h"
#include "ui/keyboard.h"
#include "ui/keypad_entry.h"

#include <array>
#include <atomic>

namespace {
constexpr std::uint8_t kVats = 2;
constexpr std::uint8_t kRightVat = 1;
constexpr std::uint32_t kTriggerFilterMain = 0;
constexpr std::uint32_t kTriggerFilterService = 1;
constexpr QEvt kConfirm{UI_BUTTON_CONFIRM};
constexpr QEvt kCancel{UI_BUTTON_CANCEL};
std::array<std::atomic<std::uint8_t>, kVats> g_requested{};

void answer(const QEvt* e)
{
    const std::uint32_t mode = GUI_App_GetTriggerMode();
    if (mode == kTriggerFilterMain) FILTER_MAIN_postStatic(e);
    if (mode == kTriggerFilterService) {
        if (QActive* fs = FILTER_SERVICE_getAO())
            QACTIVE_POST(fs, e);
        else
            UIC_TRACE("filter service signal %u", static_cast<unsigned>(e->sig));
    }
}
}  // namespace

void GUI_App_RequestServicePasscode(std::uint8_t vat)
{
    UI_KeyboardClose();
    std::int32_t purpose = UI_PURPOSE_VAT_PROMPT_LEFT;
    if (vat == kRightVat) purpose = gLaneConf_IsSplitVat() != 0 ? UI_PURPOSE_VAT_PROMPT_SPLIT : UI_PURPOSE_VAT_PROMPT_RIGHT;
    UI_PasscodeRequest(purpose, 1);
    UI_OpenPasscodeKeypadPopup();
    if (vat < kVats) g_requested[vat].store(1);
}

std::uint8_t GUI_App_GetPasscodeRequested(std::uint8_t vat) { return vat < kVats ? g_requested[vat].load() : 0; }

void GUI_App_ClearPasscodeRequested(std::uint8_t vat)
{
    if (vat < kVats) g_requested[vat].store(0);
}

void GUI_App_FillFromPan_ConfirmPressed() { answer(&kConfirm); }

void GUI_App_FillFromPan_CancelPressed() { answer(&kCancel); }

void GUI_App_UpdateCooksToFilter() { UIC_TRACE("update cooks to filter"); }
