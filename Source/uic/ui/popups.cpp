// The popup table, popup requests and the per-vat error views.

#include "ui/popups.h"

#include "control/vat/vat_manager.h"
#include "gui/gui.h"
#include "params/param_ids.h"
#include "params/product_library.h"
#include "screens/cook/vat_views/cook_vat_views.h"
#include "screens/cook/recipes/recipe_edit.h"
#include "screens/settings/startup/system_error_popup.h"
#include "ui/gui_app_blob.h"
#include "ui/screen_router.h"
#include "ui/screen_table.h"
#include "ui/ui_utils.h"

#include <array>

namespace {

// The starting text of each table row, so a popup id without a row of its own still shows a
// complete message.
constexpr std::uint16_t kTextSetupRestart = 621;  // "SETUP COMPLETE \nRESTART THE SYSTEM"

// Builds the table at compile time. Every id first gets the restart text with one OK button, then
// the set calls replace single rows. Id 1, for example, has no call and stays at text 621, so a
// lookup inside the table finds a usable entry.
constexpr std::array<UiPopupEntry, UI_POPUP_COUNT> make_popups()
{
    std::array<UiPopupEntry, UI_POPUP_COUNT> t{};
    t.fill(UiPopupEntry{kTextSetupRestart, UI_POPUP_ACKNOWLEDGE});
    // Because kPopups is constexpr, an id of 80 or more here stops the build instead of writing
    // past the array.
    const auto set = [&t](std::uint8_t id, std::uint16_t text, std::int8_t layout) { t[id] = UiPopupEntry{text, layout}; };
    set(0, 350, UI_POPUP_ACKNOWLEDGE);    // "MAXIMUM REACHED"
    set(11, 473, UI_POPUP_ACKNOWLEDGE);   // "SAVED"
    set(15, 119, UI_POPUP_QUESTION);      // "DISCARD RECIPE?"
    set(16, 118, UI_POPUP_QUESTION);      // "DISCARD MENU?"
    set(17, 460, UI_POPUP_ACKNOWLEDGE);   // "RESTART THE SYSTEM"
    set(18, 1003, UI_POPUP_BUSY);         // "DRIVING VALVES…"
    set(19, 1003, UI_POPUP_BUSY);
    set(20, 294, UI_POPUP_ACKNOWLEDGE);   // "INVALID SELECTION"
    set(23, 308, UI_POPUP_ACKNOWLEDGE);   // "TOP OFF OIL EMPTY"
    set(30, 795, UI_POPUP_ACKNOWLEDGE);   // "RESTART THE SYSTEM \nAFTER 60 SECONDS"
    set(43, 792, UI_POPUP_ACKNOWLEDGE);   // the low-temperature advice (wide window)
    for (std::uint8_t id : {61, 62, 67, 75, 76}) set(id, 498, UI_POPUP_ACKNOWLEDGE);  // "SETUP COMPLETE"
    set(64, 1175, UI_POPUP_ACKNOWLEDGE);  // "DOWNLOAD COMPLETE"
    set(65, 1176, UI_POPUP_ACKNOWLEDGE);  // "UPGRADE COMPLETE\n RESTART"
    set(66, 1177, UI_POPUP_ACKNOWLEDGE);  // "INI FILE MISSING\n CHECK USB."
    set(68, 1188, UI_POPUP_ACKNOWLEDGE);  // "SETTINGS UPGRADE\nFAILED,  RETRY AGAIN."
    set(UI_POPUP_SETUP_FAILED, 1335, UI_POPUP_ACKNOWLEDGE);  // "SETUP FAILED"
    return t;
}
constexpr std::array<UiPopupEntry, UI_POPUP_COUNT> kPopups = make_popups();


// Popup 11: the product being edited changed since the last menu transfer.
void mark_edited_product()
{
    // The range check runs on the full 32-bit index, before the cast: cast first, an index of 256
    // would turn into product 0.
    const std::uint32_t product = gRecipeEdit_GetProductIndex();
    if (product < PLIB_PRODUCT_COUNT) GUI_App_BlobProductChanged(static_cast<std::uint8_t>(product));
}

// ---- vat error views ------------------------------------------------------------

constexpr std::uint32_t kNoCode = 0xFFFFFFFF;
constexpr std::uint32_t kSystemErrorPopup = 25;
constexpr std::uint32_t kClearView = 49;
constexpr std::uint32_t kShowArgument = 4;
constexpr std::uint32_t kJibError = 37;
constexpr std::uint8_t kViewError = 2;  // ngVAT_ErrorState

// What one vat's panel must remember between requests. shown is set while a takes_over code covers
// the vat, and code and vat hold the request that may return afterwards. code stays kNoCode until
// the first remember().
struct VatErrorView {
    std::uint8_t shown = 0;
    std::uint8_t pending = 0;
    std::uint8_t notice = 0;
    std::uint32_t code = kNoCode;
    std::uint32_t vat = 0;
};
std::array<VatErrorView, VAT_ID_COUNT> g_views{};

// system_popup bypasses the vat views. takes_over draws at once and sets shown. notice draws only
// while nothing has taken over. waits draws when the view is free and is otherwise stored for
// clear_take_over().
enum class CodeKind : std::uint8_t { none, system_popup, takes_over, notice, waits };

// A code that is not listed, such as 15, counts as none and its request is dropped without
// touching a view.
CodeKind kind_of(std::uint32_t code)
{
    switch (code) {
    case 25:
        return CodeKind::system_popup;
    case 8: case 9: case 11: case 12: case 14: case 18: case 37:
    case 42: case 43: case 44: case 45: case 46: case 47:
        return CodeKind::takes_over;
    case 19: case 20: case 28:
        return CodeKind::notice;
    case 0: case 1: case 2: case 3: case 4: case 5: case 6: case 7: case 10: case 13:
    case 21: case 22: case 23: case 27: case 32: case 33: case 34: case 36: case 48:
        return CodeKind::waits;
    default:
        return CodeKind::none;
    }
}

// Index of a vat's view: 0 on a one-vat fryer; vats above 1 have none.
bool view_index(std::uint32_t vat, std::uint32_t& index)
{
    // On a full vat every vat number leads to view 0, so the range check below is not needed
    // there.
    if (UI_IsFullVat() != 0) {
        index = 0;
        return true;
    }
    // index is written even when the result is false, so callers must test the result before they
    // use it.
    index = vat;
    return vat < VAT_ID_COUNT;
}

void remember(VatErrorView& v, std::uint32_t code, std::uint32_t vat)
{
    v.code = code;
    v.vat = vat;
}

// Ends a take-over and decides what the vat shows next. Example: code 8 is shown and code 5
// arrives, which is only stored. Clearing 8 drops shown first, so if the vat is still in its error
// state, the repeated request for 5 finds the view free and draws it.
void clear_take_over(std::uint32_t code, std::uint32_t index)
{
    VatErrorView& v = g_views[index];
    // Code 37 keeps shown set through the request below, so there a stored waits code is only
    // remembered again, not drawn.
    if (code != kJibError) v.shown = 0;
    std::uint8_t state = 0;
    NVM_vatViewStateGet(static_cast<std::uint8_t>(index), &state);
    if (state == kViewError && v.code != kNoCode) {
        // Calls back into the function that called this one, so the GUI lock is taken twice by the
        // same task and must allow nesting. The recursion ends after one level, because only
        // notice and waits codes are ever remembered.
        UI_VatErrorViewRequest(1, v.code, v.vat, kShowArgument);
    } else {
        gCookVATSpecific_Error_SetError(kClearView, index, 0);
    }
    if (code == kJibError) v.shown = 0;
    // The switch is requested only when the home screen is already current; a user on another
    // screen is left there.
    if (UI_GetCurrentScreen() == SCREEN_HOME) UI_SwitchScreen(SCREEN_HOME);
}

}  // namespace

const UiPopupEntry* UI_PopupEntry(std::uint32_t popup) { return popup < kPopups.size() ? &kPopups[popup] : nullptr; }

void UI_ShowPopup(std::uint32_t screen, std::uint32_t popup)
{
    GUI_ScopedLock lock;
    if (popup == UI_POPUP_SAVED) mark_edited_product();
    UI_SetKeypadActive();
    UiEvent e{UI_EVT_POPUP, screen, SCREEN_KEYBOARD, popup, UI_GetScreenWindow()};
    // The handler is called directly and has finished when UI_ShowPopup returns. The event lives
    // on the stack, so its address must not be kept.
    UI_GetScreenHandler(SCREEN_KEYBOARD)(UI_EVENT_SIZE, &e);
}

// The vat machines, the supervisor and the CAN receive threads show and
// clear these views; the panels check them before they draw: one at a time,
// under the GUI lock.
void UI_VatErrorViewRequest(std::uint32_t mode, std::uint32_t code, std::uint32_t vat, std::uint32_t argument)
{
    GUI_ScopedLock lock;
    const CodeKind kind = kind_of(code);
    // This popup belongs to no vat, so it is handled before the vat number is looked at.
    if (kind == CodeKind::system_popup) {
        if (mode == 1) gSystemErrorPopup_Show(static_cast<std::uint8_t>(code));
        if (mode == 0) gSystemErrorPopup_Close();
        return;
    }
    std::uint32_t index = 0;
    if (kind == CodeKind::none || !view_index(vat, index)) return;
    VatErrorView& v = g_views[index];
    switch (kind) {
    case CodeKind::takes_over:
        if (mode == 1) {
            gCookVATSpecific_Error_SetError(code, index, argument);
            v.shown = 1;
            // shown is set on any screen, pending only when the home screen is not current.
            if (UI_GetCurrentScreen() != SCREEN_HOME) v.pending = 1;
        } else if (mode == 0) {
            clear_take_over(code, index);
        }
        break;
    case CodeKind::notice:
        // A notice raised during a take-over is dropped, not stored as a waits code would be.
        if (mode == 1 && v.shown == 0) {
            remember(v, code, index);
            gCookVATSpecific_Error_SetError(code, index, kShowArgument);
            v.notice = 1;
        } else if (mode == 0 && v.notice != 0 && v.shown == 0) {
            UI_SwitchScreen(SCREEN_HOME);
            v.notice = 0;
        }
        break;
    case CodeKind::waits:
        // During a take-over the newest code replaces the stored one: 5 and then 7 under code 8
        // leaves 7 to come back.
        if (v.shown != 0) {
            remember(v, code, index);
        } else if (mode == 1) {
            remember(v, code, index);
            gCookVATSpecific_Error_SetError(code, index, kShowArgument);
        }
        break;
    default:
        break;
    }
}

std::uint8_t UI_IsVatErrorShown(std::uint32_t vat)
{
    std::uint32_t index = 0;
    GUI_ScopedLock lock;
    return view_index(vat, index) ? g_views[index].shown : 0;
}

std::uint8_t UI_GetVatPendingState(std::uint32_t vat)
{
    std::uint32_t index = 0;
    GUI_ScopedLock lock;
    return view_index(vat, index) ? g_views[index].pending : 0;
}

void UI_ClearVatPendingState(std::uint32_t vat)
{
    std::uint32_t index = 0;
    GUI_ScopedLock lock;
    if (view_index(vat, index)) g_views[index].pending = 0;
}

void UI_VatErrorViewsReset() { g_views.fill(VatErrorView{}); }
