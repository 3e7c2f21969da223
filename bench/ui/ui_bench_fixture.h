#pragma once
// What the GUI task's benchmarks share: the kit on a fresh root with a frame
// file, the parameters in memory and the soft timers (a screen's own
// set-up follows, then start_desktop()), the GUI task's pass, and the
// measures: the whole-frame copy as the baseline and the median of a pass
// after a change, as a fraction of the 5 ms tick and as a ratio to that copy.

#include "testkit/temp_root.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <vector>

namespace ui_bench {

inline constexpr double kTickNs = 5e6;

double median_ns(std::vector<double> v);

// Constructed before the screen's own members and set-up.
struct Kit {
    Kit();
    TempRoot root;
};

// Starts the desktop with the parameters set so far and paints it.
void start_desktop();
// GUI passes until nothing is left to paint.
void settle();
// The GUI task's pass: the deferred action, the kit's painting and the copy
// of the changed rows to the panel.
void pass();
// The end of a screen's set-up: what is left painted and the whole frame
// copied to the panel, so that the first pass measured copies only its own
// change.
void settle_and_show();

// The screen a benchmark file measures (a Kit with its set-up), made on
// first use and kept for the whole run.
template <class Screen>
Screen& screen()
{
    static Screen s;
    return s;
}

// The baseline: a whole-frame copy to the panel.
void measure_full_copy(benchmark::State& state);
// The same on the file's screen.
template <class Screen>
void measure_full_copy(benchmark::State& state)
{
    screen<Screen>();
    measure_full_copy(state);
}
// The pass after `change` (not timed) each iteration; one pass must leave
// nothing to paint.
void measure_passes(benchmark::State& state, const std::function<void()>& change);

}  // namespace ui_bench
