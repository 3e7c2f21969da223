/*
 * Decides, for each vat, when its oil sensor may be believed and what its readings then mean.
 * monitorStart picks a countdown from temperature, energy type and parameters and installs a
 * one-second hook; secondUpdate counts it down, rescales it when the temperature crosses into
 * another phase, and at the end sets the running flag and removes the hook. Only then do detect
 * and e65Watch act on sensor readings, while samplesRecord fills the majority ring regardless. The
 * state lives in g_monitors and three flags beside it, and the VIB_ functions at the end expose it
 * to the rest of the program.
 */
#include "control/boards/oil_in_basin.h"

#include "control/vat/vat_manager.h"
#include "control/boards/vib_board.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "params/record_access.h"
#include "platform/ao_bootstrap.h"
#include "platform/trace.h"
#include "ui/gui_app.h"

#include <algorithm>
#include <array>
#include <atomic>

namespace oib {
namespace {

constexpr int PERCENT = 100;
constexpr std::uint16_t FULL_DUTY = 100;
constexpr std::uint8_t VATLIB_CYCLE_TIME = 18;
constexpr std::uint8_t VATLIB_ON_TIME = 21;

// One vat's monitor.
struct Monitor {
    // Set when the countdown has run out, not when it starts; until then readings of this vat are
    // ignored by detect.
    std::atomic<std::uint8_t> running{0};
    // Seconds left in the current phase; 0 after a stop.
    std::atomic<std::int16_t> count{0};
    std::atomic<std::int16_t> last{0};  // the count after its latest decrement
    // Temperature the current phase was chosen from. secondUpdate picks its section by this value
    // and compares a fresh temperature against it.
    std::atomic<std::int16_t> baseline{0};
    // Set when a melt countdown runs out; the next oil reading or reset clears it.
    std::atomic<std::uint8_t> melt{0};
    // Set when a preheat countdown runs out; an oil reading, the E65 watch or reset clears it.
    std::atomic<std::uint8_t> preheat{0};
    std::atomic<std::uint8_t> oilAfterMelt{0};
    std::atomic<std::uint8_t> airSamples{0};
    std::atomic<std::uint8_t> airFlag{0};
    std::array<std::atomic<std::uint8_t>, RING_SAMPLES> ring{};
    std::atomic<std::uint8_t> ringIndex{0};
};

std::array<Monitor, VAT_ID_COUNT> g_monitors;
std::atomic<std::uint8_t> g_short_melt{0};
// While this is 1 and the delay has not just completed, e65Watch returns before it counts air.
std::atomic<std::uint8_t> g_e65_armed{0};  // vat 1's oil-level watch
std::atomic<std::uint8_t> g_e65_air{0};

// The traces of each vat; nullptr where a vat has none.
struct VatTexts {
    const char* start;
    const char* raw_below_set_point;
    const char* update;
    const char* recompute;
    const char* melt_count;
    const char* preheat_declared;
    const char* preheat_count;
    const char* cooker_state;
    const char* ready_declared;
    const char* ready_count;
    const char* calc_in_preheat;
    const char* air_sample;
    const char* air_declared;
    const char* oil_seen;
    const char* oil_after_melt;
    const char* time_count;
};
// Rows are in vat order, left then right, and filled by position, so a new member needs a text or
// nullptr at the same place in both rows. The formats are chosen at run time, so each must match
// the arguments its caller passes to trace.
constexpr std::array<VatTexts, VAT_ID_COUNT> kTexts{{
    {"L Setpoint = %d Actual %d", nullptr, "OIBLeftSensorReadValTimeUpdate", nullptr, nullptr,
     "OIB declared In preheat LEFT", "VIB_timeCount_left Preheat %d", nullptr, "OIB declared In Ready LEFT",
     "VIB_timeCount_left Ready %d", nullptr, "GPF AIR 20 sec sample L", "GPF AIR D L", "GPF OIL D L",
     "L - After6minmeltcyclestarted12/24", "VIB_OIBTimerRemainingCount me->timeCount %d"},
    {"R Setpoint = %d Actual %d", "VIB_rawTempInitialOIBRight <vatSetpoint", nullptr, "percent calc",
     "VIB_timeCount Melt %d", "Start OIB RIGHT Monitor In Preheat", "VIB_timeCount preheat %d",
     "cookerStateRight = %d", "Start OIB RIGHT Monitor In Ready", "VIB_timeCount Ready %d", "Calc in Preheat",
     "GPF AIR 20 sec sample R", nullptr, nullptr, "R - After6minmeltcyclestarted12/24",
     "VIB_OIBTimerRemainingCount me->VIB_timeCount %d"},
}};

// Traces one of the vat's texts, when it has one.
template <class... Args>
void trace(const char* text, Args... args)
{
    if (text == nullptr)
        return;
    // A text without arguments goes through "%s", so a percent sign in it prints as it stands.
    if constexpr (sizeof...(Args) == 0)
        debug_printf("%s", text);
    else
        debug_printf(text, args...);
}

// A number other than VAT_ID_RIGHT falls to the left monitor, which keeps the index in range.
Monitor& monitor(std::uint8_t vat) { return g_monitors[vat == VAT_ID_RIGHT ? VAT_ID_RIGHT : VAT_ID_LEFT]; }

std::uint8_t vat_of(std::uint8_t selector) { return selector != 0 ? VAT_ID_RIGHT : VAT_ID_LEFT; }

// The clock tick's hook takes no argument, hence one function per vat.
void hook_left() { secondUpdate(VAT_ID_LEFT); }
void hook_right() { secondUpdate(VAT_ID_RIGHT); }

void hook_install(std::uint8_t vat) { clock_tick_set_second_hook(vat, vat == VAT_ID_RIGHT ? hook_right : hook_left); }
void hook_remove(std::uint8_t vat) { clock_tick_set_second_hook(vat, nullptr); }

// What one second of the update reads afresh.
struct Inputs {
    int melt_top;  // P
    std::uint32_t energy;
    int ready;  // T
};

// Read anew on each call, so a changed parameter or cook temperature takes effect at the next
// second.
Inputs inputs_read(std::uint8_t vat)
{
    return {static_cast<int>(NVM_paramGetValue(MELT_BAND_TOP)), NVM_paramGetValue(ENERGY_TYPE),
            readyThreshold(vat)};
}

int temperature(std::uint8_t vat) { return VIB_services().vat_temperature(vat); }

// The count of a phase that is left when the temperature moved from the
// baseline to t, scaled by the share of the old phase still to run.
std::int16_t recompute(std::uint8_t vat, const Inputs& in, int baseline, int t, int last)
{
    int count = 0;
    if (baseline <= in.melt_top) {
        // Percentage of the melt phase still to run. With last = 200, 160 s have elapsed, 160 *
        // 100 / 360 = 44, so f = 56; a gas vat below ready then gets 180 * 56 / 100 = 100 s of
        // preheat.
        const int f = PERCENT - (MELT_SECONDS - last) * PERCENT / MELT_SECONDS;
        if (in.energy == ENERGY_ELECTRIC)
            count = READY_SECONDS * f / PERCENT;
        else
            count = t < in.ready ? PREHEAT_SECONDS * f / PERCENT : READY_SECONDS;
    } else {
        trace(kTexts[vat].calc_in_preheat);
        if (in.energy == ENERGY_ELECTRIC) {
            // For electric the old and new phase are equally long, so the remaining time is kept:
            // last = 25 gives 15 * 100 / 40 = 37, f = 63 and a count of 25.
            const int f = PERCENT - (READY_SECONDS - last) * PERCENT / READY_SECONDS;
            count = READY_SECONDS * f / PERCENT;
            UIC_TRACE("updated OIB monitor time");
        } else if (t >= in.ready) {
            count = READY_SECONDS;
            UIC_TRACE("updated OIB monitor time");
        } else {
            // Also taken when a gas vat falls back from ready. The remaining seconds carry over,
            // give or take the rounding: last = 30 gives 150 * 100 / 180 = 83, f = 17 and 180 * 17
            // / 100 = 30.
            const int f = PERCENT - (PREHEAT_SECONDS - last) * PERCENT / PREHEAT_SECONDS;
            count = PREHEAT_SECONDS * f / PERCENT;
            UIC_TRACE("updated Preheat monitor time");
        }
    }
    // On this fryer type the right vat gets 40 s whatever was computed above.
    if (vat == VAT_ID_RIGHT && NVM_paramGetValue(FRYER_TYPE) == FRYER_TYPE_KT20)
        count = READY_SECONDS;
    return static_cast<std::int16_t>(count);
}

// Counts one second down; true when the phase had already run out (the
// caller declares the monitor).
bool count_down(Monitor& m, const char* text)
{
    // Reaching 0 does not end the phase; the following call does. A count of 40 takes forty calls
    // to reach 0 and is declared by the forty-first.
    const std::int16_t c = m.count.load();
    if (c < 1)
        return true;
    const auto next = static_cast<std::int16_t>(c - 1);
    m.count.store(next);
    // Kept apart from count because recompute scales from it.
    m.last.store(next);
    trace(text, next);
    return false;
}

// Opens the vat to air and oil detection. Taking the hook out ends the per-second updates, so the
// same countdown is not declared twice.
void declare(std::uint8_t vat, const char* text)
{
    monitor(vat).running.store(1);
    hook_remove(vat);
    trace(text);
}

// Leaving the preheat band for the ready temperature: the heating-control
// board takes the vat-tuning duty cycle.
void duty_cycle_from_tuning(std::uint8_t vat, int t, int ready)
{
    // Nothing is written during the high-limit test, or when the band was left downwards instead
    // of into ready.
    if (VIB_services().vat_state(vat) == VAT_STATE_HILIMIT_TEST || t < ready)
        return;
    const std::uint32_t tuning = gAR_Base_GetVATTuningId();
    const int cycle = NVM_vatLibFieldGetValue(VATLIB_CYCLE_TIME, tuning);
    const int on = NVM_vatLibFieldGetValue(VATLIB_ON_TIME, tuning);
    UIC_TRACE("cycleTime %d onTime %d", cycle, on);
    // Keeps the division below from a zero divisor and the result within 0 to 100. A cycle of 36
    // with an on time of 12 gives a duty of 33.
    if (cycle == 0 || on < 1 || on > cycle)
        return;
    const auto duty = static_cast<std::uint16_t>(on * PERCENT / cycle);
    UIC_TRACE("Duty cycle change %d", duty);
    VIB_services().duty_cycle_write(vat, duty);
}

// Air and oil readings of one vat's running monitor.
void detect_vat(std::uint8_t vat, std::uint16_t reading)
{
    // Air has to persist before it counts, whereas a single oil reading settles the matter. A
    // reading that is neither changes nothing.
    Monitor& m = monitor(vat);
    const VatTexts& tx = kTexts[vat];
    if (reading == vib::OIB_AIR) {
        // The first 20 air readings are only counted; the twenty-first raises the flag. The
        // counter stops at 20, so it cannot wrap.
        if (m.airSamples.load() < AIR_SAMPLES) {
            m.airSamples.store(static_cast<std::uint8_t>(m.airSamples.load() + 1));
            trace(tx.air_sample);
        } else {
            m.airFlag.store(1);
            trace(tx.air_declared);
        }
    } else if (reading == vib::OIB_OIL) {
        m.airFlag.store(0);
        m.airSamples.store(0);
        trace(tx.oil_seen);
        // Oil found after a declared preheat puts the vat on full duty. Clearing the flag below
        // makes this happen once per declaration.
        if (m.preheat.load() != 0)
            VIB_services().duty_cycle_write(vat, FULL_DUTY);
        m.preheat.store(0);
        if (m.melt.load() != 0) {
            trace(tx.oil_after_melt);
            m.melt.store(0);
            // One flag serves both vats. The configuration of the temperature boards reads it
            // through VIB_shortMeltCycleGet and then uses the short melt times.
            g_short_melt.store(1);
            m.oilAfterMelt.store(1);
        }
    }
}

}  // namespace

int readyThreshold(std::uint8_t vat)
{
    // Signed: a cook temperature below 15 degrees (or none) gives a threshold below 0.
    return VIB_services().lane_cook_temperature(vat) - READY_BELOW_COOK;
}

// Leaves the running and air flags as they are.
void samplesClear()
{
    for (auto& m : g_monitors) {
        for (auto& s : m.ring)
            s.store(0);
        m.ringIndex.store(0);
        m.airSamples.store(0);
    }
}

void runningClear()
{
    for (auto& m : g_monitors)
        m.running.store(0);
}

void reset()
{
    for (std::uint8_t vat = 0; vat < VAT_ID_COUNT; ++vat) {
        // Takes the hook out before the fields are zeroed.
        monitorStop(vat);
        Monitor& m = g_monitors[vat];
        // Two loops, because these atomics are of different types and one braced list needs a
        // single pointer type.
        for (auto* field : {&m.melt, &m.preheat, &m.oilAfterMelt, &m.airFlag})
            field->store(0);
        for (auto* field : {&m.last, &m.baseline})
            field->store(0);
    }
    samplesClear();
    g_short_melt.store(0);
    g_e65_armed.store(0);
    g_e65_air.store(0);
}

void monitorStart(std::uint8_t vat)
{
    Monitor& m = monitor(vat);
    // The choice runs from general to specific, and later rules overwrite earlier ones:
    // temperature band, then fryer type, then the vat's quick parameter.
    const Inputs in = inputs_read(vat);
    if (vat == VAT_ID_RIGHT)
        m.running.store(0);
    const int b = temperature(vat);
    m.baseline.store(static_cast<std::int16_t>(b));
    trace(kTexts[vat].start, in.ready, b);
    std::int16_t count = 0;
    if (b <= in.melt_top) {
        // A vat at or below the melt top normally gets 360 s, but a gas vat whose ready threshold
        // is no higher than its temperature gets 40 s.
        count = in.ready <= b && in.energy != ENERGY_ELECTRIC ? READY_SECONDS : MELT_SECONDS;
    } else if (in.energy == ENERGY_ELECTRIC || in.ready <= b) {
        count = READY_SECONDS;
    } else {
        trace(kTexts[vat].raw_below_set_point);
        // Gas between melt top and ready threshold. With a cook temperature of 350 the threshold
        // is 335, so a vat at 250 above the melt top gets 180 s, or 40 s when set_point_restored
        // is not 0.
        count = VIB_services().set_point_restored(vat) != 0 ? READY_SECONDS : PREHEAT_SECONDS;
    }
    if (vat == VAT_ID_RIGHT && NVM_paramGetValue(FRYER_TYPE) == FRYER_TYPE_KT20)
        count = READY_SECONDS;
    if (NVM_paramGetValue(vat == VAT_ID_RIGHT ? OIB_QUICK_RIGHT : OIB_QUICK_LEFT) == 1)
        count = READY_SECONDS;
    // The count is stored before the hook goes in, so the first tick already finds it.
    m.count.store(count);
    // An electric fryer's monitor never counts and is never declared.
    if (in.energy != ENERGY_ELECTRIC)
        hook_install(vat);
}

// Ends the countdown and the detection, but leaves the melt, preheat, air and oil-after-melt flags
// for their readers.
void monitorStop(std::uint8_t vat)
{
    Monitor& m = monitor(vat);
    m.count.store(0);
    m.running.store(0);
    hook_remove(vat);
}

// Works through melt, preheat and ready in that order. A section that sees the temperature leave
// its band updates b, so the next section can act within the same second: a preheat count
// recomputed to 100 on leaving melt is already 99 when this returns.
void secondUpdate(std::uint8_t vat)
{
    Monitor& m = monitor(vat);
    const VatTexts& tx = kTexts[vat];
    const Inputs in = inputs_read(vat);
    trace(tx.update);
    int b = m.baseline.load();

    // Melt.
    if (b <= in.melt_top) {
        const int t = temperature(vat);
        if (t > in.melt_top) {
            // Needs the old b to know which phase is being left, so it comes before b is replaced.
            m.count.store(recompute(vat, in, b, t, m.last.load()));
            b = t;
            m.baseline.store(static_cast<std::int16_t>(b));
            trace(tx.recompute);
        } else if (count_down(m, tx.melt_count)) {
            m.melt.store(1);
            declare(vat, "OIB declared In Melt");
        }
    }

    // Preheat.
    const auto in_preheat_band = [&](int temp) {
        // Electric has no upper limit here and stays in this band at any temperature above the
        // melt top; gas leaves it at the ready threshold.
        return temp > in.melt_top &&
               (in.energy == ENERGY_ELECTRIC || (in.energy == ENERGY_GAS && temp < in.ready));
    };
    if (in_preheat_band(b)) {
        const int t = temperature(vat);
        if (in_preheat_band(t)) {
            if (count_down(m, tx.preheat_count)) {
                m.preheat.store(1);
                declare(vat, tx.preheat_declared);
            }
        } else {
            // Reached on leaving the band in either direction. After a fall to the melt top or
            // below, the melt section takes over at the next second.
            m.count.store(recompute(vat, in, b, t, m.last.load()));
            b = t;
            m.baseline.store(static_cast<std::int16_t>(b));
            trace(tx.recompute);
            trace(tx.cooker_state, VIB_services().vat_state(vat));
            duty_cycle_from_tuning(vat, t, in.ready);
        }
    }

    // Ready.
    if (in.energy == ENERGY_GAS && b >= in.ready) {
        const int t = temperature(vat);
        // The vat cooled below ready. The new baseline brings the preheat or melt section into
        // play at the next second, so b itself need not change.
        if (t < in.ready) {
            m.count.store(recompute(vat, in, b, t, m.last.load()));
            m.baseline.store(static_cast<std::int16_t>(t));
            trace(tx.recompute);
        } else if (count_down(m, tx.ready_count)) {
            declare(vat, tx.ready_declared);
        }
    }
}

void samplesRecord(std::uint16_t right, std::uint16_t left)
{
    // The arguments come right first; the array puts them in vat order.
    const std::array<std::uint16_t, VAT_ID_COUNT> readings{left, right};
    for (std::uint8_t vat = 0; vat < VAT_ID_COUNT; ++vat) {
        Monitor& m = g_monitors[vat];
        const std::uint8_t i = m.ringIndex.load();
        m.ring[i].store(static_cast<std::uint8_t>(readings[vat] & 0xFF));
        // Wraps from 10 to 0, so the newest reading replaces the oldest of the eleven.
        m.ringIndex.store(static_cast<std::uint8_t>((i + 1) % RING_SAMPLES));
    }
}

void detect(std::uint16_t right, std::uint16_t left)
{
    Monitor& r = g_monitors[VAT_ID_RIGHT];
    Monitor& l = g_monitors[VAT_ID_LEFT];
    // Without a running right monitor its air evidence and the E65 watch start over.
    if (r.running.load() == 0) {
        r.airSamples.store(0);
        r.airFlag.store(0);
        g_e65_armed.store(0);
        g_e65_air.store(0);
    } else if (l.running.load() == 0) {
        l.airSamples.store(0);
        l.airFlag.store(0);
    }
    if (r.running.load() != 0)
        detect_vat(VAT_ID_RIGHT, right);
    if (l.running.load() != 0)
        detect_vat(VAT_ID_LEFT, left);
}

void e65Watch(std::uint16_t right)
{
    const VibServices& sv = VIB_services();
    Monitor& m = g_monitors[VAT_ID_RIGHT];
    if (m.running.load() == 0 || NVM_paramGetValue(BASIC_AUTO_FILTER) != 0 || getDemoMode() != 0)
        return;
    const Inputs in = inputs_read(VAT_ID_RIGHT);
    const int t = temperature(VAT_ID_RIGHT);
    // Above the melt top, or with the melt skipped, the watch is disarmed; the condition below may
    // arm it again in the same call.
    if (t > in.melt_top || sv.melt_skipped(VAT_ID_RIGHT) != 0) {
        g_e65_armed.store(0);
        UIC_TRACE("bypass the e65 error condition");
    }
    const std::uint16_t d = sv.e65_delay_get(VAT_ID_RIGHT);
    bool air_check = false;
    if (NVM_paramGetValue(FRYER_TYPE) != FRYER_TYPE_KT20 && in.energy == ENERGY_GAS &&
        m.preheat.load() != 0 &&
        (t > in.ready || (t > in.melt_top && t < in.ready && d <= E65_WATCH_SECONDS))) {
        UIC_TRACE("e65DelayCounter %d", d);
        g_e65_armed.store(1);
        // While the delay runs, the watch stays armed and air is not counted. Only a delay of
        // exactly 180 passes on to the air check.
        if (d != E65_WATCH_SECONDS)
            return;
        UIC_TRACE("3mins declared");
        // Without the preheat flag this branch is not entered again, and disarming lets later
        // calls reach the air count.
        m.preheat.store(0);
        g_e65_armed.store(0);
        air_check = true;
    }
    if (!air_check && g_e65_armed.load() != 0)
        return;
    // A reading other than air breaks the run, so the count is of air readings without another
    // kind counted between them.
    if (right != vib::OIB_AIR) {
        g_e65_air.store(0);
        return;
    }
    UIC_TRACE("Mon OIB R 3");
    const auto air = static_cast<std::uint8_t>(g_e65_air.load() + 1);
    g_e65_air.store(air);
    // Twenty readings are tolerated; the twenty-first raises the fault.
    if (air <= E65_AIR_READINGS)
        return;
    UIC_TRACE("counting to declare e65");
    sv.oib_sensor_fail(VAT_ID_RIGHT);
    sv.oil_level_fault_set(VAT_ID_RIGHT);
    sv.e65_delay_reset(VAT_ID_RIGHT);
    UIC_TRACE("e65 declared");
    // Arming again blocks the air count, so the fault is not raised anew until something disarms
    // the watch.
    g_e65_armed.store(1);
    g_e65_air.store(0);
}

}  // namespace oib

// ---- getters and setters -----------------------------------------------------------

std::uint8_t VIB_oibSensorStateGet(VibBoard* vib, std::uint8_t vat)
{
    // This parameter value reports oil before the arguments are even looked at.
    if (NVM_paramGetValue(BASIC_AUTO_FILTER) == 1)
        return vib::OIB_OIL;
    // Answers 0 until the vat's countdown has run out; VIB_oibSensorRawGet has no such condition.
    if (vib == nullptr || vat > VAT_ID_RIGHT || oib::g_monitors[vat].running.load() == 0)
        return 0;
    return static_cast<std::uint8_t>(VIB_oibSensorRawGet(vib, vat));
}

std::uint8_t VIB_oibSensorRawGet(VibBoard* vib, std::uint8_t vat)
{
    if (vib == nullptr || vat > VAT_ID_RIGHT)
        return 0;
    return static_cast<std::uint8_t>(vib->imageGet(vat == VAT_ID_RIGHT ? vib::REG_OIB_RIGHT : vib::REG_OIB_LEFT));
}

std::uint8_t VIB_oibMajorityGet(std::uint8_t vat)
{
    // An unknown vat reports oil, as a tie does.
    if (vat > VAT_ID_RIGHT)
        return vib::OIB_OIL;
    int air = 0;
    int oil = 0;
    for (const auto& s : oib::g_monitors[vat].ring) {
        const std::uint8_t v = s.load();
        air += v == vib::OIB_AIR ? 1 : 0;
        oil += v == vib::OIB_OIL ? 1 : 0;
    }
    // Air needs a strict majority over oil, and other readings count for neither side. Five air,
    // four oil and two others give air; five against five gives oil.
    return air > oil ? vib::OIB_AIR : vib::OIB_OIL;
}

std::uint8_t VIB_vatFlagGet(VibBoard* vib, std::uint8_t vat)
{
    if (vib == nullptr || vat > VAT_ID_RIGHT)
        return 0;
    // The board pointer is only checked for null; the flag comes from the monitor.
    return oib::g_monitors[vat].airFlag.load();
}

std::uint8_t VIB_airDetectedGet()
{
    for (const auto& m : oib::g_monitors) {
        if (m.running.load() != 0 && m.airFlag.load() != 0)
            return 1;
    }
    return 0;
}

std::int16_t VIB_oibTimeCountGet(std::uint8_t selector)
{
    const std::uint8_t vat = oib::vat_of(selector);
    const std::int16_t count = oib::g_monitors[vat].count.load();
    oib::trace(oib::kTexts[vat].time_count, count);
    return count;
}

std::int16_t VIB_meltThresholdGet(std::uint8_t selector)
{
    return static_cast<std::int16_t>(oib::readyThreshold(oib::vat_of(selector)));
}

std::uint8_t VIB_preheatMonitorGet(std::uint8_t vat) { return oib::monitor(vat).preheat.load(); }

// Clears only the running flag. A countdown in progress keeps its hook and can set the flag again,
// unlike after oib::monitorStop.
void VIB_oibMonitorStop(std::uint8_t vat) { oib::monitor(vat).running.store(0); }

std::uint8_t VIB_meltOilFoundGet(std::uint8_t vat) { return oib::monitor(vat).oilAfterMelt.load(); }

void VIB_meltOilFoundSet(std::uint8_t vat, std::uint8_t value) { oib::monitor(vat).oilAfterMelt.store(value); }

std::uint8_t VIB_shortMeltCycleGet() { return oib::g_short_melt.load(); }

// Apart from oib::reset, this setter is the one way the flag gets back to 0.
void VIB_shortMeltCycleSet(std::uint8_t value) { oib::g_short_melt.store(value); }
