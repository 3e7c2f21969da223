/*
 * Builds one nested rule that plays a filtration: the opening yes sends the drain, wash, fill and
 * sampling frames in order, then arms a yes and a no rule for the panel's verdict. The return
 * valve is still open when that sequence ends, so both branches carry its closing.
 */
#include "filterboard/oqs_filter_sequences.h"

#include <string>

namespace simfib {

namespace {

using std::chrono::milliseconds;

ScriptFrame status(std::uint8_t code, std::uint16_t timeout_s, milliseconds after)
{
    return response(CONFIRM_ACCEPTED, code, timeout_s, after);
}

// The sensor's reading frame: the TPM big-endian.
ScriptFrame reading(std::uint16_t tpm, milliseconds after)
{
    // High byte first: 300 goes out as 0x01, 0x2C.
    return {OQS_READING_ID,
            {static_cast<ScriptByte>(tpm >> 8), static_cast<ScriptByte>(tpm & 0xFF), 0, 0, 0, 0, 0, 0},
            after};
}

Rule answered(std::uint8_t answer, Sequence sequence, std::vector<Rule> then = {})
{
    const std::string d = OQS_FILTER_DIALOGUE;
    // Only byte 1 is matched, so the node bits in byte 0 don't matter here.
    return {d + (answer == ANSWER_YES ? " yes" : " no"), {FILTER_ANSWER_ID, {{1, answer}}, 0}, std::move(sequence), d,
            std::move(then)};
}

}  // namespace

Rule oqs_filter_go_rule(std::uint8_t vat, const std::vector<std::uint16_t>& readings, const OqsFilterTiming& timing)
{
    const AutoFilterTiming& t = timing.filter;
    Sequence s{status(STATUS_DRAINING, t.draining_s, milliseconds{300}), drain_valve(vat, VALVE_OPEN, t.valve),
               status(STATUS_WASHING, t.washing_s, t.step),           drain_valve(vat, VALVE_CLOSE, t.step),
               status(STATUS_FILLING, t.filling_s, t.step),           return_valve(vat, VALVE_OPEN, t.valve),
               status(STATUS_TPM_SAMPLING, TIMEOUT_NONE, t.step)};
    // With no readings the settle wait drops out too, and samples done follows sampling after one
    // step.
    for (std::size_t i = 0; i < readings.size(); ++i)
        s.push_back(reading(readings[i], i == 0 ? timing.settle : timing.reading_gap));
    s.push_back(status(STATUS_TPM_SAMPLES_DONE, TIMEOUT_NONE, t.step));

    // Matches the same yes as oil_stays, so it is armed only from there; side by side, one yes
    // would fit both.
    const Rule refilled = answered(ANSWER_YES, {heat_request(t.step), return_valve(vat, VALVE_CLOSE, t.step),
                                                status(STATUS_FILTER_COMPLETE, 0, t.step)});
    const Rule oil_stays = answered(ANSWER_YES, {status(STATUS_TPM_DISPLAY, TIMEOUT_NONE, t.step)}, {refilled});
    const Rule to_dispose = answered(ANSWER_NO, {return_valve(vat, VALVE_CLOSE, t.step),
                                                 status(STATUS_TPM_DISPLAY, TIMEOUT_NONE, t.step)});
    // The dialogue stays empty here; automatic() in roads.cpp sets it.
    return {AUTO_FILTER_GO_RULE, {FILTER_ANSWER_ID, {{1, ANSWER_YES}, {2, 0}}, 0}, std::move(s), {},
            {oil_stays, to_dispose}};
}

}  // namespace simfib
