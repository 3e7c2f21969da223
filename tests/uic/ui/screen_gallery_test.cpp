// The gallery of every screen: each screen id the router knows, opened one
// after another as a person or the screen request opens them, on a fryer
// with empty and with filled lists, each page of a paged list, on a one-vat
// and (where it differs) a split fryer, in English and in the language
// whose texts are longest, and switched to that language while it shows.
// Every picture goes to
// build/test-output/screens/<id>-<name>[-<state>].png, listed with its id and
// name in index.html beside them, and its geometry is checked: every text's
// ink inside its box and the screen, no text on another, on the title bar
// or on the navigation bar, every bitmap inside its window, every text the
// screen reports still showing in the frame.

#include "cook_fixture.h"
#include "setting_fixture.h"

#include "control/clock/clock_ao.h"
#include "gui/fonts.h"
#include "params/param_ids.h"
#include "platform/eeprom_file.h"
#include "params/record_access.h"
#include "screens/cook/lanes/lane_layout.h"
#include "screens/settings/upgrade/auto_menu_upgrade.h"
#include "screens/settings/diagnostics/component_check.h"
#include "screens/settings/clock_language/date_time.h"
#include "screens/settings/diagnostics/diagnostics.h"
#include "screens/settings/information/energy_stats.h"
#include "screens/settings/information/filter_stats.h"
#include "screens/settings/information/fresh_oil.h"
#include "screens/settings/information/information.h"
#include "screens/settings/clock_language/language.h"
#include "screens/settings/information/oil_stats.h"
#include "screens/settings/manager/on_off_settings.h"
#include "screens/settings/filtration/filtration_settings.h"
#include "screens/settings/filtration/oqs_oil_type.h"
#include "screens/settings/filtration/oqs_setup.h"
#include "screens/settings/widgets/option_screen.h"
#include "screens/settings/information/report_card.h"
#include "screens/settings/manager/screen_saver.h"
#include "screens/settings/manager/sound.h"
#include "screens/settings/diagnostics/vat_tuning.h"
#include "screens/settings/diagnostics/tech_modes.h"
#include "testkit/screen_geometry.h"
#include "ui/gui_app.h"
#include "ui/header_bar.h"
#include "ui/keyboard.h"
#include "ui/keypad_entry.h"
#include "ui/popup_window.h"
#include "ui/screen_request.h"
#include "ui/screen_router.h"
#include "ui/screen_table.h"
#include "ui/ui_common.h"
#include "ui/ui_images.h"
#include "ui/ui_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The file names of the screen ids.
constexpr std::array<const char*, SCREEN_COUNT> kScreenNames = {
    "startup", "main-menu", "unused-2", "home", "diagnostics", "manager-settings", "recipe-edit", "menu-groups",
    "keyboard", "vat-type", "lane-assignment", "lane-configuration", "set-date", "set-time", "brightness", "sound",
    "product-selection", "unused-17", "settings-access", "date-time", "language", "language-list", "recipe-icon",
    "information", "usage-counter", "filter-statistics", "last-load", "life-statistics", "oil-statistics",
    "energy-statistics", "recovery-statistics", "service-settings", "lane-configuration-service", "ato-vat-select",
    "ato-vat", "software-version", "diag-manager-menu", "diag-service-menu", "unused-38", "passcode-setup",
    "usb-menu-operation", "diag-confirm", "diag-done", "tech-modes", "reset-vat-select", "usage-reset-done",
    "temp-mode-confirm", "energy-savings", "usb-menu-upload", "usb-menu-upload-progress", "filtration-settings",
    "filter-attributes", "filter-off-settings", "resets", "temp-mode", "clear-statistics", "system-type",
    "manual-filtration-return-valve", "manual-filtration", "manual-filtration-vat", "vat-select", "filtration-menu",
    "filter-pad-time-setup", "elog", "filtration-error", "vat-tuning", "software-upgrade", "upgrade-initiating",
    "oqs-commissioned", "menu-group-select", "ato-delay-time", "filter-statistics-day", "software-version-init",
    "component-check", "system-testing", "dst-setup", "dst-enable", "screen-saver", "blower-type",
    "recipes-not-available", "flush-times", "choose-menu", "fresh-oil", "basic-auto-filter", "oqs-setup", "oqs-type",
    "oqs-oil-type", "oqs-display-type", "oqs-discard-now", "oqs-discard-soon", "oqs-dispose-delay", "clean",
    "cleaning-disposal-type", "ato-type", "report-card", "report-card-reports", "tpm-statistics", "alarm-settings",
    "shake-alarm-mode", "hold-alarm-mode", "alarm-time-settings", "temperature-settings", "oil-dragout",
    "basket-lift", "demo-mode", "low-temp-alarm", "unused-106", "unused-107", "aif-ato-temp-display", "menubook",
    "quick-filter-settings", "hold-alerts", "vat-tuning-idle-cook", "auto-menu-change", "filter-prompt",
    "filter-lockout", "fryer-type", "skipped-filter-type", "discard-soon-notice", "advance-oil-notice",
    "clean-screen", "reset-confirm", "daily-statistics", "daily-filter-stats", "night-filter-settings",
    "night-filter", "night-filter-time", "wait-for-filter", "auto-sw-upgrade-prompt", "auto-sw-upgrade-time",
    "auto-sw-upgrade-settings", "copy-settings", "copy-settings-from-usb", "rotate-shortening",
    "bypass-button-display", "vat-id-setup", "return-valves", "scrape-pad", "cook-cancel-extended",
    "display-cooks-remaining", "connectivity", "connectivity-option", "unused-142", "none",
};

// Known defects still to mend, by picture (a pattern of the file name, whole):
// each forgives only the named text's named fault on those pictures, so a
// new fault of the same text elsewhere still fails.
struct KnownDefect {
    const char* picture;
    GeometryExemption what;
};

const std::vector<KnownDefect> kKnownDefects = {
    {"8-keyboard-touch-keypad-.*\\.png",
     {".*", "cut by the window it lies in",
      "the keypad the keypad screen opens is 350 high from y 75, 15 px past the screen window; nothing of it is drawn "
      "there"}},
};

std::vector<GeometryExemption> known_defects(const std::string& picture)
{
    std::vector<GeometryExemption> out;
    for (const KnownDefect& d : kKnownDefects) {
        if (std::regex_match(picture, std::regex(d.picture))) out.push_back(d.what);
    }
    return out;
}

// The keys that turn the page of a paged list on and back; the component
// check's own pair shares its ids with rows of other screens.
std::vector<int> next_page_ids(std::uint32_t screen)
{
    // The manager's diagnostics menu has the two usual keys the other way round.
    if (screen == SCREEN_DIAG_MANAGER_MENU) return {DIAG_MANAGER_DOWN_ID};
    std::vector<int> ids = {2119, 2660, 3070};
    if (screen == SCREEN_COMPONENT_CHECK) ids.push_back(CC_DOWN_ID);
    if (screen == SCREEN_OQS_SETUP) ids.push_back(OQS_SETUP_DOWN_ID);
    if (screen == SCREEN_OQS_OIL_TYPE) ids.push_back(OQS_OIL_TYPE_DOWN_ID);
    if (screen == SCREEN_FILTRATION_SETTINGS) ids.push_back(FILTRATION_DOWN_ID);
    return ids;
}
std::vector<int> previous_page_ids(std::uint32_t screen)
{
    if (screen == SCREEN_DIAG_MANAGER_MENU) return {DIAG_MANAGER_UP_ID};
    std::vector<int> ids = {2118, 2659, 3071};
    if (screen == SCREEN_COMPONENT_CHECK) ids.push_back(CC_UP_ID);
    if (screen == SCREEN_OQS_SETUP) ids.push_back(OQS_SETUP_UP_ID);
    if (screen == SCREEN_OQS_OIL_TYPE) ids.push_back(OQS_OIL_TYPE_UP_ID);
    if (screen == SCREEN_FILTRATION_SETTINGS) ids.push_back(FILTRATION_UP_ID);
    return ids;
}
constexpr int kMaxPages = 8;

constexpr GUI_RECT kTitleBar{0, 29, 799, 67};

fs::path gallery_dir() { return fs::path(UIC_TEST_OUTPUT_DIR) / "screens"; }

std::string file_name(std::uint32_t id, const std::string& state)
{
    return std::to_string(id) + "-" + kScreenNames[id] + (state.empty() ? "" : "-" + state) + ".png";
}

// The road by which a picture was reached, shown under it in index.html:
// one line "<file>\t<road>" each, kept in the folder beside the pictures.
fs::path roads_file() { return gallery_dir() / "roads.tsv"; }

std::map<std::string, std::string> read_roads()
{
    std::map<std::string, std::string> out;
    std::ifstream in(roads_file());
    std::string line;
    while (std::getline(in, line)) {
        const std::size_t tab = line.find('\t');
        if (tab != std::string::npos) out[line.substr(0, tab)] = line.substr(tab + 1);
    }
    return out;
}

std::string html(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else if (c == '&') out += "&amp;";
        else out += c;
    }
    return out;
}

// index.html lists every picture of the folder, by screen id, then name.
void write_index()
{
    const std::map<std::string, std::string> roads = read_roads();
    std::set<int> touched = {SCREEN_HOME};  // where every road starts
    for (const auto& [f, road] : roads) touched.insert(std::atoi(f.c_str()));
    std::map<std::pair<int, std::string>, std::string> pictures;
    for (const fs::directory_entry& e : fs::directory_iterator(gallery_dir())) {
        const std::string f = e.path().filename().string();
        if (e.path().extension() != ".png") continue;
        pictures[{std::atoi(f.c_str()), f}] = f;
    }
    std::ofstream out(gallery_dir() / "index.html");
    out << "<!doctype html>\n<meta charset=\"utf-8\">\n<title>Screens</title>\n"
           "<style>body{font-family:sans-serif}figure{display:inline-block;margin:8px}"
           "img{width:400px;border:1px solid #888}figcaption{font-size:13px}</style>\n"
           "<h1>Every screen</h1>\n";
    if (!roads.empty()) {
        out << "<p>Pictures named <i>touch</i> were reached by touches from the home screen (the road under "
               "each); the others by the screen request. Reached by the screen request only:";
        for (std::uint32_t id = 0; id < SCREEN_NONE; ++id) {
            if (UI_GetScreenHandler(id) != UI_EmptyScreenHandler && touched.count(static_cast<int>(id)) == 0)
                out << " <a href=\"#s" << id << "\">" << id << "</a>";
        }
        out << "</p>\n";
    }
    int last = -1;
    for (const auto& [key, f] : pictures) {
        if (key.first != last) {
            last = key.first;
            const std::string name = key.first >= 0 && key.first < SCREEN_COUNT ? kScreenNames[key.first] : "";
            out << "<h2 id=\"s" << key.first << "\">" << key.first << " " << name << "</h2>\n";
        }
        const auto road = roads.find(f);
        out << "<figure><a href=\"" << f << "\"><img src=\"" << f << "\" loading=\"lazy\"></a><figcaption>" << f;
        if (road != roads.end()) out << "<br>" << html(road->second);
        out << "</figcaption></figure>\n";
    }
}

class ScreenGallery : public CookTest {
protected:
    void SetUp() override
    {
        CookTest::SetUp();
        audio_fw_->start(*RTC_getAO(), 6, 32);
        audio_fw_->settle();
        root_.mkdir("/tmp");
        // Where the settings' image lies: a tapped row that saves writes it.
        root_.mkdir("/opt/KT2600");
        ASSERT_EQ(EEPROM_Init(), 1);
        reset_setting_screens(root_);
        reset_stats_screens();
        ::setenv("UIC_SCREEN_REQUESTS", "1", 1);
        UI_ScreenRequestInit();
        fs::create_directories(gallery_dir());
    }
    void TearDown() override
    {
        UI_ClosePopup();
        UI_ClearKeypadActive();
        UI_SwitchScreen(SCREEN_HOME);
        exec();
        ::unsetenv("UIC_SCREEN_REQUESTS");
        UI_ScreenRequestInit();
        set_param(CURRENT_LANGUAGE, LANG_ENGLISH);
        UI_LoadLanguage();
        GUI_App_SetMenuLoaded(0);
        write_index();
        EEPROM_Close();
        CookTest::TearDown();
    }

    // The fryer as it stands after start-up: the desktop, the home screen.
    void fryer(bool split, bool filled)
    {
        configure(split, split ? 1 : BASKET_CONFIG_ALL, 0);
        if (filled) {
            fill_library();
            // Three recipe groups: ALL RECIPES and two named ones.
            const std::uint8_t groups = 3;
            NVM_groupFieldSet(1, 0, &groups, 0);
            for (std::uint8_t l = 0; l < UI_LANGUAGE_COUNT; ++l) {
                NVM_groupFieldSet(0, 1, "BREAKFAST", l);
                NVM_groupFieldSet(0, 2, "LUNCH", l);
            }
            GUI_App_SetMenuLoaded(1);
        }
        vat_reading(0, 3500, 3500, 12);
        vat_reading(1, 3500, 3500, 12);
        start();
    }

    static void language(std::uint8_t lang)
    {
        set_param(CURRENT_LANGUAGE, lang);
        UI_LoadLanguage();
    }

    // The language whose texts, laid out at one font, take the most room.
    static std::uint8_t longest_language()
    {
        GUI_ScopedLock lock;
        GUI_SetFont(&GUI_Font24);
        std::uint8_t best = 0;
        long most = 0;
        for (std::uint8_t l = 0; l < UI_LANGUAGE_COUNT; ++l) {
            long width = 0;
            for (std::uint16_t id = 0; id < UI_TEXT_COUNT; ++id) width += GUI_GetStringDistX(UI_GetTextIn(l, id));
            if (width > most) {
                most = width;
                best = l;
            }
        }
        return best;
    }

    // Whether the option of a label shows chosen: the face it lies on green
    // (read from the frame just above its ink), or, a list row, its bullet
    // the pressed one.
    static bool marked(const GUI_DrawnText& label)
    {
        constexpr GUI_COLOR kColourBits = 0xF8FCF8;  // what the frame's 16 bits keep
        {
            GUI_ScopedLock lock;
            const GUI_COLOR face = GUI_Index2Color(GUI_GetPixelIndex(label.ink.x0 + 1, label.ink.y0 - 3));
            if ((face & kColourBits) == (OPTION_CHOSEN & kColourBits)) return true;
        }
        const std::vector<GUI_DrawnBitmap> bitmaps = GUI_TestView_Bitmaps();
        return std::any_of(bitmaps.begin(), bitmaps.end(), [&](const GUI_DrawnBitmap& b) {
            return b.bitmap == &bmBulletPressed && b.window == label.window;
        });
    }

    // The screen request: the id written where the program reads it.
    void request(std::uint32_t screen)
    {
        gCommon_SetScreenTitle(0);
        root_.write(SCREEN_REQUEST_PATH, std::to_string(screen) + "\n");
        UI_ScreenRequestPoll();
        settle();
    }

    static std::vector<ReservedBand> bands()
    {
        std::vector<ReservedBand> out;
        const std::vector<GUI_DrawnText> texts = GUI_TestView_Texts();
        const bool titled = std::any_of(texts.begin(), texts.end(), [](const GUI_DrawnText& t) {
            return t.box.y0 == kTitleBar.y0 && t.box.y1 == kTitleBar.y1 && t.window == UI_GetScreenWindow();
        });
        if (titled) out.push_back({"title bar", kTitleBar, 0});
        const WM_HWIN nav = UI_HeaderBarWindow();
        if (nav > 0 && WM_IsVisible(nav)) {
            GUI_RECT r{};
            WM_GetWindowRect(nav, &r);
            r.y1 = std::min(r.y1, LCD_GetYSize() - 1);
            out.push_back({"navigation bar", r, nav});
        }
        return out;
    }

    // One picture, checked; a picture that looks like the last one of the
    // same screen is not written again (`only_if_new`).
    void picture(std::uint32_t id, const std::string& state)
    {
        settle();
        const std::string name = file_name(id, state);
        const std::string path = (gallery_dir() / name).string();
        ASSERT_EQ(GUI_WritePNG(path.c_str()), 1) << path;
        ++pictures_;
        if (std::getenv("GALLERY_TEXTS") != nullptr) {
            for (const GUI_DrawnText& t : GUI_TestView_Texts())
                std::printf("%s: %d,%d..%d,%d w%d %s\n", name.c_str(), t.rect.x0, t.rect.y0, t.rect.x1, t.rect.y1, t.window, t.text.c_str());
            for (const GUI_ShownWindow& w : GUI_TestView_Windows())
                std::printf("%s: window %d %d,%d..%d,%d %d\n", name.c_str(), w.window, w.area.x0, w.area.y0, w.area.x1, w.area.y1, w.opaque);
            for (const ReservedBand& b : bands())
                std::printf("%s: band %s %d,%d..%d,%d %d\n", name.c_str(), b.name, b.rect.x0, b.rect.y0, b.rect.x1, b.rect.y1, b.owner);
        }
        std::string list;
        for (const std::string& f : faults(name)) list += "\n  " + f;
        EXPECT_TRUE(list.empty()) << name << list;
    }

    // The geometry's faults, and a title the screen set that does not show.
    static std::vector<std::string> faults(const std::string& picture = "")
    {
        const WM_HWIN overlay = UI_KeyboardShared().window != 0 ? UI_KeyboardShared().window : UI_GetPopupWindow();
        std::vector<std::string> out = screen_geometry_faults(known_defects(picture), bands(), overlay);
        const std::uint32_t title = gCommon_GetScreenTitle();
        if (title != 0) {
            const char* text = UI_GetText(static_cast<std::uint16_t>(title));
            if (text[0] != '\0' && !GUI_TestView_FindText(text, nullptr)) out.push_back("title \"" + std::string(text) + "\" does not show");
        }
        return out;
    }

    // A list keeps its page: it opens on the page it was left on.
    static void first_page(std::uint32_t screen)
    {
        for (int page = 1; page < kMaxPages; ++page) {
            const WM_HWIN previous = shown_key(previous_page_ids(screen));
            if (previous == 0) return;
            tap_widget(previous);
            settle();
        }
    }

    static WM_HWIN shown_key(const std::vector<int>& ids)
    {
        for (const int id : ids) {
            const WM_HWIN w = WM_GetDialogItem(UI_GetScreenWindow(), id);
            if (w != 0 && WM_IsVisible(w)) return w;
        }
        return 0;
    }

    // Every screen the router serves, one after another by the screen
    // request, each page of a paged list a picture of its own.
    void every_screen(const std::string& state)
    {
        for (std::uint32_t id = 0; id < SCREEN_NONE; ++id) {
            if (UI_GetScreenHandler(id) == UI_EmptyScreenHandler || id == SCREEN_STARTUP || id == SCREEN_KEYBOARD)
                continue;
            SCOPED_TRACE(file_name(id, state));
            request(id);
            first_page(id);
            picture(id, state);
            for (int page = 2; page <= kMaxPages; ++page) {
                const WM_HWIN next = shown_key(next_page_ids(id));
                if (next == 0) break;
                tap_widget(next);
                picture(id, state + (state.empty() ? "" : "-") + "p" + std::to_string(page));
            }
            UI_ClosePopup();
            UI_ClearKeypadActive();
        }
    }

    // ---- The screens as a person reaches them: touches from the home screen ----

    // One touch of a road: a widget of the screen or of the header bar
    // tapped, then the code typed on the keypad it opened, if any.
    struct Touch {
        std::int32_t screen;
        int widget;
        bool header;
        std::string code;
        std::string label;  // what the widget shows, for the road's caption
    };
    using Road = std::vector<Touch>;
    // A screen at one page of its list (0 the first).
    using State = std::pair<std::int32_t, int>;

    // The passcodes of the fryer, each its own, typed where a keypad asks
    // for a code.
    static const std::vector<std::pair<ParamId, std::string>>& passcodes()
    {
        // The technician's first: the code a screen was first reached with
        // sets what it offers (VAT TUNING is the technician's).
        static const std::vector<std::pair<ParamId, std::string>> codes = {
            {PASSCODE_TECHNICIAN, "1108"},    {PASSCODE_MENUS, "1101"},         {PASSCODE_RECIPES, "1102"},
            {PASSCODE_SETTINGS_MANAGER, "1103"}, {PASSCODE_SETTINGS_ALL, "1104"},
            {PASSCODE_RESET, "1105"},         {PASSCODE_DIAGNOSTICS_MANAGER, "1106"},
            {PASSCODE_DIAGNOSTICS_ALL, "1107"},
            {PASSCODE_VAT_PROMPT, "1109"},    {PASSCODE_SERVICE, "1110"},
            {PASSCODE_ACCESS_LOGIN, "1111"},
        };
        return codes;
    }
    static void store_passcodes()
    {
        for (const auto& [id, code] : passcodes()) {
            std::array<char, 15> stored{};
            std::strncpy(stored.data(), code.c_str(), stored.size() - 1);
            NVM_paramSet(id, stored.data());
        }
    }

    static WM_HWIN widget_of(const Touch& t)
    {
        return WM_GetDialogItem(t.header ? UI_HeaderBarWindow() : UI_GetScreenWindow(), t.widget);
    }
    static bool keypad_shown() { return UI_KeyboardShared().window != 0 && UI_PasscodeIsEntryLocked() != 0; }
    static bool passcode_purpose(std::uint32_t purpose)
    {
        static const std::set<std::uint32_t> kinds = {0, 1, 2, 3, 5, 12, 13, 14, 24, 25, 26, 45, 54, 79};
        return kinds.count(purpose) != 0;
    }
    static std::string label_of(WM_HWIN w)
    {
        GUI_RECT r{};
        WM_GetWindowRect(w, &r);
        std::string out;
        for (const std::string& t : texts_in(r)) out += (out.empty() ? "" : " ") + t;
        return out.empty() ? "#" + std::to_string(WM_GetId(w)) : out;
    }

    // Back to the home screen, in English, nothing over it.
    void home()
    {
        UI_ClosePopup();
        UI_KeyboardClose();
        UI_ClearKeypadActive();
        language(LANG_ENGLISH);
        // A road may have set a new code (the passcode set-up, the reset).
        store_passcodes();
        UI_SwitchScreen(SCREEN_HOME);
        settle();
    }

    bool touch(const Touch& t)
    {
        const WM_HWIN w = widget_of(t);
        if (w == 0 || !WM_IsVisible(w)) return false;
        tap_widget(w);
        settle();
        // A code typed once opens its screens for a while without the keypad.
        if (t.code.empty() || !keypad_shown()) return true;
        const WM_HWIN keypad = UI_KeyboardShared().window;
        for (const char c : t.code) tap_widget(WM_GetDialogItem(keypad, UI_KEY_DIGIT_0 + (c - '0')));
        tap_widget(WM_GetDialogItem(keypad, UI_KEYPAD_OK_ID));
        settle();
        return true;
    }

    // The road's touches from the home screen; a list entered opens on its
    // first page (it keeps the page it was left on), the road turns it.
    bool follow(const Road& road)
    {
        home();
        ++follows_;
        std::int32_t entered = UI_GetCurrentScreen();
        for (const Touch& t : road) {
            if (UI_GetCurrentScreen() != t.screen || !touch(t)) {
                if (std::getenv("GALLERY_ROADS") != nullptr)
                    std::printf("  lost at %s on %d (popup %d, keys %d)\n", t.label.c_str(), UI_GetCurrentScreen(),
                                UI_GetPopupWindow(), UI_KeyboardShared().window);
                return false;
            }
            if (UI_GetCurrentScreen() != entered) {
                entered = UI_GetCurrentScreen();
                if (UI_GetPopupWindow() == 0 && UI_KeyboardShared().window == 0) first_page(static_cast<std::uint32_t>(entered));
            }
        }
        return true;
    }

    static std::string caption(const Road& road)
    {
        std::string out = "home";
        for (const Touch& t : road) out += " > " + t.label + (t.code.empty() ? "" : " > [code]");
        for (char& c : out) {
            if (c == '\n' || c == '\t') c = ' ';
        }
        return out;
    }
    void note_road(const std::string& picture, const Road& road)
    {
        std::ofstream(roads_file(), std::ios::app) << picture << '\t' << caption(road) << '\n';
    }

    // What a road's last touch brought: a screen not reached before, a
    // popup or a keyboard not pictured before on that screen.
    void arrived(const Road& road, std::int32_t from)
    {
        const std::int32_t now = UI_GetCurrentScreen();
        const UiKeyboardShared& keys = UI_KeyboardShared();
        if (keys.window != 0) {
            const std::string kind = keypad_shown()
                ? std::string("keypad-") + (UI_KeypadFieldIsNarrow(UI_PasscodeGetPurpose()) ? "narrow" : "wide")
                : "keys" + std::to_string(keys.key_count);
            if (overlays_.insert(SCREEN_KEYBOARD * 1000 + static_cast<int>(keys.key_count) * 2 +
                                 (kind == "keypad-narrow" ? 1 : 0)).second) {
                picture(SCREEN_KEYBOARD, "touch-" + kind);
                note_road(file_name(SCREEN_KEYBOARD, "touch-" + kind), road);
            }
        } else if (UI_GetPopupWindow() != 0) {
            const int popup = UI_GetPopupId();
            if (now >= 0 && now < SCREEN_NONE && overlays_.insert(now * 1000 + 500 + popup).second) {
                const std::string state = "touch-popup" + std::to_string(popup);
                picture(static_cast<std::uint32_t>(now), state);
                note_road(file_name(static_cast<std::uint32_t>(now), state), road);
            }
        }
        if (now != from && now >= 0 && now < SCREEN_NONE && roads_.count({now, 0}) == 0 && keys.window == 0) {
            roads_[{now, 0}] = road;
            queue_.push_back({now, 0});
            if (UI_GetPopupWindow() == 0) {
                // A list opens on the page it was left on: its first page here.
                first_page(static_cast<std::uint32_t>(now));
                picture(static_cast<std::uint32_t>(now), "touch");
                note_road(file_name(static_cast<std::uint32_t>(now), "touch"), road);
            }
        }
    }

    // The widgets a person can tap on the screen shown: the screen's own
    // (the home screen's lanes and vats excepted: they cook) and the header
    // bar's keys that lead somewhere (its menu key from the home screen only).
    static std::vector<std::pair<int, bool>> touchables(std::int32_t screen)
    {
        std::vector<std::pair<int, bool>> out;
        std::set<int> seen;
        const WM_HWIN top = UI_GetScreenWindow();
        std::vector<WM_HWIN> stack = {top};
        const std::vector<int> back = previous_page_ids(static_cast<std::uint32_t>(screen));
        while (screen != SCREEN_HOME && !stack.empty()) {
            const WM_HWIN parent = stack.back();
            stack.pop_back();
            for (WM_HWIN c = WM_GetFirstChild(parent); c != 0; c = WM_GetNextSibling(c)) {
                if (!WM_IsVisible(c)) continue;
                const int id = WM_GetId(c);
                if (id > 0 && WM_GetDialogItem(top, id) == c && std::count(back.begin(), back.end(), id) == 0 &&
                    seen.insert(id).second)
                    out.push_back({id, false});
                stack.push_back(c);
            }
        }
        const WM_HWIN header = UI_HeaderBarWindow();
        for (std::uint32_t pos = 0; header > 0 && pos < UI_HeaderBarItemCount(); ++pos) {
            const std::uint8_t item = UI_HeaderBarItem(pos);
            if (item == UI_HEADER_INERT || item == UI_HEADER_LANGUAGE || item == UI_HEADER_TEMPERATURE ||
                item == UI_HEADER_BACK || item == UI_HEADER_NO_ITEM || (item == UI_HEADER_MENU && screen != SCREEN_HOME))
                continue;
            const WM_HWIN b = UI_HeaderBarButton(pos);
            if (b != 0 && WM_IsVisible(b)) out.push_back({WM_GetId(b), true});
        }
        return out;
    }

    // Every screen a person reaches by touches from the home screen, by the
    // shortest road, each tapped widget of each screen tried once (a keypad
    // that asks for a passcode with each of the fryer's codes).
    void reach_everything()
    {
        fs::remove(roads_file());
        roads_[{SCREEN_HOME, 0}] = {};
        queue_.push_back({SCREEN_HOME, 0});
        while (!queue_.empty()) {
            const State state = queue_.front();
            const std::int32_t screen = state.first;
            queue_.pop_front();
            const Road road = roads_[state];
            if (!follow(road) || UI_GetCurrentScreen() != screen) {
                ADD_FAILURE() << kScreenNames[screen] << ": its road no longer leads there: " << caption(road);
                continue;
            }
            const std::vector<int> next_keys = next_page_ids(static_cast<std::uint32_t>(screen));
            for (const auto& [id, header] : touchables(screen)) {
                SCOPED_TRACE(std::string(kScreenNames[screen]) + " widget " + std::to_string(id));
                if (!follow(road) || UI_GetCurrentScreen() != screen) continue;
                trace_.clear();  // a long walk: the trace is not read
                Touch t{screen, id, header, "", label_of(WM_GetDialogItem(header ? UI_HeaderBarWindow() : UI_GetScreenWindow(), id))};
                if (!touch(t)) continue;
                // The next page of a list: a state of its own.
                if (!header && std::count(next_keys.begin(), next_keys.end(), id) != 0 && UI_GetCurrentScreen() == screen) {
                    const State next_page{screen, state.second + 1};
                    t.label = "[next page]";
                    if (next_page.second < kMaxPages && roads_.count(next_page) == 0) {
                        Road turned = road;
                        turned.push_back(t);
                        roads_[next_page] = turned;
                        queue_.push_back(next_page);
                        const std::string name = "touch-p" + std::to_string(next_page.second + 1);
                        picture(static_cast<std::uint32_t>(screen), name);
                        note_road(file_name(static_cast<std::uint32_t>(screen), name), turned);
                    }
                    continue;
                }
                if (std::getenv("GALLERY_ROADS") != nullptr)
                    std::printf("%s: %s -> %d%s%s\n", kScreenNames[screen], t.label.c_str(), UI_GetCurrentScreen(),
                                UI_GetPopupWindow() != 0 ? " popup" : "", UI_KeyboardShared().window != 0 ? " keys" : "");
                Road next = road;
                next.push_back(t);
                const bool asks_code = keypad_shown() && passcode_purpose(UI_PasscodeGetPurpose());
                arrived(next, screen);
                if (!asks_code) continue;
                for (const auto& entry : passcodes()) {
                    Touch coded = t;
                    coded.code = entry.second;
                    next.back() = coded;
                    if (follow(road) && touch(coded) && !keypad_shown()) arrived(next, screen);
                    if (std::getenv("GALLERY_ROADS") != nullptr)
                        std::printf("  code %s -> %d%s%s\n", coded.code.c_str(), UI_GetCurrentScreen(),
                                    UI_GetPopupWindow() != 0 ? " popup" : "", keypad_shown() ? " keypad" : "");
                }
            }
        }
        home();
    }

    int pictures_ = 0;
    int follows_ = 0;
    std::map<State, Road> roads_;
    std::deque<State> queue_;
    std::set<int> overlays_;
};

TEST_F(ScreenGallery, EveryScreenOfAnEmptyOneVatFryerInEnglish)
{
    fryer(false, false);
    every_screen("");
}

TEST_F(ScreenGallery, EveryScreenOfAFilledSplitFryerInEnglish)
{
    fryer(true, true);
    every_screen("split-filled");
}

TEST_F(ScreenGallery, EveryScreenInTheLongestLanguage)
{
    const std::uint8_t lang = longest_language();
    fryer(false, true);
    language(lang);
    UI_InvalidateScreen();
    every_screen("lang" + std::to_string(lang));
}

// Every screen a person reaches by touches, pictured as it is reached, with
// the road under its picture in index.html; the screens reached only by the
// screen request are listed there too. A keypad that asks for a passcode
// gets each of the fryer's codes in turn.
TEST_F(ScreenGallery, EveryScreenAPersonReachesByTouchesFromTheHomeScreen)
{
    fryer(false, true);
    // An oil-quality sensor fitted: its settings' rows open.
    set_param(OQS_ENABLE, 3);
    reach_everything();
    std::string only_requested;
    for (std::uint32_t id = 0; id < SCREEN_NONE; ++id) {
        if (UI_GetScreenHandler(id) == UI_EmptyScreenHandler || roads_.count({static_cast<std::int32_t>(id), 0}) != 0) continue;
        only_requested += " " + std::to_string(id) + "-" + kScreenNames[id];
    }
    std::printf("reached by touch: %zu screens in %d roads followed; by the screen request only:%s\n", roads_.size(),
                follows_, only_requested.c_str());
    for (const ScreenId s : {SCREEN_MAIN_MENU, SCREEN_VAT_TUNING, SCREEN_BYPASS_BUTTON_DISPLAY})
        EXPECT_EQ(roads_.count({s, 0}), 1u) << kScreenNames[s];
    // The keypad over the screens that open it; the QWERTY keyboard as a
    // product's name opens it (its rows lie behind the recipe editor).
    EXPECT_TRUE(fs::exists(gallery_dir() / file_name(SCREEN_KEYBOARD, "touch-keypad-narrow")));
    request(SCREEN_PRODUCT_SELECTION);
    UI_OpenKeyboardWithText(SCREEN_PRODUCT_SELECTION, "FRIES");
    settle();
    ASSERT_NE(UI_KeyboardShared().window, 0);
    picture(SCREEN_KEYBOARD, "qwerty");
    UI_KeyboardClose();
    UI_ClearKeypadActive();
}

// A value screen shows the stored value whichever road opened it: here the
// screen request, with nothing prepared by the list that leads to it.
TEST_F(ScreenGallery, AValueScreenOpenedByRequestShowsTheStoredValue)
{
    struct Case {
        ScreenId screen;
        ParamId parameter;
        std::uint32_t value;
        const char* shown;
    };
    const Case cases[] = {
        {SCREEN_OQS_DISCARD_NOW, OQS_DISCARD_NOW, 24, "24"},
        {SCREEN_OQS_DISCARD_SOON, OQS_DISCARD_SOON, 21, "21"},
        {SCREEN_OQS_DISPOSE_DELAY, OQS_DISPOSE_DELAY_TIME_MIN, 37, "37"},
        {SCREEN_ENERGY_SAVINGS, ENERGY_SAVING_IDLE_TIME_MIN, 45, "45"},
        {SCREEN_ATO_DELAY_TIME, ATO_DELAY_TIME, 17, "17"},
        {SCREEN_NIGHT_FILTER_TIME, NIGHTLY_FILTER_TIME_HRS, 7, "07"},
        {SCREEN_NIGHT_FILTER_TIME, NIGHTLY_FILTER_TIME_MIN, 5, "05"},
        // The alarm times stand after their rows' labels.
        {SCREEN_ALARM_TIME_SETTINGS, SHAKE_TIMER, 23, " - 23"},
        {SCREEN_ALARM_TIME_SETTINGS, HOLD_TIMER, 41, " - 41"},
        // The attribute editor shows the page it was last set to.
        {SCREEN_FILTER_ATTRIBUTES, SKIPPED_FILTER_COUNT, 13, "13"},
    };
    fryer(false, false);
    gFiltrationSettings_SetAttributePage(FILTER_ATTR_SKIPPED_COUNT);
    for (const Case& c : cases) {
        SCOPED_TRACE(kScreenNames[c.screen]);
        set_param(c.parameter, c.value);
        request(c.screen);
        EXPECT_TRUE(drawn(c.shown)) << c.shown;
        request(SCREEN_HOME);
    }
    // The filter-off windows: the first window's four times, in 24-hour entry.
    {
        SCOPED_TRACE(kScreenNames[SCREEN_FILTER_OFF_SETTINGS]);
        set_param(TIME_FORMAT, 0);
        std::array<std::uint8_t, 96> table{};
        const std::array<std::uint8_t, 4> window = {7, 5, 22, 30};
        for (std::size_t i = 0; i < window.size(); ++i) table[2 * i] = window[i];
        NVM_paramSet(FILTER_OFF_TIME_TABLE, table.data());
        request(SCREEN_FILTER_OFF_SETTINGS);
        for (const char* shown : {"07", "05", "22", "30"}) EXPECT_TRUE(drawn(shown)) << shown;
        request(SCREEN_HOME);
    }
    // A choice screen marks the option of the stored value, and only it.
    struct Choice {
        ScreenId screen;
        ParamId parameter;
        std::uint32_t marking;  // the stored value that marks the label's option
        std::uint32_t other;    // one that marks another option
        const char* label;
    };
    const Choice choices[] = {
        {SCREEN_BASIC_AUTO_FILTER, BASIC_AUTO_FILTER, 1, 0, "ENABLE"},
        {SCREEN_OQS_TYPE, OQS_ENABLE, 1, 0, "FRYER OQS"},
        {SCREEN_OQS_DISPLAY_TYPE, OQS_DISPLAY_TYPE, 1, 0, "NUMBER"},
        {SCREEN_CLEAN, CLEAN_TYPE, 0, 1, "BOIL OUT"},
        {SCREEN_CLEANING_DISPOSAL_TYPE, CLEANING_DISPOSAL_TYPE, 1, 0, "HOSE"},
        {SCREEN_ATO_TYPE, ATO_TYPE, 2, 0, "BOTH"},
        {SCREEN_SHAKE_ALARM_MODE, SHAKE_ALARM_MODE, 1, 0, "MANUAL"},
        {SCREEN_HOLD_ALARM_MODE, HOLD_ALARM_MODE, 1, 0, "MANUAL"},
        {SCREEN_BASKET_LIFT, BASKET_LIFT, 1, 0, "ON"},
        {SCREEN_MENUBOOK, MENU_BOOK, 1, 0, "ON"},
        {SCREEN_FILTER_PROMPT, FILTER_PROMPT_TYPE, 1, 2, "FILTER AFTER TIME"},
        {SCREEN_FILTER_LOCKOUT, FILTER_LOCKOUT, 1, 0, "ON"},
        {SCREEN_FRYER_TYPE, FRYER_TYPE, 1, 0, "KT20"},
        {SCREEN_NIGHT_FILTER, NIGHTLY_FILTER_REQUIRED, 1, 0, "ON"},
        {SCREEN_AUTO_SW_UPGRADE_TIME, AUTO_UPGRADE_ENABLE, 1, 0, "ENABLE"},
        {SCREEN_RETURN_VALVES, RETURN_VALVES_NUMBER, 2, 1, "2"},
    };
    // The choice page of the upgrade screen, with the choice stored now.
    gAutoSwUpgradeTime_Prepare(AUTO_UPGRADE_PAGE_ENABLE);
    for (const Choice& c : choices) {
        SCOPED_TRACE(kScreenNames[c.screen]);
        for (const std::uint32_t stored : {c.marking, c.other}) {
            set_param(c.parameter, stored);
            request(c.screen);
            GUI_DrawnText label{};
            ASSERT_TRUE(GUI_TestView_FindText(c.label, &label)) << c.label;
            EXPECT_EQ(marked(label), stored == c.marking) << c.label << " with " << stored << " stored";
            request(SCREEN_HOME);
        }
    }
    // Every on/off screen marks the stored choice.
    for (const std::uint32_t stored : {1u, 0u}) {
        set_param(DISPLAY_COOKS_REMAINING, stored);
        request(SCREEN_DISPLAY_COOKS_REMAINING);
        EXPECT_EQ(gOnOffSettings_ButtonColour(SCREEN_DISPLAY_COOKS_REMAINING, stored == 1 ? 0 : 1), OPTION_CHOSEN);
        EXPECT_EQ(gOnOffSettings_ButtonColour(SCREEN_DISPLAY_COOKS_REMAINING, stored == 1 ? 1 : 0), OPTION_NOT_CHOSEN);
        request(SCREEN_HOME);
    }
}

// The language key changes the language of the screen it is pressed on,
// which is not entered again: every screen fits its texts to the new one.
TEST_F(ScreenGallery, EveryScreenFitsItsTextsWhenTheLanguageChangesOnIt)
{
    const std::uint8_t lang = longest_language();
    fryer(false, true);
    for (std::uint32_t id = 0; id < SCREEN_NONE; ++id) {
        if (UI_GetScreenHandler(id) == UI_EmptyScreenHandler || id == SCREEN_STARTUP || id == SCREEN_KEYBOARD)
            continue;
        const std::string name = file_name(id, "lang" + std::to_string(lang) + "-switched");
        SCOPED_TRACE(name);
        language(LANG_ENGLISH);
        request(id);
        first_page(id);
        language(lang);
        UI_InvalidateScreen();
        settle();
        std::string list;
        for (const std::string& f : faults(name)) list += "\n  " + f;
        EXPECT_TRUE(list.empty()) << name << list;
        UI_ClosePopup();
        UI_ClearKeypadActive();
    }
}

// The save's popup leaves the time it saved and the chosen format in view
// beside it.
TEST_F(ScreenGallery, TheSavedTimeShowsBesideItsPopup)
{
    fryer(false, false);
    set_param(TIME_FORMAT, TIME_FORMAT_PM);
    request(SCREEN_SET_TIME);
    const std::string hours = gTime_HoursText();
    const std::string minutes = gTime_MinutesText();
    tap_widget(WM_GetDialogItem(UI_GetScreenWindow(), TIME_SAVE_ID));
    ASSERT_NE(UI_GetPopupWindow(), 0);
    picture(SCREEN_SET_TIME, "saved");
    EXPECT_TRUE(drawn(hours));
    EXPECT_TRUE(drawn(minutes));
    ASSERT_EQ(gTime_IsMarked(TIME_FORMAT_PM), 1);
    EXPECT_TRUE(drawn(UI_GetText(427)));  // "PM"
}

// The check itself, on planted faults. A title under an opaque window is
// reported by its text; so is a title painted over where no window's
// records see it.
TEST_F(ScreenGallery, ATitleUnderAnOpaqueWindowOrPaintedOverIsReported)
{
    fryer(false, false);
    request(SCREEN_SOUND);
    const std::string title = UI_GetText(static_cast<std::uint16_t>(gCommon_GetScreenTitle()));
    ASSERT_FALSE(title.empty());
    ASSERT_TRUE(faults().empty());
    auto reported = [&](const std::string& fault) {
        const std::vector<std::string> found = faults();
        return std::any_of(found.begin(), found.end(), [&](const std::string& f) {
            return f.find("\"" + title + "\"") != std::string::npos && f.find(fault) != std::string::npos;
        });
    };
    const WM_HWIN cover = WM_CreateWindowAsChild(300, 30, 200, 30, UI_GetScreenWindow(), WM_CF_SHOW, [](WM_MESSAGE* m) {
        if (m->MsgId != WM_PAINT) return;
        GUI_SetBkColor(GUI_WHITE);
        GUI_Clear();
    }, 0);
    settle();
    EXPECT_TRUE(reported("does not show"));
    WM_DeleteWindow(cover);
    settle();
    EXPECT_TRUE(faults().empty());
    {
        // Straight into the frame, as a window that is not opaque paints.
        GUI_ScopedLock lock;
        LCD_PIXELINDEX* frame = GUI_GetDisplayFrame();
        for (int y = kTitleBar.y0; y <= kTitleBar.y1; ++y)
            std::fill_n(frame + y * LCD_GetXSize(), LCD_GetXSize(), GUI_Color2Index(GUI_WHITE));
    }
    EXPECT_TRUE(reported("not visible in the frame"));
}

// A text that just fits its box passes; one character more is reported, by
// its text and font.
TEST_F(ScreenGallery, ATextOneCharacterTooLongForItsBoxIsReported)
{
    constexpr int kBox = 300;
    fryer(false, false);
    std::string fits = "W";
    {
        GUI_ScopedLock lock;
        GUI_SetFont(&GUI_Font24);
        while (GUI_GetStringDistX((fits + "W").c_str()) <= kBox) fits += "W";
    }
    const std::string too_long = fits + "W";
    for (const std::string& text : {fits, too_long}) {
        SCOPED_TRACE(text.size());
        const UiTextDesc desc{kBox - 1, 40, &GUI_Font24, text.c_str(), nullptr, 0, GUI_BLACK, GUI_TA_LEFT};
        const UiElement element{UI_ELEM_TEXT, 100, 200, &desc};
        const UiScreenLayout layout{SCREEN_DEMO_MODE, 1, &element, nullptr, nullptr};
        ScopedScreenHandler planted(SCREEN_DEMO_MODE, recording_handler<SCREEN_DEMO_MODE>);
        set_recorded_layout(SCREEN_DEMO_MODE, &layout);
        request(SCREEN_DEMO_MODE);
        UI_InvalidateScreen();
        settle();
        ASSERT_TRUE(drawn(text));
        const std::vector<std::string> found = faults();
        if (text == fits) {
            EXPECT_TRUE(found.empty()) << found.front();
        } else {
            ASSERT_EQ(found.size(), 1u);
            EXPECT_EQ(found[0].rfind("text \"" + text + "\"", 0), 0u) << found[0];
            EXPECT_NE(found[0].find("does not fit at the 24-pixel font"), std::string::npos) << found[0];
        }
        request(SCREEN_HOME);
        set_recorded_layout(SCREEN_DEMO_MODE, nullptr);
    }
}

}  // namespace
