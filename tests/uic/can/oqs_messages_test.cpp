// What a panel board does with the oil-quality sensor's messages and the
// gateway's oil-life figures, dispatched through the program's receive
// tables: the samples and their average, the error bits, the version and
// identification stored once, the oil-type list collected from a sensor that
// answers the board's requests, and the sensor stepped to a chosen type.
#include "can/can_dispatch.h"
#include "can/oqs_messages.h"
#include "can_world.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "params/settings_files.h"
#include "platform/eeprom_file.h"
#include "testkit/can_capture.h"
#include "testkit/can_rx.h"
#include "testkit/temp_root.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t kNode = 0;
// The request id moves by two per node, so the board under test, node 0, sends on 0x522.
// take_requests picks out the sensor requests by this id.
constexpr std::uint32_t kRequestId = 0x522 + 2 * kNode;
constexpr ParamId kNamesFirst = 485;
constexpr ParamId kVersionFirst = 729;
constexpr ParamId kIdFirst = 734;
constexpr ParamId kOilLifeDays = 601;

// What the handlers asked of the rest of the program.
struct Calls {
    // Pairs of vat and shown flag in call order, so a test can check the whole history as well as
    // the latest call.
    std::vector<std::pair<std::uint8_t, bool>> icon;
    int oil_life_updates = 0;
    // An input, unlike the recorders around it: a test sets it and the handlers read it through
    // kFake, as they do selecting and chosen.
    std::uint8_t badge = 0;
    std::vector<std::uint8_t> notices;
    int redraws = 0;
    int installed = 0;
    std::vector<std::uint8_t> sensor_flag;
    std::uint8_t selecting = 0;
    std::uint8_t chosen = 0;
    std::vector<Bytes> forwarded;
};
// The lambdas in kFake capture nothing and reach this as a global. The fixture puts an empty Calls
// here before a test body runs, so counts start from zero.
Calls g_calls;

// Entries are matched to the services by position, so their order must follow the declaration of
// OqsServices. The last one copies dlc bytes rather than the whole data array, which lets a test
// compare a five-byte frame exactly.
const OqsServices kFake{
    [](std::uint8_t vat, bool show) { g_calls.icon.emplace_back(vat, show); },
    [] { ++g_calls.oil_life_updates; },
    [] { return g_calls.badge; },
    [](std::uint8_t pending) { g_calls.notices.push_back(pending); },
    [] { ++g_calls.redraws; },
    [] { ++g_calls.installed; },
    [](std::uint8_t v) { g_calls.sensor_flag.push_back(v); },
    [] { return g_calls.selecting; },
    [] { return g_calls.chosen; },
    [](const CanRxFrame& f) { g_calls.forwarded.emplace_back(f.data.begin(), f.data.begin() + f.dlc); },
};

// A false from the dispatcher fails the test and prints the id in hex, so a frame that was not
// dispatched cannot pass for one that a handler rightly ignored.
void rx(std::uint32_t id, const Bytes& data) { EXPECT_TRUE(CAN_RxDispatch(rx_frame(id, data))) << std::hex << id; }

// Pads a short name with zeros and cuts a long one at 8 bytes. A name of exactly 8 characters
// therefore travels without a terminator.
Bytes name_frame(const std::string& name)
{
    Bytes b(8, 0);
    std::copy_n(name.begin(), std::min<std::size_t>(name.size(), 8), b.begin());
    return b;
}

// Sizes the buffer by the parameter's own length and bounds the search for the terminator by it,
// since a name may fill the parameter completely.
std::string stored_name(ParamId id)
{
    Bytes b(NVM_paramLength(id));
    NVM_paramGet(id, b.data());
    return std::string(reinterpret_cast<const char*>(b.data()), strnlen(reinterpret_cast<const char*>(b.data()), b.size()));
}

class OqsMessages : public ::testing::Test {
protected:
    // The members are built before this body runs, so the EEPROM is reopened with the temporary
    // root already in place. Memory is reset before NVM_loadAll, and the node is set after it so
    // that loading cannot overwrite it. The fake services go in last, over an empty g_calls.
    OqsMessages()
    {
        EEPROM_Close();
        EEPROM_Init();
        nvm_reset_memory();
        EXPECT_EQ(NVM_loadAll(), 1);
        NVM_paramSetValue(UI_NODE_ID, kNode);
        CAN_oqsMessagesReset();
        g_calls = Calls{};
        CAN_setOqsServices(&kFake);
    }
    // This body runs before the members are destroyed, so the EEPROM is closed while the temporary
    // root still exists. The fake services are unhooked first.
    ~OqsMessages() override
    {
        CAN_setOqsServices(nullptr);
        CAN_oqsMessagesReset();
        EEPROM_Close();
        nvm_reset_memory();
    }
    // Both switches are needed before a reading is taken: counting, and the sensor's state.
    static void measuring()
    {
        start_stop_tpm_sample_count(1, 1);
        CAN_OQSStateSet(1);
    }
    // The value goes out high byte first: 399 is 0x018F and becomes 0x01, 0x8F. A value of 0xFF00
    // or more would start with 0xFF and be read as an error frame instead.
    static void reading(std::uint16_t tpm) { rx(0x60, {static_cast<std::uint8_t>(tpm >> 8), static_cast<std::uint8_t>(tpm), 0, 0, 0, 0, 0, 0}); }

    // The requests the board sent the sensor so far, and forgets them.
    std::vector<std::uint8_t> take_requests()
    {
        // Returns a copy and empties the whole capture, frames of other ids included. Requests
        // that arrive while the caller answers these wait for its next call, so none is answered
        // twice.
        std::vector<std::uint8_t> out;
        for (const CanMsg& m : sent.frames(kRequestId))
            out.push_back(m.data[0]);
        sent.clear();
        return out;
    }

    TempRoot root;
    CanWorld w;
    CanCapture sent;
};

// A sensor with named types 1..n and a cursor, answering each request as the
// real one does: a step answers with the name and then the type.
struct SensorModel {
    std::vector<std::string> names;
    // Counts from 1, as the type numbers in the frames do; names[cursor - 1] is the current name.
    std::uint8_t cursor;
    int sets = 0;

    // Feeds the reply straight back through rx, so the board may send its next request before this
    // returns. A set request is counted and gets no reply; a request that is neither set nor next
    // steps backwards.
    void answer(std::uint8_t request)
    {
        const int n = static_cast<int>(names.size());
        if (request == OQS_REQUEST_SET) {
            ++sets;
            return;
        }
        const int step = request == OQS_REQUEST_NEXT ? 1 : -1;
        // Adding n keeps the left side of % from going negative. With 7 names, stepping back from
        // 1 gives (0 - 1 + 7) % 7 + 1 = 7, and stepping on from 7 gives (6 + 1 + 7) % 7 + 1 = 1.
        cursor = static_cast<std::uint8_t>((cursor - 1 + step + n) % n + 1);
        // The name has to precede its type: the type frame can close the list, and a name that
        // came after that would be ignored.
        rx(0x530, name_frame(names[cursor - 1]));
        rx(0x530, {0xFF, cursor, 0, 0, 0, 0, 0, 0});
    }
};

// ---------------------------------------------------------------------------
// Samples

TEST_F(OqsMessages, ReadingsAreTakenBelowTheLimitUpToTenWhileMeasuring)
{
    // Neither counting nor the sensor on: not taken.
    reading(100);
    // Counting alone is not enough: the second reading is dropped as well, because the sensor's
    // state is still off.
    start_stop_tpm_sample_count(1, 1);
    reading(100);
    EXPECT_EQ(CAN_TPMSampleCountGet(), 0);
    CAN_OQSStateSet(1);
    EXPECT_EQ(g_calls.icon, (std::vector<std::pair<std::uint8_t, bool>>{{1, true}}));

    reading(100);
    reading(399);
    reading(400);
    reading(0xFFFF);
    // 100 and 399 were taken. 400 is the first value refused, and 0xFFFF begins with the 0xFF that
    // marks an error frame.
    EXPECT_EQ(CAN_TPMSampleCountGet(), 2);
    for (int i = 0; i < 7; ++i)
        reading(50);
    EXPECT_EQ(CAN_OQSErrorFlagGet(), 0);
    reading(60);
    // Two samples and seven more made nine with the flag still 0; the tenth raises it. The reading
    // of 70 that follows is an eleventh and is dropped.
    EXPECT_EQ(CAN_OQSErrorFlagGet(), 1);
    reading(70);
    EXPECT_EQ(CAN_TPMSampleCountGet(), 10);
    // The sum is 909, integer division gives 90, and the fixed 20 on top makes 110. Had 70 been
    // taken, the result would differ.
    EXPECT_EQ(CAN_TPMAverageGet(), (100 + 399 + 7 * 50 + 60) / 10 + 20);

    // Counting off hides the icon and takes nothing more.
    start_stop_tpm_sample_count(0, 1);
    // The ten samples are cleared first, because a full set would refuse the next reading anyway
    // and hide whether stopping the count does.
    CAN_TPMSamplesClear();
    reading(100);
    EXPECT_EQ(CAN_TPMSampleCountGet(), 0);
    EXPECT_EQ(g_calls.icon.back(), (std::pair<std::uint8_t, bool>{1, false}));
}

TEST_F(OqsMessages, TheAverageWithAndWithoutSamples)
{
    // With no samples the average part is 0 rather than a division by zero, which leaves the fixed
    // 20.
    EXPECT_EQ(CAN_TPMAverageGet(), 20);
    measuring();
    reading(100);
    reading(101);
    // 201 / 2 is cut to 100, not rounded up to 101, before the 20 is added.
    EXPECT_EQ(CAN_TPMAverageGet(), 120);
    CAN_TPMSamplesClear();
    EXPECT_EQ(CAN_TPMAverageGet(), 20);
}

TEST_F(OqsMessages, ErrorBitsAreOredAndClearedWhenTheSensorIsSwitchedOn)
{
    measuring();
    rx(0x60, {0xFF, 0x01, 0, 0, 0, 0, 0, 0});
    rx(0x60, {0xFF, 0x04, 0, 0, 0, 0, 0, 0});
    rx(0x60, {0xFF, 0x04, 0, 0, 0, 0, 0, 0});
    // 1 | 4 | 4 is 5; adding the codes would have given 9, so a repeated error does not change the
    // result.
    EXPECT_EQ(CAN_OQSErrorCodeGet(), 5);
    EXPECT_EQ(CAN_TPMSampleCountGet(), 0);
    CAN_OQSStateSet(1);
    EXPECT_EQ(CAN_OQSErrorCodeGet(), 0);
}

// ---------------------------------------------------------------------------
// Version and identification

TEST_F(OqsMessages, TheVersionIsStoredOnceAndCountedWhileMeasuring)
{
    // Implausible numbers are not stored and do not use up the first time.
    rx(0x500, {3, 1, 100, 0, 0});
    // The 100 in the third byte makes the whole frame implausible: the 3 in front of it is not
    // stored either.
    EXPECT_EQ(NVM_paramGetValue(kVersionFirst), 0u);
    rx(0x500, {3, 1, 2, 0, 7});
    rx(0x500, {4, 9, 9, 9, 9});
    // These are the second frame's bytes. The third frame is plausible too but finds a version
    // already stored.
    const std::uint32_t expected[] = {3, 1, 2, 0, 7};
    for (ParamId i = 0; i < 5; ++i)
        EXPECT_EQ(NVM_paramGetValue(static_cast<ParamId>(kVersionFirst + i)), expected[i]) << i;

    // Counted only while counting; 30 of them reach the count.
    EXPECT_EQ(CAN_TPMSampleCountReached(), 0);
    // Starts the count from zero, so the three version frames received above do not help to reach
    // 30. The sensor's state has not been switched on here, and the frames still count.
    start_stop_tpm_sample_count(1, 0);
    for (int i = 0; i < 29; ++i)
        rx(0x500, {3, 1, 2, 0, 7});
    EXPECT_EQ(CAN_TPMSampleCountReached(), 0);
    rx(0x500, {3, 1, 2, 0, 7});
    EXPECT_EQ(CAN_TPMSampleCountReached(), 1);
    // Starting again drops the reached state along with the count.
    start_stop_tpm_sample_count(1, 0);
    EXPECT_EQ(CAN_TPMSampleCountReached(), 0);
}

TEST_F(OqsMessages, TheFirmwareReadyMessageGoesToTheTransferOnlyWhileItWaits)
{
    rx(0x500, {OQS_VERSION_FIRMWARE_READY, 0, 0, 0, 0});
    EXPECT_TRUE(g_calls.forwarded.empty());
    CAN_OQSFwForwardSet(1);
    rx(0x500, {3, 0, 0, 0, 0});
    rx(0x500, {OQS_VERSION_FIRMWARE_READY, 1, 2, 3, 4});
    // A single entry shows that the ordinary version frame sent while the transfer waited was not
    // forwarded, nor was the ready message sent before it. The marker byte is passed on with the
    // other four.
    EXPECT_EQ(g_calls.forwarded, (std::vector<Bytes>{{OQS_VERSION_FIRMWARE_READY, 1, 2, 3, 4}}));
}

TEST_F(OqsMessages, TheIdentificationIsStoredOnce)
{
    rx(0x510, {0x4F, 0x51, 0x53, 1, 2, 3, 4, 5});
    rx(0x510, {9, 9, 9, 9, 9, 9, 9, 9});
    // A type frame is no identification.
    rx(0x510, {0xFF, 4, 0, 0, 0, 0, 0, 0});
    // The first frame fills eight consecutive parameters, 734 to 741. Both later frames use the
    // same id, and the 0xFF in front is what tells the type frame apart.
    const std::uint32_t expected[] = {0x4F, 0x51, 0x53, 1, 2, 3, 4, 5};
    for (ParamId i = 0; i < 8; ++i)
        EXPECT_EQ(NVM_paramGetValue(static_cast<ParamId>(kIdFirst + i)), expected[i]) << i;
}

// ---------------------------------------------------------------------------
// The oil-type list

TEST_F(OqsMessages, NamesArriveInArrivalOrderAndAreStoredSortedOnceEach)
{
    // Kept so that the test can show the stored names untouched until the list is closed.
    const std::string factory = stored_name(kNamesFirst);
    rx(0x530, name_frame("OZ"));
    rx(0x530, name_frame("OB"));
    rx(0x530, name_frame("OZ"));
    rx(0x530, name_frame("OA"));
    // Type frames: the first is remembered and the sensor asked for the one
    // before it; another then; the first again closes the list.
    rx(0x510, {0xFF, 2, 0, 0, 0, 0, 0, 0});
    rx(0x530, {0xFF, 3, 0, 0, 0, 0, 0, 0});
    // Two type frames have come in, one on each id, yet they lead to a single request.
    EXPECT_EQ(take_requests(), std::vector<std::uint8_t>{OQS_REQUEST_PREVIOUS});
    EXPECT_EQ(CAN_OQSOilTypeListReady(), 0);
    rx(0x530, {0xFF, 2, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(take_requests(), std::vector<std::uint8_t>{OQS_REQUEST_PREVIOUS});
    EXPECT_EQ(stored_name(kNamesFirst), factory);
    rx(0x530, {0xFF, 3, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(CAN_OQSOilTypeListReady(), 1);
    EXPECT_TRUE(take_requests().empty());
    // Counts the type frames on 0x530, which carried 3, 2 and 3. The one on 0x510 and the four
    // name frames are not included.
    EXPECT_EQ(CAN_OQSOilTypeMsgCountGet(), 3);
    EXPECT_EQ(stored_name(kNamesFirst), "OA");
    EXPECT_EQ(stored_name(kNamesFirst + 1), "OB");
    EXPECT_EQ(stored_name(kNamesFirst + 2), "OZ");
    EXPECT_EQ(stored_name(kNamesFirst + 3), "");
    // Type 2 came in the 0x510 frame; the types that pass by on 0x530 during the round do not
    // replace it.
    EXPECT_EQ(NVM_paramGetValue(OQS_OIL_TYPE), 2u);
    // Names after the list is complete change nothing.
    rx(0x530, name_frame("OC"));
    EXPECT_EQ(stored_name(kNamesFirst + 3), "");
}

TEST_F(OqsMessages, TheListIsCollectedFromASensorThatAnswersTheRequests)
{
    SensorModel sensor{{"OPALM", "OCANOLA", "OBEEF", "OSUN", "OPEANUT", "OCORN", "OSOY"}, 5};
    rx(0x510, {0xFF, 5, 0, 0, 0, 0, 0, 0});
    // The clock's poll starts it; every request is answered.
    sensor.answer(OQS_REQUEST_PREVIOUS);
    // From 5 the first answer steps to 4, and the round goes 3, 2, 1, 7, 6, 5 and 4 again. The
    // limit of 50 passes ends the test with a failure instead of a hang if the list never closes.
    for (int i = 0; i < 50 && CAN_OQSOilTypeListReady() == 0; ++i)
        for (std::uint8_t r : take_requests())
            sensor.answer(r);
    ASSERT_EQ(CAN_OQSOilTypeListReady(), 1);
    std::vector<std::string> sorted = sensor.names;
    std::sort(sorted.begin(), sorted.end());
    for (std::size_t i = 0; i < OQS_OIL_TYPES; ++i)
        EXPECT_EQ(stored_name(static_cast<ParamId>(kNamesFirst + i)), i < sorted.size() ? sorted[i] : "") << i;
    // Still the type from the 0x510 frame, although the round has left the sensor's cursor at 4.
    EXPECT_EQ(NVM_paramGetValue(OQS_OIL_TYPE), 5u);
    // Once round and back to the first type it answered.
    EXPECT_EQ(CAN_OQSOilTypeMsgCountGet(), sensor.names.size() + 1);

    // The oil-type screen's choice: stepped there, and set there once.
    for (std::uint8_t chosen : {6, 2}) {
        g_calls.selecting = 1;
        g_calls.chosen = chosen;
        sensor.sets = 0;
        // Discards leftover requests, so the loop below answers those caused by this choice.
        take_requests();
        rx(0x510, {0xFF, 9, 0, 0, 0, 0, 0, 0});  // no longer remembered
        // A type frame showing the present position sets off the stepping. From 4 to 6, and then
        // from 6 to 2, takes at most five steps in either direction, well inside the 20 passes.
        rx(0x530, {0xFF, sensor.cursor, 0, 0, 0, 0, 0, 0});
        for (int i = 0; i < 20; ++i)
            for (std::uint8_t r : take_requests())
                sensor.answer(r);
        EXPECT_EQ(sensor.cursor, chosen);
        EXPECT_EQ(CAN_OQSOilTypeGet(), chosen);
        // sets is zeroed in both rounds, so the 0 for type 2 means that no second set request was
        // sent even though the type was changed again.
        EXPECT_EQ(sensor.sets, chosen == 6 ? 1 : 0) << "set once only";
    }
    // No choosing while the screen's selection is not active.
    g_calls.selecting = 0;
    rx(0x530, {0xFF, 1, 0, 0, 0, 0, 0, 0});
    EXPECT_TRUE(take_requests().empty());
    EXPECT_EQ(NVM_paramGetValue(OQS_OIL_TYPE), 5u);
}

TEST_F(OqsMessages, ASensorThatNeverComesRoundEndsTheListAtTheHundredthMessage)
{
    rx(0x530, name_frame("OONE"));
    // The types run 1, 2, 2, 3, 2, 3 and so on. Type 1 opens the round and never returns, so the
    // list cannot close by coming round.
    for (std::uint8_t i = 0; i < 120; ++i)
        rx(0x530, {0xFF, static_cast<std::uint8_t>(1 + i % 2 + (i > 1 ? 1 : 0)), 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(CAN_OQSOilTypeListReady(), 1);
    // 120 type frames were sent, so the count has stopped at the limit. The name collected before
    // that is still stored.
    EXPECT_EQ(CAN_OQSOilTypeMsgCountGet(), OQS_OIL_TYPE_MESSAGES_MAX);
    EXPECT_EQ(stored_name(kNamesFirst), "OONE");
}

// ---------------------------------------------------------------------------
// The gateway's figures and settings

TEST_F(OqsMessages, OilLifeFiguresByOilQualityKind)
{
    struct Case {
        std::uint8_t kind;
        std::uint16_t tpm;
        bool days;
        bool reading;
    };
    // Kind 2 takes both figures, but 400 is refused as a reading just as it is for samples. Kind 3
    // takes the days alone, and kinds 0 and 1 take neither.
    const Case cases[] = {{0, 120, false, false}, {1, 120, false, false}, {2, 120, true, true},
                          {2, 400, true, false},  {3, 120, true, false}};
    for (const Case& c : cases) {
        NVM_paramSetValue(OQS_ENABLE, c.kind);
        NVM_paramSetValue(kOilLifeDays, 0);
        NVM_paramSetValue(OQS_LAST_TPM, 0);
        // Byte 0 addresses a board as node plus one, bytes 1 and 2 are the reading with the high
        // byte first, and byte 3 is the days.
        rx(0x61, {kNode + 1, static_cast<std::uint8_t>(c.tpm >> 8), static_cast<std::uint8_t>(c.tpm), 17, 0, 0, 0, 0});
        EXPECT_EQ(NVM_paramGetValue(kOilLifeDays), c.days ? 17u : 0u) << int{c.kind};
        EXPECT_EQ(NVM_paramGetValue(OQS_LAST_TPM), c.reading ? c.tpm : 0u) << int{c.kind};
    }
    // All five messages led to an update, also those of which nothing was stored.
    EXPECT_EQ(g_calls.oil_life_updates, 5);
    EXPECT_TRUE(g_calls.notices.empty());
    // For another board: nothing at all.
    rx(0x61, {kNode + 2, 0, 100, 9, 0, 0, 0, 0});
    EXPECT_EQ(g_calls.oil_life_updates, 5);
    // Discard soon: the notice, the pending disposal cleared, a redraw.
    g_calls.badge = 1;
    NVM_paramSetValue(OQS_DISPOSE_PENDING, 1);
    rx(0x61, {kNode + 1, 0, 100, 9, 0, 0, 0, 0});
    EXPECT_EQ(g_calls.notices, Bytes{1});
    EXPECT_EQ(NVM_paramGetValue(OQS_DISPOSE_PENDING), 0u);
    // One redraw in total, so the five messages handled while badge was 0 caused none.
    EXPECT_EQ(g_calls.redraws, 1);
}

TEST_F(OqsMessages, SettingsTheirRequestAndTheSensorReset)
{
    rx(0x14F, {2, 7, 1, 24, 20, 3, 30, 1});
    const ParamId params[] = {OQS_ENABLE,       OQS_OIL_TYPE,
                              OQS_DISPLAY_TYPE, OQS_DISCARD_NOW,
                              OQS_DISCARD_SOON, OQS_DISPOSE_DELAY_TIME_HRS,
                              OQS_DISPOSE_DELAY_TIME_MIN, OQS_ADVANCE_OIL_NOTICE};
    // Byte i of the frame belongs to params[i]. The order of the two arrays is the layout of the
    // message.
    const std::uint32_t values[] = {2, 7, 1, 24, 20, 3, 30, 1};
    for (std::size_t i = 0; i < 8; ++i)
        EXPECT_EQ(NVM_paramGetValue(params[i]), values[i]) << params[i];

    rx(0x15F, {kNode + 2, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_TRUE(sent.frames(0x14F).empty());
    rx(0x15F, {kNode + 1, 0, 0, 0, 0, 0, 0, 0});
    const auto answers = sent.frames(0x14F);
    ASSERT_EQ(answers.size(), 1u);
    // The answer has the same id and layout as the settings message, so a board can store it as it
    // would any settings.
    EXPECT_EQ(CanCapture::bytes(answers[0]), (Bytes{2, 7, 1, 24, 20, 3, 30, 1}));

    rx(0x199, {0});
    EXPECT_EQ(g_calls.installed, 0);
    rx(0x199, {1});
    EXPECT_EQ(g_calls.installed, 1);
    // The settings above left this at 2, so the 1 comes from the reset message.
    EXPECT_EQ(NVM_paramGetValue(OQS_ENABLE), 1u);
    EXPECT_EQ(g_calls.sensor_flag, Bytes{1});
}

}  // namespace
