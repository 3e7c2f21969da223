/*
 * Builds the two wand disposals as chains of rules: one for the start request, then one for each
 * yes of the panel, with the frames that yes brings. A yes carries nothing that names its
 * question, so the place of a rule in the chain gives it its meaning. Adding or moving a step
 * therefore shifts every later yes.
 */
#include "filterboard/wand_sequences.h"

#include <string>

namespace simfib {

namespace {

ScriptFrame status(std::uint8_t code, std::chrono::milliseconds after, std::uint16_t timeout_s = 0)
{
    return response(CONFIRM_ACCEPTED, code, timeout_s, after);
}

Rule yes(const std::string& name, Sequence then) { return answer_rule(name, ANSWER_YES, std::move(then)); }

Rule start(const std::string& name, Sequence sequence)
{
    return {name, {FILTER_REQUEST_ID, {{1, REQUEST_DISPOSE}, {2, VALUE_START}}, 0}, std::move(sequence)};
}

}  // namespace

Rule front_wand_dispose_rule(bool question, const ServiceTiming& t)
{
    const std::string d = FRONT_WAND_RULE;
    Sequence disposing{status(STATUS_DISPOSING, t.step, t.pumping_s)};
    std::vector<Rule> steps{
        start(d, {status(STATUS_DRAINING, t.step, t.pumping_s), prompt(t.pumping)}),
        yes(d + " vat empty", {prompt(t.step)}),
        yes(d + " clean", {status(STATUS_CLEAN_DONE, t.step), prompt(t.step)}),
        yes(d + " unit positioned", {prompt(t.step)}),
    };
    // The yes rule takes disposing by value, so its frames must be complete before it is pushed.
    // With the question, the pan-out status waits for one more yes; without it, that status
    // follows disposing by itself after the pumping time.
    if (question) {
        disposing.push_back(status(STATUS_DISPOSE_QUESTION, t.step));
        steps.push_back(yes(d + " unit in place", disposing));
        steps.push_back(yes(d + " question", {status(STATUS_REMOVE_PAN, t.pumping), prompt(t.step)}));
    } else {
        disposing.push_back(status(STATUS_REMOVE_PAN, t.pumping));
        disposing.push_back(prompt(t.step));
        steps.push_back(yes(d + " unit in place", disposing));
    }
    // These two yeses bring no frame but still need their rules: without them the yes for "pan
    // empty" would already bring the insert-pan status.
    steps.push_back(yes(d + " pan empty", {}));
    steps.push_back(yes(d + " pan clean", {}));
    steps.push_back(yes(d + " pan dry", {status(STATUS_INSERT_PAN, t.step), prompt(t.step)}));
    steps.push_back(yes(d + " pan in", {status(STATUS_REMOVE_UNIT, t.step)}));
    steps.push_back(yes(d + " filled", {status(STATUS_FILTER_COMPLETE, t.step)}));
    return chain(std::move(steps));
}

Rule external_wand_dispose_rule(const ServiceTiming& t)
{
    const std::string d = EXTERNAL_WAND_RULE;
    return chain({
        start(d, {status(STATUS_NONE, t.step)}),
        yes(d + " use the wand", {status(STATUS_DISPOSING, t.step, t.pumping_s)}),
        yes(d + " time up", {}),
        yes(d + " frypot empty", {status(STATUS_REMOVE_PAN, t.step), prompt(t.step)}),
        yes(d + " pan dry", {status(STATUS_REMOVE_UNIT, t.step)}),
        yes(d + " filled", {status(STATUS_FILTER_COMPLETE, t.step)}),
    });
}

}  // namespace simfib
