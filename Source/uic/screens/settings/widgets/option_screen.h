#pragma once
// The option screen shape most configuration screens share: up to six large
// text buttons, the one of the stored value green and the others grey, each
// release handing the chosen button to the screen's action before the
// framework switches to the button's target (over which the action's popup
// shows). GUI task only.

#include "screens/settings/widgets/setting_widgets.h"
#include "ui/element_kinds.h"
#include "ui/layout.h"
#include "ui/screen_ids.h"
#include "ui/ui_event.h"

#include "gui/gui.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

struct OptionButtonSpec {
    int id;
    std::uint32_t text;
    std::int32_t x;
    std::int32_t y;
    std::int16_t size;          // square widget
    std::int16_t pressed_size;  // square frame round it
};

// The usual two choices of a screen: two squares side by side.
constexpr std::array<OptionButtonSpec, 2> gOption_TwoSquares(int left_id, std::uint32_t left_text, int right_id,
                                                             std::uint32_t right_text)
{
    constexpr std::int32_t kLeftX = 170;
    constexpr std::int32_t kRightX = 420;
    constexpr std::int32_t kY = 120;
    constexpr std::int16_t kSize = 160;
    constexpr std::int16_t kFrame = 192;
    return {{{left_id, left_text, kLeftX, kY, kSize, kFrame}, {right_id, right_text, kRightX, kY, kSize, kFrame}}};
}

inline constexpr GUI_COLOR OPTION_CHOSEN = 0x009600;
inline constexpr GUI_COLOR OPTION_NOT_CHOSEN = 0xD0D1D5;

class OptionScreen : public SettingShape {
public:
    static constexpr std::size_t kMaxButtons = 6;
    // The action of a released option (its index); runs before the switch.
    using Action = void (*)(std::size_t index);

    // `fresh` marks the stored value on an entry from another screen.
    OptionScreen(ScreenId screen, std::uint32_t title, ScreenId target, std::span<const OptionButtonSpec> buttons,
                 Action action, void (*fresh)() = nullptr);

    void setTitle(std::uint32_t title) { title_ = title; }
    std::uint32_t title() const { return title_; }
    void setTarget(ScreenId target) { target_ = target; }
    // Moves and sizes a button and shows or hides it.
    void place(std::size_t index, std::int32_t x, std::int32_t y, std::int16_t size, std::int16_t pressed_size);
    void show(std::size_t index, bool shown);
    bool shown(std::size_t index) const;
    void setLabel(std::size_t index, std::uint32_t text);
    std::uint32_t label(std::size_t index) const;
    // Paints button `index` green and the others grey; an index past the
    // buttons paints none green.
    void highlight(std::size_t index);
    GUI_COLOR colour(std::size_t index) const;
    // The index of a widget id, or kMaxButtons.
    std::size_t indexOf(int id) const;
    std::size_t count() const { return count_; }
    std::int32_t x(std::size_t index) const { return index < count_ ? elements_[index].x : 0; }

    // The screen handler: enter starts the inactivity timer and draws, a
    // release restarts it, runs the action and switches, exit stops the
    // timer and deletes the widgets.
    int handle(const UiEvent* event);

    // The parts of the handler, as gSetting_DispatchEvent calls them.
    void entered(const UiEvent& event);
    void paint(WM_HWIN window);
    const UiScreenLayout* pressed(const UiEvent&) const { return &layout_; }
    const UiScreenLayout* released(const UiEvent& event);
    void left(const UiEvent& event);
    static int other(const UiEvent&) { return 0; }

    // Forgets the widgets of every option screen (start-up and tests).
    static void resetAll();

private:
    ScreenId screen_;
    std::uint32_t title_;
    ScreenId target_;
    Action action_;
    void (*fresh_)();
    std::size_t count_ = 0;
    std::array<int, kMaxButtons> ids_{};
    std::array<UiButtonDesc, kMaxButtons> descs_{};
    std::array<UiElementState, kMaxButtons> states_{};
    std::array<UiElement, kMaxButtons> elements_{};
    std::array<void*, kMaxButtons> runtime_{};
    std::array<std::uint32_t, kMaxButtons> hidden_{};
    UiScreenLayout layout_{};
};
