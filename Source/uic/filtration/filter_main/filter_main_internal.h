#pragma once
// The codes every part of the filtration main machine uses (the main
// machine's files, its sequences and its bookkeeping): the vats, the filter
// request's actions, the pan switch's expectation and the static events the
// sequences post to the machine. Private to those files.

#include "control/vat/vat_manager.h"
#include "filtration/filter_main/filter_main.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "params/record_access.h"
#include "qf/qf.h"
#include "screens/cook/vat_views/vat_view_states.h"

#include <cstdint>

namespace filter_main_internal {

enum VatSide : std::uint8_t { LEFT = 0, RIGHT = 1 };
// Byte 1 of the filter request to the board.
enum FilterAction : std::uint8_t { ACTION_START = 1, ACTION_STOP = 2 };
// panExpected: what the pan switch's next change means.
enum PanExpectation : std::uint8_t { PAN_CHECK = 0, PAN_IGNORED = 1, PAN_CONSUMED = 2 };
// The board reset that stops the running sequence.
constexpr std::uint8_t RESET_STOP = 1;
// The vat view of the automatic filtration's prompts.
constexpr std::uint8_t VIEW_AUTO_FILTER = ngVAT_AFState;
// The alert tune: the prompts' and the pan's.
constexpr std::uint32_t TUNE_PROMPT = 2;
constexpr std::uint32_t TUNE_PAN = TUNE_PROMPT;
constexpr QTimeEvtCtr SECOND_TICKS = 100;

// Parameters more than one part reads or writes.
constexpr ParamId OIL_IN_PAN_ACTIVE = FILTRATION_IN_PROGRESS;
// The board's status 81 and the dispose-done step of the disposal panel.
constexpr QSignal FIB_DISPOSING_FRONT_SIG = 409;
constexpr std::uint8_t DISPOSE_DONE = 15;
// A count-down shown as none.
constexpr std::uint16_t NO_COUNT = 0x7FFF;

inline std::uint8_t u8(ParamId id) { return static_cast<std::uint8_t>(NVM_paramGetValue(id)); }
// Two vats of their own (a split fryer) or one full vat.
inline bool splitFryer() { return NVM_paramGetValue(VAT_LIB_SIZE) == 1; }

inline const QEvt kGotoIdle{FILTER_GOTO_IDLE_SIG, 0, 0};
inline const QEvt kPowerOff{TRIG_POWER_OFF_REQ, 0, 0};
inline const QEvt kPadChange{FILTER_PAD_CHANGE_START_SIG, 0, 0};

}  // namespace filter_main_internal
