// The LANE CONFIGURATION screen (11 from the manager settings, 32 from the
// service settings): chooses the lane layout code.

#include "gui/fonts.h"
#include "params/param_ids.h"
#include "platform/bounded_string.h"
#include "screens/cook/lanes/lane_config.h"
#include "screens/cook/lanes/lane_layout.h"
#include "screens/settings/manager/basic_auto_filter.h"
#include "ui/element_kinds.h"
#include "ui/own_layout_screen.h"
#include "ui/picture_button.h"
#include "ui/popups.h"
#include "ui/screen_convention.h"
#include "ui/screen_router.h"
#include "ui/ui_common.h"
#include "ui/ui_text.h"
#include "ui/ui_utils.h"
#include "screens/cook/cook_images.h"

#include <array>
#include <cstring>

namespace {

// Offers up to five lane layouts as buttons and stores the code of the released one. Entering
// records whether the manager or the service settings led here, builds the elements for the cached
// vat type and marks the choice that matches the stored code. A release writes the parameters,
// moves the mark and opens the restart popup. The descriptions, states and labels are indexed by
// choice, while the element arrays are packed without gaps.
constexpr std::uint16_t kTextTitle = 317;
constexpr std::uint16_t kTextPromptFull = 481;
constexpr std::uint16_t kTextPromptSplit = 482;
constexpr std::uint8_t kSettingLaneAssignment = 21;
constexpr std::uint8_t kPopupRestart = 40;
constexpr GUI_COLOR kUnselected = 0xD0D1D5;
constexpr int kButtonY = 191;
constexpr int kLabelY = 300;

// One button with its label. The x for the current vat type decides whether it is shown, and the
// label has its own x, so both must be moved together.
struct Choice {
    int id;
    int x_full;   // 0: not shown
    int x_split;  // 0: not shown
    const char* label;
    int label_x;
    std::int8_t layout;  // stored in LANE_ASSIGNMENT
    const GUI_BITMAP* split_picture;
};
// The stored codes don't follow the order on the screen: "3S" stores 8 and "4" stores 3.
// selected_id must map each code back to the same id, and a new row needs a case there. On a split
// vat the first row is hidden, which leaves four choices.
const std::array<Choice, 5> kChoices = {{
    {2132, 75, 0, "2", 100, 0, &bmLaneChoiceFull},
    {2133, 215, 215, "2S", 240, 1, &bmLaneChoiceSplit2},
    {2134, 355, 355, "3", 380, 2, &bmLaneChoiceSplit3Left},
    {2135, 495, 495, "3S", 520, 8, &bmLaneChoiceSplit3Right},
    {2136, 635, 635, "4", 660, 3, &bmLaneChoiceSplit4},
}};

std::array<UiButtonDesc, 5> g_buttons{};
std::array<UiElementState, 5> g_states{};
std::array<UiTextDesc, 5> g_labels{};
constexpr int kPromptWidth = 550;
constexpr int kVatTypeX = 18;
constexpr int kVatTypeGap = 6;
// A private copy of the prompt, since fitting may break the line inside the text. Longer
// translations are cut to the buffer.
std::array<char, 160> g_prompt_text{};
UiTextDesc g_prompt{kPromptWidth, 68, &GUI_Font24, g_prompt_text.data(), nullptr, 0, GUI_BLACK, GUI_TA_CENTER};
const char* vat_type_text(std::uintptr_t, std::uintptr_t) { return gCook_VatTypeText(); }
UiTextDesc g_vat_type{120, 30, &GUI_Font24, nullptr, vat_type_text, 0, GUI_BLACK, GUI_TA_LEFT | GUI_TA_VCENTER};
constexpr UiBitmapDesc kSettingsIcon{0, &bmSettingsIcon};
// Three fixed elements and two for each of the five choices make 13, so 14 entries are enough.
std::array<UiElement, 14> g_elements{};
std::array<void*, 14> g_runtime{};
UiScreenLayout g_layout{SCREEN_LANE_CONFIGURATION, 0, g_elements.data(), g_runtime.data(), nullptr};

// The choice shown selected for a stored lane layout code.
int selected_id(std::uint32_t layout)
{
    switch (layout) {
    case 3:
    case 7:
        return 2136;
    case 1:
    case 5:
        return 2133;
    case 8:
        return 2135;
    case 0:
    case 4:
        return 2132;
    default:
        return 2134;
    }
}

// Changes the descriptions alone, so a screen already on display has to be invalidated afterwards.
// An id outside the table leaves no choice marked.
void select(int id)
{
    for (std::size_t i = 0; i < kChoices.size(); ++i) g_buttons[i].colour = kChoices[i].id == id ? UI_COLOR_PRESSED : kUnselected;
}

void build()
{
    // This is the cached type, which may be a choice made on screen 9 and not yet saved.
    const bool split = gLaneConf_IsSplitVat() != 0;
    std::uint32_t n = 0;
    g_elements[n] = UiElement{UI_ELEM_BITMAP, 18, 18, &kSettingsIcon};
    g_runtime[n++] = nullptr;
    g_elements[n] = UiElement{UI_ELEM_TEXT, 138, 110, &g_prompt};
    g_runtime[n++] = nullptr;
    g_elements[n] = UiElement{UI_ELEM_CALLBACK_TEXT, kVatTypeX, 228, &g_vat_type};
    g_runtime[n++] = nullptr;
    for (std::size_t i = 0; i < kChoices.size(); ++i) {
        const Choice& c = kChoices[i];
        const int x = split ? c.x_split : c.x_full;
        // Skipping leaves no hole in the elements, as n moves on for shown choices alone; the
        // choice keeps its own slot i in the other arrays.
        if (x == 0) continue;
        UiButtonDesc& d = g_buttons[i];
        const GUI_BITMAP* picture = split ? c.split_picture : &bmLaneChoiceFull;
        // The colour stays the one the selection gave.
        d = UI_PictureButton(picture, UiButtonBox{90, 90, 58, 62},
                             UI_BTN_ALWAYS_CLICKABLE | UI_BTN_COLOURED_FACE | UI_BTN_BITMAP_CENTRED, d.colour);
        // The widget handle is carried over, so that a rebuild doesn't lose an existing button.
        // The target is SCREEN_NONE because a release is answered with a popup and not with a new
        // screen.
        g_states[i] = UiElementState{g_states[i].widget, nullptr, SCREEN_LANE_CONFIGURATION, SCREEN_NONE, 0,
                                     static_cast<std::uint32_t>(c.id)};
        g_elements[n] = UiElement{UI_ELEM_BUTTON, x, kButtonY, &d};
        g_runtime[n++] = &g_states[i];
        g_labels[i] = UiTextDesc{40, 30, &GUI_Font30, c.label, nullptr, 0, GUI_BLACK, GUI_TA_CENTER};
        g_elements[n] = UiElement{UI_ELEM_TEXT, c.label_x, kLabelY, &g_labels[i]};
        g_runtime[n++] = nullptr;
    }
    g_layout.count = n;
}

// The prompt in the current language: on one line in the largest font up to
// 24 that fits, else broken at the blank nearest its middle; the vat type
// in the font that fits before the first choice.
void fit_texts()
{
    const bool split = gLaneConf_IsSplitVat() != 0;
    // Copied afresh for each paint, because the language may have changed and the former fit may
    // have left a line break in the buffer.
    copy_cut_utf8(g_prompt_text.data(), g_prompt_text.size(), UI_GetText(split ? kTextPromptSplit : kTextPromptFull));
    g_prompt.font = UI_FitTextLines(g_prompt_text.data(), kPromptWidth, &GUI_Font24, &GUI_Font24);
    // The first shown choice is index 1 on a split vat and index 0 otherwise. That leaves 215 - 18
    // - 6 = 191 pixels for the vat type text, or 75 - 18 - 6 = 51.
    const int first_choice = split ? kChoices[1].x_split : kChoices[0].x_full;
    g_vat_type.font = UI_FontToFit(gCook_VatTypeText(), first_choice - kVatTypeX - kVatTypeGap, &GUI_Font24);
}

void paint(WM_HWIN window)
{
    fit_texts();
    GUI_SetBkColor(GUI_WHITE);
    GUI_Clear();
    gCommon_DrawTitledLayout(window, kTextTitle, 0);
    UI_DrawLayout(window, &g_layout, g_runtime.data());
}

// A choice stores the lane layout (every basket map with it) and asks for a
// restart.
void released(int id)
{
    for (const Choice& c : kChoices) {
        if (c.id != id) continue;
        // The full basket configuration goes with each layout choice, so the lane assignment
        // screen then starts with its four-lane arrangement.
        gCook_SelectBasketMaps(BASKET_CONFIG_ALL);
        NVM_paramSetValue(BASKET_CONFIG, BASKET_CONFIG_ALL);
        const std::int8_t layout = c.layout;
        NVM_paramSetNotify8(LANE_ASSIGNMENT, &layout, kSettingLaneAssignment);
        // The colours are changed before the invalidation, so the repaint shows the new mark
        // behind the popup.
        select(id);
        UI_InvalidateScreen();
        UI_ShowPopup(SCREEN_LANE_CONFIGURATION, kPopupRestart);
    }
}

constexpr UiOwnLayoutScreen kScreen{&g_layout, g_runtime.data(), paint, UI_OWN_SCREEN_STOPS_TIMER | UI_OWN_SCREEN_OVERLAYS};

}  // namespace

void gLaneConfiguration_Reset()
{
    // Clears the widget handles without deleting widgets; the button colours and the built
    // elements stay.
    for (UiElementState& st : g_states) st = UiElementState{};
}

int gEvLaneConfigurationScreenHandler(std::size_t, const UiEvent* event)
{
    if (event == nullptr) return -1;
    switch (event->code) {
    case UI_EVT_ENTER:
        gCommon_StartInactivityTimer();
        // The second argument 1 records the origin. gLaneConf_SaveConfiguration asks for it later
        // to decide which parameters it writes.
        gBackButton_LaneConfigFromService(event->screen == SCREEN_LANE_CONFIGURATION_SERVICE ? 1 : 0, 1);
        build();
        // The mark comes from the stored parameter. It may be set after the build, because the
        // elements point at the descriptions and don't copy them.
        select(selected_id(NVM_paramGetValue(LANE_ASSIGNMENT)));
        break;
    case UI_EVT_RELEASED:
        released(UI_EventWidgetId(event));
        break;
    default:
        break;
    }
    return UI_OwnLayoutScreenEvent(kScreen, event);
}
