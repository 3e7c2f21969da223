/*
 * Serves the technician mode of a panel board: it lets a service tool in and out of the mode,
 * reports versions, sensors and valve states, and drives outputs for tests. Entry needs the vats
 * off and a matching key; after that most handlers act while the mode flag is set and the frame's
 * first byte addresses this board. Hardware and screen actions go through a replaceable services
 * table, while atomics remember the mode, the running tests and their vats. Leaving uses that
 * memory to switch the heat, relay and super tests off before the mode flag is cleared.
 */
#include "can/tech_mode.h"

#include "can/can_encode.h"
#include "can/can_manager.h"
#include "can/can_send.h"
#include "can/can_services.h"
#include "can/can_signals.h"
#include "control/boards/board_temperature.h"
#include "control/boards/sib_board.h"
#include "control/vat/vat_manager.h"
#include "control/boards/vib_board.h"
#include "gui/gui.h"
#include "platform/audio_output.h"
#include "platform/byte_order.h"
#include "platform/services_slot.h"
#include "platform/install_root.h"
#include "platform/os_layer.h"
#include "platform/trace.h"
#include "screens/settings/startup/system_testing.h"
#include "ui/popups.h"
#include "ui/screen_ids.h"

#include <array>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

using namespace can_encode;

namespace {

// ---------------------------------------------------------------------------
// Messages

constexpr std::uint8_t MODE_ENTER = 1;
constexpr std::uint8_t MODE_LEAVE = 0;
// Drops the upper four bits of a kind byte, so 0x12 is handled as kind 2.
constexpr std::uint8_t KIND_MASK = 0x0F;
constexpr std::uint8_t BIT0 = 0x01;

// Query kinds (0x125) answered with something of their own.
constexpr std::uint8_t QUERY_ALIVE = 1;
constexpr std::uint8_t QUERY_VIB_STATUS = 2;

// Version kinds (0x127) and the three words each answers with.
struct VersionKind {
    std::uint8_t kind;
    bool full_vat;  // answered on a full-vat fryer, also outside the mode
    // A zero entry means that there is no word, and the answer skips it.
    std::array<ParamId, 3> words;
};
// Kind 4 has no words but needs its row: without it version_kind would find nothing and a split
// fryer's request would go unanswered. The + 1 and + 2 entries rely on the three parts of a
// board's version having consecutive parameter ids.
constexpr std::array<VersionKind, 4> VERSION_KINDS{{
    {1, true, {UI_SW_VERSION_MAJOR, UI_SW_VERSION_MINOR, UI_SW_VERSION_BUILD}},
    {2, true, {VIB_VERSION_BASE, VIB_VERSION_BASE + 1, VIB_VERSION_BASE + 2}},
    {4, false, {}},
    {8, true, {SIB_VERSION_BASE, SIB_VERSION_BASE + 1, SIB_VERSION_BASE + 2}},
}};
// Kinds are compared as whole values and not as bits, so 3 does not mean 1 and 2 together; it
// returns nullptr.
const VersionKind* version_kind(std::uint8_t kind)
{
    for (const VersionKind& v : VERSION_KINDS)
        if (v.kind == kind)
            return &v;
    return nullptr;
}

// Valve-board outputs of the output tests: [1] bit 0 set picks the first.
struct OutputPair {
    // The frame id that selects the pair. For 0x13C, bit 0 set drives output 5 and bit 0 clear
    // drives output 7.
    std::uint32_t id;
    std::uint8_t when_set;
    std::uint8_t when_clear;
};
constexpr std::array<OutputPair, 3> VIB_OUTPUT_TESTS{{{0x13C, 5, 7}, {0x13D, 6, 8}, {0x145, 9, 10}}};

// Valve-board valves the position queries read.
constexpr std::uint8_t VALVE_DRAIN = 0;
constexpr std::uint8_t VALVE_RETURN_1 = 1;

constexpr int OIL_LEVEL_WAIT_MS = 3000;
constexpr std::uint16_t BEEP_CODE = 800;
constexpr std::uint16_t BEEP_MS = 333;
constexpr std::uint8_t BEEP = 1;
// The super test's heating-control outputs and the vat it drives.
constexpr std::uint8_t SUPER_TEST_OUTPUTS = 3;
constexpr std::uint8_t SUPER_TEST_VAT = VAT_ID_RIGHT;
// The sense is reversed against the other tests: 0 in the frame switches the output on, and any
// other value switches it off.
constexpr std::uint8_t SUPER_TEST_OUTPUT_ON = 0;

// ---------------------------------------------------------------------------
// State (written by the receive thread; read by any)

std::atomic<std::uint8_t> g_mode{0};
// The last kind asked for, by a query or a version request alike, also when the frame addressed
// another board.
std::atomic<std::uint8_t> g_query_kind{0};
std::atomic<std::uint8_t> g_heat_test{0};
std::atomic<std::uint8_t> g_v_relay_test{0};
std::atomic<std::uint8_t> g_super_test{0};
// The vats the heat test and the V-relay test were switched on for.
std::atomic<std::uint8_t> g_heat_vat{0};
std::atomic<std::uint8_t> g_v_relay_vat{0};

// ---------------------------------------------------------------------------
// The key

// A key line: a number, optionally 0x-prefixed, then the end of the line.
constexpr std::size_t KEY_LINE_MAX = 32;

// The key setting's value into key; false when the file holds no number.
bool key_setting(std::uint32_t& key)
{
    const RootPath path(TECH_MODE_KEY_PATH);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        key = TECH_MODE_KEY_FACTORY;
        // A missing file is a normal state in which the factory key applies. Any other open error,
        // such as a refused permission, returns false, and key_matches then turns the entry down
        // whatever key holds.
        return errno == ENOENT;
    }
    // One byte longer than the read below may fill, so the terminator fits even after a full 32
    // bytes.
    std::array<char, KEY_LINE_MAX + 1> line{};
    ssize_t n = 0;
    // A signal can interrupt the read before data arrives, which is the one error worth repeating.
    // Other errors and an empty file leave ok false.
    do {
        n = ::read(fd, line.data(), KEY_LINE_MAX);
    } while (n < 0 && errno == EINTR);
    ::close(fd);
    bool ok = false;
    if (n > 0) {
        line[static_cast<std::size_t>(n)] = '\0';
        // Cuts the text at the line end. The later test on end can then ask for the whole string
        // to be used up: "12" with a newline passes, "12 x" does not.
        line[std::strcspn(line.data(), "\r\n")] = '\0';
        char* end = nullptr;
        // strtoull reports an overflow through errno but does not clear it on success, so an old
        // value would make a good number look bad.
        errno = 0;
        const unsigned long long v = std::strtoull(line.data(), &end, 0);
        // The first character must be a digit because strtoull itself would accept leading blanks
        // or a sign and turn "-1" into a huge number. Base 0 reads 0x10 as 16 and, with a plain
        // leading zero, 010 as 8. Values above 32 bits are refused and not cut down.
        ok = std::isdigit(static_cast<unsigned char>(line[0])) != 0 && *end == '\0' && errno == 0 && v <= UINT32_MAX;
        key = ok ? static_cast<std::uint32_t>(v) : 0;
    }
    // An ordinary memset could be removed by the compiler, since the buffer is not read again;
    // explicit_bzero is kept.
    explicit_bzero(line.data(), line.size());
    return ok;
}

// The one comparison with the key.
bool key_matches(std::uint32_t guard)
{
    std::uint32_t key = 0;
    // Has to come before the comparison: a failed read can leave key at 0, which a guard of 0
    // would equal.
    if (!key_setting(key)) {
        debug_printf("technician-mode key setting unreadable: no entry\n");
        return false;
    }
    const bool equal = guard == key;
    key = 0;
    return equal;
}

// ---------------------------------------------------------------------------
// Services

void show_restart_popup()
{
    // Held until the function returns, so the popup is put up under the GUI lock although the call
    // comes from the CAN receive thread.
    GUI_ScopedLock lock;
    UI_ShowPopup(SCREEN_SYSTEM_TESTING, UI_POPUP_RESTART);
}

// Switching on writes a set point of 0 between the relay and the blower; switching off leaves the
// set point as it is. Without a board object for the vat nothing happens.
void relay_and_blower(std::uint8_t vat, std::uint8_t on)
{
    SibBoard* sib = SIB_getAO(vat);
    if (sib == nullptr)
        return;
    if (on != 0) {
        SIB_vRelayOnWrite(sib, nullptr);
        SIB_setPointWrite(sib, nullptr, 0);
    } else {
        SIB_vRelayOffWrite(sib, nullptr);
    }
    SIB_blowerSet(sib, nullptr, sib::COIL_BLOWER, on);
}

// Filled by position, so the order has to follow the members of TechModeServices. The lambdas
// capture nothing, which lets them become plain function pointers, and they fetch the board object
// anew on each call.
constexpr TechModeServices kProgram{
    gSystemTesting_ShowTesting,
    show_restart_popup,
    CAN_ServiceModeEnter,
    CAN_PeriodicTxStop,
    [](int ms) { os_dly_wait(ms); },
    [] { play_audio_tone_if_unmuted(BEEP_CODE, BEEP_MS); },
    VIB_status642Get,
    [](std::uint8_t vat) { return VIB_oibSensorRawGet(VIB_getAO(), vat); },
    [](std::uint8_t output, std::uint8_t on) { VIB_OutputDrive(VIB_getAO(), output, on, nullptr); },
    SIB_VRelay_on,
    SIB_VRelay_off,
    SIB_techHeatSet,
    relay_and_blower,
    [](std::uint8_t output, std::uint8_t on) { SIB_outputCoilWrite(SIB_getAO(SUPER_TEST_VAT), nullptr, output, on); },
};
ServicesSlot<TechModeServices> services{kProgram};

// ---------------------------------------------------------------------------
// Helpers

bool addressed(const CanRxFrame* f) { return (f->data[0] & node_bit()) != 0; }
// Addressed and in technician mode: a command or query to obey.
bool for_us(const CanRxFrame* f) { return addressed(f) && g_mode.load() != 0; }
// Looks at bit 0 alone, so the result is 0 or 1 for any byte; 3 gives vat 1.
std::uint8_t vat_of(std::uint8_t byte) { return static_cast<std::uint8_t>(byte & BIT0); }
// The mode, query and version answers name the board by this number, so node 2 reports as 3. The
// oil level, valve and temperature answers carry node_bit() in the same place.
std::uint8_t node_plus_one() { return static_cast<std::uint8_t>(node() + 1); }

// A split fryer needs both vats off. Otherwise the right vat's state stands for the whole fryer
// and the left one is not asked.
bool vats_off()
{
    const CanServices& s = CAN_services();
    if (split_fryer())
        return s.vat_state(VAT_ID_LEFT) == VAT_STATE_OFF && s.vat_state(VAT_ID_RIGHT) == VAT_STATE_OFF;
    return s.vat_state(VAT_ID_RIGHT) == VAT_STATE_OFF;
}

// Makes no checks of its own; CAN_Receive_TECH_MODE_REQ has done them. The mode has to be stored
// before the answer is sent, because the answer reads g_mode and must carry 1.
void enter()
{
    CAN_RxPublish(CAN_SERVICE_MODE_SIG);
    g_mode.store(1);
    const TechModeServices& sv = services();
    sv.service_mode_enter();
    sv.show_testing();
    sv.periodic_tx_stop();
    debug_printf(split_fryer() ? "2 - CAN_Send_TECH_MODE_Response_Cmd\n" : "1 - CAN_Send_TECH_MODE_Response_Cmd\n");
    CAN_Send_TECH_MODE_Response_Cmd();
}

// Every test still on is switched off before the mode ends: outside it their
// own "off" commands are refused, and a heat test at 376 F and full duty must
// not outlive the service tool's session.
void stop_running_tests()
{
    const TechModeServices& sv = services();
    // The exchange reads and clears the flag in one step, so a test that is not running sends no
    // command. The vat is the one remembered when the test was switched on, as the leave request
    // names none.
    if (g_heat_test.exchange(0) != 0) {
        debug_printf("heat test switched off on leaving\n");
        sv.heat_test(g_heat_vat.load(), 0);
    }
    if (g_v_relay_test.exchange(0) != 0) {
        debug_printf("2 - SIB_VRelay_off\n");
        sv.v_relay_off(g_v_relay_vat.load());
    }
    if (g_super_test.exchange(0) != 0) {
        debug_printf("super test switched off on leaving\n");
        // Outputs 0, 1 and 2 go off before the relay, the reverse of the start, where the relay
        // comes on first.
        for (std::uint8_t output = 0; output < SUPER_TEST_OUTPUTS; ++output)
            sv.super_test_output(output, 0);
        sv.v_relay_off(SUPER_TEST_VAT);
    }
}

// The tests are stopped while the mode is still set, and the mode is cleared before the answer so
// that it reports 0.
void leave()
{
    services().show_restart_popup();
    stop_running_tests();
    g_mode.store(0);
    debug_printf("3 - CAN_Send_TECH_MODE_Response_Cmd\n");
    CAN_Send_TECH_MODE_Response_Cmd();
}

}  // namespace

// ---------------------------------------------------------------------------
// Queries

std::uint8_t CAN_techModeGet() { return g_mode.load(); }
std::uint8_t CAN_techQueryKindGet() { return g_query_kind.load(); }
std::uint8_t CAN_techHeatTestGet() { return g_heat_test.load(); }
std::uint8_t CAN_techVRelayTestGet() { return g_v_relay_test.load(); }
std::uint8_t CAN_techSuperTestGet() { return g_super_test.load(); }

// ---------------------------------------------------------------------------
// Answers

int CAN_Send_TECH_MODE_Response_Cmd() { return send(frame(MODE_ANSWER_ID, 2, {node_plus_one(), g_mode.load()})); }

int CAN_Send_TECH_MODE_Query_Response(std::uint8_t kind)
{
    std::uint8_t value = 0;
    // Any kind other than these two is still answered, with a value of 0.
    if (kind == QUERY_ALIVE)
        value = 1;
    else if (kind == QUERY_VIB_STATUS)
        value = services().vib_status();
    return send(frame(QUERY_ANSWER_ID, 3, {node_plus_one(), kind, value}));
}

int CAN_Send_TECH_MODE_Version_Response(std::uint8_t kind)
{
    CanMsg m = frame(VERSION_ANSWER_ID, FULL_FRAME, {node_plus_one(), kind});
    if (const VersionKind* v = version_kind(kind))
        for (std::size_t i = 0; i < v->words.size(); ++i)
            if (v->words[i] != 0)
                put_le16(&m.data[2 + 2 * i], static_cast<std::uint16_t>(NVM_paramGetValue(v->words[i])));
    return send(m);
}

int CAN_Send_TECH_MODE_Oil_Level_Response(std::uint8_t vat)
{
    return send(frame(OIL_LEVEL_ANSWER_ID, 3, {node_bit(), vat, services().oil_level_raw(vat)}));
}

int CAN_Send_TECH_MODE_Drain_Valve_Response()
{
    return send(frame(DRAIN_VALVE_ANSWER_ID, 3,
                      {node_bit(), 1, static_cast<std::uint8_t>(CAN_services().vib_valve_status(VALVE_DRAIN))}));
}

int CAN_Send_TECH_MODE_Return_Valve_Response()
{
    return send(frame(RETURN_VALVE_ANSWER_ID, 3,
                      {node_bit(), 1, static_cast<std::uint8_t>(CAN_services().vib_valve_status(VALVE_RETURN_1))}));
}

int CAN_Send_TECH_MODE_Temp_Response(std::uint8_t vat)
{
    CanMsg m = frame(TEMP_ANSWER_ID, 4, {node_bit(), vat});
    // The board's value is in tenths and the answer in whole degrees, with the fraction dropped:
    // 3456 becomes 345, sent high byte first as 01 59.
    put_be16(&m.data[2], static_cast<std::uint16_t>(CAN_services().sib_actual_temp(vat) / BOARD_TEMP_TENTHS_PER_DEGREE));
    return send(m);
}

// ---------------------------------------------------------------------------
// Handlers

void CAN_Receive_TECH_MODE_REQ(const CanRxFrame* frame)
{
    const std::uint8_t request = frame->data[0];
    // The order of the tests keeps the key file closed unless an entry is asked for, the vats are
    // off and the mode is not yet on. The guard is in bytes 1 to 4, low byte first. A second enter
    // request inside the mode gets no answer.
    if (request == MODE_ENTER && vats_off() && g_mode.load() == 0 && key_matches(get_le32(&frame->data[1])))
        enter();
    else if (request == MODE_LEAVE && g_mode.load() != 0)
        leave();
}

void CAN_Receive_TECH_MODE_QUERY_REQ(const CanRxFrame* frame)
{
    const auto kind = static_cast<std::uint8_t>(frame->data[1] & KIND_MASK);
    g_query_kind.store(kind);
    if (for_us(frame))
        CAN_Send_TECH_MODE_Query_Response(kind);
}

void CAN_Receive_TECH_MODE_VERSION_REQ(const CanRxFrame* frame)
{
    const auto kind = static_cast<std::uint8_t>(frame->data[1] & KIND_MASK);
    g_query_kind.store(kind);
    const VersionKind* v = version_kind(kind);
    if (v == nullptr || !addressed(frame))
        return;
    // A split fryer answers inside the mode only, for every listed kind. A full-vat fryer goes by
    // the row alone, whatever the mode, so kind 4 gets no answer there.
    const bool answered = split_fryer() ? g_mode.load() != 0 : v->full_vat;
    if (answered)
        CAN_Send_TECH_MODE_Version_Response(kind);
}

void CAN_Receive_TECH_MODE_OIL_LEVEL_REQ(const CanRxFrame* frame)
{
    // Tested before the wait, so a frame for another board does not hold up the receive thread for
    // three seconds.
    if (!for_us(frame))
        return;
    // The sensor settles before it is read; the receive thread waits with it.
    services().wait_ms(OIL_LEVEL_WAIT_MS);
    CAN_Send_TECH_MODE_Oil_Level_Response(vat_of(frame->data[1]));
}

void CAN_Receive_TECH_MODE_DRAIN_VALVE_REQ(const CanRxFrame* frame)
{
    if (for_us(frame))
        CAN_Send_TECH_MODE_Drain_Valve_Response();
}

void CAN_Receive_TECH_MODE_RETURN_VALVE_REQ(const CanRxFrame* frame)
{
    if (for_us(frame))
        CAN_Send_TECH_MODE_Return_Valve_Response();
}

void CAN_Receive_TECH_MODE_TEMP_REQ(const CanRxFrame* frame)
{
    if (for_us(frame))
        CAN_Send_TECH_MODE_Temp_Response(vat_of(frame->data[1]));
}

void CAN_Receive_TECH_MODE_VIB_OUTPUT_REQ(const CanRxFrame* frame)
{
    if (!for_us(frame))
        return;
    // One handler serves three message ids, and the id chooses the pair. Bit 0 of byte 1 then
    // picks the output and bit 0 of byte 2 says on or off.
    for (const OutputPair& p : VIB_OUTPUT_TESTS)
        if (p.id == frame->id) {
            const std::uint8_t output = (frame->data[1] & BIT0) != 0 ? p.when_set : p.when_clear;
            services().vib_output(output, static_cast<std::uint8_t>(frame->data[2] & BIT0));
        }
}

void CAN_Receive_TECH_MODE_BLOWER_REQ(const CanRxFrame* frame)
{
    if (for_us(frame))
        services().relay_and_blower(vat_of(frame->data[1]), static_cast<std::uint8_t>(frame->data[2] & BIT0));
}

void CAN_Receive_TECH_MODE_BEEP_REQ(const CanRxFrame* frame)
{
    // The whole byte is compared here and not just bit 0, so a value of 3 stays silent.
    if (for_us(frame) && frame->data[1] == BEEP)
        services().beep();
}

void CAN_Receive_TECH_MODE_HEAT_REQ(const CanRxFrame* frame)
{
    if (!for_us(frame))
        return;
    // The vat is in byte 2 and on or off in byte 1, the other way round from the blower request.
    const std::uint8_t vat = vat_of(frame->data[2]);
    const bool on = (frame->data[1] & BIT0) != 0;
    // Acts on changes only. A repeated "on" is ignored, also one for the other vat, until the
    // running test has been switched off. The vat is remembered for stop_running_tests.
    if (on && g_heat_test.load() == 0) {
        g_heat_vat.store(vat);
        g_heat_test.store(1);
        services().heat_test(vat, 1);
    } else if (!on && g_heat_test.load() != 0) {
        services().heat_test(vat, 0);
        g_heat_test.store(0);
    }
}

void CAN_Receive_TECH_MODE_SETVRELAY_REQ(const CanRxFrame* frame)
{
    if (!for_us(frame))
        return;
    debug_printf("CAN_Receive_TECH_MODE_SETVRELAY_REQ\n");
    const std::uint8_t vat = vat_of(frame->data[2]);
    const bool on = (frame->data[1] & BIT0) != 0;
    // Follows the same on and off rule as the heat test, but with its own flag and vat, so the two
    // tests can run side by side.
    if (on && g_v_relay_test.load() == 0) {
        debug_printf("1 - SIB_VRelay_on\n");
        g_v_relay_vat.store(vat);
        services().v_relay_on(vat);
        g_v_relay_test.store(1);
    } else if (!on && g_v_relay_test.load() != 0) {
        debug_printf("2 - SIB_VRelay_off\n");
        services().v_relay_off(vat);
        g_v_relay_test.store(0);
    }
}

void CAN_Receive_TECH_MODE_PROBE_TEMP_REQ(const CanRxFrame* frame)
{
    if (!for_us(frame))
        return;
    const std::uint8_t vat = vat_of(frame->data[1]);
    // A full-vat fryer answers for the right vat; a request for the left one is dropped without an
    // answer.
    if (split_fryer())
        CAN_Send_Probe_Temp_Response(vat);
    else if (vat == VAT_ID_RIGHT)
        CAN_Send_Probe_Temp_Response(VAT_ID_RIGHT);
}

void CAN_Receive_TECH_MODE_SUPER_TEST_REQ(const CanRxFrame* frame)
{
    if (!for_us(frame))
        return;
    const TechModeServices& sv = services();
    // The first request switches the relay on, whatever output it names, and later ones find the
    // flag set. The flag stays set until the mode is left, when stop_running_tests switches the
    // relay off again.
    if (g_super_test.load() == 0) {
        sv.v_relay_on(SUPER_TEST_VAT);
        g_super_test.store(1);
    }
    debug_printf("Enter Super test mode\n");
    const std::uint8_t output = frame->data[2];
    // Numbers from 3 up are ignored. Bytes 1 and 2 of 0 and 2 switch output 2 on; 1 and 2 switch
    // it off.
    if (output < SUPER_TEST_OUTPUTS)
        sv.super_test_output(output, frame->data[1] == SUPER_TEST_OUTPUT_ON ? 1 : 0);
}

void CAN_Receive_TECH_MODE_AIF_TEMP_REQ(const CanRxFrame* frame)
{
    if (for_us(frame))
        CAN_Send_AIF_Temp_Response(vat_of(frame->data[1]));
}

void CAN_setTechModeServices(const TechModeServices* table)
{
    services.set(table);
}

void CAN_techModeReset()
{
    // Clears the remembered state without sending any "off" command, unlike leave(). A new state
    // flag has to be added to this list to be reset.
    for (auto* flag : {&g_mode, &g_query_kind, &g_heat_test, &g_v_relay_test, &g_super_test, &g_heat_vat,
                       &g_v_relay_vat})
        flag->store(0);
}
