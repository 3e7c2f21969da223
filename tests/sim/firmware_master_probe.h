#pragma once
// A probe on the emulated bus that plays the master panel board's side of the
// firmware transfer towards a board that is not a panel board: the
// initiation, the start, each block of 128 bytes with its header, data and
// end, and the image end, expecting a good answer to each step.
#include "canbus/can_hub.h"
#include "firmware/firmware_receiver.h"
#include "upgrade/image_integrity.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

namespace simtest {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::size_t kBlockBytes = 128;
inline constexpr std::uint8_t kGood = 0xF0;

inline Bytes bytes_of(const can_frame& f) { return {f.data, f.data + f.len}; }

// The next frame of an id the probe sees; false after the time-out.
inline bool next_frame(CanBusMember& probe, std::uint32_t id, can_frame& f, int timeout_ms)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !probe.receive(f, static_cast<int>(left.count())))
            return false;
        if ((f.can_id & CAN_SFF_MASK) == id)
            return true;
    }
}

inline void expect_answer(CanBusMember& probe, std::uint32_t id, const Bytes& want, int timeout_ms)
{
    can_frame f{};
    ASSERT_TRUE(next_frame(probe, id, f, timeout_ms)) << std::hex << id;
    EXPECT_EQ(bytes_of(f), want) << std::hex << id;
}

// The initiation of an image of this kind.
inline can_frame initiation(std::uint8_t image_type)
{
    return can_frame_make(0x200, {0xF0, static_cast<std::uint8_t>(0xC0 | image_type)});
}

// The start of an image of this size, up to its start acknowledgement.
inline void start_image(CanBusMember& probe, std::uint8_t image_type, std::size_t bytes, simfw::AnswerIds ids,
                        int timeout_ms)
{
    const auto blocks = static_cast<std::uint16_t>((bytes + kBlockBytes - 1) / kBlockBytes);
    const auto size = static_cast<std::uint32_t>(bytes);
    ASSERT_TRUE(probe.send(initiation(image_type)));
    ASSERT_NO_FATAL_FAILURE(expect_answer(probe, ids.response, {kGood}, timeout_ms));
    ASSERT_TRUE(probe.send(can_frame_make(
        0x207, {static_cast<std::uint8_t>(blocks), static_cast<std::uint8_t>(blocks >> 8),
                static_cast<std::uint8_t>(size), static_cast<std::uint8_t>(size >> 8),
                static_cast<std::uint8_t>(size >> 16), static_cast<std::uint8_t>(size >> 24)})));
    ASSERT_NO_FATAL_FAILURE(expect_answer(probe, ids.start_ack, {kGood}, timeout_ms));
}

// Block `number` (from 1) of the image: its header, data and end, with the
// running CRC carried on in `crc`. The acknowledgement is left to the caller.
inline void send_block(CanBusMember& probe, const Bytes& image, std::uint16_t number, std::uint16_t& crc)
{
    const std::size_t start = (number - 1u) * kBlockBytes;
    const std::size_t len = std::min(kBlockBytes, image.size() - start);
    const auto lo = static_cast<std::uint8_t>(number);
    const auto hi = static_cast<std::uint8_t>(number >> 8);
    ASSERT_TRUE(probe.send(
        can_frame_make(0x20E, {lo, hi, static_cast<std::uint8_t>(len), static_cast<std::uint8_t>((len + 7) / 8)})));
    for (std::size_t at = start; at < start + len; at += 8)
        ASSERT_TRUE(probe.send(can_frame_make(
            0x20F, Bytes(image.begin() + static_cast<std::ptrdiff_t>(at),
                         image.begin() + static_cast<std::ptrdiff_t>(std::min(at + 8, start + len))))));
    crc = crc16_update(crc, image.data() + start, static_cast<std::uint32_t>(len));
    ASSERT_TRUE(
        probe.send(can_frame_make(0x210, {lo, hi, static_cast<std::uint8_t>(crc), static_cast<std::uint8_t>(crc >> 8)})));
}

// Sends a whole image, each step answered good on the board's ids.
inline void send_image(CanBusMember& probe, std::uint8_t image_type, const Bytes& image, simfw::AnswerIds ids,
                       int timeout_ms)
{
    ASSERT_NO_FATAL_FAILURE(start_image(probe, image_type, image.size(), ids, timeout_ms));
    std::uint16_t crc = CRC16_INIT;
    const auto blocks = static_cast<std::uint16_t>((image.size() + kBlockBytes - 1) / kBlockBytes);
    for (std::uint16_t b = 1; b <= blocks; ++b) {
        ASSERT_NO_FATAL_FAILURE(send_block(probe, image, b, crc));
        ASSERT_NO_FATAL_FAILURE(expect_answer(probe, ids.block_ack, {kGood}, timeout_ms));
    }
    ASSERT_TRUE(
        probe.send(can_frame_make(0x217, {static_cast<std::uint8_t>(crc), static_cast<std::uint8_t>(crc >> 8)})));
    ASSERT_NO_FATAL_FAILURE(expect_answer(probe, ids.end_ack, {kGood}, timeout_ms));
}

// One block of 8 bytes after a good initiation and start; the block
// acknowledgement it gets is left to the caller.
inline void send_one_block(CanBusMember& probe, std::uint8_t image_type, simfw::AnswerIds ids, int timeout_ms)
{
    const Bytes block{1, 2, 3, 4, 5, 6, 7, 8};
    ASSERT_NO_FATAL_FAILURE(start_image(probe, image_type, block.size(), ids, timeout_ms));
    std::uint16_t crc = CRC16_INIT;
    ASSERT_NO_FATAL_FAILURE(send_block(probe, block, 1, crc));
}

}  // namespace simtest
