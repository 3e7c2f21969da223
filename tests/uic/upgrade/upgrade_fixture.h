#pragma once
// A fresh root and parameter store, the upgrade's images, statuses and the
// transfer's sizes as in a fresh process, the waits recorded instead of
// slept, and small builders of image files.

#include "uic/params/params_fixture.h"
#include "screens/settings/upgrade/sw_upgrade.h"

#include "can/firmware_transfer.h"
#include "platform/command_runner.h"
#include "upgrade/board_images.h"
#include "upgrade/firmware_package.h"
#include "upgrade/gateway_archives.h"
#include "upgrade/image_integrity.h"
#include "upgrade/menu_package.h"
#include "upgrade/program_image.h"
#include "upgrade/upgrade_files.h"
#include "upgrade/upgrade_task.h"

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

// Every upgrade wait, in order (none is slept).
inline std::vector<int>& upgrade_waits()
{
    static std::vector<int> waits;
    return waits;
}
inline void record_upgrade_wait(int ms) { upgrade_waits().push_back(ms); }

// Every upgrade screen state asked for, in order.
inline std::vector<std::uint32_t>& upgrade_states()
{
    static std::vector<std::uint32_t> states;
    return states;
}
inline void record_upgrade_state(std::uint32_t state) { upgrade_states().push_back(state); }

// Counts the program and menu files written and damages the next read-backs
// of one of them (a byte in its middle changed).
struct ReadBacks {
    static inline const TempRoot* root = nullptr;
    static inline std::string path;
    static inline int damage_left = 0;
    static inline int written = 0;
    static void observe(const char* p)
    {
        ++written;
        if (damage_left == 0 || path != p)
            return;
        --damage_left;
        Bytes b = root->read_bytes(p);
        if (b.empty())
            b.push_back(0);
        b[b.size() / 2] ^= 0x40;
        root->write_bytes(p, b);
    }
};

// A file read back sound is written once; damaged once, it is written again
// and the write succeeds; damaged twice, the write fails with 9.
inline void expect_one_rewrite_after_a_damaged_read_back(const TempRoot& root, const char* path,
                                                        const std::function<int()>& write)
{
    ReadBacks::root = &root;
    ReadBacks::path = path;
    swup_set_write_observer(ReadBacks::observe);
    struct Case {
        int damaged;
        int result;
        int writes;
    };
    for (const Case& c : std::vector<Case>{{0, 1, 1}, {1, 1, 2}, {2, 9, 2}}) {
        SCOPED_TRACE(c.damaged);
        ReadBacks::written = 0;
        ReadBacks::damage_left = c.damaged;
        EXPECT_EQ(write(), c.result);
        EXPECT_EQ(ReadBacks::written, c.writes);
    }
    swup_set_write_observer(nullptr);
}

class UpgradeTest : public ParamsTest {
protected:
    UpgradeTest()
    {
        swup_integrity_reset();
        swup_board_images_reset();
        swup_program_image_reset();
        swup_menu_package_reset();
        swup_gateway_archives_reset();
        swup_firmware_package_reset();
        swup_upgrade_task_reset();
        gSwUpgrade_SetProgress(0);
        for (std::uint8_t t = 0; t < SWUP_IMAGE_TYPE_COUNT; ++t)
            FT_imageSizeSet(t, 0);
        upgrade_waits().clear();
        swup_set_wait_hook(record_upgrade_wait);
        upgrade_states().clear();
        swup_set_state_observer(record_upgrade_state);
        root.mkdir(STICK);
    }
    ~UpgradeTest() override
    {
        swup_set_write_observer(nullptr);
        swup_set_wait_hook(nullptr);
        swup_set_state_observer(nullptr);
        command_set_mode(std::nullopt);
    }

    // The standard tools run for real on the test's root, as on a host.
    static void run_tools_in_root() { command_set_mode(CommandMode::host); }

    void put(const std::string& name, const Bytes& bytes) const { root.write_bytes(std::string(STICK) + name, bytes); }
    void put_text(const std::string& name, const std::string& text) const
    {
        root.write(std::string(STICK) + name, text);
    }

    static constexpr const char* STICK = "/media/usbstorage/stick/";
};

// True when no file named "pwned1" to "pwned5" exists in the root or the
// working directory: names from a stick that hold shell syntax ran nothing.
inline bool nothing_made_by_names(const TempRoot& root)
{
    auto made = [](const std::string& name) { return name.size() == 6 && name.rfind("pwned", 0) == 0; };
    for (const auto& e : std::filesystem::recursive_directory_iterator(root.path()))
        if (made(e.path().filename().string()))
            return false;
    for (const auto& e : std::filesystem::directory_iterator("."))
        if (made(e.path().filename().string()))
            return false;
    return true;
}

// One Intel HEX record, its checksum computed here.
inline std::string hex_record(std::uint8_t type, std::uint16_t address, const Bytes& data, int checksum_error = 0)
{
    char part[8];
    std::string s = ":";
    auto put = [&](std::uint8_t b) {
        std::snprintf(part, sizeof part, "%02X", b);
        s += part;
    };
    std::uint8_t sum = static_cast<std::uint8_t>(data.size() + (address >> 8) + (address & 0xFF) + type);
    put(static_cast<std::uint8_t>(data.size()));
    put(static_cast<std::uint8_t>(address >> 8));
    put(static_cast<std::uint8_t>(address));
    put(type);
    for (std::uint8_t b : data) {
        put(b);
        sum = static_cast<std::uint8_t>(sum + b);
    }
    put(static_cast<std::uint8_t>(-sum + checksum_error));
    return s + "\r\n";
}

// HEX data records of the bytes, 16 a record, from address 0.
inline std::string hex_of(const Bytes& data)
{
    std::string s;
    for (std::size_t at = 0; at < data.size(); at += 16)
        s += hex_record(0, static_cast<std::uint16_t>(at),
                        Bytes(data.begin() + at, data.begin() + std::min(data.size(), at + 16)));
    return s + ":00000001FF\r\n";
}

// A UI image: header CRC = payload CRC + the UI type's offset.
inline Bytes ui_file(std::uint8_t ui_type, const Bytes& payload)
{
    Bytes b(UI_IMAGE_HEADER_SIZE + payload.size(), 0xA5);
    std::copy(payload.begin(), payload.end(), b.begin() + UI_IMAGE_HEADER_SIZE);
    const std::uint16_t crc = crc16_compute(payload.data(), static_cast<std::uint32_t>(payload.size()));
    put_le16(&b[4], static_cast<std::uint16_t>(crc + UI_IMAGE_CRC_OFFSETS[ui_type]));
    return b;
}

inline Bytes pattern(std::size_t n, std::uint32_t seed = 1)
{
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i)
        b[i] = static_cast<std::uint8_t>((i * 131 + seed * 7) >> 3);
    return b;
}
