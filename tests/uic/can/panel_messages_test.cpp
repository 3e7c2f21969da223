// What a panel board does with the messages of the other panel boards,
// dispatched through the program's receive tables.
#include "can/can_dispatch.h"
#include "can/can_send.h"
#include "can/can_signals.h"
#include "can/panel_messages.h"
#include "can_world.h"
#include "signal_counter.h"
#include "control/clock/clock_ao.h"
#include "control/errors/error_manager.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "params/record_access.h"
#include "params/settings_files.h"
#include "qf/qf_test.h"
#include "testkit/can_capture.h"
#include "testkit/can_rx.h"
#include "testkit/temp_root.h"
#include "testkit/trace_capture.h"
#include "ui/app_flags.h"
#include "upgrade/upgrade_state.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;


// The buffer is zeroed, so a short text also wipes the rest of a longer one stored before. A text
// of 15 characters fills it with no terminator.
void set_text(ParamId id, const char* text)
{
    char buf[15] = {};
    std::strncpy(buf, text, sizeof buf);
    NVM_paramSet(id, buf);
}

// The read is bounded at 15 characters, because a full-length code has no terminator of its own.
std::string text_of(ParamId id)
{
    char buf[16] = {};
    NVM_paramGet(id, buf);
    return std::string(buf, strnlen(buf, 15));
}

class PanelMessages : public ::testing::Test {
protected:
    // Stored parameters and the state kept outside the fixture are reset first, then the clock,
    // the error manager and the listener are started. Errors are enabled once their object runs,
    // and settling leaves no start-up events to disturb a test's counts. The clock starts at
    // 08:00:00 on 1 January of year 24.
    PanelMessages()
    {
        nvm_reset_memory();
        CAN_panelMessagesReset();
        GUI_App_ClearDuplicateUnit();
        upgradeFlag.store(0);
        RTC_init();
        RTC_getAO()->setClock(ClockRecord{0, 0, 8, 1, 1, 24, 2});
        ERROR_init();
        fw.start(*RTC_getAO(), 6, 24);
        fw.start(*ERROR_getAO(), 13, 24);
        fw.start(listener, 16, 8);
        ERROR_enable(ERROR_getAO(), 1);
        fw.settle();
    }
    ~PanelMessages() override
    {
        CAN_txFailureCountReset();
        nvm_reset_memory();
    }
    // Hands the frame to its handler through the program's tables.
    void receive(const CanRxFrame& f)
    {
        EXPECT_TRUE(CAN_RxDispatch(f)) << std::hex << f.id;
        // A handler may only post an event; settling lets the active objects process it, so a test
        // can check the outcome right after this call.
        fw.settle();
    }
    static void node(std::uint8_t n) { NVM_paramSetValue(UI_NODE_ID, n); }
    // Picks bit number id out of the mask of active system errors.
    bool system_error(std::uint32_t id) { return (ERROR_activeMaskGet(ERROR_getAO(), ERROR_KIND_SYSTEM) >> id) & 1u; }

    TempRoot root;
    CanWorld w;
    // Declared before fw and therefore destroyed after it, so the framework never holds a listener
    // that is gone.
    SignalCounter listener{SYSTEM_CONFIG_SIG};
    qf_test::Deterministic fw;
    CanCapture sent;
};

TEST_F(PanelMessages, ASystemConfigurationMarksItsFrypotAndOnlyOurOwnIdIsPublished)
{
    // The message id carries the sender: 0x01 is frypot 0, 0x05 is frypot 4, and 0x03 is frypot 2,
    // this board.
    node(2);
    receive(rx_frame(0x01, {1, 0, 0, 0}));
    receive(rx_frame(0x05, {0, 0, 0, 0}));
    EXPECT_EQ(listener.count, 0);
    EXPECT_EQ(CAN_FryerActiveFrypotGet(0), 1);
    EXPECT_EQ(CAN_FryerActiveFrypotGet(4), 1);
    EXPECT_EQ(CAN_FryerActiveFrypotGet(2), 0);
    receive(rx_frame(0x03, {0, 0, 0, 0}));
    // The earlier two messages marked their frypots without publishing, so this single count
    // belongs to our own id.
    EXPECT_EQ(listener.count, 1);
    EXPECT_EQ(CAN_FryerActiveFrypotGet(2), 1);
    EXPECT_EQ(CAN_FryerActiveFrypotGet(6), 0);
}

TEST_F(PanelMessages, TheFrypotTableAnswersTheBusyAndBlockingQueries)
{
    node(0);
    EXPECT_EQ(CAN_isFryerBusy(), 0);
    EXPECT_EQ(CAN_anyFrypotBlocking(), 0);
    receive(rx_frame(0x1D, {0, 3, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}));  // node 2: vat 0 heating
    // The first four bytes are kept as the vat states; the 0xFF bytes behind them are not.
    EXPECT_EQ(CAN_FrypotStatusGet(2), (std::array<std::uint8_t, 4>{0, 3, 0, 0}));
    EXPECT_EQ(CAN_isFryerBusy(), 1);
    // State 3 makes the fryer busy without blocking it, so the two queries have to be checked
    // separately.
    EXPECT_EQ(CAN_anyFrypotBlocking(), 0);
    for (std::uint8_t blocking : {6, 8, 9}) {
        receive(rx_frame(0x20, {0, 0, 0, blocking, 0, 0, 0, 0}));
        EXPECT_EQ(CAN_anyFrypotBlocking(), 1) << int(blocking);
    }
    // Not on any other board.
    node(1);
    // The table still holds the blocking states at this point. The query answers 0 because this
    // board is no longer node 0.
    EXPECT_EQ(CAN_isFryerBusy(), 0);
    // A node that stops reporting drops out at the next clearing.
    CAN_FrypotStatusClear();
    node(0);
    EXPECT_EQ(CAN_isFryerBusy(), 0);
    EXPECT_EQ(CAN_anyFrypotBlocking(), 0);
    // Local vats and this board's filtration count too.
    w->vat_state = {0, 2};
    // State 2 in a local vat counts as busy but not as blocking, and 8 in a local vat blocks just
    // as it does in the table.
    EXPECT_EQ(CAN_isFryerBusy(), 1);
    EXPECT_EQ(CAN_anyFrypotBlocking(), 0);
    w->vat_state = {8, 0};
    EXPECT_EQ(CAN_anyFrypotBlocking(), 1);
    w->vat_state = {0, 0};
    // Both vats are set back to 0 first, so the filtration alone accounts for the blocking.
    w->filter_busy = 1;
    EXPECT_EQ(CAN_anyFrypotBlocking(), 1);
}

TEST_F(PanelMessages, DateAndTimeSetTheClockOnlyForAValidYear)
{
    upgradeFlag.store(1);
    receive(rx_frame(0x27, {6, 15, 25, 13, 45, 30, 1}));
    ClockRecord now{};
    RTC_dateTimeGet(RTC_getAO(), &now);
    // The frame carries month, day, year, hour, minute, second and the daylight-saving flag, while
    // the record begins with the second. The weekday is not in the frame and is worked out from
    // the date.
    EXPECT_EQ(now, (ClockRecord{30, 45, 13, 15, 6, 25, RTC_weekdayOf(15, 6, 25)}));
    EXPECT_EQ(NVM_paramGetValue(DST_APPLIED), 1u);
    EXPECT_EQ(upgradeFlag.load(), 1) << "kept while an upgrade is pending";

    upgradeFlag.store(2);
    receive(rx_frame(0x27, {7, 4, 40, 10, 0, 0, 0}));
    RTC_dateTimeGet(RTC_getAO(), &now);
    EXPECT_EQ(now.year, 25) << "year 40 is refused";
    EXPECT_EQ(now.hour, 13);
    // Refusing the year protects the clock alone: the same frame's daylight-saving byte is still
    // stored, and the upgrade flag of 2 is still cleared.
    EXPECT_EQ(NVM_paramGetValue(DST_APPLIED), 0u);
    EXPECT_EQ(upgradeFlag.load(), 0);
}

TEST_F(PanelMessages, SystemSettingsAreStoredAndClearE41WhenItsBitIsOff)
{
    ERROR_set(ERROR_getAO(), SYSTEM_ERROR_E41, ERROR_KIND_SYSTEM);
    fw.settle();
    ASSERT_TRUE(system_error(SYSTEM_ERROR_E41));
    // Differing values in the bytes that the message does not carry show that they are preserved.
    // Byte 0 belongs to E41, and byte 2 is the other one that the message sets.
    const std::uint8_t flags[8] = {1, 7, 1, 3, 4, 5, 6, 7};
    NVM_paramSet(SYS_ERROR_FLAGS, flags);
    // Locale and energy start at 0 so that the message changes both; the change of locale is what
    // sets the blower type.
    NVM_paramSetValue(LOCALE_TYPE, 0);
    NVM_paramSetValue(ENERGY_TYPE, 0);
    NVM_paramSetValue(VAT_LIB_SIZE, 1);
    // bits: temperature mode 1, E41 off, byte 2 on; locale 1, energy 1,
    // brightness 8; basic 1, clean type 2, top-off type 3.
    receive(rx_frame(0x2E, {3, 1, 2, 0x05, 0x83, 2, 45, 0x39}));
    EXPECT_FALSE(system_error(SYSTEM_ERROR_E41));
    const struct {
        ParamId id;
        std::uint32_t value;
    } stored[] = {
        {WASTE_OIL_TYPE, 3}, {TIME_FORMAT, 1},   {DATE_FORMAT, 2},       {TEMPERATURE_MODE, 1},
        {LOCALE_TYPE, 1},    {OIL_SYSTEM_TYPE, 2}, {ENERGY_TYPE, 1},      {BRIGHTNESS, 80},
        {ATO_DELAY_TIME, 45}, {BASIC_AUTO_FILTER, 1}, {CLEAN_TYPE, 2},   {ATO_TYPE, 3},
        {BLOWER_TYPE, 2},  // the locale changed
    };
    // 0x05 is binary 101: bit 0 is the temperature mode, bit 1 is E41, and bit 2 is flag byte 2.
    // The high nibble of 0x83 is the brightness in tens, so 8 is stored as 80. 0x39 is 0011 1001:
    // 1 in the low bit, 10 in bits 2 and 3, and 11 in bits 4 and 5.
    for (const auto& s : stored)
        EXPECT_EQ(NVM_paramGetValue(s.id), s.value) << s.id;
    std::uint8_t now[8] = {};
    NVM_paramGet(SYS_ERROR_FLAGS, now);
    EXPECT_EQ(Bytes(now, now + 8), (Bytes{0, 7, 1, 3, 4, 5, 6, 7}));
    // The tuning record was chosen afresh for the new energy type.
    const std::uint32_t chosen = gAR_Base_GetVATTuningId();
    NVM_vatTuningIdUpdate();
    EXPECT_EQ(gAR_Base_GetVATTuningId(), chosen);

    // E41 on: stored, nothing cleared; the locale kept leaves the blower type.
    NVM_paramSetValue(BLOWER_TYPE, 0);
    receive(rx_frame(0x2E, {3, 1, 2, 0x02, 0x83, 2, 45, 0x39}));
    NVM_paramGet(SYS_ERROR_FLAGS, now);
    // 0x02 has bit 1 set and bits 0 and 2 clear, the reverse of the first message, so both flag
    // bytes change over.
    EXPECT_EQ(now[0], 1);
    EXPECT_EQ(now[2], 0);
    EXPECT_EQ(NVM_paramGetValue(BLOWER_TYPE), 0u);
}

TEST_F(PanelMessages, WhatOneBoardSendsAnotherStoresUnchanged)
{
    // Board settings as the sender has them.
    const auto v = [](ParamId id, std::uint32_t value) { NVM_paramSetValue(id, value); };
    v(WASTE_OIL_TYPE, 1);
    v(TIME_FORMAT, 1);
    v(DATE_FORMAT, 2);
    v(TEMPERATURE_MODE, 1);
    v(LOCALE_TYPE, 1);
    v(ENERGY_TYPE, 1);
    // Brightness travels as a nibble of tens, so a multiple of ten such as 60 comes back
    // unchanged.
    v(BRIGHTNESS, 60);
    v(OIL_SYSTEM_TYPE, 2);
    v(ATO_DELAY_TIME, 20);
    v(BASIC_AUTO_FILTER, 1);
    v(CLEAN_TYPE, 1);
    v(ATO_TYPE, 2);
    v(PRIMARY_LANGUAGE, 5);
    v(SECONDARY_LANGUAGE, 2);
    v(DST_START_MONTH, 3);
    v(DST_START_SUNDAY, 2);
    v(DST_END_MONTH, 11);
    v(DST_END_SUNDAY, 1);
    v(DST_ON_OFF, 1);
    set_text(PASSCODE_LEVEL1, "8247");
    CAN_Send_System_Settings_Cmd();
    CAN_Send_Language_Cmd();
    CAN_Send_DST_Settings();
    CAN_Send_Access_Code(1);
    // Taken before the memory is reset. The frames are then the one way the sender's values can
    // reach the receiver.
    const auto frames = sent.frames();
    // One frame from each of the four send calls, so none of the groups of settings is split.
    ASSERT_EQ(frames.size(), 4u);

    // The receiver starts from nothing.
    nvm_reset_memory();
    // One memory plays both boards in turn, so the sent messages are rewritten as received frames
    // and replayed in sending order.
    for (const CanMsg& m : frames) {
        CanRxFrame f;
        f.id = m.id;
        f.dlc = m.dlc;
        f.data = m.data;
        receive(f);
    }
    const struct {
        ParamId id;
        std::uint32_t value;
    } stored[] = {
        {WASTE_OIL_TYPE, 1},   {TIME_FORMAT, 1},     {DATE_FORMAT, 2},     {TEMPERATURE_MODE, 1},
        {LOCALE_TYPE, 1},      {ENERGY_TYPE, 1},     {BRIGHTNESS, 60},     {OIL_SYSTEM_TYPE, 2},
        {ATO_DELAY_TIME, 20},  {BASIC_AUTO_FILTER, 1}, {CLEAN_TYPE, 1},    {ATO_TYPE, 2},
        {PRIMARY_LANGUAGE, 5}, {CURRENT_LANGUAGE, 5}, {SECONDARY_LANGUAGE, 2}, {DST_START_MONTH, 3},
        {DST_START_SUNDAY, 2}, {DST_END_MONTH, 11},  {DST_END_SUNDAY, 1},  {DST_ON_OFF, 1},
    };
    for (const auto& s : stored)
        EXPECT_EQ(NVM_paramGetValue(s.id), s.value) << s.id;
    EXPECT_EQ(text_of(PASSCODE_LEVEL1), "8247");
}

TEST_F(PanelMessages, AccessCodesAreStoredByTheirSelectorAndTheirDigitsNeverLogged)
{
    // Started before the first code arrives, so the log lines of both receiving and sending are
    // searched at the end.
    TraceCapture trace;
    struct Case {
        std::array<std::uint8_t, 8> data;
        ParamId id;
        const char* code;
    };
    // Digits are packed two to a byte, and the last low nibble selects the level, which leaves
    // room for 15. An F ends the code: 0x1F gives "1", and a leading F gives an empty code
    // whatever follows.
    const Case cases[] = {
        {{0x1F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xF0}, PASSCODE_LEVEL0, "1"},
        {{0xF2, 0x34, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xF1}, PASSCODE_LEVEL1, ""},
        {{0x87, 0x39, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xF2}, PASSCODE_LEVEL2, "8739"},
        {{0x12, 0x34, 0x56, 0x78, 0x90, 0x12, 0x34, 0x53}, PASSCODE_LEVEL3, "123456789012345"},
    };
    for (const Case& c : cases) {
        // A placeholder that no digit code can equal, so an empty code that was stored differs
        // from one that was ignored.
        set_text(c.id, "XXXX");
        CanRxFrame f;
        f.id = 0x160;
        f.dlc = 8;
        std::copy(c.data.begin(), c.data.end(), f.data.begin());
        receive(f);
        EXPECT_EQ(text_of(c.id), c.code);
    }
    // Selectors with bit 2 or 3 set are ignored.
    set_text(PASSCODE_LEVEL1, "XXXX");
    // The selector is 5, binary 101. Cut down to its low two bits it would be 1, so the level 1
    // code is the one that would be overwritten.
    receive(rx_frame(0x160, {0x11, 0x11, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xF5}));
    EXPECT_EQ(text_of(PASSCODE_LEVEL1), "XXXX");
    // A code with a nibble that is no digit is not taken, wherever it stands.
    using Data = std::array<std::uint8_t, 8>;
    // The bad nibble stands second, first and fifteenth. The last case has 14 good digits before
    // it, and none of them may be stored.
    for (const Data& data : {Data{0x1A, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xF1},
                             Data{0xE1, 0x23, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xF1},
                             Data{0x12, 0x34, 0x56, 0x78, 0x90, 0x12, 0x34, 0xB1}}) {
        CanRxFrame f;
        f.id = 0x160;
        f.dlc = 8;
        std::copy(data.begin(), data.end(), f.data.begin());
        receive(f);
        EXPECT_EQ(text_of(PASSCODE_LEVEL1), "XXXX");
    }
    // Level 2 holds 8739 by now, so the sending side handles those digits too before the log is
    // searched.
    CAN_Send_Access_Code(2);
    for (const std::string& line : trace.lines()) {
        EXPECT_EQ(line.find("8739"), std::string::npos) << line;
        EXPECT_EQ(line.find("123456789"), std::string::npos) << line;
    }
}

TEST_F(PanelMessages, StartUpOfAnotherBoardAsksForTheDateMessages)
{
    node(0);
    receive(rx_frame(0x39, {0x02}));
    // A start-up message whose byte is 2 leaves the request unset; the 1 that follows sets it.
    EXPECT_EQ(NVM_paramGetValue(DATE_MESSAGES_PENDING), 0u);
    receive(rx_frame(0x39, {0x01}));
    EXPECT_EQ(NVM_paramGetValue(DATE_MESSAGES_PENDING), 1u);
}

TEST_F(PanelMessages, LanguagesAboveNineAreTakenAsNine)
{
    receive(rx_frame(0x10B, {12, 3}));
    EXPECT_EQ(NVM_paramGetValue(PRIMARY_LANGUAGE), 9u);
    // The current language follows the primary one after the limit is applied, so it is 9 and not
    // 12.
    EXPECT_EQ(NVM_paramGetValue(CURRENT_LANGUAGE), 9u);
    EXPECT_EQ(NVM_paramGetValue(SECONDARY_LANGUAGE), 3u);
}

TEST_F(PanelMessages, AMissingValveBoardElsewhereMarksADuplicateUnitAndOursAnswers)
{
    node(1);
    receive(rx_frame(0x10C, {1, 0}));
    EXPECT_EQ(GUI_App_IsDuplicateUnit(), 1);
    receive(rx_frame(0x10C, {0, 1}));
    EXPECT_EQ(GUI_App_IsDuplicateUnit(), 0);
    // While our own valve board is present, both messages change the flag without an answer going
    // out.
    EXPECT_TRUE(sent.frames().empty());
    // With our own valve board missing the answer goes out and the flag stays.
    GUI_App_SetDuplicateUnit();
    w->vib_missing = 1;
    receive(rx_frame(0x10C, {0, 0}));
    EXPECT_EQ(GUI_App_IsDuplicateUnit(), 1);
    ASSERT_EQ(sent.frames(0x10C).size(), 1u);
    EXPECT_EQ(CanCapture::bytes(sent.frames(0x10C)[0]), (Bytes{1, 0}));
}

TEST_F(PanelMessages, E64ClearActsOnlyWhileTheSupervisorShowsE64)
{
    ERROR_set(ERROR_getAO(), SYSTEM_ERROR_E64, ERROR_KIND_SYSTEM);
    fw.settle();
    receive(rx_frame(0x171, {1}));
    EXPECT_TRUE(system_error(SYSTEM_ERROR_E64));
    // The error is active, but the supervisor is not showing it, so the request neither clears it
    // nor starts anything.
    EXPECT_EQ(w->fib_starts, 0);
    w->main_error_shown = SYSTEM_ERROR_E64;
    // With E64 now shown, a byte of 0 still does nothing; it takes both the shown error and a byte
    // of 1.
    receive(rx_frame(0x171, {0}));
    EXPECT_TRUE(system_error(SYSTEM_ERROR_E64));
    receive(rx_frame(0x171, {1}));
    EXPECT_FALSE(system_error(SYSTEM_ERROR_E64));
    EXPECT_EQ(w->fib_starts, 1);
}

TEST_F(PanelMessages, FrypotQueriesAreAnsweredOnlyByTheBoardAddressed)
{
    node(2);
    w->vat_state = {0, 3};
    receive(rx_frame(0x19D, {4, 3, 0, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(sent.frames().empty());
    receive(rx_frame(0x19D, {4, 2, 0, 0, 0, 0, 0, 0}));
    ASSERT_EQ(sent.frames(0x19E).size(), 1u);
    // The query names the asker and then the board asked, 4 and 2. The answer swaps them and adds
    // the result, which is 1 even with a 3 in vat_state.
    EXPECT_EQ(CanCapture::bytes(sent.frames(0x19E)[0]), (Bytes{2, 4, 1, 0, 0, 0, 0, 0}));
    w->view_state = {0, 3};
    // Drops the first answer, so index 0 below is the one given with the vat view busy.
    sent.clear();
    receive(rx_frame(0x19D, {4, 2, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(sent.frames(0x19E)[0].data[2], 0) << "a busy vat view answers 0";

    receive(rx_frame(0x19E, {4, 3, 1, 0, 0, 0, 0, 0}));
    // The second byte is the board the answer is meant for. This one is addressed to 3, so node 2
    // does not keep it.
    EXPECT_EQ(CAN_FrypotResponseGet(), 0);
    receive(rx_frame(0x19E, {4, 2, 1, 0, 0, 0, 0, 0}));
    EXPECT_EQ(CAN_FrypotResponseGet(), 1);
    CAN_FrypotResponseClear();
    EXPECT_EQ(CAN_FrypotResponseGet(), 0);
}

TEST_F(PanelMessages, RotateOilSettingsDstAndTheResetRequestAreStored)
{
    receive(rx_frame(0x19F, {1, 1, 7, 0, 0, 0, 0, 0}));
    // The two messages differ in byte 1 alone. With a 1 there the 7 is not stored, and with a 0 it
    // is.
    EXPECT_EQ(NVM_paramGetValue(ROTATE_SHORTENING), 0u);
    receive(rx_frame(0x19F, {1, 0, 7, 0, 0, 0, 0, 0}));
    EXPECT_EQ(NVM_paramGetValue(ROTATE_SHORTENING), 7u);
    receive(rx_frame(0x161, {4, 1, 10, 5, 1}));
    EXPECT_EQ(NVM_paramGetValue(DST_START_MONTH), 4u);
    EXPECT_EQ(NVM_paramGetValue(DST_START_SUNDAY), 1u);
    EXPECT_EQ(NVM_paramGetValue(DST_END_MONTH), 10u);
    EXPECT_EQ(NVM_paramGetValue(DST_END_SUNDAY), 5u);
    EXPECT_EQ(NVM_paramGetValue(DST_ON_OFF), 1u);
    receive(rx_frame(0x1A4, {3}));
    // The byte is stored as it came, 3, and not reduced to 0 or 1.
    EXPECT_EQ(NVM_paramGetValue(AF_CHANGE_FILTER_PAD_FLAG), 3u);
}

}  // namespace
