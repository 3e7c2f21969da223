#include "filterboard/roads.h"

#include "filterboard/bulk_oil_sequences.h"
#include "filterboard/deep_clean_sequences.h"
#include "filterboard/filter_sequences.h"
#include "filterboard/oqs_filter_sequences.h"
#include "filterboard/rotation_sequences.h"
#include "filterboard/wand_sequences.h"

#include <array>
#include <string>

namespace simfib {

namespace {

constexpr std::uint8_t RIGHT_VAT = 1;
constexpr std::uint8_t LEFT_VAT = 0;

bool oil_quality_kind(std::uint8_t kind) { return kind == REQUEST_OQS || kind == REQUEST_OQS_BASIC; }

// An automatic filtration of a kind on either vat: the start (named for its
// kind and vat) arms the steps after the operator's yes.
std::vector<Rule> automatic(std::uint8_t kind)
{
    std::vector<Rule> rules;
    for (const std::uint8_t vat : {RIGHT_VAT, LEFT_VAT}) {
        Rule start = auto_filter_start_rule(kind, vat);
        start.name += " " + std::to_string(kind) + (vat == LEFT_VAT ? " left" : " right");
        Rule go = oil_quality_kind(kind)
                      ? oqs_filter_go_rule(vat, std::vector<std::uint16_t>(ROAD_TPM_READINGS, ROAD_TPM_READING))
                      : auto_filter_go_rule(vat);
        go.dialogue = AUTO_FILTER_DIALOGUE;
        start.then = {go};
        rules.push_back(start);
    }
    return rules;
}

// The maintenance filtration of a kind, answering the requester's node mask.
std::vector<Rule> maintenance(std::uint8_t kind)
{
    Rule rule = maintenance_rule(kind, request_byte(0));
    rule.name += " " + std::to_string(kind);
    return {rule};
}

// The settings that choose the disposal's road: the panels' system settings
// message and each panel's system configuration (which a panel sends while it
// looks for the filter board and when the board asks for it, a frame the
// board answers: these rules only listen) both carry the waste-oil system
// and the oil supply; the last heard holds. With the bulk
// supply first, as its match is the narrower.
std::vector<Rule> disposal()
{
    std::vector<Rule> rules{disposal_road(WasteOil::DisposalUnit, false)};
    for (const bool bulk : {true, false}) {
        for (const WasteOil waste :
             {WasteOil::DisposalUnit, WasteOil::BulkTank, WasteOil::FrontWand, WasteOil::ExternalWand}) {
            const auto type = static_cast<std::uint8_t>(waste);
            const std::string name = "waste oil " + std::to_string(type) + (bulk ? " bulk supply" : "");
            Match when{SYSTEM_SETTINGS_ID, {{SETTINGS_WASTE_OIL_BYTE, type}}, 0};
            if (bulk)
                when.bytes.push_back({SETTINGS_OIL_SYSTEM_BYTE, OIL_SYSTEM_BULK});
            rules.push_back({name, when, {}, {}, {disposal_road(waste, bulk)}});
            for (std::uint8_t node = 0; node < PANEL_NODES; ++node) {
                Match config{SYSTEM_CONFIG_BASE + node, {{CONFIG_WASTE_OIL_BYTE, type}}, 0};
                if (bulk)
                    config.bytes.push_back({CONFIG_OIL_SYSTEM_BYTE, OIL_SYSTEM_BULK});
                rules.push_back(
                    {name + " from node " + std::to_string(node), config, {}, {}, {disposal_road(waste, bulk)}, true});
            }
        }
    }
    return rules;
}

// The destination's request names its own node and the source frypot: one
// rule for each pair of panel boards, kept for the next rotation.
std::vector<Rule> rotation()
{
    std::vector<Rule> rules;
    for (std::uint8_t destination = 0; destination < PANEL_NODES; ++destination) {
        for (std::uint8_t source = 0; source < PANEL_NODES; ++source) {
            if (source == destination)
                continue;
            Rule rule = rotation_rule(destination, source);
            rule.name += " " + std::to_string(destination) + " from " + std::to_string(source);
            rule.dialogue.clear();
            rules.push_back(rule);
        }
    }
    return rules;
}

std::vector<Rule> kinds(std::initializer_list<std::uint8_t> list)
{
    std::vector<Rule> rules;
    for (const std::uint8_t kind : list)
        for (const std::uint8_t value : {VALUE_START, VALUE_STOP})
            rules.push_back(kind_rule(kind, value));
    return rules;
}

// The filtrations and top-offs need the IO board; the services that move
// oil by the operator's hand (disposal, pan, bulk fill), the technician's
// manual filtration and component check, the deep clean and the rotation
// do not.
const std::array<Road, 21> ROADS{{
    {"reservation", [] { return std::vector<Rule>{reserve_rule()}; }},
    {"top-off", [] { return std::vector<Rule>{top_off_rule(RIGHT_VAT), top_off_rule(LEFT_VAT)}; }, Needs::IoBoard},
    {"automatic filtration", [] { return automatic(REQUEST_AUTO); }, Needs::IoBoard},
    {"quick filtration", [] { return automatic(REQUEST_AUTO_BASIC); }, Needs::IoBoard},
    {"oil-quality filtration", [] { return automatic(REQUEST_OQS); }, Needs::IoBoard},
    {"basic oil-quality filtration", [] { return automatic(REQUEST_OQS_BASIC); }, Needs::IoBoard},
    {"polishing", [] { return automatic(REQUEST_POLISH); }, Needs::IoBoard},
    {"basic polishing", [] { return automatic(REQUEST_POLISH_BASIC); }, Needs::IoBoard},
    {"maintenance filtration", [] { return maintenance(REQUEST_MAINTENANCE); }, Needs::IoBoard},
    {"clean and filter with oil quality", [] { return maintenance(REQUEST_MAINTENANCE_OQS); }, Needs::IoBoard},
    {"basic clean and filter with oil quality", [] { return maintenance(REQUEST_MAINTENANCE_OQS_BASIC); },
     Needs::IoBoard},
    {"disposal", disposal},
    {"pan to waste", [] { return std::vector<Rule>{pan_to_waste_rules(request_byte(0))[0]}; }},
    {"fill from bulk", [] { return std::vector<Rule>{fill_from_bulk_rule()}; }},
    {"manual top-off", [] { return std::vector<Rule>{manual_top_off_rule()}; }, Needs::IoBoard},
    {"drain to pan and oil in the pan", [] { return std::vector<Rule>{drain_to_pan_rule()}; }},
    {"fill from pan", [] { return std::vector<Rule>{fill_from_pan_rule()}; }},
    {"manual filtration and component check", [] { return kinds({REQUEST_MANUAL, REQUEST_COMPONENT_CHECK}); }},
    {"deep clean", [] { return deep_clean_rules(); }},
    {"deep clean's valves, pumps and exit", [] { return bulk_oil_rules(); }},
    {"oil rotation", rotation},
}};

}  // namespace

Rule disposal_road(WasteOil waste, bool bulk_supply)
{
    const Refill refill = bulk_supply ? Refill::Bulk : Refill::Manual;
    Rule rule;
    switch (waste) {
    case WasteOil::BulkTank: rule = dispose_rule(WasteSystem::BulkTank, refill); break;
    case WasteOil::FrontWand: rule = front_wand_dispose_rule(true); break;
    case WasteOil::ExternalWand: rule = external_wand_dispose_rule(); break;
    case WasteOil::DisposalUnit: rule = dispose_rule(WasteSystem::DisposalUnit, refill); break;
    }
    rule.name = DISPOSAL_ROAD_RULE;
    return rule;
}

std::span<const Road> roads() { return ROADS; }

std::vector<Rule> filtration_rules(bool io_board)
{
    std::vector<Rule> rules;
    for (const Road& road : ROADS) {
        for (Rule& rule : road.rules()) {
            if (!io_board && road.needs == Needs::IoBoard) {
                rule.answer = io_board_missing();
                rule.then.clear();
            }
            rules.push_back(std::move(rule));
        }
    }
    return rules;
}

}  // namespace simfib
