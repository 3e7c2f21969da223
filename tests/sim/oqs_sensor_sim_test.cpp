// The simulated oil-quality sensor on the emulated bus, seen by a probe that
// plays panel board 1: its announcements, its steps round the list of oil
// types with their name and type frames, the set request, and the readings
// and error bits a test scripts; and, with the probe playing the master of
// the firmware transfer, the sensor taking its images byte for byte.
#include "canbus/can_hub.h"
#include "firmware_master_probe.h"
#include "oqs/oqs_sensor.h"
#include "platform/byte_order.h"
#include "testkit/temp_root.h"
#include "upgrade/image_integrity.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace std::chrono_literals;

constexpr int WAIT_MS = 5000;
constexpr std::uint8_t kNode = 1;
// Request ids are two apart per node, so node 1 sends on the base plus 2.
constexpr std::uint32_t kRequestId = simoqs::ID_REQUEST_BASE + 2 * kNode;

Bytes bytes_of(const can_frame& f) { return {f.data, f.data + f.len}; }
// Pads with zeros to the full 8 bytes of a frame. The name must not exceed 8 characters, since the
// copy has no bound of its own.
Bytes name_bytes(const std::string& name)
{
    Bytes b(8, 0);
    std::copy(name.begin(), name.end(), b.begin());
    return b;
}

// The probe joins before the sensor starts, so the start announcements wait in its queue for each
// test. Members are destroyed in reverse order: the sensor goes first, then the probe, and the hub
// they are joined to after them.
class OqsSensorSim : public ::testing::Test {
protected:
    // Oil types are numbered from 1, so the sensor starts on 2, "OA", the middle of the list. One
    // step back reaches "OB" and a second one has to wrap.
    static simoqs::OqsSensorOptions options()
    {
        simoqs::OqsSensorOptions o;
        o.oil_types = {"OB", "OA", "OC"};
        o.oil_type = 2;
        o.period = 0ms;
        return o;
    }
    void SetUp() override
    {
        ASSERT_TRUE(hub.start());
        ASSERT_TRUE(probe.connect(hub.path()));
        // Without this wait the sensor could announce itself before the hub has the probe as a
        // member, and those frames would be lost to the test.
        ASSERT_TRUE(hub.wait_members(1, WAIT_MS));
        ASSERT_TRUE(sensor.start(hub.path()));
    }
    // Passes over frames with other ids, and repeated calls return successive frames of the same
    // id.
    bool next(std::uint32_t id, can_frame& f) { return simtest::next_frame(probe, id, f, WAIT_MS); }
    // A request, and the name and type frames of the step it asked for.
    std::pair<Bytes, Bytes> step(std::uint8_t request)
    {
        EXPECT_TRUE(probe.send(can_frame_make(kRequestId, {request, 0, 0xFF, 0x2E, 0x14, 0, 0, 0})));
        // Both frames share one id, so only their order tells name from type. If one doesn't
        // arrive, its zeroed frame gives empty bytes and the caller's comparison fails too.
        can_frame name{};
        can_frame type{};
        EXPECT_TRUE(next(simoqs::ID_OIL_TYPE, name));
        EXPECT_TRUE(next(simoqs::ID_OIL_TYPE, type));
        return {bytes_of(name), bytes_of(type)};
    }

    TempRoot root;
    CanHub hub{root.host("/tmp/canbus/can0")};
    CanBusMember probe;
    simoqs::OqsSensor sensor{options()};
};

TEST_F(OqsSensorSim, ItAnnouncesItselfAtItsStart)
{
    can_frame f{};
    ASSERT_TRUE(next(simoqs::ID_VERSION, f));
    EXPECT_EQ(bytes_of(f), (Bytes{1, 2, 0, 3, 7}));
    ASSERT_TRUE(next(simoqs::ID_IDENTIFICATION, f));
    EXPECT_EQ(bytes_of(f), (Bytes{0x4F, 0x51, 0x53, 0x30, 0x30, 0x34, 0x31, 0x37}));
    ASSERT_TRUE(next(simoqs::ID_IDENTIFICATION, f));
    EXPECT_EQ(bytes_of(f), (Bytes{0xFF, 2, 0, 0, 0, 0, 0, 0}));
}

TEST_F(OqsSensorSim, StepsRoundItsListAndSetsTheTypeItStandsOn)
{
    // From 2 back to 1, back again wraps to 3, then forward wraps to 1.
    EXPECT_EQ(step(simoqs::REQUEST_PREVIOUS), std::make_pair(name_bytes("OB"), Bytes{0xFF, 1, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(step(simoqs::REQUEST_PREVIOUS), std::make_pair(name_bytes("OC"), Bytes{0xFF, 3, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(step(simoqs::REQUEST_NEXT), std::make_pair(name_bytes("OB"), Bytes{0xFF, 1, 0, 0, 0, 0, 0, 0}));
    // Stepping only moves the position in the list; the type in force stays 2 until a set request.
    EXPECT_EQ(sensor.oil_type(), 2);

    ASSERT_TRUE(probe.send(can_frame_make(kRequestId, {simoqs::REQUEST_SET, 0, 0, 0, 0, 0, 0, 0})));
    // Three steps and the set request make four.
    ASSERT_TRUE(sensor.wait_requests(4, WAIT_MS));
    can_frame f{};
    // The type frame from the start, carrying 2, is still queued on this id, so read on until one
    // carries 1. The assertion ends the loop if none comes.
    do
        ASSERT_TRUE(next(simoqs::ID_IDENTIFICATION, f));
    while (f.data[0] != simoqs::TYPE_FRAME || f.data[1] != 1);
    EXPECT_EQ(sensor.oil_type(), 1);
    for (const simoqs::Request& r : sensor.requests())
        EXPECT_EQ(r.node, kNode);
    EXPECT_EQ(sensor.requests().back().command, simoqs::REQUEST_SET);
}

TEST_F(OqsSensorSim, SendsTheReadingsAndErrorBitsATestScripts)
{
    ASSERT_TRUE(sensor.send_reading(0x0123));
    ASSERT_TRUE(sensor.send_error(0x04));
    can_frame f{};
    ASSERT_TRUE(next(simoqs::ID_READING, f));
    // A reading goes out high byte first; a leading 0xFF marks error bits on the same id.
    EXPECT_EQ(bytes_of(f), (Bytes{0x01, 0x23, 0, 0, 0, 0, 0, 0}));
    ASSERT_TRUE(next(simoqs::ID_READING, f));
    EXPECT_EQ(bytes_of(f), (Bytes{0xFF, 0x04, 0, 0, 0, 0, 0, 0}));
}

// The master's side of a sensor image: start, size, data frames of 8 bytes
// (the last one short), end with the CRC given.
void send_image(CanBusMember& probe, std::uint8_t selector, const Bytes& image, std::uint16_t crc)
{
    Bytes size(8, 0);
    // The size fills the last four bytes, low byte first: 203 gives CB 00 00 00 after four zeros.
    put_le32(&size[4], static_cast<std::uint32_t>(image.size()));
    ASSERT_TRUE(probe.send(can_frame_make(simoqs::ID_BOOT_START, {selector, 1, 0, 0, 0})));
    ASSERT_TRUE(probe.send(can_frame_make(simoqs::ID_BOOT_SIZE, size)));
    // An image of 203 bytes makes 25 full frames and one of 3.
    for (std::size_t at = 0; at < image.size(); at += 8) {
        const std::size_t n = std::min<std::size_t>(8, image.size() - at);
        ASSERT_TRUE(probe.send(
            can_frame_make(simoqs::ID_BOOT_DATA, std::span<const std::uint8_t>(image.data() + at, n))));
    }
    // The CRC goes low byte first, unlike the readings.
    const Bytes end{selector, 1, static_cast<std::uint8_t>(crc), static_cast<std::uint8_t>(crc >> 8)};
    for (int i = 0; i < 4; ++i)  // the master repeats its end frame
        ASSERT_TRUE(probe.send(can_frame_make(simoqs::ID_BOOT_END, end)));
}

// Steps of 7 repeat only after 256 bytes, so within a 203-byte image no two bytes are equal and a
// lost or swapped frame shows.
Bytes pattern(std::size_t n, std::uint8_t seed)
{
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i)
        b[i] = static_cast<std::uint8_t>(seed + i * 7);
    return b;
}

std::uint16_t crc_of(const Bytes& b)
{
    return crc16_update(CRC16_INIT, b.data(), static_cast<std::uint32_t>(b.size()));
}

// Comes on the same id as the start announcement and carries the same last four bytes; only the
// first byte tells them apart.
const Bytes kReady{simoqs::READY_MESSAGE, 2, 0, 3, 7};

TEST_F(OqsSensorSim, TakesBothItsImagesByteForByteAndIsReadyAfterEach)
{
    can_frame f{};
    // Must be taken off the queue first, or the next read would return it instead of the ready
    // message.
    ASSERT_TRUE(next(simoqs::ID_VERSION, f));  // its start announcement
    ASSERT_TRUE(probe.send(can_frame_make(0x200, {0x00, 0x00})));
    ASSERT_TRUE(next(simoqs::ID_VERSION, f));
    EXPECT_EQ(bytes_of(f), kReady);

    const Bytes first = pattern(203, 3);
    const Bytes second = pattern(64, 91);
    send_image(probe, simoqs::SELECT_FIRST, first, crc_of(first));
    ASSERT_TRUE(sensor.wait_image(simoqs::SELECT_FIRST, WAIT_MS));
    EXPECT_EQ(sensor.image(simoqs::SELECT_FIRST).bytes, first);
    // Waiting for a rise above this count keeps earlier ready messages from satisfying the wait.
    const std::size_t before = sensor.ready_messages();
    ASSERT_TRUE(sensor.bus().wait([&] { return sensor.ready_messages() > before; }, WAIT_MS));

    send_image(probe, simoqs::SELECT_SECOND, second, crc_of(second));
    ASSERT_TRUE(sensor.wait_image(simoqs::SELECT_SECOND, WAIT_MS));
    EXPECT_EQ(sensor.image(simoqs::SELECT_SECOND).bytes, second);
    EXPECT_EQ(sensor.image(simoqs::SELECT_SECOND).size, second.size());
    // Taking the second image must leave the first as it was.
    EXPECT_EQ(sensor.image(simoqs::SELECT_FIRST).bytes, first);
}

TEST_F(OqsSensorSim, AnImageWhoseEndDoesNotMatchLeavesItSilent)
{
    const Bytes image = pattern(40, 5);
    // Flipping one bit guarantees a CRC that differs from the right one.
    send_image(probe, simoqs::SELECT_FIRST, image, static_cast<std::uint16_t>(crc_of(image) ^ 1));
    // A foreign selector is not its image: nothing taken.
    send_image(probe, 0x13, image, crc_of(image));
    // A marker sent after both images: once the sensor's bus has recorded it, the frames before it
    // have arrived too, and the checks for nothing happening mean something.
    ASSERT_TRUE(probe.send(can_frame_make(simoqs::ID_READING + 1, {0})));
    ASSERT_TRUE(sensor.bus().wait_count(simoqs::ID_READING + 1, 1, WAIT_MS));
    std::this_thread::sleep_for(300ms);  // past its ready delay
    EXPECT_FALSE(sensor.image(simoqs::SELECT_FIRST).complete);
    // The data is kept although the image never completes. The foreign image had a matching CRC,
    // so taking it would have shown as complete.
    EXPECT_EQ(sensor.image(simoqs::SELECT_FIRST).bytes, image);
    EXPECT_EQ(sensor.ready_messages(), 0u);
}

}  // namespace
