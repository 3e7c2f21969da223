// The kit's lock, memory, frame, drawing context, pointer queue and start.

#include "gui/fonts.h"
#include "gui/gui_private.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace gui_detail {

// ---------------------------------------------------------------- lock
namespace {
// Holds the state the rest of the kit runs on: a re-entrant lock, a small heap inside a block the
// caller assigns, the display frame with its changed-row flags, a drawing context per thread and a
// ring of pointer samples. A new frame raises the display's generation, which makes each thread's
// context start afresh at its next ctx() call. Drawing obeys the clip that update_clip works out
// from the window, the frame and the user's rectangle. GUI_Init calls the platform hooks first and
// starts the window manager after them.
std::atomic<std::uint64_t> g_owner{0};
int g_depth = 0;  // guarded by the lock itself
}  // namespace

// The owning task only raises the depth. Reading g_owner before locking is enough, because a task
// finds its own id there only if it stored it while holding the lock. 0 stands for no owner, so
// task ids must be non-zero.
void lock()
{
    const std::uint64_t self = GUI_X_GetTaskId();
    if (g_owner.load(std::memory_order_relaxed) == self) {
        ++g_depth;
        return;
    }
    GUI_X_Lock();
    g_owner.store(self, std::memory_order_relaxed);
    g_depth = 1;
}

void unlock()
{
    if (--g_depth == 0) {
        // The owner is cleared while the lock is still held. After GUI_X_Unlock another task may
        // have stored its id, and this store would wipe it out.
        g_owner.store(0, std::memory_order_relaxed);
        GUI_X_Unlock();
    }
}

// ---------------------------------------------------------------- memory
// First-fit blocks inside the assigned block; each block starts with its
// size and a used mark, aligned to kAlign.
namespace {
constexpr std::size_t kAlign = 16;
struct BlockHead {
    // Adding it to a block's offset gives the next block; there are no other links.
    std::size_t size;  // including the head
    std::size_t used;
};
// The head has to fit in the kAlign bytes kept in front of the caller's memory.
static_assert(sizeof(BlockHead) <= kAlign);
std::uint8_t* g_mem = nullptr;
std::size_t g_mem_size = 0;

BlockHead* head_at(std::size_t off) { return reinterpret_cast<BlockHead*>(g_mem + off); }
}  // namespace

// Returns zeroed memory aligned to kAlign, or null when no free block is large enough. It takes no
// lock itself, so the caller must hold it.
void* alloc(std::size_t size)
{
    if (g_mem == nullptr) return nullptr;
    // One unit for the head plus the size rounded up: 20 bytes need 16 + 32 = 48.
    const std::size_t need = kAlign + (size + kAlign - 1) / kAlign * kAlign;
    std::size_t off = 0;
    while (off < g_mem_size) {
        BlockHead* b = head_at(off);
        if (b->used == 0 && b->size >= need) {
            // Splits only if the rest can hold a head and one more unit. Taking 48 from a 64-byte
            // block would leave 16, so the whole block is handed out.
            if (b->size - need >= 2 * kAlign) {
                BlockHead* rest = head_at(off + need);
                rest->size = b->size - need;
                rest->used = 0;
                b->size = need;
            }
            b->used = 1;
            void* p = g_mem + off + kAlign;
            std::memset(p, 0, b->size - kAlign);
            return p;
        }
        off += b->size;
    }
    return nullptr;
}

// Null and pointers outside the assigned block are ignored. Any other must have come from alloc,
// because its head is taken to lie kAlign bytes before it.
void release(void* p)
{
    if (p == nullptr || g_mem == nullptr) return;
    auto* bytes = static_cast<std::uint8_t*>(p);
    if (bytes < g_mem + kAlign || bytes >= g_mem + g_mem_size) return;
    head_at(static_cast<std::size_t>(bytes - g_mem) - kAlign)->used = 0;
    // Merge neighbouring free blocks.
    std::size_t off = 0;
    // A block does not know the one before it, so a free neighbour on that side is found only by
    // walking from the start.
    while (off < g_mem_size) {
        BlockHead* b = head_at(off);
        if (b->used == 0) {
            while (off + b->size < g_mem_size && head_at(off + b->size)->used == 0) b->size += head_at(off + b->size)->size;
        }
        off += b->size;
    }
}

// The copy belongs to the caller, who gives it back with release. Null comes back for a null
// string or when the memory is used up.
char* dup_string(const char* s)
{
    if (s == nullptr) return nullptr;
    const std::size_t n = std::strlen(s);
    auto* p = static_cast<char*>(alloc(n + 1));
    if (p != nullptr) std::memcpy(p, s, n + 1);
    return p;
}

// ---------------------------------------------------------------- frame
Display& display()
{
    static Display d;
    return d;
}

// The count rises only when a flag goes from 0 to 1, so it equals the number of flagged rows
// however often a row is drawn.
void mark_rows(int y0, int y1)
{
    Display& d = display();
    y0 = std::max(y0, 0);
    y1 = std::min(y1, d.ysize - 1);
    for (int y = y0; y <= y1; ++y) {
        if (d.changed[static_cast<std::size_t>(y)] == 0) {
            d.changed[static_cast<std::size_t>(y)] = 1;
            ++d.changed_count;
        }
    }
}

// ---------------------------------------------------------------- context
Context& ctx()
{
    // Colours, font and clip set by one thread do not disturb another.
    thread_local Context c;
    const Display& d = display();
    if (!c.initialised || c.generation != d.generation) {
        // A thread's first call, or the first since the frame changed.
        c = Context{};
        c.initialised = true;
        c.generation = d.generation;
        c.win_clip = GUI_RECT{0, 0, d.xsize - 1, d.ysize - 1};
        c.clip = c.win_clip;
    }
    return c;
}

const GUI_FONT* current_font()
{
    const GUI_FONT* f = ctx().font;
    return f != nullptr ? f : &GUI_Font16;
}

// Disjoint inputs give an inverted rectangle, to be tested with empty(): 0..4 and 10..20 give
// 10..4.
GUI_RECT intersect(const GUI_RECT& a, const GUI_RECT& b)
{
    return GUI_RECT{std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

GUI_RECT unite(const GUI_RECT& a, const GUI_RECT& b)
{
    // An inverted rectangle would otherwise stretch the result to its meaningless corners.
    if (empty(a)) return b;
    if (empty(b)) return a;
    return GUI_RECT{std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

// Must run after win_clip or the user clip changes, since drawing reads only the result. Cutting
// to the frame here is what keeps pixel writes inside its memory.
void update_clip()
{
    Context& c = ctx();
    const Display& d = display();
    GUI_RECT r = intersect(c.win_clip, GUI_RECT{0, 0, d.xsize - 1, d.ysize - 1});
    if (c.has_user_clip) r = intersect(r, c.user_clip);
    c.clip = r;
}

void set_draw_window(WM_HWIN win, int org_x, int org_y, const GUI_RECT& clip)
{
    Context& c = ctx();
    c.selected = win;
    c.org_x = org_x;
    c.org_y = org_y;
    c.win_clip = clip;
    // The user's rectangle was converted with the previous origin, so it is dropped with it.
    c.has_user_clip = false;
    update_clip();
}

// ---------------------------------------------------------------- encoding
namespace {
std::atomic<bool> g_utf8{false};
}

bool utf8_enabled() { return g_utf8.load(std::memory_order_relaxed); }

// Decodes one character and advances s. At the terminating NUL it returns 0 and still steps over
// it, so callers must stop there. Malformed input gives U+FFFD and moves on by at least one byte,
// so a reading loop cannot get stuck.
std::uint32_t next_utf8(const char*& s)
{
    const auto* p = reinterpret_cast<const unsigned char*>(s);
    const unsigned char b = p[0];
    if (b < 0x80) {
        ++s;
        return b;
    }
    int len = 0;
    std::uint32_t cp = 0;
    if ((b & 0xE0) == 0xC0) {
        len = 2;
        cp = b & 0x1Fu;
    } else if ((b & 0xF0) == 0xE0) {
        len = 3;
        cp = b & 0x0Fu;
    } else if ((b & 0xF8) == 0xF0) {
        len = 4;
        cp = b & 0x07u;
    } else {
        ++s;
        return 0xFFFD;
    }
    for (int k = 1; k < len; ++k) {
        if ((p[k] & 0xC0) != 0x80) {  // also stops at the terminating NUL
            // Only the bytes accepted so far are skipped: E2 41 gives U+FFFD, and the next call
            // reads 41 as 'A'.
            s += k;
            return 0xFFFD;
        }
        // Each further byte adds six bits: E2 82 AC goes from 2 to 0x82 to 0x20AC.
        cp = (cp << 6) | (p[k] & 0x3Fu);
    }
    s += len;
    return cp;
}

std::uint32_t next_char(const char*& s)
{
    if (utf8_enabled()) return next_utf8(s);
    // The cast keeps bytes above 127 from turning negative where char is signed.
    return static_cast<unsigned char>(*s++);
}

}  // namespace gui_detail

using namespace gui_detail;

// ---------------------------------------------------------------- pointer queue
namespace {
constexpr std::size_t kPidQueue = 32;
std::array<GUI_PID_STATE, kPidQueue> g_pid_queue{};
// Slot of the oldest sample; the next free one lies g_pid_count further, wrapped round.
std::size_t g_pid_head = 0;
std::size_t g_pid_count = 0;
// Kept apart from the queue, so GUI_PID_GetState takes nothing out and still answers when the
// queue is empty.
GUI_PID_STATE g_pid_last{};
}  // namespace

void GUI_PID_StoreState(const GUI_PID_STATE* state)
{
    if (state == nullptr) return;
    Guard g;
    if (g_pid_count == kPidQueue) {  // full: the oldest sample goes
        g_pid_head = (g_pid_head + 1) % kPidQueue;
        --g_pid_count;
    }
    // With head 5 and a full queue, head becomes 6 and count 31, so the new sample goes to (6 +
    // 31) % 32 = 5, the slot just given up.
    g_pid_queue[(g_pid_head + g_pid_count) % kPidQueue] = *state;
    ++g_pid_count;
    g_pid_last = *state;
}

void GUI_PID_GetState(GUI_PID_STATE* state)
{
    if (state == nullptr) return;
    Guard g;
    *state = g_pid_last;
}

// Takes out the oldest sample, even when state is null. Returns 0 if there was none.
int GUI_PID_GetQueuedState(GUI_PID_STATE* state)
{
    Guard g;
    if (g_pid_count == 0) return 0;
    if (state != nullptr) *state = g_pid_queue[g_pid_head];
    g_pid_head = (g_pid_head + 1) % kPidQueue;
    --g_pid_count;
    return 1;
}

// ---------------------------------------------------------------- start, time
int GUI_Init()
{
    Guard g;
    GUI_X_Config();
    // Dropped before LCD_X_Config, so a frame from an earlier start does not stay in use unless it
    // is set again.
    display().frame = nullptr;
    LCD_X_Config();
    GUI_X_InitOS();
    GUI_X_Init();
    g_pid_head = g_pid_count = 0;
    g_pid_last = GUI_PID_STATE{};
    ctx() = Context{};
    wm_init();
    LCD_X_DisplayDriver(0, LCD_X_INITCONTROLLER, nullptr);
    return 0;
}

int GUI_Exec()
{
    Guard g;
    return wm_exec();
}

int GUI_Exec1() { return GUI_Exec(); }

int GUI_GetTime()
{
    int now = 0;
    if (test_view_time(&now)) return now;
    return GUI_X_GetTime();
}

// Takes no Guard, so the wait does not itself hold the lock.
void GUI_Delay(int ms) { GUI_X_Delay(ms); }

void GUI_UC_SetEncodeUTF8() { g_utf8.store(true, std::memory_order_relaxed); }
void GUI_UC_SetEncodeNone() { g_utf8.store(false, std::memory_order_relaxed); }

void GUI_Lock() { lock(); }
void GUI_Unlock() { unlock(); }

// ---------------------------------------------------------------- memory and display
void GUI_ALLOC_AssignMemory(void* p, std::size_t size)
{
    Guard g;
    // Align the start; the block is one free block afterwards.
    auto addr = reinterpret_cast<std::uintptr_t>(p);
    const std::uintptr_t aligned = (addr + kAlign - 1) / kAlign * kAlign;
    const std::size_t lost = static_cast<std::size_t>(aligned - addr);
    // After alignment there must be room for a head and one unit. Otherwise the heap is switched
    // off and alloc returns null.
    if (p == nullptr || size < lost + 2 * kAlign) {
        g_mem = nullptr;
        g_mem_size = 0;
        return;
    }
    g_mem = reinterpret_cast<std::uint8_t*>(aligned);
    // Whole units keep the head of a split-off block aligned: 100 bytes starting 8 past a boundary
    // lose 8, and the remaining 92 become 80.
    g_mem_size = (size - lost) / kAlign * kAlign;
    head_at(0)->size = g_mem_size;
    head_at(0)->used = 0;
}

void GUI_ALLOC_SetAvBlockSize(std::size_t) {}  // first fit needs no hint

// Sums the usable bytes of the free blocks. One request of that size can still fail when they are
// spread over several blocks.
std::size_t GUI_ALLOC_GetNumFreeBytes()
{
    Guard g;
    std::size_t total = 0;
    for (std::size_t off = 0; off < g_mem_size; off += head_at(off)->size) {
        if (head_at(off)->used == 0) total += head_at(off)->size - kAlign;
    }
    return total;
}

// Unusable arguments leave no frame and a size of 0 x 0, on which the drawing functions do
// nothing. The frame stays the caller's memory.
void GUI_SetDisplayFrame(LCD_PIXELINDEX* frame, int xsize, int ysize)
{
    Guard g;
    Display& d = display();
    const bool ok = frame != nullptr && xsize > 0 && ysize > 0 && ysize <= kMaxRows;
    d.frame = ok ? frame : nullptr;
    d.xsize = ok ? xsize : 0;
    d.ysize = ok ? ysize : 0;
    d.changed.fill(0);
    d.changed_count = 0;
    // Makes contexts built for the old size rebuild their clip.
    ++d.generation;
}

LCD_PIXELINDEX* GUI_GetDisplayFrame()
{
    Guard g;
    return display().frame;
}

int GUI_DisplaySwapsXY() { return 0; }

// Hands over the changed-row flags and resets them. rows should have an entry for each display
// row, because the count and the reset cover the whole display; surplus entries become 0.
int GUI_TakeChangedRows(std::span<std::uint8_t> rows)
{
    Guard g;
    Display& d = display();
    const std::size_t n = std::min(rows.size(), static_cast<std::size_t>(d.ysize));
    const int count = d.changed_count;
    if (count == 0) {
        std::fill(rows.begin(), rows.end(), std::uint8_t{0});
        return 0;
    }
    std::copy_n(d.changed.begin(), n, rows.begin());
    std::fill(rows.begin() + static_cast<std::ptrdiff_t>(n), rows.end(), std::uint8_t{0});
    std::fill_n(d.changed.begin(), d.ysize, std::uint8_t{0});
    d.changed_count = 0;
    return count;
}

void GUI_MarkChangedRows(int y0, int y1)
{
    Guard g;
    mark_rows(y0, y1);
}

int LCD_GetXSize()
{
    Guard g;
    return display().xsize;
}

int LCD_GetYSize()
{
    Guard g;
    return display().ysize;
}

// ---------------------------------------------------------------- context API
namespace {

// A colour and its pixel index change together.
GUI_COLOR color_set(GUI_COLOR Context::*color, LCD_PIXELINDEX Context::*index, GUI_COLOR value)
{
    Guard g;
    Context& c = ctx();
    c.*index = GUI_Color2Index(value);
    return std::exchange(c.*color, value);
}

}  // namespace

GUI_COLOR GUI_SetColor(GUI_COLOR color) { return color_set(&Context::color, &Context::color_index, color); }

GUI_COLOR GUI_GetColor() { return context_get(&Context::color); }

GUI_COLOR GUI_SetBkColor(GUI_COLOR color) { return color_set(&Context::bk_color, &Context::bk_index, color); }

GUI_COLOR GUI_GetBkColor() { return context_get(&Context::bk_color); }

// A pen of at least 1 is what the line and outline code builds on.
int GUI_SetPenSize(int size) { return context_set(&Context::pen, std::clamp(size, 1, 64)); }

int GUI_GetPenSize() { return context_get(&Context::pen); }

int GUI_SetTextMode(int mode) { return context_set(&Context::text_mode, mode); }

int GUI_GetTextMode() { return context_get(&Context::text_mode); }

int GUI_SetTextAlign(int align) { return context_set(&Context::text_align, align); }

int GUI_GetTextAlign() { return context_get(&Context::text_align); }

// Null selects the default font. The result is the font in effect before, never null, so it can be
// passed back to restore it.
const GUI_FONT* GUI_SetFont(const GUI_FONT* font)
{
    Guard g;
    const GUI_FONT* old = current_font();
    ctx().font = font;
    return old;
}

const GUI_FONT* GUI_GetFont()
{
    Guard g;
    return current_font();
}

void GUI_SetClipRect(const GUI_RECT* rect)
{
    Guard g;
    Context& c = ctx();
    if (rect == nullptr) {
        c.has_user_clip = false;
    } else {
        c.has_user_clip = true;
        // Given relative to the window but stored in screen coordinates, like win_clip, so the two
        // can be intersected.
        c.user_clip = GUI_RECT{rect->x0 + c.org_x, rect->y0 + c.org_y, rect->x1 + c.org_x, rect->y1 + c.org_y};
    }
    update_clip();
}

// Red is the lowest byte of a colour but the top five bits of an index: 0x0080FF has red 255 and
// green 128, giving 0xF800 | 0x0400 = 0xFC00.
LCD_PIXELINDEX GUI_Color2Index(GUI_COLOR color)
{
    const unsigned r = color & 0xFFu;
    const unsigned gr = (color >> 8) & 0xFFu;
    const unsigned b = (color >> 16) & 0xFFu;
    return static_cast<LCD_PIXELINDEX>(((r >> 3) << 11) | ((gr >> 2) << 5) | (b >> 3));
}

// The top bits are repeated below, so 31 becomes 255 and not 248. 0xFC00 gives 0x0082FF: the
// dropped bits are not recovered, but converting back yields the same index.
GUI_COLOR GUI_Index2Color(LCD_PIXELINDEX index)
{
    const unsigned r5 = (index >> 11) & 0x1Fu;
    const unsigned g6 = (index >> 5) & 0x3Fu;
    const unsigned b5 = index & 0x1Fu;
    const unsigned r = (r5 << 3) | (r5 >> 2);
    const unsigned gr = (g6 << 2) | (g6 >> 4);
    const unsigned b = (b5 << 3) | (b5 >> 2);
    return r | (gr << 8) | (b << 16);
}
