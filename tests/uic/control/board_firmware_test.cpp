// The firmware transfer of both board objects against scripted bootloaders:
// the image arrives byte for byte in blocks of the mailbox's geometry with
// the progress shown, and every malformed answer, silence, stop or image of
// no acceptable length ends in the fail result, never a hang or a corrupt
// image.

#include "board_objects.h"
#include "screens/settings/upgrade/sw_upgrade.h"
#include "control/boards/modbus_client.h"
#include "control/boards/sib_board.h"
#include "control/boards/vib_board.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "params/settings_files.h"
#include "platform/byte_order.h"
#include "platform/serial.h"
#include "qf/qf_test.h"
#include "scripted_line.h"
#include "testkit/trace_capture.h"
#include "ui/gui_app.h"
#include "upgrade/board_images.h"
#include "vib_fixture.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

// Reads the big-endian word that starts at byte i, not at word i; the frame must hold at least i +
// 2 bytes. In a request, byte 2 starts the address and byte 4 the count or the value.
std::uint16_t word_at(const Bytes& f, std::size_t i) { return get_be16(&f[i]); }

// An image of `length` bytes with its length in bytes 0-1 and 4-5 and the
// fourth byte of every word 0, as the boards' images are.
Bytes make_image(std::uint32_t length, std::uint32_t seed = 7)
{
    // The fourth byte has to be 0 because a block leaves it out and the scripted board fills it in
    // as 0; any other value would break the byte-for-byte comparison. The seed makes images of the
    // same length differ.
    Bytes image(length);
    for (std::uint32_t i = 0; i < length; ++i)
        image[i] = i % 4 == 3 ? 0 : static_cast<std::uint8_t>((i * 31 + seed * 17) >> 2);
    // The upper half of the length ends at byte 5, so a shorter image cannot hold it. For 70000
    // (0x11170), bytes 0-1 carry 0x1170 and bytes 4-5 carry 1.
    if (length >= 6) {
        put_le16(&image[0], static_cast<std::uint16_t>(length));
        put_le16(&image[4], static_cast<std::uint16_t>(length >> 16));
    }
    return image;
}

// A board seen through the line: its application answers what the board
// object sends outside a transfer, its bootloader runs after a reset request.
struct ScriptedBoard {
    // Tests assign a newly built board over an old one to clear its counters, image and faults in
    // one step, so the members must stay assignable.
    ScriptedBoard(std::uint8_t s, std::uint16_t address, std::uint16_t size = boot::MAX_MAILBOX)
        : slave(s), mailbox_address(address), mailbox_size(size)
    {
    }

    // Also decides which request counts as a reset, see reset_request().
    std::uint8_t slave;
    // The bootloader's answers.
    std::uint16_t mailbox_address;
    // In registers, with the three for the command and the offset included. 123 registers leave
    // 120 for data: 240 data bytes, which stand for 320 image bytes.
    std::uint16_t mailbox_size;
    // Selects who answers: application() while false, the bootloader while true. An answered reset
    // sets it and the leave command clears it.
    bool booting = false;
    // Checked before anything else, so a silent board does not even count resets.
    bool silent = false;               // to everything
    // Takes effect only while booting is true; a reset request is still answered normally.
    bool boot_exceptions = false;      // every bootloader request
    // The reset is counted but leaves booting as it was, so a test that wants a running bootloader
    // must set booting too.
    bool reset_unanswered = false;     // already in its bootloader: the reset gets no reply
    // Counts down by one per read of register 0, retries included. Those reads are still counted
    // in probes.
    int probe_silence = 0;             // probes left unanswered
    // What the bootloader saw.
    int resets = 0;
    // Counts reads at register 0 in the bootloader, so the mailbox read that follows a successful
    // probe is included.
    int probes = 0;
    int holds = 0;
    int leaves = 0;
    int bad_keys = 0;
    // Offsets in order of arrival, repeats included, so comparing the list also proves that no
    // block was sent twice.
    std::vector<std::uint32_t> offsets;
    std::vector<std::uint16_t> commands;
    // Grows to the end of the furthest block written; bytes not written are 0.
    Bytes image;

    bool reset_request(const Bytes& f) const
    {
        // The valve board is reset by writing 1 to a register, the heating boards by switching a
        // coil on.
        if (slave == vib::SLAVE)
            return f[1] == MODBUS_FN_WRITE_SINGLE_REGISTER && word_at(f, 2) == vib::REG_RESET && word_at(f, 4) == 1;
        return f[1] == MODBUS_FN_WRITE_SINGLE_COIL && word_at(f, 2) == sib::COIL_RESET &&
               word_at(f, 4) == MODBUS_COIL_ON;
    }

    static Bytes exception(const Bytes& f) { return exception_reply(f, 3); }

    // An empty result means no reply, which leaves the client to its time-out. The order of the
    // checks matters: a reset is recognised before the bootloader's own requests, so a board that
    // is already booting can be reset again.
    std::optional<Bytes> answer(const Bytes& f)
    {
        if (silent)
            return std::nullopt;
        if (reset_request(f)) {
            ++resets;
            if (reset_unanswered)
                return std::nullopt;
            booting = true;
            return write_echo(f);
        }
        if (!booting)
            return application(f);
        if (boot_exceptions)
            return exception(f);
        // The probe and the mailbox read both start at register 0 and differ only in how many
        // registers they ask for.
        if (f[1] == MODBUS_FN_READ_HOLDING_REGISTERS && word_at(f, 2) == 0) {
            ++probes;
            if (probe_silence > 0) {
                --probe_silence;
                return std::nullopt;
            }
            // The reply is cut to the number of registers asked for, which must not exceed the
            // four held here. The mailbox address and size are the last two.
            const std::array<std::uint16_t, 4> regs{0, 0, mailbox_address, mailbox_size};
            return registers_reply(f, std::span<const std::uint16_t>(regs).first(word_at(f, 4)));
        }
        if (f[1] != MODBUS_FN_WRITE_MULTIPLE_REGISTERS || word_at(f, 2) != mailbox_address)
            return exception(f);
        const std::uint16_t count = word_at(f, 4);
        std::vector<std::uint16_t> regs(count);
        // The register values start at byte 7, after the slave, the function, two bytes of
        // address, two of count and one byte count.
        for (std::uint16_t i = 0; i < count; ++i)
            regs[i] = word_at(f, 7 + 2 * i);
        commands.push_back(regs[0]);
        // The first register tells a boot-mode command from a block, and the second holds the key
        // that tells hold from leave. Leaving hands the answers back to application(); an unknown
        // key gets an exception.
        if (regs[0] == boot::CMD_BOOT_MODE) {
            if (regs[1] == boot::HOLD_KEY)
                ++holds;
            else if (regs[1] == boot::LEAVE_KEY)
                ++leaves, booting = false;
            else
                return ++bad_keys, exception(f);
        } else {
            // A block: its data bytes are three of every four image bytes.
            const std::uint32_t offset = static_cast<std::uint32_t>(regs[1]) << 16 | regs[2];
            // The low byte of the command counts the four offset bytes as well as the data: 0xF4
            // is 244, so 240 data bytes follow.
            const std::uint16_t n = static_cast<std::uint16_t>((regs[0] & 0xFF) - 4);
            offsets.push_back(offset);
            // Three data bytes become four image bytes, so 240 of them extend the image to offset
            // + 320. Taking the larger size keeps an earlier block, sent later, from cutting the
            // image short.
            image.resize(std::max<std::size_t>(image.size(), offset + n / 3 * 4), 0);
            for (std::uint16_t k = 0; k < n; ++k) {
                // Two data bytes share a register, the low byte first.
                const std::uint16_t reg = regs[3 + k / 2];
                // Skips the fourth byte of a word, which stays 0. Data byte 4 comes from the low
                // half of regs[5] and lands at offset + 5, the second byte of the second word.
                image[offset + k / 3 * 4 + k % 3] = static_cast<std::uint8_t>(k % 2 == 0 ? reg : reg >> 8);
            }
        }
        return write_echo(f);
    }

    // Outside its bootloader the board answers reads with zeros and echoes
    // single writes.
    std::optional<Bytes> application(const Bytes& f)
    {
        switch (f[1]) {
        case MODBUS_FN_READ_HOLDING_REGISTERS:
        case MODBUS_FN_READ_INPUT_REGISTERS:
            return registers_reply(f, std::vector<std::uint16_t>(word_at(f, 4), 0));
        case MODBUS_FN_READ_DISCRETE_INPUTS:
            // Three data bytes are returned whatever number of inputs the request asks for.
            return with_crc({f[0], f[1], 3, 0, 0, 0});
        default:
            return write_echo(f);
        }
    }
};

class FirmwareTest : public ::testing::Test {
protected:
    FirmwareTest()
    {
        nvm_reset_memory();
        setDemoMode(0);
        // The valve board's test world is shared between tests, so it starts afresh here, before
        // the board object is given its services.
        vib_world() = VibWorld{};
        VIB_setServices(&vib_test_services());
        start_client_and_boards(fw, client, sib0, sib1, tx, rx);
        fw.start(vib, 5, 60);
        fw.start(requester, 11, 60);
        // Routes a frame by its slave address; an address not in the map gets no reply. The board
        // is looked up for each frame, so a test may replace a map entry while the line is
        // running.
        line.respond([this](const Bytes& f) -> std::optional<Bytes> {
            const auto b = boards.find(f[0]);
            return b != boards.end() ? b->second.answer(f) : std::nullopt;
        });
        // The progress value outlives a test, and an unchanged value is not traced, so a leftover
        // value could hide a step.
        gSwUpgrade_SetProgress(0);
    }
    ~FirmwareTest() override
    {
        oib_reset();
        VIB_setServices(nullptr);
        UART_InitClient(UART_PORT_PBUS);
    }

    void tick(unsigned n = 1)
    {
        for (unsigned i = 0; i < n; ++i) {
            ++now;
            fw.tick();
        }
    }
    // Ticks until the requester has an answer (at most `limit` ticks).
    void run_until_answer(unsigned limit = FW_TRANSFER_TICKS + 1000)
    {
        // Returns at once if got still holds an earlier answer, so clear it before starting
        // another transfer. Reaching the limit is not reported here; the caller's check of got
        // shows it. The default limit lies beyond the transfer time-out, so a failure by time-out
        // is seen as well.
        const unsigned end = now + limit;
        while (requester.got.empty() && now < end)
            tick();
    }
    // Throws for a slave address that is not in the map.
    ScriptedBoard& board(std::uint8_t slave) { return boards.at(slave); }
    std::vector<Bytes> frames_to(std::uint8_t slave, std::uint8_t fn) const
    {
        std::vector<Bytes> out;
        for (const auto& f : line.sent())
            if (f[0] == slave && f[1] == fn)
                out.push_back(f);
        return out;
    }
    std::vector<std::string> progress(const TraceCapture& trace) const
    {
        std::vector<std::string> out;
        for (const auto& l : trace.lines()) {
            const auto at = l.find("progress ");
            // 9 is the length of "progress ", so only the number is kept.
            if (at != std::string::npos)
                out.push_back(l.substr(at + 9));
        }
        return out;
    }

    // Comes before the boards, which are given its address. The framework is declared after the
    // objects it runs and is therefore destroyed before them.
    QpModbusClient client;
    SibBoard sib0{0, &client};
    SibBoard sib1{1, &client};
    VibBoard vib{&client};
    Probe requester;
    qf_test::Deterministic fw;
    ScriptedLine line{&client};
    std::array<std::uint8_t, MODBUS_BUFFER_SIZE> tx{};
    std::array<std::uint8_t, MODBUS_BUFFER_SIZE> rx{};
    // Keyed by slave address: 0x10 answers for sib0 and 0x11 for sib1, both with their mailbox at
    // register 64.
    std::map<std::uint8_t, ScriptedBoard> boards{
        {0x10, {0x10, 64}},
        {0x11, {0x11, 64}},
        {vib::SLAVE, {vib::SLAVE, boot::VIB_MAILBOX_ADDRESS}},
    };
    unsigned now = 0;
};

TEST_F(FirmwareTest, AValveBoardImageArrivesByteForByteWithItsProgress)
{
    const Bytes image = make_image(1000);
    ASSERT_TRUE(SWUP_boardImageLoad(SWUP_IMAGE_VIB, image));
    VIB_start(&vib, nullptr);
    fw.settle();
    // Lets the start-up traffic pass before the frames and answers are cleared, so that sent()[0]
    // below is the transfer's first frame.
    tick(60);
    requester.got.clear();
    line.clear_sent();
    TraceCapture trace;
    VIB_firmwareTransferStart(&vib, &requester);
    fw.settle();
    run_until_answer();
    ASSERT_GE(line.sent().size(), 3U);
    EXPECT_EQ(line.sent()[0], with_crc({0x01, 0x06, 0x00, 0x00, 0x00, 0x01})) << "the reset request";
    EXPECT_EQ(line.sent()[1], with_crc({0x01, 0x03, 0x00, 0x00, 0x00, 0x04})) << "the probe";
    EXPECT_EQ(line.sent()[2], with_crc({0x01, 0x10, 0x00, 0x50, 0x00, 0x02, 0x04, 0x3D, 0x02, 0xB0, 0x07}))
        << "hold, with the key";
    EXPECT_EQ(requester.got, std::vector<QSignal>{VIB_TRANSFER_DONE_SIG});

    const auto writes = frames_to(vib::SLAVE, MODBUS_FN_WRITE_MULTIPLE_REGISTERS);
    // Hold, four blocks (1000 bytes in 320-byte chunks), leave.
    ASSERT_EQ(writes.size(), 6U);
    EXPECT_EQ(writes[1].size(), 7U + 246U + 2U) << "a block fills the 123-register mailbox";
    EXPECT_EQ(word_at(writes[1], 7), 0x3EF4) << "the command and 240 + 4 bytes";
    EXPECT_EQ(writes[5], with_crc({0x01, 0x10, 0x00, 0x50, 0x00, 0x02, 0x04, 0x3D, 0x02, 0x00, 0x00})) << "leave";
    // Offsets count image bytes, so they step by 320 although a block carries 240 bytes of data.
    EXPECT_EQ(board(vib::SLAVE).offsets, (std::vector<std::uint32_t>{0, 320, 640, 960}));
    const Bytes& got = board(vib::SLAVE).image;
    // Four whole blocks of 320 bytes, since the last one is padded to full size.
    ASSERT_EQ(got.size(), 1280U);
    EXPECT_EQ(Bytes(got.begin(), got.begin() + 1000), image);
    EXPECT_EQ(Bytes(got.begin() + 1000, got.end()), Bytes(280, 0)) << "the last block is padded with zeros";
    // Percent of the image sent: 320, 640 and 960 of 1000 bytes. The padded last block adds no
    // further value.
    EXPECT_EQ(progress(trace), (std::vector<std::string>{"32", "64", "96"}));
    EXPECT_TRUE(trace.contains("VIB block send success"));
    EXPECT_EQ(line.sent().back(), with_crc({0x01, 0x03, 0x00, 0x78, 0x00, 0x1B})) << "the final read";
    EXPECT_EQ(QpModbusClient_pollTimeOutGet(&client), 1000) << "the valve board's reply time-out after the blocks";

    // Polling resumes.
    const std::size_t sent = line.sent().size();
    tick(VIB_POLL_TICKS + 5);
    EXPECT_GT(line.sent().size(), sent);
}

TEST_F(FirmwareTest, AHeatingBoardImageBeyond64KiBCarriesTheOffsetsUpperWord)
{
    const Bytes image = make_image(70000, 3);
    ASSERT_TRUE(SWUP_boardImageLoad(SWUP_IMAGE_SIB, image));
    TraceCapture trace;
    SIB_firmwareTransferStart(&sib1, &requester);
    fw.settle();
    tick(2);
    EXPECT_EQ(line.sent()[0], with_crc({0x11, 0x05, 0x00, 0x17, 0xFF, 0x00})) << "coil 23 := ON";
    tick(FW_RESET_DELAY_TICKS + 20);
    EXPECT_EQ(QpModbusClient_pollTimeOutGet(&client), FW_BLOCK_REPLY_TIMEOUT_MS) << "while the blocks go";
    run_until_answer();
    EXPECT_EQ(requester.got, std::vector<QSignal>{SIB_TRANSFER_DONE_SIG});
    const ScriptedBoard& b = board(0x11);
    // 218 blocks cover 69760 bytes, and the remaining 240 need one more.
    ASSERT_EQ(b.offsets.size(), 219U) << "70000 / 320, one more for the rest";
    // The first offset that does not fit in 16 bits: 205 * 320 = 65600, while block 204 starts at
    // 65280.
    EXPECT_EQ(b.offsets[205], 65600U);
    const auto writes = frames_to(0x11, MODBUS_FN_WRITE_MULTIPLE_REGISTERS);
    // writes[0] is the hold, so block k is writes[1 + k]. The offset follows the command word at
    // byte 7, with its high half at byte 9 and its low half at byte 11.
    EXPECT_EQ(word_at(writes[1 + 205], 9), 1) << "the high word";
    EXPECT_EQ(word_at(writes[1 + 205], 11), 65600 - 65536) << "the low word";
    EXPECT_EQ(Bytes(b.image.begin(), b.image.begin() + 70000), image);
    EXPECT_TRUE(trace.contains("block send success"));
    // The first two blocks are still below one percent and change nothing. 69760 of 70000 bytes is
    // 99 percent, so the values 1 to 99 appear.
    EXPECT_EQ(progress(trace).size(), 99U) << "one step per percent, the unchanged values not shown";
    EXPECT_EQ(line.sent().back(), with_crc({0x11, 0x04, 0x00, 0x00, 0x00, 0x31})) << "the final read";
    EXPECT_EQ(QpModbusClient_pollTimeOutGet(&client), SIB_REPLY_TIMEOUT_MS);
    EXPECT_TRUE(frames_to(0x10, MODBUS_FN_WRITE_MULTIPLE_REGISTERS).empty()) << "only vat 1's board";
}

TEST_F(FirmwareTest, BlocksFollowTheMailboxGeometry)
{
    struct Case {
        std::uint16_t mailbox;
        std::uint32_t length;
        std::vector<std::uint32_t> offsets;
    };
    // Image bytes per block are (mailbox - 3) * 2 / 3 * 4. For 9 registers that is 6 * 2 = 12 data
    // bytes, or 16 image bytes, so 100 bytes take seven blocks.
    const Case cases[] = {
        {123, 640, {0, 320}},                     // an exact multiple: no extra block
        {123, 641, {0, 320, 640}},
        {9, 100, {0, 16, 32, 48, 64, 80, 96}},    // 12 data bytes, 16 image bytes per block
        {6, 8, {0}},                              // 6 data bytes: two program words
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        ScriptedBoard& b = board(0x10);
        b = ScriptedBoard{0x10, 64, c.mailbox};
        requester.got.clear();
        const Bytes image = make_image(c.length, c.mailbox);
        ASSERT_TRUE(SWUP_boardImageLoad(SWUP_IMAGE_SIB, image));
        SIB_firmwareTransferStart(&sib0, &requester);
        fw.settle();
        run_until_answer();
        EXPECT_EQ(requester.got, std::vector<QSignal>{SIB_TRANSFER_DONE_SIG});
        EXPECT_EQ(b.offsets, c.offsets);
        // The padding of the last block may make the received image longer, so only the first
        // c.length bytes are compared.
        ASSERT_GE(b.image.size(), c.length);
        EXPECT_EQ(Bytes(b.image.begin(), b.image.begin() + c.length), image);
    }
}

TEST_F(FirmwareTest, ABoardAlreadyInItsBootloaderIsWrittenWithoutAHold)
{
    ASSERT_TRUE(SWUP_boardImageLoad(SWUP_IMAGE_VIB, make_image(300)));
    ScriptedBoard& b = board(vib::SLAVE);
    // With both flags set the board ignores the reset but answers the probe, which is how the
    // transfer finds the bootloader already running.
    b.booting = true;
    b.reset_unanswered = true;
    VIB_firmwareTransferStart(&vib, &requester);
    fw.settle();
    run_until_answer();
    EXPECT_EQ(requester.got, std::vector<QSignal>{VIB_TRANSFER_DONE_SIG});
    EXPECT_EQ(b.resets, 11) << "a reset and ten retries";
    EXPECT_EQ(b.holds, 0);
    // 300 bytes fit into one block of 320.
    EXPECT_EQ(b.offsets.size(), 1U);
}

TEST_F(FirmwareTest, AProbeUnansweredSixTimesResetsTheBoardAgain)
{
    ASSERT_TRUE(SWUP_boardImageLoad(SWUP_IMAGE_SIB, make_image(300)));
    ScriptedBoard& b = board(0x10);
    b.probe_silence = 12;  // six probes of two tries each
    SIB_firmwareTransferStart(&sib0, &requester);
    fw.settle();
    run_until_answer();
    EXPECT_EQ(requester.got, std::vector<QSignal>{SIB_TRANSFER_DONE_SIG});
    EXPECT_EQ(b.resets, 2);
    EXPECT_EQ(b.probes, 12 + 2) << "the second reset's probe and the mailbox read";
}

// A bootloader answer the transfer cannot use, and how long it may take to
// fail: at once, or at the transfer time-out after resetting again and again.
struct Malformed {
    const char* name;
    // Applied to a freshly built board, so a fault from one case does not leak into the next.
    void (*spoil)(ScriptedBoard& b);
    // Read by the valve board test only; the heating board test just waits for the answer.
    bool at_timeout;
};

// Three registers are used up by the command and the offset, 123 is the most that one Modbus write
// can carry, and 122 leaves 238 data bytes, which do not divide into groups of three. Address 81
// is wrong for the valve board alone.
const Malformed kMalformed[] = {
    {"mailbox of 3 registers: no data", [](ScriptedBoard& b) { b.mailbox_size = 3; }, true},
    {"mailbox of 124 registers: too large", [](ScriptedBoard& b) { b.mailbox_size = 124; }, true},
    {"mailbox of 122 registers: words split", [](ScriptedBoard& b) { b.mailbox_size = 122; }, true},
    {"mailbox of 0 registers", [](ScriptedBoard& b) { b.mailbox_size = 0; }, true},
    {"mailbox at 81", [](ScriptedBoard& b) { b.mailbox_address = 81; }, false},
    {"silence", [](ScriptedBoard& b) { b.silent = true; }, false},
    {"error replies", [](ScriptedBoard& b) { b.boot_exceptions = true; }, false},
};

TEST_F(FirmwareTest, EveryMalformedValveBootloaderAnswerEndsInTheFailResult)
{
    VIB_start(&vib, nullptr);
    fw.settle();
    for (const auto& m : kMalformed) {
        SCOPED_TRACE(m.name);
        ScriptedBoard& b = board(vib::SLAVE);
        b = ScriptedBoard{vib::SLAVE, boot::VIB_MAILBOX_ADDRESS};
        m.spoil(b);
        ASSERT_TRUE(SWUP_boardImageLoad(SWUP_IMAGE_VIB, make_image(2000)));
        // A version other than 0, so that the clearing checked below can be seen.
        vib.imageSet(vib::REG_VERSION, 9);
        requester.got.clear();
        line.clear_sent();
        const unsigned started = now;
        VIB_firmwareTransferStart(&vib, &requester);
        fw.settle();
        run_until_answer();
        EXPECT_EQ(requester.got, std::vector<QSignal>{VIB_TRANSFER_FAIL_SIG});
        if (m.at_timeout) {
            // The result must come on the exact tick of the transfer time-out, even though the
            // board was reset many times in between.
            EXPECT_EQ(now - started, FW_TRANSFER_TICKS);
            EXPECT_GT(b.resets, 10) << "reset again and again";
        } else {
            EXPECT_LT(now - started, 3000U);
        }
        EXPECT_TRUE(b.offsets.empty()) << "no block was written";
        EXPECT_EQ(vib.imageGet(vib::REG_VERSION), 0) << "the version copy is cleared";
        // No block was reached, so the client still has the time-out it was started with, not the
        // 1000 ms set after a valve transfer's blocks.
        EXPECT_EQ(QpModbusClient_pollTimeOutGet(&client), SIB_REPLY_TIMEOUT_MS);
        // The object polls again; nothing more comes.
        b = ScriptedBoard{vib::SLAVE, boot::VIB_MAILBOX_ADDRESS};
        tick(200);
        // A late second result would show up here. The read frames checked next prove that the
        // object still talks to the board.
        EXPECT_EQ(requester.got.size(), 1U);
        EXPECT_FALSE(frames_to(vib::SLAVE, MODBUS_FN_READ_HOLDING_REGISTERS).empty());
    }
}

TEST_F(FirmwareTest, MalformedHeatingBootloaderAnswersEndInTheFailResultButAnyMailboxAddressServes)
{
    for (const auto& m : kMalformed) {
        SCOPED_TRACE(m.name);
        ScriptedBoard& b = board(0x10);
        b = ScriptedBoard{0x10, 64};
        m.spoil(b);
        ASSERT_TRUE(SWUP_boardImageLoad(SWUP_IMAGE_SIB, make_image(700)));
        requester.got.clear();
        SIB_firmwareTransferStart(&sib0, &requester);
        fw.settle();
        run_until_answer();
        // A heating board is written at the address it reports, so 81 is as good as 64 here. The
        // 700 bytes then take three blocks.
        const bool usable = b.mailbox_address == 81;
        EXPECT_EQ(requester.got, std::vector<QSignal>{usable ? SIB_TRANSFER_DONE_SIG : SIB_TRANSFER_FAIL_SIG});
        EXPECT_EQ(b.offsets.size(), usable ? 3U : 0U);
    }
}

TEST_F(FirmwareTest, AnImageOfNoAcceptableLengthIsRefusedBeforeTheBoardIsTouched)
{
    struct Case {
        const char* name;
        std::uint8_t type;
        std::uint32_t length;
        bool accepted;
    };
    // The limits are tested on both sides, and they differ: a length of 0x20000 is too large for a
    // heating board but lies within the valve board's range.
    const Case cases[] = {
        {"no heating image", SWUP_IMAGE_SIB, 0, false},
        {"the largest heating image", SWUP_IMAGE_SIB, 0x1FFFF, true},
        {"a heating image too large", SWUP_IMAGE_SIB, 0x20000, false},
        {"the largest valve image", SWUP_IMAGE_VIB, 0x3FFFF, true},
        {"a valve image too large", SWUP_IMAGE_VIB, 0x40000, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the length field is read before the board is touched.
        Bytes header(8, 0);
        // The length is split as in a real image. 0x20000 gives 0 in bytes 0-1 and 2 in bytes 4-5,
        // so reading only the low half would make it look empty.
        put_le16(&header[0], static_cast<std::uint16_t>(c.length));
        put_le16(&header[4], static_cast<std::uint16_t>(c.length >> 16));
        ASSERT_TRUE(SWUP_boardImageLoad(c.type, header));
        requester.got.clear();
        line.clear_sent();
        if (c.type == SWUP_IMAGE_SIB)
            SIB_firmwareTransferStart(&sib0, &requester);
        else
            VIB_firmwareTransferStart(&vib, &requester);
        fw.settle();
        tick(5);
        if (c.accepted) {
            EXPECT_FALSE(line.sent().empty()) << "the reset request goes out";
            run_until_answer();
            EXPECT_EQ(requester.got.size(), 1U);
            EXPECT_EQ(requester.got[0], c.type == SWUP_IMAGE_SIB ? SIB_TRANSFER_DONE_SIG : VIB_TRANSFER_DONE_SIG);
            continue;
        }
        // The refusal comes before the reset request, so the board keeps running its application.
        EXPECT_TRUE(line.sent().empty());
        const QSignal bad = c.type == SWUP_IMAGE_SIB ? SIB_IMAGE_SIZE_BAD_SIG : VIB_IMAGE_SIZE_BAD_SIG;
        const QSignal fail = c.type == SWUP_IMAGE_SIB ? SIB_TRANSFER_FAIL_SIG : VIB_TRANSFER_FAIL_SIG;
        // The reason comes first and the ordinary fail result second, so a requester that waits
        // only for the result is answered too.
        EXPECT_EQ(requester.got, (std::vector<QSignal>{bad, fail}));
    }
}

TEST_F(FirmwareTest, AStopOrAnErrorReplyDuringTheBlocksFailsTheTransferAndRestoresTheReplyTimeOut)
{
    VibListener listener;
    fw.start(listener, 10, 16);
    ASSERT_TRUE(SWUP_boardImageLoad(SWUP_IMAGE_VIB, make_image(5000)));
    VIB_start(&vib, nullptr);
    fw.settle();
    tick(60);
    // Drops the status events of the start-up, so the count below covers the transfer alone.
    listener.got.clear();
    VIB_firmwareTransferStart(&vib, &requester);
    fw.settle();
    // Waits until blocks are really under way. The bound on now ends the loop if they never come.
    while (board(vib::SLAVE).offsets.size() < 3 && now < 5000)
        tick();
    // An exception reply to a block: the transfer fails, the board is not
    // taken for missing.
    board(vib::SLAVE).boot_exceptions = true;
    run_until_answer(1000);
    EXPECT_EQ(requester.got, std::vector<QSignal>{VIB_TRANSFER_FAIL_SIG});
    // The blocks run with a longer reply time-out; a failure among them must put the valve board's
    // own value back as well.
    EXPECT_EQ(QpModbusClient_pollTimeOutGet(&client), 1000);
    EXPECT_EQ(listener.count(VIB_STATUS_COMM_FAIL), 0);

    // A stop in the middle of the blocks: stopped, the requester told.
    board(vib::SLAVE) = ScriptedBoard{vib::SLAVE, boot::VIB_MAILBOX_ADDRESS};
    requester.got.clear();
    Probe stopper;
    fw.start(stopper, 13, 16);
    VIB_firmwareTransferStart(&vib, &requester);
    fw.settle();
    // The replaced board starts with an empty offset list, so this counts blocks of the second
    // transfer only. The bound is higher because now runs on from the first.
    while (board(vib::SLAVE).offsets.size() < 2 && now < 10000)
        tick();
    VIB_OutputDrive(&vib, 0, 1, nullptr);  // lost: the transfer runs
    // The stop names its own requester, so two answers are due: the failed transfer goes to
    // requester and the completed stop to stopper.
    VIB_stop(&vib, &stopper);
    fw.settle();
    tick(400);
    EXPECT_EQ(requester.got, std::vector<QSignal>{VIB_TRANSFER_FAIL_SIG});
    EXPECT_EQ(stopper.got, std::vector<QSignal>{VIB_REQUEST_DONE_SIG});
    EXPECT_EQ(QpModbusClient_pollTimeOutGet(&client), 1000);
    // sent() was not cleared in this test, so it holds the resets of both transfers. An output
    // write would add a third frame.
    EXPECT_TRUE(frames_to(vib::SLAVE, MODBUS_FN_WRITE_SINGLE_REGISTER).size() == 2U)
        << "two resets, no output write";
}

TEST_F(FirmwareTest, ATransferStartedDuringAReadWaitsForItsReplyAndASecondTransferReadsTheNewImage)
{
    ASSERT_TRUE(SWUP_boardImageLoad(SWUP_IMAGE_SIB, make_image(400, 1)));
    SIB_start(&sib0, nullptr);
    fw.settle();
    board(0x10).silent = true;
    tick(SIB_POLL_TICKS + 1);  // a status read is on the line, unanswered
    ASSERT_EQ(line.sent().back()[1], MODBUS_FN_READ_INPUT_REGISTERS);
    SIB_firmwareTransferStart(&sib0, &requester);
    fw.settle();
    // The board answers new frames again, but the read already on the line stays without a reply.
    // Only its time-out frees the line for the reset request.
    board(0x10).silent = false;
    tick(5);
    EXPECT_EQ(line.sent().back()[1], MODBUS_FN_READ_INPUT_REGISTERS) << "nothing new while the read is out";
    run_until_answer();
    EXPECT_EQ(requester.got, std::vector<QSignal>{SIB_TRANSFER_DONE_SIG});
    EXPECT_EQ(board(0x10).offsets.size(), 2U);

    // Different in length and content from the first, so anything kept from the earlier image
    // would show. 1400 bytes take five blocks, where the first image took two.
    const Bytes second = make_image(1400, 2);
    ASSERT_TRUE(SWUP_boardImageLoad(SWUP_IMAGE_SIB, second));
    board(0x10) = ScriptedBoard{0x10, 64};
    requester.got.clear();
    SIB_firmwareTransferStart(&sib0, &requester);
    fw.settle();
    run_until_answer();
    EXPECT_EQ(requester.got, std::vector<QSignal>{SIB_TRANSFER_DONE_SIG});
    EXPECT_EQ(board(0x10).offsets.size(), 5U);
    EXPECT_EQ(Bytes(board(0x10).image.begin(), board(0x10).image.begin() + 1400), second);
}

}  // namespace
