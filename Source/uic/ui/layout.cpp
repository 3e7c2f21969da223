// The layout engine: drawing, deleting and touch handling of layouts.

#include "ui/layout.h"

#include "control/audio/audio_ao.h"
#include "ui/element_kinds.h"
#include "ui/screen_router.h"

namespace {

constexpr int kNotifyClicked = WM_NOTIFICATION_CLICKED;

// One record is shown pressed at a time, across all layouts.
UiElementState* g_highlighted = nullptr;
// The switch event a release sends (one shared record).
UiEvent g_switch_event{};

// A touch hit: the record that owns the widget, its static element, and the position at which the
// element was drawn, in window coordinates, so that a redraw lands on the same spot.
struct Found {
    UiElementState* record = nullptr;
    const UiElement* element = nullptr;
    int x = 0;
    int y = 0;
};

// Drawing-only layouts have no runtime array, so each of their elements gets a null record.
void* record_of(void** runtime, std::uint32_t i) { return runtime != nullptr ? runtime[i] : nullptr; }

bool owns(const UiElement& e, void* record, WM_HWIN widget)
{
    // The kind is tested before the cast: only kinds marked engine_touch are known here to keep a
    // UiElementState behind the untyped pointer.
    if (record == nullptr || !UI_ElementKindOps(e.kind).engine_touch) return false;
    return static_cast<UiElementState*>(record)->widget == widget;
}

// The element whose record holds the widget: top-level elements with the
// given runtime array, one level of nested containers with their own.
bool find(const UiScreenLayout* layout, void** runtime, WM_HWIN widget, int x, int y, Found& out)
{
    // A widget handle of 0 marks a record whose widget is not created yet, so searching for 0
    // would match the first undrawn element.
    if (widget == 0) return false;
    for (std::uint32_t i = 0; i < layout->count; ++i) {
        const UiElement& e = layout->elements[i];
        // Only one level is searched, while drawing and deleting recurse, so a touchable element
        // may lie at most one container deep. Offsets add up: with the layout at (0, 0), a
        // container at (100, 50) and its element at (20, 10), the hit is at (120, 60).
        if (e.kind == UI_ELEM_CONTAINER) {
            const auto* nested = static_cast<const UiScreenLayout*>(e.descriptor);
            if (nested == nullptr) continue;
            for (std::uint32_t j = 0; j < nested->count; ++j) {
                const UiElement& n = nested->elements[j];
                void* rec = record_of(nested->runtime, j);
                if (owns(n, rec, widget)) {
                    out = Found{static_cast<UiElementState*>(rec), &n, x + e.x + n.x, y + e.y + n.y};
                    return true;
                }
            }
            continue;
        }
        void* rec = record_of(runtime, i);
        if (owns(e, rec, widget)) {
            out = Found{static_cast<UiElementState*>(rec), &e, x + e.x, y + e.y};
            return true;
        }
    }
    return false;
}

// Redraws an element in the window that holds its widget; the widget is
// painted again over the frame afterwards.
void redraw(const Found& f)
{
    const UiDrawFn draw = UI_ElementKindOps(f.element->kind).draw;
    const WM_HWIN widget = f.record->widget;
    if (draw == nullptr || !WM_IsWindow(widget)) return;
    // The draw runs with the parent window selected, and the earlier selection is put back
    // afterwards so that the caller's own drawing is not redirected.
    const WM_HWIN parent = WM_GetParent(widget);
    const WM_HWIN old = WM_SelectWindow(parent);
    draw(parent, f.element->descriptor, f.record, f.x, f.y);
    WM_SelectWindow(old);
    WM_InvalidateWindow(widget);
}

// Moves the highlight to the pressed record. The old record's flag is cleared through a kept
// pointer, so records must outlive their highlight or UI_LayoutResetHighlight must run first.
int press(const Found& f, const UiScreenLayout* layout, void** runtime, int x, int y)
{
    UiElementState* previous = g_highlighted;
    if (previous != nullptr && previous != f.record) previous->flags &= static_cast<std::uint8_t>(~UI_FLAG_HIGHLIGHT);
    f.record->flags |= UI_FLAG_HIGHLIGHT;
    redraw(f);
    // The old record may belong to another layout or have lost its widget. It is repainted only if
    // its window still exists and this layout contains it; otherwise clearing its flag is enough.
    if (previous != nullptr && previous != f.record && WM_IsWindow(previous->widget)) {
        Found old;
        if (find(layout, runtime, previous->widget, x, y, old)) redraw(old);
    }
    g_highlighted = f.record;
    return 1;
}

int release(const Found& f)
{
    const UiElementKindOps& ops = UI_ElementKindOps(f.element->kind);
    const void* desc = f.element->descriptor;
    const std::uint32_t options = ops.options != nullptr ? ops.options(desc) : 0;
    const std::uint16_t flags = ops.button_flags != nullptr ? ops.button_flags(desc) : 0;
    UiElementState& rec = *f.record;

    // A disabled element refuses the release before the key click and sends nothing, unless its
    // button is always clickable.
    if ((rec.flags & UI_FLAG_DISABLED) != 0 && (flags & UI_BTN_ALWAYS_CLICKABLE) == 0) return -1;
    AUDIO_keyBeep(AUDIO_getAO(), 1);
    // The highlight is removed and repainted before any event or callback runs, because those can
    // leave the screen and delete this widget.
    rec.flags &= static_cast<std::uint8_t>(~UI_FLAG_HIGHLIGHT);
    if (g_highlighted == &rec) g_highlighted = nullptr;
    redraw(f);

    // The keypad option is tested first and wins over both button flags. The record's target then
    // names the screen the keypad is for, not a switch target.
    if ((options & UI_OPT_KEYPAD) != 0) {
        UiEvent keypad{UI_EVT_OPEN_KEYPAD, 0, rec.target, 0, UI_GetScreenWindow()};
        UI_DispatchScreenEvent(UI_EVENT_SIZE, &keypad);
        return -1;
    }
    // An always-clickable button never switches by itself: its callback does the work, and the
    // result is 1 even without a callback.
    if ((flags & UI_BTN_ALWAYS_CLICKABLE) != 0) {
        if (rec.callback != nullptr) rec.callback(rec.target, static_cast<std::uintptr_t>(rec.widget), rec.flags);
        return 1;
    }
    g_switch_event = UiEvent{UI_EVT_SWITCH, rec.source, rec.target, reinterpret_cast<std::uintptr_t>(rec.callback), 0};
    // This compares the whole flags value, not one bit, so a button that combines this flag with
    // another gets no call. The callback receives the very event that is dispatched next and can
    // still change it.
    if (flags == UI_BTN_CALL_BEFORE_SWITCH && rec.callback != nullptr) {
        rec.callback(rec.target, UI_EventArg(&g_switch_event), UI_EVT_SWITCH);
    }
    UI_DispatchScreenEvent(UI_EVENT_SIZE, &g_switch_event);
    return -1;
}

}  // namespace

int UI_DrawLayout(WM_HWIN window, const UiScreenLayout* layout, void** runtime)
{
    return UI_DrawLayoutElements(window, layout, runtime, 0, 0);
}

int UI_DrawLayoutAt(WM_HWIN window, const UiScreenLayout* layout, void** runtime, int x, int y)
{
    return UI_DrawLayoutElements(window, layout, runtime, x, y);
}

int UI_DrawLayoutElements(WM_HWIN window, const UiScreenLayout* layout, void** runtime, int x, int y)
{
    if (layout == nullptr) return -1;
    // The count is read again after every element: a draw may change the layout.
    for (std::uint32_t i = 0; i < layout->count; ++i) {
        // Hiding a container skips everything inside it, since its nested layout is never entered.
        if (layout->hidden != nullptr && layout->hidden[i] == UI_HIDDEN) continue;
        const UiElement& e = layout->elements[i];
        const int px = x + e.x;
        const int py = y + e.y;
        if (e.kind == UI_ELEM_CONTAINER) {
            const auto* nested = static_cast<const UiScreenLayout*>(e.descriptor);
            if (nested != nullptr) UI_DrawLayoutElements(window, nested, nested->runtime, px, py);
            continue;
        }
        const UiDrawFn draw = UI_ElementKindOps(e.kind).draw;
        if (draw != nullptr) draw(window, e.descriptor, record_of(runtime, i), px, py);
    }
    return 0;
}

int UI_DeleteLayout(WM_HWIN window, const UiScreenLayout* layout, void** runtime)
{
    if (layout == nullptr) return -1;
    for (std::uint32_t i = 0; i < layout->count; ++i) {
        const UiElement& e = layout->elements[i];
        if (e.kind == UI_ELEM_CONTAINER) {
            const auto* nested = static_cast<const UiScreenLayout*>(e.descriptor);
            if (nested != nullptr) UI_DeleteLayout(window, nested, nested->runtime);
            continue;
        }
        const UiDeleteFn erase = UI_ElementKindOps(e.kind).erase;
        void* rec = record_of(runtime, i);
        // Hidden flags are not looked at here: an element drawn earlier and hidden later still has
        // a widget to delete.
        if (erase != nullptr && rec != nullptr) erase(rec);
    }
    return 0;
}

// The offset must be the one the layout was drawn with, because a hit is redrawn at positions
// computed from it.
int UI_LayoutTouchAt(const WM_MESSAGE* notification, const UiScreenLayout* layout, void** runtime, int x, int y)
{
    if (notification == nullptr || layout == nullptr) return 0;
    Found f;
    if (!find(layout, runtime, notification->hWinSrc, x, y, f)) return 0;
    switch (notification->Data.v) {
    case kNotifyClicked:
        return press(f, layout, runtime, x, y);
    case WM_NOTIFICATION_RELEASED:
    // Sliding off a pressed element counts as a release, so it triggers the same action as lifting
    // the finger on it.
    case WM_NOTIFICATION_MOVED_OUT:
        return release(f);
    default:
        return 0;
    }
}

std::int8_t UI_LayoutTouch(const WM_MESSAGE* notification, const UiScreenLayout* layout, void** runtime)
{
    return static_cast<std::int8_t>(UI_LayoutTouchAt(notification, layout, runtime, 0, 0));
}

// Only the pointer is dropped; the record keeps its highlight flag.
void UI_LayoutResetHighlight() { g_highlighted = nullptr; }
