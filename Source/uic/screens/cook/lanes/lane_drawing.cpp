// Painting the lane button: the big lanes' progress ring and disc, the small
// lanes' frame, and what each lane state code shows in them.

#include "control/audio/audio_ao.h"
#include "gui/fonts.h"
#include "params/param_ids.h"
#include "params/product_library.h"
#include "params/record_access.h"
#include "platform/bounded_string.h"
#include "screens/cook/lanes/cook_lane_record.h"
#include "screens/cook/lanes/lane_layout.h"
#include "screens/cook/lanes/lane_products.h"
#include "screens/settings/widgets/busy_spinner.h"
#include "ui/ui_common.h"
#include "screens/cook/cook_images.h"
#include "ui/ui_text.h"
#include "ui/ui_utils.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>

namespace {

// Paints a lane's button from its record and finds out which part of it has to be painted again.
// Each paint flips the blink phase and keeps a summary of what it shows in the record's drawn
// field. The invalidation works out the summary of the next paint with the same picture_of,
// compares the two and marks the whole button, the time's rows or single ring segments. The
// drawing functions, the two tables of shown parts and the rectangle helpers therefore describe
// the same picture and have to be changed together. Both entry points hold the GUI lock while they
// use the record.
constexpr std::uint16_t kTextPreheat = 428;
constexpr std::uint16_t kTextPreheatShort = 776;  // the small lanes'
constexpr std::uint16_t kTextCooking = 770;
constexpr std::uint16_t kTextHiTemp = 771;
constexpr std::uint16_t kTextLowTemp = 772;
constexpr std::uint16_t kTextShake = 773;
constexpr std::uint16_t kTextRemove = 774;
constexpr std::uint16_t kTextHoldExpired = 775;

// The colours have blue in the high byte and red in the low one, so 0x0000FF is red and 0x00FFFF,
// green with red, is yellow.
constexpr GUI_COLOR kYellow = 0x00FFFF;
constexpr GUI_COLOR kRed = 0x0000FF;
constexpr GUI_COLOR kDarkGreen = 0x008000;
constexpr GUI_COLOR kOrange = 0x00A5FF;
constexpr GUI_COLOR kGrey = 0x808080;

constexpr std::int32_t kFillPercent = 0;
// Lights the complete ring whatever the percentage is; other fill modes go by the percentage.
constexpr std::int32_t kFillAll = 2;
constexpr std::int32_t kPercentMax = 100;
constexpr std::uint8_t kLanguageSwedish = 6;

constexpr int kDiscMargin = 4;
constexpr int kSmallWidth = 75;
constexpr int kSmallHeight = 70;
constexpr int kSmallRadius = 10;
constexpr GUI_RECT kSmallBox{5, 10, 70, 60};
constexpr int kIconX = 5;
constexpr int kIconY = 5;
constexpr int kIconScaleX = 932;
constexpr int kIconScaleY = 853;

// The geometry and fonts of one big lane size.
struct BigLane {
    int size;
    int centre;
    int disc;
    GUI_RECT box;  // text box B
    std::int32_t polygon_set;
    const GUI_FONT* low_hi;        // "LOW TEMP" / "HI TEMP" alone (codes 1, 2, 13, 14)
    const GUI_FONT* cooking_top;   // the top line of codes 3..7
    const GUI_FONT* time;          // the time under it
    const GUI_FONT* time_alone;    // codes 3, 4, 6 show only the time (nullptr: with "COOKING")
    const GUI_FONT* shout;         // "SHAKE", "REMOVE"
    const GUI_FONT* start_first;   // "START" in language 0
    const GUI_FONT* start_other;   // in the other languages
    const GUI_FONT* expired;       // "HOLD\nEXPIRED"
    const GUI_BITMAP* tick_plain;  // the tick on a white disc
};

// Without a font for the time alone, the narrow lanes show the cooking word above the time in the
// ready and cooking states, where the wide ones show just the time.
const BigLane kNarrow{150, 75, 53, {32, 50, 118, 100}, 1, &GUI_Font20, &GUI_Font20, &GUI_Font30, nullptr,
                      &GUI_Font24, &GUI_Font30, &GUI_Font24, &GUI_Font20, &bmLaneTickGreen};
const BigLane kWide{200, 100, 69, {50, 70, 150, 130}, 0, &GUI_Font24, &GUI_Font24, &GUI_Font30, &GUI_Font40,
                    &GUI_Font30, &GUI_Font38, &GUI_Font30, &GUI_Font24, &bmLaneTickRed};

// Set when the long-press mark is first painted, so that the repaints which follow stay silent
// until the mark is cleared.
std::atomic<std::uint8_t> g_long_press_mark{0};

// The text in the largest font up to `font` that fits the box; a text that
// fits on one line in no font is broken at its first blank (translations
// are longer than the English words).
void fitted(const char* s, const GUI_RECT& r, const GUI_FONT* font, GUI_COLOR colour, int align)
{
    // Both edges belong to the rectangle: 32 to 118 gives 87 pixels.
    const int width = r.x1 - r.x0 + 1;
    const GUI_FONT* f = UI_FontToFit(s, width, font);
    GUI_SetFont(f);
    // Declared outside the condition, because s may point at it until the text is drawn at the
    // end.
    char lines[64];
    // Still too wide means that even the font chosen by the fit was not small enough. A text that
    // brings its own line break is left as it is.
    if (GUI_GetStringDistX(s) > width && std::strchr(s, '\n') == nullptr) {
        copy_cut_utf8(lines, sizeof lines, s);
        if (char* blank = std::strchr(lines, ' '); blank != nullptr) {
            *blank = '\n';
            s = lines;
            // The broken text has shorter lines, so the fit is repeated and may find a larger font
            // than the one for the single line.
            GUI_SetFont(UI_FontToFit(s, width, font));
        }
    }
    GUI_SetColor(colour);
    GUI_DispStringInRect(s, &r, align);
}

void text(std::uint16_t id, const GUI_RECT& r, const GUI_FONT* font, GUI_COLOR colour, int align)
{
    fitted(UI_GetText(id), r, font, colour, align);
}

void time_text(const CookLane& l, const GUI_RECT& r, const GUI_FONT* font, GUI_COLOR colour, int align)
{
    char buffer[12];
    gCook_FormatLaneTime(l.remaining_seconds, buffer, sizeof buffer);
    // The small lane's box is narrower than "00:00" in its 26-pixel font.
    GUI_SetFont(UI_FontToFit(buffer, r.x1 - r.x0 + 1, font));
    GUI_SetColor(colour);
    GUI_DispStringInRect(buffer, &r, align);
}

void bitmap_centred(const GUI_BITMAP& bm, int cx, int cy) { GUI_DrawBitmap(&bm, cx - bm.XSize / 2, cy - bm.YSize / 2); }

// A filled circle of radius r with an edge of 2 pixels.
void disc(int cx, int cy, int r, GUI_COLOR edge, GUI_COLOR inside)
{
    // The edge is what remains of the larger circle once the smaller one is painted over it. With
    // two equal colours the result is a plain disc.
    GUI_SetColor(edge);
    GUI_FillCircle(cx, cy, r);
    GUI_SetColor(inside);
    GUI_FillCircle(cx, cy, r - 2);
}

void white_disc(int cx, int cy, int r) { disc(cx, cy, r, GUI_BLACK, GUI_WHITE); }
void green_disc(int cx, int cy, int r) { disc(cx, cy, r, kDarkGreen, kDarkGreen); }
// The lane's key: green while pressed, white otherwise.
void key_disc(int centre, int r, bool pressed)
{
    if (pressed) {
        green_disc(centre, centre, r);
    } else {
        white_disc(centre, centre, r);
    }
}

void ring(CookLane& l, const BigLane& b, GUI_COLOR colour, std::int32_t percent, std::int32_t fill)
{
    // The ring's geometry and colour are kept in the lane's record, and the drawing works from
    // these copies.
    l.ring = LaneRing{b.centre, b.centre, b.polygon_set};
    l.ring_colour = LaneRingColour{colour, percent, fill};
    gCook_DrawProgressSegments(l.ring, l.ring_colour);
}

std::int32_t progress(std::uint32_t place) { return gCook_GetLaneProgressPercent(place); }

// Paints from the back to the front: ring, then disc, then word, time or picture. Another order
// would cover the text, which is drawn without a background of its own. A state without a case
// paints nothing, not even the ring.
void draw_big(std::uint32_t place, CookLane& l, const BigLane& b, bool pressed, std::uint8_t language)
{
    // The texts centred in the button stay inside the ring's disc.
    const int c = b.centre;
    // For the narrow lane this is 53 - 4 = 49, which gives a square from 26 to 124 around the
    // centre 75.
    const int inside = b.disc - kDiscMargin;
    const GUI_RECT a{c - inside, c - inside, c + inside, c + inside};
    const bool blink = l.blink_phase != 0;
    switch (l.lane_state) {
    case LANE_PREHEAT:
    case LANE_HOLD_PREHEAT:
        ring(l, b, kYellow, static_cast<std::int32_t>(l.preheat_percent), kFillPercent);
        text(kTextPreheat, a, &GUI_Font24, GUI_BLACK, GUI_TA_CENTER);
        break;
    case LANE_PREHEAT_LOW_ALARM:
    case LANE_HOLD_LOW_ALARM:
        ring(l, b, kYellow, static_cast<std::int32_t>(l.preheat_percent), kFillPercent);
        text(kTextLowTemp, a, b.low_hi, GUI_BLACK, GUI_TA_CENTER);
        break;
    case LANE_HI_TEMP:
    case LANE_HOLD_HI_TEMP:
        ring(l, b, kRed, kPercentMax, kFillAll);
        text(kTextHiTemp, a, b.low_hi, kRed, GUI_TA_CENTER);
        break;
    case LANE_READY:
    case LANE_COOKING_CANCELLABLE:
    case LANE_COOKING:
        ring(l, b, kRed, progress(place), kFillPercent);
        white_disc(c, c, b.disc);
        if (b.time_alone != nullptr) {
            time_text(l, a, b.time_alone, GUI_BLACK, GUI_TA_CENTER);
        } else {
            // Swedish gets a smaller starting font for the cooking word than the other languages.
            const GUI_FONT* top = language == kLanguageSwedish ? &GUI_Font16 : b.cooking_top;
            text(kTextCooking, b.box, top, GUI_BLACK, GUI_TA_HCENTER | GUI_TA_TOP);
            time_text(l, b.box, b.time, GUI_BLACK, GUI_TA_HCENTER | GUI_TA_BOTTOM);
        }
        break;
    case LANE_COOKING_LOW_CANCELLABLE:
    case LANE_COOKING_LOW:
        ring(l, b, kRed, progress(place), kFillPercent);
        // With low temperature the word and the time share the box on wide lanes too, so time_rect
        // must not treat these states as time alone.
        text(kTextLowTemp, b.box, b.cooking_top, GUI_BLACK, GUI_TA_HCENTER | GUI_TA_TOP);
        time_text(l, b.box, b.time, GUI_BLACK, GUI_TA_HCENTER | GUI_TA_BOTTOM);
        break;
    case LANE_SHAKE_CANCELLABLE:
    case LANE_SHAKE:
        ring(l, b, kRed, progress(place), kFillPercent);
        key_disc(c, b.disc, pressed);
        // The word and the picture take turns, as each paint arrives with the other phase.
        if (blink) {
            text(kTextShake, a, b.shout, pressed ? GUI_WHITE : GUI_BLACK, GUI_TA_CENTER);
        } else {
            bitmap_centred(pressed ? bmLaneShakePressed : bmLaneShake, c, c);
        }
        break;
    case LANE_DONE:
        // Here the phase changes the whole face: a red ring with the word, then a green ring with
        // the tick. A partial repaint would not do for it.
        if (blink) {
            ring(l, b, kRed, kPercentMax, kFillAll);
            if (pressed) {
                disc(c, c, b.disc, kRed, kRed);
            } else {
                white_disc(c, c, b.disc);
            }
            text(kTextRemove, a, b.shout, pressed ? GUI_WHITE : kRed, GUI_TA_CENTER);
        } else {
            ring(l, b, kDarkGreen, kPercentMax, kFillAll);
            if (pressed) {
                green_disc(c, c, b.disc);
                bitmap_centred(bmLaneTickWhite, c, c);
            } else {
                white_disc(c, c, b.disc);
                bitmap_centred(*b.tick_plain, c, c);
            }
        }
        break;
    case LANE_HOLD:
        ring(l, b, kDarkGreen, kPercentMax, kFillAll);
        key_disc(c, b.disc, pressed);
        // Language 0 starts from a larger font than the others, and the fit may still reduce
        // either.
        text(UI_TEXT_START, a, language == 0 ? b.start_first : b.start_other, pressed ? GUI_WHITE : GUI_BLACK,
             GUI_TA_CENTER);
        break;
    case LANE_HOLD_EXPIRED:
        ring(l, b, kDarkGreen, kPercentMax, kFillAll);
        key_disc(c, b.disc, pressed);
        if (blink) {
            text(kTextHoldExpired, a, b.expired, pressed ? GUI_WHITE : GUI_BLACK, GUI_TA_CENTER);
        } else {
            bitmap_centred(pressed ? bmLaneTickWhite : *b.tick_plain, c, c);
        }
        break;
    default:
        break;
    }
}

void small_frame(GUI_COLOR colour)
{
    GUI_SetColor(colour);
    GUI_DrawRoundedRect(0, 0, kSmallWidth, kSmallHeight, kSmallRadius);
}

void product_icon(std::uint32_t place)
{
    const std::int32_t product = gCook_GetLaneProduct(place);
    // A lane without a valid product shows its frame with nothing inside.
    if (product < 0 || product >= static_cast<std::int32_t>(PLIB_PRODUCT_COUNT)) return;
    GUI_DrawStreamedBitmapEx(PLIB_productIconDataGet(static_cast<std::uint8_t>(product)), PLIB_ICON_IMAGE_BYTES, kIconX,
                             kIconY, kIconScaleX, kIconScaleY);
}

// While a long press is held on the lane its mark replaces the icon; the
// first time it shows, the key clicks.
bool long_press_shown(std::uint32_t place)
{
    if (gCommon_IsLongPress() == 0 || gLaneProducts_GetLongPressLane() != place) return false;
    // exchange returns the former value, so the first paint of the mark beeps and later ones find
    // it set. The lane is tested before, so other lanes don't use up the click.
    if (g_long_press_mark.exchange(1) == 0) AUDIO_keyBeep(AUDIO_getAO(), 1);
    return true;
}

void draw_small(std::uint32_t place, CookLane& l, bool pressed)
{
    // The red frame answers a press. The temperature states below pass plain grey instead and so
    // don't show one.
    const GUI_COLOR frame = pressed ? kRed : kGrey;
    const bool blink = l.blink_phase != 0;
    const int cx = kSmallWidth / 2;
    const int cy = kSmallHeight / 2;
    switch (l.lane_state) {
    case LANE_PREHEAT:
    case LANE_HOLD_PREHEAT:
        small_frame(kGrey);
        text(kTextPreheatShort, kSmallBox, &GUI_Font16, kOrange, GUI_TA_CENTER);
        break;
    case LANE_PREHEAT_LOW_ALARM:
    case LANE_HOLD_LOW_ALARM:
        small_frame(kGrey);
        text(kTextLowTemp, kSmallBox, &GUI_Font14, kRed, GUI_TA_CENTER);
        break;
    case LANE_HI_TEMP:
    case LANE_HOLD_HI_TEMP:
        small_frame(kGrey);
        text(kTextHiTemp, kSmallBox, &GUI_Font16, kRed, GUI_TA_CENTER);
        break;
    case LANE_READY:
    case LANE_DONE:
    case LANE_HOLD:
        small_frame(frame);
        // The mark can replace the icon in these three states; while cooking, the icon stays even
        // during a long press.
        if (long_press_shown(place)) {
            bitmap_centred(bmLaneLongPress, cx, cy);
        } else {
            product_icon(place);
        }
        break;
    case LANE_COOKING_CANCELLABLE:
    case LANE_COOKING:
        small_frame(frame);
        product_icon(place);
        break;
    case LANE_COOKING_LOW_CANCELLABLE:
    case LANE_COOKING_LOW:
        // Low temperature during a cook replaces the product icon with the word and the time, the
        // one small picture that shows a countdown.
        small_frame(kGrey);
        text(kTextLowTemp, kSmallBox, &GUI_Font14, GUI_BLACK, GUI_TA_HCENTER | GUI_TA_TOP);
        time_text(l, kSmallBox, &GUI_Font26, GUI_BLACK, GUI_TA_HCENTER | GUI_TA_BOTTOM);
        break;
    case LANE_SHAKE_CANCELLABLE:
    case LANE_SHAKE:
        small_frame(frame);
        if (blink) {
            text(kTextShake, kSmallBox, &GUI_Font22, kRed, GUI_TA_CENTER);
        } else {
            bitmap_centred(bmLaneShake, cx, cy);
        }
        break;
    case LANE_HOLD_EXPIRED:
        small_frame(frame);
        if (blink) {
            text(kTextHoldExpired, kSmallBox, &GUI_Font16, kRed, GUI_TA_CENTER);
        } else {
            bitmap_centred(bmLaneTickRed, cx, cy);
        }
        break;
    default:
        break;
    }
}

// What a lane's picture shows besides its state, per state code, big and
// small: the time, the ring lit by the cook's progress or by the preheat,
// the blink phase, the product's icon and the long-press mark.
constexpr std::uint8_t kShowsTime = 1U << 0;
constexpr std::uint8_t kShowsProgress = 1U << 1;
constexpr std::uint8_t kShowsPreheat = 1U << 2;
constexpr std::uint8_t kShowsBlink = 1U << 3;
constexpr std::uint8_t kShowsProduct = 1U << 4;
constexpr std::uint8_t kShowsLongPress = 1U << 5;
constexpr std::uint8_t kCookShows = kShowsTime | kShowsProgress;
// Indexed by the state code and bound to draw_big: a missing bit means that a change on the screen
// is not noticed, a surplus bit causes needless repaints. The shake states, for instance, carry
// progress for the ring and blink for the word that alternates with the picture.
constexpr std::array<std::uint8_t, LANE_STATE_CODES> kBigShows = {
    kShowsPreheat, kShowsPreheat, 0, kCookShows, kCookShows, kCookShows, kCookShows, kCookShows,
    kShowsProgress | kShowsBlink, kShowsProgress | kShowsBlink, kShowsBlink, 0, kShowsPreheat, kShowsPreheat, 0,
    kShowsBlink, 0};
constexpr std::uint8_t kIconShows = kShowsProduct | kShowsLongPress;
// The same for draw_small, which has no ring; hence no entry has a progress or preheat bit.
constexpr std::array<std::uint8_t, LANE_STATE_CODES> kSmallShows = {
    0, 0, 0, kIconShows, kShowsProduct, kShowsTime, kShowsProduct, kShowsTime, kShowsBlink, kShowsBlink, kIconShows,
    kIconShows, 0, 0, 0, kShowsBlink, 0};

bool narrow_lanes()
{
    const LaneFamily f = gCook_LaneFamily(gLaneProducts_GetLaneLayout());
    return f == LaneFamily::four_baskets || f == LaneFamily::three_baskets;
}

// Summarises what a paint would show. Parts that the state doesn't show keep their default values,
// so a change in them doesn't make two pictures differ. The blink phase is a parameter, because
// the paint passes the current phase and the invalidation the coming one.
LanePicture picture_of(std::uint32_t place, const CookLane& l, std::uint8_t pressed, std::uint8_t blink)
{
    LanePicture p;
    p.valid = true;
    p.state = l.lane_state;
    p.small = l.small;
    p.narrow = narrow_lanes() ? 1 : 0;
    p.pressed = pressed;
    p.language = UI_GetLanguage();
    // An unknown code has no entry in the tables, so the lookup must not be reached.
    if (l.lane_state >= LANE_STATE_CODES) return p;
    const std::uint8_t shows = (l.small != 0 ? kSmallShows : kBigShows)[l.lane_state];
    // Times below zero count as 0, so a counter that runs on below zero gives no new picture.
    if ((shows & kShowsTime) != 0) p.seconds = std::max<std::int32_t>(l.remaining_seconds, 0);
    // Compared in segments and not in percent: a step that lights no further segment needs no
    // repaint.
    if ((shows & kShowsProgress) != 0) p.lit = gCook_RingLitSegments(progress(place));
    if ((shows & kShowsPreheat) != 0) p.lit = gCook_RingLitSegments(static_cast<std::int32_t>(l.preheat_percent));
    if ((shows & kShowsBlink) != 0) p.blink = blink;
    if ((shows & kShowsProduct) != 0) p.product = gCook_GetLaneProduct(place);
    if ((shows & kShowsLongPress) != 0)
        p.long_press = gCommon_IsLongPress() != 0 && gLaneProducts_GetLongPressLane() == place ? 1 : 0;
    return p;
}

// The rows a big lane's time takes (button coordinates): centred alone in
// the disc, or at the bottom of the box under the state's word. A font
// chosen smaller to fit stays inside the rows of the nominal one.
GUI_RECT time_rect(const CookLane& l, const BigLane& b)
{
    constexpr int kInkMargin = 4;
    // Must match the choice in draw_big: the font for the time alone counts in the ready and the
    // two normal cooking states, not in those with low temperature.
    const bool alone = b.time_alone != nullptr &&
                       (l.lane_state == LANE_READY || l.lane_state == LANE_COOKING_CANCELLABLE || l.lane_state == LANE_COOKING);
    if (!alone) {
        const int height = GUI_GetYSizeOfFont(b.time);
        // With a font 30 rows high in the wide box, the top row is 130 + 1 - 30 - 4 = 97. The
        // maximum keeps a tall font from reaching above the box.
        return GUI_RECT{b.box.x0, std::max(b.box.y0, b.box.y1 + 1 - height - kInkMargin), b.box.x1, b.box.y1};
    }
    const int inside = b.disc - kDiscMargin;
    const GUI_RECT a{b.centre - inside, b.centre - inside, b.centre + inside, b.centre + inside};
    const int height = GUI_GetYSizeOfFont(b.time_alone);
    // In the wide lane the square runs from 35 to 165, which is 131 rows. A font 40 rows high
    // starts at 35 + 45 = 80, and with the margin rows 76 to 123 are repainted.
    const int top = a.y0 + (a.y1 - a.y0 + 1 - height) / 2;
    return GUI_RECT{a.x0, std::max(a.y0, top - kInkMargin), a.x1, std::min(a.y1, top + height - 1 + kInkMargin)};
}

// The box of a ring segment (button coordinates), with its outline's width.
GUI_RECT segment_rect(const BigLane& b, int segment)
{
    // Takes the same polygon set as gCook_DrawProgressSegments; with the other set the wrong area
    // would be repainted.
    const GUI_POINT* bar = b.polygon_set == 1 ? gBusySpinner_GetFramePolygonA(segment) : gBusySpinner_GetFramePolygonB(segment);
    GUI_RECT r{bar[0].x, bar[0].y, bar[0].x, bar[0].y};
    for (int i = 1; i < kBusySpinnerPoints; ++i) {
        r.x0 = std::min<int>(r.x0, bar[i].x);
        r.y0 = std::min<int>(r.y0, bar[i].y);
        r.x1 = std::max<int>(r.x1, bar[i].x);
        r.y1 = std::max<int>(r.y1, bar[i].y);
    }
    constexpr int kPenMargin = 2;
    // The polygon's points count from the centre of the ring, so the centre is added to get button
    // coordinates.
    return GUI_RECT{r.x0 + b.centre - kPenMargin, r.y0 + b.centre - kPenMargin, r.x1 + b.centre + kPenMargin,
                    r.y1 + b.centre + kPenMargin};
}

}  // namespace

int gCook_RingLitSegments(std::int32_t percent)
{
    const std::int32_t p = std::clamp<std::int32_t>(percent, 0, kPercentMax);
    // At least one segment is lit, even at 0 percent, since 1 is added after the rounding down. At
    // 100 percent that sum is one too many, and the minimum brings it back to the full ring.
    return std::min(LANE_RING_SEGMENTS, static_cast<int>(p * LANE_RING_SEGMENTS / kPercentMax + 1));
}

void gCook_DrawProgressSegments(const LaneRing& ring, const LaneRingColour& colour)
{
    // The percentage is ignored when the whole ring is to be lit.
    const int lit = colour.fill_mode == kFillAll ? LANE_RING_SEGMENTS : gCook_RingLitSegments(colour.percent);
    for (int s = 0; s < LANE_RING_SEGMENTS; ++s) {
        const GUI_POINT* bar = ring.polygon_set == 1 ? gBusySpinner_GetFramePolygonA(s) : gBusySpinner_GetFramePolygonB(s);
        if (s < lit) {
            GUI_SetColor(colour.colour);
            GUI_FillPolygon(bar, kBusySpinnerPoints, ring.cx, ring.cy);
        } else {
            // An unlit bar gets its outline alone. Its inside is not painted, so this doesn't
            // erase a bar that was filled before.
            GUI_SetColor(GUI_BLACK);
            GUI_DrawPolygon(bar, kBusySpinnerPoints, ring.cx, ring.cy);
        }
    }
}

void gCook_DrawLaneButton(std::uint32_t place, std::uint8_t pressed)
{
    if (!cook_place_valid(place)) return;
    // Taken before the record is touched, so the phase, the summary and the drawing belong
    // together.
    GUI_ScopedLock lock;
    CookLane& l = cook_lane(place);
    // The blinking is driven by the paints themselves, so a repaint for another reason turns the
    // phase as well.
    l.blink_phase ^= 1;
    // Recorded with the phase just flipped, which is the one the drawing below uses. The next
    // invalidation compares against it.
    l.drawn = picture_of(place, l, pressed, l.blink_phase);
    const std::uint8_t language = UI_GetLanguage();
    // Lives until the function returns, so the early return for small lanes is covered as well.
    const UiSavedDrawState saved;
    GUI_SetTextMode(GUI_TM_TRANS);
    if (l.small != 0) {
        draw_small(place, l, pressed != 0);
        return;
    }
    draw_big(place, l, narrow_lanes() ? kNarrow : kWide, pressed != 0, language);
}

void cook_invalidate_lane_changes(std::uint32_t place)
{
    if (!cook_place_valid(place)) return;
    GUI_ScopedLock lock;
    const UiLaneButtonState* button = UI_GetLaneButton(place);
    // A lane without a widget has nothing on the screen to invalidate.
    if (button == nullptr || button->widget == 0) return;
    const WM_HWIN w = button->widget;
    CookLane& l = cook_lane(place);
    // The next paint flips the blink phase.
    const LanePicture next = picture_of(place, l, gLaneProducts_IsPressed(place), l.blink_phase ^ 1);
    // Without a valid summary there is nothing to compare with, and a hidden lane is repainted as
    // a whole too.
    if (!l.drawn.valid || gLaneProducts_IsLaneHidden(place) != 0) {
        WM_InvalidateWindow(w);
        return;
    }
    // A blinking state doesn't end here, because its coming phase differs from the one drawn; this
    // keeps it alternating from call to call.
    if (next == l.drawn) return;
    LanePicture rest = next;
    // The time and the ring are taken from the last paint. If the pictures still differ, something
    // else has changed, such as the state, the press or the blink phase, and the whole button is
    // needed. Small lanes are not split into parts.
    rest.seconds = l.drawn.seconds;
    rest.lit = l.drawn.lit;
    if (l.small != 0 || rest != l.drawn) {
        WM_InvalidateWindow(w);
        return;
    }
    const BigLane& b = next.narrow != 0 ? kNarrow : kWide;
    if (next.seconds != l.drawn.seconds) {
        const GUI_RECT r = time_rect(l, b);
        WM_InvalidateRect(w, &r);
    }
    // Just the segments between the old and the new count change: from 5 to 7 lit these are 5 and
    // 6. The minimum and maximum make it work for a shrinking ring too.
    for (int s = std::min(next.lit, l.drawn.lit); s < std::max(next.lit, l.drawn.lit); ++s) {
        const GUI_RECT r = segment_rect(b, s);
        WM_InvalidateRect(w, &r);
    }
}

std::uint8_t gCook_GetLongPressMark() { return g_long_press_mark.load(); }

// After this the next long-press mark that is painted beeps again.
void gCook_ClearLongPressMark() { g_long_press_mark.store(0); }
