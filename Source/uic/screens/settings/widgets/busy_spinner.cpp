/*
 * Computes the outlines of the spinner's two rings of bars once, by rotating one template bar per
 * ring about the origin, and hands out pointers to them by segment number.
 */
#include "screens/settings/widgets/busy_spinner.h"

#include <array>

namespace {

using Segment = std::array<GUI_POINT, kBusySpinnerPoints>;
using FrameSet = std::array<Segment, kBusySpinnerSegments>;

// Points are relative to the spinner's centre: this bar spans radius 56 to 74, the other 72 to 97.
constexpr Segment kBarA = {GUI_POINT{56, -3}, GUI_POINT{74, -3}, GUI_POINT{74, 3}, GUI_POINT{56, 3}};
constexpr Segment kBarB = {GUI_POINT{72, -4}, GUI_POINT{97, -4}, GUI_POINT{97, 4}, GUI_POINT{72, 4}};
// The step and pi as the frames were always computed with: the rounded
// points depend on them.
constexpr double kStepDegrees = 12.857142;
constexpr double kPi = 3.1415925;
constexpr double kHalfTurnDegrees = 180.0;
constexpr double kUpDegrees = 90.0;

FrameSet rotated(const Segment& bar)
{
    FrameSet set{};
    for (int s = 0; s < kBusySpinnerSegments; ++s) {
        // Segment 0 is turned by 90 degrees and segment 1 by 77.142858; the step is 1/28 of a
        // turn.
        const double degrees = kUpDegrees - s * kStepDegrees;
        GUI_RotatePolygon(set[static_cast<std::size_t>(s)].data(), bar.data(), kBusySpinnerPoints,
                          static_cast<float>(degrees * kPi / kHalfTurnDegrees));
    }
    return set;
}

struct Frames {
    FrameSet a = rotated(kBarA);
    FrameSet b = rotated(kBarB);
};

const Frames& frames()
{
    // Built on the first call, so gBusySpinner_InitFrames() merely moves that work earlier.
    static const Frames f;
    return f;
}

const GUI_POINT* pick(const FrameSet& set, int segment)
{
    // Callers must expect nullptr for a segment out of range.
    if (segment < 0 || segment >= kBusySpinnerSegments) return nullptr;
    return set[static_cast<std::size_t>(segment)].data();
}

}  // namespace

void gBusySpinner_InitFrames() { frames(); }

const GUI_POINT* gBusySpinner_GetFramePolygonA(int segment) { return pick(frames().a, segment); }

const GUI_POINT* gBusySpinner_GetFramePolygonB(int segment) { return pick(frames().b, segment); }
