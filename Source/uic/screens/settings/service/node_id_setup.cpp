/*
 * Shows five numbered buttons and stores the chosen number at once, either as this board's own
 * number or as the count of panel boards. The mode kept in g_mode decides which, and it outlives a
 * single event: the handler runs gNodeIdSetup_Init again with it on entry. The button faces, their
 * runtime records and the layout are static tables that point at each other, so marking a button
 * only changes its face and asks for a repaint.
 */
#include "screens/settings/service/node_id_setup.h"

#include "gui/fonts.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "platform/board_number.h"
#include "platform/fryer_config.h"
#include "screens/settings/widgets/setting_widgets.h"
#include "screens/settings/startup/system_error_popup.h"
#include "ui/element_kinds.h"
#include "ui/layout.h"
#include "ui/own_layout_screen.h"
#include "ui/popups.h"
#include "ui/screen_convention.h"
#include "ui/ui_common.h"

#include <array>
#include <cstdio>

namespace {

constexpr std::uint32_t kTextSelectVatId = 1190;
constexpr std::uint32_t kTextNumberOfUis = 1307;
constexpr std::uint32_t kTextFirstDigit = 111;
constexpr std::uint8_t kPopupSetupComplete = 70;
constexpr std::uint8_t kSystemPopupKeepsTimer = 22;

constexpr std::size_t kButtons = 5;
constexpr int kFrameWidth = 135;
constexpr int kFrameHeight = 120;
constexpr std::int16_t kFaceWidth = 110;
constexpr std::int16_t kFaceHeight = 95;
constexpr std::array<int, kButtons> kX = {180, 350, 520, 180, 350};
constexpr std::array<int, kButtons> kY = {130, 130, 130, 260, 260};

UiButtonDesc make_button(std::size_t i)
{
    UiButtonDesc d = gSetting_ChoiceButton(kTextFirstDigit + static_cast<std::uint32_t>(i), kFrameWidth, kFrameHeight,
                                           &GUI_Font30);
    // The face is smaller than the 135 by 120 frame, which leaves a margin between neighbouring
    // buttons.
    d.widget_width = kFaceWidth;
    d.widget_height = kFaceHeight;
    return d;
}
// Not const, because `mark` recolours the faces in place; kElements holds pointers to them, so the
// order must match kX and kY.
std::array<UiButtonDesc, kButtons> g_faces = {make_button(0), make_button(1), make_button(2), make_button(3),
                                              make_button(4)};
const std::array<UiElement, kButtons> kElements = {{
    {UI_ELEM_BUTTON, kX[0], kY[0], &g_faces[0]},
    {UI_ELEM_BUTTON, kX[1], kY[1], &g_faces[1]},
    {UI_ELEM_BUTTON, kX[2], kY[2], &g_faces[2]},
    {UI_ELEM_BUTTON, kX[3], kY[3], &g_faces[3]},
    {UI_ELEM_BUTTON, kX[4], kY[4], &g_faces[4]},
}};
std::array<UiElementState, kButtons> g_records{};
std::array<void*, kButtons> g_runtime = {&g_records[0], &g_records[1], &g_records[2], &g_records[3], &g_records[4]};
const UiScreenLayout kLayout{SCREEN_VAT_ID_SETUP, kButtons, kElements.data(), g_runtime.data(), nullptr};

std::uint32_t g_mode = NODE_ID_MODE_BOARD;
std::uint32_t g_title = kTextSelectVatId;

// Green for the button of `index`, grey for the others (an index above 4
// marks none).
void mark(std::uint32_t index)
{
    for (std::size_t i = 0; i < kButtons; ++i) gSetting_MarkChoice(g_faces[i], i == index);
    // A record has no widget until its button has been created; then only the face is changed and
    // the next paint shows it.
    for (const UiElementState& r : g_records)
        if (r.widget != 0) WM_InvalidateWindow(r.widget);
}

void paint(WM_HWIN window)
{
    GUI_SetBkColor(GUI_WHITE);
    GUI_Clear();
    gCommon_DrawTitledLayout(window, g_title, 0);
    UI_DrawLayout(window, &kLayout, g_runtime.data());
}

// Stores by mode and then shows the popup. The button index counts from 0: it is stored unchanged
// as the board number, but as index + 1 for the number of boards, so button "3" gives board number
// 2 or a count of 3.
void chosen(std::uint32_t index)
{
    gCommon_StopInactivityTimer();
    mark(index);
    if (g_mode == NODE_ID_MODE_NUMBER_OF_UI) {
        // Twelve characters hold the longest 32-bit int, a sign and ten digits, with the closing
        // zero.
        char value[12];
        std::snprintf(value, sizeof value, "%d", static_cast<int>(index + 1));
        replace_line_in_file(CFG_NUMBER_OF_UI, value);
    } else if (g_mode == NODE_ID_MODE_BOARD) {
        NVM_paramSetValue(UI_NODE_ID, index);
        write_vat_id(static_cast<std::uint8_t>(index));
    }
    UI_ShowPopup(SCREEN_VAT_ID_SETUP, kPopupSetupComplete);
}

}  // namespace

// Clears the old mark before anything else, because a mode or stored value that names no button
// sets no new one.
void gNodeIdSetup_Init(std::uint32_t mode)
{
    mark(kButtons);
    g_mode = mode;
    for (std::size_t i = 0; i < kButtons; ++i) {
        UiElementState& r = g_records[i];
        // The widget handle is carried over while the rest of the record is rebuilt, so buttons
        // already on the screen can still be invalidated by `mark`.
        r = UiElementState{r.widget, nullptr, SCREEN_VAT_ID_SETUP, SCREEN_VAT_ID_SETUP, 0,
                           static_cast<std::uint32_t>(NODE_ID_FIRST_BUTTON_ID + static_cast<int>(i))};
    }
    if (mode == NODE_ID_MODE_BOARD) {
        g_title = kTextSelectVatId;
        const std::uint32_t node = NVM_paramGetValue(UI_NODE_ID);
        mark(node);
        NVM_paramSetValue(UI_NODE_ID, node);
        write_vat_id(static_cast<std::uint8_t>(node));
    } else if (mode == NODE_ID_MODE_NUMBER_OF_UI) {
        readConfig();
        g_title = kTextNumberOfUis;
        const std::uint32_t boards = getNumberOfUI();
        // A count of 3 marks index 2, the button "3". Zero has no button and is turned into
        // kButtons, which marks none, as does a count above 5.
        mark(boards >= 1 ? boards - 1 : kButtons);
    }
}

std::uint32_t gNodeIdSetup_GetMode() { return g_mode; }

namespace {
constexpr UiOwnLayoutScreen kScreen{&kLayout, g_runtime.data(), paint, UI_OWN_SCREEN_STOPS_TIMER | UI_OWN_SCREEN_OVERLAYS | UI_OWN_SCREEN_DATA_ENTERS};
}  // namespace

int gEvNodeIdSetupHandler(std::size_t, const UiEvent* event)
{
    if (event == nullptr) return -1;
    switch (event->code) {
    case UI_EVT_ENTER:
    case UI_EVT_SWITCH_WITH_DATA:
        // While the system popup of this kind is up, entering the screen does not start the
        // inactivity timer.
        if (gSystemErrorPopup_GetKind() != kSystemPopupKeepsTimer) gCommon_StartInactivityTimer();
        gNodeIdSetup_Init(g_mode);
        break;
    case UI_EVT_RELEASED: {
        // Only the five buttons choose: a release of any other child window
        // must not become a board number.
        const int id = UI_EventWidgetId(event);
        // The ids are consecutive, so the difference is the button index: 2693 - 2691 = 2.
        if (id >= NODE_ID_FIRST_BUTTON_ID && id <= NODE_ID_LAST_BUTTON_ID)
            chosen(static_cast<std::uint32_t>(id - NODE_ID_FIRST_BUTTON_ID));
        break;
    }
    default:
        break;
    }
    // Comes after the switch so that the title, records and marks are already prepared when the
    // shared screen code handles an entry.
    return UI_OwnLayoutScreenEvent(kScreen, event);
}
