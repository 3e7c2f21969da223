/*
 * Runs a screen of option buttons from one object that holds the descriptions, records and layout.
 * gSetting_DispatchEvent calls its entered(), paint(), released() and left() parts; entry refills
 * the records, and a release recolours the buttons before the action runs. Methods that take an
 * index ignore one past the buttons or return a neutral value. Screens also register in a shared
 * table, through which resetAll() clears their records.
 */
#include "screens/settings/widgets/option_screen.h"

#include "gui/fonts.h"
#include "screens/settings/widgets/setting_widgets.h"
#include "ui/picture_button.h"
#include "ui/screen_convention.h"
#include "ui/screen_router.h"
#include "ui/ui_common.h"
#include "ui/ui_text.h"
#include "ui/ui_utils.h"

namespace {

// The small buttons take two-line labels such as "WAND\nEXTERNAL".
constexpr std::int16_t kLargeButton = 160;
// A size of 159 takes the 24-pixel font and 160 the 32-pixel one.
const GUI_FONT* font_for(std::int16_t size) { return size < kLargeButton ? &GUI_Font24 : &GUI_Font32; }

UiButtonDesc option_desc(const OptionButtonSpec& s)
{
    UiButtonDesc d = UI_TextButton(s.text, font_for(s.size), UI_SquareButtonBox(s.pressed_size, s.size),
                                   UI_BTN_3D | UI_BTN_COLOURED_FACE, OPTION_NOT_CHOSEN);
    d.style = 1;
    return d;
}

// Every option screen, for resetAll; each registers itself once, when it is
// made.
constexpr std::size_t kMaxScreens = 24;
// Both are constant-initialised, so a screen constructed during another file's static
// initialisation can already register. Entries are never removed, so a registered screen must
// outlive later calls of resetAll().
std::array<OptionScreen*, kMaxScreens> g_screens{};
std::size_t g_screen_count = 0;

}  // namespace

OptionScreen::OptionScreen(ScreenId screen, std::uint32_t title, ScreenId target,
                           std::span<const OptionButtonSpec> buttons, Action action, void (*fresh)())
    : screen_(screen), title_(title), target_(target), action_(action), fresh_(fresh)
{
    count_ = buttons.size() < kMaxButtons ? buttons.size() : kMaxButtons;
    for (std::size_t i = 0; i < count_; ++i) {
        const OptionButtonSpec& s = buttons[i];
        // Kept apart from the records, because resetAll() wipes those and entered() needs the ids
        // to fill them again.
        ids_[i] = s.id;
        descs_[i] = option_desc(s);
        elements_[i] = UiElement{UI_ELEM_BUTTON, s.x, s.y, &descs_[i]};
        runtime_[i] = &states_[i];
    }
    layout_ = UiScreenLayout{screen_, static_cast<std::uint32_t>(count_), elements_.data(), runtime_.data(),
                             hidden_.data()};
    if (g_screen_count < kMaxScreens) g_screens[g_screen_count++] = this;
}

void OptionScreen::resetAll()
{
    for (std::size_t i = 0; i < g_screen_count; ++i) g_screens[i]->states_ = {};
}

void OptionScreen::place(std::size_t index, std::int32_t x, std::int32_t y, std::int16_t size, std::int16_t pressed)
{
    if (index >= count_) return;
    elements_[index].x = x;
    elements_[index].y = y;
    descs_[index].widget_width = descs_[index].widget_height = size;
    descs_[index].frame_width = descs_[index].frame_height = pressed;
    descs_[index].font = font_for(size);
}

void OptionScreen::show(std::size_t index, bool shown)
{
    if (index < count_) hidden_[index] = shown ? 0 : 1;
}

bool OptionScreen::shown(std::size_t index) const { return index < count_ && hidden_[index] == 0; }

void OptionScreen::setLabel(std::size_t index, std::uint32_t text)
{
    if (index < count_) descs_[index].text_id = text;
}

std::uint32_t OptionScreen::label(std::size_t index) const { return index < count_ ? descs_[index].text_id : 0; }

void OptionScreen::highlight(std::size_t index)
{
    // An index past the buttons, such as the kMaxButtons that indexOf() returns for an unknown id,
    // turns them all grey.
    for (std::size_t i = 0; i < count_; ++i) descs_[i].colour = i == index ? OPTION_CHOSEN : OPTION_NOT_CHOSEN;
}

GUI_COLOR OptionScreen::colour(std::size_t index) const { return index < count_ ? descs_[index].colour : 0; }

std::size_t OptionScreen::indexOf(int id) const
{
    for (std::size_t i = 0; i < count_; ++i) {
        if (ids_[i] == id) return i;
    }
    return kMaxButtons;
}

void OptionScreen::paint(WM_HWIN window)
{
    // A label too wide for its button at the button's font takes a smaller
    // one (the longer languages); the language may change between paints.
    for (std::size_t i = 0; i < count_; ++i) gSetting_FitLabel(descs_[i], font_for(descs_[i].widget_width));
    gCommon_DrawTitledPage(window, title_, &layout_, runtime_.data());
}

void OptionScreen::entered(const UiEvent& event)
{
    // Runs before the draw on entry from another screen, so the stored value's colour is set by
    // then; a re-entry keeps the present colours.
    if (fresh_ != nullptr && UI_IsFreshEntry(&event)) fresh_();
    for (std::size_t i = 0; i < count_; ++i) {
        // The target is copied into the records here, so a setTarget() call takes effect at the
        // next entry.
        states_[i] =
            UiElementState{states_[i].widget, nullptr, screen_, target_, 0, static_cast<std::uint32_t>(ids_[i])};
    }
}

const UiScreenLayout* OptionScreen::released(const UiEvent& event)
{
    const std::size_t index = indexOf(UI_EventWidgetId(&event));
    // kMaxButtons is never below count_, so an unknown widget fails this test and runs no action,
    // as does a hidden button.
    if (index < count_ && hidden_[index] == 0) {
        // Marked before the action, which can therefore still move the mark with its own
        // highlight() call.
        highlight(index);
        if (action_ != nullptr) action_(index);
    }
    return &layout_;
}

void OptionScreen::left(const UiEvent& event) { UI_DeleteLayout(event.window, &layout_, runtime_.data()); }

int OptionScreen::handle(const UiEvent* event) { return gSetting_DispatchEvent(*this, event); }
