#include "screens/settings/information/oqs_badge.h"

#include "control/vat/vat_manager.h"
#include "gui/wm.h"
#include "screens/cook/lanes/lane_config.h"
#include "ui/desktop.h"
#include "ui/gui_app.h"
#include "ui/popups.h"

namespace {
// The right vat's view: its own on a split fryer, the only one otherwise.
std::uint32_t right_view() { return gLaneConf_IsSplitVat() != 0 ? VAT_ID_RIGHT : 0; }
}  // namespace

void gOqsBadge_Refresh()
{
    // The clock object creates and deletes the button from its thread.
    GUI_ScopedLock lock;
    const WM_HWIN button = UI_OqsButtonWindow();
    if (button == 0 || (UI_IsOqsBadgeVisible() == 0 && UI_IsOqsCloudBlink() == 0))
        return;
    const Vat* right = VAT_getAO(VAT_ID_RIGHT);
    const bool faulted = right != nullptr && VAT_stateGet(right) == VAT_STATE_FAULTED;
    if (!faulted && GUI_App_IsOnHomeScreen() != 0 && UI_IsVatErrorShown(right_view()) == 0) {
        WM_InvalidateWindow(button);
    } else {
        UI_OqsButtonDelete();
    }
}

void gOqsBadge_SetVisible(std::uint8_t visible) { UI_SetOqsBadgeVisible(visible); }
void gOqsBadge_SetShownToday(std::uint8_t shown) { UI_SetOqsShownToday(shown); }
