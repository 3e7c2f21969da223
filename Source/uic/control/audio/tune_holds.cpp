/*
 * Keeps one bit per requested tune. stop clears the bit before it releases the request, and
 * stopAll can try every number because tunes not held are skipped.
 */
#include "control/audio/tune_holds.h"

#include "control/audio/audio_ao.h"
#include "platform/audio_output.h"
#include "platform/trace.h"

void TuneHolds::play(std::uint32_t tune)
{
    if (tune >= TUNE_COUNT || holds(tune) || is_audio_muted())
        return;
    UIC_TRACE("Play_Tune %u", tune);
    Play_Tune(tune);
    held_.fetch_or(1u << tune);
}

void TuneHolds::stop(std::uint32_t tune)
{
    if (!holds(tune))
        return;
    UIC_TRACE("Stop_Tune %u", tune);
    held_.fetch_and(~(1u << tune));
    Stop_Tune(tune);
}

void TuneHolds::stopAll()
{
    for (std::uint32_t t = 0; t < TUNE_COUNT; ++t)
        stop(t);
}
