#pragma once
// Names of the parameters that have one. Every other module refers to a named
// parameter through these constants; unnamed ones are used by number.

#include "params/param_db.h"

// Settings file group NVMSETT
inline constexpr ParamId FILTRATION_ACTIVE = 2;
inline constexpr ParamId OIB_QUICK_LEFT = 3;   // 1: vat 0's oil-in-basin monitor counts 40 s only
inline constexpr ParamId OIB_QUICK_RIGHT = 4;  // the same for vat 1
// The deep clean sets them while it heats (the filter board's names for them).
inline constexpr ParamId DEEP_CLEANING_SDU = OIB_QUICK_LEFT;
inline constexpr ParamId DEEP_CLEANING_SDU_RIGHT = OIB_QUICK_RIGHT;
inline constexpr ParamId SYS_ERROR_FLAGS = 5;
inline constexpr ParamId BLOB_MENU_UPDATED_LO = 6;
inline constexpr ParamId BLOB_MENU_UPDATED_HI = 7;
// The filtration's daily prompts keep their flags in the same two parameters.
inline constexpr ParamId DAILY_FIELD_PROMPTED_LEFT = BLOB_MENU_UPDATED_LO;
inline constexpr ParamId DAILY_FIELD_PROMPTED_RIGHT = BLOB_MENU_UPDATED_HI;

// NVMHDR
inline constexpr ParamId VATLIB_ID_TEXT = 10;  // 11-byte text
inline constexpr ParamId FIB_VERSION_FIRST = 12;  // the low byte of the filter board's first version value
inline constexpr ParamId FIB_VERSION_BASE = 13;  // + word 0..2: the filter board's version after its first value
inline constexpr ParamId VIB_VERSION_BASE = 17;  // + word 0..2: the valve-interface board's firmware version
inline constexpr ParamId SIB_VERSION_BASE = 21;  // + word 0..2: the heating-control board's firmware version
inline constexpr ParamId GATEWAY_VERSION_FIRST = 32;  // low byte only; 33..35 hold the other three words
inline constexpr ParamId IOB_VERSION_BASE = 33;  // + word 0..2: the gateway's version after its first value

// NVMSYSSETT
inline constexpr ParamId LOCALE_TYPE = 38;
inline constexpr ParamId DST_ON_OFF = 39;
inline constexpr ParamId DST_START_SUNDAY = 40;
inline constexpr ParamId DST_START_MONTH = 41;
inline constexpr ParamId DST_END_SUNDAY = 42;
inline constexpr ParamId DST_END_MONTH = 43;
inline constexpr ParamId MELT_BAND_TOP = 44;  // whole degrees F shared by both vats: the melt phase ends above it
inline constexpr ParamId SET_POINT_RIGHT = 46;  // the vat's set point, whole degrees F
inline constexpr ParamId SET_POINT_LEFT = 47;
inline constexpr ParamId SIB_CONFIG_OPTION = 50;  // 0: bit 4 of the heating-control board's configuration register 1
inline constexpr ParamId SETTINGS_LOADED = 48;  // 1 after every successful start-up load
inline constexpr ParamId RECOVERY_FAULT_VIEW = 49;  // the recovery faults have a view
inline constexpr ParamId BASKET_LIFT = 51;
inline constexpr ParamId DST_APPLIED = 52;  // daylight saving applied, 0 or 1
inline constexpr ParamId BRIGHTNESS = 53;
inline constexpr ParamId YEAR_BASE = 54;  // earliest year the clock accepts
inline constexpr ParamId YEAR_LIMIT = 55;  // latest year the date screen offers
inline constexpr ParamId LANE_PRODUCT_BASE = 56;  // + lane 0..11
// The access codes: 15-byte texts, compared exactly with a keypad entry.
inline constexpr ParamId PASSCODE_SETTINGS_MANAGER = 68;
inline constexpr ParamId PASSCODE_SETTINGS_ALL = 69;
inline constexpr ParamId PASSCODE_MENUS = 70;
inline constexpr ParamId PASSCODE_RECIPES = 71;
inline constexpr ParamId PASSCODE_RESET = 72;
inline constexpr ParamId PASSCODE_DIAGNOSTICS_MANAGER = 78;
inline constexpr ParamId PASSCODE_DIAGNOSTICS_ALL = 79;
inline constexpr ParamId PASSCODE_TECHNICIAN = 84;
inline constexpr ParamId TOUCH_CALIBRATED = 85;  // 1: the touch calibration was saved
inline constexpr ParamId TOUCH_CAL_AX = 86;      // 86..91: A_x, A_y, B_x, B_y, C_x, C_y (floats)
inline constexpr ParamId PASSCODE_VAT_PROMPT = 92;
inline constexpr ParamId PASSCODE_SERVICE = 98;
inline constexpr ParamId PASSCODE_ACCESS_LOGIN = 99;
// The codes of the four levels the passcode set-up changes.
inline constexpr ParamId PASSCODE_LEVEL0 = PASSCODE_MENUS;
inline constexpr ParamId PASSCODE_LEVEL1 = PASSCODE_RECIPES;
inline constexpr ParamId PASSCODE_LEVEL2 = PASSCODE_SETTINGS_MANAGER;
inline constexpr ParamId TEMPERATURE_MODE = 73;
inline constexpr ParamId COOKS_TO_FILTER_RIGHT = 74;  // cooks left before the next filtration
inline constexpr ParamId COOKS_TO_FILTER_LEFT = 75;
inline constexpr ParamId COOKS_TO_FILTER_RELOAD_RIGHT = 76;  // the count the countdown starts from
inline constexpr ParamId COOKS_TO_FILTER_RELOAD_LEFT = 77;
inline constexpr ParamId PASSCODE_LEVEL3 = PASSCODE_DIAGNOSTICS_MANAGER;
inline constexpr ParamId CHANGE_FILTER_PAD = 81;
inline constexpr ParamId LAST_FILTER_TIME_LEFT = 82;  // date and time
inline constexpr ParamId LAST_FILTER_TIME_RIGHT = 83;
inline constexpr ParamId ATO_DELAY_TIME = 93;
inline constexpr ParamId OIL_SENSOR_FAIL_COUNT_LEFT = 94;
inline constexpr ParamId OIL_SENSOR_FAIL_COUNT_RIGHT = 95;
inline constexpr ParamId OIL_LEVEL_SENSOR_FAILED_LEFT = 96;  // 1: E43 once the vat is enabled
inline constexpr ParamId OIL_LEVEL_SENSOR_FAILED_RIGHT = 97;
inline constexpr ParamId SCREEN_SAVER = 100;
inline constexpr ParamId BLOWER_TYPE = 101;
inline constexpr ParamId POLISH_TIME = 102;
inline constexpr ParamId BOILOUT_TIME = 103;
inline constexpr ParamId AUTO_FILTER_FLUSH_TIME = 104;
inline constexpr ParamId CLEAN_FILTER_FLUSH_TIME = 105;
inline constexpr ParamId BASIC_AUTO_FILTER = 106;
inline constexpr ParamId OQS_ENABLE = 107;
inline constexpr ParamId OQS_OIL_TYPE = 108;
inline constexpr ParamId OQS_DISPLAY_TYPE = 109;
inline constexpr ParamId OQS_DISPOSE_DELAY_TIME_HRS = 112;
inline constexpr ParamId OQS_DISPOSE_DELAY_TIME_MIN = 113;
inline constexpr ParamId CLEAN_TYPE = 114;
inline constexpr ParamId ATO_TYPE = 115;
inline constexpr ParamId OQS_LAST_MEASUREMENT = 116;  // date and time
inline constexpr ParamId OQS_DISPOSE_PENDING = 117;
inline constexpr ParamId SHAKE_ALARM_MODE = 118;
inline constexpr ParamId HOLD_ALARM_MODE = 119;
inline constexpr ParamId SHAKE_TIMER = 120;
inline constexpr ParamId HOLD_TIMER = 121;
inline constexpr ParamId TEMPERATURE_DISPLAY = 122;
inline constexpr ParamId OIL_DRAGOUT_FLOW = 123;
inline constexpr ParamId OIL_DRAGOUT_FLOW_ADJUST = 124;

// NVMSYSP
inline constexpr ParamId CURRENT_LANGUAGE = 127;
inline constexpr ParamId PRIMARY_LANGUAGE = 128;
inline constexpr ParamId SECONDARY_LANGUAGE = 129;
inline constexpr ParamId VOLUME = 130;
inline constexpr ParamId TIME_FORMAT = 132;
inline constexpr ParamId DATE_FORMAT = 133;
// Its values: the day or the month first.
inline constexpr std::uint32_t DATE_FORMAT_DAY_FIRST = 0;
inline constexpr std::uint32_t DATE_FORMAT_MONTH_FIRST = 1;
inline constexpr ParamId BYPASSBUTTONENABLE_TYPE = 136;
inline constexpr ParamId TONE = 137;
// Auto top-off seconds: of the last hour and day, of the oil's life, of the
// current hour and day and since the disposal, and the hour and day of month
// the current ones belong to.
inline constexpr ParamId ATO_LAST_HOUR_SECONDS = 234;
inline constexpr ParamId ATO_LAST_DAY_SECONDS = 235;
inline constexpr ParamId ATO_OIL_LIFE_SECONDS = 236;
inline constexpr ParamId ATO_HOUR_SECONDS = 237;
inline constexpr ParamId ATO_DAY_SECONDS = 238;
inline constexpr ParamId ATO_DISPOSE_SECONDS = 239;
inline constexpr ParamId ATO_LAST_HOUR = 240;
inline constexpr ParamId ATO_LAST_DAY = 241;

// Fryer configuration record
inline constexpr ParamId ENERGY_TYPE = 263;
// Its values: the fryer's heat source.
inline constexpr std::uint32_t ENERGY_GAS = 0;
inline constexpr std::uint32_t ENERGY_ELECTRIC = 1;
inline constexpr ParamId VAT_LIB_SIZE = 264;
inline constexpr ParamId BASKET_CONFIG = 265;
inline constexpr ParamId OIL_SYSTEM_TYPE = 266;
inline constexpr ParamId WASTE_OIL_TYPE = 267;
inline constexpr ParamId ATO_ENABLE_LEFT = 268;
inline constexpr ParamId ATO_ENABLE = 269;
inline constexpr ParamId ENERGY_SAVING_ENABLE = 270;
inline constexpr ParamId ENERGY_SAVING_SETPONT_TEMP = 271;
inline constexpr ParamId ENERGY_SAVING_IDLE_TIME_MIN = 272;
inline constexpr ParamId VAT_TUNING_ID = 273;
inline constexpr ParamId FILTER_OFF_TIME_TABLE = 274;
inline constexpr ParamId FILTER_OFF_TIME = 275;
inline constexpr ParamId ENERGY_SAVING_MINUTES_LEFT = 276;  // minutes spent saving energy
inline constexpr ParamId ENERGY_SAVING_MINUTES_RIGHT = 277;
inline constexpr ParamId COOK_MINUTES_LEFT = 278;  // minutes with cooks in progress
inline constexpr ParamId COOK_MINUTES_RIGHT = 279;
inline constexpr ParamId LANE_ASSIGNMENT = 280;
// Disposals bypassed today: +1 when a "discard now" disposal is cancelled,
// 0 when a disposal completes (16-bit).
inline constexpr ParamId DISPOSE_BYPASS_COUNT = 281;

// Vat-tuning records
inline constexpr ParamId VATLIB_RECORD_BASE = 284;  // + record 0..3

// Statistics record
// Per vat, vat 1's at the next id: the last disposal's date, the cooks,
// filtrations and skipped filtrations since, and the oil-life history.
inline constexpr ParamId DISPOSAL_DATE_LEFT = 290;
inline constexpr ParamId DISPOSAL_DATE_RIGHT = 291;
inline constexpr ParamId COOKS_SINCE_DISPOSAL_LEFT = 292;
inline constexpr ParamId FILTERS_DONE_LEFT = 294;
inline constexpr ParamId FILTERS_DONE_RIGHT = 295;
inline constexpr ParamId FILTERS_SKIPPED_LEFT = 296;
inline constexpr ParamId FILTERS_SKIPPED_RIGHT = 297;
inline constexpr ParamId OIL_LIFE_HISTORY_LEFT = 298;
inline constexpr ParamId DAILY_FILTER_STATS_TODAY = 300;  // 300 today .. 306 six days ago
inline constexpr ParamId DAILY_FILTER_STATS_LAST = 306;
inline constexpr ParamId VAT_ON_MINUTES_LEFT = 309;  // minutes switched on; 311, 312 count them again
inline constexpr ParamId VAT_ON_MINUTES_RIGHT = 310;
inline constexpr ParamId VAT_ON_MINUTES_TOTAL_LEFT = 311;
inline constexpr ParamId VAT_ON_MINUTES_TOTAL_RIGHT = 312;
inline constexpr ParamId HEAT_RELAY_CYCLES_LEFT = 313;  // heat-relay switch-ons of the last on period
inline constexpr ParamId HEAT_RELAY_CYCLES_RIGHT = 314;
// The last-load statistics, left set (vat 0 of a split fryer); the right set
// (vat 1, a one-vat fryer) is each plus one.
inline constexpr ParamId LAST_LOAD_PRODUCT = 315;     // 8 bits
inline constexpr ParamId LAST_LOAD_START = 317;       // 7 bytes: time, date, spare
inline constexpr ParamId LAST_LOAD_REAL_TIME = 319;   // 16 bits, seconds
inline constexpr ParamId LAST_LOAD_COOK_TIME = 321;   // 16 bits, the product's
inline constexpr ParamId LAST_LOAD_MAX_TEMP = 323;    // 16 bits, whole degrees F
inline constexpr ParamId LAST_LOAD_MIN_TEMP = 325;
inline constexpr ParamId LAST_LOAD_HEAT_ON = 329;     // 8 bits, seconds
inline constexpr ParamId LAST_LOAD_START_TEMP = 331;
inline constexpr ParamId ERROR_HISTORY_BASE = 333;  // ten entries, 333..342
inline constexpr ParamId ERROR_HISTORY_INDEX = 343;  // the entry written next
// Cooks cancelled (32 bits): lanes 0 and 1 of a split fryer, and the others.
inline constexpr ParamId COOKS_CANCELLED_LEFT = 344;
inline constexpr ParamId COOKS_CANCELLED_RIGHT = 345;
inline constexpr ParamId GAS_USAGE_FIRST = 346;  // hourly left, hourly right, daily left, ...
inline constexpr ParamId LAST_RECOVERY_TIME_LEFT = 366;  // the vat's recovery count sent on CAN
inline constexpr ParamId LAST_RECOVERY_TIME_RIGHT = 367;
inline constexpr ParamId RECOVERY_FAULT_COUNT_LEFT = 368;  // recoveries in a row that were too slow
inline constexpr ParamId RECOVERY_FAULT_COUNT_RIGHT = 369;
// When E45 was shown last (7 bytes: time, date, spare), vat 0 / vat 1.
inline constexpr ParamId E45_TIME_LEFT = 370;
inline constexpr ParamId E45_TIME_RIGHT = 371;
inline constexpr ParamId LAST_LOAD_END_TEMP = 372;
inline constexpr ParamId OQS_LAST_TPM = 382;  // last oil-quality reading

// Product library working copy
inline constexpr ParamId PLIB_LANE_PRODUCTS = 428;

// Commissioning record
inline constexpr ParamId Commission_Date = 431;
inline constexpr ParamId OIL_LIFE_RESET_LEFT = 432;
inline constexpr ParamId OIL_LIFE_RESET_RIGHT = 433;

// NVMOIL
inline constexpr ParamId OIL_CHANGE_RESET_DATE = 436;  // day, month, year since 2000
inline constexpr ParamId OIL_CHANGE_RESET_TIME = 437;  // second, minute, hour
inline constexpr ParamId FRESH_OIL_COUNTER = 438;
inline constexpr ParamId FRESH_OIL_COOKS_RIGHT = 439;
inline constexpr ParamId FRESH_OIL_COOKS_LEFT = 440;
inline constexpr ParamId FRESH_OIL_DISPOSES_RIGHT = 441;
inline constexpr ParamId FRESH_OIL_DISPOSES_LEFT = 442;
inline constexpr ParamId FRESH_OIL_RESET_FLAG = 443;  // the filter board's last non-zero reservoir state

// NVMKT2600, the model group
inline constexpr ParamId DEMO_MODE = 447;
inline constexpr ParamId LOW_TEMP_ALARM = 448;
inline constexpr ParamId DAILY_STATS_TODAY = 449;  // 449 today .. 479 thirty days ago
inline constexpr ParamId DAILY_STATS_LAST = 479;
inline constexpr ParamId OQS_DISCARD_NOW = 482;
inline constexpr ParamId OQS_DISCARD_SOON = 483;
inline constexpr ParamId AUTO_FILTER_PROMPT_TIME = 480;  // date and time, 7 bytes
inline constexpr ParamId AUTO_FILTER_PROMPTED = 481;
inline constexpr ParamId SYS_KT2600_SMART_FILTER_STATE = 484;
inline constexpr ParamId OIL_TYPE_NAMES_FIRST = 485;  // 24 ten-byte names, 485..508
inline constexpr ParamId OQS_SENSOR_INSTALLED_DATE = 509;  // date and time; the date in bytes 3..5
inline constexpr ParamId OQS_SENSOR_DAYS = 510;
inline constexpr std::uint32_t OQS_SENSOR_DAYS_DISABLED = 33;  // the sensor's readings are disabled
inline constexpr ParamId AIF_ATO_TEMPERATURE_DISPLAY = 511;
inline constexpr ParamId SEDIMENT_TRAY = 512;
inline constexpr ParamId MENU_BOOK = 513;
inline constexpr ParamId OQS_READING_TIME = 514;  // date and time, 7 bytes
inline constexpr ParamId INITIAL_DELAY_TIMER = 515;
inline constexpr ParamId SKIPPED_DELAY_TIME = 516;
inline constexpr ParamId AUTOMENU_CHANGE_RECIPE1_HRS = 517;
inline constexpr ParamId AUTOMENU_CHANGE_RECIPE2_HRS = 518;
inline constexpr ParamId AUTOMENU_CHANGE_RECIPE3_HRS = 519;
inline constexpr ParamId AUTOMENU_CHANGE_RECIPE4_HRS = 520;
inline constexpr ParamId AUTOMENU_CHANGE_RECIPE5_HRS = 521;
inline constexpr ParamId AUTOMENU_CHANGE_RECIPE6_HRS = 522;
inline constexpr ParamId AUTOMENU_CHANGE_RECIPE7_HRS = 523;
inline constexpr ParamId AUTOMENU_CHANGE_RECIPE8_HRS = 524;
inline constexpr ParamId AUTOMENU_CHANGE_RECIPE1_MIN = 525;
inline constexpr ParamId AUTOMENU_CHANGE_RECIPE2_MIN = 526;
inline constexpr ParamId AUTOMENU_CHANGE_RECIPE3_MIN = 527;
inline constexpr ParamId AUTOMENU_CHANGE_RECIPE4_MIN = 528;
inline constexpr ParamId AUTOMENU_CHANGE_RECIPE5_MIN = 529;
inline constexpr ParamId AUTOMENU_CHANGE_RECIPE6_MIN = 530;
inline constexpr ParamId AUTOMENU_CHANGE_RECIPE7_MIN = 531;
inline constexpr ParamId AUTOMENU_CHANGE_RECIPE8_MIN = 532;
inline constexpr ParamId AUTOMENU_CHANGE_RECIPE1_ON_OFF = 533;
inline constexpr ParamId AUTOMENU_CHANGE_RECIPE2_ON_OFF = 534;
inline constexpr ParamId AUTOMENU_CHANGE_RECIPE3_ON_OFF = 535;
inline constexpr ParamId AUTOMENU_CHANGE_RECIPE4_ON_OFF = 536;
inline constexpr ParamId AUTOMENU_CHANGE_RECIPE5_ON_OFF = 537;
inline constexpr ParamId AUTOMENU_CHANGE_RECIPE6_ON_OFF = 538;
inline constexpr ParamId AUTOMENU_CHANGE_RECIPE7_ON_OFF = 539;
inline constexpr ParamId AUTOMENU_CHANGE_RECIPE8_ON_OFF = 540;
inline constexpr ParamId VAT_TUNING_FLAG = 541;
inline constexpr ParamId DEMO_SAVED_BASIC_AUTO_FILTER = 542;
inline constexpr ParamId DEMO_SAVED_OQS_ENABLE = 543;
inline constexpr ParamId DEMO_SAVED_OQS_DISPLAY_TYPE = 544;
inline constexpr ParamId DEMO_SETTINGS_SAVED = 545;
inline constexpr ParamId PRODUCT_COOK_COUNT_BASE = 546;  // + product 0..39
inline constexpr ParamId SKIPPED_FILTERLOCKOUT_COUNTER = 586;
inline constexpr ParamId SKIPPED_FILTER_TYPE = 587;
inline constexpr ParamId FILTER_PROMPT_TYPE = 588;
inline constexpr std::uint32_t FILTER_PROMPT_BY_COOKS = 2;
inline constexpr ParamId FILTER_LOCKOUT = 589;
inline constexpr ParamId SKIPPED_FILTER_COUNT = 590;
inline constexpr ParamId SKIPPED_COOK_COUNT = 591;
inline constexpr ParamId SKIPPED_PERCENTAGE = 592;
inline constexpr ParamId COOK_INCREMENT_COUNTER = 593;  // a 32-bit float
inline constexpr ParamId NEXT_PROMPT_COOKS = 594;
inline constexpr ParamId FRYER_TYPE = 595;
// Its values: the fryer's model; the KT20 has the blower and the float switch.
inline constexpr std::uint32_t FRYER_TYPE_KT10 = 0;
inline constexpr std::uint32_t FRYER_TYPE_KT20 = 1;
inline constexpr ParamId MENU_UPGRADE_PENDING = 598;
inline constexpr ParamId CW_RECORD_RESTORE = 596;
inline constexpr ParamId CW_RECORD_BACKUP = 597;
inline constexpr ParamId CUSTOMER_TYPE = 599;
inline constexpr ParamId OQS_ADVANCE_OIL_NOTICE = 600;
inline constexpr ParamId OIL_LIFE_DAYS_FROM_CLOUD = 601;
inline constexpr ParamId OIL_CHANGE_DATE = 602;
inline constexpr ParamId CLEAN_SCREEN_TIME_HRS = 603;
inline constexpr ParamId COOK_FINISHED_SINCE_FILTER = 604;  // 1: a cook finished since the filter countdown was reset
inline constexpr ParamId NIGHT_FILTER_STATE = 605;
inline constexpr ParamId NIGHTLY_FILTER_REQUIRED = 606;
inline constexpr ParamId NIGHTLY_FILTER_TIME_HRS = 607;
inline constexpr ParamId NIGHTLY_FILTER_TIME_MIN = 608;
inline constexpr ParamId NIGHT_FILTER_DONE_TIME = 609;  // date and time of the last nightly filtration
inline constexpr ParamId AUTO_UPGRADE_ENABLE = 610;
inline constexpr ParamId AUTO_UPGRADE_TIME_HR = 611;
inline constexpr ParamId AUTO_UPGRADE_TIME_MIN = 612;
inline constexpr ParamId AUTO_UPGRADE_SKIPPED = 613;
inline constexpr ParamId ROTATE_SHORTENING = 614;
inline constexpr ParamId SETTINGS_BROADCAST_PENDING = 615;
inline constexpr ParamId OQS_FILTER_FLUSH_TIME = 616;
inline constexpr ParamId AF_CHANGE_FILTER_PAD_FLAG = 617;
inline constexpr ParamId SCRAPE_PAD_ON_OFF = 618;
inline constexpr ParamId SCRAPE_PAD_TIME = 619;
inline constexpr ParamId WASH_DOWN_HOSE_ON_OFF = 620;
inline constexpr ParamId RETURN_VALVES_NUMBER = 621;
inline constexpr ParamId COOK_CANCEL = 622;
inline constexpr ParamId CLEANING_DISPOSAL_TYPE = 623;
inline constexpr ParamId DISPLAY_COOKS_REMAINING = 624;
inline constexpr ParamId ATO_LAST_TIME = 625;  // date and time of the last automatic top-off

// Run-time values
inline constexpr ParamId UI_SW_VERSION_MAJOR = 628;
inline constexpr ParamId UI_SW_VERSION_MINOR = 629;
inline constexpr ParamId UI_SW_VERSION_BUILD = 630;
inline constexpr ParamId UI_NODE_ID = 631;
inline constexpr std::uint32_t UI_NODE_MASTER = 0;  // the master board's node
inline constexpr ParamId CONFIG_ID_SENT = 640;  // node + 1 of the last system configuration sent
// 641..654: the filter board's inputs from its periodic status.
inline constexpr ParamId ATO_PUMP_ON = 641;   // 1 while the top-off pump runs
inline constexpr ParamId FILTER_PUMP_ON = 642;
inline constexpr ParamId JIB_PUMP_ON = 643;
inline constexpr ParamId JIB_RESET_SWITCH = 644;
inline constexpr ParamId TOP_OFF_MODE = 645;  // the fresh-oil reservoir state, 0..3 (2: empty, no top-off)
inline constexpr ParamId BULK_SOLENOID = 646;
inline constexpr ParamId FILTER_PAN_SWITCH = 647;
inline constexpr std::uint32_t FILTER_PAN_IN = 0;   // the pan in place
inline constexpr std::uint32_t FILTER_PAN_OUT = 1;
inline constexpr ParamId VALVE_SWITCH_A1 = 648;
inline constexpr ParamId VALVE_SWITCH_A2 = 649;
inline constexpr ParamId DISPOSE_VALVE_SWITCH_A = 650;
inline constexpr ParamId DISPOSE_VALVE_SWITCH_B = 651;
inline constexpr ParamId RTI_TANK_FULL_STATUS = 652;  // 1: the bulk tank is full
inline constexpr ParamId FIB_INPUT_653 = 653;
inline constexpr ParamId FIB_INPUT_654 = 654;
inline constexpr ParamId FIB_STEP_TIMEOUT = 657;      // seconds of the filter board's current step
inline constexpr ParamId TIME_TO_FILTER_RIGHT = 658;  // the filtration interval
inline constexpr ParamId TIME_TO_FILTER_LEFT = 659;
inline constexpr ParamId FILTER_TIME_DUE_RIGHT = 660;  // time-based filtration due
inline constexpr ParamId FILTER_TIME_DUE_LEFT = 661;
// Request flags: set to 1 to have the CAN manager send at its next tick.
inline constexpr ParamId SYSTEM_SETTINGS_SEND_PENDING = 662;
inline constexpr ParamId LANGUAGE_SEND_PENDING = 663;
inline constexpr ParamId ATO_REQUEST_STORED = 664;  // 1 while a top-off is being requested
inline constexpr ParamId POWER_ON_FLAG = 665;
inline constexpr ParamId POWER_ON_TIME = 667;  // date and time, 7 bytes
inline constexpr ParamId DATE_MESSAGES_PENDING = 668;  // the CAN manager sends the date messages
inline constexpr ParamId CONFIG_MESSAGES_PENDING = 669;
inline constexpr ParamId FILTER_PAD_SEND_PENDING = 670;
inline constexpr ParamId FIB_RESET_SEND_PENDING = 671;
inline constexpr ParamId FIB_RESET_VALUE = 672;
inline constexpr ParamId FIB_OUTPUT_SEND = 673;
inline constexpr ParamId FIB_OUTPUT_1 = 674;  // the filter board's component-check outputs
inline constexpr ParamId FIB_OUTPUT_2 = 675;
inline constexpr ParamId ATO_IN_PROGRESS = 676;
inline constexpr ParamId FILTRATION_IN_PROGRESS = 678;  // non-zero: high limit 3 and board loss are not faults
inline constexpr ParamId FIB_MISSING = 679;  // 1 while the filter board is missing
inline constexpr ParamId ATO_ALLOWED_LEFT = 681;  // 1: the vat has been hot long enough for the top-off
inline constexpr ParamId ATO_ALLOWED_RIGHT = 682;
inline constexpr ParamId VALVE_ERROR_FLAGS = 683;  // 8 bytes: one per valve-error code 0..7
inline constexpr ParamId FIB_OUTPUT_3 = 684;
inline constexpr ParamId FIB_OUTPUT_4 = 685;
inline constexpr ParamId LAST_LOADED_LANE = 686;  // one u32 per vat, vat 0 first
inline constexpr ParamId VALVE_OWNER_NODE = 687;  // the board that holds the valves, 7 = none
inline constexpr std::uint32_t VALVE_OWNER_NONE = 7;  // no board owns the valves
inline constexpr ParamId AIR_SWITCH_ERROR_POSTED = 688;  // 1 once the missing-air error went to the vat managers
inline constexpr ParamId VAT_LOCK_FLAG = 689;
inline constexpr ParamId VAT_VIEW_STATE_LEFT = 690;
inline constexpr ParamId VAT_VIEW_STATE_RIGHT = 691;
inline constexpr ParamId LANE_STATE_BASE = 694;  // + lane 0..11
inline constexpr ParamId FILTER_SYSTEM_SUBCODE = 706;  // the wait-for-filter request state
inline constexpr ParamId FILTER_SYSTEM_CODE = 707;
inline constexpr ParamId DST_SEND_PENDING = 709;
inline constexpr ParamId ACCESS_CODES_SEND_PENDING = 710;  // all four levels
inline constexpr ParamId ACCESS_CODE_SEND_PENDING = 711;   // the level being changed
inline constexpr ParamId BLOWER_TYPE_SEND_PENDING = 712;
// Set by the gateway: a boil-out is in progress (no quick filtration is due,
// and a busy filter names the clean as its reason).
inline constexpr ParamId BOIL_OUT_STATUS = 713;
inline constexpr ParamId FILTER_TIMES_SEND_PENDING = 714;
inline constexpr ParamId VAT_ALERT_SOUNDING = 715;  // the vat alert tune (9) is playing
inline constexpr ParamId SCREEN_SAVER_SEND_PENDING = 716;
inline constexpr ParamId VALVE_RETRY_RIGHT = 717;  // 1: the filter board is reset once the vat's valves closed
inline constexpr ParamId VALVE_RETRY_LEFT = 718;
inline constexpr ParamId GATEWAY_VERSION = 719;
inline constexpr ParamId GATEWAY_IP = 722;
inline constexpr ParamId GATEWAY_SIGNAL = 726;
// The oil-quality sensor's identity.
inline constexpr ParamId SENSOR_VERSION_TYPE = 729;
inline constexpr ParamId SENSOR_VERSION_FIRST = 730;  // four numbers, 730..733
inline constexpr ParamId SENSOR_ID_FIRST = 734;       // eight bytes, 734..741
inline constexpr ParamId FIB_ERROR_DATA = 743;  // the node mask of the filter board's last error report
inline constexpr ParamId FIB_LAST_VALVE_ERROR = 744;  // the filter board's last valve-error id
inline constexpr ParamId ATO_FILTER_NO = 745;
inline constexpr ParamId SWUP_IMAGES_FROM_TRANSFER = 746;  // 1: the upgrade images came by transfer
inline constexpr ParamId GATEWAY_MAC = 747;
// 1 after the filter board refused with confirmation 68 or reported the IO
// board missing; 0 after an acceptance.
inline constexpr ParamId IOB_MISSING = 753;
inline constexpr ParamId GATEWAY_IMEI = 754;        // 26 bytes: the IMEI text
inline constexpr ParamId GATEWAY_SIM_NUMBER = 755;  // 28 bytes: the SIM number text
inline constexpr ParamId GATEWAY_CONNECTION = 756;
