/*
 * Answers the filtration interface while no main machine runs: the getters return null, the idle
 * step or a fixed 0, and requests leave only a trace line. A few functions do more: the boil-out
 * query reads the two deep-clean flags, the quick-filter reset writes parameters, and the display
 * flag is stored. The atomics defined here are shared with other modules and start at 0.
 */
#include "filtration/filter_main.h"

#include "filtration/deep_clean.h"
#include "params/param_ids.h"
#include "platform/trace.h"

#include <array>

// No filtration runs until the machine exists.
FilterMain* FILTER_MAIN_getAO() { return nullptr; }

QActive* FILTER_MAIN_active() { return nullptr; }

// The argument is not read, so the nullptr from FILTER_MAIN_getAO may be passed in.
std::uint32_t FILTER_MAIN_stateGet(const FilterMain*) { return FILTER_MAIN_IDLE; }

void FILTER_MAIN_request(std::uint32_t which, std::uint32_t vat, std::uint32_t option)
{
    UIC_TRACE("filter request %u vat %u option %u", which, vat, option);
}

void FILTER_MAIN_request2(std::uint32_t which, std::uint32_t vat, std::uint32_t option)
{
    UIC_TRACE("filter request2 %u vat %u option %u", which, vat, option);
}

std::uint8_t FILTER_MAIN_blockedGet() { return 0; }

void FILTER_MAIN_postStatic(QEvt const* e)
{
    // A null event is dropped without a trace; otherwise only the signal number is read.
    if (e != nullptr) UIC_TRACE("filter main signal %u", e->sig);
}

std::uint8_t FILTER_deepCleanExitAllowedGet() { return 0; }

// One vat in boil-out is enough for 1; the two flags are loaded one after the other, not as a
// pair.
std::uint8_t FILTER_boilOutActiveGet() { return inBoilOut_l.load() != 0 || inBoilOut_r.load() != 0 ? 1 : 0; }

void FILTER_vatByteSet(std::uint8_t which, std::uint8_t value) { UIC_TRACE("filter vat byte %u = %u", which, value); }
std::uint8_t FILTER_setPointRestoredGet(std::uint8_t) { return 0; }

std::uint8_t FILTER_MAIN_vatGet(const FilterMain*) { return 0; }

std::uint8_t FILTER_MAIN_vatFlagGet(const FilterMain*, std::uint8_t vat, std::uint8_t fallback)
{
    // Vats 0 and 1 give 0; vat 2 with fallback 5 gives 5.
    return vat <= 1 ? 0 : fallback;
}

std::uint8_t FILTER_MAIN_flagGet() { return 0; }

void FILTER_setPointRestoredClear() {}

std::uint8_t FILTER_oibCheckPendingGet(std::uint8_t) { return 0; }

void FILTER_oibCheckPendingClear(std::uint8_t) {}

std::uint8_t FILTER_heaterOnRequestGet() { return 0; }

std::atomic<std::uint8_t> cpfNackVatIdleFlag{0};
std::atomic<std::uint8_t> FILTER_switchOffRequest{0};
std::atomic<std::uint8_t> FILTER_secondFillingFlag{0};

std::atomic<std::uint8_t> FILTER_currentVat{0};
std::atomic<std::uint8_t> FILTER_lowOilStepActive{0};
std::atomic<std::uint8_t> FILTER_mainIdle{0};

// Until the machine exists there is no prompt to time and no one to ask.
void FILTER_aifPromptTimeStore() { UIC_TRACE("automatic filtration prompt time"); }

void FILTER_oilInPanRequest() { UIC_TRACE("oil in pan request"); }

void FILTER_MAIN_tpmDoneSet(FilterMain*, std::uint8_t value) { UIC_TRACE("filter main oil-quality step done %u", value); }
namespace {
std::atomic<std::uint8_t> g_tpm_display{0};
constexpr std::array<ParamId, 3> kQuickFilterCounters = {586, 593, 594};
}  // namespace

void FILTER_tpmDisplayFlagSet(std::uint8_t value) { g_tpm_display.store(value); }

void FILTER_quickFilterReset(std::uint8_t mode)
{
    // Each write is separate and the mode comes last, so a reader in between can see zero counters
    // with the old mode.
    for (ParamId id : kQuickFilterCounters)
        NVM_paramSetValue(id, 0);
    NVM_paramSetValue(SYS_KT2600_SMART_FILTER_STATE, mode);
}

void FILTER_filterDoneTimeStamp(std::uint8_t vat) { UIC_TRACE("filter done time stamp vat %u", vat); }
