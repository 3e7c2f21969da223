// Window manager: the window tree, invalidation and the back-to-front paint
// pass, pointer capture and touch delivery, focus and keys, modal windows.

#include "gui/gui_private.h"

#include <algorithm>
#include <cstring>

using namespace gui_detail;

namespace {

// Windows live in a fixed table and are named by handles carrying a slot and a generation, so
// get() turns a dead handle into nullptr. Changes to a window mostly do not draw: they add screen
// rectangles to its InvalidArea, and wm_exec later handles queued pointer states, checks edit
// blinking and lets paint_pass turn those rectangles into WM_PAINT messages. Callbacks run in the
// middle of this and may delete windows, so a handle is looked up again after a message. wm_init
// must come first, because it makes the desktop in slot 0 that new windows hang from. Public
// functions take a Guard and call each other, so it has to nest.
constexpr int kMaxWindows = 256;

// What a window has to paint again: a few rectangles, so that two small
// changes far apart (two vats' count-downs) are not painted as the whole
// box round both. A rectangle that meets one already held joins it; when
// all are taken, the new one joins the one it enlarges least.
constexpr int kInvalidRects = 4;
struct InvalidArea {
    std::array<GUI_RECT, kInvalidRects> rects{};
    int count = 0;

    bool none() const { return count == 0; }
    void clear() { count = 0; }
    void add(const GUI_RECT& r)
    {
        // Callers may pass an empty intersection unchecked; it is dropped here.
        if (empty(r)) return;
        for (int i = 0; i < count; ++i) {
            GUI_RECT& held = rects[static_cast<std::size_t>(i)];
            // Edges are inclusive, so the + 1 also joins rectangles that only touch: 0..9 and
            // 10..19 become 0..19. The grown rectangle is not compared with the others held, so
            // two of them may overlap.
            if (r.x0 <= held.x1 + 1 && held.x0 <= r.x1 + 1 && r.y0 <= held.y1 + 1 && held.y0 <= r.y1 + 1) {
                held = unite(held, r);
                return;
            }
        }
        if (count < kInvalidRects) {
            rects[static_cast<std::size_t>(count++)] = r;
            return;
        }
        // With held x ranges 0..9 and 100..109 and a new 20..29, all 10 high, joining the first
        // adds 300 - 100 = 200 pixels and the second 900 - 100 = 800, so the first takes it. A
        // union is never smaller than what it holds, which leaves -1 free to mean that nothing has
        // been compared yet.
        int best = 0;
        long best_growth = -1;
        for (int i = 0; i < count; ++i) {
            const GUI_RECT& held = rects[static_cast<std::size_t>(i)];
            const long growth = area(unite(held, r)) - area(held);
            if (best_growth < 0 || growth < best_growth) {
                best = i;
                best_growth = growth;
            }
        }
        rects[static_cast<std::size_t>(best)] = unite(rects[static_cast<std::size_t>(best)], r);
    }
    // Pending rectangles are in screen coordinates, so they must travel with the window or the
    // wrong place would be repainted.
    void move(int dx, int dy)
    {
        for (int i = 0; i < count; ++i) {
            GUI_RECT& r = rects[static_cast<std::size_t>(i)];
            r = GUI_RECT{r.x0 + dx, r.y0 + dy, r.x1 + dx, r.y1 + dy};
        }
    }

private:
    static long area(const GUI_RECT& r) { return static_cast<long>(r.x1 - r.x0 + 1) * (r.y1 - r.y0 + 1); }
};

// One slot of the window table. The links are handles, with 0 for none, and children are chained
// from the bottom sibling up. The window owns extra and widget, which WM_DeleteWindow releases.
struct Window {
    bool used = false;
    // Survives every reset of the slot, so a handle to an earlier window in it does not match the
    // next one.
    std::uint16_t gen = 0;
    WM_HWIN parent = 0;
    WM_HWIN first_child = 0;
    WM_HWIN next = 0;  // the sibling above
    // Screen coordinates with inclusive edges, for children too; x1 below x0 means empty.
    GUI_RECT rect{0, 0, -1, -1};
    std::uint32_t flags = 0;
    WM_CALLBACK* cb = nullptr;
    InvalidArea invalid{};
    int id = 0;
    std::uint8_t* extra = nullptr;
    int extra_size = 0;
    WidgetKind kind = WidgetKind::none;
    void* widget = nullptr;
};

std::array<Window, kMaxWindows> g_win{};
// Where the search for a free slot starts. Slot 0 is the desktop's and is never handed out.
int g_next_slot = 1;
std::uint32_t g_create_flags = 0;
GUI_COLOR g_desktop_color = GUI_BLACK;
WM_HWIN g_focus = 0;
WM_HWIN g_modal = 0;
WM_HWIN g_capture = 0;
// Set once the captured window has been told that the pressed pointer left it, so that it is told
// only once.
bool g_capture_left = false;

// Slot 5 with generation 2 gives 2 * 256 + 5 + 1 = 518. The + 1 keeps 0 free for "no window"; the
// desktop, slot 0 with generation 0, is handle 1.
WM_HWIN handle_of(int index) { return g_win[static_cast<std::size_t>(index)].gen * kMaxWindows + index + 1; }

// Undoes handle_of: 518 gives slot 517 % 256 = 5 and generation 517 / 256 = 2. The pointer is into
// the static table, so after a callback it may refer to a slot that has been emptied or reused;
// look the handle up again.
Window* get(WM_HWIN h)
{
    if (h <= 0) return nullptr;
    const int index = (h - 1) % kMaxWindows;
    const int gen = (h - 1) / kMaxWindows;
    Window& w = g_win[static_cast<std::size_t>(index)];
    return (w.used && w.gen == gen) ? &w : nullptr;
}

// A window shows only if it and all its ancestors have WM_CF_SHOW. A null window gives true,
// because the walk ends that way at the root, so callers test for null first.
bool shown_chain(const Window* w)
{
    while (w != nullptr) {
        if ((w->flags & WM_CF_SHOW) == 0) return false;
        w = get(w->parent);
    }
    return true;
}

// The part of the window that its ancestors leave visible (screen).
GUI_RECT visible_rect(const Window* w)
{
    const Display& d = display();
    GUI_RECT r = intersect(w->rect, GUI_RECT{0, 0, d.xsize - 1, d.ysize - 1});
    for (const Window* p = get(w->parent); p != nullptr; p = get(p->parent)) r = intersect(r, p->rect);
    return r;
}

// Takes a screen rectangle and only records it; paint_pass draws later. Nothing is recorded for a
// hidden window, which is why code that hides or moves one calls expose while it is still shown in
// its old place.
void invalidate_s(Window* w, const GUI_RECT& area)
{
    while (w != nullptr) {
        const GUI_RECT r = intersect(area, w->rect);
        if (empty(r) || !shown_chain(w)) return;
        // What shows through a transparent window is painted by its parent,
        // whose paint then spreads to the window again.
        if ((w->flags & WM_CF_HASTRANS) != 0 && get(w->parent) != nullptr) {
            w = get(w->parent);
            continue;
        }
        w->invalid.add(r);
        return;
    }
}

void unlink(WM_HWIN h)
{
    Window* w = get(h);
    Window* p = w != nullptr ? get(w->parent) : nullptr;
    if (p == nullptr) return;
    if (p->first_child == h) {
        p->first_child = w->next;
    } else {
        for (Window* c = get(p->first_child); c != nullptr; c = get(c->next)) {
            if (c->next == h) {
                c->next = w->next;
                break;
            }
        }
    }
    // The parent handle is left in place: link_on_top reads it to put the window back under the
    // same parent.
    w->next = 0;
}

// Children run from the bottom up; stay-on-top windows stay above the others.
void link_on_top(WM_HWIN h)
{
    Window* w = get(h);
    Window* p = w != nullptr ? get(w->parent) : nullptr;
    if (p == nullptr) return;
    const bool on_top = (w->flags & WM_CF_STAYONTOP) != 0;
    WM_HWIN prev = 0;
    for (WM_HWIN c = p->first_child; c != 0; c = get(c)->next) {
        // An ordinary window stops below the first stay-on-top sibling: with A, B and stay-on-top
        // T, a new N gives A, B, N, T. A stay-on-top window runs to the end of the chain.
        if (!on_top && (get(c)->flags & WM_CF_STAYONTOP) != 0) break;
        prev = c;
    }
    if (prev == 0) {
        w->next = p->first_child;
        p->first_child = h;
    } else {
        w->next = get(prev)->next;
        get(prev)->next = h;
    }
}

// Window handles in paint order (back to front), visible ones only.
int paint_order(std::array<WM_HWIN, kMaxWindows>& out)
{
    int n = 0;
    std::array<WM_HWIN, kMaxWindows> stack{};
    int sp = 0;
    stack[static_cast<std::size_t>(sp++)] = WM_HBKWIN;
    while (sp > 0) {
        const WM_HWIN h = stack[static_cast<std::size_t>(--sp)];
        Window* w = get(h);
        // The children of a hidden window are never pushed, so its whole subtree is left out
        // whatever their own flags say.
        if (w == nullptr || (w->flags & WM_CF_SHOW) == 0) continue;
        out[static_cast<std::size_t>(n++)] = h;
        // Push children top first so the bottom one comes out next.
        std::array<WM_HWIN, kMaxWindows> kids{};
        int k = 0;
        for (WM_HWIN c = w->first_child; c != 0 && k < kMaxWindows; c = get(c)->next) kids[static_cast<std::size_t>(k++)] = c;
        while (k > 0 && sp < kMaxWindows) stack[static_cast<std::size_t>(sp++)] = kids[static_cast<std::size_t>(--k)];
    }
    return n;
}

// A window counts as inside its own subtree. A dead handle is inside none.
bool in_subtree(WM_HWIN h, WM_HWIN root)
{
    for (Window* w = get(h); w != nullptr; w = get(w->parent)) {
        if (h == root) return true;
        h = w->parent;
    }
    return false;
}

void send(WM_HWIN h, WM_MESSAGE* msg)
{
    Window* w = get(h);
    if (w == nullptr) return;
    // Overwrites the target in the caller's message, so whoever forwards a message and still needs
    // the original must send a copy.
    msg->hWin = h;
    if (w->cb != nullptr) {
        w->cb(msg);
    } else {
        WM_DefaultProc(msg);
    }
}

// Whether the window paints all of its area (and so hides what lies under it).
bool opaque(const Window* w, WM_HWIN h) { return (w->flags & WM_CF_HASTRANS) == 0 && (w->cb != nullptr || h == WM_HBKWIN); }

void paint(WM_HWIN h, const GUI_RECT& area)
{
    Window* w = get(h);
    if (w == nullptr) return;
    // The callback may change any drawing state; restoring the copy afterwards keeps that from
    // leaking into the next window or into the code that asked for painting.
    const Context saved = ctx();
    set_draw_window(h, w->rect.x0, w->rect.y0, area);
    // Old records have to go before the message is sent, or the ones made by this very paint would
    // be dropped with them.
    test_view_repaint(h, area);
    if (opaque(w, h)) test_view_cover(area);
    // The callback gets its area relative to the window: for a window at (100, 50), screen area
    // (110, 60)-(119, 69) becomes (10, 10)-(19, 19). The rectangle is a local, valid only during
    // the callback.
    const GUI_RECT rel{area.x0 - w->rect.x0, area.y0 - w->rect.y0, area.x1 - w->rect.x0, area.y1 - w->rect.y0};
    WM_MESSAGE msg;
    msg.MsgId = WM_PAINT;
    msg.Data.p = &rel;
    send(h, &msg);
    ctx() = saved;
}

int paint_pass()
{
    std::array<WM_HWIN, kMaxWindows> order{};
    const int n = paint_order(order);
    int did = 0;
    for (int i = 0; i < n; ++i) {
        Window* w = get(order[static_cast<std::size_t>(i)]);
        // The order is a snapshot, so a callback may have deleted a window that is still listed.
        if (w == nullptr || w->invalid.none()) continue;
        // Copied and cleared before painting, so that what the callback invalidates in its own
        // window is kept for the next pass instead of being wiped.
        const InvalidArea invalid = w->invalid;
        w->invalid.clear();
        if (!shown_chain(w)) continue;
        const GUI_RECT visible = visible_rect(w);
        for (int k = 0; k < invalid.count; ++k) {
            const GUI_RECT r = intersect(invalid.rects[static_cast<std::size_t>(k)], visible);
            if (empty(r)) continue;
            // Painting here draws over whatever lies above, so each later window gets the overlap
            // to paint in its own turn: painting x 0..99 under a window at 50..149 gives that
            // window 50..99. This is also how children are repainted after their parent. The
            // overlap has to be added before the later windows are reached.
            for (int j = i + 1; j < n; ++j) {
                Window* above = get(order[static_cast<std::size_t>(j)]);
                if (above != nullptr) above->invalid.add(intersect(r, above->rect));
            }
            paint(order[static_cast<std::size_t>(i)], r);
            did = 1;
        }
    }
    return did;
}

// The topmost visible window at a screen point that may take touches.
WM_HWIN window_at(int x, int y)
{
    // Searched from the front, and the first window under the point decides. If it is disabled or
    // outside the modal subtree the touch is swallowed; it does not fall through to a window
    // below.
    std::array<WM_HWIN, kMaxWindows> order{};
    const int n = paint_order(order);
    for (int i = n - 1; i >= 0; --i) {
        const WM_HWIN h = order[static_cast<std::size_t>(i)];
        Window* w = get(h);
        if (w == nullptr || !contains_point(visible_rect(w), x, y)) continue;
        if (g_modal != 0 && get(g_modal) != nullptr && !in_subtree(h, g_modal)) return 0;
        return (w->flags & WM_CF_DISABLED) != 0 ? 0 : h;
    }
    return 0;
}

// A null state sends the touch message without a position, which dispatch_pid uses to say that the
// pointer left or was released outside. Otherwise the position is made relative to the window in a
// local copy, valid only during the call.
void send_touch(WM_HWIN h, const GUI_PID_STATE* s)
{
    Window* w = get(h);
    if (w == nullptr) return;
    GUI_PID_STATE rel{};
    WM_MESSAGE msg;
    msg.MsgId = WM_TOUCH;
    if (s != nullptr) {
        rel = *s;
        rel.x -= w->rect.x0;
        rel.y -= w->rect.y0;
        msg.Data.p = &rel;
    }
    send(h, &msg);
}

void dispatch_pid(const GUI_PID_STATE& s)
{
    Window* cap = get(g_capture);
    if (cap == nullptr) g_capture = 0;
    if (s.Pressed != 0) {
        // While the pointer stays down, the captured window gets the touches and no other window
        // does. Leaving it sends one null touch, and coming back resumes the normal ones.
        if (cap != nullptr) {
            if (contains_point(visible_rect(cap), s.x, s.y)) {
                g_capture_left = false;
                send_touch(g_capture, &s);
            } else if (!g_capture_left) {
                g_capture_left = true;
                send_touch(g_capture, nullptr);
            }
            return;
        }
        // A press that finds no window captures nothing, so the next pressed state looks again at
        // its own position.
        const WM_HWIN target = window_at(s.x, s.y);
        if (target == 0) return;
        g_capture = target;
        g_capture_left = false;
        send_touch(target, &s);
        return;
    }
    if (cap != nullptr) {
        const WM_HWIN h = g_capture;
        // Capture ends before the message goes out, so the callback already runs with no window
        // captured.
        g_capture = 0;
        if (contains_point(visible_rect(cap), s.x, s.y)) {
            // A pointer that left and is next seen as a release inside sends nothing: the window
            // was already told that it left, and a release now would look like a click.
            if (!g_capture_left) send_touch(h, &s);
        } else if (!g_capture_left) {
            send_touch(h, nullptr);
        }
    }
}

// All rectangles are in screen coordinates, so moving a window means shifting every descendant by
// the same amount. Test records hold screen positions too and are forgotten.
void move_subtree(WM_HWIN h, int dx, int dy)
{
    Window* w = get(h);
    if (w == nullptr) return;
    test_view_forget(h);
    w->rect = GUI_RECT{w->rect.x0 + dx, w->rect.y0 + dy, w->rect.x1 + dx, w->rect.y1 + dy};
    w->invalid.move(dx, dy);
    for (WM_HWIN c = w->first_child; c != 0; c = get(c)->next) move_subtree(c, dx, dy);
}

void invalidate_whole(Window* w)
{
    if (w != nullptr) invalidate_s(w, w->rect);
}

// Repaints what lies under the window (before it moves, hides or goes).
void expose(Window* w)
{
    if (w == nullptr || !shown_chain(w)) return;
    // The parent is asked to paint the part that was visible. Call this while the window still has
    // its flags, rectangle and parent, since all three are read.
    invalidate_s(get(w->parent), visible_rect(w));
}

// Sets or clears one of a window's flags; the window is redrawn when that
// changes it.
void flag_redraw(WM_HWIN win, std::uint32_t flag, bool on)
{
    Guard g;
    Window* w = get(win);
    // No change means no repaint. Clearing WM_CF_SHOW through here would expose nothing, because
    // invalidate_s ignores hidden windows; WM_HideWindow does that itself.
    if (w == nullptr || ((w->flags & flag) != 0) == on) return;
    if (on)
        w->flags |= flag;
    else
        w->flags &= ~flag;
    invalidate_whole(w);
}

}  // namespace

namespace gui_detail {

void wm_init()
{
    for (auto& w : g_win) {
        // Generations outlive the reset, so a handle from before it does not match the first new
        // window put in the same slot.
        const std::uint16_t gen = w.gen;
        w = Window{};
        w.gen = gen;
    }
    const Display& d = display();
    // Without a display size yet, the compile-time size gives the desktop a usable rectangle.
    const int xs = d.xsize > 0 ? d.xsize : GUI_XSIZE;
    const int ys = d.ysize > 0 ? d.ysize : GUI_YSIZE;
    Window& desk = g_win[0];
    desk.used = true;
    desk.gen = 0;
    desk.rect = GUI_RECT{0, 0, xs - 1, ys - 1};
    desk.flags = WM_CF_SHOW;
    desk.invalid.add(desk.rect);
    g_next_slot = 1;
    g_create_flags = 0;
    g_desktop_color = GUI_BLACK;
    g_focus = g_modal = g_capture = 0;
    g_capture_left = false;
}

int wm_exec()
{
    int did = 0;
    GUI_PID_STATE s;
    // Input goes first, so that what it invalidates is painted in this same call.
    while (GUI_PID_GetQueuedState(&s) != 0) {
        dispatch_pid(s);
        did = 1;
    }
    const int now = GUI_GetTime();
    for (int i = 0; i < kMaxWindows; ++i) {
        Window& w = g_win[static_cast<std::size_t>(i)];
        if (w.used && w.kind == WidgetKind::edit && edit_blink_due(w.widget, now)) {
            invalidate_whole(&w);
            did = 1;
        }
    }
    if (paint_pass() != 0) did = 1;
    return did;
}

// Returns 1 when a focused window was there to receive the key, whether or not it used it.
int wm_deliver_key(int key, int pressed)
{
    if (get(g_focus) == nullptr) return 0;
    WM_KEY_INFO info{key, pressed};
    WM_MESSAGE msg;
    msg.MsgId = WM_KEY;
    msg.Data.p = &info;
    send(g_focus, &msg);
    return 1;
}

GUI_RECT wm_visible_area(WM_HWIN win)
{
    const Window* w = get(win);
    return w != nullptr ? visible_rect(w) : GUI_RECT{0, 0, -1, -1};
}

// Fills out from the back; when max is too small, the front windows are the ones left off. Windows
// wholly covered by others are still listed.
int wm_shown_windows(WmShown* out, int max)
{
    std::array<WM_HWIN, kMaxWindows> order{};
    const int n = paint_order(order);
    int k = 0;
    for (int i = 0; i < n && k < max; ++i) {
        const WM_HWIN h = order[static_cast<std::size_t>(i)];
        const Window* w = get(h);
        if (w == nullptr) continue;
        out[k++] = WmShown{h, visible_rect(w), opaque(w, h)};
    }
    return k;
}

std::uint32_t wm_flags(WM_HWIN win)
{
    Window* w = get(win);
    return w != nullptr ? w->flags : 0;
}

// Gives nullptr when the window is of another kind, so a caller can cast the result to the type of
// the kind it asked for.
void* wm_widget(WM_HWIN win, WidgetKind kind)
{
    Window* w = get(win);
    return (w != nullptr && w->kind == kind) ? w->widget : nullptr;
}

WM_HWIN wm_create_widget(int x0, int y0, int xsize, int ysize, WM_HWIN parent, std::uint32_t style,
                         WM_CALLBACK* cb, int numExtraBytes, WidgetKind kind, std::size_t size)
{
    Window* p = get(parent != 0 ? parent : WM_HBKWIN);
    if (p == nullptr || xsize < 0 || ysize < 0 || numExtraBytes < 0) return 0;
    int index = -1;
    for (int k = 0; k < kMaxWindows - 1; ++k) {
        // Goes once round slots 1 to 255 from g_next_slot: starting at 255 it tries 255, then 1 +
        // 255 % 255 = 1. Starting after the last slot taken delays the reuse of freed ones.
        const int cand = 1 + (g_next_slot - 1 + k) % (kMaxWindows - 1);
        if (!g_win[static_cast<std::size_t>(cand)].used) {
            index = cand;
            break;
        }
    }
    if (index < 0) return 0;
    void* widget = nullptr;
    std::uint8_t* extra = nullptr;
    // Both blocks are allocated before the slot is touched, so a failure leaves the table and the
    // tree as they were.
    if (size > 0 && (widget = alloc(size)) == nullptr) return 0;
    if (numExtraBytes > 0 && (extra = static_cast<std::uint8_t*>(alloc(static_cast<std::size_t>(numExtraBytes)))) == nullptr) {
        release(widget);
        return 0;
    }
    g_next_slot = index + 1;
    Window& w = g_win[static_cast<std::size_t>(index)];
    // The modulus keeps the generation within 0 to 32766, so the largest handle is 32766 * 256 +
    // 256 = 8388352 and stays positive in an int. The first window in slot 1 has generation 1 and
    // handle 258.
    const std::uint16_t gen = static_cast<std::uint16_t>((w.gen + 1) % 0x7FFF);
    w = Window{};
    w.used = true;
    w.gen = gen;
    w.parent = parent != 0 ? parent : WM_HBKWIN;
    // Positions come in relative to the parent and are stored as screen ones: parent at 100, x0 10
    // and xsize 20 give 110..129. A size of 0 gives an empty rectangle.
    w.rect = GUI_RECT{p->rect.x0 + x0, p->rect.y0 + y0, p->rect.x0 + x0 + xsize - 1, p->rect.y0 + y0 + ysize - 1};
    w.flags = style | g_create_flags;
    w.cb = cb;
    w.extra = extra;
    w.extra_size = numExtraBytes;
    w.kind = kind;
    w.widget = widget;
    const WM_HWIN h = handle_of(index);
    // Linked before WM_CREATE, so the callback finds its window in the tree and can give it
    // children.
    link_on_top(h);
    WM_MESSAGE msg;
    msg.MsgId = WM_CREATE;
    send(h, &msg);
    // The callback may have deleted the window; the lookup then gives nullptr, nothing is
    // invalidated, and the handle returned is already dead.
    invalidate_whole(get(h));
    return h;
}

}  // namespace gui_detail

WM_HWIN WM_CreateWindow(int x0, int y0, int xsize, int ysize, std::uint32_t style, WM_CALLBACK* cb, int numExtraBytes)
{
    Guard g;
    return wm_create_widget(x0, y0, xsize, ysize, WM_HBKWIN, style, cb, numExtraBytes, WidgetKind::none, 0);
}

WM_HWIN WM_CreateWindowAsChild(int x0, int y0, int xsize, int ysize, WM_HWIN parent, std::uint32_t style,
                               WM_CALLBACK* cb, int numExtraBytes)
{
    Guard g;
    if (parent != 0 && get(parent) == nullptr) return 0;
    return wm_create_widget(x0, y0, xsize, ysize, parent, style, cb, numExtraBytes, WidgetKind::none, 0);
}

void WM_DeleteWindow(WM_HWIN win)
{
    Guard g;
    Window* w = get(win);
    if (w == nullptr || win == WM_HBKWIN) return;
    // Children go first, so each gets its WM_DELETE while its parent still exists.
    while (w->first_child != 0) {
        const WM_HWIN c = w->first_child;
        WM_DeleteWindow(c);
        if (get(c) != nullptr) unlink(c);  // a child that refused to go
    }
    WM_MESSAGE msg;
    msg.MsgId = WM_DELETE;
    send(win, &msg);
    w = get(win);
    if (w == nullptr) return;  // deleted from its own callback
    // Must come before unlinking and clearing, as it needs the window's rectangle, flags and
    // parent.
    expose(w);
    unlink(win);
    test_view_forget(win);
    // What a button or edit holds is freed before the block that points to it.
    if (w->kind == WidgetKind::button) button_free(w->widget);
    if (w->kind == WidgetKind::edit) edit_free(w->widget);
    release(w->widget);
    release(w->extra);
    const std::uint16_t gen = w->gen;
    *w = Window{};
    // The old generation stays in the empty slot, and the next window created there counts on from
    // it.
    w->gen = gen;
    if (g_focus == win) g_focus = 0;
    if (g_modal == win) g_modal = 0;
    if (g_capture == win) g_capture = 0;
    // Drawing must not stay aimed at a window that is gone, so the desktop is selected with the
    // whole screen as its clip.
    if (ctx().selected == win) {
        const Display& d = display();
        set_draw_window(WM_HBKWIN, 0, 0, GUI_RECT{0, 0, d.xsize - 1, d.ysize - 1});
    }
}

std::uint32_t WM_SetCreateFlags(std::uint32_t flags)
{
    Guard g;
    const std::uint32_t old = g_create_flags;
    // Added to the style of every window created from now on; existing ones keep theirs. The old
    // value is returned so that the caller can put it back.
    g_create_flags = flags;
    return old;
}

int WM_IsWindow(WM_HWIN win)
{
    Guard g;
    return get(win) != nullptr ? 1 : 0;
}

int WM_GetNumWindows()
{
    Guard g;
    return static_cast<int>(std::count_if(g_win.begin(), g_win.end(), [](const Window& w) { return w.used; }));
}

WM_CALLBACK* WM_SetCallback(WM_HWIN win, WM_CALLBACK* cb)
{
    Guard g;
    Window* w = get(win);
    if (w == nullptr) return nullptr;
    WM_CALLBACK* old = w->cb;
    w->cb = cb;
    // The callback decides both what is drawn and whether the window counts as opaque, so a new
    // one needs a full repaint.
    invalidate_whole(w);
    return old;
}

WM_CALLBACK* WM_GetCallback(WM_HWIN win)
{
    Guard g;
    Window* w = get(win);
    return w != nullptr ? w->cb : nullptr;
}

void WM_DefaultProc(WM_MESSAGE* msg)
{
    if (msg == nullptr) return;
    Guard g;
    switch (msg->MsgId) {
    case WM_PAINT:
        // Only the desktop has a default picture. Another window without a callback draws nothing
        // and shows what lies under it, which is why opaque() does not count it.
        if (msg->hWin == WM_HBKWIN) {
            const GUI_COLOR old = GUI_SetBkColor(g_desktop_color);
            GUI_Clear();
            GUI_SetBkColor(old);
        }
        break;
    case WM_KEY: {
        Window* w = get(msg->hWin);
        if (w != nullptr && get(w->parent) != nullptr) {
            // An unhandled key climbs parent by parent until a callback keeps it or the desktop is
            // reached. The copy keeps the caller's hWin from being overwritten by send.
            WM_MESSAGE up = *msg;
            send(w->parent, &up);
        }
        break;
    }
    default:
        break;
    }
}

void WM_SendMessage(WM_HWIN win, WM_MESSAGE* msg)
{
    if (msg == nullptr) return;
    Guard g;
    send(win, msg);
}

void WM_SendMessageNoPara(WM_HWIN win, int msgId)
{
    WM_MESSAGE msg;
    msg.MsgId = msgId;
    WM_SendMessage(win, &msg);
}

void WM_SendToParent(WM_HWIN win, WM_MESSAGE* msg)
{
    if (msg == nullptr) return;
    Guard g;
    Window* w = get(win);
    if (w == nullptr) return;
    // Tells the parent which child is speaking, since send puts the parent's own handle in hWin.
    msg->hWinSrc = win;
    send(w->parent, msg);
}

void WM_NotifyParent(WM_HWIN win, int notification)
{
    WM_MESSAGE msg;
    msg.MsgId = WM_NOTIFY_PARENT;
    msg.Data.v = notification;
    WM_SendToParent(win, &msg);
}

WM_HWIN WM_SelectWindow(WM_HWIN win)
{
    Guard g;
    const WM_HWIN old = ctx().selected;
    Window* w = get(win);
    // A dead handle selects the desktop, so there is always a valid window to draw into. The
    // previous selection is returned for restoring.
    if (w == nullptr) {
        win = WM_HBKWIN;
        w = get(win);
    }
    set_draw_window(win, w->rect.x0, w->rect.y0, visible_rect(w));
    return old;
}

WM_HWIN WM_GetActiveWindow() { return context_get(&Context::selected); }

void WM_InvalidateWindow(WM_HWIN win)
{
    Guard g;
    invalidate_whole(get(win));
}

void WM_InvalidateRect(WM_HWIN win, const GUI_RECT* rect)
{
    Guard g;
    Window* w = get(win);
    if (w == nullptr) return;
    if (rect == nullptr) {
        invalidate_whole(w);
        return;
    }
    // The rectangle comes in relative to the window, unlike the one for WM_InvalidateArea, and is
    // turned into screen coordinates here.
    invalidate_s(w, GUI_RECT{rect->x0 + w->rect.x0, rect->y0 + w->rect.y0, rect->x1 + w->rect.x0, rect->y1 + w->rect.y0});
}

void WM_InvalidateArea(const GUI_RECT* rect)
{
    if (rect == nullptr) return;
    Guard g;
    // Marking the desktop is enough: paint_pass hands the area on to every shown window above it.
    invalidate_s(get(WM_HBKWIN), *rect);
}

void WM_SetDesktopColor(GUI_COLOR color)
{
    Guard g;
    g_desktop_color = color;
    invalidate_whole(get(WM_HBKWIN));
}

WM_HWIN WM_GetDesktopWindow() { return WM_HBKWIN; }

int WM_Exec() { return GUI_Exec(); }

void WM_ShowWindow(WM_HWIN win) { flag_redraw(win, WM_CF_SHOW, true); }

void WM_HideWindow(WM_HWIN win)
{
    Guard g;
    Window* w = get(win);
    if (w == nullptr || (w->flags & WM_CF_SHOW) == 0 || win == WM_HBKWIN) return;
    // While the flag is still set; once it is cleared expose would do nothing and the window's
    // picture would stay on the screen.
    expose(w);
    w->flags &= ~WM_CF_SHOW;
    // A hidden window, or a child of one, must not go on receiving the touch in progress.
    if (g_capture != 0 && in_subtree(g_capture, win)) g_capture = 0;
}

int WM_IsVisible(WM_HWIN win)
{
    Guard g;
    Window* w = get(win);
    return (w != nullptr && shown_chain(w)) ? 1 : 0;
}

void WM_EnableWindow(WM_HWIN win) { flag_redraw(win, WM_CF_DISABLED, false); }

void WM_DisableWindow(WM_HWIN win) { flag_redraw(win, WM_CF_DISABLED, true); }

int WM_IsEnabled(WM_HWIN win)
{
    Guard g;
    Window* w = get(win);
    return (w != nullptr && (w->flags & WM_CF_DISABLED) == 0) ? 1 : 0;
}

void WM_SetStayOnTop(WM_HWIN win, int onOff)
{
    Guard g;
    Window* w = get(win);
    if (w == nullptr || win == WM_HBKWIN) return;
    if (onOff != 0) {
        w->flags |= WM_CF_STAYONTOP;
    } else {
        w->flags &= ~WM_CF_STAYONTOP;
    }
    // Relinking puts the window at the top of its new group: above all siblings when staying on
    // top, otherwise just below those that do.
    unlink(win);
    link_on_top(win);
    invalidate_whole(w);
}

void WM_SetHasTrans(WM_HWIN win)
{
    Guard g;
    Window* w = get(win);
    if (w == nullptr) return;
    w->flags |= WM_CF_HASTRANS;
    // With the flag already set, this passes the area on to the parent, which paints the
    // background before the window draws over it.
    invalidate_whole(w);
}

void WM_ClrHasTrans(WM_HWIN win)
{
    Guard g;
    Window* w = get(win);
    if (w == nullptr) return;
    w->flags &= ~WM_CF_HASTRANS;
    invalidate_whole(w);
}

void WM_BringToTop(WM_HWIN win)
{
    Guard g;
    Window* w = get(win);
    if (w == nullptr || win == WM_HBKWIN) return;
    unlink(win);
    // To the top of its own group only; an ordinary window remains below stay-on-top siblings.
    link_on_top(win);
    invalidate_whole(w);
}

void WM_MakeModal(WM_HWIN win)
{
    Guard g;
    if (get(win) == nullptr) return;
    // One window is modal at a time: a second call replaces the first, and deleting the modal
    // window ends the state without bringing back an earlier one. Passing 0 does nothing.
    g_modal = win;
    if (g_capture != 0 && !in_subtree(g_capture, win)) g_capture = 0;
}

int WM_SetFocus(WM_HWIN win)
{
    Guard g;
    Window* w = get(win);
    // Returns 1 when the window is dead or refuses focus, and 0 when it has it afterwards or had
    // it already.
    if (w == nullptr || (w->flags & WM_CF_NOFOCUS) != 0) return 1;
    if (g_focus == win) return 0;
    const WM_HWIN old = g_focus;
    // Set before either message, so both callbacks already see the new focus. The old window is
    // told first with 0, then the new one with 1.
    g_focus = win;
    WM_MESSAGE msg;
    msg.MsgId = WM_SET_FOCUS;
    if (get(old) != nullptr) {
        msg.Data.v = 0;
        send(old, &msg);
    }
    msg.Data.v = 1;
    send(win, &msg);
    return 0;
}

WM_HWIN WM_GetFocusedWindow()
{
    Guard g;
    return get(g_focus) != nullptr ? g_focus : 0;
}

int WM_HasFocus(WM_HWIN win)
{
    Guard g;
    return (win != 0 && win == g_focus && get(win) != nullptr) ? 1 : 0;
}

int WM_GetWindowSizeX(WM_HWIN win)
{
    Guard g;
    Window* w = get(win);
    return w != nullptr ? w->rect.x1 - w->rect.x0 + 1 : 0;
}

int WM_GetWindowSizeY(WM_HWIN win)
{
    Guard g;
    Window* w = get(win);
    return w != nullptr ? w->rect.y1 - w->rect.y0 + 1 : 0;
}

int WM_GetWindowOrgX(WM_HWIN win)
{
    Guard g;
    Window* w = get(win);
    return w != nullptr ? w->rect.x0 : 0;
}

int WM_GetWindowOrgY(WM_HWIN win)
{
    Guard g;
    Window* w = get(win);
    return w != nullptr ? w->rect.y0 : 0;
}

void WM_GetWindowRect(WM_HWIN win, GUI_RECT* rect)
{
    if (rect == nullptr) return;
    Guard g;
    Window* w = get(win);
    *rect = w != nullptr ? w->rect : GUI_RECT{0, 0, -1, -1};
}

void WM_GetClientRect(WM_HWIN win, GUI_RECT* rect)
{
    if (rect == nullptr) return;
    Guard g;
    Window* w = get(win);
    *rect = w != nullptr ? GUI_RECT{0, 0, w->rect.x1 - w->rect.x0, w->rect.y1 - w->rect.y0} : GUI_RECT{0, 0, -1, -1};
}

void WM_SetWindowPos(WM_HWIN win, int x, int y, int xsize, int ysize)
{
    Guard g;
    Window* w = get(win);
    Window* p = w != nullptr ? get(w->parent) : nullptr;
    // The desktop has no parent and so can be neither moved nor resized.
    if (p == nullptr || xsize < 0 || ysize < 0) return;
    expose(w);
    // x and y are relative to the parent, the shift is a screen distance: parent at 100, window at
    // 130 and x 10 give 100 + 10 - 130 = -20.
    move_subtree(win, p->rect.x0 + x - w->rect.x0, p->rect.y0 + y - w->rect.y0);
    // Only this window changes size; its children have moved along but keep theirs. WM_SIZE
    // follows even for a pure move, so a callback can lay them out again.
    w->rect.x1 = w->rect.x0 + xsize - 1;
    w->rect.y1 = w->rect.y0 + ysize - 1;
    invalidate_whole(w);
    WM_MESSAGE msg;
    msg.MsgId = WM_SIZE;
    send(win, &msg);
}

void WM_MoveTo(WM_HWIN win, int x, int y)
{
    Guard g;
    WM_SetWindowPos(win, x, y, WM_GetWindowSizeX(win), WM_GetWindowSizeY(win));
}

void WM_SetSize(WM_HWIN win, int xsize, int ysize)
{
    Guard g;
    Window* w = get(win);
    Window* p = w != nullptr ? get(w->parent) : nullptr;
    if (p == nullptr) return;
    WM_SetWindowPos(win, w->rect.x0 - p->rect.x0, w->rect.y0 - p->rect.y0, xsize, ysize);
}

WM_HWIN WM_GetParent(WM_HWIN win)
{
    Guard g;
    Window* w = get(win);
    return w != nullptr ? w->parent : 0;
}

WM_HWIN WM_GetFirstChild(WM_HWIN win)
{
    Guard g;
    Window* w = get(win);
    return w != nullptr ? w->first_child : 0;
}

WM_HWIN WM_GetNextSibling(WM_HWIN win)
{
    Guard g;
    Window* w = get(win);
    return w != nullptr ? w->next : 0;
}

WM_HWIN WM_GetDialogItem(WM_HWIN parent, int id)
{
    Guard g;
    Window* p = get(parent);
    if (p == nullptr) return 0;
    // Depth first from the bottom child: a child is tested before its own descendants, and those
    // before the next sibling. The parent's own id is not looked at. Windows start with id 0, so
    // searching for 0 finds the first one never given an id.
    for (WM_HWIN c = p->first_child; c != 0; c = get(c)->next) {
        if (get(c)->id == id) return c;
        if (const WM_HWIN found = WM_GetDialogItem(c, id); found != 0) return found;
    }
    return 0;
}

int WM_GetId(WM_HWIN win)
{
    Guard g;
    Window* w = get(win);
    return w != nullptr ? w->id : 0;
}

void WM_SetId(WM_HWIN win, int id)
{
    Guard g;
    if (Window* w = get(win)) w->id = id;
}

int WM_SetUserData(WM_HWIN win, const void* src, int size)
{
    Guard g;
    Window* w = get(win);
    if (w == nullptr || src == nullptr || size <= 0) return 0;
    // Copies no more than the window was created with: 12 bytes offered to a window with 8 stores
    // 8 and returns 8.
    const int n = std::min(size, w->extra_size);
    if (n > 0) std::memcpy(w->extra, src, static_cast<std::size_t>(n));
    return n;
}

int WM_GetUserData(WM_HWIN win, void* dest, int size)
{
    Guard g;
    Window* w = get(win);
    if (w == nullptr || dest == nullptr || size <= 0) return 0;
    // Bytes of dest past the returned count are left as they were.
    const int n = std::min(size, w->extra_size);
    if (n > 0) std::memcpy(dest, w->extra, static_cast<std::size_t>(n));
    return n;
}

void GUI_SendKeyMsg(int key, int pressed)
{
    Guard g;
    wm_deliver_key(key, pressed);
}
