#pragma once
// The signals of the upgrade: the static events the upgrade task answers
// with, and to whom.

#include "qf/qf_event.h"

// To the upgrade HMI object.
inline constexpr QSignal SWUP_IMAGES_SCANNED_SIG = 138;     // a load or a menu check finished
inline constexpr QSignal SWUP_NODE_UPGRADE_FAIL_SIG = 712;  // a step of the node install failed
inline constexpr QSignal SWUP_CBR_NODE_DONE_SIG = 757;      // the menu file was written and taken
inline constexpr QSignal SWUP_CBR_NODE_FAIL_SIG = 758;      // writing or taking the menu file failed
inline constexpr QSignal SWUP_CBR_FILE_MISSING_SIG = 759;   // a menu transfer without a valid menu package
inline constexpr QSignal SWUP_USB_READ_ERROR_SIG = 762;     // no stick at the start of a load
inline constexpr QSignal SWUP_NO_IMAGE_SIG = 763;           // a transfer asked for without a valid image
inline constexpr QSignal SWUP_USB_ABSENT_SIG = 764;         // the stick was gone at the end of a load

// To the board-upgrade sequencer.
inline constexpr QSignal SWUP_SEQ_STEP_SIG = 343;            // the pause asked for is over
inline constexpr QSignal SWUP_NODE_UPGRADE_DONE_SIG = 743;   // the node install succeeded
inline constexpr QSignal SWUP_COPY_FLASH_DONE_SIG = 753;     // the received images were installed
inline constexpr QSignal SWUP_COPY_FLASH_FAIL_SIG = 756;     // installing them failed
