// Nothing lost, nothing reset: a product library whose PAR a write cut short,
// a flood of frames on the bus, a firmware image streamed at the bus's full
// rate, and a time zone the board cannot load, each met by a controller on
// the simulated fryer.
#include "can/can_rx_tables.h"
#include "fryer/fryer_products.h"
#include "params/param_ids.h"
#include "params/record_access.h"
#include "params/settings_files.h"
#include "system_fixture.h"
#include "testkit/trace_capture.h"
#include "ui/ui_text.h"
#include "upgrade/image_integrity.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <ctime>
#include <random>
#include <deque>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace system_test {
namespace {

// The system error pop-up's titles: "SERVICE REQUIRED", "ERROR", each
// kind's own and "SELECT VAT ID".
constexpr std::uint16_t kPopupTitles[] = {1043, 187, 1004, 159, 160, 1013, 163, 1245, 1008, 162, 1190};

constexpr std::uint8_t kBoard = 0;
constexpr const char* kPar = "/opt/KT2600/PAR";
constexpr const char* kParB = "/opt/KT2600/PAR_B";
constexpr const char* kMenu = "/opt/KT2600/MENU.cbr";

// Every settings group's A and B copies (the C copies are backups).
constexpr const char* kCopies[][2] = {
    {"NVMSETT", "NVMSETTB"}, {"NVMHDR", "NVMHDRB"},   {"NVMSYSSETT", "NVMSYSSETTB"}, {"NVMSYSPA", "NVMSYSPB"},
    {"NVMCLN", "NVMCLNB"},   {"NVMOILA", "NVMOILB"}, {"NVMKT2600A", "NVMKT2600B"},
};

class DataSafetyTest : public SystemTest {
protected:
    // The settings as the next start finds them: both copies of every group
    // alike, and nothing replaced by factory values.
    void expect_settings_sound()
    {
        for (const auto& copies : kCopies) {
            const std::string a = std::string("/opt/KT2600/") + copies[0];
            const std::string b = std::string("/opt/KT2600/") + copies[1];
            EXPECT_EQ(read(kBoard, a), read(kBoard, b)) << a;
        }
        TraceCapture trace;
        load_settings(kBoard);
        for (const char* defaults : {"write_SystemSettings_default", "KT2600 default config", "Writing commission",
                                     "else part of CW", "total size of stat"})
            EXPECT_FALSE(trace.contains(defaults)) << defaults;
    }
};

TEST_F(DataSafetyTest, APARCutShortIsServedByPAR_BAndRepaired)
{
    // The oil heats 20 times faster than on a fryer: the lanes show soon.
    make_fryer({kBoard}, 20.0);
    const simfryer::LaneProduct products[] = {{"FRIES", 180, 350}, {"NUGGETS", 200, 340}, {"WINGS", 300, 350}};
    const std::string root = fryer().board_root(kBoard);
    ASSERT_TRUE(simfryer::program_lane_products(root, products));
    simfryer::set_basic_auto_filter(root, false);
    // The crew renamed a product since the menu file came: only PAR and
    // PAR_B know it.
    load_settings(kBoard);
    NVM_productFieldSet(0, 0, "CHIPS", 5);
    NVM_flushDirtyGroups();
    const std::string library = read(kBoard, kPar);
    ASSERT_EQ(read(kBoard, kParB), library);
    ASSERT_NE(read(kBoard, kMenu).find("FRIES"), std::string::npos);

    // A save killed halfway through PAR.
    write(kBoard, kPar, library.substr(0, library.size() / 3));
    start();
    ASSERT_TRUE(wait_home(kBoard));
    ASSERT_TRUE(switch_on(kBoard));
    for (const char* name : {"CHIPS", "NUGGETS", "WINGS"})
        EXPECT_TRUE(wait_screen(kBoard, name, START_MS)) << name;
    EXPECT_FALSE(shows(kBoard, "FRIES"));
    ASSERT_EQ(terminate(kBoard), SIGTERM);

    // PAR is whole again, a byte copy of PAR_B: every product, lane and group.
    EXPECT_EQ(read(kBoard, kPar), library);
    EXPECT_EQ(read(kBoard, kParB), library);
}

// A frame with random data (byte 0 addresses every board) of an id and length.
can_frame random_frame(std::mt19937& random, std::uint32_t id, std::uint8_t dlc)
{
    std::uniform_int_distribution<int> byte(0, 255);
    std::array<std::uint8_t, 8> data{};
    for (auto& b : data)
        b = static_cast<std::uint8_t>(byte(random));
    data[0] = 0xFF;
    return can_frame_make(id, std::span<const std::uint8_t>(data.data(), dlc));
}

// A frame of anything: any id (extended and remote flags too), any length
// byte, any data.
can_frame garbage_frame(std::mt19937& random)
{
    can_frame f{};
    std::uniform_int_distribution<std::uint32_t> word;
    f.can_id = random() % 4 == 0 ? word(random) : word(random) % 0x800;
    f.len = static_cast<std::uint8_t>(word(random) % 16);
    for (auto& b : f.data)
        b = static_cast<std::uint8_t>(word(random));
    return f;
}

TEST_F(DataSafetyTest, AFloodOfFramesLeavesTheControllerRunningAnsweringAndItsSettingsSound)
{
    make_fryer();
    start();
    ASSERT_TRUE(wait_home(kBoard));
    CanBusMember sender;
    ASSERT_TRUE(sender.connect(fryer().bus_path()));
    BusRecorder bus(fryer().bus_path());
    ASSERT_TRUE(bus.connected());
    const CanRxTables& tables = CAN_RxTables();
    std::vector<const CanRxTableRow*> rows;
    for (auto table : {tables.main, tables.ft, tables.blob})
        for (const CanRxTableRow& r : table)
            rows.push_back(&r);
    std::mt19937 random(20240312);
    const long beat = heartbeat(kBoard);

    // Bursts of 64 back-to-back frames of every id the tables dispatch.
    for (const CanRxTableRow* r : rows)
        for (int i = 0; i < 64; ++i)
            ASSERT_TRUE(sender.send(random_frame(random, r->id, static_cast<std::uint8_t>(r->dlc))));
    // 200 000 frames of anything.
    for (int i = 0; i < 200000; ++i)
        ASSERT_TRUE(sender.send(garbage_frame(random)));
    // Every id 100 times a second for 10 s.
    const auto start_at = std::chrono::steady_clock::now();
    for (int tick = 0; tick < 1000; ++tick) {
        for (const CanRxTableRow* r : rows)
            ASSERT_TRUE(sender.send(random_frame(random, r->id, static_cast<std::uint8_t>(r->dlc))));
        std::this_thread::sleep_until(start_at + std::chrono::milliseconds(10 * (tick + 1)));
    }
    ASSERT_TRUE(fryer().controller_running(kBoard));

    // Still answering: a frypot status request gets its answer. The bus
    // drops what a member's full queue cannot take, as a CAN controller's
    // overrun does, so the request is asked again each second while the
    // board works through the flood.
    const std::size_t answers = bus.count(0x19E);
    EXPECT_TRUE(wait_until(
        [&] {
            if (!sender.send(can_frame_make(0x19D, {1, kBoard, 0, 0, 0, 0, 0, 0}))) return false;
            return wait_until([&] { return bus.count(0x19E) > answers; }, 1000);
        },
        WAIT_MS))
        << [&] {
               // What the board made of it: the requests it took, and
               // whether a transfer held the main table's messages.
               std::istringstream lines(read(kBoard, "/trace.txt"));
               std::string line;
               std::string flag = "(firmware update flag never set)";
               std::size_t taken = 0;
               std::deque<std::string> transfer;
               while (std::getline(lines, line)) {
                   if (line.find("FW mngr: firmware update") != std::string::npos) flag = line;
                   taken += line.find("reqFrypotId") != std::string::npos ? 1 : 0;
                   if (line.find("FW mngr") != std::string::npos || line.find("Slave") != std::string::npos ||
                       line.find("outside input dropped") != std::string::npos) {
                       transfer.push_back(line);
                       if (transfer.size() > 40) transfer.pop_front();
                   }
               }
               std::string steps;
               for (const std::string& t : transfer) steps += "\n  " + t;
               return "status requests taken: " + std::to_string(taken) + "; last flag change: " + flag +
                      "; the transfer's last steps and dropped input:" + steps;
           }();
    // Back in English, as the language messages may have left it otherwise;
    // the queue is drained now, so this one arrives.
    ASSERT_TRUE(sender.send(can_frame_make(0x10B, {0, 3})));
    // Still the home screen, or the system error pop-up over it when the
    // random frames told of a fault (a duplicate board number, a board
    // lost), and the heartbeat goes on.
    // The pop-up keeps the language it was opened in.
    std::vector<std::string> shown = {text_in(LANGUAGE_ENGLISH, TEXT_POWER_OFF)};
    for (std::uint8_t language = 0; language < UI_LANGUAGE_COUNT; ++language)
        for (std::uint16_t id : kPopupTitles)
            shown.push_back(text_in(language, id));
    EXPECT_TRUE(wait_until(
        [&] {
            for (const ScreenText& t : screen(kBoard))
                for (const std::string& s : shown)
                    if (t.text == s) return true;
            return false;
        },
        WAIT_MS))
        << screen_dump(kBoard);
    EXPECT_TRUE(wait_until([&] { return heartbeat(kBoard) > beat + 5; }, WAIT_MS)) << heartbeat(kBoard);
    ASSERT_EQ(terminate(kBoard), SIGTERM);
    expect_settings_sound();
}

// Random frames of the firmware transfer's own ids: anything at all, and
// frames laid out as a master's (an initiation of any image kind, a start
// with any size, blocks of anything, the all-images end), in any order.
can_frame transfer_noise(std::mt19937& random, const std::vector<const CanRxTableRow*>& rows)
{
    const CanRxTableRow& row = *rows[random() % rows.size()];
    can_frame f = garbage_frame(random);
    f.can_id = row.id;
    f.len = static_cast<std::uint8_t>(random() % 9);
    if (random() % 2 == 0) return f;
    switch (row.id) {
    case 0x200:  // initiation
        return can_frame_make(0x200, {0xF0, static_cast<std::uint8_t>(0xC0 | random() % 13)});
    case 0x21e:  // all images end
        return can_frame_make(0x21e, {1});
    default:
        f.len = static_cast<std::uint8_t>(row.dlc);
        return f;
    }
}

TEST_F(DataSafetyTest, AfterRandomTransferFramesTheCrewsTouchesBringTheBoardBackToCooking)
{
    // The oil heats 20 times faster than on a fryer: the lane takes a tap soon.
    make_fryer({kBoard}, 20.0);
    program_lane_product(kBoard, "FRIES", 60, 350);
    start();
    ASSERT_TRUE(wait_home(kBoard));
    CanBusMember sender;
    ASSERT_TRUE(sender.connect(fryer().bus_path()));
    std::vector<const CanRxTableRow*> rows;
    for (const CanRxTableRow& r : CAN_RxTables().ft)
        rows.push_back(&r);
    std::mt19937 random(20261215);
    // Bursts of 20 frames, 50 ms apart, for 10 s.
    const auto start_at = std::chrono::steady_clock::now();
    for (int burst = 0; burst < 200; ++burst) {
        for (int i = 0; i < 20; ++i)
            ASSERT_TRUE(sender.send(transfer_noise(random, rows)));
        std::this_thread::sleep_until(start_at + std::chrono::milliseconds(50 * (burst + 1)));
    }
    ASSERT_TRUE(fryer().controller_running(kBoard));

    // The bus quiet again, whatever the frames started ends on a screen the
    // crew can leave: the home screen, or an upgrade screen whose key gives
    // the fryer back.
    const std::string power_off = text_in(LANGUAGE_ENGLISH, TEXT_POWER_OFF);
    const std::string ok = text_in(LANGUAGE_ENGLISH, 810);
    ASSERT_TRUE(wait_until([&] { return shows(kBoard, power_off) || shows(kBoard, ok); }, WAIT_MS))
        << screen_dump(kBoard);
    if (!shows(kBoard, power_off)) {
        int x = 0, y = 0;
        ASSERT_TRUE(centre_of(kBoard, ok, x, y)) << screen_dump(kBoard);
        ASSERT_TRUE(tap_until(kBoard, x, y, [&] { return !shows(kBoard, ok); }, WAIT_MS)) << screen_dump(kBoard);
        // Its OK restarts the board, which the simulated fryer starts again.
        EXPECT_TRUE(wait_until([&] { return fryer().reboots(kBoard) > 0; }, WAIT_MS));
    }
    ASSERT_TRUE(wait_home(kBoard)) << screen_dump(kBoard);

    // Cooking: the vat on, and a tap on the lane starts its cook.
    ASSERT_TRUE(switch_on(kBoard)) << screen_dump(kBoard);
    ASSERT_TRUE(wait_screen(kBoard, "FRIES", START_MS)) << screen_dump(kBoard);
    EXPECT_TRUE(tap_lane_until_cooking(kBoard, "FRIES")) << screen_dump(kBoard);
}

// Node 0's part of the firmware transfer played by a probe on the bus; the
// controller (board 0) is the slave that takes a heating-control image. A
// block's 18 frames go out back to back, as fast as the hub takes them.
class TransferProbe {
public:
    explicit TransferProbe(const std::string& bus) { connected_ = member_.connect(bus); }
    bool connected() const { return connected_; }

    // The next frame with one of these ids, skipping every other; false
    // after timeout_ms.
    bool answer(std::initializer_list<std::uint32_t> ids, can_frame& f, int timeout_ms = 10000)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        while (std::chrono::steady_clock::now() < until) {
            if (!member_.receive(f, 100)) continue;
            if (std::find(ids.begin(), ids.end(), f.can_id & CAN_SFF_MASK) != ids.end()) return true;
        }
        return false;
    }
    bool answer(std::uint32_t id, can_frame& f, int timeout_ms = 10000) { return answer({id}, f, timeout_ms); }
    // The initiation of a heating-control image and its start command,
    // each answered good.
    bool begin(std::uint32_t size)
    {
        can_frame f{};
        const auto blocks = static_cast<std::uint16_t>((size + 127) / 128);
        return member_.send(can_frame_make(0x200, {0xF0, 0xC1})) && answer(kResponse, f) && f.data[0] == 0xF0 &&
               member_.send(can_frame_make(0x207, {static_cast<std::uint8_t>(blocks), static_cast<std::uint8_t>(blocks >> 8),
                                                   static_cast<std::uint8_t>(size), static_cast<std::uint8_t>(size >> 8),
                                                   static_cast<std::uint8_t>(size >> 16),
                                                   static_cast<std::uint8_t>(size >> 24)})) &&
               answer(kStartAck, f) && f.data[0] == 0xF0;
    }
    // Block n (from 1) of the image: header, data frames, end with the
    // running CRC; crc is carried from block to block.
    bool send_block(const std::vector<std::uint8_t>& image, std::uint16_t n, std::uint16_t& crc)
    {
        const std::size_t at = (n - 1u) * 128u;
        const auto length = static_cast<std::uint8_t>(std::min<std::size_t>(128, image.size() - at));
        if (!member_.send(can_frame_make(0x20E, {static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8), length,
                                                 static_cast<std::uint8_t>((length + 7) / 8)})))
            return false;
        for (std::size_t i = at; i < at + length; i += 8)
            if (!member_.send(can_frame_make(
                    0x20F, std::span<const std::uint8_t>(image.data() + i, std::min<std::size_t>(8, at + length - i)))))
                return false;
        crc = crc16_update(crc, image.data() + at, length);
        return member_.send(can_frame_make(0x210, {static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8),
                                                   static_cast<std::uint8_t>(crc), static_cast<std::uint8_t>(crc >> 8)}));
    }
    bool send_end(std::uint16_t crc)
    {
        return member_.send(can_frame_make(0x217, {static_cast<std::uint8_t>(crc), static_cast<std::uint8_t>(crc >> 8)}));
    }

    static constexpr std::uint32_t kResponse = 0x220;  // node 0's answers
    static constexpr std::uint32_t kStartAck = 0x221;
    static constexpr std::uint32_t kBlockAck = 0x222;
    static constexpr std::uint32_t kEndAck = 0x223;

private:
    CanBusMember member_;
    bool connected_ = false;
};

// Every data frame is an event of its own. A master that waits for each
// block's acknowledgement gets a whole image through and loses nothing. One
// that sends a whole image without waiting outruns what the board keeps
// waiting for the transfer (half the event pool, three quarters of its
// queue, 24 held frames) only when the board takes the frames off the bus
// faster than the transfer works through them, which depends on the machine
// (the transfer's unit tests overflow it by construction): the board then
// drops frames, says so and refuses their blocks; when it kept up, the image
// arrives whole and nothing is said to be dropped. Either way the board
// lives on, answering, with its heartbeat.
TEST_F(DataSafetyTest, AnImageSentAtTheBussFullRateArrivesAndAStreamWithoutWaitingEndsNothing)
{
    make_fryer();
    start();
    ASSERT_TRUE(wait_home(kBoard));
    TransferProbe probe(fryer().bus_path());
    ASSERT_TRUE(probe.connected());
    std::vector<std::uint8_t> image(32 * 1024 - 37);  // a short last block and last frame
    std::mt19937 random(7);
    for (auto& b : image) b = static_cast<std::uint8_t>(random());
    const auto blocks = static_cast<std::uint16_t>((image.size() + 127) / 128);
    constexpr const char* kDropped = "outside input dropped";

    // Each block acknowledged good before the next.
    ASSERT_TRUE(probe.begin(static_cast<std::uint32_t>(image.size())));
    std::uint16_t crc = CRC16_INIT;
    can_frame f{};
    for (std::uint16_t n = 1; n <= blocks; ++n) {
        ASSERT_TRUE(probe.send_block(image, n, crc));
        ASSERT_TRUE(probe.answer(TransferProbe::kBlockAck, f)) << n;
        ASSERT_EQ(f.data[0], 0xF0) << n;
        ASSERT_EQ(f.data[1] | f.data[2] << 8, n);
    }
    ASSERT_TRUE(probe.send_end(crc));
    ASSERT_TRUE(probe.answer(TransferProbe::kEndAck, f));
    EXPECT_EQ(f.data[0], 0xF0) << "the whole image, its size and CRC";
    // Only the first drop (and every 1024th) is traced: the stream's must be
    // the first.
    const std::string before = read(kBoard, "/trace.txt");
    ASSERT_EQ(before.find(kDropped), std::string::npos) << "a master that waits loses nothing";

    // The same image again, every block at once. The bus holds more than the
    // whole stream for the board, so whatever goes missing, the board lost.
    const long beat = heartbeat(kBoard);
    ASSERT_TRUE(probe.begin(static_cast<std::uint32_t>(image.size())));
    crc = CRC16_INIT;
    for (std::uint16_t n = 1; n <= blocks; ++n) ASSERT_TRUE(probe.send_block(image, n, crc));
    ASSERT_TRUE(probe.send_end(crc));
    // The answers up to the image end's, or up to the first block refused
    // (every block after a lost frame fails the running CRC).
    std::uint16_t taken = 0;
    bool refused = false;
    bool whole = false;
    bool ended = false;
    while (!refused && !ended && probe.answer({TransferProbe::kBlockAck, TransferProbe::kEndAck}, f, WAIT_MS)) {
        if ((f.can_id & CAN_SFF_MASK) == TransferProbe::kEndAck) {
            ended = true;
            whole = f.data[0] == 0xF0;
        } else if (f.data[0] != 0xF0) {
            refused = true;
        } else {
            EXPECT_EQ(f.data[1] | f.data[2] << 8, ++taken);
        }
    }
    EXPECT_TRUE(taken > 0 || refused || ended) << "still answering";
    if (whole) {
        EXPECT_EQ(taken, blocks) << "every block acknowledged good, in order";
    }
    EXPECT_TRUE(wait_until([&] { return heartbeat(kBoard) > beat + 5; }, WAIT_MS)) << heartbeat(kBoard);
    EXPECT_TRUE(fryer().controller_running(kBoard));
    EXPECT_EQ(terminate(kBoard), SIGTERM);
    // Dropped input is reported exactly when the stream lost some.
    const std::string during = read(kBoard, "/trace.txt").substr(before.size());
    EXPECT_EQ(during.find(kDropped) != std::string::npos, !whole)
        << (whole ? "the whole image arrived, yet input was said to be dropped"
                  : "the image was not taken whole, yet no input was said to be dropped");
}

// The status strip's date in the board's date format (month first).
std::string date_text(std::time_t t)
{
    std::tm tm{};
    gmtime_r(&t, &tm);
    char text[16];
    std::strftime(text, sizeof text, "%m-%d-%Y", &tm);
    return text;
}

TEST_F(DataSafetyTest, AMasterShowsItsZonesDateOrUtcsWhenTheZoneCannotBeLoaded)
{
    struct Case {
        const char* zone;
        long offset;  // seconds east of UTC
    };
    // 25 hours apart, the two zones' dates differ from UTC's at any hour of
    // the day for one of them at least; a name that is no zone falls back on
    // UTC.
    const Case cases[] = {
        {"Pacific/Kiritimati", 14 * 3600},
        {"Pacific/Pago_Pago", -11 * 3600},
        {"Nowhere/Atlantis", 0},
    };
    make_fryer();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone);
        write(kBoard, "/opt/tobrix/can_app/config/fryer.conf",
              std::string("NETWORK_MODE=ETHERNET\nTIMEZONE=") + c.zone + "\n");
        if (&c == &cases[0]) {
            start();
        } else {
            restart(kBoard);
        }
        ASSERT_TRUE(wait_home(kBoard));
        // The fryer's clock, which runs ahead of the host's at the tests' speed.
        const std::time_t now = fryer().clock_now();
        EXPECT_TRUE(wait_until(
            [&] { return shows(kBoard, date_text(now + c.offset)) || shows(kBoard, date_text(now + c.offset + 60)); },
            WAIT_MS))
            << date_text(now + c.offset);
        EXPECT_FALSE(shows(kBoard, "00-00-2000"));
        ASSERT_EQ(terminate(kBoard), SIGTERM);
    }
}

}  // namespace
}  // namespace system_test
