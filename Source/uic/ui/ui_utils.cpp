// Temperature units, the vat configuration, the progress ring and the
// drawing locks.

#include "ui/ui_utils.h"

#include "gui/fonts.h"
#include "gui/gui.h"
#include "params/param_ids.h"
#include "platform/os_layer.h"
#include "platform/trace.h"
#include "screens/settings/widgets/busy_spinner.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

constexpr std::uint16_t kLockWaitMs = 0xFFFF;
constexpr int kSegments = 28;
constexpr int kPercent = 100;
constexpr int kRingHalf = 100;
constexpr GUI_COLOR kRingOutline = 0x808080;
constexpr GUI_COLOR kRingPending = 0x00FFFF;

struct DrawMutex {
    OsMutex mutex{};
    std::once_flag created;
};
DrawMutex g_button_lock;
DrawMutex g_list_lock;

void init(DrawMutex& m)
{
    // The one-time flag lets the start-up calls and the first lock come in any order: whichever is
    // first creates the mutex, and a later call does not initialise it again while it may be held.
    std::call_once(m.created, [&m] { os_mut_init(&m.mutex); });
}
bool lock(DrawMutex& m)
{
    init(m);
    return os_mut_wait(&m.mutex, kLockWaitMs) == OS_R_OK;
}
void unlock(DrawMutex& m) { os_mut_release(&m.mutex); }

int g_last_frame = 0;
bool g_drawn = false;

void fill_segment(int segment, int x, int y)
{
    GUI_FillPolygon(gBusySpinner_GetFramePolygonA(segment), kBusySpinnerPoints, x, y);
}

}  // namespace

std::int16_t UI_FahrenheitToCelsius(std::int16_t fahrenheit)
{
    const auto d = static_cast<std::int16_t>(fahrenheit - 32);
    if (d <= 0) return 0;
    // This is d * 5 / 9 in integers with a half added before the division. For 212, d is 180: 9045
    // / 2 is 4522, and 4522 / 45 is 100.
    return static_cast<std::int16_t>((50 * d + 45) / 2 / 45);
}

std::int16_t UI_CelsiusToFahrenheit(std::int16_t celsius)
{
    const int c = celsius;
    // Integer division cuts towards zero, so the rounding is done on the magnitude and the sign is
    // put back afterwards. For -40: 3625 / 50 is 72, then -72 + 32 is -40.
    const int f = c > 0 ? (90 * c + 25) / 50 : -((90 * std::abs(c) + 25) / 50);
    return static_cast<std::int16_t>(f + 32);
}

std::uint8_t UI_IsFullVat()
{
    const std::uint32_t size = NVM_paramGetValue(VAT_LIB_SIZE);
    if (size > 1) UIC_TRACE("Vat config failed, unknown value in VAT_LIB_SIZE");
    // A value above 1 is traced but still answered, as not a full vat.
    return size == 0 ? 1 : 0;
}

const GUI_FONT* UI_FontToFit(const char* text, int width, const GUI_FONT* largest)
{
    if (text == nullptr || largest == nullptr) return largest;
    const GUI_FONT* old = GUI_GetFont();
    const GUI_FONT* chosen = GUI_TEXT_FONTS[0];
    const int limit = GUI_GetYSizeOfFont(largest);
    for (const GUI_FONT* f : GUI_TEXT_FONTS) {
        // Stopping at the first font that is too tall relies on GUI_TEXT_FONTS running from small
        // to large. The last font that fits wins.
        if (GUI_GetYSizeOfFont(f) > limit) break;
        GUI_SetFont(f);
        if (GUI_GetStringDistX(text) <= width) chosen = f;
    }
    // Measuring changes the GUI's current font, so the caller's font is put back.
    GUI_SetFont(old);
    return chosen;
}

const GUI_FONT* UI_FitTextLines(char* text, int width, const GUI_FONT* largest, const GUI_FONT* smallest_one_line)
{
    const GUI_FONT* font = UI_FontToFit(text, width, largest);
    if (text == nullptr || largest == nullptr) return font;
    const GUI_FONT* old = GUI_GetFont();
    GUI_SetFont(font);
    const bool fits = GUI_GetStringDistX(text) <= width;
    GUI_SetFont(old);
    if (fits && GUI_GetYSizeOfFont(font) >= GUI_GetYSizeOfFont(smallest_one_line)) return font;
    if (std::strchr(text, '\n') != nullptr) return font;
    const std::size_t length = std::strlen(text);
    const auto distance = [length](std::size_t at) { return at > length / 2 ? at - length / 2 : length / 2 - at; };
    // The length serves as "no blank found", since no character of the text has that index.
    std::size_t best = length;
    for (std::size_t i = 0; i < length; ++i) {
        // On a tie the earlier blank wins. "START COOK NOW" has 14 characters and blanks at 5 and
        // 10; their distances from 7 are 2 and 3, so it breaks after START.
        if (text[i] == ' ' && (best == length || distance(i) < distance(best))) best = i;
    }
    if (best == length) return font;
    // The break replaces the blank, so the text does not grow, but the caller's buffer must be
    // writable.
    text[best] = '\n';
    return UI_FontToFit(text, width, largest);
}

void UI_SpinnerReset()
{
    g_last_frame = 0;
    g_drawn = false;
}

void UI_SpinnerDraw(int x, int y, int progress)
{
    GUI_SetBkColor(GUI_WHITE);
    if (!g_drawn) {
        GUI_ClearRect(x - kRingHalf, y - kRingHalf, x + kRingHalf, y + kRingHalf);
        GUI_SetColor(kRingPending);
        for (int s = 0; s < kSegments; ++s) fill_segment(s, x, y);
        g_drawn = true;
    }
    // A progress of 50 gives segment 14. 100 wraps to segment 0, which was passed over at the
    // start because g_last_frame begins at 0. A negative frame paints nothing.
    const int frame = ((progress % kPercent) * kSegments) / kPercent;
    if (frame == g_last_frame || frame < 0) return;
    g_last_frame = frame;
    GUI_SetColor(GUI_WHITE);
    fill_segment(frame, x, y);
    GUI_SetColor(kRingOutline);
    GUI_DrawPolygon(gBusySpinner_GetFramePolygonA(frame), kBusySpinnerPoints, x, y);
}

void UI_InitButtonDrawMutex() { init(g_button_lock); }
void UI_InitListDrawMutex() { init(g_list_lock); }
void UI_LockButtonDraw() { lock(g_button_lock); }
void UI_UnlockButtonDraw() { unlock(g_button_lock); }
void UI_LockListDraw() { lock(g_list_lock); }
void UI_UnlockListDraw() { unlock(g_list_lock); }

// A wait that timed out holds nothing, so nothing is released for it.
UiDrawLock::UiDrawLock(Which which) : mutex_(which == Button ? &g_button_lock : &g_list_lock)
{
    locked_ = lock(*static_cast<DrawMutex*>(mutex_));
}

UiDrawLock::~UiDrawLock()
{
    if (locked_) unlock(*static_cast<DrawMutex*>(mutex_));
}
