#pragma once
// The value screen shape of the configuration screens: one or two value
// boxes that open the numeric keypad for their purpose (the keypad's check
// writes an accepted entry back through the screen's text), a caption and a
// unit label by each box, an optional toggle button and a save picture
// button whose action stores the texts before the framework switches to its
// target. The texts are loaded by the callers' preparations, not on entry,
// so coming back from the keypad keeps what was typed. GUI task only.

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

struct ValueBoxSpec {
    int id;
    std::int8_t purpose;
    std::int32_t x;
    std::int32_t y;
    std::uint32_t caption;  // text above the box, 0: none
    std::uint32_t unit;     // text below the box, 0: none
};

// A text button with a changing label (energy savings' ON/OFF).
struct ValueToggleSpec {
    int id;
    std::int32_t x;
    std::int32_t y;
    std::uint32_t caption;
    std::uint32_t label;
};

class ValueScreen : public SettingShape {
public:
    static constexpr std::size_t kMaxBoxes = 2;
    static constexpr std::size_t kTextSize = 12;
    static constexpr int kNoSave = 0;
    using Action = void (*)();

    ValueScreen(ScreenId screen, std::uint32_t title, std::span<const ValueBoxSpec> boxes, int save_id,
                ScreenId save_target, Action save, const ValueToggleSpec* toggle = nullptr,
                Action toggled = nullptr);

    // The layout points into the object: it stays where it was made.
    ValueScreen(const ValueScreen&) = delete;
    ValueScreen& operator=(const ValueScreen&) = delete;

    // "%u" of value into the box's text.
    void setValue(std::size_t box, std::uint32_t value);
    const char* text(std::size_t box) const;
    // The box's text as a number (0 for an empty text).
    std::uint32_t value(std::size_t box) const;
    void setUnit(std::size_t box, std::uint32_t text);
    std::uint32_t unit(std::size_t box) const;
    void setToggleLabel(std::uint32_t text);
    std::uint32_t toggleLabel() const;
    std::size_t boxes() const { return box_count_; }
    // A line of text across the screen above the boxes (once, before use).
    void addNote(std::uint32_t text, std::int32_t y);

    // Enter and paint draw; a release of a box sets its keypad purpose and
    // opens the keypad, of the toggle or the save button runs its action,
    // and hands the touch to the layout; exit closes the keypad and deletes
    // the widgets.
    int handle(const UiEvent* event);

    // The parts of the handler, as gSetting_DispatchEvent calls them.
    void paint(WM_HWIN window);
    // The value boxes have no pressed look.
    const UiScreenLayout* pressed(const UiEvent& event) const;
    const UiScreenLayout* released(const UiEvent& event);
    void left(const UiEvent& event);
    static int other(const UiEvent&) { return 0; }

    static void resetAll();

private:
    static constexpr std::size_t kMaxElements = kMaxBoxes * 4 + 4;

    void add(const UiElement& element, void* runtime);
    bool isBox(int id) const;

    ScreenId screen_;
    std::uint32_t title_;
    Action save_;
    Action toggled_;
    int save_id_;
    int toggle_id_ = 0;
    std::size_t box_count_ = 0;
    std::array<int, kMaxBoxes> box_ids_{};
    std::array<std::int8_t, kMaxBoxes> purposes_{};
    std::array<std::array<char, kTextSize>, kMaxBoxes> texts_{};
    std::array<UiTextButtonDesc, kMaxBoxes> box_descs_{};
    std::array<UiFrameDesc, kMaxBoxes> frames_{};
    std::array<UiTextDesc, kMaxBoxes> captions_{};
    std::array<UiTextDesc, kMaxBoxes> units_{};
    std::array<UiElementState, kMaxBoxes> box_states_{};
    UiTextDesc note_{};
    UiTextDesc toggle_caption_{};
    UiButtonDesc toggle_desc_{};
    UiElementState toggle_state_{};
    UiElementState save_state_{};
    std::size_t count_ = 0;
    std::array<UiElement, kMaxElements> elements_{};
    std::array<void*, kMaxElements> runtime_{};
    UiScreenLayout layout_{};
};
