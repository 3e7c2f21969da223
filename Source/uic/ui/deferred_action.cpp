// The deferred UI action slot. Requests and the runner's read share one small
// lock, so the runner never sees a request half-written; the action itself
// runs outside it.

#include "ui/deferred_action.h"

#include "screens/cook/vat_views/cook_vat_views.h"
#include "ui/gui_app_upgrade.h"
#include "ui/header_bar.h"

#include <mutex>

namespace {

// Requests fill fields of one shared slot under g_slot_lock; UI_RunDeferredAction copies the slot,
// marks it empty and acts on the copy with the lock released. A request writes only the fields its
// kind uses, so the others keep what earlier requests left there. UI_RequestVatViewReset relies on
// this: it reads the last common_step to choose between acting at once and deferring.
constexpr std::uint32_t kImmediateResetStepA = 0;
constexpr std::uint32_t kImmediateResetStepB = 11;

std::mutex g_slot_lock;
UiDeferredAction g_slot;
std::uint32_t g_upgrade_state = 0;

}  // namespace

void UI_RequestVatCommonState(std::uint32_t step, std::uint32_t vat)
{
    std::lock_guard lock(g_slot_lock);
    g_slot.common_step = step;
    g_slot.vat = vat;
    g_slot.kind = UI_DEFER_VAT_COMMON_STATE;
}

void UI_RequestVatOverlay(std::uint32_t step, std::uint32_t vat, std::uint32_t mode)
{
    std::lock_guard lock(g_slot_lock);
    g_slot.error_step = step;
    g_slot.error_vat = vat;
    g_slot.mode = mode;
    g_slot.kind = UI_DEFER_FILTRATION_ERROR;
}

void UI_RequestVatViewReset(std::uint32_t vat)
{
    {
        std::lock_guard lock(g_slot_lock);
        // common_step outlives the action that carried it, so this tests the last step asked for,
        // even one already carried out. From a fresh slot it is 15, neither 0 nor 11, and the
        // reset is deferred.
        if (g_slot.common_step != kImmediateResetStepA && g_slot.common_step != kImmediateResetStepB) {
            g_slot.error_vat = vat;
            g_slot.kind = UI_DEFER_VAT_VIEW_RESET;
            return;
        }
    }
    // The inner scope has released the lock by now. The slot is left as it was, so an action
    // already pending still runs later.
    gCookVATSpecific_Common_Restore(vat);
}

void UI_RequestRestoreVatState(std::uint32_t vat, std::uint32_t mode)
{
    std::lock_guard lock(g_slot_lock);
    g_slot.error_vat = vat;
    g_slot.mode = mode;
    g_slot.kind = UI_DEFER_RESTORE_VAT;
}

void UI_RequestSwUpgradeState(std::uint32_t state)
{
    std::lock_guard lock(g_slot_lock);
    // Kept beside the slot rather than in it, so the runner has to copy both under the same lock.
    g_upgrade_state = state;
    g_slot.kind = UI_DEFER_SW_UPGRADE_STATE;
}

void UI_RunDeferredAction()
{
    // A header rebuild asked for from another thread is carried out here too.
    UI_HeaderBarRunPending();
    UiDeferredAction a;
    std::uint32_t upgrade_state = 0;
    {
        // Emptied before acting: a request made meanwhile waits for the next pass.
        std::lock_guard lock(g_slot_lock);
        a = g_slot;
        upgrade_state = g_upgrade_state;
        // Only the kind is cleared; common_step must survive for UI_RequestVatViewReset.
        g_slot.kind = UI_DEFER_NONE;
    }
    switch (a.kind) {
    case UI_DEFER_VAT_COMMON_STATE:
        gCookVATSpecific_Common_SetState(a.vat, a.common_step);
        break;
    case UI_DEFER_FILTRATION_ERROR:
        // A mode other than these two, such as the initial 2, shows nothing.
        if (a.mode == UI_DEFER_MODE_COOK_SCREEN) gCookVATSpecific_FiltrationError_Show(a.error_vat, a.error_step);
        if (a.mode == UI_DEFER_MODE_FULL_SCREEN) gCookVATSpecific_FiltrationError_ShowScreen(a.error_step);
        break;
    case UI_DEFER_VAT_VIEW_RESET:
        gCookVATSpecific_Common_Restore(a.error_vat);
        break;
    case UI_DEFER_RESTORE_VAT:
        if (a.mode == UI_DEFER_MODE_COOK_SCREEN) gCookVATSpecific_FiltrationError_Restore(a.error_vat);
        if (a.mode == UI_DEFER_MODE_FULL_SCREEN) gCookVATSpecific_FiltrationError_Close();
        break;
    case UI_DEFER_SW_UPGRADE_STATE:
        GUI_App_SwUpgrade_ShowState(upgrade_state);
        break;
    default:
        break;
    }
}

UiDeferredAction UI_DeferredActionGet()
{
    std::lock_guard lock(g_slot_lock);
    return g_slot;
}

void UI_DeferredActionReset()
{
    std::lock_guard lock(g_slot_lock);
    g_slot = UiDeferredAction{};
    g_upgrade_state = 0;
}
