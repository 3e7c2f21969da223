// The vat views: the per-vat container, the state setter and its rules, the
// views drawn from the container itself (melt, initialising) and the melt
// progress. The temperature panel is in vat_temp_panel.cpp.

#include "screens/cook/vat_views/cook_vat_views.h"

#include "can/gateway_messages.h"
#include "gui/fonts.h"
#include "params/param_ids.h"
#include "platform/soft_timer.h"
#include "platform/trace.h"
#include "screens/cook/cook_screen.h"
#include "screens/cook/vat_views/cook_vat_record.h"
#include "screens/cook/lanes/lane_config.h"
#include "screens/cook/lanes/lane_products.h"
#include "screens/cook/vat_views/vat_power.h"
#include "screens/cook/vat_views/vat_sub_view.h"
#include "screens/settings/startup/system_error_popup.h"
#include "ui/gui_app.h"
#include "ui/layout.h"
#include "ui/picture_button.h"
#include "ui/popups.h"
#include "ui/screen_router.h"
#include "screens/cook/cook_images.h"
#include "ui/ui_text.h"

#include <array>

namespace {

// Keeps one record per vat view and turns a vat state into what that view shows.
// gCookVATSpecific_SetVATState is the centre: it stores the state, sets the hidden flags, deletes
// widgets the new view does not use, starts or stops the melt timer and passes the state on to the
// lanes. The panel table fills the element slots in build(), and drawing, touching and deleting do
// nothing until that has run. Some functions take a vat id and map it to a view index first,
// others take the index directly. State changes run under the GUI lock.
constexpr std::uint16_t kTextMelt = 355;
constexpr std::uint16_t kTextBypass = 43;
constexpr std::uint16_t kTextInitialising = 284;
constexpr int kBypassFirstId = 2179;
constexpr GUI_COLOR kBypassFace = 0xD0D1D5;
constexpr std::uint32_t kMeltTicks = 100;
constexpr int kPercent = 100;

constexpr UiTextDesc kMeltText{380, 30, &GUI_Font26, nullptr, nullptr, kTextMelt, GUI_BLACK, GUI_TA_CENTER};
constexpr UiTextDesc kBypassText{110, 44, &GUI_Font16, nullptr, nullptr, kTextBypass, GUI_BLACK, GUI_TA_CENTER};
constexpr UiTextDesc kOffText{110, 30, &GUI_Font24, nullptr, nullptr, UI_TEXT_OFF, GUI_BLACK, GUI_TA_CENTER};
constexpr UiTextDesc kInitText{380, 40, &GUI_Font30, nullptr, nullptr, kTextInitialising, GUI_BLACK, GUI_TA_CENTER};

UiButtonDesc bypass_desc()
{
    UiButtonDesc d = UI_PictureButton(&bmMeltBypass, UI_SquareButtonBox(70, 55),
                                      UI_BTN_ALWAYS_CLICKABLE | UI_BTN_COLOURED_FACE | UI_BTN_3D, kBypassFace);
    return d;
}
const UiButtonDesc kBypassButton = bypass_desc();

// Each built record holds layouts that point into its own arrays, so a record must not be copied
// to another place: the copy would still draw from the first one.
std::array<VatView, VAT_VIEW_COUNT> g_views{};


// The view index of a vat id for the convenience setters.
bool view_of(std::uint32_t vat, std::uint32_t& view)
{
    // The output is written even when the result is false, so callers must test the result before
    // they index with it.
    view = gLaneConf_ViewOf(vat);
    return view < VAT_VIEW_COUNT;
}

// The target is a vat number here, not a screen.
void bypass_cb(std::uint32_t target, std::uintptr_t, std::uint32_t) { gCookVATSpecific_MeltBypassPressed(target); }

void melt_bypass_init(void** runtime, UiElement* elements, std::uint32_t vat)
{
    VatView& v = g_views[vat];
    // Every view has its own state and widget id, 2179 for view 0 and 2180 for view 1, while the
    // button descriptor is shared.
    v.bypass_state = UiElementState{0, bypass_cb, SCREEN_HOME, vat, 0, static_cast<std::uint32_t>(kBypassFirstId) + vat};
    elements[VAT_EL_MELT_BYPASS] = UiElement{UI_ELEM_BUTTON, -132, 100, &kBypassButton};
    runtime[VAT_EL_MELT_BYPASS] = &v.bypass_state;
}

void melt_bypass_delete(std::uint32_t vat) { UI_DeleteWidget(&g_views[vat].bypass_state.widget); }

void melt_texts_init(void**, UiElement* elements, std::uint32_t)
{
    elements[VAT_EL_MELT_TEXT] = UiElement{UI_ELEM_STATIC_TEXT, -145, -14, &kMeltText};  // above the power key
    // Under the bypass button, clear of the power key and, on a split
    // fryer, of the line between the vats.
    elements[VAT_EL_BYPASS_TEXT] = UiElement{UI_ELEM_STATIC_TEXT, -152, 175, &kBypassText};
    elements[VAT_EL_OFF_TEXT] = UiElement{UI_ELEM_STATIC_TEXT, -160, 0, &kOffText};
}

void init_text_init(void**, UiElement* elements, std::uint32_t)
{
    elements[VAT_EL_INIT_TEXT] = UiElement{UI_ELEM_STATIC_TEXT, -145, 140, &kInitText};
}

// The panels of the container in the order they are built: each row fills
// its slot(s) and deletes the widgets it made. A row without an init is a
// panel not built yet: its slot stays an empty nested layout.
struct VatPanelRow {
    std::uint32_t element;
    VatPanelInit init;
    VatPanelDelete erase;
};
// The element of a row also serves as its key: delete_unused_widgets() compares it with the panel
// a state shows. A row whose init fills several slots, like the melt texts, names just one of
// them.
constexpr std::array<VatPanelRow, 22> kPanels = {{
    {VAT_EL_POWER_KEY, gCookVATSpecific_PowerOff_Init, gCookVATSpecific_PowerOff_DeleteButton},
    {VAT_TEMP_FIRST, vat_temp_panel_init, nullptr},
    {VAT_EL_MELT_BYPASS, melt_bypass_init, melt_bypass_delete},
    {VAT_EL_MELT_TEXT, melt_texts_init, nullptr},
    {VAT_EL_ERROR_PANEL, gCookVATSpecific_Error_Init, gCookVATSpecific_Error_Delete},
    {VAT_EL_COMMON_PANEL, gCookVATSpecific_Common_Init, gCookVATSpecific_Common_Delete},
    {VAT_EL_AF_PANEL, gCookVATSpecific_AF_Init, gCookVATSpecific_AF_Delete},
    {VAT_EL_FILL_PAN_PANEL, gCookVATSpecific_FillPan_Init, gCookVATSpecific_FillPan_ButtonDelete},
    {VAT_EL_BULK_DISPOSE_PANEL, gCookVATSpecific_BulkDispose_Init, gCookVATSpecific_BulkDispose_ButtonDelete},
    {VAT_EL_FILTRATION_ERROR_PANEL, gCookVATSpecific_FiltrationError_Init, gCookVATSpecific_FiltrationError_ButtonDelete},
    {VAT_EL_DC_PANEL, gCookVATSpecific_DC_Init, gDeepClean_ButtonDelete},
    {VAT_EL_MF_PANEL, gCookVATSpecific_MF_Init, gCookVATSpecific_MF_Delete},
    {VAT_EL_ENERGY_PANEL, gCookVATSpecific_EnergySaving_Init, gCookVATSpecific_EnergySaving_Delete},
    {VAT_EL_HOLD_PANEL, gCookVATSpecific_Hold_Init, gCookVATSpecific_Hold_DeleteButton},
    {VAT_EL_DISPOSE_PANEL, gCookVATSpecific_Dispose_Init, gCookVATSpecific_Dispose_ButtonDelete},
    {VAT_EL_DTP_PANEL, gCookVATSpecific_DTP_Init, gCookVATSpecific_DTP_ButtonDelete},
    {VAT_EL_FILL_BULK_PANEL, gCookVATSpecific_FillBulk_Init, gCookVATSpecific_FillBulk_ButtonDelete},
    {VAT_EL_MTO_PANEL, gCookVATSpecific_MTO_Init, gCookVATSpecific_MTO_ButtonDelete},
    {VAT_EL_INIT_TEXT, init_text_init, nullptr},
    {VAT_EL_UPDATE_BUTTON, gCookVATSpecific_Upgrade_Init, gVATSpecific_upgradeButtonDelete},
    {VAT_EL_COOK_SLOT, nullptr, nullptr},
    {VAT_EL_OQS_NOTICE, nullptr, nullptr},  // filled with the powered-off view
}};

// Where an empty panel slot sits in the view.
UiElement empty_panel(std::uint32_t element)
{
    // The offsets undo the view's origin. A full vat starts at (350, 50), so (-355, -50) lands at
    // (-5, 0); split vats start at x 155 and 555, so -155 gives 0 and 400.
    const bool full = !gLaneConf_SplitVat();
    int x = full ? -355 : -155;
    int y = full ? -50 : 0;
    switch (element) {
    case VAT_EL_AF_PANEL:
    case VAT_EL_COMMON_PANEL:
        y = 0;
        break;
    case VAT_EL_ENERGY_PANEL:
    case VAT_EL_HOLD_PANEL:
        // Cancels the origin's y of 50 on a split fryer as well, so these panels start at the top
        // of the screen.
        y = -50;
        break;
    case VAT_EL_FILL_BULK_PANEL:
    case VAT_EL_MTO_PANEL:
        if (full) y = -75;
        break;
    default:
        break;
    }
    return UiElement{UI_ELEM_CONTAINER, x, y, nullptr};
}

// The panel element a state shows (its own sub-panel keeps its widgets).
constexpr std::array<std::int32_t, ngVAT_STATE_COUNT> kStatePanel = {
    -1, -1, VAT_EL_ERROR_PANEL, -1, VAT_EL_ENERGY_PANEL, VAT_EL_HOLD_PANEL, -1, VAT_EL_AF_PANEL, VAT_EL_MF_PANEL,
    VAT_EL_DISPOSE_PANEL, VAT_EL_DTP_PANEL, VAT_EL_FILL_PAN_PANEL, VAT_EL_FILL_BULK_PANEL, VAT_EL_BULK_DISPOSE_PANEL,
    VAT_EL_DC_PANEL, VAT_EL_MTO_PANEL, -1, VAT_EL_FILTRATION_ERROR_PANEL, VAT_EL_COMMON_PANEL};

bool update_offered() { return CAN_SUINotifyMenuFlagGet() == 1 || CAN_SUINotifySwFlagGet() == 1; }

void show(VatView& v, std::uint32_t element) { v.hidden[element] = UI_SHOWN; }

void apply_visibility(VatView& v, std::uint32_t state)
{
    // Keeps the flags exactly as the previous state left them.
    if (state == ngVAT_KeepView) return;
    for (std::uint32_t e = 0; e < VAT_VIEW_ELEMENTS; ++e) {
        // Start from nothing shown, then show what the state needs. The cook slot is passed over,
        // so its flag stays as it was.
        if (e != VAT_EL_COOK_SLOT) v.hidden[e] = UI_HIDDEN;
    }
    switch (state) {
    case ngVAT_PoweredOff: {
        // With a menu upgrade pending on node 0 the power key and its texts stay hidden; the
        // update offer below is decided separately and can still appear.
        const bool after_menu_upgrade = NVM_paramGetValue(MENU_UPGRADE_PENDING) == 1 && NVM_paramGetValue(UI_NODE_ID) == 0;
        if (!after_menu_upgrade) {
            show(v, VAT_EL_POWER_KEY);
            // One text or the other, since both belong to the same place in the view.
            show(v, NVM_paramGetValue(OQS_SENSOR_DAYS) == OQS_SENSOR_DAYS_DISABLED ? VAT_EL_OQS_NOTICE : VAT_EL_POWER_OFF_TEXT);
            show(v, VAT_EL_PUSH_TEXT);
        }
        if (update_offered()) {
            show(v, VAT_EL_UPDATE_BUTTON);
            show(v, VAT_EL_UPDATE_TEXT);
            show(v, VAT_EL_UPDATE_TIME_TEXT);
        }
        break;
    }
    case ngVAT_MeltState:
        show(v, VAT_EL_POWER_KEY);
        show(v, VAT_EL_MELT_TEXT);
        // The first six of the twelve temperature elements, enough for two of the four rows.
        for (std::uint32_t e = VAT_TEMP_FIRST; e < VAT_TEMP_FIRST + 6; ++e) show(v, e);
        // The parameter works the other way round from its name: 0 shows the bypass button.
        if (NVM_paramGetValue(BYPASSBUTTONENABLE_TYPE) == 0) {
            show(v, VAT_EL_MELT_BYPASS);
            show(v, VAT_EL_BYPASS_TEXT);
        }
        if (NVM_paramGetValue(AIF_ATO_TEMPERATURE_DISPLAY) != 0) {
            // Runs to the end of the view, so the temperature rows must stay the last elements;
            // anything added behind them would be shown here too.
            for (std::uint32_t e = VAT_TEMP_FIRST + 6; e < VAT_VIEW_ELEMENTS; ++e) show(v, e);
        }
        break;
    case ngVAT_CookState:
        show(v, VAT_EL_COOK_SLOT);
        break;
    case ngVAT_InitState:
        show(v, VAT_EL_INIT_TEXT);
        break;
    default:
        // The state may come from the saved byte, so it is checked before it indexes the table. A
        // number past the end leaves the panels hidden.
        if (state < ngVAT_STATE_COUNT && kStatePanel[state] >= 0) show(v, static_cast<std::uint32_t>(kStatePanel[state]));
        break;
    }
}

void delete_unused_widgets(std::uint32_t view, std::uint32_t state)
{
    VatView& v = g_views[view];
    // Comes before the test for ngVAT_KeepView, so the lane set buttons go in that state too.
    if (state != ngVAT_CookState) gLaneProducts_DeleteSetButtons();
    if (state == ngVAT_KeepView) return;
    // The powered-off and melt views keep the widgets made from the container itself.
    if (state != ngVAT_PoweredOff && state != ngVAT_MeltState) {
        UI_DeleteLayout(UI_GetScreenWindow(), &v.container, v.runtime.data());
    }
    const std::int32_t own = state < ngVAT_STATE_COUNT ? kStatePanel[state] : -1;
    for (const VatPanelRow& row : kPanels) {
        // The panel about to be shown keeps its widgets; every other row with a delete function is
        // a candidate for removal.
        if (row.erase == nullptr || static_cast<std::int32_t>(row.element) == own) continue;
        // Decided after the loop, by the upgrade flags.
        if (row.element == VAT_EL_UPDATE_BUTTON) continue;
        // Both buttons belong to the melt view, so entering the melt state again leaves them
        // standing.
        if ((row.element == VAT_EL_POWER_KEY || row.element == VAT_EL_MELT_BYPASS) && state == ngVAT_MeltState) continue;
        row.erase(view);
    }
    const bool both_offers = CAN_SUINotifyMenuFlagGet() == 1 && CAN_SUINotifySwFlagGet() == 1;
    if (!(state == ngVAT_PoweredOff && both_offers)) gVATSpecific_upgradeButtonDelete(view);
    switch (state) {
    case ngVAT_PoweredOff:
    case ngVAT_AFState:
    case ngVAT_MFState:
    case ngVAT_DisposeState:
    case ngVAT_DTPState:
    case ngVAT_FillPanState:
    case ngVAT_FillBulkState:
    case ngVAT_BulkDisposeState:
    case ngVAT_FiltrationErrorState:
    case ngVAT_CommonState:
        gPower_DeleteButton(view);
        break;
    default:
        break;
    }
    // Cooking, initialising and filling from bulk let the lane timers run on; the other states
    // that get this far stop them.
    if (state != ngVAT_CookState && state != ngVAT_InitState && state != ngVAT_FillBulkState) gCook_StopLaneTimers(view);
}

void melt_timer_rule(std::uint32_t view, std::uint32_t state)
{
    if (state == ngVAT_MeltState) {
        // Harmless to repeat, because a timer that already runs is kept. ngVAT_KeepView takes
        // neither branch and leaves the timer as it is.
        gCookVATSpecific_StartMeltTimer(view);
    } else if (state != ngVAT_KeepView) {
        gCookVATSpecific_StopMeltTimer(view);
    }
}

void build(std::uint32_t view)
{
    VatView& v = g_views[view];
    for (const VatPanelRow& row : kPanels) {
        if (row.init != nullptr) {
            // Each init gets the whole arrays, not one slot, since a row may fill several.
            row.init(v.runtime.data(), v.elements.data(), view);
        } else if (row.element != VAT_EL_OQS_NOTICE) {
            // The notice is skipped because the powered-off row has already filled it; an empty
            // panel here would wipe it out.
            v.elements[row.element] = empty_panel(row.element);
        }
    }
    // Replaces the position the table loop gave this slot: the cook view starts at the view's
    // origin.
    v.elements[VAT_EL_COOK_SLOT] = UiElement{UI_ELEM_CONTAINER, 0, 0, nullptr};
    v.container = UiScreenLayout{SCREEN_HOME, VAT_VIEW_ELEMENTS, v.elements.data(), v.runtime.data(), v.hidden.data()};
    gPower_SetSuppressed(0);
    // A second layout over the same temperature elements and runtime slots, but with its own
    // hidden flags. Moving a row affects both layouts, hiding one affects just the layout whose
    // flag was set.
    v.temp_container = UiScreenLayout{SCREEN_HOME, VAT_TEMP_ELEMENTS, &v.elements[VAT_TEMP_FIRST],
                                      &v.runtime[VAT_TEMP_FIRST], v.temp_hidden.data()};
    // From here on the view can be drawn, touched and deleted.
    v.built = true;
    // The panel inits put the temperature rows at their first places.
    gCookVATSpecific_LayoutTempPanel();
}

}  // namespace

// ---- records shared with the temperature panel -----------------------------------------

VatView& vat_view(std::uint32_t view) { return g_views[view < VAT_VIEW_COUNT ? view : 0]; }

bool vat_view_split() { return gLaneConf_SplitVat(); }

// ---- building, drawing, touching ------------------------------------------------------

void gCookVATSpecific_Priv_InitContainer(std::uint32_t vat)
{
    if (vat >= VAT_VIEW_COUNT) return;
    // gCookVATSpecific_SetVATState() takes the lock again further down, so it has to be one that
    // the same thread can hold twice.
    GUI_ScopedLock lock;
    VatView& v = g_views[vat];
    // Worked out on every call, so a change between a full and a split vat moves the view.
    gCookVATSpecific_GetOrigin(vat, &v.x, &v.y);
    // While an error view is up the state and flags are left alone, and a view that was already
    // built is not built again.
    if (UI_IsVatErrorShown(vat) == 0) {
        v.hidden.fill(UI_HIDDEN);
        std::uint8_t saved = 0;
        NVM_vatViewStateGet(static_cast<std::uint8_t>(vat), &saved);
        // May run before build(), because the hidden flags depend on the state and not on the
        // elements, and build() does not touch the container's flags.
        gCookVATSpecific_SetVATState(vat, saved);
        build(vat);
    } else if (!v.built) {
        // The first build happens under an error view: the panels still
        // need their slots.
        v.hidden.fill(UI_HIDDEN);
        build(vat);
    }
    if (UI_GetVatPendingState(vat) == 1) {
        // Done last, so that a waiting error view replaces the state restored above. The request
        // is cleared once it has been carried out.
        gCookVATSpecific_SetVATState(vat, ngVAT_ErrorState);
        UI_ClearVatPendingState(vat);
    }
}

void gCookVATSpecific_DrawVat(WM_HWIN window, std::uint32_t vat)
{
    if (vat >= VAT_VIEW_COUNT || !g_views[vat].built) return;
    VatView& v = g_views[vat];
    gCookVATSpecific_PowerOff_FitTexts();
    UI_DrawLayoutAt(window, &v.container, v.runtime.data(), v.x, v.y);
}

int gCookVATSpecific_TouchVat(const WM_MESSAGE* notification, std::uint32_t vat)
{
    if (vat >= VAT_VIEW_COUNT || !g_views[vat].built) return 0;
    VatView& v = g_views[vat];
    // Must use the same origin as the drawing, or touches would be matched against the wrong
    // places.
    return UI_LayoutTouchAt(notification, &v.container, v.runtime.data(), v.x, v.y);
}

void gCookVATSpecific_DeleteVatWidgets(WM_HWIN window, std::uint32_t vat)
{
    if (vat >= VAT_VIEW_COUNT || !g_views[vat].built) return;
    GUI_ScopedLock lock;
    VatView& v = g_views[vat];
    UI_DeleteLayout(window, &v.container, v.runtime.data());
    // The container covers the widgets in its own slots; the rows then remove those the panels
    // keep for themselves. The state and the built flag stay, so the view can be drawn again.
    for (const VatPanelRow& row : kPanels) {
        if (row.erase != nullptr) row.erase(vat);
    }
}

const UiScreenLayout* gCookVATSpecific_GetContainer(std::uint32_t vat)
{
    return vat < VAT_VIEW_COUNT && g_views[vat].built ? &g_views[vat].container : nullptr;
}

void gCookVATSpecific_GetOrigin(std::uint32_t vat, int* x, int* y)
{
    int px = 350;
    int py = 50;
    // Split vats stand 400 apart, at 155 and 555; a full vat has one origin at 350.
    if (gLaneConf_SplitVat()) px = vat == 1 ? 555 : 155;
    if (x != nullptr) *x = px;
    if (y != nullptr) *y = py;
}

// ---- state -----------------------------------------------------------------------------------

void gCookVATSpecific_SetVATState(std::uint32_t vat, std::uint32_t state)
{
    if (vat >= VAT_VIEW_COUNT) return;
    GUI_ScopedLock lock;
    VatView& v = g_views[vat];
    v.state = state;
    const auto stored = static_cast<std::uint8_t>(state);
    NVM_vatViewStateSet(static_cast<std::uint8_t>(vat), &stored);
    // The flags are set and the temperature rows laid out before widgets are deleted, and the
    // lanes hear of the state last, when the view is in order. No repaint is asked for directly
    // here, so the setters below call UI_InvalidateScreen() themselves.
    apply_visibility(v, state);
    gCookVATSpecific_LayoutTempPanel();
    gCook_UpdateTempVisibility();
    delete_unused_widgets(vat, state);
    melt_timer_rule(vat, state);
    gCook_ApplyVatStateToLanes(vat, state);
}

// The CAN side asks from its own thread.
std::uint32_t gCookVATSpecific_GetVATState(std::uint32_t vat)
{
    if (vat >= VAT_VIEW_COUNT) return 0;
    GUI_ScopedLock lock;
    return g_views[vat].state;
}

void gCookVATSpecific_SetPoweredOff(std::uint32_t vat)
{
    std::uint32_t view = 0;
    // The error view is checked and the state set in one step.
    GUI_ScopedLock lock;
    // Stricter than the other setters: an open system error popup blocks this one as well.
    if (!view_of(vat, view) || UI_IsVatErrorShown(view) != 0 || gSystemErrorPopup_IsOpen() != 0) return;
    gCookVATSpecific_SetVATState(view, ngVAT_PoweredOff);
    // The product selection would hide the powered-off view, so the router is sent back to the
    // home screen; elsewhere a repaint is enough.
    if (UI_GetCurrentScreen() == SCREEN_PRODUCT_SELECTION) {
        const UiEvent e{UI_EVT_SWITCH, SCREEN_HOME, SCREEN_HOME, 0, UI_GetScreenWindow()};
        UI_DispatchScreenEvent(UI_EVENT_SIZE, &e);
    } else {
        UI_InvalidateScreen();
    }
}

namespace {
// Sets a state unless the vat id has no view or an error view is up. The check and the change
// share one lock, so an error view cannot slip in between from another thread that takes it.
void set_if_free(std::uint32_t vat, std::uint32_t state)
{
    std::uint32_t view = 0;
    GUI_ScopedLock lock;
    if (!view_of(vat, view) || UI_IsVatErrorShown(view) != 0) return;
    gCookVATSpecific_SetVATState(view, state);
    UI_InvalidateScreen();
}
}  // namespace

void gCookVATSpecific_SetMeltState(std::uint32_t vat) { set_if_free(vat, ngVAT_MeltState); }
void gCookVATSpecific_SetCookState(std::uint32_t vat) { set_if_free(vat, ngVAT_CookState); }
void gCookVATSpecific_SetCookStateIfFree(std::uint32_t vat) { set_if_free(vat, ngVAT_CookState); }
void gCookVATSpecific_SetState6(std::uint32_t vat) { set_if_free(vat, ngVAT_InitState); }

void gCookVATSpecific_MeltBypassPressed(std::uint32_t vat)
{
    std::uint32_t view = 0;
    if (!view_of(vat, view)) return;
    // The view changes at once, before the signal is posted. The view index is used for the
    // display and the vat id for the signal.
    gCookVATSpecific_SetVATState(view, ngVAT_CookState);
    UI_InvalidateScreen();
    GUI_App_VatPostSig493(static_cast<std::uint8_t>(vat));
}

// ---- melt progress ----------------------------------------------------------------------------

void gCookVATSpecific_CacheSetPoints(std::uint32_t vat)
{
    std::uint32_t view = 0;
    if (!view_of(vat, view)) return;
    // Despite the name, what is kept is the actual temperature, as the zero point of the melt
    // progress.
    g_views[view].melt_start = GUI_App_GetActualTemp(static_cast<std::uint8_t>(vat));
}

void gCookVATSpecific_UpdateMeltPercent(std::uint32_t vat)
{
    std::uint32_t view = 0;
    if (!view_of(vat, view)) return;
    VatView& v = g_views[view];
    const std::int32_t exit = static_cast<std::int32_t>(NVM_paramGetValue(MELT_BAND_TOP));
    const std::int32_t divisor = exit - v.melt_start;
    const std::int32_t actual = GUI_App_GetActualTemp(static_cast<std::uint8_t>(vat));
    // Starting at 100 with an exit of 180, a reading of 120 gives 20 * 100 / 80 = 25. Multiplying
    // first keeps the integer division from dropping to 0. The result is not clamped: a reading
    // below the start is negative, one above the exit is over 100. Equal start and exit would
    // divide by zero, so they give 0.
    v.melt_percent = divisor == 0 ? 0 : (actual - v.melt_start) * kPercent / divisor;
}

std::int32_t gCookVATSpecific_GetMeltPercent(std::uint32_t vat)
{
    return vat < VAT_VIEW_COUNT ? g_views[vat].melt_percent : 0;
}

void gCookVATSpecific_StartMeltTimer(std::uint32_t vat)
{
    if (vat >= VAT_VIEW_COUNT) return;
    VatView& v = g_views[vat];
    // One timer per view; a second start would lose the slot of the first.
    if (v.melt_timer != 0) return;
    // A separate callback for each view tells the refreshes apart.
    const TimerCallback cb = vat == 0 ? gCook_MeltRefreshLeftCb : gCook_MeltRefreshRightCb;
    const int slot = TIMER_Create(TIMER_TYPE_PERIODIC, kMeltTicks, cb);
    // No slot was to be had. melt_timer stays 0, so the next call tries again.
    if (slot <= 0) return;
    v.melt_timer = slot;
    TIMER_Start(slot, TIMER_MODE_RELOAD, kMeltTicks);
}

void gCookVATSpecific_StopMeltTimer(std::uint32_t vat)
{
    if (vat >= VAT_VIEW_COUNT) return;
    VatView& v = g_views[vat];
    if (v.melt_timer > 0) TIMER_Delete(v.melt_timer);
    // Cleared so that a second stop does nothing and a later start creates a new timer.
    v.melt_timer = 0;
}

int gCookVATSpecific_GetMeltTimer(std::uint32_t vat) { return vat < VAT_VIEW_COUNT ? g_views[vat].melt_timer : 0; }

// ---- element visibility ---------------------------------------------------------------------

void gCookVATSpecific_SetElementHidden(std::uint32_t value, std::uint32_t vat, std::uint32_t element)
{
    if (vat >= VAT_VIEW_COUNT || element >= VAT_VIEW_ELEMENTS) return;
    g_views[vat].hidden[element] = value;
}

void gCookVATSpecific_ToggleElementHidden(std::uint32_t vat, std::uint32_t element)
{
    if (vat >= VAT_VIEW_COUNT || element >= VAT_VIEW_ELEMENTS) return;
    // Any value other than UI_HIDDEN counts as shown and becomes hidden.
    g_views[vat].hidden[element] = g_views[vat].hidden[element] == UI_HIDDEN ? UI_SHOWN : UI_HIDDEN;
}

void gCookVATSpecific_HideAllElements(std::uint32_t vat)
{
    // Hides the cook slot too, which apply_visibility() would leave as it was.
    if (vat < VAT_VIEW_COUNT) g_views[vat].hidden.fill(UI_HIDDEN);
}

std::uint32_t gCookVATSpecific_IsElementHidden(std::uint32_t vat, std::uint32_t element)
{
    // An unknown vat or element reads as hidden, so callers need no range check of their own.
    if (vat >= VAT_VIEW_COUNT || element >= VAT_VIEW_ELEMENTS) return UI_HIDDEN;
    return g_views[vat].hidden[element];
}



// Resets what the panels hold outside g_views, which clearing the records does not reach.
void vat_panels_reset()
{
    gCookVATSpecific_Common_View().reset();
    gCookVATSpecific_EnergySaving_View().reset();
    gCookVATSpecific_Error_Reset();
    gCookVATSpecific_Hold_View().reset();
    gCookVATSpecific_AF_Reset();
    gCookVATSpecific_MF_View().reset();
    gCookVATSpecific_FillPan_View().reset();
    gCookVATSpecific_DTP_View().reset();
    gCookVATSpecific_FillBulk_View().reset();
    gCookVATSpecific_MTO_View().reset();
    gCookVATSpecific_BulkDispose_View().reset();
    gCookVATSpecific_DC_View().reset();
    gCookVATSpecific_Dispose_View().reset();
    gCookVATSpecific_FiltrationError_View().reset();
    gRotateOil_ClearSelectedFrypot();
    gPower_Reset();
    gCook_SetMenuBannerTextColor(GUI_BLACK);
}

void gCookVATSpecific_Reset()
{
    GUI_ScopedLock lock;
    // The timers go first: clearing the records would lose their slots and leave them running.
    for (std::uint32_t view = 0; view < VAT_VIEW_COUNT; ++view) gCookVATSpecific_StopMeltTimer(view);
    // The built flags fall back to false, so the views ignore drawing and touches until they are
    // initialised again.
    g_views.fill(VatView{});
    vat_panels_reset();
}
