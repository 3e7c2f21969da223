// The prompt-view engine of the vat views.

#include "screens/cook/vat_views/vat_sub_view.h"

#include "platform/rtc.h"
#include "screens/cook/lanes/lane_config.h"
#include "ui/gui_app.h"
#include "ui/layout.h"
#include "ui/popups.h"
#include "ui/screen_router.h"
#include "gui/fonts.h"
#include "ui/ui_text.h"

#include <algorithm>
#include <cstdio>

namespace {

// Turns a constant element table into a drawable view for a view index, by keeping a writable copy
// of the table with its hidden flags, button records and text arguments. init binds these into one
// container element of the parent view and must run before steps or times are set. A new step then
// runs from set_state through store_step to lay_out, which works out what is visible and where.
// While drawing, provide_text leads to text_of, which asks the slot's rule for a text and fits its
// font. Locks nest along these paths, so the GUI lock has to be recursive.
constexpr std::uint32_t kSlotShift = 8;
constexpr std::uint32_t kSlotMask = 0xFF;
constexpr std::uint32_t kTwoDigitMinutes = 599;  // from 600 s the minutes take two digits
constexpr std::uint32_t kOneDigit = 9;

}  // namespace

// Translates a caller's vat number to a view index. On false the index has still been written and
// is out of range, so callers must test the result before using it.
bool VatSubView::index_of(std::uint32_t vat, std::uint32_t& index)
{
    index = gLaneConf_ViewOf(vat);
    return index < VAT_VIEW_COUNT;
}

// A one-vat fryer yields 1 whatever the index, while a split fryer passes the index through.
std::uint8_t VatSubView::object_vat(std::uint32_t index) { return static_cast<std::uint8_t>(gLaneConf_SplitVat() ? index : 1); }

// Here vat is already a view index and is not translated, unlike in set_state, close and set_time.
// Calling it again with the same table keeps the step, the hidden flags and any moved elements, so
// a parent view can be rebuilt in the middle of a prompt.
void VatSubView::init(void** runtime, UiElement* elements, std::uint32_t vat)
{
    if (elements == nullptr || vat >= VAT_VIEW_COUNT || table_.count > VAT_SUB_VIEW_MAX_ELEMENTS) return;
    GUI_ScopedLock lock;
    PerIndex& v = views_[vat];
    const bool full = !gLaneConf_SplitVat();
    const UiElement* table = full ? table_.full : vat == 0 ? table_.left : table_.right;
    // A first call, or a change between the full and split tables, starts over with everything
    // hidden, because flags and positions made for one table mean nothing in another.
    if (!v.placed || v.table != table) {
        v.table = table;
        v.table_bit = full ? VAT_TABLE_FULL : vat == 0 ? VAT_TABLE_LEFT : VAT_TABLE_RIGHT;
        v.hidden.fill(UI_HIDDEN);
        restore_elements(vat);
    }
    v.runtime.fill(nullptr);
    for (const VatButton& b : table_.buttons) {
        if (b.element >= table_.count) continue;
        // The record's widget handle is left alone, so a widget that already exists stays known to
        // button_delete after a repeated init.
        UiElementState& rec = v.buttons[b.element];
        rec.callback = b.click;
        rec.source = SCREEN_HOME;
        rec.target = vat;
        rec.id = !full && vat == 1 ? b.id_right : b.id_left;
        v.runtime[b.element] = &rec;
    }
    for (const VatTextSlot& t : table_.texts) {
        if (t.element >= table_.count) continue;
        // The second argument packs view index and element into one number: view 1, element 5
        // gives 0x105. Both this argument and the container below hold addresses inside this
        // object, so it must not move while the layout is in use.
        v.text_args[t.element] = UiTextArgs{reinterpret_cast<std::uintptr_t>(this), (vat << kSlotShift) | t.element};
        v.runtime[t.element] = &v.text_args[t.element];
    }
    v.container = UiScreenLayout{SCREEN_HOME, table_.count, v.elements.data(), v.runtime.data(), v.hidden.data()};
    v.placed = true;
    const VatPlacement at = full ? table_.full_at : table_.split_at;
    elements[table_.vat_element] = UiElement{UI_ELEM_CONTAINER, at.x, at.y, &v.container};
    if (runtime != nullptr) runtime[table_.vat_element] = v.runtime.data();
}

// Brings back the table's positions and descriptors, undoing what place, set_descriptor,
// set_text_width and fit changed.
void VatSubView::restore_elements(std::uint32_t index)
{
    if (index >= VAT_VIEW_COUNT) return;
    PerIndex& v = views_[index];
    if (v.table == nullptr) return;
    std::copy_n(v.table, table_.count, v.elements.begin());
    for (const VatTextSlot& t : table_.texts) {
        UiElement& e = v.elements[t.element];
        if (t.element >= table_.count || e.kind != UI_ELEM_CALLBACK_TEXT || e.descriptor == nullptr) continue;
        // The text descriptor is copied so that font and width can change for this view without
        // touching the shared table.
        v.text_desc[t.element] = *static_cast<const UiTextDesc*>(e.descriptor);
        e.descriptor = &v.text_desc[t.element];
    }
}

// Picks the largest font, from the table's own downwards, whose text fits the box in both
// directions. Starting at the table's font instead of the last fitted one lets a shorter text grow
// back. If no font fits, the last one tried remains; if the table's font is not in the list, it is
// used unchanged.
void VatSubView::fit(std::uint32_t index, std::uint32_t element, const char* text)
{
    PerIndex& v = views_[index];
    const UiElement& table = v.table[element];
    if (table.kind != UI_ELEM_CALLBACK_TEXT || table.descriptor == nullptr || text == nullptr) return;
    UiTextDesc& d = v.text_desc[element];
    const GUI_FONT* largest = static_cast<const UiTextDesc*>(table.descriptor)->font;
    if (largest == nullptr) return;
    int lines = 1;
    // A text with one line break counts as 2 lines, so a font 20 high needs a box at least 40
    // high.
    for (const char* p = text; *p != '\0'; ++p) lines += *p == '\n' ? 1 : 0;
    // Measuring works on the current font, so the caller's font is saved here and put back after
    // the loop.
    const GUI_FONT* previous = GUI_GetFont();
    const GUI_FONT* chosen = nullptr;
    // The kit's text fonts from the largest down, starting at the table's.
    for (auto it = std::rbegin(GUI_TEXT_FONTS); it != std::rend(GUI_TEXT_FONTS); ++it) {
        if (chosen == nullptr && *it != largest) continue;
        chosen = *it;
        GUI_SetFont(chosen);
        if (GUI_GetStringDistX(text) <= d.width && lines * GUI_GetYSizeOfFont(chosen) <= d.height) break;
    }
    GUI_SetFont(previous);
    d.font = chosen != nullptr ? chosen : largest;
}

// The step is stored even while the vat shows an error; just the switch to this view is held back
// then.
void VatSubView::set_state(std::uint32_t vat, std::uint32_t step)
{
    std::uint32_t index = 0;
    if (!index_of(vat, index)) return;
    GUI_ScopedLock lock;
    // An entry step runs its hook and goes to the home screen before the step is stored, so the
    // hook still sees the previous step.
    if (std::find(table_.entry_steps.begin(), table_.entry_steps.end(), step) != table_.entry_steps.end()) {
        if (table_.on_entry != nullptr) table_.on_entry(vat, index);
        UI_SwitchScreen(SCREEN_HOME);
    }
    store_step(index, step);
    button_delete(index);
    show_unless_error(index);
}

// Leaves an error view in place: the view state stays as it is and no redraw is asked for.
void VatSubView::show_unless_error(std::uint32_t index)
{
    if (index >= VAT_VIEW_COUNT || UI_IsVatErrorShown(index) != 0) return;
    gCookVATSpecific_SetVATState(index, table_.view_state);
    UI_InvalidateScreen();
}

// Ends the prompt. Step, flags and buttons are cleared even under an error view, but the vat state
// is then left to the error.
void VatSubView::close(std::uint32_t vat, std::uint32_t after)
{
    std::uint32_t index = 0;
    if (!index_of(vat, index)) return;
    GUI_ScopedLock lock;
    // Written directly and not through store_step, since lay_out could show elements again for the
    // closing step.
    views_[index].step = table_.closing_step;
    hide_all(index);
    button_delete(index);
    if (UI_IsVatErrorShown(index) != 0) return;
    const std::uint32_t state =
        after == VAT_CLOSE_TO_PREVIOUS ? Get_Previous_VATState(static_cast<std::uint8_t>(index)) : after;
    gCookVATSpecific_SetVATState(index, state);
    UI_InvalidateScreen();
}

// Formats the time as minutes and seconds with leading zeros: 65 gives 01:05 and 605 gives 10:05.
// The text is kept even when the table has no count-down element, so time_text can still serve it.
void VatSubView::set_time(std::uint32_t vat, std::uint32_t seconds)
{
    std::uint32_t index = 0;
    if (!index_of(vat, index)) return;
    GUI_ScopedLock lock;
    auto& text = views_[index].time;
    if (seconds == VAT_TIME_UNKNOWN) {
        std::snprintf(text.data(), text.size(), "-:-");
    } else {
        const unsigned minutes = seconds / SECONDS_PER_MINUTE;
        const unsigned secs = seconds % SECONDS_PER_MINUTE;
        const char* format = seconds > kTwoDigitMinutes ? (secs > kOneDigit ? "%u:%u" : "%u:0%u")
                                                        : (secs > kOneDigit ? "0%u:%u" : "0%u:0%u");
        std::snprintf(text.data(), text.size(), format, minutes, secs);
    }
    if (table_.countdown < 0) return;
    // Only the glyphs that change from the count-down's picture are painted
    // again: a second mostly moves one digit.
    const auto element = static_cast<std::uint32_t>(table_.countdown);
    PerIndex& v = views_[index];
    GUI_RECT r = screen_rect(index, element);
    // The narrow repaint needs the private text descriptor; if set_descriptor has replaced it, the
    // element's whole rectangle is repainted.
    if (element < table_.count && v.elements[element].descriptor == &v.text_desc[element]) {
        // Fitting comes first because the comparison needs the font the new time will be drawn in.
        fit(index, element, text.data());
        const UiTextDesc& d = v.text_desc[element];
        r = GUI_GetStringChangeRect(v.time_drawn_font, v.time_drawn.data(), d.font, text.data(), &r, d.align);
    }
    WM_InvalidateArea(&r);
}

void VatSubView::button_delete(std::uint32_t index)
{
    if (index >= VAT_VIEW_COUNT) return;
    GUI_ScopedLock lock;
    for (const VatButton& b : table_.buttons) {
        if (b.element < VAT_SUB_VIEW_MAX_ELEMENTS) UI_DeleteWidget(&views_[index].buttons[b.element].widget);
    }
    // The hook runs after the table's own buttons are gone.
    if (table_.buttons_deleted != nullptr) table_.buttons_deleted(index);
}

// A rule function replaces the rows completely. Among the rows the first match wins: with rows 0
// to 3 and 2 to 5, step 2 takes the first.
std::uint32_t VatSubView::shown_of(std::uint32_t index, std::uint32_t step) const
{
    if (table_.shown_rule != nullptr) return table_.shown_rule(*this, index, step);
    for (const VatStepShown& row : table_.shown) {
        if (step >= row.first && step <= row.last) return row.shown;
    }
    return VAT_SHOWN_UNCHANGED;
}

// Asks for no redraw and leaves the vat state alone; set_state adds both.
void VatSubView::store_step(std::uint32_t index, std::uint32_t step)
{
    if (index >= VAT_VIEW_COUNT) return;
    GUI_ScopedLock lock;
    views_[index].step = step;
    lay_out(index);
}

// A step that leaves visibility unchanged also keeps the positions of the step before. The layout
// hook runs in either case, and last, so it can override flags and moves.
void VatSubView::lay_out(std::uint32_t index)
{
    if (index >= VAT_VIEW_COUNT) return;
    GUI_ScopedLock lock;
    PerIndex& v = views_[index];
    const std::uint32_t shown = shown_of(index, v.step);
    if (shown != VAT_SHOWN_UNCHANGED) {
        // Bit e stands for element e, so a mask of 5 shows elements 0 and 2 and hides the rest.
        // The shift needs element numbers below 32.
        for (std::uint32_t e = 0; e < table_.count; ++e) v.hidden[e] = (shown & (1u << e)) != 0 ? UI_SHOWN : UI_HIDDEN;
        // Restoring before the moves keeps an earlier step's moves from carrying over into this
        // one.
        restore_elements(index);
        for (const VatMove& m : table_.moves) {
            if (v.step >= m.first && v.step <= m.last && (m.tables & v.table_bit) != 0) place(index, m.element, m.x, m.y);
        }
    }
    if (table_.layout != nullptr) table_.layout(*this, index, v.step);
}

std::uint32_t VatSubView::step(std::uint32_t index) const { return index < VAT_VIEW_COUNT ? views_[index].step : 0; }

void VatSubView::store_vat_step(std::uint32_t vat, std::uint32_t step)
{
    std::uint32_t index = 0;
    if (index_of(vat, index)) store_step(index, step);
}

// Gives the caller's fallback for a vat without a view, where step would return 0, which can also
// be a real step.
std::uint32_t VatSubView::vat_step(std::uint32_t vat, std::uint32_t otherwise) const
{
    std::uint32_t index = 0;
    return index_of(vat, index) ? step(index) : otherwise;
}

void VatSubView::set_hidden(std::uint32_t index, std::uint32_t element, std::uint32_t value)
{
    if (index < VAT_VIEW_COUNT && element < table_.count) views_[index].hidden[element] = value;
}

std::uint32_t VatSubView::hidden(std::uint32_t index, std::uint32_t element) const
{
    return index < VAT_VIEW_COUNT && element < table_.count ? views_[index].hidden[element] : UI_HIDDEN;
}

void VatSubView::hide_all(std::uint32_t index)
{
    if (index < VAT_VIEW_COUNT) views_[index].hidden.fill(UI_HIDDEN);
}

// The position holds until the next restore_elements, so a layout hook has to set it again after a
// step that restores the table.
void VatSubView::place(std::uint32_t index, std::uint32_t element, std::int32_t x, std::int32_t y)
{
    if (index >= VAT_VIEW_COUNT || element >= table_.count) return;
    views_[index].elements[element].x = x;
    views_[index].elements[element].y = y;
}

// Stores just the pointer, so the descriptor must outlive its use. On a text element it also
// detaches the private copy, after which set_text_width does nothing.
void VatSubView::set_descriptor(std::uint32_t index, std::uint32_t element, const void* descriptor)
{
    if (index < VAT_VIEW_COUNT && element < table_.count) views_[index].elements[element].descriptor = descriptor;
}

void VatSubView::set_text_width(std::uint32_t index, std::uint32_t element, std::int32_t width)
{
    if (index >= VAT_VIEW_COUNT || element >= table_.count) return;
    PerIndex& v = views_[index];
    if (v.elements[element].descriptor != &v.text_desc[element]) return;  // not a text element
    v.text_desc[element].width = width;
}

// An index out of range falls back to view 0, so the reference is valid for any argument.
const UiScreenLayout& VatSubView::layout(std::uint32_t index) const { return views_[index < VAT_VIEW_COUNT ? index : 0].container; }

void** VatSubView::runtime(std::uint32_t index) { return views_[index < VAT_VIEW_COUNT ? index : 0].runtime.data(); }

const UiElement& VatSubView::element(std::uint32_t index, std::uint32_t element) const
{
    return views_[index < VAT_VIEW_COUNT ? index : 0].elements[element < VAT_SUB_VIEW_MAX_ELEMENTS ? element : 0];
}

WM_HWIN VatSubView::widget(std::uint32_t index, std::uint32_t element) const
{
    if (index >= VAT_VIEW_COUNT || element >= VAT_SUB_VIEW_MAX_ELEMENTS) return 0;
    return views_[index].buttons[element].widget;
}

// Adds the view's origin, the container's placement and the element's offset: 400, 10 and 20 with
// a width of 100 span 430 to 530. Kinds without a size here, or without a descriptor, give an
// empty extent at that point.
GUI_RECT VatSubView::screen_rect(std::uint32_t index, std::uint32_t element) const
{
    int ox = 0;
    int oy = 0;
    gCookVATSpecific_GetOrigin(index, &ox, &oy);
    const VatPlacement at = gLaneConf_SplitVat() ? table_.split_at : table_.full_at;
    const UiElement& e = this->element(index, element);
    int w = 0;
    int h = 0;
    if (e.kind == UI_ELEM_CALLBACK_TEXT || e.kind == UI_ELEM_STATIC_TEXT || e.kind == UI_ELEM_TEXT) {
        const auto* d = static_cast<const UiTextDesc*>(e.descriptor);
        if (d != nullptr) {
            w = d->width;
            h = d->height;
        }
    } else if (e.kind == UI_ELEM_BITMAP) {
        const auto* d = static_cast<const UiBitmapDesc*>(e.descriptor);
        if (d != nullptr && d->bitmap != nullptr) {
            w = d->bitmap->XSize;
            h = d->bitmap->YSize;
        }
    } else if (e.kind == UI_ELEM_BUTTON) {
        // The frame, or the widget where it is the larger.
        const auto* d = static_cast<const UiButtonDesc*>(e.descriptor);
        if (d != nullptr) {
            w = std::max(d->frame_width, d->widget_width);
            h = std::max(d->frame_height, d->widget_height);
        }
    }
    const int x0 = ox + at.x + e.x;
    const int y0 = oy + at.y + e.y;
    return GUI_RECT{x0, y0, x0 + w, y0 + h};
}

const char* VatSubView::time_text(std::uint32_t index) const
{
    return index < VAT_VIEW_COUNT ? views_[index].time.data() : "";
}

// Reports what text_of last remembered, not what the current step would choose. A text id is
// looked up at the call, so it follows a language change.
const char* VatSubView::text_shown(std::uint32_t index, std::uint32_t element) const
{
    if (index >= VAT_VIEW_COUNT || element >= VAT_SUB_VIEW_MAX_ELEMENTS) return "";
    const VatText& t = views_[index].text_last[element];
    if (t.kind == VatText::id) return UI_GetText(t.text_id);
    if (t.kind == VatText::string && t.text != nullptr) return t.text;
    return "";
}

const char* VatSubView::text_of(std::uint32_t index, std::uint32_t element)
{
    PerIndex& v = views_[index];
    for (const VatTextSlot& slot : table_.texts) {
        if (slot.element != element || slot.rule == nullptr) continue;
        const VatText t = slot.rule(*this, index, v.step);
        // An unknown step shows what the element showed last (in today's language).
        if (t.kind != VatText::keep) v.text_last[element] = t;
        break;
    }
    // With nothing to show the result is null and fitting is skipped.
    const char* text = v.text_last[element].kind == VatText::none ? nullptr : text_shown(index, element);
    if (text != nullptr) fit(index, element, text);
    if (static_cast<std::int32_t>(element) == table_.countdown) {
        // Another text there leaves the next second's change unknown.
        const bool time = text == v.time.data();
        // The drawn digits are copied because set_time overwrites the buffer before it compares
        // old and new. The font is taken after fitting, so it is the one drawn with.
        if (time) v.time_drawn = v.time;
        v.time_drawn_font = time ? v.text_desc[element].font : nullptr;
    }
    return text;
}

// Unpacks what init packed: 0x105 becomes view 1, element 5. The first argument is the address of
// the view object.
const char* VatSubView::provide_text(std::uintptr_t view, std::uintptr_t slot)
{
    auto* self = reinterpret_cast<VatSubView*>(view);
    const std::uint32_t index = static_cast<std::uint32_t>(slot >> kSlotShift);
    const std::uint32_t element = static_cast<std::uint32_t>(slot & kSlotMask);
    if (self == nullptr || index >= VAT_VIEW_COUNT || element >= self->table_.count) return nullptr;
    return self->text_of(index, element);
}

// A ready-made text rule for count-down slots; it ignores the step.
VatText VatSubView::countdown_text(const VatSubView& view, std::uint32_t index, std::uint32_t)
{
    return VatText::str(view.time_text(index));
}

// Overwrites the records, widget handles included, without deleting widgets, and sets the closing
// step. init has to run again before the views are used.
void VatSubView::reset()
{
    GUI_ScopedLock lock;
    for (std::uint32_t index = 0; index < VAT_VIEW_COUNT; ++index) {
        PerIndex& v = views_[index];
        v = PerIndex{};
        v.step = table_.closing_step;
    }
}
