// The firmware transfer on a hand-driven tick, its frames byte for byte: the
// master's side against answers given by hand, the slave's against the
// master's frames, the observer, every retry and time-out, the sensor's
// variant and the package's 7 MiB chunks.
#include "can/can_dispatch.h"
#include "can/can_link.h"
#include "can/firmware_transfer.h"
#include "can/oqs_messages.h"
#include "can_world.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "params/settings_files.h"
#include "qf/qf_test.h"
#include "testkit/can_capture.h"
#include "testkit/can_rx.h"
#include "testkit/temp_root.h"
#include "upgrade/image_integrity.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

using Frames = std::vector<SentFrame>;

Bytes le16(std::uint16_t v) { return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)}; }
Bytes cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}
std::uint16_t crc_of(const Bytes& b, std::size_t n) { return crc16_compute(b.data(), static_cast<std::uint32_t>(n)); }

Bytes image_of(std::size_t size, std::uint8_t seed = 1)
{
    Bytes b(size);
    for (std::size_t i = 0; i < size; ++i)
        b[i] = static_cast<std::uint8_t>(seed + i * 7 + (i >> 8));
    return b;
}

// The master's frames of one block: header, data, end. `running` is the CRC
// of the image before the block (computed when not given).
Frames block_frames(const Bytes& image, std::uint32_t number, std::optional<std::uint16_t> running = {})
{
    const std::size_t start = (number - 1) * 128;
    const std::size_t len = std::min<std::size_t>(128, image.size() - start);
    const std::uint16_t before = running ? *running : crc_of(image, start);
    const std::uint16_t crc = crc16_update(before, image.data() + start, static_cast<std::uint32_t>(len));
    Frames out{{0x20E, cat({le16(static_cast<std::uint16_t>(number)),
                            {static_cast<std::uint8_t>(len), static_cast<std::uint8_t>((len + 7) / 8)}})}};
    for (std::size_t at = start; at < start + len; at += 8)
        out.push_back({0x20F, Bytes(image.begin() + static_cast<std::ptrdiff_t>(at),
                                    image.begin() + static_cast<std::ptrdiff_t>(std::min(at + 8, start + len)))});
    out.push_back({0x210, cat({le16(static_cast<std::uint16_t>(number)), le16(crc)})});
    return out;
}

// What the object called, in order.
struct Calls {
    std::vector<std::string> log;
    std::array<Bytes, FT_IMAGE_KINDS> images;
    Bytes stored;
    int writes = 0;
    int fum_uploads = 0;
    int fum_copies = 0;
    int bridge = 0;
    int menu_member = 1;
    // Read from the package's second chunk once it is loaded.
    std::size_t chunk_base = 0;
    // Where the image buffer ends: a block written past it is refused.
    std::size_t buffer_end = SIZE_MAX;
};
Calls* g_calls = nullptr;
void note(const std::string& s) { g_calls->log.push_back(s); }

constexpr QEvt kStored{FT_IMAGE_BLOCK_STORED_SIG, 0, 0};
constexpr QEvt kCopied{FT_IMAGE_BLOCK_COPIED_SIG, 0, 0};

const FtServices kTestServices{
    [](std::uint32_t s) { note("state " + std::to_string(s)); },
    [](std::uint8_t p) { note("progress " + std::to_string(p)); },
    [](std::uint8_t t) { note("progress screen " + std::to_string(t)); },
    [](std::uint8_t t) { note("image type " + std::to_string(t)); },
    [](QSignal s) { note("seq " + std::to_string(s)); },
    [](QSignal s) { note("hmi " + std::to_string(s)); },
    [](std::uint8_t t) { return static_cast<std::uint32_t>(g_calls->images[t].size()); },
    [](std::uint8_t) { return std::uint32_t{1024}; },
    [](std::uint8_t* block, ImagePosition at, std::uint32_t n) {
        const Bytes& img = g_calls->images[at.image_type];
        const std::size_t from = g_calls->chunk_base + at.offset;
        if (from + n > img.size())
            return false;
        std::copy_n(img.begin() + static_cast<std::ptrdiff_t>(from), n, block);
        QF_publish_(&kStored);
        return true;
    },
    [](const std::uint8_t* block, ImagePosition at, std::uint32_t n) {
        if (std::size_t{at.offset} + n > g_calls->buffer_end)
            return false;
        Bytes& s = g_calls->stored;
        const std::size_t end = g_calls->chunk_base + at.offset + n;
        if (s.size() < end)
            s.resize(end);
        std::copy_n(block, n, s.begin() + static_cast<std::ptrdiff_t>(g_calls->chunk_base + at.offset));
        ++g_calls->writes;
        QF_publish_(&kCopied);
        return true;
    },
    [] {
        ++g_calls->fum_uploads;
        g_calls->chunk_base += FT_CHUNK_BYTES;
        return 0;
    },
    [] {
        ++g_calls->fum_copies;
        g_calls->chunk_base += FT_CHUNK_BYTES;
        return 1;
    },
    [] { note("package receive start"); },
    [] { return g_calls->bridge; },
    [] { return g_calls->menu_member; },
    [] { return std::uint32_t{0}; },
    [] { return std::uint8_t{0}; },
    [] { return std::uint8_t{0}; },
    [] { note("periodic stop"); },
    [] { note("boards stop"); },
    [] { note("mute"); },
    [] { note("errors off"); },
    [] { note("menu origin"); },
    [] { note("upgrade flag"); },
    [](std::uint8_t t, std::uint32_t n) { note("image taken " + std::to_string(t) + " " + std::to_string(n)); },
};

// Records the published transfer results.
class ResultProbe : public QActive {
public:
    ResultProbe() : QActive(&ResultProbe::initial) {}
    std::vector<std::pair<int, int>> results;

private:
    QState initial(QEvt const*)
    {
        subscribe(FT_RESULT_SIG);
        return tran(&ResultProbe::on);
    }
    QState on(QEvt const* e)
    {
        if (e->sig == FT_RESULT_SIG) {
            const auto* r = static_cast<const FtResultEvent*>(e);
            results.emplace_back(r->image_type, r->result);
            return handled();
        }
        return super(&ResultProbe::top);
    }
};

// Everything one board's transfer needs, for one run.
struct Rig {
    void boot(std::uint8_t node)
    {
        nvm_reset_memory();
        NVM_paramSetValue(UI_NODE_ID, node);
        CAN_firmwareUpdateSet(0);
        CAN_OQSFwForwardSet(0);
        g_calls = &calls;
        FT_setServices(&kTestServices);
        FT_init();
        fw.start(probe, 10, 16);
        fw.start(*FT_getAO(), 26, 60);
        fw.settle();
    }
    ~Rig()
    {
        FT_reset();
        FT_setServices(nullptr);
        CAN_firmwareUpdateSet(0);
        CAN_OQSFwForwardSet(0);
        g_calls = nullptr;
        nvm_reset_memory();
    }

    void receive(std::uint32_t id, const Bytes& data)
    {
        EXPECT_TRUE(CAN_RxDispatch(rx_frame(id, data))) << std::hex << id;
        fw.settle();
    }
    void receive(const Frames& frames)
    {
        for (const SentFrame& s : frames)
            receive(s.id, s.bytes);
    }
    Frames frames() const { return sent.sent_frames(); }
    std::size_t count(std::uint32_t id) const { return sent.frames(id).size(); }
    bool logged(const std::string& s) const
    {
        return std::find(calls.log.begin(), calls.log.end(), s) != calls.log.end();
    }
    // As a slave, this board takes an image of one block (kind 10, 100
    // bytes) up to its image end, which the image's CRC makes.
    Bytes take_image_blocks()
    {
        Bytes img = image_of(100);
        receive(0x200, {0xF0, 0xCA});
        receive(0x207, {1, 0, 100, 0, 0, 0});
        receive(block_frames(img, 1));
        return img;
    }
    static Bytes image_end(const Bytes& img) { return le16(crc_of(img, img.size())); }
    // The same image whole.
    void take_whole_image() { receive(0x217, image_end(take_image_blocks())); }
    // The master asks for the mask and one board answers the initiation.
    void start_master(std::uint16_t mask, bool answer = true)
    {
        FT_startRequest(mask);
        fw.settle();
        if (answer)
            receive(0x202, {0xF0, 0xF0, 0, 2, 0, 255});
        fw.tick(400);
    }

    TempRoot root;
    CanWorld w;
    Calls calls;
    qf_test::Deterministic fw;
    ResultProbe probe;
    CanCapture sent;
};

class FtTest : public ::testing::Test, public Rig {};

// ---------------------------------------------------------------------------
// Master

TEST_F(FtTest, TheMasterSendsAnImageWhoseLastBlockAndLastFrameAreShort)
{
    boot(0);
    const Bytes img = image_of(141);  // 128 + 13: frames of 8 and 5 in block 2
    calls.images[10] = img;
    FT_startRequest(1u << 10);
    fw.settle();
    EXPECT_EQ(frames(), (Frames{{0x200, {0xF0, 0xCA}}}));
    EXPECT_EQ(CAN_firmwareUpdateGet(), 1);
    receive(0x202, {0xF0, 0xF0, 0, 2, 0, 255});
    fw.tick(399);
    EXPECT_EQ(count(0x207), 0u) << "the responses are counted for 4 s";
    fw.tick(1);

    Frames expected{{0x200, {0xF0, 0xCA}}, {0x207, {2, 0, 141, 0, 0, 0}}};
    EXPECT_EQ(frames(), expected);
    receive(0x209, {0xF0, 7, 2});
    Frames b1 = block_frames(img, 1);
    expected.insert(expected.end(), b1.begin(), b1.end());
    EXPECT_EQ(frames(), expected);
    receive(0x212, {0xF0, 1, 0, 0, 0});
    expected.push_back({0x21F, {90}});
    Frames b2 = block_frames(img, 2);
    expected.insert(expected.end(), b2.begin(), b2.end());
    EXPECT_EQ(frames(), expected);
    ASSERT_EQ(b2.size(), 4u);
    EXPECT_EQ(b2[2].bytes.size(), 5u);
    receive(0x212, {0xF0, 2, 0, 0, 0});
    expected.push_back({0x21F, {100}});
    expected.push_back({0x217, le16(crc_of(img, img.size()))});
    EXPECT_EQ(frames(), expected);
    receive(0x219, {0xF0, 23, 2});
    expected.push_back({0x21E, {1}});
    EXPECT_EQ(frames(), expected);
    EXPECT_EQ(CAN_firmwareUpdateGet(), 0);
    EXPECT_EQ(probe.results, (std::vector<std::pair<int, int>>{{10, 0}}));
    EXPECT_TRUE(logged("seq 754"));
    EXPECT_TRUE(logged("image type 10"));
    const std::vector<std::string> initiation{"periodic stop", "boards stop", "mute", "errors off",
                                              "progress screen 10", "state 5"};
    EXPECT_TRUE(std::search(calls.log.begin(), calls.log.end(), initiation.begin(), initiation.end()) !=
                calls.log.end());
}

TEST_F(FtTest, TheMasterSendsTheSelectedImagesInItsOrderAndSkipsOneNobodyAnswers)
{
    boot(0);
    calls.images[1] = image_of(10);
    calls.images[10] = image_of(10);
    calls.images[9] = image_of(10);
    start_master((1u << 1) | (1u << 10) | (1u << 9), false);
    // Nobody takes image 9 (first in the order): on to 10.
    const Frames f = frames();
    ASSERT_GE(f.size(), 2u);
    EXPECT_EQ(f[0], (SentFrame{0x200, {0xF0, 0xC9}}));
    EXPECT_EQ(f[1], (SentFrame{0x200, {0xF0, 0xCA}}));
    fw.tick(400);
    EXPECT_EQ(frames().back(), (SentFrame{0x200, {0xF0, 0xC1}}));
    fw.tick(400);
    EXPECT_EQ(frames().back(), (SentFrame{0x21E, {1}}));
    EXPECT_EQ(probe.results, (std::vector<std::pair<int, int>>{{1, 0}}));
}

TEST(FtRetries, MasterRetriesAndTimeOutsEndInTheReportedFailure)
{
    struct Case {
        const char* what;
        std::uint8_t type;
        std::function<void(Rig&)> drive;
        std::uint32_t repeated_id;
        std::size_t sends;
    };
    const Case cases[] = {
        {"no start acknowledgement: the start repeated every 60 s, four times", 10,
         [](Rig& t) { t.fw.tick(5 * 6000); }, 0x207, 5},
        {"no block acknowledgement: the block end repeated every 5 s, four times", 10,
         [](Rig& t) {
             t.receive(0x209, {0xF0, 7, 2});
             t.fw.tick(5 * 500);
         },
         0x210, 5},
        {"a block refused every time: sent four times, then over", 10,
         [](Rig& t) {
             t.receive(0x209, {0xF0, 7, 2});
             for (int i = 0; i < 4; ++i)
                 t.receive(0x212, {0xF1, 1, 0, 0, 0});
         },
         0x20E, 4},
        {"a block acknowledged with another number is refused too", 10,
         [](Rig& t) {
             t.receive(0x209, {0xF0, 7, 2});
             for (int i = 0; i < 4; ++i)
                 t.receive(0x212, {0xF0, 7, 0, 0, 0});
         },
         0x20E, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig r;
        r.boot(0);
        r.calls.images[c.type] = image_of(200);
        r.start_master(static_cast<std::uint16_t>(1u << c.type));
        c.drive(r);
        EXPECT_EQ(r.count(c.repeated_id), c.sends);
        EXPECT_TRUE(r.logged("seq 761"));
        EXPECT_EQ(r.probe.results, (std::vector<std::pair<int, int>>{{c.type, 1}}));
        EXPECT_EQ(CAN_firmwareUpdateGet(), 1);
        r.fw.tick(300);
        EXPECT_EQ(CAN_firmwareUpdateGet(), 0) << "cleared on the way back to IDLE";
        // Idle again: a new request starts afresh.
        r.sent.clear();
        FT_startRequest(static_cast<std::uint16_t>(1u << c.type));
        r.fw.settle();
        EXPECT_EQ(r.frames(), (Frames{{0x200, {0xF0, static_cast<std::uint8_t>(0xC0 | c.type)}}}));
    }
}

TEST_F(FtTest, NoAnswerToTheFilterBoardsInitiationFailsTheTransferAfterFiveSeconds)
{
    boot(0);
    calls.images[3] = image_of(50);
    calls.images[11] = image_of(50);
    start_master((1u << 3) | (1u << 11), false);
    EXPECT_EQ(frames(), (Frames{{0x200, {0xF0, 0xC3}}}));
    EXPECT_TRUE(logged("seq 761"));
    EXPECT_TRUE(probe.results.empty());
    fw.tick(100);
    EXPECT_EQ(probe.results, (std::vector<std::pair<int, int>>{{3, 1}}));
    EXPECT_EQ(count(0x200), 1u) << "the IO board's image is never offered";
}

TEST_F(FtTest, AFilterBoardThatRefusesWithCodeOneShowsItsOwnFailure)
{
    boot(0);
    calls.images[3] = image_of(50);
    FT_startRequest(1u << 3);
    fw.settle();
    receive(0x400, {0xF0});
    fw.tick(400);
    receive(0x401, {0xF0});
    for (int i = 0; i < 4; ++i)
        receive(0x402, {0xF1, 1});
    EXPECT_TRUE(logged("state 33"));
    EXPECT_FALSE(logged("seq 761"));
    EXPECT_EQ(probe.results, (std::vector<std::pair<int, int>>{{3, 1}}));
}

TEST_F(FtTest, AnEndNackFailsTheTransferWithTheGatewayNotice)
{
    boot(0);
    calls.images[10] = image_of(8);
    start_master(1u << 10);
    receive(0x209, {0xF0, 7, 2});
    receive(0x212, {0xF0, 1, 0, 0, 0});
    receive(0x219, {0xF1, 23, 2});
    EXPECT_EQ(sent.frames(0x156).size(), 1u);
    EXPECT_EQ(CanCapture::bytes(sent.frames(0x156)[0]), (Bytes{1, 9, 6}));
    EXPECT_TRUE(logged("state 24"));
    EXPECT_EQ(probe.results, (std::vector<std::pair<int, int>>{{10, 1}}));
}

TEST_F(FtTest, ThePackageTravelsInSevenMebibyteChunksNumberedFromOneEach)
{
    boot(0);
    calls.images[12] = image_of(FT_CHUNK_BYTES + 300);
    start_master(1u << 12);
    receive(0x209, {0xF0, 7, 2});
    std::uint32_t n = 1;
    for (std::uint32_t b = 0; b < FT_CHUNK_BLOCKS + 3; ++b) {
        receive(0x212, cat({{0xF0}, le16(static_cast<std::uint16_t>(n)), {0, 0}}));
        n = n == FT_CHUNK_BLOCKS ? 1 : n + 1;
    }
    EXPECT_EQ(calls.fum_uploads, 1);
    const auto headers = sent.frames(0x20E);
    ASSERT_EQ(headers.size(), FT_CHUNK_BLOCKS + 3);
    EXPECT_EQ(CanCapture::bytes(headers[FT_CHUNK_BLOCKS - 1]), (Bytes{0x00, 0xE0, 128, 16}));
    EXPECT_EQ(CanCapture::bytes(headers[FT_CHUNK_BLOCKS]), (Bytes{1, 0, 128, 16}));
    EXPECT_EQ(CanCapture::bytes(headers.back()), (Bytes{3, 0, 44, 6}));
    const Bytes& img = calls.images[12];
    EXPECT_EQ(CanCapture::bytes(sent.frames(0x217).at(0)), le16(crc_of(img, img.size())));
}

// ---------------------------------------------------------------------------
// Slave

TEST_F(FtTest, TheSlaveStoresAnImageByteForByteAndAnswersEveryStep)
{
    boot(1);
    const Bytes img = image_of(141);
    receive(0x200, {0xF0, 0xCA});
    EXPECT_EQ(CAN_firmwareUpdateGet(), 1);
    receive(0x207, {2, 0, 141, 0, 0, 0});
    receive(block_frames(img, 1));
    receive(block_frames(img, 2));
    receive(0x217, le16(crc_of(img, img.size())));
    EXPECT_EQ(frames(), (Frames{{0x202, {0xF0, 0xF0, 0, 2, 0, 255}},
                                {0x209, {0xF0, 7, 2}},
                                {0x21F, {90}},
                                {0x212, {0xF0, 1, 0, 0, 0}},
                                {0x21F, {100}},
                                {0x212, {0xF0, 2, 0, 0, 0}},
                                {0x219, {0xF0, 23, 2}}}));
    EXPECT_EQ(calls.stored, img);
    EXPECT_EQ(probe.results, (std::vector<std::pair<int, int>>{{10, 0}}));
    EXPECT_EQ(FT_imageSizeGet(10), 141u);
    EXPECT_EQ(FT_imageReadyGet(nullptr, 10), 1);
    EXPECT_EQ(FT_imageReadyGet(nullptr, 13), 0);
    EXPECT_TRUE(logged("image taken 10 141"));

    // Main-table frames are dropped until the all-images end.
    CanRxFrame main;
    main.id = 0x600;
    main.dlc = 1;
    EXPECT_FALSE(CAN_RxDispatch(main));
    receive(0x21E, {1});
    EXPECT_EQ(CAN_firmwareUpdateGet(), 0);
    EXPECT_TRUE(CAN_RxDispatch(main));
    EXPECT_TRUE(logged("seq 755"));
}

// A peer that answers within the send, before the link's 332 for the frame
// reaches the object: what a quick peer does to a board under load.
std::function<void(const CanMsg&)> g_quick_peer;
CanSendObserver g_chained = nullptr;

void quick_peer(const CanMsg& m)
{
    if (g_chained != nullptr) g_chained(m);
    if (g_quick_peer) g_quick_peer(m);
}

void dispatch_now(std::uint32_t id, const Bytes& data)
{
    EXPECT_TRUE(CAN_RxDispatch(rx_frame(id, data))) << std::hex << id;
}

class FtQuickPeerTest : public FtTest {
protected:
    void SetUp() override { g_chained = CAN_SendObserverSet(&quick_peer); }
    void TearDown() override
    {
        CAN_SendObserverSet(g_chained);
        g_quick_peer = nullptr;
    }
};

TEST_F(FtQuickPeerTest, AMasterTakesAnswersThatComeBeforeItsOwnFramesTxOk)
{
    boot(0);
    const Bytes img = image_of(141);
    calls.images[10] = img;
    g_quick_peer = [](const CanMsg& m) {
        if (m.id == 0x200) dispatch_now(0x202, {0xF0, 0xF0, 0, 2, 0, 255});
        if (m.id == 0x207) dispatch_now(0x209, {0xF0, 7, 2});
        if (m.id == 0x210) dispatch_now(0x212, {0xF0, m.data[0], m.data[1], 0, 0});
        if (m.id == 0x217) dispatch_now(0x219, {0xF0, 23, 2});
    };
    FT_startRequest(1u << 10);
    fw.settle();
    fw.tick(400);
    EXPECT_EQ(count(0x207), 1u) << "the start acknowledgement was counted";
    EXPECT_EQ(count(0x20E), 2u) << "each block once";
    EXPECT_EQ(count(0x21E), 1u);
    EXPECT_EQ(probe.results, (std::vector<std::pair<int, int>>{{10, 0}}));
}

// A block the slave's buffer does not take is answered bad, however sound
// its frames, and the image never counts as whole: each case gives the
// buffer's end and the answers to blocks 1 and 2 and to the image end.
TEST(FtSlaveBuffer, ASlaveAnswersBadABlockItsBufferDoesNotTake)
{
    struct Case {
        std::size_t buffer_end;
        std::uint8_t block1, block2, image_end;
    };
    const Case cases[] = {
        {SIZE_MAX, 0xF0, 0xF0, 0xF0},
        {141, 0xF0, 0xF0, 0xF0},
        {140, 0xF0, 0xF1, 0xF1},
        {100, 0xF1, 0xF1, 0xF1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.buffer_end);
        Rig r;
        r.boot(1);
        r.calls.buffer_end = c.buffer_end;
        const Bytes img = image_of(141);
        r.receive(0x200, {0xF0, 0xCA});
        r.receive(0x207, {2, 0, 141, 0, 0, 0});
        r.receive(block_frames(img, 1));
        r.receive(block_frames(img, 2, crc_of(img, 128)));
        r.receive(0x217, le16(crc_of(img, img.size())));
        const auto acks = r.sent.payloads(0x212);
        ASSERT_EQ(acks.size(), 2u);
        EXPECT_EQ(acks[0][0], c.block1);
        EXPECT_EQ(acks[1][0], c.block2);
        const auto ends = r.sent.payloads(0x219);
        ASSERT_EQ(ends.size(), 1u);
        EXPECT_EQ(ends[0][0], c.image_end);
        if (c.image_end == 0xF0) {
            EXPECT_EQ(r.calls.stored, img);
        }
    }
}

TEST_F(FtQuickPeerTest, ASlaveTakesTheMastersFramesThatComeBeforeItsOwnAnswersTxOk)
{
    boot(1);
    const Bytes img = image_of(141);
    g_quick_peer = [&img](const CanMsg& m) {
        const auto send_all = [](const Frames& frames) {
            for (const SentFrame& s : frames) dispatch_now(s.id, s.bytes);
        };
        if (m.id == 0x202) dispatch_now(0x207, {2, 0, 141, 0, 0, 0});
        if (m.id == 0x209) send_all(block_frames(img, 1));
        if (m.id == 0x212 && m.data[1] == 1) send_all(block_frames(img, 2));
        if (m.id == 0x212 && m.data[1] == 2) dispatch_now(0x217, le16(crc_of(img, img.size())));
    };
    receive(0x200, {0xF0, 0xCA});
    fw.settle();
    EXPECT_EQ(calls.stored, img);
    EXPECT_EQ(count(0x212), 2u) << "each block answered once";
    EXPECT_EQ(sent.frames(0x219).size(), 1u) << ::testing::PrintToString(frames());
    EXPECT_EQ(probe.results, (std::vector<std::pair<int, int>>{{10, 0}}));
}

// The master's all-images end answers the slave's end acknowledgement and
// can come in before the link's 332 for it, when the slave's thread loses the
// processor between the send and the 332: it is kept for the idle state.
TEST_F(FtTest, AnAllImagesEndBeforeTheEndAcknowledgementsTxOkIsTakenAfterIt)
{
    boot(1);
    EXPECT_TRUE(CAN_RxDispatch(rx_frame(0x217, image_end(take_image_blocks()))));
    while (count(0x219) == 0 && fw.dispatchOne()) {
    }
    ASSERT_EQ(count(0x219), 1u) << "the end acknowledgement, its 332 still queued";
    auto* end = qf::new_event<CanMsgEvent>(FT_FW_ALL_IMAGES_END_SIG);
    end->frame = rx_frame(0x21E, {1});
    CAN_firmwareUpdateSet(0);
    QACTIVE_POST_LIFO(FT_getAO(), end);
    fw.settle();
    EXPECT_TRUE(logged("image taken 10 100"));
    EXPECT_TRUE(logged("seq 755")) << ::testing::PrintToString(calls.log);
}

TEST(FtSlaveChecks, TheSlaveRefusesWhatFailsItsChecksAndAcknowledgesDuplicatesWithoutStoring)
{
    const Bytes img = image_of(256);
    const Frames good = block_frames(img, 1);
    auto with = [&](std::size_t i, const SentFrame& s) {
        Frames f = good;
        f[i] = s;
        return f;
    };
    Frames short_count = good;
    short_count.erase(short_count.begin() + 3);
    struct Case {
        const char* what;
        Frames block;
    };
    const Case cases[] = {
        {"a frame missing", short_count},
        {"a wrong number in the end", with(17, {0x210, cat({le16(2), le16(crc_of(img, 128))})})},
        {"a wrong CRC", with(17, {0x210, cat({le16(1), le16(crc_of(img, 128) ^ 1)})})},
        {"a wrong frame count in the header", with(0, {0x20E, {1, 0, 128, 15}})},
        {"more than the announced size", with(0, {0x20E, {1, 0, 128, 16}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig r;
        r.boot(1);
        r.receive(0x200, {0xF0, 0xCA});
        const std::uint32_t announced = std::string(c.what).starts_with("more") ? 100 : 256;
        r.receive(0x207, cat({le16(2), {static_cast<std::uint8_t>(announced), static_cast<std::uint8_t>(announced >> 8), 0, 0}}));
        r.sent.clear();
        r.receive(c.block);
        EXPECT_EQ(r.frames().back(), (SentFrame{0x212, {0xF1, 1, 0, 0, 0}}));
        EXPECT_EQ(r.calls.writes, 0);
    }

    // The good block, then the same again: acknowledged, stored once.
    Rig r;
    r.boot(1);
    r.receive(0x200, {0xF0, 0xCA});
    r.receive(0x207, {2, 0, 0, 1, 0, 0});
    r.receive(good);
    r.receive(good);
    EXPECT_EQ(r.calls.writes, 1);
    EXPECT_EQ(r.sent.frames(0x212).size(), 2u);
    EXPECT_EQ(CanCapture::bytes(r.sent.frames(0x212)[1]), (Bytes{0xF0, 1, 0, 0, 0}));
    r.receive(block_frames(img, 2));
    r.receive(0x217, le16(crc_of(img, img.size())));
    EXPECT_EQ(r.calls.stored, img);
    EXPECT_EQ(r.frames().back(), (SentFrame{0x219, {0xF0, 23, 2}}));
}

TEST_F(FtTest, DataBeforeAHeaderCutsTheWaitToOneHundredMilliseconds)
{
    boot(1);
    const Bytes img = image_of(256);
    receive(0x200, {0xF0, 0xCA});
    receive(0x207, {2, 0, 0, 1, 0, 0});
    receive(block_frames(img, 1));
    sent.clear();
    receive(0x20F, {1, 2, 3, 4, 5, 6, 7, 8});
    fw.tick(9);
    EXPECT_TRUE(frames().empty());
    fw.tick(1);
    EXPECT_EQ(frames(), (Frames{{0x212, {0xF1, 1, 0, 0, 0}}})) << "a headerless block is bad";
    // The header then makes the block good.
    receive(block_frames(img, 2));
    EXPECT_EQ(frames().back(), (SentFrame{0x212, {0xF0, 2, 0, 0, 0}}));
}

TEST_F(FtTest, ASizeBeyondTheBufferIsRefusedAtTheStart)
{
    boot(1);
    receive(0x200, {0xF0, 0xC1});
    receive(0x207, {9, 0, 0x01, 0x04, 0, 0});  // 1025 bytes, buffer 1024
    EXPECT_EQ(frames().back(), (SentFrame{0x209, {0xF1, 7, 2}}));
    EXPECT_EQ(FT_imageReadyGet(nullptr, 1), 0);
    fw.tick(500);
    EXPECT_TRUE(logged("seq 760"));
    EXPECT_EQ(probe.results, (std::vector<std::pair<int, int>>{{1, 1}}));
    fw.tick(300);
    EXPECT_EQ(CAN_firmwareUpdateGet(), 0);
}

// The transfer's frames are matched on their id alone: one shorter than the
// fields its receiver reads is dropped, and the step waits for it whole.
TEST_F(FtTest, ASlaveDropsTheMastersFramesCutShort)
{
    boot(1);
    const Bytes img = image_of(100);
    receive(0x200, {0xF0, 0xCA});
    receive(0x207, {1, 0, 100, 0, 0});
    EXPECT_EQ(count(0x209), 0u) << "a start command without its size's last byte";
    receive(0x207, {1, 0, 100, 0, 0, 0});
    EXPECT_EQ(frames().back(), (SentFrame{0x209, {0xF0, 7, 2}}));

    Frames cut_header = block_frames(img, 1);
    cut_header.front().bytes.pop_back();
    receive(cut_header);
    EXPECT_EQ(count(0x212), 0u) << "a block whose header was cut is waited for";
    receive(block_frames(img, 1));
    EXPECT_EQ(frames().back(), (SentFrame{0x212, {0xF0, 1, 0, 0, 0}}));

    receive(0x217, {image_end(img)[0]});
    EXPECT_EQ(count(0x219), 0u) << "an image end without its CRC's second byte";
    receive(0x217, image_end(img));
    EXPECT_EQ(frames().back(), (SentFrame{0x219, {0xF0, 23, 2}}));
    EXPECT_EQ(calls.stored, img);
}

// An answer without its status byte is no answer: each case gives the
// answers to the initiation and to the start, and how many answers to the
// start the first block waits for.
TEST(FtMasterAnswers, AMasterCountsNoEmptyAnswer)
{
    const Bytes response{0xF0, 0xF0, 0, 2, 0, 255};
    const Bytes ack{0xF0, 7, 2};
    struct Case {
        const char* name;
        std::vector<Bytes> responses, acks;
        std::size_t acks_before_the_block;
    };
    const Case cases[] = {
        {"an empty answer to the start", {response}, {{}, ack}, 2},
        {"an empty answer to the initiation", {{}, response}, {ack, ack}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.boot(0);
        rig.calls.images[10] = image_of(100);
        FT_startRequest(1u << 10);
        rig.fw.settle();
        for (const Bytes& r : c.responses)
            rig.receive(0x202, r);
        rig.fw.tick(400);
        ASSERT_EQ(rig.count(0x207), 1u);
        for (std::size_t i = 0; i < c.acks.size(); ++i) {
            rig.receive(0x209, c.acks[i]);
            EXPECT_EQ(rig.count(0x20E), i + 1 < c.acks_before_the_block ? 0u : 1u) << "after answer " << i + 1;
        }
    }
}

TEST_F(FtTest, ASlaveWithoutTheImageEndFailsInsteadOfWaitingAnHour)
{
    boot(1);
    const Bytes img = image_of(100);
    receive(0x200, {0xF0, 0xCA});
    receive(0x207, {1, 0, 100, 0, 0, 0});
    receive(block_frames(img, 1));
    fw.tick(500);
    EXPECT_TRUE(logged("seq 760"));
    EXPECT_EQ(probe.results, (std::vector<std::pair<int, int>>{{10, 1}}));
    fw.tick(300);
    EXPECT_EQ(CAN_firmwareUpdateGet(), 0);
}

// A master gone in the middle of an image: the slave answers each silent
// block wait bad, as the master repeats a block after one; after 30 s
// without one frame it gives the master up, instead of keeping the main
// messages held until the transfer's hour is over.
TEST_F(FtTest, ASlaveWhoseMasterFallsSilentInTheMiddleOfAnImageGivesItUpAfterThirtySeconds)
{
    boot(1);
    const Bytes img = image_of(1000);
    receive(0x200, {0xF0, 0xCA});
    receive(0x207, {8, 0, 0xE8, 0x03, 0, 0});
    receive(block_frames(img, 1));
    const std::size_t acks = count(0x212);
    // A slow master: silent for two block waits, then block 2 comes.
    fw.tick(2 * 200);
    EXPECT_EQ(count(0x212), acks + 2);
    receive(block_frames(img, 2));
    EXPECT_EQ(frames().back(), (SentFrame{0x212, {0xF0, 2, 0, 0, 0}}));
    // Then nothing more: fourteen more waits answered bad, the fifteenth ends it.
    for (int wait = 1; wait < FT_SLAVE_SILENT_BLOCKS; ++wait)
        fw.tick(200);
    EXPECT_TRUE(probe.results.empty());
    EXPECT_EQ(CAN_firmwareUpdateGet(), 1);
    fw.tick(200);
    EXPECT_TRUE(logged("seq 760"));
    EXPECT_EQ(probe.results, (std::vector<std::pair<int, int>>{{10, 1}}));
    fw.tick(300);
    EXPECT_EQ(CAN_firmwareUpdateGet(), 0);
}

TEST_F(FtTest, TheHourLimitEndsInErrorWithTheUsualReports)
{
    boot(1);
    receive(0x200, {0xF0, 0xCA});
    receive(0x207, {1, 0, 100, 0, 0, 0});
    // A master that keeps repeating its start command keeps the slave waiting.
    for (int s = 0; s < 60 * 60 / 4 - 1; ++s) {
        fw.tick(400);
        receive(0x207, {1, 0, 100, 0, 0, 0});
    }
    EXPECT_TRUE(probe.results.empty());
    fw.tick(400);
    EXPECT_TRUE(logged("seq 760"));
    EXPECT_EQ(probe.results, (std::vector<std::pair<int, int>>{{10, 1}}));
    fw.tick(300);
    EXPECT_EQ(CAN_firmwareUpdateGet(), 0);
}

TEST_F(FtTest, TheSlaveTakesThePackageAcrossAChunkBoundary)
{
    boot(1);
    const Bytes img = image_of(FT_CHUNK_BYTES + 130);
    receive(0x200, {0xF0, 0xCC});
    const std::uint32_t size = static_cast<std::uint32_t>(img.size());
    const std::uint32_t blocks = (size + 127) / 128;
    receive(0x207, cat({le16(static_cast<std::uint16_t>(blocks)),
                        {static_cast<std::uint8_t>(size), static_cast<std::uint8_t>(size >> 8),
                         static_cast<std::uint8_t>(size >> 16), static_cast<std::uint8_t>(size >> 24)}}));
    EXPECT_TRUE(logged("package receive start"));
    std::uint16_t running = CRC16_INIT;
    for (std::uint32_t b = 1; b <= blocks; ++b) {
        Frames f = block_frames(img, b, running);
        const std::size_t start = (b - 1) * 128;
        running = crc16_update(running, img.data() + start,
                               static_cast<std::uint32_t>(std::min<std::size_t>(128, img.size() - start)));
        if (b > FT_CHUNK_BLOCKS) {
            const auto n = le16(static_cast<std::uint16_t>(b - FT_CHUNK_BLOCKS));
            std::copy(n.begin(), n.end(), f.front().bytes.begin());
            std::copy(n.begin(), n.end(), f.back().bytes.begin());
        }
        receive(f);
    }
    const auto acks = sent.frames(0x212);
    ASSERT_EQ(acks.size(), blocks);
    EXPECT_EQ(CanCapture::bytes(acks[FT_CHUNK_BLOCKS - 1]), (Bytes{0xF0, 0x00, 0xE0, 0, 0}))
        << "the chunk's last block is answered with its own number";
    EXPECT_EQ(CanCapture::bytes(acks.back()), (Bytes{0xF0, 2, 0, 0, 0}));
    EXPECT_EQ(calls.fum_copies, 1);
    receive(0x217, le16(crc_of(img, img.size())));
    EXPECT_EQ(frames().back(), (SentFrame{0x219, {0xF0, 23, 2}}));
    EXPECT_EQ(calls.stored, img);
}

// ---------------------------------------------------------------------------
// Roles, observer, initiation

TEST_F(FtTest, AnInitiationOfAnUnknownKindChangesNothing)
{
    boot(1);
    receive(0x200, {0xF0, 0xCD});
    EXPECT_TRUE(calls.log.empty());
    EXPECT_EQ(CAN_firmwareUpdateGet(), 0);
    EXPECT_TRUE(frames().empty());
    EXPECT_EQ(CAN_Send_FT_Initiation(0, 13), 0);
    EXPECT_TRUE(calls.log.empty());
    EXPECT_TRUE(frames().empty());
    // The data-frame functions refuse what they cannot send.
    const std::uint8_t b[9] = {};
    EXPECT_EQ(CAN_Send_FT_BlockData(nullptr, 1), 0);
    EXPECT_EQ(CAN_Send_FT_BlockData(b, 9), 0);
    EXPECT_EQ(CAN_Send_OQS_BootData(b, 0), 0);
    EXPECT_TRUE(frames().empty());
}

TEST_F(FtTest, TheObserverFollowsTheProgressAndGivesUpAfterThirtySilentSeconds)
{
    boot(1);
    receive(0x200, {0xF0, 0xC3});
    EXPECT_TRUE(frames().empty()) << "the filter board's image is only watched";
    EXPECT_TRUE(logged("upgrade flag"));
    receive(0x21F, {40});
    EXPECT_TRUE(logged("progress 40"));
    fw.tick(100);
    fw.tick(29 * 100);
    EXPECT_FALSE(logged("state 21"));
    fw.tick(100);
    EXPECT_TRUE(logged("state 21"));
    EXPECT_EQ(CAN_firmwareUpdateGet(), 0);
    EXPECT_EQ(FT_fibTransferDoneGet(), 0);

    // Another image watched to its end.
    receive(0x200, {0xF0, 0xC3});
    receive(0x21F, {100});
    fw.tick(100);
    EXPECT_EQ(FT_fibTransferDoneGet(), 1);
    receive(0x200, {0xF0, 0xC5});
    receive(0x21F, {100});
    fw.tick(100);
    EXPECT_EQ(CanCapture::bytes(sent.frames(0x156).at(0)), (Bytes{2, 6, 0}));
}

// A master that sends no progress at all (gone right after its initiation,
// or an initiation that was none): the observer gives up after a minute and
// the board takes every other message again.
TEST_F(FtTest, AnObserverThatNeverHearsProgressGivesUpAfterAMinute)
{
    boot(1);
    receive(0x200, {0xF0, 0xC3});
    EXPECT_EQ(CAN_firmwareUpdateGet(), 1);
    fw.tick(59 * 100);
    EXPECT_FALSE(logged("state 21"));
    EXPECT_EQ(CAN_firmwareUpdateGet(), 1) << "still watching";
    fw.tick(100);
    EXPECT_TRUE(logged("state 21"));
    EXPECT_EQ(CAN_firmwareUpdateGet(), 0);

    // Progress late in that minute: from there, thirty silent seconds.
    receive(0x200, {0xF0, 0xC3});
    fw.tick(50 * 100);
    receive(0x21F, {10});
    fw.tick(100);
    fw.tick(29 * 100);
    EXPECT_EQ(CAN_firmwareUpdateGet(), 1);
    fw.tick(100);
    EXPECT_EQ(CAN_firmwareUpdateGet(), 0);
}

// A watched image at 100 %: the master's all-images end normally follows at
// once. Without it (the master gone), the board takes every other message
// again after a minute instead of never.
TEST_F(FtTest, AWatchedImageAtItsEndWithoutTheAllImagesEndFreesTheMainMessagesAfterAMinute)
{
    boot(1);
    receive(0x200, {0xF0, 0xC3});
    receive(0x21F, {100});
    fw.tick(100);
    EXPECT_EQ(FT_fibTransferDoneGet(), 1);
    EXPECT_EQ(CAN_firmwareUpdateGet(), 1) << "the all-images end may still come";
    fw.tick(59 * 100);
    EXPECT_EQ(CAN_firmwareUpdateGet(), 1);
    fw.tick(100);
    EXPECT_EQ(CAN_firmwareUpdateGet(), 0);

    // The end in time: it ends the transfer as before, and nothing clears
    // the flag of the next one a minute later.
    receive(0x200, {0xF0, 0xC3});
    receive(0x21F, {100});
    fw.tick(100);
    receive(0x21E, {1});
    EXPECT_EQ(CAN_firmwareUpdateGet(), 0);
    receive(0x200, {0xF0, 0xC3});
    receive(0x21F, {50});
    fw.tick(100);
    fw.tick(29 * 100);
    EXPECT_EQ(CAN_firmwareUpdateGet(), 1) << "still watching the next image";

    // A new image watched within the minute keeps the flag until its own end.
    receive(0x200, {0xF0, 0xC3});
    receive(0x21F, {100});
    fw.tick(100);
    receive(0x200, {0xF0, 0xC3});
    for (int s = 0; s < 25; ++s) {
        receive(0x21F, {static_cast<std::uint8_t>(s + 1)});
        fw.tick(100);
    }
    EXPECT_EQ(CAN_firmwareUpdateGet(), 1) << "the next image is still sent";
}

// A slave that took a whole image waits for the next initiation or the
// all-images end, as the observer does; a master gone after the image's end
// acknowledgement must not leave it deaf to the main messages for good.
TEST_F(FtTest, ASlaveThatTookAWholeImageFreesTheMainMessagesAMinuteAfterItsMasterFellSilent)
{
    boot(1);
    take_whole_image();
    EXPECT_EQ(probe.results, (std::vector<std::pair<int, int>>{{10, 0}}));
    EXPECT_EQ(CAN_firmwareUpdateGet(), 1) << "the all-images end may still come";
    fw.tick(59 * 100);
    EXPECT_EQ(CAN_firmwareUpdateGet(), 1);
    fw.tick(100);
    EXPECT_EQ(CAN_firmwareUpdateGet(), 0);
    CanRxFrame main;
    main.id = 0x600;
    main.dlc = 1;
    EXPECT_TRUE(CAN_RxDispatch(main));

    // The master's next image within the minute keeps the flag through it,
    // and its all-images end still ends the upgrade as before.
    take_whole_image();
    fw.tick(30 * 100);
    take_whole_image();
    fw.tick(45 * 100);
    EXPECT_EQ(CAN_firmwareUpdateGet(), 1) << "the second image restarted the minute";
    EXPECT_EQ(probe.results, (std::vector<std::pair<int, int>>{{10, 0}, {10, 0}, {10, 0}}));
    receive(0x21E, {1});
    EXPECT_EQ(CAN_firmwareUpdateGet(), 0);
    EXPECT_TRUE(logged("seq 755"));
}

// The next image's initiation lost on this board: the other board's progress
// shows the upgrade going on, so the all-images end still finds the flag on
// and this board's image is installed; once the bus falls silent the minute
// frees the main messages.
TEST_F(FtTest, AfterItsImageASlaveThatHearsAnotherBoardsProgressWaitsForTheAllImagesEnd)
{
    boot(1);
    const auto progress_for = [&](int seconds) {
        for (int s = 0; s < seconds; s += 10) {
            fw.tick(10 * 100);
            receive(0x21F, {static_cast<std::uint8_t>(s / 10 + 1)});
        }
    };
    take_whole_image();
    progress_for(150);
    EXPECT_EQ(CAN_firmwareUpdateGet(), 1) << "another board's image is still sent";
    receive(0x21E, {1});
    EXPECT_EQ(CAN_firmwareUpdateGet(), 0);
    EXPECT_TRUE(logged("seq 755"));

    take_whole_image();
    progress_for(90);
    fw.tick(59 * 100);
    EXPECT_EQ(CAN_firmwareUpdateGet(), 1);
    fw.tick(61 * 100);
    EXPECT_EQ(CAN_firmwareUpdateGet(), 0) << "two silent minutes at the most";
}

TEST_F(FtTest, TheMenuPackagesEndGoesToTheHmi)
{
    boot(1);
    const Bytes menu = image_of(8);
    receive(0x200, {0xF0, 0xC4});
    EXPECT_TRUE(logged("menu origin"));
    EXPECT_TRUE(logged("state 3"));
    receive(0x207, {1, 0, 8, 0, 0, 0});
    receive(block_frames(menu, 1));
    receive(0x217, le16(crc_of(menu, menu.size())));
    EXPECT_EQ(count(0x21F), 0u) << "no progress frames for a menu";
    receive(0x21E, {1});
    EXPECT_TRUE(logged("hmi 755"));
    EXPECT_FALSE(logged("seq 755"));
}

// ---------------------------------------------------------------------------
// Oil-quality sensor

TEST_F(FtTest, TheSensorsImageIsPacedAndEndedByItsReadyMessage)
{
    boot(0);
    const Bytes img = image_of(20);
    calls.images[5] = img;
    FT_startRequest(1u << 5);
    fw.settle();
    EXPECT_TRUE(frames().empty()) << "the sensor is asked first";
    EXPECT_EQ(CAN_firmwareUpdateGet(), 0);
    CanRxFrame ready;
    ready.id = 0x500;
    ready.dlc = 5;
    ready.data[0] = 17;
    CAN_Receive_OQS_Version(&ready);
    fw.settle();
    EXPECT_EQ(frames(), (Frames{{0x200, {0xF0, 0xC5}}}));
    fw.tick(400);
    EXPECT_EQ(frames().back(), (SentFrame{0xC0, {0, 0, 0, 0, 20, 0, 0, 0}}));
    EXPECT_EQ(frames()[1], (SentFrame{0xB0, {0x11, 1, 0, 0, 0}}));
    fw.tick(21 * 100);
    EXPECT_EQ(count(0x1E0), 20u);
    EXPECT_EQ(count(0xD0), 0u);
    fw.tick(100);
    EXPECT_EQ(count(0xD0), 1u) << "22 s after the size";
    // Two frames in three ticks.
    fw.tick(1);
    EXPECT_EQ(count(0xD0), 2u);
    fw.tick(1);
    EXPECT_EQ(count(0xD0), 2u);
    fw.tick(1);
    EXPECT_EQ(count(0xD0), 3u);
    fw.tick(20);
    EXPECT_EQ(count(0xE0), 4u);
    const Frames f = frames();
    const Frames tail(f.end() - 6, f.end());
    const SentFrame end{0xE0, cat({{0x11, 1}, le16(crc_of(img, img.size()))})};
    const SentFrame request{0x1E0, CanCapture::bytes(sent.frames(0x1E0).back())};
    EXPECT_EQ(tail, (Frames{end, end, end, request, end, request}));
    Bytes data;
    for (const CanMsg& m : sent.frames(0xD0)) {
        const Bytes b = CanCapture::bytes(m);
        data.insert(data.end(), b.begin(), b.end());
    }
    EXPECT_EQ(data, img);
    EXPECT_EQ(CAN_firmwareUpdateGet(), 0);
    CAN_Receive_OQS_Version(&ready);
    fw.settle();
    EXPECT_EQ(frames().back(), (SentFrame{0x21E, {1}}));
    EXPECT_EQ(probe.results, (std::vector<std::pair<int, int>>{{5, 0}}));
}

}  // namespace

namespace {

// The master sends a block's 18 frames back to back and then waits for the
// acknowledgements: at most one block is ever on its way to a slave. All of
// it may wait in the object's queue (60, as the start table gives it) and in
// the event pool at once, and none of it may fall to the receive side's
// flood guard.
TEST_F(FtTest, AWholeBlockWaitingAtOnceFitsTheQueueAndThePool)
{
    boot(1);
    const Bytes img = image_of(256);
    receive(0x200, {0xF0, 0xCA});
    receive(0x207, {2, 0, 0, 1, 0, 0});
    const std::uint32_t dropped = qf::outside_input_dropped();
    for (std::uint32_t b = 1; b <= 2; ++b) {
        for (const SentFrame& s : block_frames(img, b)) {
            ASSERT_TRUE(CAN_RxDispatch(rx_frame(s.id, s.bytes)));
        }
        EXPECT_EQ(FT_getAO()->queueLength(), 18u);
        EXPECT_GE(qf::pool_stats(0).free, qf::pool_stats(0).total / 2);
        fw.settle();
    }
    EXPECT_EQ(qf::outside_input_dropped(), dropped);
    EXPECT_EQ(calls.stored, img);
    EXPECT_EQ(sent.frames(0x212).size(), 2u);
    EXPECT_EQ(CanCapture::bytes(sent.frames(0x212)[1]), (Bytes{0xF0, 2, 0, 0, 0}));
}

// A master that sends a whole image without waiting, all of it before the
// object runs: once half of the event pool waits, the receive side drops the
// frames and counts them; the block that came whole is taken, the next one
// lacks its end and is refused after the block's wait, and nothing ends the
// process.
TEST_F(FtTest, AWholeImageWaitingAtOnceIsDroppedPastHalfThePoolAndItsBlocksRefused)
{
    boot(1);
    const Bytes img = image_of(8 * 128);
    receive(0x200, {0xF0, 0xCA});
    receive(0x207, {8, 0, 0x00, 0x04, 0, 0});
    sent.clear();
    const std::uint32_t dropped = qf::outside_input_dropped();
    std::size_t frames_sent = 0;
    for (std::uint32_t b = 1; b <= 8; ++b) {
        for (const SentFrame& s : block_frames(img, b)) {
            CAN_RxDispatch(rx_frame(s.id, s.bytes));
            ++frames_sent;
        }
    }
    const std::size_t kept = qf::pool_stats(0).total / 2;
    EXPECT_EQ(FT_getAO()->queueLength(), kept);
    EXPECT_EQ(qf::outside_input_dropped() - dropped, frames_sent - kept);
    fw.settle();
    EXPECT_EQ(frames(), (Frames{{0x21F, {12}}, {0x212, {0xF0, 1, 0, 0, 0}}}));
    fw.tick(ft_ticks::BLOCK);
    ASSERT_EQ(count(0x212), 2u);
    EXPECT_EQ(CanCapture::bytes(sent.frames(0x212)[1]), (Bytes{0xF1, 2, 0, 0, 0}));
    EXPECT_EQ(calls.stored, Bytes(img.begin(), img.begin() + 128));
}

}  // namespace
