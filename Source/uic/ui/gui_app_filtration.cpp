/*
 * Links the filtration, filter service, deep-clean and deep-clean-exit machines with the vat
 * panels in both directions. Show, close and time wrappers forward a machine's step to a panel;
 * button handlers turn a press into a static event and choose its receiver from the running
 * filter, trigger mode, change-pad mode or exit flags. Filter-menu entries check the vats, then
 * request a filtration or raise an overlay that the next OK press takes down. The atomics carry
 * state between these calls, such as the step saved under an exit question. The rest drives
 * component-check outputs and computes the cooks left before a filtration.
 */
#include "ui/gui_app_filtration.h"

#include "can/can_send.h"
#include "can/fib_messages.h"
#include "control/audio/audio_ao.h"
#include "control/boards/sib_board.h"
#include "control/vat/vat_manager.h"
#include "control/vat/vat_signals.h"
#include "control/boards/vib_board.h"
#include "filtration/deep_clean/deep_clean.h"
#include "filtration/deep_clean/deep_clean_exit.h"
#include "filtration/filter_main/filter_main.h"
#include "filtration/filter_service/filter_service.h"
#include "gui/gui.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "params/record_access.h"
#include "platform/trace.h"
#include "qf/qf_event.h"
#include "screens/cook/vat_views/cook_vat_views.h"
#include "screens/cook/lanes/lane_config.h"
#include "screens/settings/diagnostics/component_check.h"
#include "ui/deferred_action.h"
#include "ui/desktop.h"
#include "ui/gui_app.h"
#include "ui/keyboard.h"
#include "ui/keypad_entry.h"
#include "ui/popups.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>

namespace {

constexpr std::uint8_t kLeft = 0;
constexpr std::uint8_t kRight = 1;
// Trigger modes that name the owner of a running sequence. A mode that is neither of these matches
// no branch in by_trigger, so the press is dropped.
constexpr std::uint32_t kTriggerFilterMain = 0;
constexpr std::uint32_t kTriggerFilterService = 1;
// Passing this state to GUI_App_DeepClean_Show makes it remember the step on the panel before
// replacing it.
constexpr std::uint32_t kDeepCleanSavedState = 25;
constexpr std::uint8_t kTuneError = 1;

// Filtration-error overlays of the filter menu.
constexpr std::uint32_t kOverlayOilTooCold = 0;
constexpr std::uint32_t kOverlayFilterBusy = 4;
constexpr std::uint32_t kOverlayVatBusy = 5;

// The oil must be hot enough to filter: 310.0 F in the heating board's tenths.
constexpr std::uint16_t kFilterMinTenths = 3100;
// The same limit as kFilterMinTenths in whole degrees, since the automatic entry compares
// GUI_App_GetActualTemp and not the board's tenths. The two must change together.
constexpr std::uint16_t kAutoFilterMinDegrees = 310;

// Oil sensor states that sensor_ok accepts: the first on its own, the second only while the vat's
// flag is 0.
constexpr std::uint8_t kOibFull = 2;
constexpr std::uint8_t kOibPartial = 1;
constexpr std::uint32_t kOilSystemBulk = 2;
// Values of VAT_LIB_SIZE that the deep-clean entry knows; with another value that entry does
// nothing.
constexpr std::uint32_t kVatLibFull = 0;
constexpr std::uint32_t kVatLibSplit = 1;

// Posting hands over a pointer, so these events have static storage: they must still exist when
// the receiving machine takes them from its queue, after the handler has returned.
constexpr QEvt kConfirm{UI_BUTTON_CONFIRM};
constexpr QEvt kCancel{UI_BUTTON_CANCEL};
// The signal itself tells the vat, because the receiving machine can serve either one and the
// event carries no other data.
constexpr QEvt kFilterKeyLeft{399};
constexpr QEvt kFilterKeyRight{400};
constexpr QEvt kDeepCleanExitLeft{308};
constexpr QEvt kDeepCleanExitRight{309};

// One flag for both vats. show_overlay sets it and the next OK press in
// GUI_App_ChangeFilterPaper_OkPressed clears it, restoring the vat that press came from.
std::atomic<std::uint8_t> g_overlay_restore{0};
// Set to 1 when a vat's prompt has opened the keypad; it stays set until
// GUI_App_ClearPasscodeRequested or a module reset.
std::array<std::atomic<std::uint8_t>, VAT_ID_COUNT> g_passcode{};
// The deep-clean step that was on the panel when the exit question replaced it. A machine can also
// set it directly through GUI_App_DeepClean_SetSavedState.
std::array<std::atomic<std::uint32_t>, VAT_ID_COUNT> g_dc_saved{};
// While an entry is 1, deep_clean_button sends presses to an exit machine. Showing any state other
// than the saving one clears it.
std::array<std::atomic<std::uint8_t>, VAT_ID_COUNT> g_dc_exit{};
// The fill-from-bulk step a deep clean's exit question covers, plus 1 (0: the
// question covers the deep-clean panel).
std::array<std::atomic<std::uint32_t>, VAT_ID_COUNT> g_dc_fill_saved{};
std::atomic<std::uint8_t> g_cc_active{0};

// Maps a vat to the index of its heating board or deep-clean machine. Without a split both vat
// numbers give 1, so a view that passes 0 still reaches the single vat.
std::uint8_t board_of(std::uint8_t vat) { return gLaneConf_SplitVat() ? vat : kRight; }
std::uint8_t vat_state(std::uint8_t vat) { return VAT_stateGet(VAT_getAO(vat)); }

// A machine without an active object is tolerated: the event is traced with the receiver's name
// and dropped.
void post(QActive* ao, const QEvt* e, const char* who)
{
    if (ao != nullptr)
        QACTIVE_POST(ao, e);
    else
        UIC_TRACE("%s signal %u (no machine)", who, static_cast<unsigned>(e->sig));
}

void to_main(const QEvt* e) { FILTER_MAIN_postStatic(e); }
void to_service(const QEvt* e) { post(FILTER_SERVICE_getAO(), e, "filter service"); }

// The filter kind is read from the main machine's state, so the answer holds only for the moment
// of the call.
std::uint32_t which_filter() { return FILTER_MAIN_stateGet(FILTER_MAIN_getAO()); }

// The auto-filtration panel and the power key serve the disposal too; its
// answers go to the filter service.
void to_filter_owner(const QEvt* e)
{
    if (which_filter() == WHICH_FILTER__DISPOSE)
        to_service(e);
    else
        to_main(e);
}

// Trigger mode 0: `mode0`; 1: the filter service; other: nobody.
void by_trigger(const QEvt* e, QActive* mode0, const char* who)
{
    // The mode is read once, so a change between the two tests cannot send one press to both
    // machines.
    const std::uint32_t mode = GUI_App_GetTriggerMode();
    if (mode == kTriggerFilterMain) post(mode0, e, who);
    if (mode == kTriggerFilterService) to_service(e);
}

// Works as by_trigger does, but mode 0 goes through FILTER_MAIN_postStatic, which takes no active
// object and so needs no null check here.
void by_trigger_main(const QEvt* e)
{
    const std::uint32_t mode = GUI_App_GetTriggerMode();
    if (mode == kTriggerFilterMain) to_main(e);
    if (mode == kTriggerFilterService) to_service(e);
}

// ---- the filter menu's checks ----

void show_overlay(std::uint8_t vat, std::uint32_t kind)
{
    // The current view state is recorded before the overlay is requested; afterwards the view
    // could already be the overlay, and there would be nothing to go back to. The view index comes
    // from gLaneConf_ViewOf and can differ from the vat number.
    Set_Previous_VATState(vat, static_cast<std::uint8_t>(gCookVATSpecific_GetVATState(gLaneConf_ViewOf(vat))));
    UI_RequestVatOverlay(kind, vat, UI_DEFER_MODE_FULL_SCREEN);
    g_overlay_restore.store(1);
}

// The board is not allowed to filter: "FILTER BUSY" with a beep.
bool blocked(std::uint8_t vat)
{
    // Has a side effect: a true result has already shown the overlay and played the tune, so
    // callers just return. They test this first, which keeps a blocked board from also raising the
    // cold-oil overlay.
    if (GUI_App_IsFiltrationBlocked() == 0) return false;
    show_overlay(vat, kOverlayFilterBusy);
    Play_Tune(kTuneError);
    return true;
}

std::uint8_t other_of(std::uint8_t vat) { return vat == kLeft ? kRight : kLeft; }

// Boil-out in one vat holds back filtration of the other. A vat number out of range counts as no
// boil-out.
bool other_boiling_out(std::uint8_t vat)
{
    if (vat >= VAT_ID_COUNT) return false;
    return vat_state(other_of(vat)) == VAT_STATE_BOIL_OUT;
}

// A faulted vat or a neighbour in boil-out makes the entry end silently, with no overlay.
bool vat_free(std::uint8_t vat) { return vat_state(vat) != VAT_STATE_FAULTED && !other_boiling_out(vat); }

// Shows the overlay itself when it returns false, so it belongs after the silent checks. A reading
// of 3100 passes; 3099, which is 309.9 F, does not.
bool hot_enough(std::uint8_t vat)
{
    if (SIB_actualTempGet(SIB_getAO(board_of(vat))) >= kFilterMinTenths) return true;
    show_overlay(vat, kOverlayOilTooCold);
    return false;
}

// A nonzero ENERGY_TYPE skips the sensor. Otherwise state 2 passes, state 1 passes only with the
// vat's flag at 0, and any other state fails.
bool sensor_ok(std::uint8_t vat)
{
    if (NVM_paramGetValue(ENERGY_TYPE) != 0) return true;
    const std::uint8_t s = VIB_oibSensorStateGet(VIB_getAO(), vat);
    return s == kOibFull || (s == kOibPartial && VIB_vatFlagGet(VIB_getAO(), vat) == 0);
}

// Covers a filtration that is already running; the entries treat it as a silent refusal, unlike
// the blocked board.
bool not_busy() { return getFilterstatus() == 0; }

void request(std::uint32_t kind, std::uint8_t vat, std::uint32_t option) { FILTER_MAIN_request(kind, vat, option); }

// OQS filter, polish and top-off.
void hot_filter_entry(std::uint32_t kind, std::uint8_t vat)
{
    // The order decides what the user sees: busy overlay for a blocked board, nothing for a vat
    // that is not free, then the cold-oil overlay. The sensor and the running filter are tested
    // last and refuse without a message.
    if (blocked(vat) || !vat_free(vat) || !hot_enough(vat)) return;
    if (sensor_ok(vat) && not_busy()) request(kind, vat, 1);
}

// Dispose and drain to pan: neither the oil temperature nor the sensor matter.
bool service_entry_allowed(std::uint8_t vat) { return !blocked(vat) && not_busy() && !other_boiling_out(vat); }

// A vat counts as busy while it cooks, is faulted or has an error on its screen. The entry asks
// this for every vat that the configured size has.
bool vat_busy_for_deep_clean(std::uint8_t vat)
{
    const std::uint8_t s = vat_state(vat);
    return s == VAT_STATE_COOKING_BUSY || s == VAT_STATE_FAULTED || UI_IsVatErrorShown(vat) != 0;
}

// ---- the component check ----

void vib_output(std::uint8_t output, std::uint8_t on) { VIB_OutputDrive(VIB_getAO(), output, on, FILTER_MAIN_active()); }

// The value first: the CAN manager sends the four requests once it sees the
// send flag, and clears it.
void fib_output(ParamId output, std::uint32_t on)
{
    NVM_paramSetValue(output, on);
    NVM_paramSetValue(FIB_OUTPUT_SEND, 1);
}

}  // namespace

// ---- wrappers ------------------------------------------------------------------------------------

void GUI_App_AutoFilter_Show(std::uint32_t prompt, std::uint8_t vat) { gCookVATSpecific_AF_SetState(vat, prompt); }

// With another mode the call changes nothing, and the panel stays as the machine last set it.
void GUI_App_AutoFilter_Close(std::uint8_t vat, std::uint32_t mode)
{
    if (mode <= 1) gCookVATSpecific_AF_SetDone(vat);
}

void GUI_App_AutoFilter_SetTime(std::uint8_t vat, std::uint32_t seconds) { gCookVATSpecific_AF_SetTime(vat, seconds); }
void GUI_App_AutoFilter_SetTpm(std::uint8_t vat, std::uint32_t tenths) { gCookVATSpecific_AF_SetTPMValue(vat, tenths); }
void GUI_App_HideFilterReqWindow() { UI_VatPopupRedraw(); }
void GUI_App_MaintFilter_Show(std::uint8_t vat, std::uint32_t prompt) { gCookVATSpecific_MF_SetState(vat, prompt); }
void GUI_App_MaintFilter_Close(std::uint8_t vat) { gCookVATSpecific_MF_EndToOff(vat); }
void GUI_App_MaintFilter_Restore(std::uint8_t vat) { gCookVATSpecific_MF_End(vat); }
void GUI_App_MaintFilter_SetTime(std::uint8_t vat, std::uint32_t seconds) { gCookVATSpecific_MF_SetTime(vat, seconds); }
void GUI_App_Dispose_Show(std::uint8_t vat, std::uint32_t prompt) { gCookVATSpecific_Dispose_SetState(vat, prompt); }
void GUI_App_Dispose_Done(std::uint8_t vat) { gCookVATSpecific_Dispose_Complete(vat); }
void GUI_App_Dispose_Close(std::uint8_t vat) { gCookVATSpecific_Dispose_Cancel(vat); }
void GUI_App_Dispose_SetTime(std::uint8_t vat, std::uint32_t seconds) { gCookVATSpecific_Dispose_SetTime(vat, seconds); }
void GUI_App_DrainToPan_Show(std::uint8_t vat, std::uint32_t prompt) { gCookVATSpecific_DTP_SetState(vat, prompt); }
void GUI_App_DrainToPan_Cancel(std::uint8_t vat) { gCookVATSpecific_DTP_EndAndRequestFilter(vat); }
void GUI_App_DrainToPan_Close(std::uint8_t vat) { gCookVATSpecific_DTP_End(vat); }
void GUI_App_DrainToPan_SetTime(std::uint8_t vat, std::uint32_t seconds) { gCookVATSpecific_DTP_SetTime(vat, seconds); }
void GUI_App_FillFromPan_Show(std::uint32_t prompt, std::uint8_t vat) { gCookVATSpecific_FillPan_SetState(vat, prompt); }
void GUI_App_FillFromPan_Close(std::uint8_t vat) { gCookVATSpecific_FillPan_EndToOff(vat); }
void GUI_App_FillFromPan_SetTime(std::uint8_t vat, std::uint32_t seconds) { gCookVATSpecific_FillPan_SetTime(vat, seconds); }
// The refill moving on ends what an exit question covered.
void GUI_App_FillFromBulk_Show(std::uint32_t prompt, std::uint8_t vat)
{
    // Must be cleared on each new step. If it were kept, cancelling a later exit question could
    // put back a refill step that has already passed.
    if (vat < VAT_ID_COUNT) g_dc_fill_saved[vat].store(0);
    gCookVATSpecific_FillBulk_SetState(vat, prompt);
}

void GUI_App_FillFromBulk_Close(std::uint8_t vat)
{
    if (vat < VAT_ID_COUNT) g_dc_fill_saved[vat].store(0);
    gCookVATSpecific_FillBulk_EndToOff(vat);
}

void GUI_App_TopOff_Show(std::uint32_t prompt, std::uint8_t vat) { gCookVATSpecific_MTO_SetState(vat, prompt); }
void GUI_App_TopOff_Close(std::uint8_t vat) { gCookVATSpecific_MTO_End(vat); }
void GUI_App_PanToWaste_Show(std::uint32_t prompt, std::uint8_t vat) { gCookVATSpecific_BulkDispose_SetState(vat, prompt); }
void GUI_App_PanToWaste_Close(std::uint8_t vat) { gCookVATSpecific_BulkDispose_End(vat); }
void GUI_App_PanToWaste_SetTime(std::uint8_t vat, std::uint32_t seconds) { gCookVATSpecific_BulkDispose_SetTime(vat, seconds); }

// Saves and restores what an exit question covers. Say the refill panel is at step 3 and the deep
// clean at step 12: state 25 stores 4 and 12. When the question is cancelled with state 12, the
// stored 4 is taken, 4 - 1 = 3 goes back to the refill panel and the deep-clean panel is left
// alone.
void GUI_App_DeepClean_Show(std::uint8_t vat, std::uint32_t state)
{
    if (vat < VAT_ID_COUNT) {
        if (state == kDeepCleanSavedState) {
            // The step has to be read before gCookVATSpecific_SetDCState at the end of this
            // function puts the panel in the saving state.
            g_dc_saved[vat].store(gCookVATSpecific_DC_GetStep(vat));
            std::uint32_t fill = 0;
            // The extra 1 keeps refill step 0 apart from no refill panel: step 0 is stored as 1.
            g_dc_fill_saved[vat].store(gCookVATSpecific_FillBulk_Shown(vat, fill) ? fill + 1 : 0);
        } else {
            // Any ordinary state means that the question is over, so later presses must go to the
            // deep-clean machine again.
            g_dc_exit[vat].store(0);
            // The question cancelled over a deep clean's refill from bulk:
            // the fill-from-bulk panel back at its step.
            const std::uint32_t fill = g_dc_fill_saved[vat].exchange(0);
            // The exchange above has already emptied the entry, so a saved refill step is used at
            // most once. If the machine moved on to a state other than the saved one, the refill
            // step is dropped and the new state is shown.
            if (fill != 0 && state == g_dc_saved[vat].load()) {
                gCookVATSpecific_FillBulk_SetState(vat, fill - 1);
                return;
            }
        }
    }
    gCookVATSpecific_SetDCState(vat, state);
}

void GUI_App_DeepClean_Close(std::uint8_t vat) { gCookVATSpecific_DC_End(vat); }
void GUI_App_DeepClean_Restore(std::uint8_t vat) { gCookVATSpecific_DC_EndToOff(vat); }
void GUI_App_DeepClean_SetTime(std::uint8_t vat, std::uint32_t seconds) { gCookVATSpecific_DC_SetTime(vat, seconds); }

void GUI_App_DeepClean_SetSavedState(std::uint32_t state, std::uint8_t vat)
{
    if (vat < VAT_ID_COUNT) g_dc_saved[vat].store(state);
}

std::uint32_t GUI_App_DeepClean_GetSavedState(std::uint8_t vat) { return vat < VAT_ID_COUNT ? g_dc_saved[vat].load() : 0; }

void GUI_App_DeepClean_SetExitFlag(std::uint8_t slot, std::uint8_t value)
{
    if (slot < VAT_ID_COUNT) g_dc_exit[slot].store(value);
}

std::uint8_t GUI_App_DeepClean_GetExitFlag(std::uint8_t slot) { return slot < VAT_ID_COUNT ? g_dc_exit[slot].load() : 0; }

// ---- service passcode ------------------------------------------------------------------------------

void GUI_App_RequestServicePasscode(std::uint8_t vat)
{
    // Held to the end of the function, so closing the keyboard, setting the purpose and opening
    // the keypad happen as one change to the GUI.
    GUI_ScopedLock lock;
    UI_KeyboardClose();
    std::int32_t purpose = UI_PURPOSE_VAT_PROMPT_LEFT;
    if (vat == kRight) purpose = gLaneConf_SplitVat() ? UI_PURPOSE_VAT_PROMPT_SPLIT : UI_PURPOSE_VAT_PROMPT_RIGHT;
    // The purpose is set before the keypad opens, so the popup already belongs to this vat's
    // prompt when it appears.
    UI_PasscodeRequest(purpose, 1);
    UI_OpenPasscodeKeypadPopup();
    if (vat < VAT_ID_COUNT) g_passcode[vat].store(1);
}

std::uint8_t GUI_App_GetPasscodeRequested(std::uint8_t vat) { return vat < VAT_ID_COUNT ? g_passcode[vat].load() : 0; }

void GUI_App_ClearPasscodeRequested(std::uint8_t vat)
{
    if (vat < VAT_ID_COUNT) g_passcode[vat].store(0);
}

// ---- filter-menu entries -------------------------------------------------------------------------------

void GUI_App_FilterMenu_AutoFilter(std::uint8_t vat)
{
    if (vat >= VAT_ID_COUNT) return;
    // Oil in the basin as every other filtration reads it: a sensor that
    // reads oil (always so with the basic automatic filter) or air with the
    // vat's flag clear.
    const bool allowed = sensor_ok(vat);
    // This entry asks for the filter board's error flag instead of calling blocked, but answers
    // with the same overlay and tune.
    if (CAN_FibErrorFlagGet() != 0) {
        show_overlay(vat, kOverlayFilterBusy);
        Play_Tune(kTuneError);
        return;
    }
    if (!vat_free(vat)) return;
    // The temperature is judged before the sensor result is used. Cold oil therefore shows its
    // overlay even when the sensor would refuse, while hot oil with a refusing sensor or a running
    // filter ends silently.
    if (GUI_App_GetActualTemp(vat) >= kAutoFilterMinDegrees) {
        if (allowed && not_busy()) request(WHICH_FILTER__AUTO, vat, 1);
        return;
    }
    show_overlay(vat, kOverlayOilTooCold);
}

void GUI_App_FilterMenu_OqsFilter(std::uint8_t vat) { hot_filter_entry(WHICH_FILTER__OQS, vat); }
void GUI_App_FilterMenu_Polish(std::uint8_t vat) { hot_filter_entry(WHICH_FILTER__POLISH, vat); }
void GUI_App_FilterMenu_TopOff(std::uint8_t vat) { hot_filter_entry(WHICH_FILTER__MTO, vat); }

// Needs hot oil but does not ask the oil sensor, and passes option 2 where the other entries pass
// 1.
void GUI_App_FilterMenu_MaintFilter(std::uint8_t vat)
{
    if (blocked(vat) || !vat_free(vat) || !hot_enough(vat)) return;
    if (not_busy()) request(WHICH_FILTER__MAINT, vat, 2);
}

void GUI_App_FilterMenu_Dispose(std::uint8_t vat)
{
    if (service_entry_allowed(vat)) request(WHICH_FILTER__DISPOSE, vat, 1);
}

void GUI_App_FilterMenu_DrainToPan(std::uint8_t vat)
{
    if (service_entry_allowed(vat)) request(WHICH_FILTER__DTP, vat, 1);
}

// Allowed only while GUI_App_IsVatOnForFilter reports 0 for the vat. Oil temperature plays no
// part.
void GUI_App_FilterMenu_FillFromPan(std::uint8_t vat)
{
    if (service_entry_allowed(vat) && GUI_App_IsVatOnForFilter(vat) == 0) request(WHICH_FILTER__FVFDP, vat, 1);
}

void GUI_App_FilterMenu_FillFromBulk(std::uint8_t vat)
{
    if (!service_entry_allowed(vat)) return;
    if (NVM_paramGetValue(OIL_SYSTEM_TYPE) != kOilSystemBulk || GUI_App_IsVatOnForFilter(vat) != 0) return;
    // No overlay has recorded the view on this path, so it is stored here, before the request can
    // put the refill panel over it.
    Set_Previous_VATState(vat, static_cast<std::uint8_t>(gCookVATSpecific_GetVATState(gLaneConf_ViewOf(vat))));
    request(WHICH_FILTER__FVF_BULK, vat, 1);
}

void GUI_App_FilterMenu_PanToWaste(std::uint8_t vat)
{
    if (!service_entry_allowed(vat)) return;
    const std::uint32_t waste = NVM_paramGetValue(WASTE_OIL_TYPE);
    // Only the waste types 1 and 2 lead to a request; for another value the entry does nothing.
    if (waste != 1 && waste != 2) return;
    Set_Previous_VATState(vat, static_cast<std::uint8_t>(gCookVATSpecific_GetVATState(gLaneConf_ViewOf(vat))));
    request(WHICH_FILTER__PAN_TO_WASTE, vat, 1);
}

void GUI_App_FilterMenu_DeepClean(std::uint8_t vat)
{
    if (blocked(vat) || !not_busy()) return;
    const std::uint32_t size = NVM_paramGetValue(VAT_LIB_SIZE);
    bool busy = false;
    // On a split fryer both vats must be idle whichever one was chosen; a one-vat fryer asks only
    // the right vat.
    if (size == kVatLibSplit)
        busy = vat_busy_for_deep_clean(kLeft) || vat_busy_for_deep_clean(kRight);
    else if (size == kVatLibFull)
        busy = vat_busy_for_deep_clean(kRight);
    else
        return;
    if (busy) {
        show_overlay(vat, kOverlayVatBusy);
        return;
    }
    request(WHICH_FILTER__DEEP_CLEAN, vat, 1);
}

std::uint8_t GUI_App_GetOverlayRestorePending() { return g_overlay_restore.load(); }

// ---- panel buttons ---------------------------------------------------------------------------------

void GUI_App_AutoFilter_ConfirmPressed() { to_filter_owner(&kConfirm); }
void GUI_App_AutoFilter_CancelPressed() { to_filter_owner(&kCancel); }
void GUI_App_AutoFilter_YesPressed() { to_main(&kConfirm); }
void GUI_App_MaintFilter_ConfirmPressed() { to_main(&kConfirm); }
void GUI_App_MaintFilter_CancelPressed() { to_main(&kCancel); }
void GUI_App_MaintFilter_YesPressed() { to_main(&kConfirm); }
void GUI_App_PanToWaste_ConfirmPressed() { to_main(&kConfirm); }
void GUI_App_PanToWaste_CancelPressed() { to_main(&kCancel); }
void GUI_App_PanToWaste_YesPressed() { to_main(&kConfirm); }
void GUI_App_Dispose_ConfirmPressed() { to_service(&kConfirm); }
void GUI_App_Dispose_CancelPressed() { to_service(&kCancel); }
void GUI_App_Dispose_YesPressed() { to_service(&kConfirm); }
void GUI_App_DrainToPan_ConfirmPressed() { to_service(&kConfirm); }
void GUI_App_DrainToPan_YesPressed() { to_service(&kConfirm); }
void GUI_App_DrainToPan_CancelPressed() { to_service(&kCancel); }
void GUI_App_FillFromPan_ConfirmPressed() { by_trigger_main(&kConfirm); }
void GUI_App_FillFromPan_CancelPressed() { by_trigger_main(&kCancel); }
void GUI_App_FillFromBulk_ConfirmPressed(std::uint8_t vat) { by_trigger(&kConfirm, DeepClean_getAO(vat), "deep clean"); }
void GUI_App_FillFromBulk_CancelPressed(std::uint8_t vat) { by_trigger(&kCancel, DeepClean_getAO(vat), "deep clean"); }
// A hold button reuses the two button signals: pressing posts confirm and letting go posts cancel,
// so the machine sees the release as a cancel.
void GUI_App_FillFromBulk_HoldPressed(std::uint8_t vat) { by_trigger(&kConfirm, DeepClean_getAO(vat), "deep clean"); }
void GUI_App_FillFromBulk_HoldReleased(std::uint8_t vat) { by_trigger(&kCancel, DeepClean_getAO(vat), "deep clean"); }

namespace {
// On a one-vat fryer the deep-clean machine is the right one, whatever vat number the view passes.
QActive* top_off_owner(std::uint8_t vat) { return DeepClean_getAO(gLaneConf_SplitVat() ? vat : kRight); }
}  // namespace

void GUI_App_TopOff_ConfirmPressed(std::uint8_t vat) { by_trigger(&kConfirm, top_off_owner(vat), "deep clean"); }
void GUI_App_TopOff_CancelPressed(std::uint8_t vat) { by_trigger(&kCancel, top_off_owner(vat), "deep clean"); }
void GUI_App_TopOff_HoldPressed(std::uint8_t vat) { by_trigger(&kConfirm, top_off_owner(vat), "deep clean"); }
void GUI_App_TopOff_HoldReleased(std::uint8_t vat) { by_trigger(&kCancel, top_off_owner(vat), "deep clean"); }

namespace {
// The change-pad mode is tested first, so while it is 1 the main machine gets the answer even if
// the trigger mode names the filter service.
void change_paper(const QEvt* e)
{
    if (GUI_App_GetChangeFilterPadMode() == 1)
        to_main(e);
    else if (GUI_App_GetTriggerMode() == kTriggerFilterService)
        to_service(e);
}

// An open exit question takes the press before the deep clean does, whichever vat's panel it came
// from. The right slot is tested first, and the left slot counts only on a split fryer. Without a
// question the press needs trigger mode 1 and is otherwise dropped.
void deep_clean_button(const QEvt* e, std::uint8_t vat)
{
    if (g_dc_exit[kRight].load() == 1)
        post(deepCleanExit_getAO(kRight), e, "deep clean exit");
    else if (g_dc_exit[kLeft].load() == 1 && gLaneConf_SplitVat())
        post(deepCleanExit_getAO(kLeft), e, "deep clean exit");
    else if (GUI_App_GetTriggerMode() == kTriggerFilterService)
        post(DeepClean_getAO(board_of(vat)), e, "deep clean");
}
}  // namespace

void GUI_App_ChangeFilterPaper_ConfirmPressed() { change_paper(&kConfirm); }
void GUI_App_ChangeFilterPaper_CancelPressed() { change_paper(&kCancel); }

void GUI_App_ChangeFilterPaper_OkPressed(std::uint8_t vat)
{
    // While an overlay is up, OK answers the overlay and not a running sequence: the press
    // restores the view, clears the flag and returns without posting anything.
    if (g_overlay_restore.load() == 1) {
        UI_RequestRestoreVatState(vat, UI_DEFER_MODE_FULL_SCREEN);
        g_overlay_restore.store(0);
        return;
    }
    // Unlike change_paper, OK also reaches the main machine in trigger mode 0, not only in
    // change-pad mode 1.
    if (GUI_App_GetTriggerMode() == kTriggerFilterMain || GUI_App_GetChangeFilterPadMode() == 1)
        to_main(&kConfirm);
    else if (GUI_App_GetTriggerMode() == kTriggerFilterService)
        to_service(&kConfirm);
}

void GUI_App_DeepClean_ConfirmPressed(std::uint8_t vat) { deep_clean_button(&kConfirm, vat); }
void GUI_App_DeepClean_CancelPressed(std::uint8_t vat) { deep_clean_button(&kCancel, vat); }
// A one-vat fryer's view passes vat 0: its machine is the single vat's.
void GUI_DC_Ack_Pressed(std::uint8_t vat) { post(DeepClean_getAO(board_of(vat)), &kConfirm, "deep clean"); }

// Both the machine and the signal are chosen by the vat, so an out-of-range vat is refused before
// either lookup.
void GUI_App_DeepCleanExit_Request(std::uint8_t vat)
{
    if (vat >= VAT_ID_COUNT) return;
    post(deepCleanExit_getAO(vat), vat == kLeft ? &kDeepCleanExitLeft : &kDeepCleanExitRight, "deep clean exit");
}

// The key goes to whichever machine owns the running filter, so during a disposal it reaches the
// filter service.
void GUI_App_PostFilterVatSig(std::uint8_t vat)
{
    if (vat >= VAT_ID_COUNT) return;
    to_filter_owner(vat == kLeft ? &kFilterKeyLeft : &kFilterKeyRight);
}

// ---- component check ---------------------------------------------------------------------------------

void GUI_App_ComponentCheck_ExecCmd(std::uint32_t command)
{
    // Commands 1..8 in pairs: valve-board outputs 5, 7, 6, 8.
    static constexpr std::array<std::uint8_t, 4> kVibOutputs{5, 7, 6, 8};
    // Commands 9..16 in pairs: the filter board's requests.
    static constexpr std::array<ParamId, 4> kFibOutputs{FIB_OUTPUT_2, FIB_OUTPUT_1, FIB_OUTPUT_3, FIB_OUTPUT_4};
    constexpr std::uint8_t kHeaterVat = kRight;  // the heat tests always use vat 1's board
    constexpr std::uint16_t kBlowerCoil = 3;
    const std::uint8_t on = command % 2;
    if (command >= 1 && command <= 8) {
        vib_output(kVibOutputs[(command - 1) / 2], on);
        return;
    }
    if (command >= 9 && command <= 16) {
        fib_output(kFibOutputs[(command - 9) / 2], on);
        return;
    }
    switch (command) {
    case 17:
        // The relay is switched on before the heat request is set, and command 18 withdraws only
        // the request. Command 22 is the one that calls for the relay to go off.
        SIB_VRelay_on(kHeaterVat);
        SIB_techHeatSet(kHeaterVat, 1);
        break;
    case 18: SIB_techHeatSet(kHeaterVat, 0); break;
    case 19: {
        SibBoard* sib = SIB_getAO(kHeaterVat);
        SIB_vRelayOnWrite(sib, FILTER_MAIN_active());
        // The set point is written as 0 before the blower coil is switched, so the blower test
        // does not carry over an earlier set point.
        SIB_setPointWrite(sib, FILTER_MAIN_active(), 0);
        SIB_blowerSet(sib, FILTER_MAIN_active(), kBlowerCoil, 1);
        break;
    }
    case 20: SIB_blowerSet(SIB_getAO(kHeaterVat), FILTER_MAIN_active(), kBlowerCoil, 0); break;
    case 21: SIB_VRelay_on(kHeaterVat); break;
    case 22: SIB_VRelay_off(kHeaterVat); break;
    // Both commands of a pair share one line because the on value already follows from the odd or
    // even number.
    case 23:
    case 24: vib_output(9, on); break;
    case 25:
    case 26: vib_output(10, on); break;
    default: break;
    }
}

void GUI_App_ComponentCheck_Reset()
{
    gComponentCheck_ReadStatus();
    gComponentCheck_RefreshTexts();
}

void GUI_App_ComponentCheck_OffCmd2() { gComponentCheck_SendOffCmd2(); }
void GUI_App_ComponentCheck_Cmd(std::uint8_t cmd) { gComponentCheck_SendCmd(cmd); }
void GUI_App_ComponentCheck_OffCmd16() { gComponentCheck_SendOffCmd16(); }
void GUI_App_ComponentCheck_OffCmd22() { gComponentCheck_LatchRelayOff(); }
void GUI_App_ComponentCheck_OffCmd20() { gComponentCheck_BlowerRelayOff(); }
void GUI_App_ComponentCheck_OffCmd24() { gComponentCheck_OilSensorRelayOff(); }
void GUI_App_ComponentCheck_SetActive(std::uint8_t active) { g_cc_active.store(active); }
std::uint8_t GUI_App_ComponentCheck_IsActive() { return g_cc_active.load(); }

namespace {
// Each signal gets its own instantiation and thus its own static event, which stays valid while it
// is queued. The wrappers below only bind a signal number to a name the screen can call.
template <QSignal Sig>
void cc_post()
{
    static constexpr QEvt kEvt{Sig};
    to_main(&kEvt);
}
}  // namespace

void GUI_App_ComponentCheck_PostEvt358() { cc_post<CC_FILTER_PUMP_ON_SIG>(); }
void GUI_App_ComponentCheck_PostEvt359() { cc_post<CC_ATO_PUMP_ON_SIG>(); }
void GUI_App_ComponentCheck_PostEvt360() { cc_post<CC_OUTPUT_6_ON_SIG>(); }
void GUI_App_ComponentCheck_PostEvt361() { cc_post<CC_BULK_FILL_ON_SIG>(); }
void GUI_App_ComponentCheck_PostEvt362() { cc_post<CC_OUTPUT_2_ON_SIG>(); }
void GUI_App_ComponentCheck_PostEvt363() { cc_post<CC_OFF_2_SIG>(); }
void GUI_App_ComponentCheck_PostEvt364() { cc_post<CC_OFF_6_SIG>(); }
void GUI_App_ComponentCheck_PostEvt365() { cc_post<CC_OFF_8_SIG>(); }
void GUI_App_ComponentCheck_PostEvt366() { cc_post<CC_OFF_4_SIG>(); }
void GUI_App_ComponentCheck_PostEvt367() { cc_post<CC_OFF_16_SIG>(); }
void GUI_App_ComponentCheck_PostEvt368() { cc_post<CC_FILTER_PUMP_TEST_SIG>(); }
void GUI_App_ComponentCheck_PostEvt369() { cc_post<CC_FILTER_PUMP_TEST_END_SIG>(); }
void GUI_App_ComponentCheck_PostEvt370() { cc_post<CC_ATO_PUMP_TEST_SIG>(); }
void GUI_App_ComponentCheck_PostEvt371() { cc_post<CC_ATO_PUMP_TEST_END_SIG>(); }
void GUI_App_ComponentCheck_PostEvt372() { cc_post<CC_BULK_FILL_TEST_SIG>(); }
void GUI_App_ComponentCheck_PostEvt373() { cc_post<CC_BULK_FILL_TEST_END_SIG>(); }
void GUI_App_ComponentCheck_PostEvt375() { cc_post<CC_SCREEN_BUSY_SIG>(); }
void GUI_App_ComponentCheck_PostEvt377() { cc_post<CC_LATCH_ON_SIG>(); }
void GUI_App_ComponentCheck_PostEvt378() { cc_post<CC_LATCH_OFF_SIG>(); }
void GUI_App_ComponentCheck_PostEvt379() { cc_post<CC_BLOWER_ON_SIG>(); }
void GUI_App_ComponentCheck_PostEvt380() { cc_post<CC_BLOWER_OFF_SIG>(); }
void GUI_App_ComponentCheck_PostEvt381() { cc_post<CC_OIL_SENSOR_ON_SIG>(); }
void GUI_App_ComponentCheck_PostEvt382() { cc_post<CC_OIL_SENSOR_OFF_SIG>(); }
void GUI_App_ComponentCheck_PostEvt383() { cc_post<CC_OIL_SENSOR_TEST_SIG>(); }
void GUI_App_ComponentCheck_PostEvt384() { cc_post<CC_OIL_SENSOR_TEST_END_SIG>(); }

// ---- cooks to filter -----------------------------------------------------------------------------------

namespace {
constexpr std::uint32_t kMinutesPerHour = 60;

std::uint16_t filter_after_cook() { return NVM_vatLibFieldGetValue(FIELD_FILTER_AFTER_COOK, gAR_Base_GetVATTuningId()); }
}  // namespace

// Cooks left are the threshold minus the whole part of a weighted cook counter. With a threshold
// of 12, a counter of 3.5 and a nonzero stored count, pct is 350, 350 / 100 is 3 and the result is
// 9. The function only reads parameters; storing and sending are left to
// GUI_App_UpdateCooksToFilter.
std::uint16_t GUI_calculateCooksDone(std::uint16_t tempCount)
{
    constexpr std::uint32_t kPromptTimed = 1;
    constexpr std::uint32_t kSkippedByCount = 1;
    constexpr std::uint32_t kSkippedByPercent = 2;
    constexpr std::uint32_t kSkippedOther = 3;
    constexpr std::uint32_t kSmartStarted = 2;
    std::uint64_t threshold = filter_after_cook();
    const std::uint32_t prompt = NVM_paramGetValue(FILTER_PROMPT_TYPE);
    const std::uint32_t smart = NVM_paramGetValue(SYS_KT2600_SMART_FILTER_STATE);
    const std::uint32_t skipped = NVM_paramGetValue(SKIPPED_FILTER_TYPE);
    const std::uint32_t skipped_cooks = NVM_paramGetValue(SKIPPED_COOK_COUNT);
    const std::uint32_t stored = NVM_paramGetValue(COOKS_TO_FILTER_RIGHT);
    // The count runs only for prompting by cooks with a nonzero library threshold and a skip type
    // that fits; the third skip type counts only while the smart filter state is 0.
    const bool by_cooks = prompt == FILTER_PROMPT_BY_COOKS && threshold != 0 &&
                          (skipped == kSkippedByCount || skipped == kSkippedByPercent ||
                           (skipped == kSkippedOther && smart == 0));
    const bool timed = prompt == kPromptTimed && skipped == kSkippedByCount && smart >= kSmartStarted;
    // Settings that count no cooks leave the count where it stands: the value
    // is stored and sent to the other boards, so it must stay a real count.
    if (!by_cooks && !timed) return static_cast<std::uint16_t>(std::min<std::uint32_t>(stored, UINT16_MAX));

    std::uint64_t next_prompt = 0;
    // Timed prompting takes its threshold from the skipped-cook setting, and does so before the
    // counter is raised, so the weight below is based on it too.
    if (timed) threshold = next_prompt = skipped_cooks;
    // The parameter store holds 32-bit integers, so the counter is kept as the bit pattern of a
    // float. A plain conversion would turn that pattern into a huge number.
    float counter = std::bit_cast<float>(NVM_paramGetValue(COOK_INCREMENT_COUNTER));
    if (!std::isfinite(counter) || counter < 0.0F) counter = 0.0F;  // a damaged counter counts nothing
    // One more cook is weighted by how its own limit compares with the threshold: threshold 12 and
    // tempCount 8 add 12 / 8 = 1.5. The zero test prevents a division by zero and lets a caller
    // count the stored value alone.
    if (tempCount != 0) counter += static_cast<float>(threshold) / static_cast<float>(tempCount);
    constexpr float kPctMax = 4294967295.0F;
    const float scaled = counter * 100.0F;
    // Converting a float that does not fit the integer type is undefined, so large values are
    // capped first. This also catches an infinity produced by the multiplication by 100.
    const std::uint64_t pct = scaled >= kPctMax ? UINT32_MAX : static_cast<std::uint64_t>(scaled);
    // The threshold is exchanged only now, after the weighting above has used the library value.
    // With smart state 0 the library value stays; otherwise the skipped-cook count or the stored
    // next prompt replaces it.
    if (by_cooks) {
        if (smart == 0)
            next_prompt = threshold;
        else if (skipped == kSkippedByCount)
            threshold = next_prompt = skipped_cooks;
        else
            threshold = next_prompt = NVM_paramGetValue(NEXT_PROMPT_COOKS);
    }
    std::uint64_t result = stored;
    // A stored count of 0 stays 0, so a due filtration remains due until the count is reloaded.
    // The comparison before the subtraction prevents an unsigned wrap when more cooks were counted
    // than the threshold allows.
    if (result != 0) result = threshold > pct / 100 ? threshold - pct / 100 : 0;
    if (next_prompt * 100 <= pct) result = 0;
    // Clamped rather than cut off: 65536 would otherwise become 0 and read as a filtration that is
    // due.
    return static_cast<std::uint16_t>(std::min<std::uint64_t>(result, UINT16_MAX));
}

void GUI_App_UpdateCooksToFilter()
{
    // Passing 0 adds no further cook, so the result reflects only what is already in the stored
    // counter.
    const std::uint16_t left = GUI_calculateCooksDone(0);
    NVM_paramSetValue(COOKS_TO_FILTER_RIGHT, left);
    CAN_Send_Cooks_To_Filter(left);
}

void GUI_App_ResetFilterCountdown(std::uint8_t vat)
{
    // These two flags are not kept per vat, so they are cleared even when the vat number is out of
    // range and nothing else is reloaded.
    NVM_paramSetValue(NIGHT_FILTER_STATE, 0);
    NVM_paramSetValue(COOK_FINISHED_SINCE_FILTER, 0);
    if (vat >= VAT_ID_COUNT) return;
    const std::uint16_t cooks = filter_after_cook();
    // The library field is multiplied by 60 to give minutes: a value of 4 stores 240.
    const std::uint32_t minutes = NVM_vatLibFieldGetValue(FIELD_FILTER_AFTER_TIME, gAR_Base_GetVATTuningId()) * kMinutesPerHour;
    if (vat == kRight) {
        // The reload value and the running count start equal; GUI_App_UpdateCooksToFilter later
        // overwrites only the running count.
        NVM_paramSetValue(COOKS_TO_FILTER_RELOAD_RIGHT, cooks);
        NVM_paramSetValue(COOKS_TO_FILTER_RIGHT, cooks);
        NVM_paramSetValue(TIME_TO_FILTER_RIGHT, minutes);
        CAN_Send_Cooks_To_Filter(cooks);
    } else {
        NVM_paramSetValue(COOKS_TO_FILTER_RELOAD_LEFT, cooks);
        NVM_paramSetValue(COOKS_TO_FILTER_LEFT, cooks);
        NVM_paramSetValue(TIME_TO_FILTER_LEFT, minutes);
    }
}

// Each atomic is cleared on its own, not all in one step, so a machine or button running at the
// same time could see a mix of old and cleared flags. Stored parameters are not touched.
void GUI_App_Filtration_Reset()
{
    g_overlay_restore.store(0);
    for (auto& f : g_passcode) f.store(0);
    for (auto& f : g_dc_saved) f.store(0);
    for (auto& f : g_dc_exit) f.store(0);
    for (auto& f : g_dc_fill_saved) f.store(0);
    g_cc_active.store(0);
}
