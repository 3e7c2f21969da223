/*
 * Counts down one hold time per product and queues the products whose time has run out, all behind
 * one mutex. Cook status records set or stop a product's slot, and the tick lowers the slots and
 * queues those that reach zero. Filling the grid records how many queue entries are shown, and
 * acknowledging or clearing then drops just those, unless everything is to be cleared. Reports are
 * gathered under the lock and sent after it. A change to the alert leaves a refresh request that
 * is taken once.
 */
#include "screens/cook/hold_timers.h"

#include "params/param_db.h"
#include "params/param_ids.h"
#include "platform/trace.h"
#include "ui/screen_ids.h"
#include "ui/screen_router.h"

#include <algorithm>
#include <mutex>
#include <utility>

namespace {

// Resting value between alerts: the re-alert count in tick runs only in MODE_AUTO_CLOSE.
constexpr std::uint8_t MODE_NONE = 2;
constexpr std::uint8_t MODE_AUTO_CLOSE = 0;
constexpr std::uint16_t EXPIRY_LAST_FIELD = 10;

// A report to send once the table lock is released.
struct Reports {
    std::array<CookStatusRecord, HOLD_SLOTS> records{};
    std::uint32_t count = 0;
    void add(const CookStatusRecord& r)
    {
        // A full list drops the record instead of writing past the array.
        if (count < records.size())
            records[count++] = r;
    }
    void send() const
    {
        for (std::uint32_t i = 0; i < count; ++i)
            CAN_Send_Cook_Status(&records[i]);
    }
};

class HoldTimers {
public:
    void reset()
    {
        std::lock_guard lock(lock_);
        v_ = HoldTimersView{};
        initialised_ = false;
        refresh_ = 0;
    }

    HoldTimersView view()
    {
        std::lock_guard lock(lock_);
        return v_;
    }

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
                slot.remaining = static_cast<std::uint16_t>(record.time);
                // The report names the lane that cooked the product, kept in the slot since its
                // cook start, whatever lane the record carries.
                CookStatusRecord copy = record;
                copy.lane = slot.lane;
                out.add(copy);
            } else if (record.status == HOLD_STATE_COOK_START) {
                // A new cook of a product still on hold ends the old hold. With 90 s left from
                // lane 2 and a start on lane 5, the report says lane 2 and time 90, and only then
                // does the slot move to lane 5.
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
        // Sent outside the lock's scope: std::mutex is not recursive, so a send that led back into
        // these functions would deadlock.
        out.send();
    }

    void tick(bool alert_screen_shown)
    {
        Reports out;
        bool redraw = false;
        {
            std::lock_guard lock(lock_);
            for (HoldTimerSlot& slot : v_.slots) {
                if (slot.remaining == 0)
                    continue;
                // The count test guards the queue write below; with a full queue the slot still
                // reaches 0 but adds no entry.
                if (--slot.remaining != 0 || v_.count >= HOLD_SLOTS)
                    continue;
                v_.queue[v_.count++] = slot.product;
                // Mode and re-alert time are read again at each queued expiry, so a later one
                // restarts the wait for all.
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
                    // Skipped when the grid is full, as the new entry has no free cell. Otherwise
                    // it also takes back a pending close.
                    v_.pending = 0;
                    refresh_ = 1;
                }
                redraw = true;
            }
            // Runs after the slots, so an expiry's own tick counts: with HOLD_TIMER 30 and the
            // alert screen shown, pending is set on the 30th tick. A value of 0 never gets there
            // and cannot wrap.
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

    // Sends no reports, unlike acknowledge. With all = 1 the running counts are stopped as well as
    // the queue emptied.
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
                // A product started again since it expired is not reported, and one queued twice
                // is reported once, since the first pass sets it to done.
                if (slot.state != HOLD_STATE_EXPIRED)
                    continue;
                slot.state = HOLD_STATE_DONE;
                CookStatusRecord r;
                r.lane = slot.lane;
                r.status = HOLD_STATE_DONE;
                r.product = slot.product;
                out.add(r);
            }
            // Must come before end_alert, which zeroes the shown count that drop_shown works from.
            drop_shown();
            end_alert();
        }
        out.send();
    }

    // The shown entries (0..12), copied for the grid.
    std::uint32_t fill(std::array<std::uint8_t, HOLD_GRID_CELLS>& products)
    {
        std::lock_guard lock(lock_);
        // Fixes which entries a later acknowledge or clear removes. With 15 queued, 12 are shown
        // and 3 stay for the next alert.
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
        return std::exchange(refresh_, std::uint8_t{0});
    }

private:
    // The caller holds lock_. Gives each slot its own index as product number, which expiry later
    // puts in the queue.
    void init_once()
    {
        if (initialised_)
            return;
        initialised_ = true;
        for (std::uint32_t n = 0; n < HOLD_SLOTS; ++n)
            v_.slots[n] = HoldTimerSlot{0, static_cast<std::uint8_t>(n), 0, 0};
        v_.count = 0;
    }
    void drop_shown()
    {
        const std::uint32_t shown = std::min(v_.shown, v_.count);
        // Moves the rest to the front: with 15 queued and 12 shown, entries 12..14 become 0..2 and
        // the count 3.
        std::copy(v_.queue.begin() + shown, v_.queue.begin() + v_.count, v_.queue.begin());
        v_.count -= shown;
    }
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
    std::uint8_t refresh_ = 0;
};

HoldTimers g_hold;

}  // namespace

void gHoldTimers_HandleEvent(const CookStatusRecord* record)
{
    if (record != nullptr)
        g_hold.handle(*record);
}

// The re-alert count only advances while the alert screen is current; the hold times run on any
// screen.
void gHoldTimers_Tick() { g_hold.tick(UI_GetCurrentScreen() == SCREEN_HOLD_ALERTS); }

void gHoldTimers_TickShown(std::uint8_t alert_screen_shown) { g_hold.tick(alert_screen_shown != 0); }

void gHoldTimers_ClearExpired(std::uint8_t all) { g_hold.clear(all); }

void gHoldTimers_Acknowledge() { g_hold.acknowledge(); }

std::uint8_t gHoldTimers_IsAlertPending() { return g_hold.pending(); }

std::uint32_t gHoldTimers_GetExpiredCount() { return g_hold.count(); }

HoldTimersView gHoldTimers_View() { return g_hold.view(); }

void gHoldTimers_Reset() { g_hold.reset(); }

std::uint8_t gHoldTimers_TakeRefreshRequest() { return g_hold.take_refresh(); }

// Stand-in for the grid of screen 111 until the screen is drawn: the shown
// count only.
void gHoldTimers_FillGrid()
{
    std::array<std::uint8_t, HOLD_GRID_CELLS> products{};
    UIC_TRACE("hold-alert grid filled: %u", static_cast<unsigned>(g_hold.fill(products)));
}

void gHoldTimers_LoadAlarmModeColours() {}
