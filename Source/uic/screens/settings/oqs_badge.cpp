/*
 * Redraws or deletes the oil-quality button on a refresh, depending on the current screen and the
 * right vat's state; the badge level it reports is fixed at 0.
 */
#include "screens/settings/oqs_badge.h"

#include "control/vat_manager.h"
#include "gui/wm.h"
#include "screens/cook/cook_vat_views.h"
#include "ui/desktop.h"
#include "ui/screen_ids.h"
#include "ui/screen_router.h"

std::uint8_t gOqsBadge_GetLevel() { return 0; }

void gOqsBadge_Refresh()
{
    const WM_HWIN button = UI_OqsButtonWindow();
    if (button == 0 || (UI_IsOqsBadgeVisible() == 0 && UI_IsOqsCloudBlink() == 0))
        return;
    const Vat* right = VAT_getAO(VAT_ID_RIGHT);
    // A null vat object counts as not faulted, so by itself it does not remove the button.
    const bool faulted = right != nullptr && VAT_stateGet(right) == VAT_STATE_FAULTED;
    if (!faulted && UI_GetCurrentScreen() == SCREEN_HOME && gCookVATSpecific_Error_GetErrorType(VAT_ID_RIGHT) == 0) {
        GUI_ScopedLock lock;
        WM_InvalidateWindow(button);
    } else {
        UI_OqsButtonDelete();
    }
}
