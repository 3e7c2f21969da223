// Firmware images sent to the simulated boards' bootloaders: they arrive
// byte for byte with the progress shown, and every malformed bootloader
// answer ends in the fail result without a block written.

#include "board_line_fixture.h"
#include "screens/settings/upgrade/sw_upgrade.h"

#include "platform/byte_order.h"
#include "testkit/trace_capture.h"
#include "upgrade/board_images.h"

#include <chrono>
#include <string>
#include <thread>

namespace {

using Bytes = std::vector<std::uint8_t>;

// An image with its length in bytes 0-1 and 4-5 and every fourth byte 0.
Bytes make_image(std::uint32_t length)
{
    Bytes image(length);
    for (std::uint32_t i = 0; i < length; ++i)
        image[i] = i % 4 == 3 ? 0 : static_cast<std::uint8_t>(i * 7 + i / 256);
    put_le16(&image[0], static_cast<std::uint16_t>(length));
    put_le16(&image[4], static_cast<std::uint16_t>(length >> 16));
    return image;
}

std::vector<int> progress(const TraceCapture& trace)
{
    std::vector<int> out;
    for (const auto& l : trace.lines()) {
        const auto at = l.find("progress ");
        if (at != std::string::npos)
            out.push_back(std::stoi(l.substr(at + 9)));
    }
    return out;
}

class FirmwareOnTheLine : public BoardsOnTheLine {
protected:
    bool answered(QSignal sig) const
    {
        return eventually([&] { return recorder_.count(sig) == 1; });
    }
    // The answer once a burst of `ticks` has passed. A burst yields the
    // processor at every tick, so on a loaded machine its thousands of ticks
    // can take longer than a wait: the wait starts when the burst is over.
    bool answered_after_burst(QSignal sig, unsigned ticks)
    {
        ticks_.burst(ticks);
        const auto deadline = std::chrono::steady_clock::now() + BURST_LIMIT;
        while (ticks_.bursting() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return answered(sig);
    }
    static constexpr auto BURST_LIMIT = std::chrono::minutes(3);
};

TEST_F(FirmwareOnTheLine, ValveAndHeatingBoardImagesArriveByteForByteWithTheirProgress)
{
    struct Case {
        const char* name;
        simbus::RtuSlave* board;
        Bytes image;
        std::uint8_t type;
        QSignal done;
    };
    const Case cases[] = {
        {"valve board", &valve_board(), make_image(5000), SWUP_IMAGE_VIB, VIB_TRANSFER_DONE_SIG},
        {"heating board of vat 0", &board(0), make_image(3001), SWUP_IMAGE_SIB, SIB_TRANSFER_DONE_SIG},
    };
    VIB_start(&vib_, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gSwUpgrade_SetProgress(0);
        TraceCapture trace;
        ASSERT_TRUE(SWUP_boardImageLoad(c.type, c.image));
        if (c.type == SWUP_IMAGE_VIB)
            VIB_firmwareTransferStart(&vib_, &recorder_);
        else
            SIB_firmwareTransferStart(&sib0_, &recorder_);
        hurry_reset_delay(*c.board, 0);
        ASSERT_TRUE(answered(c.done));
        EXPECT_EQ(recorder_.count(VIB_TRANSFER_FAIL_SIG) + recorder_.count(SIB_TRANSFER_FAIL_SIG), 0);
        const Bytes got = c.board->received_image();
        ASSERT_GE(got.size(), c.image.size());
        EXPECT_TRUE(std::equal(c.image.begin(), c.image.end(), got.begin())) << "byte for byte";
        EXPECT_TRUE(std::all_of(got.begin() + static_cast<std::ptrdiff_t>(c.image.size()), got.end(),
                                [](std::uint8_t b) { return b == 0; }))
            << "the last block's tail is zeros";
        EXPECT_EQ(c.board->boot_holds(), 1);
        EXPECT_EQ(c.board->boot_refused(), 0) << "every block passed the bootloader's checks";
        EXPECT_EQ(c.board->firmware_updates(), 1);
        EXPECT_FALSE(c.board->in_bootloader());
        const std::vector<int> steps = progress(trace);
        ASSERT_FALSE(steps.empty());
        EXPECT_TRUE(std::is_sorted(steps.begin(), steps.end()));
        EXPECT_LT(steps.back(), 100);
    }
    // The valve board is polled again after its update.
    EXPECT_TRUE(eventually([&] { return VIB_valveStatusGet(&vib_, 0) == vib::VALVE_CLOSED; }));
}

// A bootloader answer the transfer cannot use.
struct Malformed {
    const char* name;
    std::uint16_t mailbox_address;
    std::uint16_t mailbox_size;
    bool silent;
    bool errors;
    bool resets_again;  // the transfer resets the board until its time-out
};

const Malformed kMalformed[] = {
    {"mailbox of 3 registers", boot::VIB_MAILBOX_ADDRESS, 3, false, false, true},
    {"mailbox of 124 registers", boot::VIB_MAILBOX_ADDRESS, 124, false, false, true},
    {"mailbox of 122 registers", boot::VIB_MAILBOX_ADDRESS, 122, false, false, true},
    {"mailbox at 81", 81, boot::MAX_MAILBOX, false, false, false},
    {"silence", boot::VIB_MAILBOX_ADDRESS, boot::MAX_MAILBOX, true, false, false},
    {"error replies", boot::VIB_MAILBOX_ADDRESS, boot::MAX_MAILBOX, false, true, false},
};

TEST_F(FirmwareOnTheLine, EveryMalformedBootloaderAnswerEndsInTheFailResult)
{
    simbus::ValveBoard& b = valve_board();
    ASSERT_TRUE(SWUP_boardImageLoad(SWUP_IMAGE_VIB, make_image(4000)));
    for (const auto& m : kMalformed) {
        SCOPED_TRACE(m.name);
        b.set_bootloader(m.mailbox_address, m.mailbox_size);
        b.set_silent(m.silent);
        b.bootloader_error_replies(m.errors);
        recorder_.clear();
        const int restarts = b.boot_restarts();
        VIB_firmwareTransferStart(&vib_, &recorder_);
        if (m.silent) {
            // Nothing answers: only reply time-outs pass.
            EXPECT_TRUE(answered_after_burst(VIB_TRANSFER_FAIL_SIG, 3000));
        } else {
            hurry_reset_delay(b, restarts);
            if (m.resets_again) {
                // The refused mailbox sends the board back to reset; the rest
                // of the transfer's time passes in a burst.
                ASSERT_TRUE(eventually([&] { return b.boot_restarts() >= restarts + 2; }));
                std::this_thread::sleep_for(std::chrono::milliseconds(30));
                EXPECT_TRUE(answered_after_burst(VIB_TRANSFER_FAIL_SIG, FW_TRANSFER_TICKS));
            } else {
                EXPECT_TRUE(answered(VIB_TRANSFER_FAIL_SIG));
            }
        }
        ticks_.burst(0);
        EXPECT_EQ(recorder_.count(VIB_TRANSFER_DONE_SIG), 0);
        EXPECT_EQ(b.boot_blocks(), 0) << "no block was written";
        EXPECT_TRUE(b.received_image().empty());
    }
    b.set_silent(false);
    b.bootloader_error_replies(false);
}

}  // namespace
