// A single setting change persisted (set, flush of its group, both copies
// written and synced) against writing and syncing one file of the group's
// size, both measured in the same iterations.

#include "params/param_ids.h"
#include "params/settings_files.h"
#include "platform/eeprom_file.h"
#include "testkit/temp_root.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

void write_and_sync(const char* path, const std::vector<std::uint8_t>& data)
{
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return;
    benchmark::DoNotOptimize(::write(fd, data.data(), data.size()));
    ::fsync(fd);
    ::close(fd);
}

void BM_SettingChangePersisted(benchmark::State& state)
{
    TempRoot root;
    EEPROM_Close();
    EEPROM_Init();
    nvm_reset_memory();
    NVM_loadAll();
    // BRIGHTNESS lives in NVMSYSSETT, a 312-byte group.
    const std::vector<std::uint8_t> block(store_size(Store::SysSett), 0x5A);
    const std::string baseline_path = root.host("/opt/KT2600/baseline");

    Clock::duration change{};
    Clock::duration baseline{};
    std::uint32_t value = 50;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        write_and_sync(baseline_path.c_str(), block);
        const auto t1 = Clock::now();
        value = value == 50 ? 60 : 50;
        NVM_paramSetValue(BRIGHTNESS, value);
        NVM_flushDirtyGroups();
        const auto t2 = Clock::now();
        baseline += t1 - t0;
        change += t2 - t1;
    }
    const double n = static_cast<double>(state.iterations());
    const auto us = [n](Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count() / n; };
    state.counters["change_us"] = us(change);
    state.counters["one_file_us"] = us(baseline);
    state.counters["ratio"] = us(baseline) > 0 ? us(change) / us(baseline) : 0.0;
    EEPROM_Close();
    nvm_reset_memory();
}
BENCHMARK(BM_SettingChangePersisted)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
