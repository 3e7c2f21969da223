/*
 * Fills button descriptors for the settings screens, holds the keypad, parsing and drawing steps
 * they share, and fits table-driven screens to the common event switch. The button helpers build
 * on one another and return descriptors by value, so a caller may adjust its copy.
 * gSetting_ScreenEvent wraps a SettingScreen record in CommonShape, and gSetting_DispatchEvent
 * then calls that shape's members, which run the record's optional hooks around the layout calls.
 */
#include "screens/settings/widgets/setting_widgets.h"

#include "screens/settings/settings_images.h"
#include "ui/keyboard.h"
#include "ui/keypad_entry.h"
#include "ui/picture_button.h"
#include "ui/screen_convention.h"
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

UiButtonDesc gSetting_MenuPictureButton(const GUI_BITMAP& normal, const GUI_BITMAP& pressed, std::uint32_t options,
                                        const GUI_BITMAP* greyed)
{
    UiButtonDesc d{};
    d.options = options;
    d.bitmap_normal = &normal;
    d.bitmap_disabled = greyed != nullptr ? greyed : &normal;
    d.bitmap_pressed = &pressed;
    d.flags = UI_BTN_BITMAP_ONLY | UI_BTN_WHITE_BACKGROUND;
    return d;
}

void gSetting_Store8(ParamId id, std::uint32_t value, std::uint8_t setting)
{
    // Only the low byte survives, and it is passed as signed: 200 goes in as -56, the same bits
    // 0xC8.
    const auto v = static_cast<std::int8_t>(value);
    NVM_paramSetNotify8(id, &v, setting);
}

UiButtonDesc gSetting_PageButton(bool next) { return gSetting_PictureButton(next ? &bmPageDown : &bmPageUp, false); }

UiButtonDesc gSetting_TextButton(std::uint32_t text_id, int width, int height, int margin, const GUI_FONT* font)
{
    // The frame size comes first, then the widget size: 100 by 60 with a margin of 10 gives a 90
    // by 50 widget.
    const UiButtonBox box{static_cast<std::int16_t>(width), static_cast<std::int16_t>(height),
                          static_cast<std::int16_t>(width - margin), static_cast<std::int16_t>(height - margin)};
    UiButtonDesc d = UI_TextButton(text_id, font, box, UI_BTN_COLOURED_FACE | UI_BTN_3D, SETTING_NOT_CHOSEN);
    d.style = 1;
    return d;
}

UiButtonDesc gSetting_ChoiceButton(std::uint32_t text_id, int width, int height, const GUI_FONT* font)
{
    constexpr int kChoiceMargin = 10;
    UiButtonDesc d = gSetting_TextButton(text_id, width, height, kChoiceMargin, font);
    d.flags |= UI_BTN_ALWAYS_CLICKABLE;
    return d;
}

UiButtonDesc gSetting_AnswerButton(std::uint32_t text_id, int width, int height, const GUI_FONT* font)
{
    UiButtonDesc d = gSetting_ChoiceButton(text_id, width, height, font);
    // Takes back the one flag the choice button added, so both kinds keep the same margin and
    // look.
    d.flags = static_cast<std::uint16_t>(d.flags & ~UI_BTN_ALWAYS_CLICKABLE);
    return d;
}

// Changes the descriptor only and draws nothing, so call it before the button is painted.
void gSetting_MarkChoice(UiButtonDesc& button, bool chosen)
{
    button.colour = chosen ? SETTING_CHOSEN : SETTING_NOT_CHOSEN;
    button.text_colour = chosen ? GUI_WHITE : GUI_BLACK;
}

void gSetting_FitLabel(UiButtonDesc& button, const GUI_FONT* largest)
{
    constexpr int kLabelMargin = 8;
    // The margin is taken off the width before fitting: a 117-pixel widget leaves 109 pixels for
    // the label.
    button.font = UI_FontToFit(UI_GetText(static_cast<std::uint16_t>(button.text_id)), button.widget_width - kLabelMargin,
                               largest);
}

void gSetting_FitTexts(std::span<UiTextDesc> texts, const GUI_FONT* largest)
{
    for (UiTextDesc& t : texts) t.font = UI_FontToFit(UI_GetText(static_cast<std::uint16_t>(t.text_id)), t.width, largest);
}

void gSetting_OpenKeypad(std::int8_t purpose, ScreenId screen)
{
    // The purpose is requested and the return screen set before the keypad opens, as the open call
    // itself takes no arguments.
    UI_PasscodeRequest(purpose, 1);
    UI_SetKeypadActive();
    UI_SetTargetScreen(screen);
    UI_OpenPasscodeKeypad();
}

void gSetting_KeypadDone()
{
    // While the passcode entry is locked the keypad stays marked active, so calling this then
    // changes nothing.
    if (UI_PasscodeIsEntryLocked() == 0) UI_ClearKeypadActive();
}

// The keypad's own digits parser, without its empty entry and kept to what
// 32 bits hold.
bool gSetting_ParseDigits(const char* text, std::size_t max_digits, std::uint32_t& value)
{
    // Nine digits reach 999,999,999, which fits 32 bits, while ten could pass 4,294,967,295. A
    // larger max_digits is cut to this, so the narrowing below loses nothing.
    constexpr std::size_t kMostDigits = 9;
    std::uint64_t v = 0;
    // On failure value is left untouched, so the caller must test the result before using it.
    if (text == nullptr || text[0] == '\0' || !gUtils_ParseDigits(text, std::min(max_digits, kMostDigits), v))
        return false;
    value = static_cast<std::uint32_t>(v);
    return true;
}

void gSetting_DrawValueFrame(int x0, int y0, int x1, int y1, const char* text, const GUI_FONT* font)
{
    // Held to the end of the function, because the calls below change the colour, font and text
    // mode.
    const UiSavedDrawState saved;
    GUI_SetColor(GUI_WHITE);
    GUI_FillRoundedRect(x0, y0, x1, y1, kFrameRadius);
    GUI_SetColor(kFrameColour);
    GUI_DrawRoundedRect(x0, y0, x1, y1, kFrameRadius);
    // A second outline one pixel further in makes the border two pixels thick.
    GUI_DrawRoundedRect(x0 + 1, y0 + 1, x1 - 1, y1 - 1, kFrameRadius);
    GUI_SetColor(GUI_BLACK);
    GUI_SetFont(font);
    GUI_SetTextMode(GUI_TM_TRANS);
    const GUI_RECT r{x0, y0, x1, y1};
    GUI_DispStringInRect(text != nullptr ? text : "", &r, GUI_TA_CENTER);
}

// The value none matches no test, so the timer is left as it was.
void gSetting_TimerEntered(SettingTimer timer)
{
    if (timer == SettingTimer::started) gCommon_StartInactivityTimer();
    if (timer == SettingTimer::restarted) gCommon_RestartInactivityTimer();
    if (timer == SettingTimer::stopped) gCommon_StopInactivityTimer();
}

void gSetting_Touch(const UiScreenLayout* layout, const UiEvent& event)
{
    if (layout != nullptr) UI_LayoutTouch(UI_EventArgAs<const WM_MESSAGE>(event), layout, layout->runtime);
}

// CommonShape and SettingShape both ask this, so a code added here is answered with 0 by the
// screens that use either.
bool gSetting_ServesCode(std::uint32_t code)
{
    return code == UI_EVT_OVERLAY_DONE || code == UI_EVT_OVERLAY_CLOSED || code == UI_EVT_VALUE;
}

namespace {
// gSetting_ScreenEvent's screen as gSetting_DispatchEvent takes it.
struct CommonShape {
    // A reference, not a copy: the record must outlive the shape, which lives for one
    // gSetting_ScreenEvent call.
    const SettingScreen& s;

    SettingTimer timer() const { return s.timer; }
    void entered(const UiEvent& event) const
    {
        // Runs before enter, so enter can already rely on the values that fresh loaded.
        if (s.fresh != nullptr && UI_IsFreshEntry(&event)) s.fresh();
        if (s.enter != nullptr) s.enter();
    }
    void paint(WM_HWIN window) const
    {
        // GUI_Clear fills with the background colour, so white must be set first. Title, own
        // drawing and layout follow in that order, each over what is already there.
        GUI_SetBkColor(GUI_WHITE);
        GUI_Clear();
        gCommon_DrawTitledLayout(window, s.title, 0);
        if (s.draw != nullptr) s.draw(window);
        if (s.layout != nullptr) UI_DrawLayout(window, s.layout, s.layout->runtime);
    }
    const UiScreenLayout* pressed(const UiEvent&) const { return s.layout; }
    const UiScreenLayout* released(const UiEvent& event) const
    {
        // The hook runs before the layout is returned, so what it stores is in place when the
        // dispatcher hands over the touch.
        if (s.released != nullptr) s.released(UI_EventWidgetId(&event));
        return s.layout;
    }
    void left(const UiEvent& event) const
    {
        // The exit hook comes first, while the layout's widgets still exist.
        if (s.exit != nullptr) s.exit();
        if (s.layout != nullptr) UI_DeleteLayout(event.window, s.layout, s.layout->runtime);
    }
    int other(const UiEvent& event) const { return gSetting_ServesCode(event.code) ? 0 : s.others; }
};
}  // namespace

int gSetting_ScreenEvent(const SettingScreen& s, const UiEvent* event)
{
    CommonShape shape{s};
    return gSetting_DispatchEvent(shape, event);
}
