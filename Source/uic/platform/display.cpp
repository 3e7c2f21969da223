// Display output, the GUI kit's operating-system hooks and the backlight.

#include "platform/display.h"

#include "params/param_db.h"
#include "params/param_ids.h"
#include "platform/install_root.h"
#include "platform/os_layer.h"
#include "platform/trace.h"

#include <linux/fb.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <utility>

namespace {

// ---------------------------------------------------------------- frame buffer device
// The geometry query is the only part that differs between the board's
// frame-buffer device and the host's frame file; everything above it runs
// the same on both.
struct FbGeometry {
    fb_var_screeninfo var{};
    bool is_device = false;
};

bool fb_get_geometry(int fd, FbGeometry& geo)
{
    struct stat st {};
    if (fstat(fd, &st) != 0) return false;
    geo.is_device = S_ISCHR(st.st_mode);
    if (geo.is_device) return ioctl(fd, FBIOGET_VSCREENINFO, &geo.var) == 0;
    // Frame file: a 1024 x 600 panel of 16 bits when the file is big enough.
    const auto need = static_cast<off_t>(DISPLAY_PANEL_XSIZE) * DISPLAY_PANEL_YSIZE * 2;
    if (!S_ISREG(st.st_mode) || st.st_size < need) return false;
    geo.var = fb_var_screeninfo{};
    geo.var.xres = geo.var.xres_virtual = DISPLAY_PANEL_XSIZE;
    geo.var.yres = geo.var.yres_virtual = DISPLAY_PANEL_YSIZE;
    geo.var.bits_per_pixel = 16;
    return true;
}

bool fb_put_geometry(int fd, FbGeometry& geo)
{
    if (!geo.is_device) return true;
    return ioctl(fd, FBIOPUT_VSCREENINFO, &geo.var) == 0;
}

// ---------------------------------------------------------------- state
constexpr std::size_t kFramePixels = DISPLAY_SRC_XSIZE * DISPLAY_SRC_YSIZE;

// The current frame has a few pixels of slack before and after it: the
// grouped row scaling loads vectors that reach a little beyond a row.
constexpr std::size_t kFrameSlack = 16;
alignas(64) std::array<LCD_PIXELINDEX, kFrameSlack + kFramePixels + kFrameSlack> g_frame_store{};
LCD_PIXELINDEX* const g_current = g_frame_store.data() + kFrameSlack;
alignas(64) std::array<LCD_PIXELINDEX, kFramePixels> g_previous{};
alignas(16) std::array<std::uint8_t, GUI_MEMORY_BYTES> g_gui_memory{};

std::array<std::uint32_t, DISPLAY_PANEL_YSIZE> g_row{};
std::array<std::uint16_t, DISPLAY_PANEL_XSIZE> g_col{};

struct Panel {
    int fd = -1;
    std::uint16_t* map = nullptr;
    std::size_t map_bytes = 0;
    int stride = 0;  // pixels per panel row
    bool usable = false;
};
Panel g_panel;

pthread_mutex_t g_gui_mutex = PTHREAD_MUTEX_INITIALIZER;
std::atomic<bool> g_gui_mutex_ready{false};

// ---------------------------------------------------------------- copies
const std::uint8_t* src_bytes(const LCD_PIXELINDEX* frame) { return reinterpret_cast<const std::uint8_t*>(frame); }

std::uint16_t* panel_row(int y) { return g_panel.map + static_cast<std::ptrdiff_t>(y) * g_panel.stride; }

// The column table repeats every 32 panel columns (25 source pixels). In a
// group, panel pixel i shows source pixel i - d(i), where d(i) counts the
// source pixels shown twice before it; each run of eight panel pixels spans
// at most three values of d, so it is a blend of three shifted source loads.
constexpr int kGroup = 32;
constexpr int kGroupSrc = kGroup * DISPLAY_SRC_XSIZE / DISPLAY_PANEL_XSIZE;
static_assert(DISPLAY_PANEL_XSIZE % kGroup == 0 && kGroup * DISPLAY_SRC_XSIZE % DISPLAY_PANEL_XSIZE == 0);

using Vec8 = std::uint16_t __attribute__((vector_size(16)));

constexpr int group_src(int i) { return i * DISPLAY_SRC_XSIZE / DISPLAY_PANEL_XSIZE; }
constexpr int group_shift(int i) { return i - group_src(i); }

// Lanes of run `run` whose shift is `shift`: all ones, others zero.
template <std::size_t... K>
constexpr Vec8 lanes(int run, int shift, std::index_sequence<K...>)
{
    return Vec8{static_cast<std::uint16_t>(group_shift(run * 8 + static_cast<int>(K)) == shift ? 0xFFFF : 0)...};
}
constexpr Vec8 lane_mask(int run, int shift) { return lanes(run, shift, std::make_index_sequence<8>{}); }

struct Run {
    int shift0;  // the smallest shift of the run; the others follow it
    Vec8 m0, m1, m2;
};
constexpr Run make_run(int run)
{
    const int s0 = group_shift(run * 8);
    return Run{s0, lane_mask(run, s0), lane_mask(run, s0 + 1), lane_mask(run, s0 + 2)};
}
constexpr Run kRuns[4] = {make_run(0), make_run(1), make_run(2), make_run(3)};
constexpr bool runs_cover()
{
    for (int i = 0; i < kGroup; ++i) {
        const int d = group_shift(i) - group_shift(i / 8 * 8);
        if (d < 0 || d > 2) return false;
    }
    return true;
}
static_assert(runs_cover());
bool g_grouped = false;  // the column table has the group structure

Vec8 load8(const std::uint8_t* p)
{
    Vec8 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}


void scale_row(std::uint16_t* dst, const std::uint8_t* src_row)
{
    if (g_grouped) {
        // Masks in registers for the whole row.
        const Vec8 a0 = kRuns[0].m0, a1 = kRuns[0].m1, a2 = kRuns[0].m2;
        const Vec8 b0 = kRuns[1].m0, b1 = kRuns[1].m1, b2 = kRuns[1].m2;
        const Vec8 c0 = kRuns[2].m0, c1 = kRuns[2].m1, c2 = kRuns[2].m2;
        const Vec8 d0 = kRuns[3].m0, d1 = kRuns[3].m1, d2 = kRuns[3].m2;
        constexpr int o0 = (0 - kRuns[0].shift0) * 2, o1 = (8 - kRuns[1].shift0) * 2;
        constexpr int o2 = (16 - kRuns[2].shift0) * 2, o3 = (24 - kRuns[3].shift0) * 2;
        for (int g = 0; g < DISPLAY_PANEL_XSIZE / kGroup; ++g) {
            const std::uint8_t* s = src_row + g * kGroupSrc * 2;
            const Vec8 out[4] = {
                (load8(s + o0) & a0) | (load8(s + o0 - 2) & a1) | (load8(s + o0 - 4) & a2),
                (load8(s + o1) & b0) | (load8(s + o1 - 2) & b1) | (load8(s + o1 - 4) & b2),
                (load8(s + o2) & c0) | (load8(s + o2 - 2) & c1) | (load8(s + o2 - 4) & c2),
                (load8(s + o3) & d0) | (load8(s + o3 - 2) & d1) | (load8(s + o3 - 4) & d2),
            };
            std::memcpy(dst + g * kGroup, out, sizeof out);
        }
        return;
    }
    const std::uint16_t* col = g_col.data();
    for (int x = 0; x < DISPLAY_PANEL_XSIZE; ++x) {
        std::uint16_t v;
        std::memcpy(&v, src_row + col[x], sizeof v);
        dst[x] = v;
    }
}

// Fills panel row y and, when the next panel row shows the same source row,
// copies it there too; the number of panel rows written.
int write_panel_rows(int y)
{
    std::uint16_t* dst = panel_row(y);
    scale_row(dst, src_bytes(g_current) + g_row[static_cast<std::size_t>(y)]);
    if (y + 1 < DISPLAY_PANEL_YSIZE && g_row[static_cast<std::size_t>(y + 1)] == g_row[static_cast<std::size_t>(y)]) {
        std::memcpy(panel_row(y + 1), dst, DISPLAY_PANEL_XSIZE * sizeof(std::uint16_t));
        return 2;
    }
    return 1;
}

// ---------------------------------------------------------------- backlight
constexpr const char* kBlPower = "/sys/class/backlight/backlight/bl_power";
constexpr const char* kFbBlank = "/sys/class/graphics/fb0/blank";
constexpr const char* kBrightness = "/sys/class/backlight/backlight/brightness";

struct LevelStep {
    int min_percent;
    std::uint8_t level;
};
constexpr std::array<LevelStep, 6> kLevels{{{0, 0}, {1, 3}, {30, 4}, {50, 5}, {70, 6}, {90, 7}}};

bool write_decimal(const char* program_path, int value)
{
    const RootPath path(program_path);
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (f == nullptr) return false;
    std::fprintf(f, "%d", value);
    std::fclose(f);
    return true;
}

int brightness_setting()
{
    std::uint8_t brightness = 0;
    NVM_paramGet(BRIGHTNESS, &brightness);
    return brightness;
}

}  // namespace

// ---------------------------------------------------------------- scaling and copies
void display_init_scaling()
{
    for (int y = 0; y < DISPLAY_PANEL_YSIZE; ++y) {
        g_row[static_cast<std::size_t>(y)] =
            static_cast<std::uint32_t>(y * DISPLAY_SRC_YSIZE / DISPLAY_PANEL_YSIZE) * DISPLAY_SRC_ROW_BYTES;
    }
    for (int x = 0; x < DISPLAY_PANEL_XSIZE; ++x) {
        g_col[static_cast<std::size_t>(x)] = static_cast<std::uint16_t>(x * DISPLAY_SRC_XSIZE / DISPLAY_PANEL_XSIZE * 2);
    }
    g_grouped = true;
    for (int x = 0; x < DISPLAY_PANEL_XSIZE; ++x) {
        const int g = x / kGroup, i = x % kGroup;
            if (g_col[static_cast<std::size_t>(x)] != 2 * (g * kGroupSrc + group_src(i))) g_grouped = false;
    }
}

// The copies hold the kit's lock: other threads draw into the frame under it.
void display_copy_full()
{
    if (!g_panel.usable) return;
    GUI_Lock();
    for (int y = 0; y < DISPLAY_PANEL_YSIZE;) y += write_panel_rows(y);
    std::array<std::uint8_t, DISPLAY_SRC_YSIZE> rows{};
    GUI_TakeChangedRows(rows);
    std::memcpy(g_previous.data(), g_current, DISPLAY_FRAME_BYTES);
    GUI_Unlock();
}

// Only the rows the kit drew since the last copy can differ from the frame
// last copied, so only those are compared (the kit marks every row it draws).
void display_copy_changed()
{
    if (!g_panel.usable) return;
    GUI_Lock();
    std::array<std::uint8_t, DISPLAY_SRC_YSIZE> rows{};
    if (GUI_TakeChangedRows(rows) == 0) {
        GUI_Unlock();
        return;
    }
    const std::uint8_t* cur = src_bytes(g_current);
    auto* prev = reinterpret_cast<std::uint8_t*>(g_previous.data());
    for (int y = 0; y < DISPLAY_PANEL_YSIZE;) {
        const std::uint32_t off = g_row[static_cast<std::size_t>(y)];
        const std::size_t src_y = off / DISPLAY_SRC_ROW_BYTES;
        const bool twice = y + 1 < DISPLAY_PANEL_YSIZE && g_row[static_cast<std::size_t>(y + 1)] == off;
        if (rows[src_y] == 0 || std::memcmp(cur + off, prev + off, DISPLAY_SRC_ROW_BYTES) == 0) {
            y += twice ? 2 : 1;
            continue;
        }
        y += write_panel_rows(y);
        std::memcpy(prev + off, cur + off, DISPLAY_SRC_ROW_BYTES);
    }
    GUI_Unlock();
}

std::span<const std::uint32_t> display_row_table() { return g_row; }
std::span<const std::uint16_t> display_col_table() { return g_col; }
LCD_PIXELINDEX* display_current_frame() { return g_panel.usable ? g_current : nullptr; }
const LCD_PIXELINDEX* display_previous_frame() { return g_panel.usable ? g_previous.data() : nullptr; }
const std::uint16_t* display_panel() { return g_panel.usable ? g_panel.map : nullptr; }
int display_panel_stride() { return g_panel.stride; }

void display_close()
{
    if (g_panel.map != nullptr) munmap(g_panel.map, g_panel.map_bytes);
    if (g_panel.fd >= 0) close(g_panel.fd);
    g_panel = Panel{};
}

// ---------------------------------------------------------------- kit hooks
void LCD_X_Config()
{
    display_close();
    const RootPath path("/dev/fb0");
    const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        UIC_TRACE("Error: cannot open framebuffer device.\n");
        return;
    }
    UIC_TRACE("The framebuffer device was opened successfully.\n");
    FbGeometry geo;
    if (!fb_get_geometry(fd, geo)) {
        UIC_TRACE("Error reading variable information.\n");
        close(fd);
        return;
    }
    UIC_TRACE("%dx%d, %dbpp\n", static_cast<int>(geo.var.xres), static_cast<int>(geo.var.yres),
              static_cast<int>(geo.var.bits_per_pixel));
    geo.var.bits_per_pixel = 16;
    if (!fb_put_geometry(fd, geo)) {
        UIC_TRACE("Error setting screen info.\n");
        close(fd);
        return;
    }
    const std::size_t bytes = static_cast<std::size_t>(geo.var.xres) * geo.var.yres * 2;
    void* map = bytes > 0 ? mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0) : MAP_FAILED;
    if (map == MAP_FAILED) {
        UIC_TRACE("Error mapping framebuffer.\n");
        close(fd);
        return;
    }
    g_panel.fd = fd;
    g_panel.map = static_cast<std::uint16_t*>(map);
    g_panel.map_bytes = bytes;
    g_panel.stride = static_cast<int>(geo.var.xres);
    // The copies write 1024 x 600 pixels; a smaller panel is left alone.
    g_panel.usable = geo.var.xres >= DISPLAY_PANEL_XSIZE && geo.var.yres >= DISPLAY_PANEL_YSIZE;
    std::fill_n(g_current, kFramePixels, LCD_PIXELINDEX{0});
    g_previous.fill(0);
    if (GUI_DisplaySwapsXY() != 0) {
        GUI_SetDisplayFrame(g_current, DISPLAY_SRC_YSIZE, DISPLAY_SRC_XSIZE);
    } else {
        GUI_SetDisplayFrame(g_current, DISPLAY_SRC_XSIZE, DISPLAY_SRC_YSIZE);
    }
}

int LCD_X_DisplayDriver(unsigned /*layer*/, unsigned command, void* /*data*/)
{
    switch (command) {
    case LCD_X_INITCONTROLLER:
        HAL_backlightOnFromSetting();
        HAL_backlightOn();
        return 0;
    case LCD_X_SETVRAMADDR:
    case LCD_X_SETORG:
    case LCD_X_SETLUTENTRY:
        return 0;
    default:
        return -1;
    }
}

void GUI_X_Config()
{
    GUI_ALLOC_AssignMemory(g_gui_memory.data(), g_gui_memory.size());
    GUI_ALLOC_SetAvBlockSize(128);
}

void GUI_X_InitOS()
{
    // The mutex is usable from the start; it is initialised once.
    if (g_gui_mutex_ready.exchange(true)) return;
    if (pthread_mutex_init(&g_gui_mutex, nullptr) != 0) std::perror("pthread_mutex_init");
}

void GUI_X_Lock()
{
    timespec deadline{};
    clock_gettime(CLOCK_REALTIME, &deadline);
    deadline.tv_sec += 2;
    deadline.tv_nsec += 47L * 1000 * 1000;
    if (deadline.tv_nsec >= 1000L * 1000 * 1000) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000L * 1000 * 1000;
    }
    for (;;) {
        const int rc = pthread_mutex_timedlock(&g_gui_mutex, &deadline);
        if (rc == 0) return;
        if (rc == EINTR) continue;
        if (rc == ETIMEDOUT) {
            // Going on without the lock would let two threads draw at once:
            // report it and keep waiting.
            std::fputs("GUI mutex timed out!\n", stderr);
            pthread_mutex_lock(&g_gui_mutex);
            return;
        }
        errno = rc;
        std::perror("pthread_mutex_timedlock");
        return;
    }
}

void GUI_X_Unlock()
{
    const int rc = pthread_mutex_unlock(&g_gui_mutex);
    if (rc != 0) {
        errno = rc;
        std::perror("pthread_mutex_unlock");
    }
}

std::uint64_t GUI_X_GetTaskId() { return static_cast<std::uint64_t>(pthread_self()); }

int GUI_X_GetTime()
{
    timespec ts{};
    if (clock_gettime(CLOCK_BOOTTIME, &ts) != 0) {
        std::perror("clock_gettime");
        return 0;
    }
    const auto ms = static_cast<std::uint64_t>(ts.tv_sec) * 1000u + static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
    // Wraps after 24.8 days; the kit compares times by difference.
    return static_cast<int>(static_cast<std::uint32_t>(ms));
}

void GUI_X_Delay(int ms)
{
    constexpr int kMaxPiece = 65534;
    while (ms > 0) {
        const int piece = std::min(ms, kMaxPiece);
        os_dly_wait(piece);
        ms -= piece;
    }
}

void GUI_X_ExecIdle() { os_dly_wait(1); }
void GUI_X_Init() {}
void GUI_X_Log(const char*) {}
void GUI_X_Warn(const char*) {}
void GUI_X_ErrorOut(const char*) {}

// ---------------------------------------------------------------- backlight
std::uint8_t backlight_level(int percent)
{
    std::uint8_t level = 0;
    for (const LevelStep& s : kLevels) {
        if (percent >= s.min_percent) level = s.level;
    }
    return level;
}

void HAL_backlightOnFromSetting()
{
    write_decimal(kBlPower, 0);
    write_decimal(kFbBlank, 0);
    const int brightness = brightness_setting();
    if (brightness >= 0 && brightness <= 100) write_decimal(kBrightness, backlight_level(brightness));
}

void HAL_backlightOn()
{
    write_decimal(kBlPower, 0);
    write_decimal(kFbBlank, 0);
}

int HAL_setBacklightBrightness(int percent)
{
    if (percent < 0 || percent > 100) return 0;
    return write_decimal(kBrightness, backlight_level(percent)) ? 1 : 0;
}
