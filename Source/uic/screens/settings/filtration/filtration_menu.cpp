/*
 * Runs the vat selection screen and the filtration menu reached from it. A pressed vat is stored
 * in g_vat, then the purpose in g_purpose decides whether the menu opens, a limit test is posted,
 * energy saving starts or a component check is requested. For the menu, gFiltrationMenu_ReadFacts
 * gathers board and parameter state, disabled_rows turns it into a row mask, and row_action
 * consults the mask kept in g_enabled before it starts anything for the chosen vat.
 * gFiltrationMenu_Prepare must run before the menu opens on a first page, because leaving the menu
 * selects the advanced ones.
 */
#include "screens/settings/filtration/filtration_menu.h"

#include "control/audio/audio_ao.h"
#include "control/boards/sib_board.h"
#include "control/vat/vat_manager.h"
#include "filtration/filter_main/filter_main.h"
#include "gui/fonts.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "platform/byte_order.h"
#include "screens/cook/vat_views/cook_vat_views.h"
#include "screens/cook/lanes/lane_config.h"
#include "screens/settings/diagnostics/component_check.h"
#include "screens/settings/widgets/menu_list.h"
#include "screens/settings/widgets/button_pair.h"
#include "screens/settings/widgets/setting_widgets.h"
#include "ui/app_flags.h"
#include "ui/gui_app.h"
#include "ui/gui_app_filtration.h"
#include "ui/popups.h"
#include "ui/screen_convention.h"
#include "ui/screen_router.h"
#include "ui/ui_common.h"
#include "ui/ui_text.h"

#include <array>
#include <atomic>
#include <initializer_list>

namespace {

constexpr std::uint8_t kStateOff = 0;
constexpr std::uint8_t kStateDrained = 7;
constexpr std::uint8_t kStateFiltering = 8;
constexpr std::uint8_t kStateCleaning = 10;
constexpr std::uint8_t kStateMelt = 12;
constexpr std::int32_t kColdOilMaxF = 309;  // at or below: too cold to filter
constexpr std::uint32_t kFilterBusy = 1;
constexpr std::uint8_t kNightFilterChosen = 3;

// ---- the vat selection (60) --------------------------------------------------------------

std::atomic<std::uint32_t> g_purpose{VAT_SELECT_FILTRATION};
std::atomic<std::uint32_t> g_vat{VAT_ID_LEFT};
// Indexed by vat number. The buttons have their own hidden array, which vat_select_enter fills
// from here, so a change made while the screen is open shows only after that function runs again.
std::array<std::atomic<std::uint32_t>, 2> g_hidden{};

struct PurposeTexts {
    std::uint16_t title;
    std::uint16_t subtitle;
};
// Indexed by the VAT_SELECT_ purpose, so the order of the entries must follow those constants.
constexpr std::array<PurposeTexts, 4> kPurposeTexts = {{{242, 485}, {266, 488}, {487, 487}, {63, 485}}};

// The purpose is read once, so the range check and the lookup use the same value even if another
// thread changes it between them. A purpose past the table falls back to the filtration texts: 3
// gives title 63, 4 gives title 242.
PurposeTexts purpose_texts()
{
    const std::uint32_t p = g_purpose.load();
    return kPurposeTexts[p < kPurposeTexts.size() ? p : 0];
}

std::uint8_t state_of(std::uint32_t vat) { return Get_Current_Vat_Status(static_cast<std::uint8_t>(vat)); }

void vat_pressed(std::uint32_t vat);
void left_pressed(std::uint32_t, std::uintptr_t, std::uint32_t) { vat_pressed(VAT_ID_LEFT); }
void right_pressed(std::uint32_t, std::uintptr_t, std::uint32_t) { vat_pressed(VAT_ID_RIGHT); }

ButtonPair g_vat_buttons{SCREEN_VAT_SELECT,
                         {{{0, left_pressed, SCREEN_VAT_SELECT, SCREEN_VAT_SELECT, 0, VAT_SELECT_LEFT_ID},
                           {0, right_pressed, SCREEN_VAT_SELECT, SCREEN_VAT_SELECT, 0, VAT_SELECT_RIGHT_ID}}},
                         {{{150, 200}, {430, 200}}},
                         {gSetting_ChoiceButton(330, 220, 110, &GUI_Font30),
                          gSetting_ChoiceButton(466, 220, 110, &GUI_Font30)}};

// For a component check, a vat whose oil-level sensor has failed is hidden. The flag is only ever
// set here, so it outlasts this visit until gVatSelect_SetVatHidden or gFiltrationMenu_Reset
// clears it.
void vat_select_enter()
{
    if (g_purpose.load() == VAT_SELECT_COMPONENT_CHECK) {
        if (NVM_paramGetValue(OIL_LEVEL_SENSOR_FAILED_LEFT) == 1) g_hidden[VAT_ID_LEFT].store(1);
        if (NVM_paramGetValue(OIL_LEVEL_SENSOR_FAILED_RIGHT) == 1) g_hidden[VAT_ID_RIGHT].store(1);
    }
    for (std::size_t v = 0; v < g_hidden.size(); ++v) g_vat_buttons.hidden[v] = g_hidden[v].load();
}

void vat_select_draw(WM_HWIN)
{
    for (UiButtonDesc& b : g_vat_buttons.face) gSetting_FitLabel(b, &GUI_Font30);
    const UiSavedDrawState saved;
    GUI_SetColor(GUI_BLACK);
    GUI_SetFont(&GUI_Font30);
    GUI_SetTextMode(GUI_TM_TRANS);
    const GUI_RECT r{20, 100, 779, 160};
    GUI_DispStringInRect(UI_GetText(purpose_texts().subtitle), &r, GUI_TA_CENTER);
}

// The high-limit test is refused for a vat whose pump error (E41) this board raised.
bool hi_limit_allowed(std::uint32_t vat)
{
    // The vat number inside the record is four bytes, little-endian, so E41_VAT must leave room
    // for all four within these eight bytes.
    std::array<std::uint8_t, 8> r{};
    NVM_paramGet(SYS_ERROR_FLAGS, r.data());
    const bool ours = r[E41_NODE] == NVM_paramGetValue(UI_NODE_ID);
    const bool raised = r[E41_PAD_CHANGE] == 1 || r[E41_ACTIVE] == 1;
    // All three conditions must hold to refuse the test. An error recorded by another board, or
    // for the other vat, does not block this one.
    return !(ours && get_le32(&r[E41_VAT]) == vat && raised);
}

void component_check_request(std::uint32_t vat)
{
    // A second press while the first request waits does nothing.
    if (gComponentCheck_IsRequestPending() != 0) return;
    // Claimed before the checks below, and given back only when the filter is busy. After either
    // request the flag stays set here, so more presses are ignored until other code clears it.
    gComponentCheck_SetRequestPending(1);
    if (getFilterstatus() == kFilterBusy) {
        gComponentCheck_SetRequestPending(0);
        GUI_App_FiltrationError_ShowKind2();
        return;
    }
    // While filtration is blocked the same request goes out through FILTER_MAIN_request2 instead
    // of being dropped.
    if (GUI_App_IsFiltrationBlocked() != 0) {
        FILTER_MAIN_request2(WHICH_FILTER__COMPONENT_CHECK, vat, 1);
    } else {
        FILTER_MAIN_request(WHICH_FILTER__COMPONENT_CHECK, vat, 1);
    }
}

void vat_pressed(std::uint32_t vat)
{
    gCommon_RestartInactivityTimer();
    // Stored before the purpose is acted on, since the menu and its rows fetch the vat through
    // gVatSelect_GetVat rather than as an argument.
    g_vat.store(vat);
    switch (g_purpose.load()) {
    case VAT_SELECT_FILTRATION:
        UI_SwitchScreen(SCREEN_FILTRATION_MENU);
        break;
    case VAT_SELECT_HI_LIMIT:
        Play_Tune(TUNE_KEY_CLICK);
        // Needs a vat that is off, shows no error and has no pump error of this board. A refused
        // press still clicks but gives no other sign.
        if (hi_limit_allowed(vat) && UI_IsVatErrorShown(vat) == 0 && state_of(vat) == kStateOff)
            GUI_App_VatUi_PostSig490(static_cast<std::uint8_t>(vat));
        break;
    case VAT_SELECT_ENERGY_SAVING: {
        Play_Tune(TUNE_KEY_CLICK);
        const auto state = static_cast<std::uint8_t>(ngVAT_EnergySavingState);
        // The view state is written before the switch to the home screen, and the vat's
        // energy-saving state is set after it.
        NVM_paramSet(vat == VAT_ID_LEFT ? VAT_VIEW_STATE_LEFT : VAT_VIEW_STATE_RIGHT, &state);
        UI_SwitchScreen(SCREEN_HOME);
        gCookVATSpecific_EnergySaving_SetState(vat, 3);
        break;
    }
    case VAT_SELECT_COMPONENT_CHECK:
        component_check_request(vat);
        break;
    default:
        break;
    }
}

// ---- the filtration menu (61) ----------------------------------------------------------------

// Every row the menu knows, PUSH BUTTON TOP OFF included (it is on no page;
// the header bar starts it).
enum Row : std::uint8_t {
    kQuick,
    kCleanFilter,
    kCleanFilterOqs,
    kDispose,
    kAdvanced,
    kNight,
    kOqsFilter,
    kFillPan,
    kFillBulk,
    kPanToWaste,
    kDrain,
    kClean,
    kPolish,
    kTopOff,
    kRowCount,
};

using RowSet = std::uint32_t;
constexpr RowSet bit(Row r) { return RowSet{1} << r; }
// With 14 rows this is 0x3FFF, one set bit for each row.
constexpr RowSet kAllRows = (RowSet{1} << kRowCount) - 1;

void start_quick(std::uint8_t vat);
void start_night(std::uint8_t vat);

struct RowSpec {
    int button;
    std::uint16_t text;           // standard customer
    std::uint16_t customer_text;  // CUSTOMER_TYPE 1
    // Null for a row that starts nothing itself; row_action then returns without effect.
    void (*action)(std::uint8_t vat);
};
// clang-format off
constexpr std::array<RowSpec, kRowCount> kRowSpecs = {{
    {FILTER_MENU_QUICK_ID, 29, 1118, start_quick},
    {FILTER_MENU_CLEAN_FILTER_ID, 343, 1133, GUI_App_FilterMenu_MaintFilter},
    {FILTER_MENU_CLEAN_FILTER_OQS_ID, 765, 1129, GUI_App_FilterMenu_MaintFilter},
    {FILTER_MENU_DISPOSE_ID, 1001, 1001, GUI_App_FilterMenu_Dispose},
    {FILTER_MENU_ADVANCED_ID, 935, 935, nullptr},
    {FILTER_MENU_NIGHT_ID, 1153, 1153, start_night},
    {FILTER_MENU_OQS_FILTER_ID, 799, 799, GUI_App_FilterMenu_OqsFilter},
    {FILTER_MENU_FILL_PAN_ID, 221, 221, GUI_App_FilterMenu_FillFromPan},
    {FILTER_MENU_FILL_BULK_ID, 219, 219, GUI_App_FilterMenu_FillFromBulk},
    {FILTER_MENU_PAN_TO_WASTE_ID, 403, 403, GUI_App_FilterMenu_PanToWaste},
    {FILTER_MENU_DRAIN_ID, 131, 131, GUI_App_FilterMenu_DrainToPan},
    {FILTER_MENU_CLEAN_ID, 50, 50, GUI_App_FilterMenu_DeepClean},
    {FILTER_MENU_POLISH_ID, 638, 638, GUI_App_FilterMenu_Polish},
    {FILTER_MENU_TOP_OFF_ID, 640, 640, GUI_App_FilterMenu_TopOff},
}};
// clang-format on

void row_action(std::uint32_t, std::uintptr_t, std::uint32_t);

// The pages as the list shows them: 0 (sensor enabled) and 1 (not) are the
// two first pages, 2 and 3 the advanced options.
constexpr std::uint8_t kCb = UI_FLAG_CALLBACK;
// ADVANCED carries no callback and targets this very screen. Choosing it leaves the menu,
// menu_left then selects page 2, and the menu opens again on the advanced options. The texts here
// are starting values that prepare_view replaces through text_of.
constexpr std::array<MenuRow, 16> kMenuRows = {{
    {0, 29, FILTER_MENU_QUICK_ID, FILTER_MENU_QUICK_ID, kCb, row_action},
    {0, 765, FILTER_MENU_CLEAN_FILTER_OQS_ID, FILTER_MENU_CLEAN_FILTER_OQS_ID, kCb, row_action},
    {0, 1001, FILTER_MENU_DISPOSE_ID, FILTER_MENU_DISPOSE_ID, kCb, row_action},
    {0, 935, FILTER_MENU_ADVANCED_ID, SCREEN_FILTRATION_MENU, 0},
    {1, 29, FILTER_MENU_QUICK_ID, FILTER_MENU_QUICK_ID, kCb, row_action},
    {1, 343, FILTER_MENU_CLEAN_FILTER_ID, FILTER_MENU_CLEAN_FILTER_ID, kCb, row_action},
    {1, 1001, FILTER_MENU_DISPOSE_ID, FILTER_MENU_DISPOSE_ID, kCb, row_action},
    {1, 935, FILTER_MENU_ADVANCED_ID, SCREEN_FILTRATION_MENU, 0},
    {2, 1153, FILTER_MENU_NIGHT_ID, FILTER_MENU_NIGHT_ID, kCb, row_action},
    {2, 799, FILTER_MENU_OQS_FILTER_ID, FILTER_MENU_OQS_FILTER_ID, kCb, row_action},
    {2, 221, FILTER_MENU_FILL_PAN_ID, FILTER_MENU_FILL_PAN_ID, kCb, row_action},
    {2, 219, FILTER_MENU_FILL_BULK_ID, FILTER_MENU_FILL_BULK_ID, kCb, row_action},
    {3, 403, FILTER_MENU_PAN_TO_WASTE_ID, FILTER_MENU_PAN_TO_WASTE_ID, kCb, row_action},
    {3, 131, FILTER_MENU_DRAIN_ID, FILTER_MENU_DRAIN_ID, kCb, row_action},
    {3, 50, FILTER_MENU_CLEAN_ID, FILTER_MENU_CLEAN_ID, kCb, row_action},
    {3, 638, FILTER_MENU_POLISH_ID, FILTER_MENU_POLISH_ID, kCb, row_action},
}};
constexpr int kMenuPitch = 64;
constexpr std::uint8_t kUpArrow = 1;
constexpr std::uint8_t kDownArrow = 2;
// Indexed by page. The two first pages have no arrows, so the advanced pages are not reached by
// turning; page 2 only leads down to 3, and page 3 only up to 2.
constexpr std::array<std::uint8_t, 4> kArrows = {0, 0, kDownArrow, kUpArrow};
constexpr std::size_t kFirstAdvancedPage = 2;

MenuList g_menu(SCREEN_FILTRATION_MENU, kMenuRows, MENU_DOWN_ID, MENU_UP_ID, kMenuPitch);
// The mask of rows that may start, as of the last gFiltrationMenu_UpdateRows. It is a snapshot, so
// it can lag behind the boards until the next paint or entry.
RowSet g_enabled = kAllRows;
std::atomic<std::uint8_t> g_prompt{0};
// Set by menu_turned and consumed by menu_left, so the list has to report a turn before it reports
// the leaving that belongs to it.
bool g_turning = false;

bool oqs_enabled()
{
    const std::uint32_t v = NVM_paramGetValue(OQS_ENABLE);
    return v == 1 || v == 3;
}

std::uint16_t clean_text()
{
    switch (NVM_paramGetValue(CLEAN_TYPE)) {
    case 1: return 1119;  // COLD SOAK
    case 0: return 106;   // BOIL OUT
    default: return 50;   // CLEAN
    }
}

std::uint16_t text_of(Row r)
{
    // The CLEAN row is named after the cleaning type whatever the customer type is, so its two
    // texts in kRowSpecs are not used here. Other rows pick by customer: QUICK is 1118 for
    // customer type 1 and 29 otherwise.
    if (r == kClean) return clean_text();
    return NVM_paramGetValue(CUSTOMER_TYPE) == 1 ? kRowSpecs[r].customer_text : kRowSpecs[r].text;
}

bool sib_comm_failed(std::uint32_t vat)
{
    SibBoard* sib = SIB_getAO(static_cast<std::uint8_t>(vat));
    // A vat without a board object counts as having no communication failure, so this fact alone
    // does not grey its rows.
    if (sib == nullptr) return false;
    return (vat == VAT_ID_LEFT ? SIB_commFailLeftGet(sib) : SIB_commFailRightGet(sib)) != 0;
}

// Builds the mask of greyed rows by adding bits, rule after rule. The order matters: the OQS row
// is settled after the rules that grey QUICK, a communication failure then replaces the whole
// mask, and demo mode adds its rows last.
RowSet disabled_rows(const FiltrationMenuFacts& f)
{
    constexpr RowSet kFilters = bit(kQuick) | bit(kCleanFilter) | bit(kCleanFilterOqs) | bit(kPolish) | bit(kNight);
    const std::uint8_t s = f.state[f.vat & 1U];
    RowSet off = 0;
    if (s != kStateOff) {
        // The first matching branch wins. At 309 degrees a running vat loses the filter rows, at
        // 310 it keeps them unless it is drained; a melting vat passes the temperature test
        // however cold it is.
        if (f.oil_temp_f <= kColdOilMaxF && s != kStateMelt) {
            off |= kFilters;
        } else if (s == kStateDrained) {
            off |= kFilters | bit(kTopOff);
        } else if (f.vib_vat_flag) {
            off |= bit(kTopOff) | bit(kQuick) | bit(kPolish) | bit(kNight);
        }
        // A vat that is on can never be filled, whichever branch was taken above.
        off |= bit(kFillBulk) | bit(kFillPan);
    } else {
        off |= bit(kTopOff) | bit(kQuick) | bit(kNight) | bit(kPolish);
        // With the vat off, filling from the pan stays possible, but filling from bulk needs oil
        // system type 2.
        if (f.oil_system_type != 2) off |= bit(kFillBulk);
    }
    if (f.waste_oil_type == 0 || f.waste_oil_type == 2 || f.waste_oil_type == 3) off |= bit(kPanToWaste);
    // Filtering on either vat blocks the rows of both, except CLEAN here and the OQS row, which is
    // decided further down.
    if (f.state[0] == kStateFiltering || f.state[1] == kStateFiltering) off |= kAllRows & ~(bit(kClean) | bit(kOqsFilter));
    const bool board_may_filter = s != kStateCleaning && !f.vib_busy && !f.duplicate && !f.sensor_failed &&
                                  f.valve_owner == VALVE_OWNER_NONE && !f.fib_missing && !f.system_error && !f.aux;
    // Any one of these conditions is enough to grey the menu, ADVANCED included, since it has a
    // bit in kAllRows too.
    if (!board_may_filter) off |= kAllRows & ~bit(kOqsFilter);
    off &= ~bit(kOqsFilter);
    // The OQS row follows QUICK and also needs the sensor. If the other vat is filtering, QUICK is
    // greyed above and so this row goes with it.
    if (!f.oqs_enabled || (off & bit(kQuick)) != 0) off |= bit(kOqsFilter);
    if (f.comm_fail) off = kAllRows;
    if (f.demo) {
        off |= bit(kCleanFilter) | bit(kCleanFilterOqs) | bit(kDispose) | bit(kPanToWaste) | bit(kFillBulk) |
               bit(kClean) | bit(kPolish) | bit(kTopOff);
    }
    return off;
}

int row_of(int button)
{
    // Returns the Row value of a button, or -1 for an unknown id, which callers must test before
    // using it as a shift count or index.
    for (std::size_t r = 0; r < kRowSpecs.size(); ++r) {
        if (kRowSpecs[r].button == button) return static_cast<int>(r);
    }
    return -1;
}

void start_quick(std::uint8_t vat)
{
    g_prompt.store(0);
    GUI_App_FilterMenu_AutoFilter(vat);
}

// The night filtration starts at once only when the board waits for it (or
// never asked); otherwise the crew is shown the waiting-to-filter screen.
void start_night(std::uint8_t vat)
{
    // The prompt flag and the night state are set before the test below, so they also stand when
    // the crew is sent to the waiting screen.
    g_prompt.store(1);
    NVM_paramSetValue(NIGHT_FILTER_STATE, kNightFilterChosen);
    const std::uint32_t sub = NVM_paramGetValue(FILTER_SYSTEM_SUBCODE);
    const std::uint32_t code = NVM_paramGetValue(FILTER_SYSTEM_CODE);
    // Code 10 starts with any subcode, and code 1 starts unless the subcode is 1. So 1 with 2
    // starts, while 1 with 1, or code 0, shows the waiting screen.
    if (code != 10 && !(code == 1 && sub != 1)) {
        gCommon_SwitchWaitForFilterScreen();
        return;
    }
    GUI_App_FilterMenu_AutoFilter(vat);
}

// A row's target is its own button id.
void row_action(std::uint32_t button, std::uintptr_t, std::uint32_t)
{
    const int r = row_of(static_cast<int>(button));
    if (r < 0 || kRowSpecs[r].action == nullptr) return;
    // Checked again here, so a press that arrives for a greyed row starts nothing.
    if ((g_enabled & bit(static_cast<Row>(r))) == 0) return;
    kRowSpecs[r].action(static_cast<std::uint8_t>(gVatSelect_GetVat()));
}

void prepare_view()
{
    // Texts and greying are both refreshed because the customer type, cleaning type and vat state
    // may have changed since the last showing.
    for (std::size_t r = 0; r < kRowSpecs.size(); ++r) g_menu.set_text(kRowSpecs[r].button, text_of(static_cast<Row>(r)));
    gFiltrationMenu_UpdateRows(gVatSelect_GetVat());
}

void menu_turned(int) { g_turning = true; }

// Any way out but the arrows comes back to the first advanced page.
void menu_left(int)
{
    if (!g_turning) g_menu.set_page(kFirstAdvancedPage);
    g_turning = false;
}

}  // namespace

std::uint32_t gVatSelect_Purpose(std::uint32_t value, std::uint32_t set)
{
    if (set == 1) g_purpose.store(value);
    return g_purpose.load();
}

std::uint32_t gVatSelect_GetVat()
{
    // Reading has a side effect: on a full fryer the stored vat is forced to the right one, which
    // also overrides an earlier gVatSelect_SetVat.
    if (!gLaneConf_SplitVat()) g_vat.store(VAT_ID_RIGHT);
    return g_vat.load();
}

void gVatSelect_SetVat(std::uint32_t vat)
{
    // Numbers past the right vat are ignored and the earlier choice stays.
    if (vat <= VAT_ID_RIGHT) g_vat.store(vat);
}

void gVatSelect_SetVatHidden(std::uint32_t vat, std::uint32_t hidden)
{
    if (vat < g_hidden.size()) g_hidden[vat].store(hidden != 0 ? 1 : 0);
}

// An unknown vat counts as hidden, so it is not offered.
std::uint32_t gVatSelect_IsVatHidden(std::uint32_t vat) { return vat < g_hidden.size() ? g_hidden[vat].load() : 1; }

std::uint32_t gFiltrationMenu_Prepare()
{
    // The list counts pages from 0 while callers see them from 1: a sensor setting of 1 or 3
    // selects page 0 and returns 1, other settings select page 1 and return 2.
    g_menu.set_page(oqs_enabled() ? 0 : 1);
    return static_cast<std::uint32_t>(g_menu.page() + 1);
}

std::uint32_t gFiltrationMenu_GetPage() { return static_cast<std::uint32_t>(g_menu.page() + 1); }

FiltrationMenuFacts gFiltrationMenu_ReadFacts(std::uint32_t vat)
{
    FiltrationMenuFacts f;
    // Reduced to one bit, as the vat indexes the two-entry state array.
    f.vat = vat & 1U;
    f.state = {state_of(VAT_ID_LEFT), state_of(VAT_ID_RIGHT)};
    const auto v = static_cast<std::uint8_t>(f.vat);
    f.oil_temp_f = GUI_App_GetActualTempAO(v);
    f.vib_vat_flag = GUI_App_GetVibVatFlag(v) != 0;
    f.vib_busy = GUI_App_GetVibBusyFlag() != 0;
    f.duplicate = GUI_App_IsDuplicateUnit() != 0;
    // A full fryer is judged by the right sensor even when vat 0 is asked for.
    const ParamId sensor = f.vat == VAT_ID_LEFT && gLaneConf_SplitVat() ? OIL_LEVEL_SENSOR_FAILED_LEFT : OIL_LEVEL_SENSOR_FAILED_RIGHT;
    f.sensor_failed = NVM_paramGetValue(sensor) == 1;
    f.valve_owner = GUI_App_GetValveOwnerNode();
    f.fib_missing = NVM_paramGetValue(FIB_MISSING) == 1;
    std::array<std::uint8_t, 8> e41{};
    NVM_paramGet(SYS_ERROR_FLAGS, e41.data());
    // Unlike hi_limit_allowed, this counts the pump error whichever board or vat raised it.
    f.system_error = e41[E41_ACTIVE] == 1 || e41[E41_PAD_CHANGE] == 1;
    f.aux = GUI_App_GetAuxFlag() != 0;
    f.comm_fail = sib_comm_failed(f.vat);
    f.demo = getDemoMode() != 0;
    f.oqs_enabled = oqs_enabled();
    f.waste_oil_type = NVM_paramGetValue(WASTE_OIL_TYPE);
    f.oil_system_type = NVM_paramGetValue(OIL_SYSTEM_TYPE);
    return f;
}

std::uint8_t gFiltrationMenu_RowEnabledFor(const FiltrationMenuFacts& facts, int button_id)
{
    const int r = row_of(button_id);
    // Works from the given facts alone and leaves g_enabled untouched, so a combination can be
    // tried without changing the menu. An unknown button gives 0.
    return r >= 0 && (disabled_rows(facts) & bit(static_cast<Row>(r))) == 0 ? 1 : 0;
}

void gFiltrationMenu_UpdateRows(std::uint32_t vat)
{
    g_enabled = kAllRows & ~disabled_rows(gFiltrationMenu_ReadFacts(vat));
    for (std::size_t r = 0; r < kRowSpecs.size(); ++r)
        g_menu.set_disabled(kRowSpecs[r].button, (g_enabled & bit(static_cast<Row>(r))) == 0);
}

std::uint8_t gFiltrationMenu_IsRowEnabled(int button_id)
{
    const int r = row_of(button_id);
    return r >= 0 && (g_enabled & bit(static_cast<Row>(r))) != 0 ? 1 : 0;
}

std::uint16_t gFiltrationMenu_RowText(int button_id)
{
    const int r = row_of(button_id);
    return r >= 0 ? text_of(static_cast<Row>(r)) : 0;
}

std::uint8_t gFiltrationMenu_GetPromptFlag() { return g_prompt.load(); }

// Starts directly, without consulting g_enabled or changing the prompt flag.
void gFiltrationMenu_StartRequest3() { GUI_App_FilterMenu_AutoFilter(static_cast<std::uint8_t>(gVatSelect_GetVat())); }

void gFiltrationMenu_StartRequest20() { GUI_App_FilterMenu_TopOff(static_cast<std::uint8_t>(gVatSelect_GetVat())); }

void gFiltrationMenu_Reset()
{
    g_purpose.store(VAT_SELECT_FILTRATION);
    g_vat.store(VAT_ID_LEFT);
    for (auto& h : g_hidden) h.store(0);
    g_prompt.store(0);
    g_turning = false;
    g_enabled = kAllRows;
    g_menu.set_arrows(kArrows);
    g_menu.set_page(kFirstAdvancedPage);
    for (UiElementState& s : g_vat_buttons.record) s.widget = 0;
}

int gEvVatSelectHandler(std::size_t, const UiEvent* event)
{
    // Built anew for each event so that the title follows the current purpose.
    const SettingScreen screen{purpose_texts().title, &g_vat_buttons.layout, vat_select_enter, vat_select_draw};
    return gSetting_ScreenEvent(screen, event);
}

int gEvFiltrationMenuHandler(std::size_t, const UiEvent* event)
{
    // The arrows are set once, at the first event, and not again on later ones.
    static const bool arrows_set = [] {
        g_menu.set_arrows(kArrows);
        return true;
    }();
    (void)arrows_set;
    // Must come before the list handles the paint, or the rows would be drawn with the previous
    // texts and greying.
    if (event != nullptr && event->code == UI_EVT_PAINT) prepare_view();
    static constexpr MenuHooks hooks{.enter = prepare_view, .left = menu_left, .turned = menu_turned};
    return g_menu.handle(event, 242, hooks);
}
