#pragma once
// The filtration main machine. Only what the screen framework, the UI glue,
// the oil-in-basin monitors, the vat managers and the per-vat UI machines
// need so far; completed with the filtration machines.

#include "qf/qf_active.h"
#include "qf/qf_event.h"

#include <atomic>
#include <cstdint>

class FilterMain;

inline constexpr std::uint32_t FILTER_MAIN_IDLE = 1;

FilterMain* FILTER_MAIN_getAO();
// The machine as an active object, for posts that may be dropped (the CAN
// receive side); nullptr while it does not exist. A stand-in until the
// machine is built.
QActive* FILTER_MAIN_active();
// Its current step code; 1 while it is not working on a vat.
std::uint32_t FILTER_MAIN_stateGet(const FilterMain* me);
// A filtration request (kind, vat, option): posted as FILTER_REQUEST_SIG, or
// with request2 as FILTER_REQUEST_BLOCKED_SIG. Until the machine exists the
// request is traced as "filter request <kind> vat <vat> option <option>".
void FILTER_MAIN_request(std::uint32_t which, std::uint32_t vat, std::uint32_t option);
void FILTER_MAIN_request2(std::uint32_t which, std::uint32_t vat, std::uint32_t option);
// 1 while the machine takes requests only through request2.
std::uint8_t FILTER_MAIN_blockedGet();
// Posts a static event to the machine (the post must succeed); traced as
// "filter main signal <signal>" until the machine exists.
void FILTER_MAIN_postStatic(QEvt const* e);
// The deep-clean exit-allowed flag.
std::uint8_t FILTER_deepCleanExitAllowedGet();
// 1 while a boil-out runs. Stand-in until the deep-clean machines set it:
// reads their per-vat boil-out flags.
std::uint8_t FILTER_boilOutActiveGet();
// One of the filtration module's per-vat bytes (2: the pan expectation).
void FILTER_vatByteSet(std::uint8_t which, std::uint8_t value);

// Vat 1 when vat is 1, else vat 0: non-zero when the filling step restored
// the vat's set point after a filtration.
std::uint8_t FILTER_setPointRestoredGet(std::uint8_t vat);
// The vat (0 or 1) the machine works on.
std::uint8_t FILTER_MAIN_vatGet(const FilterMain* me);
// Non-zero while the machine holds the vat for its oil-in-pan sequence (the
// vat's on/off key is then ignored); `fallback` for a vat other than 0 and 1.
std::uint8_t FILTER_MAIN_vatFlagGet(const FilterMain* me, std::uint8_t vat, std::uint8_t fallback);
// 1 lets the vat manager's off state mark the vat off although a filtration
// on it is busy.
std::uint8_t FILTER_MAIN_flagGet();
// Clears the filtration side's set-point-restored flags.
void FILTER_setPointRestoredClear();
// The vat's pending oil-in-basin check (1 pending); clears it.
std::uint8_t FILTER_oibCheckPendingGet(std::uint8_t vat);
void FILTER_oibCheckPendingClear(std::uint8_t vat);

// 1 after the filling step asked for the vat's heater, 0 again once the
// machine is idle.
std::uint8_t FILTER_heaterOnRequestGet();
// Flags of the filtration side the vat managers read and clear: a filtration
// of an off vat is to end with the vat heating; a filtration step asks for
// the vat's switch-off; heat was asked for during a second filling.
extern std::atomic<std::uint8_t> cpfNackVatIdleFlag;
extern std::atomic<std::uint8_t> FILTER_switchOffRequest;
extern std::atomic<std::uint8_t> FILTER_secondFillingFlag;

// What the filter board's messages read and write on the filtration side.
// Stand-ins until the filtration machines are built, which set and read them.
// The vat of the last filter response: 0 left, 1 right.
extern std::atomic<std::uint8_t> FILTER_currentVat;
// 1 while the low-oil-level filling step runs.
extern std::atomic<std::uint8_t> FILTER_lowOilStepActive;
// 1 while the main machine is idle and watches the pan switch (set on entering
// idle, cleared once a pan change made it reset the board).
extern std::atomic<std::uint8_t> FILTER_mainIdle;
// For the automatic-filtration request types: the time of the last
// automatic-filtration prompt := now, and the prompted flag cleared.
void FILTER_aifPromptTimeStore();
// The oil-in-pan request (request type 3, value 1) to the main machine.
void FILTER_oilInPanRequest();
// Marks the machine's oil-quality step done (1) before a disposal that an
// oil-quality reading asked for. A stand-in until the machine is built,
// traced as "filter main oil-quality step done <value>".
void FILTER_MAIN_tpmDoneSet(FilterMain* me, std::uint8_t value);

// What the cooks-to-filter reset clears on the filtration side. Stand-ins
// until the filtration machines are built: the display flag is only kept,
// and the quick-filter reset sets the counters (parameters 586, 593, 594) to
// 0 and the mode into 484, without the header bar and the clock's idle time.
void FILTER_tpmDisplayFlagSet(std::uint8_t value);
void FILTER_quickFilterReset(std::uint8_t mode);
// Stand-in until the filtration bookkeeping is built: vat 1 / 0 (others
// nothing), the last-filtration time := now (traced only here).
void FILTER_filterDoneTimeStamp(std::uint8_t vat);
