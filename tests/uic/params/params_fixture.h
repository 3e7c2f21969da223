#pragma once
// A fresh install root, an open EEPROM image, zeroed parameter memory, a fixed
// clock and an observable software reset for every test of the parameter
// database.

#include "params/eeprom_records.h"
#include "params/factory_defaults.h"
#include "params/param_catalogue.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "params/param_store.h"
#include "params/product_library.h"
#include "params/settings_files.h"
#include "platform/byte_order.h"
#include "platform/eeprom_file.h"
#include "platform/rtc.h"
#include "platform/watchdog.h"
#include "screens/cook/lanes/lane_config.h"
#include "testkit/temp_root.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

struct ResetRequested {};

// 10 March 2024, 14:25:36, a Sunday.
inline constexpr RtcTimeDate TEST_NOW{36, 25, 14, 10, 3, 24, 1};
inline const Bytes TEST_NOW_BYTES{36, 25, 14, 10, 3, 24, 1};

inline int fixed_clock(RtcTimeDate* out)
{
    *out = TEST_NOW;
    return 1;
}

[[noreturn]] inline void throw_on_reset() { throw ResetRequested{}; }

// Every chunk written into the EEPROM image, in order.
inline std::vector<std::pair<std::uint32_t, std::uint32_t>>& image_writes()
{
    static std::vector<std::pair<std::uint32_t, std::uint32_t>> writes;
    return writes;
}
inline void record_image_write(std::uint32_t offset, std::uint32_t length) { image_writes().emplace_back(offset, length); }

// Every pacing wait of the product library's writes, in order (none is slept).
inline std::vector<int>& library_pauses()
{
    static std::vector<int> pauses;
    return pauses;
}
inline void record_library_pause(int ms) { library_pauses().push_back(ms); }

class ParamsTest : public ::testing::Test {
protected:
    ParamsTest() : ParamsTest(std::filesystem::temp_directory_path().string()) {}
    // The install root made in `root_parent`.
    explicit ParamsTest(const std::string& root_parent) : root(root_parent)
    {
        EEPROM_Close();
        EEPROM_Init();
        nvm_reset_memory();
        gLaneConf_LoadVatType();
        rtc_set_read_hook(fixed_clock);
        software_reset_set_hook(throw_on_reset);
        image_writes().clear();
        nvm_records_set_write_observer(record_image_write);
        library_pauses().clear();
        plib_set_pause_hook(record_library_pause);
    }
    ~ParamsTest() override
    {
        plib_set_write_observer(nullptr);
        plib_set_pause_hook(nullptr);
        nvm_records_set_write_observer(nullptr);
        software_reset_set_hook(nullptr);
        rtc_set_read_hook(nullptr);
        EEPROM_Close();
        nvm_reset_memory();
    }

    // A second start of the program on the same root.
    void restart()
    {
        nvm_reset_memory();
        gLaneConf_LoadVatType();
        ASSERT_EQ(NVM_loadAll(), 1);
    }

    Bytes file(const char* path) const { return root.read_bytes(path); }
    Bytes image(std::uint32_t offset, std::uint32_t length) const
    {
        const Bytes all = root.read_bytes(EEPROM_IMAGE_PATH);
        if (all.size() < offset + length)
            return {};
        return Bytes(all.begin() + offset, all.begin() + offset + length);
    }
    void put_image(std::uint32_t offset, const Bytes& bytes) const
    {
        ASSERT_EQ(EEPROM_Write(offset, bytes.data(), static_cast<std::uint32_t>(bytes.size())), 1);
    }
    // Modification time in nanoseconds (0 when missing).
    long long mtime(const char* path) const
    {
        struct stat st{};
        if (::stat(root.host(path).c_str(), &st) != 0)
            return 0;
        return static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    }

    Bytes param(ParamId id) const
    {
        Bytes b(NVM_paramLength(id));
        NVM_paramGet(id, b.data());
        return b;
    }

    TempRoot root;
};

// A block with its checksum word set as the group's rule gives it.
inline Bytes with_checksum(const GroupInfo& g, Bytes block)
{
    block.resize(std::max<std::size_t>(block.size(), store_size(g.store)));
    put_le32(block.data(), group_checksum(g, block.data()));
    return block;
}

inline const std::array<const SettingsFile*, 7> ALL_FILES = {&FILE_SETT, &FILE_HDR, &FILE_SYSSETT, &FILE_SYSP,
                                                             &FILE_CLN,  &FILE_OIL, &FILE_KT2600};
