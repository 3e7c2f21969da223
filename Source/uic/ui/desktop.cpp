// The desktop window: its two layouts (the active home screen's and the plain
// one), the status strip, the heat indicators, the status letters and the
// cooks-remaining counter, and the UI start-up.

#include "ui/desktop.h"

#include "control/clock/clock_ao.h"
#include "control/vat/vat_manager.h"
#include "gui/fonts.h"
#include "params/param_ids.h"
#include "params/product_library.h"
#include "params/record_access.h"
#include "platform/bounded_string.h"
#include "platform/rtc.h"
#include "screens/cook/lanes/cook_lanes.h"
#include "screens/cook/cook_screen.h"
#include "screens/cook/vat_views/cook_vat_views.h"
#include "screens/cook/lanes/lane_config.h"
#include "screens/cook/lanes/lane_layout.h"
#include "screens/cook/lanes/lane_products.h"
#include "screens/cook/recipes/recipe_groups.h"
#include "screens/settings/manager/screen_saver.h"
#include "screens/settings/startup/startup_screen.h"
#include "screens/settings/widgets/time_of_day.h"
#include "ui/element_kinds.h"
#include "ui/gui_app.h"
#include "ui/header_bar.h"
#include "ui/screen_router.h"
#include "ui/ui_images.h"
#include "ui/ui_text.h"
#include "ui/ui_utils.h"

#include <array>
#include <cstdio>
#include <string_view>

namespace {

// Paints the window behind the screens and keeps the state it shows. Setters change hidden flags,
// texts and colours and mark areas invalid; the paint callback then picks a layout from the
// current screen and the vat states, draws it and puts the date and time on top. The two layouts
// have parallel element tables and flag arrays, so a shared icon is switched in both together. At
// start-up UI_InitDisplay repairs the language settings and clears the display, and
// UI_StartDesktop installs the callback and brings up the home screen.
constexpr std::uint16_t kTextCrewMode = 81;
// Colours are written blue, green, red from the high byte down, so 0x0000FF below is red and
// 0x00FFFF yellow.
constexpr GUI_COLOR kBlueGrey = 0x734218;
constexpr GUI_COLOR kCooksGreen = 0x00FF00;
constexpr GUI_COLOR kCooksYellow = 0x00FFFF;
constexpr GUI_COLOR kCooksRed = 0x0000FF;
// Counts 0 to 2 are drawn red, 3 to 5 yellow, and from 6 on a green plus sign replaces the number.
constexpr std::uint32_t kCooksWarning = 3;
constexpr std::uint32_t kCooksPlenty = 6;
constexpr std::uint32_t kPromptTypeCooks = 2;
// Exclusive limit: language numbers 0 to 9 are accepted.
constexpr std::uint32_t kMaxLanguage = 10;
constexpr std::uint32_t kFallbackLanguage = 3;

constexpr GUI_RECT kDateArea{590, -5, 740, 40};
// The text is centred in this rectangle, so the negative left edge only shifts the centre: (-35 +
// 290) / 2 puts it near x = 127.
constexpr GUI_RECT kTimeArea{-35, -5, 290, 40};
constexpr GUI_RECT kLeftHeatArea{0, 123, 30, 148};
constexpr GUI_RECT kRightHeatArea{765, 123, 795, 148};
constexpr GUI_RECT kStatusArea{760, 0, 800, 30};
constexpr GUI_RECT kDemoArea{740, 0, 780, 30};
constexpr GUI_RECT kCooksArea{700, 0, 800, 30};

// ---- the background, unpacked once ----------------------------------------------
std::array<std::uint8_t, static_cast<std::size_t>(GUI_XSIZE) * GUI_YSIZE * 2> g_background_pixels{};
GUI_BITMAP g_background{};
// Set only by a successful unpack in UI_DesktopBackground.
bool g_background_ready = false;

const GUI_BITMAP* background_cb(const UiCallbackBitmapDesc*, int, int) { return UI_DesktopBackground(); }

// ---- strip texts ---------------------------------------------------------------------
char g_title[PLIB_GROUP_NAME_SIZE + 1] = "";
char g_date[16] = "";
char g_time[16] = "";
char g_cooks[4] = "";
GUI_COLOR g_cooks_colour = kCooksGreen;
const GUI_BITMAP* g_cooks_image = &bmCooksPlenty;
int g_cooks_offset = 2;

// Declared ahead because the descriptor needs the callback and the callback changes the
// descriptor's font.
const char* title_text(std::uintptr_t, std::uintptr_t);
UiTextDesc g_title_desc{250, 30, &GUI_Font24, nullptr, title_text, 0, GUI_WHITE, GUI_TA_CENTER};

// A group name too long for the strip is drawn smaller.
const char* title_text(std::uintptr_t, std::uintptr_t)
{
    const char* s = UI_DesktopTitleText();
    // The fit starts from the large font on each call, so a short name that follows a long one
    // gets its full size back.
    g_title_desc.font = UI_FontToFit(s, g_title_desc.width, &GUI_Font24);
    return s;
}
const char* cooks_text(std::uintptr_t, std::uintptr_t) { return g_cooks; }
const GUI_BITMAP* cooks_image_cb(const UiCallbackBitmapDesc*, int, int) { return g_cooks_image; }

constexpr UiCallbackBitmapDesc kBackground{0, background_cb};
constexpr UiBitmapDesc kHeatIndicator{0, &bmHeatIndicator};
constexpr UiBitmapDesc kStatusLetter{0, &bmStatusPanOut};
constexpr UiTextDesc kDemoLetter{30, 30, &GUI_Font24, "D", nullptr, 0, GUI_WHITE, GUI_TA_CENTER};
constexpr UiCallbackBitmapDesc kCooksImage{0, cooks_image_cb};
// Not const: UI_UpdateCooksRemainingIndicator rewrites the colour.
UiTextDesc g_cooks_number{20, 20, &GUI_Font16, nullptr, cooks_text, 0, kCooksGreen, GUI_TA_CENTER};

// These values index both the element table and the hidden flags of a layout. A new element needs
// the same position in the enum, the table and the start flags, and a new count in the layout.
enum ActiveElement : std::uint32_t { A_BG, A_HEAT_LEFT, A_HEAT_RIGHT, A_STATUS, A_DEMO, A_TITLE, A_COOKS_IMAGE, A_COOKS };
enum PlainElement : std::uint32_t { P_BG, P_STATUS, P_DEMO, P_COOKS_IMAGE, P_COOKS };

// The plain layout is the active one without the heat indicators and the title.
constexpr UiElement kBackgroundElement{UI_ELEM_CALLBACK_BITMAP, 0, 0, &kBackground};
constexpr UiElement kStatusElement{UI_ELEM_BITMAP, 760, 0, &kStatusLetter};
constexpr UiElement kDemoElement{UI_ELEM_TEXT, 740, 0, &kDemoLetter};
constexpr UiElement kCooksImageElement{UI_ELEM_CALLBACK_BITMAP, 716, 2, &kCooksImage};
constexpr UiElement kCooksElement{UI_ELEM_CALLBACK_TEXT, 719, 2, &g_cooks_number};
// Not const, because the counter's y changes with what it shows.
std::array<UiElement, 8> g_active_elements{{
    kBackgroundElement,
    {UI_ELEM_BITMAP, 0, 123, &kHeatIndicator},
    {UI_ELEM_BITMAP, 765, 123, &kHeatIndicator},
    kStatusElement,
    kDemoElement,
    {UI_ELEM_CALLBACK_TEXT, 300, 0, &g_title_desc},
    kCooksImageElement,
    kCooksElement,
}};
std::array<UiElement, 5> g_plain_elements{{kBackgroundElement, kStatusElement, kDemoElement, kCooksImageElement,
                                            kCooksElement}};
// 1 hides an element and 0 shows it: at the start only the background and, here, the title are
// visible.
constexpr std::array<std::uint32_t, 8> kActiveHiddenStart = {0, 1, 1, 1, 1, 0, 1, 1};
constexpr std::array<std::uint32_t, 5> kPlainHiddenStart = {0, 1, 1, 1, 1};
std::array<std::uint32_t, 8> g_active_hidden = kActiveHiddenStart;
std::array<std::uint32_t, 5> g_plain_hidden = kPlainHiddenStart;
UiScreenLayout g_active{SCREEN_HOME, 8, g_active_elements.data(), nullptr, g_active_hidden.data()};
UiScreenLayout g_plain{SCREEN_HOME, 5, g_plain_elements.data(), nullptr, g_plain_hidden.data()};

bool all_views_off()
{
    // An unsplit vat is judged by view 0 alone. One view in another state is enough for the active
    // layout.
    const std::uint32_t views = gLaneConf_SplitVat() ? VAT_ID_COUNT : 1;
    for (std::uint32_t v = 0; v < views; ++v) {
        if (gCookVATSpecific_GetVATState(v) != ngVAT_PoweredOff) return false;
    }
    return true;
}

void set_pair(std::uint32_t active, std::uint32_t plain, std::uint32_t hidden)
{
    // Both layouts get the flag whichever is on display, so an icon keeps its state when
    // paint_desktop changes layout.
    g_active_hidden[active] = hidden;
    g_plain_hidden[plain] = hidden;
}

// A status-line icon of both layouts shown or hidden; nothing when it already is.
void icon_set(std::uint32_t active, std::uint32_t plain, const GUI_RECT& area, std::uint32_t hidden)
{
    GUI_ScopedLock lock;
    // Testing the active layout's flag is enough, since set_pair keeps the two alike. The early
    // return spares a redraw when a caller repeats the same state.
    if ((g_active_hidden[active] != 0) == (hidden != 0)) return;
    set_pair(active, plain, hidden);
    WM_InvalidateArea(&area);
}

// The heat indicator of a vat; a full vat has only the left one.
void heat_indicator_set(std::uint8_t vat, std::uint32_t hidden)
{
    GUI_ScopedLock lock;
    // Split, vat 0 is the left indicator, vat 1 the right, and other numbers change neither flag.
    // Unsplit, whatever the vat number, the left one follows the call and the right one is forced
    // off, which also clears a flag left from a split setup.
    if (gLaneConf_SplitVat()) {
        if (vat == 0) g_active_hidden[A_HEAT_LEFT] = hidden;
        if (vat == 1) g_active_hidden[A_HEAT_RIGHT] = hidden;
    } else {
        g_active_hidden[A_HEAT_LEFT] = hidden;
        g_active_hidden[A_HEAT_RIGHT] = 1;
    }
    WM_InvalidateArea(&kLeftHeatArea);
    WM_InvalidateArea(&kRightHeatArea);
}

void format_date_time()
{
    // The year counts from 2000. Day 8, month 3, year 25 gives 08-03-2025 with format 0 and
    // 03-08-2025 with format 1.
    const ClockRecord now = RTC_now();
    const std::uint32_t format = NVM_paramGetValue(DATE_FORMAT);
    const unsigned year = 2000U + now.year;
    if (format == 0) {
        std::snprintf(g_date, sizeof g_date, "%02u-%02u-%u", static_cast<unsigned>(now.day), static_cast<unsigned>(now.month), year);
    } else if (format == 1) {
        std::snprintf(g_date, sizeof g_date, "%02u-%02u-%u", static_cast<unsigned>(now.month), static_cast<unsigned>(now.day), year);
    } else {
        // Another format value blanks the time along with the date.
        g_date[0] = '\0';
        g_time[0] = '\0';
        return;
    }
    copy_cut(g_time, gInfo_FormatTimeOfDay(rtc_pack_time(now.second, now.minute, now.hour), 0));
}

void draw_strip_texts()
{
    const UiSavedDrawState saved;
    // Transparent mode draws only the strokes, leaving the background visible around them.
    GUI_SetTextMode(GUI_TM_TRANS);
    GUI_SetColor(GUI_WHITE);
    GUI_SetFont(&GUI_Font20);
    GUI_DispStringInRect(g_date, &kDateArea, GUI_TA_CENTER);
    GUI_DispStringInRect(g_time, &kTimeArea, GUI_TA_CENTER);
}

void paint_desktop()
{
    // The home screen has two looks, one with all vat views off and one with a view in use; other
    // screens get the plain layout with a blue-grey band. The menu banner's text colour is set
    // along with each look.
    const bool home = UI_GetCurrentScreen() == SCREEN_HOME;
    const UiSavedDrawState saved;
    if (home && all_views_off()) {
        gCook_SetMenuBannerTextColor(GUI_WHITE);
        UI_DrawLayout(WM_HBKWIN, &g_plain, nullptr);
        GUI_SetColor(kBlueGrey);
        // The band goes first: the black area below starts at row 60 and covers the band's last
        // rows, 60 to 67.
        GUI_FillRect(0, 29, 799, 67);
        GUI_SetColor(GUI_BLACK);
        // The ellipse spans rows 335 to 411 and the rectangle ends at 375, so just its lower part
        // shows and gives the black area a curved bottom edge.
        GUI_FillEllipse(400, 373, 400, 38);
        GUI_FillRect(0, 60, 800, 375);
    } else if (home) {
        gCook_SetMenuBannerTextColor(GUI_BLACK);
        UI_DrawLayout(WM_HBKWIN, &g_active, nullptr);
    } else {
        gCook_SetMenuBannerTextColor(GUI_BLACK);
        UI_DrawLayout(WM_HBKWIN, &g_plain, nullptr);
        GUI_SetColor(kBlueGrey);
        GUI_FillRect(0, 29, 799, 67);
    }
    // A line three pixels wide between the halves of a split vat, drawn after the layout so that
    // the background does not cover it.
    if (home && gLaneConf_SplitVat()) {
        GUI_SetColor(GUI_BLACK);
        GUI_FillRect(399, 75, 401, 370);
    }
    // Formatted again on each paint, so a repaint for whatever reason also brings the clock up to
    // date.
    format_date_time();
    draw_strip_texts();
}

}  // namespace

// ---- start-up ----------------------------------------------------------------------------

int UI_InitDisplay(std::size_t, const void*)
{
    // A bad primary language resets all three settings: a stored 10 gives primary and current 3,
    // secondary 0. The secondary is checked only when the primary is good, and a bad one leaves
    // the primary alone but moves the current language to the fallback.
    if (NVM_paramGetValue(PRIMARY_LANGUAGE) >= kMaxLanguage) {
        NVM_paramSetValue(PRIMARY_LANGUAGE, kFallbackLanguage);
        NVM_paramSetValue(CURRENT_LANGUAGE, kFallbackLanguage);
        NVM_paramSetValue(SECONDARY_LANGUAGE, 0);
    } else if (NVM_paramGetValue(SECONDARY_LANGUAGE) >= kMaxLanguage) {
        NVM_paramSetValue(SECONDARY_LANGUAGE, kFallbackLanguage);
        NVM_paramSetValue(CURRENT_LANGUAGE, kFallbackLanguage);
    }
    UI_LoadLanguage();
    UI_UpdateLanguageToggle();
    GUI_UC_SetEncodeUTF8();
    {
        GUI_ScopedLock lock;
        // Drawing goes to the selected window, so the desktop is selected for the clear and the
        // earlier selection put back.
        const WM_HWIN old = WM_SelectWindow(WM_HBKWIN);
        GUI_SetBkColor(GUI_WHITE);
        GUI_Clear();
        WM_SelectWindow(old);
    }
    UI_InitButtonDrawMutex();
    UI_InitListDrawMutex();
    gStartup_StartRefreshTimer();
    return 0;
}

int UI_StartDesktop()
{
    {
        GUI_ScopedLock lock;
        // The flag applies to windows created from here on, so it has to be set before the header
        // bar and the screens are built. Such windows are painted through a memory device, which
        // avoids flicker.
        WM_SetCreateFlags(WM_CF_MEMDEV);
        WM_SetCallback(WM_HBKWIN, UI_DesktopCb);
        // Forces a first WM_PAINT to the callback just installed.
        WM_InvalidateWindow(WM_HBKWIN);
    }
    UI_HeaderBarCreate();
    gScreenSaver_Init();
    // The home screen draws on the desktop's background: the main window
    // shows what lies under it wherever a screen draws nothing.
    WM_SetHasTrans(UI_GetScreenWindow());
    gLaneConf_LoadVatType();
    gCook_LoadBasketConfig();
    UI_LoadTempDisplayMode();
    gLaneProducts_InitLayout();
    UI_StartHomeScreen();
    WM_InvalidateWindow(UI_GetScreenWindow());
    return -1;
}

void UI_DesktopCb(WM_MESSAGE* msg)
{
    if (msg == nullptr) return;
    // Only painting is handled here; the window manager's default takes the other messages.
    if (msg->MsgId != WM_PAINT) {
        WM_DefaultProc(msg);
        return;
    }
    paint_desktop();
    // The oil-quality button exists on the home screen while the sensor is
    // enabled or its readings are disabled.
    const std::uint32_t oqs = NVM_paramGetValue(OQS_ENABLE);
    const bool want = UI_GetCurrentScreen() == SCREEN_HOME &&
                      ((oqs >= 1 && oqs <= 3) || NVM_paramGetValue(OQS_SENSOR_DAYS) == OQS_SENSOR_DAYS_DISABLED);
    // The window handle doubles as the existence flag, so repeated paints neither create a second
    // button nor delete one that is gone. A changed setting takes effect at the next desktop
    // paint.
    if (want && UI_OqsButtonWindow() == 0) UI_OqsButtonCreate();
    if (!want && UI_OqsButtonWindow() != 0) UI_OqsButtonDelete();
}

const GUI_BITMAP* UI_DesktopBackground()
{
    // A failed unpack leaves the flag false, so the next call tries again; until one succeeds
    // callers get nullptr and the background element draws nothing.
    if (!g_background_ready) g_background_ready = GUI_LZF_Decode(&picBackground, g_background_pixels, &g_background) != 0;
    return g_background_ready ? &g_background : nullptr;
}

// ---- status strip -----------------------------------------------------------------------

void UI_DrawStatusBarDateTime(std::uint8_t no_draw)
{
    GUI_ScopedLock lock;
    WM_InvalidateArea(&kDateArea);
    WM_InvalidateArea(&kTimeArea);
    // Done even when nothing is drawn, so UI_StatusDateText and UI_StatusTimeText return current
    // texts.
    format_date_time();
    if (no_draw == 0) {
        // This can run outside a paint message, so the desktop must be selected by hand and the
        // caller's window restored afterwards.
        const WM_HWIN old = WM_SelectWindow(WM_HBKWIN);
        draw_strip_texts();
        WM_SelectWindow(old);
    }
}

const char* UI_StatusDateText() { return g_date; }
const char* UI_StatusTimeText() { return g_time; }

// The result points into the shared g_title buffer and the next call overwrites it; copy the text
// to keep it.
const char* UI_GetMenuNameText(std::uint32_t group)
{
    if (group == 0) {
        copy_cut_utf8(g_title, sizeof g_title, UI_GetText(UI_TEXT_ALL_RECIPES));
        return g_title;
    }
    const char* name = nullptr;
    NVM_groupFieldGet(0, static_cast<std::uint8_t>(group), &name, UI_GetLanguage());
    // The length is bounded because a name may fill its whole field without a terminator. A name
    // that was not found becomes an empty title.
    const std::string_view text = name != nullptr ? std::string_view(name, strnlen(name, PLIB_GROUP_NAME_SIZE)) : "";
    copy_cut_utf8(g_title, sizeof g_title, text);
    return g_title;
}

const char* UI_DesktopTitleText()
{
    // Vat 1 in the filter state takes precedence over the recipe group. A group number at or
    // beyond the group count falls through to the general title, which group 0 also gets by way of
    // UI_GetMenuNameText.
    if (Get_Current_Vat_Status(1) == VAT_STATE_FILTER) return UI_GetText(kTextCrewMode);
    const std::uint32_t group = gRG_GetActiveGroup();
    if (group < gRG_GetNumGroups()) return UI_GetMenuNameText(group);
    return UI_GetText(UI_TEXT_ALL_RECIPES);
}

void UI_StatusIconShow() { icon_set(A_STATUS, P_STATUS, kStatusArea, 0); }

void UI_StatusIconHide() { icon_set(A_STATUS, P_STATUS, kStatusArea, 1); }

void UI_DemoModeIconShow() { icon_set(A_DEMO, P_DEMO, kDemoArea, 0); }

void UI_DemoModeIconHide() { icon_set(A_DEMO, P_DEMO, kDemoArea, 1); }

void UI_UpdateCooksRemainingIndicator()
{
    GUI_ScopedLock lock;
    const std::uint32_t prompt = NVM_paramGetValue(FILTER_PROMPT_TYPE);
    const bool smart = NVM_paramGetValue(SYS_KT2600_SMART_FILTER_STATE) != 0;
    const bool skipped = NVM_paramGetValue(SKIPPED_FILTER_TYPE) == 1;
    // The display setting is required in either case; on top of it comes prompt type 2, or the
    // smart filter state together with a skipped type of 1.
    const bool shown = NVM_paramGetValue(DISPLAY_COOKS_REMAINING) != 0 && (prompt == kPromptTypeCooks || (smart && skipped));
    set_pair(A_COOKS_IMAGE, P_COOKS_IMAGE, shown ? 0 : 1);
    set_pair(A_COOKS, P_COOKS, shown ? 0 : 1);
    if (shown) {
        const std::uint32_t count = NVM_paramGetValue(COOKS_TO_FILTER_RIGHT);
        g_cooks_offset = 2;
        // Here the stored count is ignored: a count of 7, which would otherwise show a plus sign,
        // shows a red 0.
        if (prompt == kPromptTypeCooks && smart && !skipped) {
            copy_cut(g_cooks, "0");
            g_cooks_colour = kCooksRed;
            g_cooks_image = &bmCooksLow;
        } else if (count < kCooksWarning) {
            // Below the limits above the count is a single digit, so it fits the four-byte buffer.
            std::snprintf(g_cooks, sizeof g_cooks, "%u", static_cast<unsigned>(count));
            g_cooks_colour = kCooksRed;
            g_cooks_image = &bmCooksLow;
        } else if (count < kCooksPlenty) {
            std::snprintf(g_cooks, sizeof g_cooks, "%u", static_cast<unsigned>(count));
            g_cooks_colour = kCooksYellow;
            g_cooks_image = &bmCooksWarning;
        } else {
            copy_cut(g_cooks, "+");
            g_cooks_colour = kCooksGreen;
            g_cooks_image = &bmCooksPlenty;
            g_cooks_offset = 1;
        }
    } else {
        // Only the text is emptied; the colour and image keep their last values behind the hidden
        // flags.
        g_cooks[0] = '\0';
    }
    g_cooks_number.colour = g_cooks_colour;
    // Replaces the y from the table in both layouts: digits sit at 2 + 2 = 4, the plus sign one
    // pixel higher at 3.
    g_active_elements[A_COOKS].y = 2 + g_cooks_offset;
    g_plain_elements[P_COOKS].y = 2 + g_cooks_offset;
    // Marked on hiding too, so that the old number is erased.
    WM_InvalidateArea(&kCooksArea);
}

const char* UI_CooksRemainingText() { return g_cooks; }
GUI_COLOR UI_CooksRemainingColour() { return g_cooks_colour; }

// ---- heat indicators --------------------------------------------------------------------

void UI_HeatIndicatorShow(std::uint8_t vat) { heat_indicator_set(vat, 0); }

void UI_HeatIndicatorRemove(std::uint8_t vat) { heat_indicator_set(vat, 1); }

std::uint8_t UI_HeatIndicatorIsShown(std::uint8_t vat)
{
    // The vat managers ask from their own threads.
    GUI_ScopedLock lock;
    // Mirrors heat_indicator_set: split, each vat has its own flag and a number above 1 reports
    // not shown.
    if (gLaneConf_SplitVat()) {
        if (vat == 0) return g_active_hidden[A_HEAT_LEFT] == 0 ? 1 : 0;
        if (vat == 1) return g_active_hidden[A_HEAT_RIGHT] == 0 ? 1 : 0;
        return 0;
    }
    // Unsplit, the vat number is ignored and either flag counts as shown.
    return g_active_hidden[A_HEAT_LEFT] == 0 || g_active_hidden[A_HEAT_RIGHT] == 0 ? 1 : 0;
}

void UI_DesktopReset()
{
    GUI_ScopedLock lock;
    // The values are copied into the existing arrays, so the flag pointers held by the two layouts
    // stay valid.
    g_active_hidden = kActiveHiddenStart;
    g_plain_hidden = kPlainHiddenStart;
    g_cooks[0] = '\0';
    g_date[0] = '\0';
    g_time[0] = '\0';
    UI_StatusWindowsReset();
}
