/*
 * Counts down one hold timer per product, queues the products whose time runs out and shows them
 * as a grid of icons and names with one acknowledge button. Cook status records start, refresh or
 * stop a product's timer; each tick lowers the running timers and appends expired products to the
 * queue. The grid works on a snapshot: filling it marks how many queue entries are shown, and
 * acknowledging or clearing removes just those, so later ones wait for the next alert. The timer
 * table sits behind a mutex, while the grid belongs to the GUI task. A tick therefore does not
 * touch the grid: it leaves a refresh request and invalidates the screen, and the next paint of
 * the alert screen takes the request and starts the hold-alert timer.
 */
#include "screens/cook/lanes/hold_timers.h"

#include "params/param_db.h"
#include "params/param_ids.h"
#include "platform/trace.h"
#include "ui/layout_store.h"
#include "ui/own_layout_screen.h"
#include "ui/screen_ids.h"
#include "ui/screen_router.h"
#include "gui/fonts.h"
#include "params/product_library.h"
#include "params/record_access.h"
#include "platform/bounded_string.h"
#include "screens/cook/cook_images.h"
#include "screens/cook/recipes/menu_product.h"
#include "ui/element_kinds.h"
#include "ui/screen_convention.h"
#include "ui/ui_common.h"
#include "ui/ui_utils.h"

#include <algorithm>
#include <mutex>
#include <utility>

namespace {

// Marks that no alert is running. It differs from the stored settings 0 and 1, so the re-alert
// countdown in tick() stays off until an expiry loads the setting.
constexpr std::uint8_t MODE_NONE = 2;
constexpr std::uint8_t MODE_AUTO_CLOSE = 0;
constexpr std::uint16_t EXPIRY_LAST_FIELD = 10;

// A report to send once the table lock is released.
struct Reports {
    std::array<CookStatusRecord, HOLD_SLOTS> records{};
    std::uint32_t count = 0;
    // Records beyond the capacity are dropped. A tick adds at most one record per slot, so it
    // fits.
    void add(const CookStatusRecord& r)
    {
        if (count < records.size())
            records[count++] = r;
    }
    void send() const
    {
        for (std::uint32_t i = 0; i < count; ++i)
            CAN_Send_Cook_Status(&records[i]);
    }
};

// The timer table and the queue of expired products. Public methods take the lock themselves and
// the private helpers expect it to be held; the mutex is not recursive, so a public method must
// not be called from inside another one.
class HoldTimers {
public:
    void reset()
    {
        std::lock_guard lock(lock_);
        v_ = HoldTimersView{};
        // Makes the next record number the slots again, as the cleared view no longer holds their
        // product numbers.
        initialised_ = false;
        refresh_ = 0;
    }

    HoldTimersView view()
    {
        std::lock_guard lock(lock_);
        return v_;
    }

    // Applies one status record to its product's slot. A cook start stores the lane, and later
    // running records are reported with that stored lane instead of their own, so the start has to
    // come first.
    void handle(const CookStatusRecord& record)
    {
        Reports out;
        {
            std::lock_guard lock(lock_);
            init_once();
            // A lane without a product reports none; there is no slot for it.
            if (record.product >= HOLD_SLOTS)
                return;
            HoldTimerSlot& slot = v_.slots[record.product];
            slot.state = record.status;
            if (record.status == HOLD_STATE_RUNNING) {
                // Each running record overwrites the countdown, so the table follows the sender's
                // time and tick() only bridges the gap between records.
                slot.remaining = static_cast<std::uint16_t>(record.time);
                CookStatusRecord copy = record;
                copy.lane = slot.lane;
                out.add(copy);
            } else if (record.status == HOLD_STATE_COOK_START) {
                // A new cook of a product still being held ends the old hold first. With 120 left
                // on lane 3 and a start on lane 5, the stop report carries lane 3 and time 120;
                // only afterwards does the slot take lane 5.
                if (slot.remaining != 0) {
                    CookStatusRecord copy = record;
                    copy.lane = slot.lane;
                    copy.status = HOLD_STATE_STOP_REPORT;
                    copy.time = slot.remaining;
                    out.add(copy);
                    slot.remaining = 0;
                    slot.state = HOLD_STATE_DONE;
                }
                slot.lane = record.lane;
            }
        }
        out.send();
    }

    // Advances all running timers by one step, then the re-alert countdown. Reports and the redraw
    // wait until the lock is released.
    void tick(bool alert_screen_shown)
    {
        Reports out;
        bool redraw = false;
        {
            std::lock_guard lock(lock_);
            for (HoldTimerSlot& slot : v_.slots) {
                if (slot.remaining == 0)
                    continue;
                // The decrement comes first in the test, so it happens even when the queue is
                // full. A slot at 2 drops to 1 and goes on; a slot at 1 reaches 0 and expires.
                // Zero means stopped and is skipped above, which also keeps the unsigned value
                // from wrapping.
                if (--slot.remaining != 0 || v_.count >= HOLD_SLOTS)
                    continue;
                v_.queue[v_.count++] = slot.product;
                // Both settings are read again at each expiry, so a further product running out
                // restarts the re-alert countdown for the whole alert.
                v_.mode = static_cast<std::uint8_t>(NVM_paramGetValue(HOLD_ALARM_MODE));
                v_.realert = static_cast<std::uint16_t>(NVM_paramGetValue(HOLD_TIMER));
                slot.state = HOLD_STATE_EXPIRED;
                CookStatusRecord r;
                r.lane = slot.lane;
                r.status = HOLD_STATE_EXPIRED;
                r.product = slot.product;
                r.current_temp = EXPIRY_LAST_FIELD;
                out.add(r);
                // The shown grid gets the new entry through the hold-alert
                // timer; with nothing shown the home screen's next paint
                // sees the queue and starts it.
                if (v_.shown >= 1 && v_.shown < HOLD_GRID_CELLS) {
                    // A new product cancels a close that was already due. With a full grid there
                    // is no free cell, so the entry just stays queued.
                    v_.pending = 0;
                    refresh_ = 1;
                }
                redraw = true;
            }
            // Counts only while the alert screen is shown. With HOLD_TIMER at 30 the close becomes
            // pending on the 30th such tick, and an expiry during a shown tick already uses that
            // tick as the first.
            if (alert_screen_shown && v_.mode == MODE_AUTO_CLOSE && v_.realert != 0) {
                if (--v_.realert == 0) {
                    v_.pending = 1;
                    refresh_ = 1;
                    redraw = true;
                }
            }
        }
        out.send();
        if (redraw)
            UI_InvalidateScreen();
    }

    // With 1, stops every timer and empties the queue; with other values, removes only the shown
    // entries and leaves running timers alone. Unlike acknowledge(), it sends no reports.
    void clear(std::uint8_t all)
    {
        std::lock_guard lock(lock_);
        if (all == 1) {
            for (HoldTimerSlot& slot : v_.slots)
                slot.remaining = 0;
            v_.count = 0;
        } else {
            drop_shown();
        }
        end_alert();
    }

    void acknowledge()
    {
        Reports out;
        {
            std::lock_guard lock(lock_);
            // Only the shown entries: products queued beyond the grid come
            // back later and must still be expired then.
            for (std::uint32_t k = 0; k < v_.shown && k < v_.count; ++k) {
                HoldTimerSlot& slot = v_.slots[v_.queue[k]];
                // A product held again since it expired is no longer in the expired state. It
                // leaves the queue with the others but gets no done report, and its new timer
                // keeps running.
                if (slot.state != HOLD_STATE_EXPIRED)
                    continue;
                slot.state = HOLD_STATE_DONE;
                CookStatusRecord r;
                r.lane = slot.lane;
                r.status = HOLD_STATE_DONE;
                r.product = slot.product;
                out.add(r);
            }
            drop_shown();
            end_alert();
        }
        out.send();
    }

    // The shown entries (0..12), copied for the grid.
    std::uint32_t fill(std::array<std::uint8_t, HOLD_GRID_CELLS>& products)
    {
        std::lock_guard lock(lock_);
        // Fixes what the operator sees: acknowledge() and drop_shown() work on this number, so a
        // product queued after the fill is not acknowledged unseen.
        v_.shown = std::min(v_.count, HOLD_GRID_CELLS);
        std::copy_n(v_.queue.begin(), v_.shown, products.begin());
        return v_.shown;
    }

    std::uint8_t pending()
    {
        std::lock_guard lock(lock_);
        return v_.pending;
    }
    std::uint32_t count()
    {
        std::lock_guard lock(lock_);
        return v_.count;
    }
    std::uint8_t take_refresh()
    {
        std::lock_guard lock(lock_);
        // Reads and clears under one lock, so a request is handed out once.
        return std::exchange(refresh_, std::uint8_t{0});
    }

private:
    void init_once()
    {
        if (initialised_)
            return;
        initialised_ = true;
        for (std::uint32_t n = 0; n < HOLD_SLOTS; ++n)
            v_.slots[n] = HoldTimerSlot{0, static_cast<std::uint8_t>(n), 0, 0};
        v_.count = 0;
    }
    // Moves the waiting entries to the front, oldest first. With 14 queued and 12 shown, entries
    // 12 and 13 become 0 and 1 and the count drops to 2.
    void drop_shown()
    {
        const std::uint32_t shown = std::min(v_.shown, v_.count);
        std::copy(v_.queue.begin() + shown, v_.queue.begin() + v_.count, v_.queue.begin());
        v_.count -= shown;
    }
    // Must follow drop_shown(), which still needs the shown count that is zeroed here.
    void end_alert()
    {
        v_.shown = 0;
        v_.pending = 0;
        v_.mode = MODE_NONE;
        v_.realert = 0;
    }

    std::mutex lock_;
    HoldTimersView v_{};
    bool initialised_ = false;
    // Set by tick() and taken by the grid's paint; kept apart from the view.
    std::uint8_t refresh_ = 0;
};

HoldTimers g_hold;
std::array<GUI_COLOR, 2> g_alarm_mode_colours = {UI_COLOR_FACE_3D, UI_COLOR_FACE_3D};

}  // namespace

void gHoldTimers_HandleEvent(const CookStatusRecord* record)
{
    if (record != nullptr)
        g_hold.handle(*record);
}

// The current screen is looked up before the table lock is taken.
void gHoldTimers_Tick() { g_hold.tick(UI_GetCurrentScreen() == SCREEN_HOLD_ALERTS); }

void gHoldTimers_TickShown(std::uint8_t alert_screen_shown) { g_hold.tick(alert_screen_shown != 0); }

void gHoldTimers_ClearExpired(std::uint8_t all) { g_hold.clear(all); }

void gHoldTimers_Acknowledge() { g_hold.acknowledge(); }

std::uint8_t gHoldTimers_IsAlertPending() { return g_hold.pending(); }

std::uint32_t gHoldTimers_GetExpiredCount() { return g_hold.count(); }

HoldTimersView gHoldTimers_View() { return g_hold.view(); }

void gHoldTimers_Reset() { g_hold.reset(); }

std::uint8_t gHoldTimers_TakeRefreshRequest() { return g_hold.take_refresh(); }

// ---- screen 111 -------------------------------------------------------------------------

namespace {

constexpr std::uint32_t kTextTitle = 955;
constexpr int kCellId = 3052;  // the icons take no action
constexpr std::array<int, 4> kColumnX = {70, 220, 370, 520};
constexpr std::array<int, 3> kRowY = {75, 182, 289};
constexpr std::uint32_t kColumns = 4;
// Centres the 140-pixel name under the icon: the box runs from x - 35 to x + 105, and its middle x
// + 35 matches that of the frame, which spans x - 5 to x + 74.
constexpr int kNameDx = -35;
constexpr int kNameDy = 63;
constexpr int kNameW = 140;
constexpr int kNameH = 38;
constexpr int kFrameLeft = 5;
constexpr int kFrameRight = 74;
constexpr int kFrameBelow = 66;
constexpr int kFrameRadius = 10;
constexpr int kFramePen = 5;
constexpr GUI_COLOR kFrameColour = 0x808080;
constexpr int kAckX = 670;
constexpr int kAckY = 170;
constexpr int kAckSize = 64;
constexpr std::size_t kNameSize = 64;

// Icons come first, then names in the same cell order, so E_ICON + k and E_NAME + k belong to one
// cell.
enum Element : std::uint32_t {
    E_ICON,
    E_NAME = E_ICON + HOLD_GRID_CELLS,
    E_ACK = E_NAME + HOLD_GRID_CELLS,
    E_COUNT,
};

// GUI task only: the grid is loaded by the hold-alert timer and drawn here.
struct AlertGrid : UiLayoutStore<E_COUNT, SCREEN_HOLD_ALERTS, 0> {
    std::uint32_t shown = 0;
    std::array<std::uint8_t, HOLD_GRID_CELLS> products{};
    std::array<UiStreamedBitmap, HOLD_GRID_CELLS> icons{};
    std::array<UiButtonDesc, HOLD_GRID_CELLS> icon_descs{};
    std::array<std::array<char, kNameSize>, HOLD_GRID_CELLS> names{};
    std::array<UiTextDesc, HOLD_GRID_CELLS> name_descs{};
    UiButtonDesc ack = UI_SwitchingButton(UI_FacedPictureButton(&bmProductConfirm, kAckSize, kAckSize, 0));
};
AlertGrid g_grid;

// Cells fill row by row: cell 5 is column 1, row 1, at 220, 182.
int cell_x(std::uint32_t k) { return kColumnX[k % kColumns]; }
int cell_y(std::uint32_t k) { return kRowY[k / kColumns]; }

void place(Element e, UiElementKind kind, int x, int y, const void* desc, int id, std::uint32_t target)
{
    AlertGrid& g = g_grid;
    g.elements[e] = UiElement{kind, x, y, desc};
    g.states[e] = UiElementState{};
    g.states[e].source = SCREEN_HOLD_ALERTS;
    g.states[e].target = target;
    g.states[e].id = static_cast<std::uint32_t>(id);
    // Elements without an id, here the names, get no runtime state.
    g.runtime[e] = id != 0 ? &g.states[e] : nullptr;
}

// Lays the grid out once; a set layout.elements marks it as built. Later fills change only
// contents and the hidden flags, where 1 means hidden.
void build_grid()
{
    AlertGrid& g = g_grid;
    if (g.layout.elements != nullptr) return;
    for (std::uint32_t k = 0; k < HOLD_GRID_CELLS; ++k) {
        g.icon_descs[k] = UI_FacedPictureButton(&g.icons[k], PLIB_ICON_SIDE, PLIB_ICON_SIDE, UI_BTN_STREAMED);
        place(static_cast<Element>(E_ICON + k), UI_ELEM_BUTTON, cell_x(k), cell_y(k), &g.icon_descs[k], kCellId, SCREEN_NONE);
        g.name_descs[k] = UiTextDesc{kNameW, kNameH, &GUI_Font20, g.names[k].data(), nullptr, 0, GUI_BLACK, GUI_TA_CENTER};
        place(static_cast<Element>(E_NAME + k), UI_ELEM_TEXT, cell_x(k) + kNameDx, cell_y(k) + kNameDy, &g.name_descs[k], 0,
              SCREEN_NONE);
    }
    place(E_ACK, UI_ELEM_BUTTON, kAckX, kAckY, &g.ack, HOLD_ACKNOWLEDGE_ID, SCREEN_HOME);
    g.hidden.fill(1);
    g.hidden[E_ACK] = 0;
    g.layout = UiScreenLayout{SCREEN_HOLD_ALERTS, E_COUNT, g.elements.data(), g.runtime.data(), g.hidden.data()};
}

void paint_grid(WM_HWIN window)
{
    AlertGrid& g = g_grid;
    build_grid();
    GUI_SetBkColor(GUI_WHITE);
    GUI_Clear();
    gCommon_DrawTitledLayout(window, kTextTitle, 0);
    {
        const UiSavedDrawState saved;
        GUI_SetColor(kFrameColour);
        GUI_SetPenSize(kFramePen);
        // Frames are drawn before the layout so that icons and names come on top of them.
        for (std::uint32_t k = 0; k < g.shown; ++k) {
            GUI_DrawRoundedRect(cell_x(k) - kFrameLeft, cell_y(k) - kFrameLeft, cell_x(k) + kFrameRight,
                                cell_y(k) + kFrameBelow, kFrameRadius);
        }
        GUI_SetPenSize(1);
    }
    UI_DrawLayout(window, &g.layout, g.runtime.data());
    for (std::uint32_t e = 0; e < E_COUNT; ++e) {
        if (g.states[e].widget != 0 && g.hidden[e] == 1) UI_DeleteWidget(&g.states[e].widget);
    }
    // A new expiry or the re-alert time running out: the hold-alert timer
    // refreshes or closes the screen from the GUI task.
    if (gHoldTimers_TakeRefreshRequest() != 0) gCommon_StartHoldAlertsTimer();
}

// The alerts screen keeps no inactivity timer.
constexpr UiOwnLayoutScreen kAlertScreen{&g_grid.layout, g_grid.runtime.data(), paint_grid, UI_OWN_SCREEN_DATA_ENTERS};

}  // namespace

// Takes the snapshot under the table lock, then updates the grid without it. Call it from the GUI
// task only.
void gHoldTimers_FillGrid()
{
    std::array<std::uint8_t, HOLD_GRID_CELLS> products{};
    const std::uint32_t shown = g_hold.fill(products);
    UIC_TRACE("hold-alert grid filled: %u", static_cast<unsigned>(shown));
    AlertGrid& g = g_grid;
    build_grid();
    g.shown = shown;
    g.products = products;
    for (std::uint32_t k = 0; k < HOLD_GRID_CELLS; ++k) {
        const bool on = k < shown;
        g.hidden[E_ICON + k] = on ? 0 : 1;
        g.hidden[E_NAME + k] = on ? 0 : 1;
        // The icon shows only on a widget made again.
        UI_DeleteWidget(&g.states[E_ICON + k].widget);
        if (!on) continue;
        // The descriptors already point at this bitmap and name buffer, so replacing their
        // contents is enough.
        g.icons[k] = UiStreamedBitmap{PLIB_productIconDataGet(products[k]), PLIB_ICON_IMAGE_BYTES};
        auto& name = g.names[k];
        copy_cut_utf8(name.data(), name.size(), gMenuProduct_GetName(products[k]));
        g.name_descs[k].font = UI_FontToFit(name.data(), kNameW, &GUI_Font20);
    }
}

std::uint32_t gHoldTimers_GetGridProduct(std::uint32_t cell)
{
    const AlertGrid& g = g_grid;
    // HOLD_SLOTS stands for an empty cell, since real product numbers are below it.
    return cell < g.shown ? g.products[cell] : HOLD_SLOTS;
}

int gEvHoldAlertsScreenHandler(std::size_t, const UiEvent* event)
{
    if (event == nullptr) return -1;
    switch (event->code) {
    case UI_EVT_RELEASED:
        if (UI_EventWidgetId(event) == HOLD_ACKNOWLEDGE_ID) {
            gHoldTimers_Acknowledge();
            gCommon_StopHoldAlertTune();
            // Empties the grid at once, so a paint before the screen changes draws no frames. The
            // event still goes on to the common handler below, which gets the button's release as
            // well.
            g_grid.shown = 0;
        }
        break;
    default:
        break;
    }
    return UI_OwnLayoutScreenEvent(kAlertScreen, event);
}

// The option colours of the HOLD_ALARM_MODE setting screen: the stored
// mode's button selected (mode 0 the left one), other values leave them.
void gHoldTimers_LoadAlarmModeColours()
{
    const std::uint32_t mode = NVM_paramGetValue(HOLD_ALARM_MODE);
    if (mode > 1) return;
    g_alarm_mode_colours[0] = mode == 0 ? UI_COLOR_PRESSED : UI_COLOR_FACE_3D;
    g_alarm_mode_colours[1] = mode == 1 ? UI_COLOR_PRESSED : UI_COLOR_FACE_3D;
}

// Returns the live array, so a later load shows through the same reference.
const std::array<GUI_COLOR, 2>& gHoldTimers_AlarmModeColours() { return g_alarm_mode_colours; }

void gHoldTimers_ResetGrid()
{
    for (UiElementState& st : g_grid.states) st.widget = 0;
    // A fresh grid has no layout, so the next paint or fill builds it again.
    g_grid = AlertGrid{};
    g_alarm_mode_colours = {UI_COLOR_FACE_3D, UI_COLOR_FACE_3D};
}
