/*
 * Builds a complete screen layout inside one object and handles its events. The constructor fills
 * descriptor, state and element arrays, and the layout points into them, so later setters change
 * the screen by writing to the descriptors or texts in place. Events enter through handle, and
 * gSetting_DispatchEvent calls back paint, pressed, released and left. Callers load the box texts
 * before the screen is entered, and the save action reads them back. A registry of the constructed
 * screens lets resetAll clear their widget handles together.
 */
#include "screens/settings/widgets/value_screen.h"

#include "gui/fonts.h"
#include "screens/settings/setting_images.h"
#include "screens/settings/widgets/setting_widgets.h"
#include "ui/keyboard.h"
#include "ui/keypad_entry.h"
#include "ui/screen_convention.h"
#include "ui/text_utils.h"
#include "ui/ui_common.h"

#include <cstdio>

namespace {

constexpr std::int32_t kBoxWidth = 150;
constexpr std::int32_t kBoxHeight = 100;
constexpr std::int32_t kLabelWidth = 300;
constexpr std::int32_t kLabelHeight = 60;
constexpr std::int32_t kCaptionGap = 45;
constexpr std::int32_t kUnitGap = 10;
constexpr std::int16_t kToggleSize = 117;

const UiButtonDesc kSave = gSetting_PictureButton(&bmSettingSave, false);

UiTextDesc label(std::uint32_t text, std::int32_t height, int vertical = GUI_TA_TOP)
{
    return UiTextDesc{kLabelWidth, height, &GUI_Font24, nullptr, nullptr, text, GUI_BLACK, GUI_TA_HCENTER | vertical};
}

// A caption above a box, centred in the gap so that an accent on a capital
// stays below the gap's top.
UiTextDesc caption(std::uint32_t text) { return label(text, kCaptionGap - kUnitGap, GUI_TA_VCENTER); }

constexpr std::size_t kMaxScreens = 12;
std::array<ValueScreen*, kMaxScreens> g_screens{};
std::size_t g_screen_count = 0;

}  // namespace

ValueScreen::ValueScreen(ScreenId screen, std::uint32_t title, std::span<const ValueBoxSpec> boxes, int save_id,
                         ScreenId save_target, Action save, const ValueToggleSpec* toggle, Action toggled)
    : screen_(screen), title_(title), save_(save), toggled_(toggled), save_id_(save_id)
{
    // Boxes past kMaxBoxes are dropped, and the accessors then treat their indexes as out of
    // range.
    box_count_ = boxes.size() < kMaxBoxes ? boxes.size() : kMaxBoxes;
    // Half the label width less half the box width, 150 - 75 = 75: a label starting 75 pixels left
    // of the box is centred on it.
    const std::int32_t centre = kLabelWidth / 2 - kBoxWidth / 2;
    for (std::size_t i = 0; i < box_count_; ++i) {
        const ValueBoxSpec& b = boxes[i];
        box_ids_[i] = b.id;
        purposes_[i] = b.purpose;
        // The button points at the text buffer itself, so setValue needs no new descriptor.
        box_descs_[i] = UiTextButtonDesc{GUI_WHITE, UI_OPT_KEYPAD, GUI_BLACK, &GUI_Font40, texts_[i].data(),
                                         kBoxWidth, kBoxHeight};
        // Four pixels larger than the box and placed two up and two left, so it shows two pixels
        // on every side.
        frames_[i] = UiFrameDesc{0, 0, kBoxWidth + 4, kBoxHeight + 4};
        box_states_[i] = UiElementState{0, nullptr, screen_, screen_, 0, static_cast<std::uint32_t>(b.id)};
        add(UiElement{UI_ELEM_FRAME, b.x - 2, b.y - 2, &frames_[i]}, nullptr);
        add(UiElement{UI_ELEM_TEXT_BUTTON, b.x, b.y, &box_descs_[i]}, &box_states_[i]);
        captions_[i] = caption(b.caption);
        units_[i] = label(b.unit, kLabelHeight);
        if (b.caption != 0) add(UiElement{UI_ELEM_STATIC_TEXT, b.x - centre, b.y - kCaptionGap, &captions_[i]}, nullptr);
        // Added even when the unit is 0, unlike the caption, so that setUnit can give the box a
        // unit later.
        add(UiElement{UI_ELEM_STATIC_TEXT, b.x - centre, b.y + kBoxHeight + kUnitGap, &units_[i]}, nullptr);
    }
    if (toggle != nullptr) {
        toggle_id_ = toggle->id;
        toggle_caption_ = caption(toggle->caption);
        toggle_desc_ = gSetting_ChoiceButton(toggle->label, kToggleSize, kToggleSize, &GUI_Font32);
        toggle_state_ = UiElementState{0, nullptr, screen_, screen_, 0, static_cast<std::uint32_t>(toggle->id)};
        // Centres the wide caption over the toggle: (300 - 117) / 2 gives 91 pixels to the left.
        add(UiElement{UI_ELEM_STATIC_TEXT, toggle->x - (kLabelWidth - kToggleSize) / 2, toggle->y - kCaptionGap,
                      &toggle_caption_},
            nullptr);
        add(UiElement{UI_ELEM_BUTTON, toggle->x, toggle->y, &toggle_desc_}, &toggle_state_);
    }
    if (save_id_ != kNoSave) {
        save_state_ = UiElementState{0, nullptr, screen_, save_target, 0, static_cast<std::uint32_t>(save_id_)};
        add(UiElement{UI_ELEM_BUTTON, SETTING_SAVE_X, SETTING_SAVE_Y, &kSave}, &save_state_);
    }
    // The element count is copied here, so anything added afterwards must update layout_.count, as
    // addNote does.
    layout_ = UiScreenLayout{screen_, static_cast<std::uint32_t>(count_), elements_.data(), runtime_.data(), nullptr};
    if (g_screen_count < kMaxScreens) g_screens[g_screen_count++] = this;
}

void ValueScreen::add(const UiElement& element, void* runtime)
{
    // The 12 places are just enough: four for each of two boxes, two for the toggle, one for save
    // and one for the note. An element beyond that is ignored.
    if (count_ >= kMaxElements) return;
    elements_[count_] = element;
    runtime_[count_++] = runtime;
}

void ValueScreen::addNote(std::uint32_t text, std::int32_t y)
{
    // A text id other than 0 marks the note as taken, so a second call does nothing.
    if (note_.text_id != 0) return;
    note_ = UiTextDesc{800, kLabelHeight, &GUI_Font24, nullptr, nullptr, text, GUI_BLACK, GUI_TA_CENTER};
    add(UiElement{UI_ELEM_STATIC_TEXT, 0, y, &note_}, nullptr);
    layout_.count = static_cast<std::uint32_t>(count_);
}

void ValueScreen::resetAll()
{
    // Only forgets the handles and deletes no widget, unlike left, which removes them through the
    // layout.
    for (std::size_t s = 0; s < g_screen_count; ++s) {
        ValueScreen& v = *g_screens[s];
        for (std::size_t i = 0; i < v.box_count_; ++i) v.box_states_[i].widget = 0;
        v.toggle_state_.widget = 0;
        v.save_state_.widget = 0;
    }
}

void ValueScreen::setValue(std::size_t box, std::uint32_t value)
{
    // The largest value, 4294967295, takes ten digits and the terminator, which fits the 12
    // characters. A box index out of range is ignored.
    if (box < box_count_) std::snprintf(texts_[box].data(), kTextSize, "%u", static_cast<unsigned>(value));
}

const char* ValueScreen::text(std::size_t box) const { return box < box_count_ ? texts_[box].data() : ""; }

std::uint32_t ValueScreen::value(std::size_t box) const
{
    return box < box_count_ ? UI_DecimalTextToInt(texts_[box].data()) : 0;
}

void ValueScreen::setUnit(std::size_t box, std::uint32_t text)
{
    if (box < box_count_) units_[box].text_id = text;
}

std::uint32_t ValueScreen::unit(std::size_t box) const { return box < box_count_ ? units_[box].text_id : 0; }

void ValueScreen::setToggleLabel(std::uint32_t text) { toggle_desc_.text_id = text; }
std::uint32_t ValueScreen::toggleLabel() const { return toggle_desc_.text_id; }

void ValueScreen::paint(WM_HWIN window)
{
    // A toggle id of 0 means the screen has no toggle. Fitting starts again from the largest font,
    // so a shorter label can grow back.
    if (toggle_id_ != 0) gSetting_FitLabel(toggle_desc_, &GUI_Font32);
    gCommon_DrawTitledPage(window, title_, &layout_, runtime_.data());
}

bool ValueScreen::isBox(int id) const
{
    for (std::size_t i = 0; i < box_count_; ++i) {
        if (box_ids_[i] == id) return true;
    }
    return false;
}

const UiScreenLayout* ValueScreen::pressed(const UiEvent& event) const
{
    // Returning null makes gSetting_Touch skip the layout.
    return isBox(UI_EventWidgetId(&event)) ? nullptr : &layout_;
}

const UiScreenLayout* ValueScreen::released(const UiEvent& event)
{
    const int id = UI_EventWidgetId(&event);
    for (std::size_t i = 0; i < box_count_; ++i) {
        // The purpose must be set before the layout gets the release, since that is what opens the
        // keypad for the box.
        if (box_ids_[i] == id) UI_PasscodeRequest(purposes_[i], 1);
    }
    if (id == toggle_id_ && toggle_id_ != 0 && toggled_ != nullptr) {
        toggled_();
        // The action may have changed the label, so the window is marked for repainting.
        WM_InvalidateWindow(event.window);
    }
    // Runs before the layout sees the touch, so the texts are stored before the switch to the save
    // target.
    if (id == save_id_ && save_id_ != kNoSave && save_ != nullptr) save_();
    return &layout_;
}

void ValueScreen::left(const UiEvent& event)
{
    // The keyboard is closed first, then the widgets go. The dispatcher has already stopped the
    // inactivity timer by then.
    UI_KeyboardClose();
    UI_DeleteLayout(event.window, &layout_, runtime_.data());
}

// The template binds to this class's own members: timer and entered come from SettingShape, while
// other is replaced here and answers 0 to any further code. A null event gives -1.
int ValueScreen::handle(const UiEvent* event) { return gSetting_DispatchEvent(*this, event); }
