#pragma once
// What the filter service's roads share inside this folder: the board's
// request codes and answers, the panel and pan constants, the events more
// than one road posts and the subscriptions of the board's answers.

#include "filtration/filter_service/filter_service.h"


#include "can/can_send.h"
#include "can/fib_messages.h"
#include "can/panel_messages.h"
#include "can/can_signals.h"
#include "control/audio/audio_ao.h"
#include "control/clock/clock_ao.h"
#include "control/errors/error_manager.h"
#include "control/boards/sib_board.h"
#include "control/vat/vat_manager.h"
#include "control/vat/vat_signals.h"
#include "control/boards/vib_board.h"
#include "filtration/filter_main/auto_filter.h"
#include "filtration/devices/filter_board.h"
#include "filtration/filtration_signals.h"
#include "filtration/filtration_time.h"
#include "params/histories.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "platform/platform_signals.h"
#include "screens/cook/vat_views/cook_vat_views.h"
#include "platform/trace.h"
#include "ui/app_flags.h"
#include "ui/gui_app.h"
#include "ui/gui_app_filtration.h"
#include "ui/gui_app_valves.h"

#include <optional>

namespace filter_service {

constexpr std::uint8_t LEFT = VAT_ID_LEFT;
constexpr std::uint8_t RIGHT = VAT_ID_RIGHT;
constexpr std::uint8_t ACTION_START = 1;
constexpr std::uint8_t ACTION_STOP = 2;
constexpr std::uint8_t RESP_MASK = 1;
// The panel's answer to a board question, as the main machine sends it.
constexpr std::uint16_t ANSWER_CONFIRM = ANSWER_YES;
constexpr std::uint16_t ANSWER_CANCEL = ANSWER_NO;
constexpr std::uint8_t REQ_DISPOSE_END = 15;
constexpr std::uint8_t PAN_CONSUMED = 2;
constexpr std::uint16_t STEP_TIME_STOPPED = 32767;
constexpr std::uint32_t TUNE_DISPOSE_ALERT = 2;
constexpr std::uint8_t VIB_OUT_MONITOR_RIGHT = 9;
constexpr std::uint8_t VIB_OUT_MONITOR_LEFT = 10;
constexpr std::uint8_t OIL_SYSTEM_BULK = 2;
constexpr std::uint8_t OIL_SYSTEM_RESERVOIR = 1;
constexpr std::uint8_t VIEW_TOP_OFF_END = ngVAT_CookState;
constexpr QTimeEvtCtr PAN_POLL_TICKS = 25;
constexpr QTimeEvtCtr SWITCH_OFF_POLL_TICKS = 100;

inline const QEvt kIdleRequest{FILTER_SERVICE_IDLE_REQ_SIG, 0, 0};

constexpr std::array<QSignal, 2> kBoardAnswerSubscriptions{FIB_REQUEST_ACCEPTED_SIG, FIB_REQUEST_REFUSED_SIG};
constexpr std::array<QSignal, 2> kRefusalFirstSubscriptions{FIB_REQUEST_REFUSED_SIG, FIB_REQUEST_ACCEPTED_SIG};

}  // namespace filter_service
