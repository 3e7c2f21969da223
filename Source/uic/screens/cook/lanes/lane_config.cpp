// The vat type and lane assignment screens and the vat-type cache.

#include "screens/cook/lanes/lane_config.h"

#include "control/audio/audio_ao.h"
#include "gui/fonts.h"
#include "params/param_ids.h"
#include "params/product_library.h"
#include "params/record_access.h"
#include "platform/trace.h"
#include "screens/cook/lanes/lane_layout.h"
#include "screens/cook/recipes/menu_product.h"
#include "screens/cook/recipes/recipe_edit.h"
#include "screens/settings/manager/basic_auto_filter.h"
#include "ui/element_kinds.h"
#include "ui/own_layout_screen.h"
#include "ui/picture_button.h"
#include "ui/popup_window.h"
#include "ui/popups.h"
#include "ui/screen_convention.h"
#include "ui/screen_router.h"
#include "ui/ui_common.h"
#include "screens/cook/cook_images.h"
#include "ui/ui_text.h"
#include "ui/ui_utils.h"

#include <array>
#include <atomic>
#include <cstdio>

namespace {

// Edits the choice between one full vat and a split vat, edits the products of the lanes, and
// writes the configuration to the parameters. The vat type sits in an atomic that screen 9 loads
// on entry and its two buttons overwrite, so readers of the cache see a choice before it is saved.
// The assignment screen rebuilds its element table on entry from the basket configuration, the
// lane products and the screen it was entered from. A picked product comes back as a switch event
// with data, is assigned to its lane, and the screen is then entered again.
// gLaneConf_SaveConfiguration compares the cached vat type with the stored one and stores it if it
// changed.
std::atomic<std::uint32_t> g_vat_type{0};

// ---- screen 9 ----------------------------------------------------------------------------

constexpr std::uint16_t kTextVatType = 590;
constexpr std::uint16_t kTextSelectType = 484;
constexpr std::uint16_t kTextFullVat = 1066;
constexpr std::uint16_t kTextSplitVat = 522;
constexpr int kFullVatId = 2128;
constexpr int kSplitVatId = 2129;
constexpr GUI_COLOR kSubtitleGrey = 0x7C7C7C;
constexpr GUI_COLOR kUnselected = 0xD0D1D5;

constexpr UiButtonDesc vat_button(const GUI_BITMAP* icon)
{
    return UI_PictureButton(icon, UI_SquareButtonBox(120, 110), UI_BTN_COLOURED_FACE | UI_BTN_BITMAP_CENTRED, kUnselected);
}

// These two descriptions are not constant, because show_vat_type_choice writes the face colours
// into them before the layout is drawn.
UiButtonDesc g_full_button = vat_button(&bmVatFull);
UiButtonDesc g_split_button = vat_button(&bmVatSplit);
constexpr UiTextDesc kSelectType{360, 40, &GUI_Font24, nullptr, nullptr, kTextSelectType, kSubtitleGrey, GUI_TA_LEFT | GUI_TA_VCENTER};
constexpr UiTextDesc kFullCaption{140, 30, &GUI_Font20, nullptr, nullptr, kTextFullVat, GUI_BLACK, GUI_TA_CENTER};
constexpr UiTextDesc kSplitCaption{140, 30, &GUI_Font20, nullptr, nullptr, kTextSplitVat, GUI_BLACK, GUI_TA_CENTER};
UiElementState g_full_state{0, nullptr, SCREEN_VAT_TYPE, SCREEN_LANE_CONFIGURATION_SERVICE, 0, kFullVatId};
UiElementState g_split_state{0, nullptr, SCREEN_VAT_TYPE, SCREEN_LANE_CONFIGURATION_SERVICE, 0, kSplitVatId};
const std::array<UiElement, 5> kVatTypeElements{{
    {UI_ELEM_STATIC_TEXT, 222, 102, &kSelectType},
    {UI_ELEM_BUTTON, 240, 166, &g_full_button},
    {UI_ELEM_STATIC_TEXT, 230, 288, &kFullCaption},
    {UI_ELEM_BUTTON, 475, 166, &g_split_button},
    {UI_ELEM_STATIC_TEXT, 460, 288, &kSplitCaption},
}};
// Runs parallel to kVatTypeElements: entries 1 and 3 belong to the buttons and carry their state,
// the texts have none. A new order in one array needs the same order in the other.
std::array<void*, 5> g_vat_type_runtime{nullptr, &g_full_state, nullptr, &g_split_state, nullptr};
const UiScreenLayout kVatTypeLayout{SCREEN_VAT_TYPE, 5, kVatTypeElements.data(), g_vat_type_runtime.data(), nullptr};

// A value other than 0 counts as split. The colours go into the button descriptions alone, so they
// show with the next draw.
void show_vat_type_choice()
{
    const bool split = g_vat_type.load() != 0;
    g_full_button.colour = split ? kUnselected : UI_COLOR_PRESSED;
    g_split_button.colour = split ? UI_COLOR_PRESSED : kUnselected;
}

void paint_vat_type(WM_HWIN window)
{
    GUI_SetBkColor(GUI_WHITE);
    GUI_Clear();
    gCommon_DrawTitledLayout(window, kTextVatType, 0);
    if (g_split_state.widget != 0) WM_DisableWindow(g_split_state.widget);
    UI_DrawLayout(window, &kVatTypeLayout, g_vat_type_runtime.data());
    if (g_split_state.widget != 0) WM_DisableWindow(g_split_state.widget);
}

// ---- screen 10 ---------------------------------------------------------------------------

constexpr std::uint16_t kTextLane = 315;
constexpr std::uint16_t kTextLaneConfiguration = 317;
constexpr std::uint32_t kAssignLanes = 4;
// The index is the lane, and lane_of_id searches the table backwards. The ids have a gap at 2134,
// so a lane can't be computed as id minus 2132: id 2135 is lane 2, not 3.
constexpr std::array<int, kAssignLanes> kLaneIds = {2132, 2133, 2135, 2136};
constexpr int kSaveId = 2137;
constexpr int kLaneY = 175;
constexpr int kCaptionY = 130;
constexpr int kCaptionWidth = 120;
constexpr int kLaneSize = 85;
constexpr int kSeparatorTop = 100;
constexpr int kSeparatorBottom = 370;
constexpr std::uint32_t kFromRecipeEditor = SCREEN_RECIPE_EDIT;
constexpr std::uint16_t kCooksToFilterSplit = 6;
constexpr std::uint16_t kCooksToFilterFull = 12;
constexpr std::uint8_t kPopupManager = 9;
constexpr std::uint8_t kPopupService = 10;
constexpr std::uint32_t kContextHome = 1;
constexpr std::uint32_t kContextManager = 5;
constexpr std::uint32_t kContextService = 31;

// Positions for one number of lanes: x holds the left edges of the buttons, and its entries from
// index lanes upwards are unused zeros.
struct AssignLayout {
    std::uint32_t lanes;
    std::array<int, kAssignLanes> x;
    std::array<int, 3> separators;  // 0: none
};
constexpr AssignLayout kAssignOne{1, {350, 0, 0, 0}, {0, 0, 0}};
constexpr AssignLayout kAssignTwo{2, {250, 400, 0, 0}, {371, 0, 0}};
constexpr AssignLayout kAssignThree{3, {150, 300, 450, 0}, {271, 426, 0}};
constexpr AssignLayout kAssignFour{4, {100, 225, 350, 475}, {208, 333, 458}};

// Holds LANE_PLACES entries, while the screen has kAssignLanes buttons; set_icon checks the lane
// against the second limit by itself.
std::array<std::int32_t, LANE_PLACES> g_products{};
// The screen that the assignment screen was entered from, taken from the event's source. It
// decides where the keys lead and what a release does.
std::uint32_t g_mode = 0;
// The button descriptions and elements point into these arrays, so they must outlive the function
// that fills them.
std::array<UiStreamedBitmap, kAssignLanes> g_icons{};
std::array<UiButtonDesc, kAssignLanes> g_lane_buttons{};
std::array<UiElementState, kAssignLanes> g_lane_states{};
std::array<std::array<char, 24>, kAssignLanes> g_captions{};
UiButtonDesc g_save_button{};
UiElementState g_save_state{};
std::array<UiTextDesc, kAssignLanes> g_caption_descs{};
// Two elements per lane, button and caption, plus the save key: 9 for four lanes, of which three
// lanes use 7.
std::array<UiElement, 2 * kAssignLanes + 1> g_assign_elements{};
std::array<void*, 2 * kAssignLanes + 1> g_assign_runtime{};
UiScreenLayout g_assign_layout{SCREEN_LANE_ASSIGNMENT, 0, g_assign_elements.data(), g_assign_runtime.data(), nullptr};

// Looks the configuration up on each call, so captions, elements and separators follow a change
// without a cached copy. Codes 2 and 3 both give three lanes, and an unlisted code gives one lane.
const AssignLayout& assign_layout()
{
    switch (gCook_GetBasketConfig()) {
    case 1:
        return kAssignTwo;
    case 2:
    case 3:
        return kAssignThree;
    case BASKET_CONFIG_ALL:
        return kAssignFour;
    default:
        return kAssignOne;
    }
}

// Writes into the lane's own buffer and returns it, so the text stays valid until the next call
// for the same lane. The lane must be below kAssignLanes, as it is not checked here. Lane 1 of
// three gives the lane word followed by 2/3.
const char* caption(std::uint32_t lane)
{
    const std::uint32_t lanes = assign_layout().lanes;
    auto& text = g_captions[lane];
    if (lanes == 1) {
        std::snprintf(text.data(), text.size(), "%s 1/1", UI_GetText(kTextLane));
    } else {
        std::snprintf(text.data(), text.size(), "%s %u/%u", UI_GetText(kTextLane), static_cast<unsigned>(lane + 1),
                      static_cast<unsigned>(lanes));
    }
    return text.data();
}

// The captions in the current language, each in the largest font that fits.
void refresh_captions()
{
    for (std::uint32_t lane = 0; lane < assign_layout().lanes; ++lane) {
        // The call to caption also fills the buffer that the caption element points at. Without
        // this pass before the draw, the first paint would show empty captions.
        g_caption_descs[lane].font = UI_FontToFit(caption(lane), kCaptionWidth, &GUI_Font20);
    }
}

int lane_of_id(int id);

// A lane button leads to its target with its lane index as the argument.
void lane_button_cb(std::uint32_t target, std::uintptr_t widget, std::uint32_t)
{
    const int lane = lane_of_id(WM_GetId(static_cast<WM_HWIN>(widget)));
    // A widget whose id is not a lane key sends no switch event.
    if (lane < 0) return;
    // The lane goes out as the event's argument, and the handler below reads the lane from the
    // same field when a product comes back.
    const UiEvent e{UI_EVT_SWITCH, SCREEN_LANE_ASSIGNMENT, target, static_cast<std::uintptr_t>(lane), UI_GetScreenWindow()};
    UI_DispatchScreenEvent(UI_EVENT_SIZE, &e);
}

// A lane's key and the save key: the picture filling the whole square.
constexpr UiButtonDesc lane_button(const void* picture, std::uint16_t flags)
{
    return UI_PictureButton(picture, UI_SquareButtonBox(kLaneSize, kLaneSize), flags);
}

void set_icon(std::uint32_t lane, std::int32_t product)
{
    // gLaneConf_LoadLaneIcons runs over LANE_PLACES, so a position without a button has to be
    // dropped before the arrays are indexed.
    if (lane >= kAssignLanes) return;
    // A product number outside the library leaves the button's present picture as it is.
    if (product >= 0 && product < static_cast<std::int32_t>(PLIB_PRODUCT_COUNT)) {
        g_icons[lane] =
            UiStreamedBitmap{PLIB_productIconDataGet(static_cast<std::uint8_t>(product)), PLIB_ICON_IMAGE_BYTES};
        g_lane_buttons[lane] = lane_button(&g_icons[lane], UI_BTN_STREAMED | UI_BTN_BITMAP_CENTRED | UI_BTN_ALWAYS_CLICKABLE);
        // The widget belonging to the former description is deleted after the new one is in place,
        // so the next draw works from the new picture.
        UI_DeleteWidget(&g_lane_states[lane].widget);
    }
}

// Fills the element and runtime arrays in step, with n as the common index. g_mode must already be
// set, since the targets of the keys depend on it.
void build_assign_layout()
{
    const AssignLayout& l = assign_layout();
    std::uint32_t n = 0;
    const bool editor = g_mode == kFromRecipeEditor;
    for (std::uint32_t lane = 0; lane < l.lanes; ++lane) {
        // A frame width of 0 marks a description that was not filled yet. It gets the placeholder,
        // while a picture that set_icon put in earlier is kept.
        if (g_lane_buttons[lane].frame_width == 0) {
            g_lane_buttons[lane] = lane_button(&bmLanePlaceholder, UI_BTN_BITMAP_CENTRED);
        }
        g_lane_buttons[lane].flags |= UI_BTN_ALWAYS_CLICKABLE;
        g_lane_states[lane].source = SCREEN_LANE_ASSIGNMENT;
        // From the recipe editor the product is already known and is assigned on the release, so
        // the key leads home; otherwise it leads to the choice of a product.
        g_lane_states[lane].target = editor ? SCREEN_HOME : SCREEN_PRODUCT_SELECTION;
        g_lane_states[lane].id = static_cast<std::uint32_t>(kLaneIds[lane]);
        g_lane_states[lane].callback = lane_button_cb;
        g_assign_elements[n] = UiElement{UI_ELEM_BUTTON, l.x[lane], kLaneY, &g_lane_buttons[lane]};
        g_assign_runtime[n++] = &g_lane_states[lane];
        g_caption_descs[lane] = UiTextDesc{kCaptionWidth, 50, &GUI_Font20, g_captions[lane].data(), nullptr, 0, GUI_BLACK,
                                           GUI_TA_CENTER};
        // Centres the wider caption over the button: with the button at 100 the caption starts at
        // 100 + 42 - 60 = 82, and its middle is 142 for both.
        g_assign_elements[n] = UiElement{UI_ELEM_TEXT, l.x[lane] + kLaneSize / 2 - kCaptionWidth / 2, kCaptionY,
                                         &g_caption_descs[lane]};
        g_assign_runtime[n++] = nullptr;
    }
    g_save_button = lane_button(&bmSave, UI_BTN_BITMAP_CENTRED);
    g_save_state.source = SCREEN_LANE_ASSIGNMENT;
    g_save_state.target = editor ? SCREEN_HOME : SCREEN_MAIN_MENU;
    g_save_state.id = kSaveId;
    g_assign_elements[n] = UiElement{UI_ELEM_BUTTON, 664, 185, &g_save_button};
    g_assign_runtime[n++] = &g_save_state;
    // The arrays keep old entries behind the count when a configuration with fewer lanes follows,
    // so the count limits what is drawn.
    g_assign_layout.count = n;
}

void paint_assign(WM_HWIN window)
{
    GUI_SetBkColor(GUI_WHITE);
    GUI_Clear();
    gCommon_DrawTitledLayout(window, kTextLaneConfiguration, 0);
    refresh_captions();
    UI_DrawLayout(window, &g_assign_layout, g_assign_runtime.data());
    // Drawn after the layout, so that the clearing and the elements can't paint over the bars.
    gLaneConf_DrawSeparators();
}

int lane_of_id(int id)
{
    for (std::uint32_t lane = 0; lane < kAssignLanes; ++lane) {
        if (kLaneIds[lane] == id) return static_cast<int>(lane);
    }
    return -1;
}

void enter_assign(const UiEvent* event)
{
    // The timer is started here on the way in from the manager's lane screen; other ways in don't
    // start it at this point.
    if (UI_GetPreviousScreen() == SCREEN_LANE_CONFIGURATION) gCommon_StartInactivityTimer();
    // The paint below is a direct call and not a window manager paint message, so the drawing
    // target has to be selected first.
    WM_SelectWindow(event->window);
    // The icons come before build_assign_layout, which gives the placeholder to buttons that still
    // have no picture.
    gLaneConf_LoadLaneIcons();
    g_mode = event->source;
    build_assign_layout();
    paint_assign(event->window);
}

constexpr UiOwnLayoutScreen kVatTypeScreen{&kVatTypeLayout, g_vat_type_runtime.data(), paint_vat_type,
                                           UI_OWN_SCREEN_STOPS_TIMER};
constexpr UiOwnLayoutScreen kAssignScreen{&g_assign_layout, g_assign_runtime.data(), paint_assign, UI_OWN_SCREEN_STOPS_TIMER};

}  // namespace

int gLaneConf_LoadVatType()
{
    // Overwrites the cache, so a choice that was not saved is lost when screen 9 is entered again.
    g_vat_type.store(NVM_paramGetValue(VAT_LIB_SIZE));
    return 0;
}

std::uint32_t gLaneConf_IsSplitVat() { return g_vat_type.load(); }

int gEvLaneConfEventHandler(std::size_t, const UiEvent* event)
{
    if (event == nullptr) return -1;
    switch (event->code) {
    case UI_EVT_ENTER:
        UIC_TRACE("%s nCmdCreate", "gEvLaneConfEventHandler");
        gCommon_StartInactivityTimer();
        gLaneConf_LoadVatType();
        // Needs the value loaded just above, and has to come before the common handler at the end,
        // so that the screen appears with the right button marked.
        show_vat_type_choice();
        break;
    case UI_EVT_PRESSED:
    case UI_EVT_RELEASED: {
        if (event->code == UI_EVT_RELEASED) gCommon_RestartInactivityTimer();
        // Only the two buttons choose the vat type.
        const int id = UI_EventWidgetId(event);
        // Stored on the press and again on the release, which does no harm as the value is the
        // same. The parameters stay untouched here.
        if (id == kFullVatId) g_vat_type.store(0);
        if (id == kSplitVatId) g_vat_type.store(1);
        break;
    }
    default:
        break;
    }
    return UI_OwnLayoutScreenEvent(kVatTypeScreen, event);
}

int gEvLaneAssignEventHandler(std::size_t size, const UiEvent* event)
{
    if (event == nullptr) return -1;
    switch (event->code) {
    case UI_EVT_ENTER:
        enter_assign(event);
        // enter_assign has built and painted the screen, so the common handler is not called for
        // this event.
        return 0;
    case UI_EVT_SWITCH_WITH_DATA: {
        const std::uintptr_t lane = event->argument;
        // A lane outside the table or a payload under 5 bytes assigns nothing, and the screen is
        // entered as usual.
        if (lane < LANE_PLACES && UI_EventPayloadSize(size) >= 5) {
            const std::uint32_t product = gMenuProduct_FirstSelected(UI_EventPayload(event));
            g_products[lane] = static_cast<std::int32_t>(product);
            if (product < PLIB_PRODUCT_COUNT) {
                set_icon(static_cast<std::uint32_t>(lane), static_cast<std::int32_t>(product));
                // Must come before enter_assign, which reads the lane products back through
                // gCook_GetLaneProduct and would otherwise bring the former product and its icon
                // back.
                gCook_AssignProductToLane(static_cast<std::uint32_t>(lane), static_cast<std::int32_t>(product),
                                          LANE_ASSIGN_FROM_CACHE);
            }
        }
        enter_assign(event);
        return 0;
    }
    case UI_EVT_PRESSED:
        gCommon_RestartInactivityTimer();
        break;
    case UI_EVT_RELEASED: {
        // The actions run once, on the release.
        const int id = UI_EventWidgetId(event);
        const int lane = lane_of_id(id);
        // In this mode a lane key assigns the product being edited, and the save key has no action
        // of its own besides leading home.
        if (g_mode == kFromRecipeEditor) {
            if (lane >= 0) {
                gCook_AssignProductToLane(static_cast<std::uint32_t>(lane),
                                          static_cast<std::int32_t>(gRecipeEdit_GetProductIndex()),
                                          LANE_ASSIGN_FROM_PARAMETERS);
            }
        } else if (id == kSaveId) {
            AUDIO_keyBeep(AUDIO_getAO(), 1);
            gLaneConf_SaveConfiguration(0);
        }
        // Names this screen as the caller before the common handler deals with the key that leads
        // to the product selection.
        if (lane >= 0 && g_mode != kFromRecipeEditor) gMenuGroup_SetCallerScreen(SCREEN_LANE_ASSIGNMENT);
        break;
    }
    default:
        break;
    }
    return UI_OwnLayoutScreenEvent(kAssignScreen, event);
}

// Entered from the manager settings it stores the basket configuration alone; from the service
// settings it also handles the vat type and the filter counts that depend on it. Both ways end
// with a popup whose context is 1 for the home key, else 5 for the manager and 31 for the service.
void gLaneConf_SaveConfiguration(std::uint32_t from_home_key)
{
    const std::uint32_t context_home = from_home_key == 1 ? kContextHome : 0;
    const std::uint32_t config = gCook_GetBasketConfig();
    const auto current = static_cast<std::uint32_t>(UI_GetCurrentScreen());
    // The second argument 0 makes this a question; the lane configuration screen passes 1 there
    // together with the origin it was entered with.
    if (gBackButton_LaneConfigFromService(0, 0) == 0) {
        NVM_paramSetValue(BASKET_CONFIG, config);
        UI_PopupContext(context_home != 0 ? context_home : kContextManager, 1);
        UI_ShowPopup(current, kPopupManager);
        return;
    }
    // Read once, so that the comparison, the stored value and the choice of the filter counts
    // agree even if the cache changes meanwhile.
    const std::uint32_t vat_type = g_vat_type.load();
    // With an unchanged vat type the cooks-to-filter values are left alone, so a repeated save
    // doesn't put adjusted counts back to 6 or 12.
    if (NVM_paramGetValue(VAT_LIB_SIZE) == vat_type) {
        NVM_paramSetValue(BASKET_CONFIG, config);
    } else {
        NVM_paramSetValue(VAT_LIB_SIZE, vat_type);
        NVM_paramSetValue(BASKET_CONFIG, config);
        // The new vat type is stored before the tuning id is updated, and the id is read after
        // that, because the filter field below is written into the record it names.
        NVM_vatTuningIdUpdate();
        const std::uint32_t record = gAR_Base_GetVATTuningId();
        // A split vat gets 6 cooks in both reload values; one full vat gets 12 in the right one,
        // and the left one keeps its value.
        if (vat_type != 0) {
            NVM_paramSetValue(COOKS_TO_FILTER_RELOAD_RIGHT, kCooksToFilterSplit);
            NVM_paramSetValue(COOKS_TO_FILTER_RELOAD_LEFT, kCooksToFilterSplit);
            NVM_vatLibFieldSetValue(FIELD_FILTER_AFTER_COOK, record, kCooksToFilterSplit);
        } else {
            NVM_vatLibFieldSetValue(FIELD_FILTER_AFTER_COOK, record, kCooksToFilterFull);
            NVM_paramSetValue(COOKS_TO_FILTER_RELOAD_RIGHT, kCooksToFilterFull);
        }
    }
    UI_PopupContext(context_home != 0 ? context_home : kContextService, 1);
    UI_ShowPopup(current, kPopupService);
}

void gLaneConf_LoadLaneIcons()
{
    for (std::uint32_t position = 0; position < LANE_PLACES; ++position) {
        const std::int32_t product = gCook_GetLaneProduct(position);
        g_products[position] = product;
        // The table takes the value even when it is no valid product, but such a lane is not
        // assigned and its button picture is not touched.
        if (product < 0 || product >= static_cast<std::int32_t>(PLIB_PRODUCT_COUNT)) continue;
        gCook_AssignProductToLane(position, product, LANE_ASSIGN_FROM_CACHE);
        set_icon(position, product);
    }
}

void gLaneConf_Reset()
{
    g_vat_type.store(0);
    g_full_state.widget = 0;
    g_split_state.widget = 0;
    g_products.fill(0);
    g_mode = 0;
    // Zeroed descriptions have a frame width of 0, which makes the next build start from the
    // placeholders.
    g_lane_buttons = {};
    for (UiElementState& st : g_lane_states) st = UiElementState{};
    g_save_state = UiElementState{};
}

std::int32_t gLaneConf_GetLaneProduct(std::uint32_t position) { return position < LANE_PLACES ? g_products[position] : -1; }

const char* gLaneConf_LaneLabel1() { return caption(0); }
const char* gLaneConf_LaneLabel2() { return caption(1); }
const char* gLaneConf_LaneLabel3() { return caption(2); }
const char* gLaneConf_LaneLabel4() { return caption(3); }

void gLaneConf_DrawSeparators()
{
    const GUI_COLOR old = GUI_SetColor(GUI_BLACK);
    for (int x : assign_layout().separators) {
        // The bar is 3 pixels wide, as both edges are included: 371 fills columns 370 to 372.
        if (x != 0) GUI_FillRect(x - 1, kSeparatorTop, x + 1, kSeparatorBottom);
    }
    GUI_SetColor(old);
}
