#include "screens/settings/widgets/setting_widgets.h"

#include "screens/settings/settings_images.h"
#include "ui/keyboard.h"
#include "ui/keypad_entry.h"
#include "ui/screen_router.h"
#include "ui/text_utils.h"
#include "ui/ui_text.h"
#include "ui/ui_utils.h"

#include <algorithm>
#include "ui/ui_common.h"

namespace {
constexpr int kFrameRadius = 8;
constexpr GUI_COLOR kFrameColour = 0x734218;  // the title bar's blue-grey
}  // namespace

UiButtonDesc gSetting_PictureButton(const GUI_BITMAP* picture, bool clickable)
{
    UiButtonDesc d{};
    d.bitmap_normal = picture;
    d.bitmap_pressed = picture;
    d.bitmap_disabled = picture;
    d.flags = UI_BTN_BITMAP_ONLY | UI_BTN_WHITE_BACKGROUND;
    if (clickable) d.flags |= UI_BTN_ALWAYS_CLICKABLE;
    return d;
}

UiButtonDesc gSetting_MenuPictureButton(const GUI_BITMAP& normal, const GUI_BITMAP& pressed, std::uint32_t options)
{
    UiButtonDesc d{};
    d.options = options;
    d.bitmap_normal = &normal;
    d.bitmap_disabled = &normal;
    d.bitmap_pressed = &pressed;
    d.flags = UI_BTN_BITMAP_ONLY | UI_BTN_WHITE_BACKGROUND;
    return d;
}

UiButtonDesc gSetting_PageButton(bool next) { return gSetting_PictureButton(next ? &bmPageDown : &bmPageUp, false); }

UiButtonDesc gSetting_ChoiceButton(std::uint32_t text_id, int width, int height, const GUI_FONT* font)
{
    UiButtonDesc d{};
    d.colour = SETTING_NOT_CHOSEN;
    d.frame_width = static_cast<std::int16_t>(width);
    d.frame_height = static_cast<std::int16_t>(height);
    d.widget_width = static_cast<std::int16_t>(width - 10);
    d.widget_height = static_cast<std::int16_t>(height - 10);
    d.flags = UI_BTN_TEXT | UI_BTN_COLOURED_FACE | UI_BTN_3D | UI_BTN_ALWAYS_CLICKABLE;
    d.font = font;
    d.text_id = text_id;
    d.text_colour = GUI_BLACK;
    d.style = 1;
    return d;
}

UiButtonDesc gSetting_AnswerButton(std::uint32_t text_id, int width, int height, const GUI_FONT* font)
{
    UiButtonDesc d = gSetting_ChoiceButton(text_id, width, height, font);
    d.flags = static_cast<std::uint16_t>(d.flags & ~UI_BTN_ALWAYS_CLICKABLE);
    return d;
}

void gSetting_MarkChoice(UiButtonDesc& button, bool chosen)
{
    button.colour = chosen ? SETTING_CHOSEN : SETTING_NOT_CHOSEN;
    button.text_colour = chosen ? GUI_WHITE : GUI_BLACK;
}

void gSetting_FitLabel(UiButtonDesc& button, const GUI_FONT* largest)
{
    constexpr int kLabelMargin = 8;
    button.font = UI_FontToFit(UI_GetText(static_cast<std::uint16_t>(button.text_id)), button.widget_width - kLabelMargin,
                               largest);
}

void gSetting_OpenKeypad(std::int8_t purpose, ScreenId screen)
{
    UI_PasscodeRequest(purpose, 1);
    UI_SetKeypadActive();
    UI_SetTargetScreen(screen);
    UI_OpenPasscodeKeypad();
}

void gSetting_KeypadDone()
{
    if (UI_PasscodeIsEntryLocked() == 0) UI_ClearKeypadActive();
}

// The keypad's own digits parser, without its empty entry and kept to what
// 32 bits hold.
bool gSetting_ParseDigits(const char* text, std::size_t max_digits, std::uint32_t& value)
{
    constexpr std::size_t kMostDigits = 9;
    std::uint64_t v = 0;
    if (text == nullptr || text[0] == '\0' || !gUtils_ParseDigits(text, std::min(max_digits, kMostDigits), v))
        return false;
    value = static_cast<std::uint32_t>(v);
    return true;
}

void gSetting_DrawValueFrame(int x0, int y0, int x1, int y1, const char* text, const GUI_FONT* font)
{
    const UiSavedDrawState saved;
    GUI_SetColor(GUI_WHITE);
    GUI_FillRoundedRect(x0, y0, x1, y1, kFrameRadius);
    GUI_SetColor(kFrameColour);
    GUI_DrawRoundedRect(x0, y0, x1, y1, kFrameRadius);
    GUI_DrawRoundedRect(x0 + 1, y0 + 1, x1 - 1, y1 - 1, kFrameRadius);
    GUI_SetColor(GUI_BLACK);
    GUI_SetFont(font);
    GUI_SetTextMode(GUI_TM_TRANS);
    const GUI_RECT r{x0, y0, x1, y1};
    GUI_DispStringInRect(text != nullptr ? text : "", &r, GUI_TA_CENTER);
}

namespace {
void paint_screen(const SettingScreen& s, WM_HWIN window)
{
    GUI_SetBkColor(GUI_WHITE);
    GUI_Clear();
    gCommon_DrawTitledLayout(window, s.title, 0);
    if (s.draw != nullptr) s.draw(window);
    if (s.layout != nullptr) UI_DrawLayout(window, s.layout, s.layout->runtime);
}
}  // namespace

int gSetting_ScreenEvent(const SettingScreen& s, const UiEvent* event)
{
    if (event == nullptr) return -1;
    const WM_MESSAGE* msg = UI_EventArgAs<const WM_MESSAGE>(*event);
    switch (event->code) {
    case UI_EVT_ENTER:
    case UI_EVT_SWITCH_WITH_DATA:
        gCommon_StartInactivityTimer();
        if (s.enter != nullptr) s.enter();
        WM_SelectWindow(event->window);
        paint_screen(s, event->window);
        return 0;
    case UI_EVT_PAINT:
        paint_screen(s, event->window);
        return 0;
    case UI_EVT_PRESSED:
        if (s.layout != nullptr) UI_LayoutTouch(msg, s.layout, s.layout->runtime);
        return 0;
    case UI_EVT_RELEASED:
        gCommon_RestartInactivityTimer();
        if (s.layout != nullptr) UI_LayoutTouch(msg, s.layout, s.layout->runtime);
        return 0;
    case UI_EVT_EXIT:
        gCommon_StopInactivityTimer();
        if (s.exit != nullptr) s.exit();
        if (s.layout != nullptr) UI_DeleteLayout(event->window, s.layout, s.layout->runtime);
        return 0;
    case UI_EVT_OVERLAY_DONE:
    case UI_EVT_OVERLAY_CLOSED:
    case UI_EVT_VALUE:
        return 0;
    default:
        return 1;
    }
}
