#pragma once
// A prompt view of a vat: one panel of a vat's half of the home screen that a
// machine drives with step numbers (the common questions, energy saving, the
// error panel, the high-limit test, and the filtration and cleaning prompts).
// A view is data: its element tables for the left, right and one-vat views,
// which elements each step shows, which text each text element shows for a
// step, its buttons and the steps that call the operator to the home screen.
// `VatSubView` is the one engine every view runs on: it places the view in
// the vat's container, keeps per view index the step, the hidden flags, the
// elements (some steps move an element or change its picture), the button
// records and the texts shown last, and offers the operations every view has
// (SetState, close, SetTime, ButtonDelete).
//
// View index: the vat id on a split fryer, 0 on a one-vat fryer; vat ids
// above 1 are ignored. Operations run in the caller's thread (the machines'
// threads, the GUI task through the deferred UI action) and take the GUI
// kit's lock; text providers and buttons run in the GUI task.

#include "screens/cook/vat_views/cook_vat_views.h"
#include "ui/element_kinds.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <span>

inline constexpr std::uint32_t VAT_SUB_VIEW_MAX_ELEMENTS = 23;
// A countdown buffer holds any seconds value ("71582788:15" for the largest).
inline constexpr std::size_t VAT_SUB_VIEW_TIME_SIZE = 16;
// Seconds that show "-:-" (no time known).
inline constexpr std::uint32_t VAT_TIME_UNKNOWN = 0x7FFF;
// A close that returns the vat to the view it had before the prompt.
inline constexpr std::uint32_t VAT_CLOSE_TO_PREVIOUS = 0xFFFFFFFF;

// The shown elements of a step: bit n for element n.
constexpr std::uint32_t vat_shown(std::initializer_list<std::uint32_t> elements)
{
    std::uint32_t mask = 0;
    for (std::uint32_t e : elements) mask |= 1u << e;
    return mask;
}
// A step whose layout leaves the hidden flags as they are.
inline constexpr std::uint32_t VAT_SHOWN_UNCHANGED = 0xFFFFFFFF;

// What a text element shows at a step. A text element's font is the largest
// of the kit's text fonts, up to its table font, that fits the text into
// the element's rectangle (long translations take a smaller font).
struct VatText {
    enum Kind : std::uint8_t { none, keep, id, string };
    Kind kind = none;
    std::uint16_t text_id = 0;
    const char* text = nullptr;

    static constexpr VatText nothing() { return VatText{none, 0, nullptr}; }
    static constexpr VatText previous() { return VatText{keep, 0, nullptr}; }
    static constexpr VatText of(std::uint16_t text_id) { return VatText{id, text_id, nullptr}; }
    static constexpr VatText str(const char* s) { return VatText{string, 0, s}; }
};

// A step's text in a view's list of the steps that have one.
struct VatStepText {
    std::uint32_t step;
    std::uint16_t text;
};
// The text a list gives a step, or `otherwise` for a step it does not name.
constexpr VatText vat_step_text(std::span<const VatStepText> list, std::uint32_t step, VatText otherwise)
{
    for (const VatStepText& t : list) {
        if (t.step == step) return VatText::of(t.text);
    }
    return otherwise;
}

class VatSubView;

// The text of an element at a step of a view index.
using VatTextRule = VatText (*)(const VatSubView& view, std::uint32_t index, std::uint32_t step);
// The shown elements of a step (VAT_SHOWN_UNCHANGED: flags as they are).
using VatShownRule = std::uint32_t (*)(const VatSubView& view, std::uint32_t index, std::uint32_t step);
// After the flags: moves, pictures and other per-step changes.
using VatLayoutHook = void (*)(VatSubView& view, std::uint32_t index, std::uint32_t step);
// Before an entry step calls the operator home.
using VatEntryHook = void (*)(std::uint32_t vat, std::uint32_t index);
// With the buttons of a view index: controls a view places itself.
using VatDeleteHook = void (*)(std::uint32_t index);

// Steps first..last show these elements; a step no row names leaves the flags
// as they are.
struct VatStepShown {
    std::uint32_t first;
    std::uint32_t last;
    std::uint32_t shown;
};

// Which element tables a move applies to.
enum VatTables : std::uint8_t {
    VAT_TABLE_LEFT = 1,
    VAT_TABLE_RIGHT = 2,
    VAT_TABLE_FULL = 4,
    VAT_TABLE_SPLIT = VAT_TABLE_LEFT | VAT_TABLE_RIGHT,
    VAT_TABLE_ALL = VAT_TABLE_SPLIT | VAT_TABLE_FULL,
};

// Steps first..last place the element at (x, y) of the view instead of its
// table place.
struct VatMove {
    std::uint32_t first;
    std::uint32_t last;
    std::uint8_t tables;
    std::uint32_t element;
    std::int32_t x;
    std::int32_t y;
};

struct VatTextSlot {
    std::uint32_t element;
    VatTextRule rule;
};

// A button element: its click (view index, widget, flags) and its widget ids
// (the one-vat view uses the left id).
struct VatButton {
    std::uint32_t element;
    UiElementCallback click;
    std::uint32_t id_left;
    std::uint32_t id_right;
};

// The click of a key that calls one key function of its machine, with no
// vat or with the view index as the vat: the tables name that function.
template <void (*Pressed)()>
void vat_release(std::uint32_t, std::uintptr_t, std::uint32_t)
{
    Pressed();
}
template <void (*Pressed)(std::uint8_t)>
void vat_release_for_vat(std::uint32_t index, std::uintptr_t, std::uint32_t)
{
    Pressed(static_cast<std::uint8_t>(index));
}

struct VatPlacement {
    std::int32_t x;
    std::int32_t y;
};

// One element of a view in both shapes: its kind, its place on a vat's half
// and on the one-vat view, and its descriptor (the one-vat view's own where
// that differs). A view lists its elements once, so that both shapes keep
// the same elements in the same order.
struct VatElementRow {
    UiElementKind kind;
    VatPlacement split;
    VatPlacement full;
    const void* descriptor;
    const void* full_descriptor = nullptr;  // none: the split view's
};

// The element table of a vat's half from a view's rows.
template <std::size_t N>
constexpr std::array<UiElement, N> vat_split_elements(const std::array<VatElementRow, N>& rows)
{
    std::array<UiElement, N> table{};
    for (std::size_t e = 0; e < N; ++e) table[e] = UiElement{rows[e].kind, rows[e].split.x, rows[e].split.y, rows[e].descriptor};
    return table;
}

// The element table of the one-vat view from a view's rows.
template <std::size_t N>
constexpr std::array<UiElement, N> vat_full_elements(const std::array<VatElementRow, N>& rows)
{
    std::array<UiElement, N> table{};
    for (std::size_t e = 0; e < N; ++e) {
        const void* descriptor = rows[e].full_descriptor != nullptr ? rows[e].full_descriptor : rows[e].descriptor;
        table[e] = UiElement{rows[e].kind, rows[e].full.x, rows[e].full.y, descriptor};
    }
    return table;
}

struct VatSubViewTable {
    std::uint32_t vat_element;  // its slot in the vat's container
    std::uint32_t view_state;   // the vat view state that shows it
    std::uint32_t count;        // elements, at most VAT_SUB_VIEW_MAX_ELEMENTS
    const UiElement* left;
    const UiElement* right;
    const UiElement* full;
    VatPlacement split_at;
    VatPlacement full_at;
    std::span<const VatStepShown> shown;
    VatShownRule shown_rule = nullptr;  // instead of the rows
    std::span<const VatMove> moves = {};
    VatLayoutHook layout = nullptr;
    std::span<const VatTextSlot> texts = {};
    std::span<const VatButton> buttons = {};
    // Steps that start a sequence: the operator is called to the home screen.
    std::span<const std::uint32_t> entry_steps = {};
    // The step whose layout hides everything (set by the close operations).
    std::uint32_t closing_step = 0;
    // The element showing the countdown text (-1: none).
    std::int32_t countdown = -1;
    VatEntryHook on_entry = nullptr;
    VatDeleteHook buttons_deleted = nullptr;
};

class VatSubView {
public:
    explicit VatSubView(const VatSubViewTable& table) : table_(table)
    {
        for (PerIndex& v : views_) v.step = table.closing_step;
    }
    VatSubView(const VatSubView&) = delete;
    VatSubView& operator=(const VatSubView&) = delete;

    // The view index of a vat id; false for an id above 1 on a split fryer.
    static bool index_of(std::uint32_t vat, std::uint32_t& index);
    // The vat id the active objects use for a view index (1 on a one-vat fryer).
    static std::uint8_t object_vat(std::uint32_t index);

    // ---- the operations every view has ------------------------------------------
    // Called by the container builder for each vat: fills the view's slot of the
    // vat's container with the element table of the fryer. The first time (and
    // when the fryer's shape changed) every element starts hidden at its table
    // place; a rebuild of the home screen keeps the step and its layout.
    void init(void** runtime, UiElement* elements, std::uint32_t vat);
    // SetState: calls the operator home for an entry step (after its entry
    // hook), stores the step and lays it out, deletes the buttons; unless an
    // error view covers the vat, the view's vat state and a redraw of the
    // screen.
    void set_state(std::uint32_t vat, std::uint32_t step);
    // Close: the closing step, every element hidden, the buttons deleted;
    // unless an error view covers the vat, the vat state `after` (or the one
    // before the prompt) and a redraw.
    void close(std::uint32_t vat, std::uint32_t after);
    // SetTime: the countdown text, "-:-" for VAT_TIME_UNKNOWN; redraws the
    // countdown only.
    void set_time(std::uint32_t vat, std::uint32_t seconds);
    // ButtonDelete: the button widgets of a view index, then its delete hook.
    void button_delete(std::uint32_t index);

    // ---- pieces the views compose their own operations from ------------------
    // Stores the step and lays it out: a step with a layout shows its
    // elements at their table places and descriptors, then its moves; the
    // layout hook runs for every step.
    void store_step(std::uint32_t index, std::uint32_t step);
    void lay_out(std::uint32_t index);
    std::uint32_t step(std::uint32_t index) const;
    // The same by vat id: store_step for the vat's view index (nothing for an
    // id above 1 on a split fryer), and its step (`otherwise` for such an id).
    void store_vat_step(std::uint32_t vat, std::uint32_t step);
    std::uint32_t vat_step(std::uint32_t vat, std::uint32_t otherwise) const;
    // The vat state and a redraw, unless an error view covers the view index.
    void show_unless_error(std::uint32_t index);
    void set_hidden(std::uint32_t index, std::uint32_t element, std::uint32_t value);
    std::uint32_t hidden(std::uint32_t index, std::uint32_t element) const;
    void hide_all(std::uint32_t index);
    // Element positions (relative to the view) and descriptors per view index.
    void place(std::uint32_t index, std::uint32_t element, std::int32_t x, std::int32_t y);
    void set_descriptor(std::uint32_t index, std::uint32_t element, const void* descriptor);
    const UiElement& element(std::uint32_t index, std::uint32_t element) const;
    // Narrows (or widens) a text element of a view index until its next layout.
    void set_text_width(std::uint32_t index, std::uint32_t element, std::int32_t width);
    // The container of a view index and its runtime slots (a view that also
    // fills a screen of its own draws them there).
    const UiScreenLayout& layout(std::uint32_t index) const;
    void** runtime(std::uint32_t index);
    // Every element back to its table place and descriptor.
    void restore_elements(std::uint32_t index);
    // The widget of a button element (0 when none).
    WM_HWIN widget(std::uint32_t index, std::uint32_t element) const;
    // The screen rectangle of an element of a view index (x1, y1 one past
    // the edge): texts their box, bitmaps their size, buttons their frame;
    // other kinds only their place.
    GUI_RECT screen_rect(std::uint32_t index, std::uint32_t element) const;
    const char* time_text(std::uint32_t index) const;
    const VatSubViewTable& table() const { return table_; }
    // The string a text element showed last (for tests; "" when none).
    const char* text_shown(std::uint32_t index, std::uint32_t element) const;
    // Steps, flags, texts and records back to their start (start-up and tests).
    void reset();

    // The text provider of every text element of every view.
    static const char* provide_text(std::uintptr_t view, std::uintptr_t slot);
    // A text rule showing the countdown buffer of the view index.
    static VatText countdown_text(const VatSubView& view, std::uint32_t index, std::uint32_t step);

private:
    // A view's step: written by its machine under the GUI kit's lock, read
    // by the clock object's alarms as well, without it.
    class SharedStep {
    public:
        SharedStep() = default;
        SharedStep(const SharedStep& other) : value_(other.value_.load()) {}
        SharedStep& operator=(const SharedStep& other)
        {
            value_.store(other.value_.load());
            return *this;
        }
        SharedStep& operator=(std::uint32_t step)
        {
            value_.store(step);
            return *this;
        }
        operator std::uint32_t() const { return value_.load(); }

    private:
        std::atomic<std::uint32_t> value_{0};
    };
    struct PerIndex {
        SharedStep step;
        bool placed = false;
        const UiElement* table = nullptr;
        std::uint8_t table_bit = 0;
        std::array<UiElement, VAT_SUB_VIEW_MAX_ELEMENTS> elements{};
        std::array<std::uint32_t, VAT_SUB_VIEW_MAX_ELEMENTS> hidden{};
        std::array<void*, VAT_SUB_VIEW_MAX_ELEMENTS> runtime{};
        std::array<UiElementState, VAT_SUB_VIEW_MAX_ELEMENTS> buttons{};
        std::array<UiTextArgs, VAT_SUB_VIEW_MAX_ELEMENTS> text_args{};
        std::array<VatText, VAT_SUB_VIEW_MAX_ELEMENTS> text_last{};
        // The text elements' descriptors: their font shrinks to fit the text.
        std::array<UiTextDesc, VAT_SUB_VIEW_MAX_ELEMENTS> text_desc{};
        std::array<char, VAT_SUB_VIEW_TIME_SIZE> time{};
        // What the count-down element was last painted with (no font: not yet).
        std::array<char, VAT_SUB_VIEW_TIME_SIZE> time_drawn{};
        const GUI_FONT* time_drawn_font = nullptr;
        UiScreenLayout container{};
    };

    std::uint32_t shown_of(std::uint32_t index, std::uint32_t step) const;
    void fit(std::uint32_t index, std::uint32_t element, const char* text);
    const char* text_of(std::uint32_t index, std::uint32_t element);

    const VatSubViewTable& table_;
    std::array<PerIndex, VAT_VIEW_COUNT> views_{};
};

// The views of the vat's own panels (tests and tools).
VatSubView& gCookVATSpecific_Common_View();
VatSubView& gCookVATSpecific_EnergySaving_View();
VatSubView& gCookVATSpecific_Error_View();
VatSubView& gCookVATSpecific_Hold_View();
VatSubView& gCookVATSpecific_AF_View();
VatSubView& gCookVATSpecific_MF_View();
VatSubView& gCookVATSpecific_FillPan_View();
VatSubView& gCookVATSpecific_DTP_View();
VatSubView& gCookVATSpecific_FillBulk_View();
VatSubView& gCookVATSpecific_MTO_View();
// The hold controls of the fill-from-bulk and top-off views of a view index.
struct HoldButton;
HoldButton& gCookVATSpecific_FillBulk_Hold(std::uint32_t index);
HoldButton& gCookVATSpecific_MTO_Hold(std::uint32_t index);
VatSubView& gCookVATSpecific_BulkDispose_View();
VatSubView& gCookVATSpecific_DC_View();
VatSubView& gCookVATSpecific_Dispose_View();
VatSubView& gCookVATSpecific_FiltrationError_View();
// The panels' own values (oil quality) back to their start.
void gCookVATSpecific_AF_Reset();
// The error panel's arguments and hint counter back to their start.
void gCookVATSpecific_Error_Reset();
// Every panel of the vat views back to its start (start-up and tests).
void vat_panels_reset();
