#pragma once
// The screen event record: what the router hands to every screen handler,
// together with the record's size in bytes.

#include "gui/wm.h"
#include "ui/screen_ids.h"

#include <cstddef>
#include <cstdint>

enum UiEventCode : std::uint32_t {
    UI_EVT_ENTER = 0,             // the screen becomes current
    UI_EVT_PRESSED = 1,           // a widget of the main window reports clicked
    UI_EVT_RELEASED = 2,          // a widget reports released
    UI_EVT_PAINT = 3,             // the main window must be drawn
    UI_EVT_OPEN_KEYPAD = 4,       // open the numeric keypad for the screen in `screen`
    UI_EVT_OVERLAY_DONE = 5,      // overlay confirmed: go on to the stored target
    UI_EVT_OVERLAY_CLOSED = 6,    // overlay closed: the current screen is active again
    UI_EVT_SWITCH = 7,            // switch to the screen in `screen`
    UI_EVT_SWITCH_WITH_DATA = 8,  // the same, entering the new screen with the payload
    UI_EVT_EXIT = 9,              // the screen stops being current
    UI_EVT_OPEN_KEYBOARD = 10,    // open the text keyboard
    UI_EVT_TEXT = 11,             // entered text for the screen in `screen`
    UI_EVT_POPUP = 12,            // show popup `argument` over the screen in `source`
    UI_EVT_VALUE = 13,            // a value for the screen in `screen`
    UI_EVT_ROW_SELECTED = 18,     // a list row asks the current screen to act on it
};

// Five words; on the board each is 32 bits. `argument` also carries pointers
// (the kit's notification message, texts, callbacks, row selections), so it
// is pointer-sized here; senders leave unused words 0.
struct UiEvent {
    std::uint32_t code = 0;
    std::uint32_t source = 0;   // sender's screen, 8 for the overlay's results
    std::uint32_t screen = 0;   // target of a switch; the handler's own id when delivered
    std::uintptr_t argument = 0;
    WM_HWIN window = 0;         // main screen window, for enter and paint
};

inline constexpr std::size_t UI_EVENT_SIZE = sizeof(UiEvent);
// A switch with data carries a payload after the five words; the router hands
// at most this much of it on.
inline constexpr std::size_t UI_EVENT_PAYLOAD_MAX = 44;

struct UiEventWithData {
    UiEvent event;
    std::uint8_t payload[UI_EVENT_PAYLOAD_MAX] = {};
};
inline constexpr std::size_t UI_EVENT_WITH_DATA_SIZE = sizeof(UiEventWithData);

// What `argument` points to for UI_EVT_ROW_SELECTED.
struct UiRowSelection {
    std::uint32_t id;     // the row widget's id
    std::uint32_t value;  // the row's target value
};

// Handler of one screen: (record size, record); its result is not used by
// the router.
using UiScreenHandler = int (*)(std::size_t size, const UiEvent* event);

inline std::uintptr_t UI_EventArg(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }

template <class T>
T* UI_EventArgAs(const UiEvent& e)
{
    return reinterpret_cast<T*>(e.argument);
}

// The payload of a record of `size` bytes (empty for a plain record); the
// record must then be the `event` of a UiEventWithData.
inline std::size_t UI_EventPayloadSize(std::size_t size)
{
    if (size <= UI_EVENT_SIZE) return 0;
    const std::size_t n = size - UI_EVENT_SIZE;
    return n < UI_EVENT_PAYLOAD_MAX ? n : UI_EVENT_PAYLOAD_MAX;
}
inline const std::uint8_t* UI_EventPayload(const UiEvent* e)
{
    return reinterpret_cast<const UiEventWithData*>(e)->payload;
}
