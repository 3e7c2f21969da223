// The screen router.

#include "ui/screen_router.h"

#include "platform/trace.h"
#include "screens/cook/recipes/menu_product.h"
#include "screens/cook/recipes/recipe_groups.h"
#include "ui/header_bar.h"
#include "ui/keypad_entry.h"
#include "ui/screen_table.h"

#include <atomic>
#include <cstring>

namespace {

// Screen ids start at 0, so the absent screen needs a negative value; this is why both stored ids
// are signed while the events carry unsigned ones.
constexpr std::int32_t kNoScreen = -1;
constexpr std::uintptr_t kCloseOverlay = 3;  // argument of a switch that closes the overlay
constexpr GUI_RECT kScreenArea{0, 0, 800, 480};

// Written under the GUI lock (every screen event holds it); read from any thread.
std::atomic<std::int32_t> g_current{SCREEN_STARTUP};
std::atomic<std::int32_t> g_previous{kNoScreen};
std::atomic<std::uint8_t> g_overlay{0};
// Set when a keypad opens or through UI_SetTargetScreen, and used when the overlay reports that it
// is done.
std::atomic<std::uint32_t> g_overlay_target{SCREEN_NONE};
// Gates UI_DispatchScreenEvent alone; the functions that open the keyboard or deliver its results
// call handlers without asking it.
std::atomic<std::uint8_t> g_ready{0};
std::atomic<WM_HWIN> g_screen_window{-1};

// Looks the handler up for each event, so a handler set through UI_SetScreenHandler serves from
// the next event on. An id outside the table lands in the empty handler.
int call(std::uint32_t screen, std::size_t size, const UiEvent* e) { return UI_GetScreenHandler(screen)(size, e); }

bool empty_handler(std::uint32_t screen) { return UI_GetScreenHandler(screen) == UI_EmptyScreenHandler; }

std::uint32_t current() { return static_cast<std::uint32_t>(g_current.load()); }

void header_for(std::uint32_t screen, std::uint32_t code = UI_EVT_ENTER)
{
    const UiEvent e{code, 0, screen, 0, UI_GetScreenWindow()};
    UI_HeaderBarSetForScreen(UI_EVENT_SIZE, &e);
}

void exit_screen(std::uint32_t screen)
{
    const UiEvent e{UI_EVT_EXIT, 0, screen, 0, UI_GetScreenWindow()};
    call(screen, UI_EVENT_SIZE, &e);
}

// The current screen id stays as it is: the keypad lies over that screen, which still receives
// paints. The event goes on unchanged, so the keypad can read from it which screen the entry is
// for.
int open_keypad(std::size_t size, const UiEvent* event)
{
    g_overlay_target.store(event->screen);
    if (event->screen == SCREEN_NONE) return 1;
    g_overlay.store(1);
    call(SCREEN_KEYBOARD, size, event);
    header_for(SCREEN_KEYBOARD);
    return 0;
}

// Checks everything that can refuse the switch before it touches the ids. A locked passcode entry
// drops the request but still answers 0, so the result does not tell the caller that the switch
// took place.
int switch_screen(std::size_t size, const UiEvent* request)
{
    if (UI_PasscodeIsEntryLocked() != 0) return 0;
    if (empty_handler(current())) {
        // The screen left by a switch to an unused id comes back instead.
        const std::int32_t back = g_previous.load();
        // Example: with 17 current and 3 previous, a request for 23 only makes 3 current again and
        // clears the previous id. No handler is called, and the caller has to ask again to reach
        // 23.
        if (back != kNoScreen) g_current.store(back);
        g_previous.store(kNoScreen);
        return 1;
    }
    if (!UI_IsScreenId(request->screen)) {
        UIC_TRACE("switch to screen %u refused", static_cast<unsigned>(request->screen));
        return 1;
    }
    const std::uint32_t old = current();
    // The ids change before the exit event, so the old screen's handler already reads the new
    // screen as current. From 3 to 23: previous 3, current 23, exit to 3, then entry to 23.
    g_previous.store(static_cast<std::int32_t>(old));
    g_current.store(static_cast<std::int32_t>(request->screen));
    exit_screen(old);

    UiEventWithData enter{};
    enter.event = UiEvent{UI_EVT_ENTER, request->source, request->screen, request->argument, UI_GetScreenWindow()};
    std::size_t enter_size = UI_EVENT_SIZE;
    if (request->code == UI_EVT_SWITCH_WITH_DATA) {
        enter.event.code = UI_EVT_SWITCH_WITH_DATA;
        // The payload is copied because the entry needs its own event with the current window. The
        // entry is sent in the full size whatever the request's length; bytes that were not copied
        // stay zero from the initialiser.
        std::memcpy(enter.payload, UI_EventPayload(request), UI_EventPayloadSize(size));
        enter_size = UI_EVENT_WITH_DATA_SIZE;
    }
    call(request->screen, enter_size, &enter.event);
    // Asks for the current screen again rather than using the requested one, so the header still
    // matches if the entry handler moved on to another screen.
    header_for(current());
    UI_InvalidateScreen();
    return 0;
}

// Leads from the overlay to the stored target. The flag drops first, so a switch asked for by the
// handlers below is no longer held back by the overlay.
int overlay_done()
{
    g_overlay.store(0);
    const std::uint32_t old = current();
    const UiEvent exit{UI_EVT_EXIT, 0, 0, 0, UI_GetScreenWindow()};
    call(old, UI_EVENT_SIZE, &exit);
    const std::uint32_t target = g_overlay_target.load();
    g_previous.store(static_cast<std::int32_t>(old));
    g_current.store(static_cast<std::int32_t>(target));
    // With an unused target the ids stay changed but nothing is entered; the next switch request
    // then brings the old screen back.
    if (empty_handler(target)) return 0;
    call(target, UI_EVENT_SIZE, &exit);
    // Naming the target as its own predecessor makes UI_IsFreshEntry answer false for the entry
    // that follows, so the screen keeps what was typed.
    g_previous.store(static_cast<std::int32_t>(target));
    const UiEvent enter{UI_EVT_ENTER, 0, target, 0, UI_GetScreenWindow()};
    call(target, UI_EVENT_SIZE, &enter);
    WM_InvalidateWindow(UI_GetScreenWindow());
    header_for(target);
    return 0;
}

int overlay_closed()
{
    const UiEvent e{UI_EVT_OVERLAY_CLOSED, 0, current(), 0, UI_GetScreenWindow()};
    call(current(), UI_EVENT_SIZE, &e);
    header_for(current());
    // The flag falls only after the screen has handled the event, so an ordinary switch requested
    // from inside that handler is still dropped.
    g_overlay.store(0);
    return 0;
}

int dispatch_without_overlay(std::size_t size, const UiEvent* event)
{
    switch (event->code) {
    case UI_EVT_PRESSED:
    case UI_EVT_RELEASED:
    case UI_EVT_PAINT:
        call(current(), size, event);
        return 0;
    case UI_EVT_OPEN_KEYPAD:
        return open_keypad(size, event);
    case UI_EVT_SWITCH:
    case UI_EVT_SWITCH_WITH_DATA:
        return switch_screen(size, event);
    case UI_EVT_OPEN_KEYBOARD:
    case UI_EVT_TEXT:
        // These go to the screen named in the event, current or not, unlike touches and paints,
        // which go to the current one.
        if (UI_IsScreenId(event->screen)) call(event->screen, size, event);
        return 0;
    default:
        return 0;
    }
}

// Touches and switches with data are dropped here; paints still reach the screen beneath the
// overlay.
int dispatch_with_overlay(std::size_t size, const UiEvent* event)
{
    switch (event->code) {
    case UI_EVT_PAINT:
        call(current(), size, event);
        return 0;
    case UI_EVT_OVERLAY_DONE:
        return overlay_done();
    case UI_EVT_OVERLAY_CLOSED:
        return overlay_closed();
    case UI_EVT_SWITCH:
        if (event->argument != kCloseOverlay) return 0;
        // The overlay gets its exit before the screen beneath is told that it closed. An ordinary
        // UI_SwitchScreen carries argument 0, so it cannot close the overlay this way.
        exit_screen(SCREEN_KEYBOARD);
        return overlay_closed();
    default:
        return 0;
    }
}

}  // namespace

int UI_DispatchScreenEvent(std::size_t size, const UiEvent* event)
{
    if (event == nullptr || g_ready.load() == 0) return -1;
    // The machines switch screens from their own threads while the GUI task
    // paints: a screen's handlers and the header run one at a time, under
    // the kit's lock, which the paint pass holds too.
    GUI_ScopedLock lock;
    // The flag is read with the lock held, so a caller that had to wait is routed by the state the
    // previous handler left.
    return g_overlay.load() == 0 ? dispatch_without_overlay(size, event) : dispatch_with_overlay(size, event);
}

void UI_SwitchScreen(std::uint32_t screen) { UI_SwitchScreenFrom(0, screen); }

void UI_SwitchScreenFrom(std::uint32_t source, std::uint32_t screen)
{
    const UiEvent e{UI_EVT_SWITCH, source, screen, 0, UI_GetScreenWindow()};
    UI_DispatchScreenEvent(UI_EVENT_SIZE, &e);
}

std::int32_t UI_GetCurrentScreen() { return g_current.load(); }

bool UI_IsFreshEntry(const UiEvent* event)
{
    // Examples: a switch from 3 to 6 leaves 3 as previous, so 6 is fresh; a return to 6 from the
    // keypad leaves 6, so it is not. A switch from 6 to 6 does not count as fresh either.
    return event != nullptr && (event->code == UI_EVT_ENTER || event->code == UI_EVT_SWITCH_WITH_DATA) &&
           g_previous.load() != static_cast<std::int32_t>(event->screen);
}
std::int32_t UI_GetPreviousScreen() { return g_previous.load(); }

std::uint8_t UI_IsKeypadActive() { return g_overlay.load(); }
void UI_SetKeypadActive(std::uint8_t flag) { g_overlay.store(flag); }
void UI_ClearKeypadActive() { g_overlay.store(0); }
void UI_SetTargetScreen(std::uint32_t screen) { g_overlay_target.store(screen); }

void UI_StartHomeScreen()
{
    gRG_RefreshLists();
    gMenuProduct_BuildValidList();
    g_current.store(SCREEN_HOME);
    // Ready is set before the home screen's entry, so a switch requested by its handler is
    // accepted. The lists are built earlier still, before that handler runs.
    g_ready.store(1);
    header_for(SCREEN_HOME);
    const UiEvent e{UI_EVT_ENTER, 0, SCREEN_HOME, 0, UI_GetScreenWindow()};
    call(SCREEN_HOME, UI_EVENT_SIZE, &e);
}

int UI_InvalidateScreen(int, int)
{
    WM_InvalidateArea(&kScreenArea);
    return 0;
}

void UI_OpenKeyboardWithText(std::uint32_t screen, const char* text)
{
    // The source field names the screen that is to receive the text, since the screen field
    // already names the keyboard.
    const UiEvent e{UI_EVT_OPEN_KEYBOARD, screen, SCREEN_KEYBOARD, UI_EventArg(text), UI_GetScreenWindow()};
    GUI_ScopedLock lock;
    g_overlay.store(1);
    call(SCREEN_KEYBOARD, UI_EVENT_SIZE, &e);
    header_for(SCREEN_KEYBOARD);
}

void UI_OpenKeyboard(std::uint32_t screen) { UI_OpenKeyboardWithText(screen, nullptr); }

void UI_SendTextToScreen(std::uint32_t screen, const char* text)
{
    const UiEvent e{UI_EVT_TEXT, SCREEN_KEYBOARD, screen, UI_EventArg(text), UI_GetScreenWindow()};
    GUI_ScopedLock lock;
    // Dropped before the call, so the receiving screen may switch or open another overlay while it
    // handles the text.
    g_overlay.store(0);
    call(screen, UI_EVENT_SIZE, &e);
    header_for(current());
}

void UI_SendValueToScreen(std::uint32_t screen, std::int32_t value)
{
    // Going through 32 unsigned bits keeps a negative value from widening: -1 travels as
    // 4294967295, and the receiver gets -1 back by narrowing to 32 bits.
    const UiEvent e{UI_EVT_VALUE, SCREEN_KEYBOARD, screen, static_cast<std::uintptr_t>(static_cast<std::uint32_t>(value)),
                    UI_GetScreenWindow()};
    GUI_ScopedLock lock;
    g_overlay.store(0);
    call(screen, UI_EVENT_SIZE, &e);
}

WM_HWIN UI_GetScreenWindow() { return g_screen_window.load(); }
void UI_SetScreenWindow(WM_HWIN window) { g_screen_window.store(window); }

// The window handle is kept, since its creator owns that value and the window may outlive a reset.
void UI_RouterReset()
{
    g_current.store(SCREEN_STARTUP);
    g_previous.store(kNoScreen);
    g_overlay.store(0);
    g_overlay_target.store(SCREEN_NONE);
    g_ready.store(0);
}
