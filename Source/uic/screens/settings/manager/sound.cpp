/*
 * Runs the sound screen on working copies of volume and tone, which reach the parameters when the
 * save button is released. A volume step is passed to the audio object at once, so it can be heard
 * before saving; a tone step changes just the number shown. gSound_Prepare() must run before the
 * screen opens, because the screen has no enter hook and would otherwise show the previous working
 * values. Leaving applies the stored volume again, which undoes an unsaved preview.
 */
#include "screens/settings/manager/sound.h"

#include "control/audio/audio_ao.h"
#include "gui/fonts.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "screens/settings/setting_images.h"
#include "screens/settings/widgets/setting_widgets.h"
#include "ui/popups.h"
#include "ui/screen_convention.h"
#include "ui/screen_router.h"
#include "ui/ui_text.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace {

constexpr std::uint16_t kTextSound = 520;
constexpr std::uint16_t kTextVolume = 596;
constexpr std::uint16_t kTextTone = 552;
constexpr std::uint8_t kVolumeMin = 1;
constexpr std::uint8_t kVolumeMax = 9;
constexpr std::uint8_t kToneMin = 1;
constexpr std::uint8_t kToneMax = 3;
constexpr std::uint8_t kSettingVolume = 16;
constexpr std::uint8_t kSettingTone = 17;
constexpr std::uint8_t kPopupSound = 3;

std::uint8_t g_volume = kVolumeMin;
std::uint8_t g_tone = kToneMin;
// The volume last handed to the audio object from here. It can differ from the stored parameter
// while an unsaved step is being tried out.
std::uint8_t g_applied = 0;

// Clamps at 32 bits before narrowing, so a large stored number cannot wrap: for the volume, 0
// becomes 1, and both 12 and 256 become 9.
std::uint8_t stored(ParamId id, std::uint8_t min, std::uint8_t max)
{
    return static_cast<std::uint8_t>(std::clamp<std::uint32_t>(NVM_paramGetValue(id), min, max));
}

void apply(std::uint8_t volume)
{
    g_applied = volume;
    AUDIO_volumeSet(AUDIO_getAO(), volume);
}

// ---- layout ----------------------------------------------------------------------

constexpr int kCaptionX = 30;
constexpr int kCaptionWidth = 220;
constexpr int kIconX = 260;
constexpr int kMinusX = 340;
constexpr int kValueX0 = 420;
constexpr int kValueX1 = 540;
constexpr int kPlusX = 560;
constexpr std::array<int, 2> kRowY = {100, 215};
constexpr int kRowHeight = 70;

const UiButtonDesc kMinus = gSetting_PictureButton(&bmSettingMinus, true);
const UiButtonDesc kPlus = gSetting_PictureButton(&bmSettingPlus, true);
const UiButtonDesc kSave = gSetting_PictureButton(&bmSettingSave, true);
const UiBitmapDesc kVolumeIcon{0, &bmSettingVolume};
const UiBitmapDesc kToneIcon{0, &bmSettingTone};
constexpr UiTextDesc caption(std::uint32_t text)
{
    return UiTextDesc{kCaptionWidth, kRowHeight, &GUI_Font26, nullptr, nullptr, text, GUI_BLACK,
                      GUI_TA_LEFT | GUI_TA_VCENTER};
}
const std::array<UiTextDesc, 2> kCaptions = {caption(kTextVolume), caption(kTextTone)};
// The buttons have no callbacks of their own; gEvSoundHandler() picks the action from the widget
// id.
std::array<UiElementState, 5> g_states = {{
    {0, nullptr, SCREEN_SOUND, SCREEN_SOUND, 0, SOUND_VOLUME_MINUS_ID},
    {0, nullptr, SCREEN_SOUND, SCREEN_SOUND, 0, SOUND_VOLUME_PLUS_ID},
    {0, nullptr, SCREEN_SOUND, SCREEN_SOUND, 0, SOUND_TONE_MINUS_ID},
    {0, nullptr, SCREEN_SOUND, SCREEN_SOUND, 0, SOUND_TONE_PLUS_ID},
    {0, nullptr, SCREEN_SOUND, SCREEN_SOUND, 0, SOUND_SAVE_ID},
}};
const std::array<UiElement, 9> kElements = {{
    {UI_ELEM_STATIC_TEXT, kCaptionX, kRowY[0], &kCaptions[0]},
    {UI_ELEM_BITMAP, kIconX, kRowY[0] + 5, &kVolumeIcon},
    {UI_ELEM_BUTTON, kMinusX, kRowY[0], &kMinus},
    {UI_ELEM_BUTTON, kPlusX, kRowY[0], &kPlus},
    {UI_ELEM_STATIC_TEXT, kCaptionX, kRowY[1], &kCaptions[1]},
    {UI_ELEM_BITMAP, kIconX, kRowY[1] + 5, &kToneIcon},
    {UI_ELEM_BUTTON, kMinusX, kRowY[1], &kMinus},
    {UI_ELEM_BUTTON, kPlusX, kRowY[1], &kPlus},
    {UI_ELEM_BUTTON, SETTING_SAVE_X, SETTING_SAVE_Y, &kSave},
}};
// Runs parallel to kElements: captions and icons have no state and get nullptr, so the five button
// states sit at positions 2, 3, 6, 7 and 8. Inserting an element means inserting an entry here as
// well.
std::array<void*, 9> g_runtime = {nullptr, nullptr, &g_states[0], &g_states[1], nullptr,
                                  nullptr, &g_states[2], &g_states[3], &g_states[4]};
const UiScreenLayout kLayout{SCREEN_SOUND, kElements.size(), kElements.data(), g_runtime.data(), nullptr};

void draw_values(WM_HWIN)
{
    // Same order as kRowY: volume in the upper row, tone in the lower.
    const std::array<std::uint8_t, 2> values = {g_volume, g_tone};
    for (std::size_t i = 0; i < values.size(); ++i) {
        char text[8];
        std::snprintf(text, sizeof text, "%d", static_cast<int>(values[i]));
        // The bottom edge is inclusive, hence the - 1: the rows cover 100 to 169 and 215 to 284.
        gSetting_DrawValueFrame(kValueX0, kRowY[i], kValueX1, kRowY[i] + kRowHeight - 1, text, &GUI_Font40);
    }
}

// Leaving unsaved gives the loudspeaker its stored volume back.
void leave() { apply(stored(VOLUME, kVolumeMin, kVolumeMax)); }

}  // namespace

void gSound_Prepare()
{
    g_volume = stored(VOLUME, kVolumeMin, kVolumeMax);
    apply(g_volume);
    g_tone = stored(TONE, kToneMin, kToneMax);
}

// Steps stop at the limits instead of wrapping round, and a volume already at its limit is not
// applied again.
void gSound_OnButton(int id)
{
    switch (id) {
    case SOUND_VOLUME_PLUS_ID:
        // The increment comes first so that the audio object gets the new value: 8 is applied as
        // 9.
        if (g_volume < kVolumeMax) apply(++g_volume);
        break;
    case SOUND_VOLUME_MINUS_ID:
        if (g_volume > kVolumeMin) apply(--g_volume);
        break;
    case SOUND_TONE_PLUS_ID:
        if (g_tone < kToneMax) ++g_tone;
        break;
    case SOUND_TONE_MINUS_ID:
        if (g_tone > kToneMin) --g_tone;
        break;
    case SOUND_SAVE_ID: {
        // Leaving the screen reads this parameter back, so once it is stored the saved volume
        // remains in force.
        gSetting_Store8(VOLUME, g_volume, kSettingVolume);
        apply(g_volume);
        gSetting_Store8(TONE, g_tone, kSettingTone);
        UI_ShowPopup(SCREEN_SOUND, kPopupSound);
        break;
    }
    default:
        break;
    }
}

std::uint8_t gSound_GetVolume() { return g_volume; }
std::uint8_t gSound_GetTone() { return g_tone; }
std::uint8_t gSound_AppliedVolume() { return g_applied; }

int gEvSoundHandler(std::size_t, const UiEvent* event)
{
    static const SettingScreen screen{kTextSound, &kLayout, nullptr, draw_values, leave};
    // The event may be null, so it is tested before its code is read. A release is handled here
    // and then still passed on to the shared screen handling.
    if (event != nullptr && event->code == UI_EVT_RELEASED) {
        // The key click that follows sounds at the new volume.
        gSound_OnButton(UI_EventWidgetId(event));
        // The numbers are painted by draw_values() and not by widgets, so a changed value shows up
        // only after a repaint.
        UI_InvalidateScreen();
    }
    return gSetting_ScreenEvent(screen, event);
}

void gSound_Reset()
{
    g_volume = kVolumeMin;
    g_tone = kToneMin;
    // Zero lies outside the volume range 1 to 9, so it tells a test that nothing has been applied
    // since the reset.
    g_applied = 0;
    for (UiElementState& s : g_states) s.widget = 0;
}
