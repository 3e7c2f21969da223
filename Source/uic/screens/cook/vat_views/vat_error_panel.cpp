// The vat error panel (element 7, view state 2): the E-code and its name,
// what the crew is to do, a warning sign, the oil temperature where it
// matters, photographs for some faults, and the buttons that acknowledge a
// fault or answer a question about it. The error-view dispatcher decides
// when a code shows; this panel shows an error-view code (0..48, 49 clears)
// with its argument. The panel's step is the code; the argument and the
// hint counter of code 7 stand beside it.

#include "screens/cook/vat_views/vat_sub_view.h"

#include "control/vat/vat_manager.h"
#include "control/vat/vat_signals.h"
#include "gui/fonts.h"
#include "params/param_ids.h"
#include "screens/cook/cook_images.h"
#include "screens/cook/lanes/lane_config.h"
#include "screens/cook/vat_views/vat_panel_parts.h"
#include "screens/cook/vat_views/vat_power.h"
#include "ui/app_flags.h"
#include "ui/gui_app.h"
#include "ui/popups.h"
#include "platform/trace.h"
#include "ui/screen_router.h"

#include <atomic>

namespace {

enum Element : std::uint32_t {
    TITLE = 0,
    INFO = 1,
    WARNING = 2,
    CONFIRM = 3,
    CONFIRM_LABEL = 4,
    QUESTION_YES = 5,
    QUESTION_YES_LABEL = 6,
    QUESTION_NO = 7,
    QUESTION_NO_LABEL = 8,
    TEMP_LABEL = 9,
    TEMP_FRAME = 10,
    TEMP_VALUE = 11,
    PICTURE = 12,
    ELEMENTS = 13,
};

// Error-view codes with a meaning here.
constexpr std::uint32_t kE18HighLimitProblem = 3;
constexpr std::uint32_t kE28GasHints = 7;
constexpr std::uint32_t kE43OilSensor = 18;
constexpr std::uint32_t kE65OilLevel = 32;
constexpr std::uint32_t kJibTopOffEmpty = 37;
constexpr std::uint32_t kClear = 49;
constexpr std::uint32_t kLastHint = 5;
constexpr std::uint32_t kArgumentRepeat = 4;  // the argument the hint walk lays out with

// ---- what each code shows ------------------------------------------------------------------

constexpr std::uint32_t kT = vat_shown({TITLE});
constexpr std::uint32_t kI = vat_shown({INFO});
constexpr std::uint32_t kW = vat_shown({WARNING});
constexpr std::uint32_t kC = vat_shown({CONFIRM, CONFIRM_LABEL});
constexpr std::uint32_t kCb = vat_shown({CONFIRM});
constexpr std::uint32_t kQ = vat_shown({QUESTION_YES, QUESTION_YES_LABEL, QUESTION_NO, QUESTION_NO_LABEL});
constexpr std::uint32_t kA = vat_shown({TEMP_LABEL, TEMP_FRAME, TEMP_VALUE});
constexpr std::uint32_t kP = vat_shown({PICTURE});

enum class Form : std::uint8_t { none, with_temperature, plain, with_confirm_and_temperature, take_over, hints, with_picture };

struct CodeRow {
    std::uint32_t code;
    std::uint16_t title;  // 0: a rule below
    std::uint16_t info;   // 0: a rule below
    Form form;
};
constexpr std::uint16_t kRule = 0;

// Texts 1047, 263, 262, 1214, 1031, 1056, 1058, 1059, 1064, 1068, 1070, 1071,
// 1073, 1021, 1026, 1040, 1045, 1217, 666 and 1002 are numbered instructions.
constexpr std::array<CodeRow, 40> kCodes = {{
    {0, 144, 1047, Form::with_temperature},
    {1, 145, 263, Form::with_temperature},
    {2, 146, kRule, Form::with_temperature},
    {3, 1005, 1031, Form::with_temperature},
    {4, 147, 1070, Form::with_temperature},
    {5, 148, 1068, Form::with_temperature},
    {6, 149, 1073, Form::with_temperature},
    {7, 150, kRule, Form::hints},
    {8, 151, kRule, Form::take_over},
    {9, 152, kRule, Form::take_over},
    {10, 153, 1021, Form::plain},
    {11, 154, kRule, Form::take_over},
    {12, 155, kRule, Form::take_over},
    {13, 1006, 1026, Form::plain},
    {14, 1007, kRule, Form::take_over},
    {18, kRule, kRule, Form::take_over},
    {19, 157, 1056, Form::with_confirm_and_temperature},
    {20, 1010, 666, Form::with_confirm_and_temperature},
    {21, 158, 1045, Form::plain},
    {22, 1011, 1004, Form::plain},
    {23, 1012, 199, Form::plain},
    {27, 1014, 1071, Form::with_temperature},
    {28, 1015, 1040, Form::plain},
    {32, kRule, kRule, Form::with_picture},
    {33, 1016, 1002, Form::with_temperature},
    {34, 165, 506, Form::with_temperature},
    {36, 611, 612, Form::plain},
    {37, kRule, kRule, Form::take_over},
    {42, 1212, kRule, Form::take_over},
    {43, 1213, kRule, Form::take_over},
    {44, 1216, kRule, Form::take_over},
    {45, 1215, kRule, Form::take_over},
    {46, 1210, kRule, Form::take_over},
    {47, 1211, kRule, Form::take_over},
    {48, 1321, 1322, Form::with_temperature},
    // Take-over codes whose instruction follows the argument.
    {8 + 100, 1059, 1019, Form::none},   // code 8: arguments 0 and 1
    {9 + 100, 1058, 1022, Form::none},   // code 9
    {14 + 100, 1064, 1018, Form::none},  // code 14
    {11 + 100, 1217, 1025, Form::none},  // codes 11, 42, 44, 46 (argument 1 on the left)
    {12 + 100, 1217, 1024, Form::none},  // codes 12, 43, 45, 47
}};
constexpr std::uint32_t kArgumentRows = 100;

const CodeRow* row_of(std::uint32_t code)
{
    for (const CodeRow& r : kCodes) {
        if (r.code == code) return &r;
    }
    return nullptr;
}

// Per vat: the argument of the code shown. The hint counter of code 7 is one
// for both vats. Written by the dispatcher's callers (any thread, under the
// kit's lock) and read by the GUI task.
std::array<std::atomic<std::uint32_t>, VAT_VIEW_COUNT> g_argument{};
std::atomic<std::uint32_t> g_hints{0};

std::uint32_t argument_of(std::uint32_t index) { return index < VAT_VIEW_COUNT ? g_argument[index].load() : 0; }

std::uint32_t shown(const VatSubView&, std::uint32_t index, std::uint32_t code)
{
    const CodeRow* row = code < kArgumentRows ? row_of(code) : nullptr;
    if (row == nullptr) return 0;
    switch (row->form) {
    case Form::with_temperature:
        return kT | kI | kW | kA;
    case Form::plain:
        return kT | kI | kW;
    case Form::with_confirm_and_temperature:
        return kT | kI | kW | kC | kA;
    case Form::with_picture:
        return kT | kI | kW | kA | kP;
    case Form::hints: {
        const std::uint32_t hint = g_hints.load();
        return kT | kI | kW | kCb | (hint >= 1 && hint <= 3 ? kP : 0);
    }
    case Form::take_over:
        switch (argument_of(index)) {
        case 0:
            return kT | kI | kW;
        case 1:
            return kT | kI | kW | kC;
        case 2:
            return kT | kW | kQ;
        case kArgumentRepeat:
            return 0;
        default:
            return VAT_SHOWN_UNCHANGED;
        }
    default:
        return 0;
    }
}

bool float_switch() { return NVM_paramGetValue(FRYER_TYPE) == FRYER_TYPE_KT20; }
bool deep_clean_wording() { return VAT_boilOutE65FlagGet() != 0; }
bool take_over(std::uint32_t code)
{
    const CodeRow* row = row_of(code);
    return row != nullptr && row->form == Form::take_over;
}

VatText title(const VatSubView&, std::uint32_t index, std::uint32_t code)
{
    const CodeRow* row = code < kArgumentRows ? row_of(code) : nullptr;
    if (row == nullptr) return VatText::nothing();
    const std::uint32_t argument = argument_of(index);
    if (take_over(code) && argument != 0) {
        if (argument == 1) return VatText::of(code == kJibTopOffEmpty ? 308 : 1043);  // "SERVICE REQUIRED"
        if (argument == 2) return VatText::of(1046);                                   // "SYSTEM ERROR FIXED?"
        if (argument == 6) return VatText::of(1004);                                   // "DUPLICATE BOARD ID"
        return VatText::previous();
    }
    switch (code) {
    case kE43OilSensor:
        return VatText::of(float_switch() ? 1167 : 1009);
    case kE65OilLevel:
        if (float_switch()) return VatText::of(1290);
        return VatText::of(deep_clean_wording() ? 1187 : 1108);
    case kJibTopOffEmpty:
        return VatText::previous();
    default:
        return VatText::of(row->title);
    }
}

VatText info(const VatSubView&, std::uint32_t index, std::uint32_t code)
{
    const CodeRow* row = code < kArgumentRows ? row_of(code) : nullptr;
    if (row == nullptr || code == kJibTopOffEmpty) return VatText::nothing();
    const std::uint32_t argument = argument_of(index);
    if (take_over(code)) {
        if (argument == 2) return VatText::nothing();
        if (argument > 2) return VatText::previous();
    }
    const bool left = index == 0;  // the left (or only) vat
    switch (code) {
    case 2:
        return VatText::of(float_switch() && NVM_paramGetValue(ENERGY_TYPE) == 0 ? 1214 : 262);
    case kE28GasHints: {
        const std::uint32_t hint = g_hints.load();
        return hint >= 1 && hint <= kLastHint ? VatText::of(static_cast<std::uint16_t>(1290 + hint)) : VatText::nothing();
    }
    case 8:
    case 9:
    case 14: {
        const CodeRow* texts = row_of(code + kArgumentRows);
        return VatText::of(argument == 0 ? texts->title : texts->info);
    }
    case 11:
    case 12:
    case 42:
    case 43:
    case 44:
    case 45:
    case 46:
    case 47: {
        // Codes 11 and the even valve codes read "NOT OPEN", 12 and the odd ones "NOT CLOSED".
        const bool not_open = code == 11 || (code >= 42 && code % 2 == 0);
        const CodeRow* texts = row_of((not_open ? 11 : 12) + kArgumentRows);
        return VatText::of(argument == 1 && left ? texts->info : texts->title);
    }
    case kE43OilSensor:
        return VatText::of(float_switch() ? 1163 : 192);
    case kE65OilLevel:
        if (float_switch()) return VatText::of(deep_clean_wording() ? 1161 : 1162);
        return VatText::of(deep_clean_wording() ? 1147 : 1112);
    default:
        return VatText::of(row->info);
    }
}

// The vat's oil temperature: vat 0's on the left and one-vat views, vat 1's on the right.
std::array<std::array<char, 16>, VAT_VIEW_COUNT> g_temperature{};
VatText temperature(const VatSubView&, std::uint32_t index, std::uint32_t)
{
    auto& text = g_temperature[index];
    return VatText::str(vat_format_temperature(text.data(), text.size(),
                                               GUI_App_GetActualTempView(static_cast<std::uint8_t>(index))));
}

constexpr std::array<VatTextSlot, 3> kTexts = {{{TITLE, title}, {INFO, info}, {TEMP_VALUE, temperature}}};

// ---- element tables ------------------------------------------------------------------------

constexpr GUI_COLOR kRed = 0x0000FF;
constexpr UiTextDesc kTitle{380, 55, &GUI_Font24, nullptr, VatSubView::provide_text, 0, GUI_BLACK, GUI_TA_CENTER};
constexpr UiTextDesc kFullTitle{790, 60, &GUI_Font30, nullptr, VatSubView::provide_text, 0, kRed, GUI_TA_CENTER};
constexpr UiTextDesc kInfo{280, 100, &GUI_Font16, nullptr, VatSubView::provide_text, 0, GUI_BLACK,
                           GUI_TA_LEFT | GUI_TA_VCENTER};
constexpr UiTextDesc kFullInfo{560, 100, &GUI_Font22, nullptr, VatSubView::provide_text, 0, GUI_BLACK,
                               GUI_TA_LEFT | GUI_TA_VCENTER};
constexpr UiTextDesc kTempLabel{185, 25, &GUI_Font16, nullptr, nullptr, 5, GUI_BLACK, GUI_TA_CENTER};
constexpr UiTextDesc kFullTempLabel{190, 25, &GUI_Font20, nullptr, nullptr, 5, GUI_BLACK, GUI_TA_CENTER};
constexpr UiFrameDesc kTempFrame{0, 0, 90, 34};
constexpr UiTextDesc kTempValue{90, 34, &GUI_Font24, nullptr, VatSubView::provide_text, 0, GUI_BLACK, GUI_TA_CENTER};

constexpr UiBitmapDesc kFloatSwitchPhoto{0, &bmPhotoFloatSwitch};
constexpr UiBitmapDesc kOilSensorPhoto{0, &bmPhotoOilSensor};
constexpr UiBitmapDesc kOilSensorPhotoLarge{0, &bmPhotoOilSensorLarge};
constexpr std::array<UiBitmapDesc, 3> kGasValvePhotos = {{{0, &bmPhotoGasValveWall}, {0, &bmPhotoGasValveLine},
                                                          {0, &bmPhotoGasValveDoor}}};

// A split vat's panel (its top 50 below the screen's): the title, the sign
// with the instructions beside it, the temperature and the buttons below.
constexpr std::array<UiElement, ELEMENTS> kSplit = {{
    {UI_ELEM_CALLBACK_TEXT, 10, 10, &kTitle},
    {UI_ELEM_CALLBACK_TEXT, 115, 72, &kInfo},
    {UI_ELEM_BITMAP_ALT, 10, 72, &kVatWarning},
    {UI_ELEM_BUTTON, 160, 245, &kVatYesButton},
    {UI_ELEM_STATIC_TEXT, 160, 328, &kVatYesLabel},
    {UI_ELEM_BUTTON, 60, 245, &kVatYesButton},
    {UI_ELEM_STATIC_TEXT, 60, 328, &kVatYesLabel},
    {UI_ELEM_BUTTON, 260, 245, &kVatNoButton},
    {UI_ELEM_STATIC_TEXT, 260, 328, &kVatNoLabel},
    {UI_ELEM_STATIC_TEXT, 30, 195, &kTempLabel},
    {UI_ELEM_FRAME, 230, 190, &kTempFrame},
    {UI_ELEM_CALLBACK_TEXT, 230, 190, &kTempValue},
    {UI_ELEM_BITMAP, 210, 72, nullptr},
}};
// A one-vat fryer (its top at the screen's): the title red over the whole
// width, a larger sign and font.
constexpr std::array<UiElement, ELEMENTS> kFull = {{
    {UI_ELEM_CALLBACK_TEXT, 5, 60, &kFullTitle},
    {UI_ELEM_CALLBACK_TEXT, 200, 130, &kFullInfo},
    {UI_ELEM_BITMAP_ALT, 40, 130, &kVatWarningLarge},
    {UI_ELEM_BUTTON, 360, 295, &kVatYesButton},
    {UI_ELEM_STATIC_TEXT, 360, 378, &kVatYesLabel},
    {UI_ELEM_BUTTON, 250, 295, &kVatYesButton},
    {UI_ELEM_STATIC_TEXT, 250, 378, &kVatYesLabel},
    {UI_ELEM_BUTTON, 470, 295, &kVatNoButton},
    {UI_ELEM_STATIC_TEXT, 470, 378, &kVatNoLabel},
    {UI_ELEM_STATIC_TEXT, 200, 245, &kFullTempLabel},
    {UI_ELEM_FRAME, 400, 240, &kTempFrame},
    {UI_ELEM_CALLBACK_TEXT, 400, 240, &kTempValue},
    {UI_ELEM_BITMAP, 560, 125, nullptr},
}};

// Pictures are plain bitmaps chosen per code; moves make room for them.
void pictures(VatSubView& view, std::uint32_t index, std::uint32_t code)
{
    const bool full = gLaneConf_IsSplitVat() == 0;
    const std::uint32_t hint = g_hints.load();
    const UiBitmapDesc* picture = nullptr;
    if (code == kE65OilLevel) picture = float_switch() ? &kFloatSwitchPhoto : full ? &kOilSensorPhotoLarge : &kOilSensorPhoto;
    if (code == kE28GasHints && full && hint >= 1 && hint <= kGasValvePhotos.size()) picture = &kGasValvePhotos[hint - 1];
    view.set_descriptor(index, PICTURE, picture);
    if (picture == nullptr) return;
    // The sign and the instructions move left of the photograph.
    if (full) {
        view.place(index, PICTURE, 790 - picture->bitmap->XSize, 125);
        view.place(index, INFO, 200, 130);
    } else {
        // The photograph high on the right, the instructions below its foot
        // and the temperature under them, between the two vats' power keys.
        view.place(index, PICTURE, 390 - picture->bitmap->XSize, 50);
        view.place(index, INFO, 10, 187);
        view.place(index, TEMP_LABEL, 55, 283);
        view.place(index, TEMP_FRAME, 240, 277);
        view.place(index, TEMP_VALUE, 240, 277);
    }
}

// ---- buttons ---------------------------------------------------------------------------------

void confirm_clicked(std::uint32_t index, std::uintptr_t, std::uint32_t);
void question_clicked(std::uint32_t index, bool yes);
void yes_clicked(std::uint32_t index, std::uintptr_t, std::uint32_t) { question_clicked(index, true); }
void no_clicked(std::uint32_t index, std::uintptr_t, std::uint32_t) { question_clicked(index, false); }

constexpr std::array<VatButton, 3> kButtons = {{
    {CONFIRM, confirm_clicked, 2238, 2239},
    {QUESTION_YES, yes_clicked, 2256, 2257},
    {QUESTION_NO, no_clicked, 2258, 2259},
}};

const VatSubViewTable kSpec{
    VAT_EL_ERROR_PANEL, ngVAT_ErrorState, ELEMENTS, kSplit.data(), kSplit.data(), kFull.data(), {-155, 0}, {-355, -50},
    {},                 shown,            {},       pictures,      kTexts,        kButtons,     {},        kClear,
};

VatSubView g_error{kSpec};

void confirm_clicked(std::uint32_t index, std::uintptr_t, std::uint32_t)
{
    const std::uint32_t code = g_error.step(index);
    if (code == kJibTopOffEmpty) {
        GUI_App_JibError_Clear(static_cast<std::uint8_t>(index));
        return;
    }
    if (index != 0 || code != kE28GasHints) {
        GUI_App_ErrorConfirmPressed(static_cast<std::uint8_t>(index));
        return;
    }
    // Code 7 walks the operator through the gas-supply hints; after the last
    // one the panel's own vat is switched off (vat 0 on the left of a split
    // fryer, the only vat manager, 1, on a one-vat fryer).
    if (g_hints.load() >= kLastHint) {
        g_hints.store(0);
        VAT_turnOff(VAT_getAO(VatSubView::object_vat(index)));
        return;
    }
    GUI_ScopedLock lock;
    g_hints.fetch_add(1);
    g_argument[index].store(kArgumentRepeat);
    g_error.lay_out(index);
    g_error.button_delete(index);
    UI_InvalidateScreen();
}

void question_clicked(std::uint32_t index, bool yes)
{
    static constexpr QEvt kConfirm{UI_BUTTON_CONFIRM, 0, 0};
    static constexpr QEvt kCancel{UI_BUTTON_CANCEL, 0, 0};
    if (g_error.step(index) == kE65OilLevel && NVM_paramGetValue(BASIC_AUTO_FILTER) == 0) {
        VAT_postStatic(VatSubView::object_vat(index), yes ? &kConfirm : &kCancel);
    } else if (yes) {
        GUI_App_E65ConfirmPressed();
    } else {
        GUI_App_E65CancelPressed();
    }
}

}  // namespace

VatSubView& gCookVATSpecific_Error_View() { return g_error; }

void gCookVATSpecific_Error_Init(void** runtime, UiElement* elements, std::uint32_t vat) { g_error.init(runtime, elements, vat); }

void gCookVATSpecific_Error_SetCode(std::uint32_t code, std::uint32_t vat, std::uint32_t argument)
{
    std::uint32_t index = 0;
    if (!VatSubView::index_of(vat, index)) return;
    GUI_ScopedLock lock;
    g_argument[index].store(argument);
    g_error.store_step(index, code);
    g_error.button_delete(index);
}

void gCookVATSpecific_Error_SetError(std::uint32_t code, std::uint32_t vat, std::uint32_t argument)
{
    std::uint32_t index = 0;
    if (!VatSubView::index_of(vat, index)) return;
    UIC_TRACE("error view code %u vat %u argument %u", code, index, argument);
    GUI_ScopedLock lock;
    gCookVATSpecific_SetVATState(index, ngVAT_ErrorState);
    if (code == kE28GasHints) g_hints.store(0);
    gCookVATSpecific_Error_SetCode(code, index, argument);
    if (code == kE18HighLimitProblem) gPower_DeleteButton(index);
    const bool hides_power_key = code == 9 || code == 11 || code == 12 || (code >= 42 && code <= 47);
    if (hides_power_key) {
        gPower_SetSuppressed(1);
        gPower_DeleteButton(index);
    }
    UI_InvalidateScreen();
}

void gCookVATSpecific_Error_SetSkipList(std::uint32_t code, std::uint32_t vat) { g_error.store_vat_step(vat, code); }

std::uint32_t gCookVATSpecific_Error_GetErrorType(std::uint32_t vat)
{
    const std::uint32_t code = g_error.vat_step(vat, kClear);
    return code == kClear ? 0 : code;
}

std::uint32_t gCookVATSpecific_Error_GetArgument(std::uint32_t vat)
{
    std::uint32_t index = 0;
    return VatSubView::index_of(vat, index) ? argument_of(index) : 0;
}

std::uint32_t gCookVATSpecific_Error_GetHint() { return g_hints.load(); }

void gCookVATSpecific_Error_Delete(std::uint32_t vat) { g_error.button_delete(vat); }

void gCookVATSpecific_Error_SetElementHidden(std::uint32_t value, std::uint32_t element, std::uint32_t vat)
{
    g_error.set_hidden(vat, element, value);
}

void gCookVATSpecific_Error_Reset()
{
    g_error.reset();
    for (auto& a : g_argument) a.store(0);
    g_hints.store(0);
}
