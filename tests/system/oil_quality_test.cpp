// The oil-quality sensor on the simulated fryer: after the start the board
// steps the simulated sensor once round its list of oil types and keeps the
// names, sorted, and the sensor's own type in its settings files.
#include "params/param_db.h"
#include "params/param_ids.h"
#include "system_fixture.h"

#include <algorithm>
#include <csignal>
#include <cstring>

namespace system_test {
namespace {

constexpr std::uint8_t kBoard = 0;
constexpr ParamId kNamesFirst = 485;
constexpr std::size_t kNameEntries = 24;

std::string stored_name(ParamId id)
{
    std::vector<std::uint8_t> b(NVM_paramLength(id));
    NVM_paramGet(id, b.data());
    const char* text = reinterpret_cast<const char*>(b.data());
    return std::string(text, strnlen(text, b.size()));
}

class OilQualityTest : public SystemTest {};

TEST_F(OilQualityTest, TheSensorsOilTypesEndSortedInTheSettingsFilesWithItsType)
{
    make_fryer();
    start_peers();
    simoqs::OqsSensor& sensor = *fryer().oqs_sensor();
    const std::vector<std::string> names{"OSUN", "OCANOLA", "OPALM", "OBEEF", "OSOY"};
    sensor.set_oil_types(names);
    sensor.set_oil_type(4);
    start_controllers();
    ASSERT_TRUE(wait_home(kBoard));

    // Once round: the clock's first request, then one per type frame but the last.
    ASSERT_TRUE(sensor.wait_requests(names.size() + 1, WAIT_MS)) << sensor.requests().size();
    const std::size_t requests = wait_settled([&] { return sensor.requests().size(); }, WAIT_MS);
    EXPECT_EQ(requests, names.size() + 1);
    for (const simoqs::Request& r : sensor.requests()) {
        EXPECT_EQ(r.node, kBoard);
        EXPECT_EQ(r.command, simoqs::REQUEST_PREVIOUS);
    }

    ASSERT_EQ(terminate(kBoard), SIGTERM);
    load_settings(kBoard);
    std::vector<std::string> sorted = names;
    std::sort(sorted.begin(), sorted.end());
    for (std::size_t i = 0; i < kNameEntries; ++i)
        EXPECT_EQ(stored_name(static_cast<ParamId>(kNamesFirst + i)), i < sorted.size() ? sorted[i] : "") << i;
    EXPECT_EQ(NVM_paramGetValue(OQS_OIL_TYPE), 4u);
}

}  // namespace
}  // namespace system_test
