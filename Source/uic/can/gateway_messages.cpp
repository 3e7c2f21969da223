/*
 * Turns received CAN frames into stored parameters, upgrade and configuration flags, calls into
 * the user interface, and replies on the bus. Each receive handler decodes one kind of frame, and
 * most finish within that frame; the IMEI and the SIM number are gathered over several frames in
 * file-level buffers before they are stored. The upgrade, notice and configuration flags are
 * atomics, which the getters read without a lock. Calls that switch vats, change screens or save
 * go through a replaceable service table. Upgrade notices are taken by the master node alone,
 * while several request handlers answer only when this node's bit is set in byte 0.
 */
#include "can/gateway_messages.h"

#include "can/can_encode.h"
#include "can/can_manager.h"
#include "can/can_send.h"
#include "can/can_services.h"
#include "can/can_signals.h"
#include "control/clock/clock_ao.h"
#include "control/vat/vat_manager.h"
#include "params/param_ids.h"
#include "platform/byte_order.h"
#include "platform/services_slot.h"
#include "platform/trace.h"
#include "screens/cook/vat_views/cook_vat_views.h"
#include "screens/settings/service/connectivity.h"
#include "screens/settings/startup/system_testing.h"
#include "screens/settings/upgrade/usb_menu_operation.h"
#include "system_tasks.h"
#include "ui/app_flags.h"
#include "ui/gui_app.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>

using namespace can_encode;

namespace {

// ---------------------------------------------------------------------------
// Parameters the messages fill

// The wash-down hose valve's switch pair (bit 0 closed, bit 1 open), which
// the deep clean's blocker check reads.
constexpr std::array<ParamId, 2> GATEWAY_STATUS_BITS = {VALVE_SWITCH_A1, VALVE_SWITCH_A2};
// In order of the frame's bytes 1 to 4, so reordering this list sends values to the wrong
// parameters.
constexpr std::array<ParamId, 4> GATEWAY_PARAMS_162 = {FILTER_SYSTEM_SUBCODE, FILTER_SYSTEM_CODE, 708, BOIL_OUT_STATUS};

// Gateway information kinds 0..4: the values of bytes 1.. go to these
// parameters in order.
struct InfoTarget {
    // Number of entries of params in use; the unused rest are zero and must not be written.
    std::uint8_t count;
    std::array<ParamId, 6> params;
};
// The index is the information kind, so entries must stay in kind order. No count may pass 6, the
// size of params, which also keeps the last byte read at index 6 of 8. Kinds 2 and 4 both write
// 726 and 756: kind 2 from bytes 1 and 4, kind 4 from bytes 1 and 2.
constexpr std::array<InfoTarget, 5> INFO_TARGETS{{
    {3, {719, 720, 721}},
    {4, {722, 723, 724, 725}},
    {4, {726, 727, 728, 756}},
    {6, {747, 748, 749, 750, 751, 752}},
    {2, {726, 756}},
}};
constexpr std::uint8_t INFO_IMEI_FIRST = 5;
constexpr std::uint8_t INFO_IMEI_SECOND = 6;
constexpr std::uint8_t INFO_SIM_FIRST = 7;
constexpr std::uint8_t INFO_SIM_LAST = 10;

// IMEI: 6 bytes from kind 5 and 5 from kind 6, two decimal digits a byte.
constexpr std::size_t IMEI_FIRST_BYTES = 6;
constexpr std::size_t IMEI_BYTES = 11;
constexpr std::size_t IMEI_MAX_DIGITS = 2 * IMEI_BYTES;
constexpr std::size_t IMEI_DEFAULT_DIGITS = 15;
constexpr std::size_t IMEI_TEXT_SIZE = 26;
// SIM number: 5 characters in kind 7, 6 in each further frame; the text with
// its terminator fits parameter 755.
constexpr std::size_t SIM_TEXT_SIZE = 28;
// One byte less than the buffer, so that the text keeps its terminating zero.
constexpr std::size_t SIM_TEXT_MAX = SIM_TEXT_SIZE - 1;
constexpr std::size_t SIM_FIRST_CHARS = 5;
constexpr std::size_t SIM_NEXT_CHARS = 6;

// 0x152 bits 1..6 and the image each announces.
struct NoticeBit {
    // One software image of the notice: the bit tested in byte 0, the value added to the image
    // pattern, and a log format that takes exactly one %d, the pattern gathered so far.
    std::uint8_t bit;
    std::uint8_t image;
    const char* log;
};
constexpr std::array<NoticeBit, 6> NOTICE_IMAGES{{
    {0x40, SUI_IMAGE_OQS_SECOND, " OQSOC u8SwImgPattern : %d \n"},
    {0x20, SUI_IMAGE_OQS, " OQS u8SwImgPattern : %d \n"},
    {0x10, SUI_IMAGE_FIB, " FIB_FILE u8SwImgPattern : %d \n"},
    {0x08, SUI_IMAGE_VIB, " VIB_FILE u8SwImgPattern : %d \n"},
    {0x04, SUI_IMAGE_SIB, " SIB u8SwImgPattern : %d \n"},
    {0x02, SUI_IMAGE_UIB, " UIB_FILE u8SwImgPattern : %d \n"},
}};
constexpr std::uint8_t NOTICE_MENU = 0x01;
constexpr std::uint8_t NOTICE_UIB = 0x02;
// Together with NOTICE_UIB this covers each bit except the menu bit. Bit 0x80 therefore counts as
// software although it has no entry in NOTICE_IMAGES: a notice of 0x80 sets the software flag and
// leaves the image pattern at 0.
constexpr std::uint8_t NOTICE_OTHER_IMAGES = 0xFC;
// Tested in the big-endian word of the files notice, so it is bit 4 of the frame's second byte.
// Any other bit of the word counts as software.
constexpr std::uint16_t FILES_MENU = 0x0010;
constexpr std::uint8_t DONE_MENU = 0x01;
constexpr std::uint8_t DONE_SW = 0x02;
// Acknowledgement value of an upgrade notice.
constexpr std::uint8_t NOTICE_ACK = 1;

// Automatic-upgrade states (parameter 613).
constexpr std::uint32_t AUTO_UPGRADE_ON = 1;
// While parameter 613 holds this value, the time check leaves it alone.
constexpr std::uint32_t AUTO_UPGRADE_MONITORING = 4;

// Menu-upgrade origins.
constexpr std::uint8_t ORIGIN_NONE = 0;
constexpr std::uint8_t ORIGIN_USB_SCREEN = 1;

// Start and stop arrive in byte 0 of the remote configuration frame; accepted and refused go out
// in the status reply. The two pairs share the values 0 and 1 but not their meaning.
constexpr std::uint8_t CONFIG_START = 0;
constexpr std::uint8_t CONFIG_STOP = 1;
constexpr std::uint8_t CONFIG_ACCEPTED = 0;
constexpr std::uint8_t CONFIG_REFUSED = 1;

// Vat states (VAT_stateGet).
constexpr std::uint8_t VAT_READY_IDLE = 3;
constexpr std::uint8_t VAT_ENERGY_SAVING = 7;
// A vat-off command that finds the vat in one of these states is answered with result 0 and
// switches nothing.
constexpr std::array<std::uint8_t, 4> VAT_OFF_REFUSED = {0, 6, 8, 9};
constexpr std::uint8_t ENERGY_LEAVE = 1;
constexpr std::uint8_t ENERGY_ENTER = 0;

constexpr std::uint8_t LAST_PRODUCT = 39;
constexpr std::uint8_t VIB_STATUS_BYTES = 3;

// Constant events with pool id 0, which the QP framework treats as static: it does not recycle
// them, so the same object can be published again and again.
constexpr QEvt kGatewayVersion{CAN_GATEWAY_VERSION_SIG, 0, 0};
constexpr QEvt kServiceMode{CAN_SERVICE_MODE_SIG, 0, 0};

// ---------------------------------------------------------------------------
// State

std::atomic<std::uint32_t> g_upgrade_flag{SUI_UPGRADE_NONE};
std::atomic<std::uint8_t> g_notify_menu{0};
std::atomic<std::uint8_t> g_notify_sw{0};
std::atomic<std::uint8_t> g_image_pattern{0};
// Indexed by node number. Values are kept as received, but CAN_CBRUpgradeAnySlaveEnabled counts
// only a 1 as enabled.
std::array<std::atomic<std::uint8_t>, CAN_UI_NODES> g_cbr_enable{};
std::array<std::atomic<std::uint8_t>, REMOTE_CONFIG_KINDS> g_config_kind{};
// 1 from an accepted download start until its stop has saved; the other kinds use their own slot
// in g_config_kind.
std::atomic<std::uint8_t> g_config_mode{0};

// Written by the receive handlers only (one at a time).
std::array<std::uint8_t, IMEI_BYTES> g_imei{};
// A SIM number being put together from several frames. It is open from an accepted first part
// until the text reaches the announced length, or until it is dropped or restarted. Resetting the
// whole struct closes it and clears the text.
struct SimCollection {
    std::array<char, SIM_TEXT_SIZE> text{};
    std::uint8_t length = 0;  // announced
    std::size_t at = 0;       // write position
    bool open = false;
};
SimCollection g_sim;

void show_powered_off(std::uint8_t vat)
{
    // The view is set before the refresh, so that the redraw shows it.
    gCookVATSpecific_SetPoweredOff(vat);
    GUI_App_RefreshCurrentScreen();
}

// Initialised by position, so the order here must match the members of GatewayServices. This table
// is the slot's initial one; CAN_setGatewayServices puts another in its place.
constexpr GatewayServices kProgram{
    show_powered_off,
    GUI_App_EnergySaver_Enter,
    GUI_App_EnergySaver_Exit,
    GUI_App_SwitchVatOff,
    CAN_ServiceModeEnter,
    gSystemTesting_ShowConfiguration,
    signal_reset_all_task,
    gUsbMenuOperation_SetUpgradeOrigin,
};
ServicesSlot<GatewayServices> services{kProgram};

bool master() { return node() == MASTER; }
// Byte 0 is a mask with one bit per node, so one frame can address several nodes. The length is
// tested first: an empty frame addresses nobody.
bool addressed(const CanRxFrame* f) { return f->dlc > 0 && (f->data[0] & node_bit()) != 0; }
std::uint8_t vat_state(std::uint8_t vat) { return CAN_services().vat_state(vat); }

// The frame's bytes with everything past its length zero.
std::array<std::uint8_t, 8> bytes_of(const CanRxFrame* f)
{
    // The copy is capped at 8 bytes, whatever length the frame claims.
    std::array<std::uint8_t, 8> b{};
    std::copy_n(f->data.begin(), std::min<std::size_t>(f->dlc, b.size()), b.begin());
    return b;
}

// Redraws a vat's powered-off view, so that the upgrade notice on it is
// current.
void refresh_vat_views()
{
    // Both conditions are needed: a vat that is off but shows another view keeps that view, and a
    // powered-off view of a vat that is no longer off is not drawn again.
    const CanServices& s = CAN_services();
    for (std::uint8_t vat : {VAT_ID_LEFT, VAT_ID_RIGHT})
        if (s.vat_view_state(vat) == ngVAT_PoweredOff && s.vat_state(vat) == VAT_STATE_OFF)
            services().show_powered_off(vat);
}

// Decides whether a pending upgrade is due by the clock and records it in AUTO_UPGRADE_SKIPPED.
// Nothing is written when automatic upgrades are disabled or the parameter is in the monitoring
// state.
void auto_upgrade_time_check()
{
    if (NVM_paramGetValue(AUTO_UPGRADE_ENABLE) != 1)
        return;
    if (NVM_paramGetValue(AUTO_UPGRADE_SKIPPED) == AUTO_UPGRADE_MONITORING) {
        debug_printf("CAN RX SUI ARU Fryer On Monitoring %d", AUTO_UPGRADE_MONITORING);
        return;
    }
    ClockTime now{};
    RTC_timeGet(RTC_getAO(), &now);
    const std::uint32_t hour = NVM_paramGetValue(AUTO_UPGRADE_TIME_HR);
    const std::uint32_t minute = NVM_paramGetValue(AUTO_UPGRADE_TIME_MIN);
    // Due from the set time until midnight. With 02:30 set, 02:29 is not due, while 02:30 and
    // 23:00 are; at 00:10 it is not due again.
    const bool due = now.hour > hour || (now.hour == hour && now.minute >= minute);
    // A check before the set time writes 0, so it also takes back an earlier due state.
    const std::uint32_t state = due ? AUTO_UPGRADE_ON : 0;
    NVM_paramSetValue(AUTO_UPGRADE_SKIPPED, state);
    debug_printf("CAN RX SUI ARU autoUpgradeState %d", static_cast<int>(state));
}

// The flag after a notice: software (with or without the menu), or the menu
// alone; unchanged when neither was announced.
void announce(bool sw, bool menu)
{
    // A notice that announces neither part keeps an earlier pending upgrade. For example, after a
    // menu notice an empty one clears both notify flags, but g_upgrade_flag stays at
    // SUI_UPGRADE_MENU and the time check still runs.
    if (sw)
        g_upgrade_flag.store(menu ? SUI_UPGRADE_SW_AND_MENU : SUI_UPGRADE_SW);
    else if (menu)
        g_upgrade_flag.store(SUI_UPGRADE_MENU);
}

// After a notice: checks the auto-upgrade time when an upgrade is pending,
// then redraws the vat views. The files notice logs its software flag as a
// 16-bit one.
void notice_taken(bool files_notice)
{
    if (g_upgrade_flag.load() != SUI_UPGRADE_NONE) {
        debug_printf(files_notice ? " canSUISwUpgradeFlag : %d u8NotifyMenuFlag: %d u16NotifySwFlag : %d\n"
                                  : " canSUISwUpgradeFlag : %d u8NotifyMenuFlag: %d u8NotifySwFlag : %d\n",
                     static_cast<int>(g_upgrade_flag.load()), g_notify_menu.load(), g_notify_sw.load());
        auto_upgrade_time_check();
    }
    refresh_vat_views();
}

// One part of the upgrade (software or menu) is done: the flag keeps the
// other part, or goes to none; the part's notice is cleared.
void part_done(std::uint32_t part, std::uint32_t other, std::atomic<std::uint8_t>& notify)
{
    // If only the other part is pending, neither branch applies and the flag stays as it is. The
    // notify flag is cleared in each case.
    const std::uint32_t flag = g_upgrade_flag.load();
    if (flag == SUI_UPGRADE_SW_AND_MENU)
        g_upgrade_flag.store(other);
    else if (flag == part)
        g_upgrade_flag.store(SUI_UPGRADE_NONE);
    notify.store(0);
}

// ---------------------------------------------------------------------------
// Gateway information

void store_text(ParamId id, const char* text, std::size_t size)
{
    // The value passed on is a full 28-byte buffer, zero after the text, so shorter texts such as
    // the 26-byte IMEI are padded. The caller's text must leave room for a terminator.
    std::array<char, SIM_TEXT_SIZE> value{};
    std::memcpy(value.data(), text, std::min(size, value.size()));
    NVM_paramSet(id, value.data());
}

// The IMEI as decimal digits, high nibble first; "-" while nothing is known.
void imei_store(std::uint8_t digit_count)
{
    std::array<char, IMEI_TEXT_SIZE> text{};
    if (std::all_of(g_imei.begin(), g_imei.end(), [](std::uint8_t b) { return b == 0; })) {
        text[0] = '-';
    } else {
        // A count of 0 means the usual 15 digits; larger counts stop at 22, the digits that 11
        // bytes hold. The zeroed 26-byte text therefore keeps its terminator.
        std::size_t digits = digit_count == 0 ? IMEI_DEFAULT_DIGITS : digit_count;
        digits = std::min(digits, IMEI_MAX_DIGITS);
        for (std::size_t i = 0; i < digits; ++i) {
            // Even positions take the high nibble and odd ones the low nibble. Bytes 0x35 0x12
            // give "3512"; with 15 digits, the last one is the high nibble of byte 7 and its low
            // nibble is ignored.
            const std::uint8_t b = g_imei[i / 2];
            const std::uint8_t nibble = i % 2 == 0 ? b >> 4 : b & 0x0F;
            text[i] = static_cast<char>('0' + nibble);
        }
    }
    store_text(GATEWAY_IMEI, text.data(), text.size());
}

// After a drop, further parts are refused until a new first part (kind 7) opens the next
// collection.
void sim_drop(const char* why)
{
    debug_printf("SIM number dropped: %s", why);
    g_sim = SimCollection{};
}

void sim_complete_check()
{
    // Completion is judged by text length, not by a frame count: characters up to the first zero
    // must equal the announced length. With 19 announced, kind 7 brings 5, kinds 8 and 9 make 11
    // and 17, and two characters followed by zeros in kind 10 reach 19. Until then the collection
    // stays open.
    const std::size_t length = strnlen(g_sim.text.data(), SIM_TEXT_MAX);
    if (length != g_sim.length)
        return;
    store_text(GATEWAY_SIM_NUMBER, g_sim.text.data(), g_sim.text.size());
    // Closes the collection, so a late extra part is refused rather than added to a finished
    // number.
    g_sim = SimCollection{};
}

// Kind 7 opens a collection (and drops one still open); 8..10 add to an open
// one. A collection whose text would not fit the buffer is dropped.
void sim_frame(std::uint8_t kind, const std::array<std::uint8_t, 8>& b)
{
    if (kind == INFO_SIM_FIRST) {
        // Cleared before the checks, so that a restart keeps no characters of the earlier number,
        // even if the new announcement is refused.
        g_sim = SimCollection{};
        if (b[1] > SIM_TEXT_MAX) {
            sim_drop("announced length too long");
            return;
        }
        g_sim.length = b[1];
        // Byte 1 is the announced length, so the text starts at byte 2 and takes bytes 2 to 6;
        // byte 7 is not used.
        std::copy_n(b.begin() + 2, SIM_FIRST_CHARS, g_sim.text.begin());
        g_sim.at = SIM_FIRST_CHARS;
        g_sim.open = true;
    } else {
        if (!g_sim.open) {
            debug_printf("SIM number part %d without its start", kind);
            return;
        }
        // The write position goes 5, 11, 17, 23. One more part would end at 29, past the 27
        // characters allowed, so it drops the collection instead of overrunning the buffer.
        if (g_sim.at + SIM_NEXT_CHARS > SIM_TEXT_MAX) {
            sim_drop("longer than its buffer");
            return;
        }
        // Parts are appended in order of arrival. The kind only tells that this is a further part,
        // not where it belongs, so the sender must keep the order.
        std::copy_n(b.begin() + 1, SIM_NEXT_CHARS, g_sim.text.begin() + static_cast<std::ptrdiff_t>(g_sim.at));
        g_sim.at += SIM_NEXT_CHARS;
    }
    sim_complete_check();
}

}  // namespace

// ---------------------------------------------------------------------------
// Queries and setters

std::uint32_t CAN_SUISwUpgradeFlagGet() { return g_upgrade_flag.load(); }
std::uint8_t CAN_SUINotifyMenuFlagGet() { return g_notify_menu.load(); }
std::uint8_t CAN_SUINotifySwFlagGet() { return g_notify_sw.load(); }
std::uint8_t CAN_SUISwImgPatternGet() { return g_image_pattern.load(); }

std::uint8_t CAN_CBRUpgradeSlaveEnableGet(std::uint8_t node)
{
    // A node number outside the table reads as 0, not enabled; the setter ignores one.
    return node < g_cbr_enable.size() ? g_cbr_enable[node].load() : 0;
}

void CAN_CBRUpgradeSlaveEnableSet(std::uint8_t node, std::uint8_t value)
{
    if (node < g_cbr_enable.size())
        g_cbr_enable[node].store(value);
}

void CAN_CBRUpgradeSlaveEnableSetAll(std::uint8_t value)
{
    for (auto& e : g_cbr_enable)
        e.store(value);
}

std::uint8_t CAN_CBRUpgradeAnySlaveEnabled()
{
    // The search starts at index 1, so the entry of node 0 has no part in the answer.
    return std::any_of(g_cbr_enable.begin() + 1, g_cbr_enable.end(), [](const auto& e) { return e.load() == 1; })
               ? 1
               : 0;
}

int getMenuUpgradeVatStatus()
{
    // Gives 1 when no remote upgrade is running; during one, the answer is this node's own entry
    // in the enable table.
    const std::uint8_t remote = GUI_App_IsRemoteUpgrade();
    debug_printf(" getMenuUpgradeVatStatus %d ", remote);
    if (remote != 0) {
        debug_printf("getMenuUpgradeVatStatus els");
        return CAN_CBRUpgradeSlaveEnableGet(node());
    }
    debug_printf("getMenuUpgradeVatStatus True");
    return 1;
}

std::uint8_t CAN_RemoteConfigModeGet() { return g_config_mode.load(); }

std::uint8_t CAN_RemoteConfigFlagGet(std::uint8_t kind)
{
    // A download has no flag here and reads as 0, as does an unknown kind; its state comes from
    // CAN_RemoteConfigModeGet.
    return kind < g_config_kind.size() && kind != REMOTE_CONFIG_DOWNLOAD ? g_config_kind[kind].load() : 0;
}

int CAN_Send_Gateway_Version_Request()
{
    constexpr std::uint32_t GATEWAY_VERSION_REQUEST_ID = 0x602;
    return send(frame(GATEWAY_VERSION_REQUEST_ID, 0));
}

void CAN_setGatewayServices(const GatewayServices* s) { services.set(s); }

// Returns the module's own state to its start values. The service table and the parameters already
// stored are left alone.
void CAN_gatewayMessagesReset()
{
    g_upgrade_flag.store(SUI_UPGRADE_NONE);
    g_notify_menu.store(0);
    g_notify_sw.store(0);
    g_image_pattern.store(0);
    CAN_CBRUpgradeSlaveEnableSetAll(0);
    for (auto& k : g_config_kind)
        k.store(0);
    g_config_mode.store(0);
    g_imei.fill(0);
    g_sim = SimCollection{};
}

// ---------------------------------------------------------------------------
// Gateway status, version and NTP

void CAN_Receive_Gateway_Status(const CanRxFrame* f)
{
    // Bit i of byte 0 goes to entry i: 0x02 stores 0 in VALVE_SWITCH_A1 and 1 in VALVE_SWITCH_A2.
    for (std::size_t i = 0; i < GATEWAY_STATUS_BITS.size(); ++i)
        NVM_paramSetValue(GATEWAY_STATUS_BITS[i], (f->data[0] >> i) & 1u);
}

void CAN_Receive_Gateway_Version(const CanRxFrame* f)
{
    // The frame is four little-endian 16-bit values: bytes 0 and 1 go to GATEWAY_VERSION_FIRST,
    // the pairs at offsets 2, 4 and 6 to three consecutive parameters from IOB_VERSION_BASE. Bytes
    // 0x34 0x12 store 0x1234.
    NVM_paramSetValue(GATEWAY_VERSION_FIRST, get_le16(&f->data[0]));
    for (ParamId i = 0; i < 3; ++i)
        NVM_paramSetValue(static_cast<ParamId>(IOB_VERSION_BASE + i), get_le16(&f->data[2 + 2 * i]));
    // Published after the four writes, so that a subscriber reading the parameters finds the new
    // versions.
    QF_publish_(&kGatewayVersion);
}

void CAN_Receive_NTP_Status(const CanRxFrame* f)
{
    // The state is in byte 1; any nonzero value counts as enabled and is passed on as 1.
    const std::uint8_t on = f->data[1] != 0 ? 1 : 0;
    gConnectivity_SetNtpStatus(on);
    debug_printf("NTP Status = %s", on != 0 ? "Enabled" : "Disabled");
}

// ---------------------------------------------------------------------------
// Upgrade notices, master only

void CAN_Receive_SUI_Upgrade_Notice(const CanRxFrame* f)
{
    if (!master())
        return;
    debug_printf("RX SUI");
    // Acknowledged before decoding, so even a notice that announces nothing gets its answer. Other
    // nodes have already returned and stay silent.
    CAN_Send_Ack_To_SUI(NOTICE_ACK);
    const std::uint8_t d = f->data[0];
    const bool menu = (d & NOTICE_MENU) != 0;
    const bool sw = (d & NOTICE_UIB) != 0 || (d & NOTICE_OTHER_IMAGES) != 0;
    g_notify_menu.store(menu ? 1 : 0);
    g_notify_sw.store(sw ? 1 : 0);
    debug_printf("  Message->data[0] : %d \n", d);
    std::uint8_t pattern = 0;
    // Images add up: 0x48 gives SUI_IMAGE_OQS_SECOND combined with SUI_IMAGE_VIB. The table order
    // affects only the logged intermediate patterns, not the result.
    for (const NoticeBit& n : NOTICE_IMAGES) {
        if ((d & n.bit) != 0) {
            pattern |= n.image;
            debug_printf(n.log, pattern);
        }
    }
    g_image_pattern.store(pattern);
    announce(sw, menu);
    notice_taken(false);
}

void CAN_Receive_SUI_Upgrade_Files(const CanRxFrame* f)
{
    if (!master())
        return;
    CAN_Send_Ack_To_SUI(NOTICE_ACK);
    // The first byte is the high one. Bytes 0x00 0x10 announce the menu alone; 0x01 0x10 give
    // 0x0110, menu and software. This notice leaves g_image_pattern unchanged.
    const std::uint16_t files = get_be16(&f->data[0]);
    debug_printf("RX SUI upgradeAvailFilesFromSUI =  0x%x \n", files);
    const bool menu = (files & FILES_MENU) != 0;
    const bool sw = (files & ~FILES_MENU) != 0;
    g_notify_menu.store(menu ? 1 : 0);
    g_notify_sw.store(sw ? 1 : 0);
    announce(sw, menu);
    // The origin changes only when exactly one part is announced; with both or neither, the
    // previous origin stays.
    if (sw && !menu)
        services().upgrade_origin(ORIGIN_NONE);
    else if (menu && !sw)
        services().upgrade_origin(ORIGIN_USB_SCREEN);
    notice_taken(true);
}

void CAN_Receive_SUI_Upgrade_Done(const CanRxFrame* f)
{
    if (!master())
        return;
    debug_printf("DISABLE BTN SUI");
    const std::uint8_t d = f->data[0];
    // The two bits are handled one after the other, so one frame can finish both parts. With both
    // pending, 0x03 first takes the flag to SUI_UPGRADE_SW, then to SUI_UPGRADE_NONE.
    if ((d & DONE_MENU) != 0)
        part_done(SUI_UPGRADE_MENU, SUI_UPGRADE_SW, g_notify_menu);
    if ((d & DONE_SW) != 0)
        part_done(SUI_UPGRADE_SW, SUI_UPGRADE_MENU, g_notify_sw);
    refresh_vat_views();
}

void CAN_Receive_CBRUpgrade_SlaveEnable_Cmd(const CanRxFrame* f)
{
    // Byte n belongs to node n. Each frame replaces the whole table, so a node is disabled by
    // sending its byte as 0.
    for (std::uint8_t n = 0; n < CAN_UI_NODES; ++n)
        CAN_CBRUpgradeSlaveEnableSet(n, f->data[n]);
    debug_printf("CAN_Receive_CBRUpgrade_SlaveEnable_Cmd : %d, %d,  %d, %d  %d, %d, ", f->data[0], f->data[1],
                 f->data[2], f->data[3], f->data[4], f->data[5]);
}

// ---------------------------------------------------------------------------
// Remote configuration

void CAN_Receive_Remote_Config(const CanRxFrame* f)
{
    const std::uint8_t kind = f->data[1];
    if (f->data[0] == CONFIG_START) {
        // A split fryer must have both vats off; otherwise only the right vat's state counts.
        const bool vat_on = split_fryer() ? vat_state(VAT_ID_LEFT) != VAT_STATE_OFF || vat_state(VAT_ID_RIGHT) != VAT_STATE_OFF
                                          : vat_state(VAT_ID_RIGHT) != VAT_STATE_OFF;
        if (vat_on) {
            CAN_Send_Config_Status(CONFIG_REFUSED);
            return;
        }
        // A start of an unknown kind matches neither branch: nothing changes and no status is
        // sent.
        if (kind == REMOTE_CONFIG_DOWNLOAD) {
            g_config_mode.store(1);
            QF_publish_(&kServiceMode);
            services().service_mode_enter();
            services().show_configuration();
            CAN_Send_Config_Status(CONFIG_ACCEPTED);
        } else if (kind < REMOTE_CONFIG_KINDS) {
            g_config_kind[kind].store(1);
            GUI_App_SetRemoteUpgrade(kind);
            if (!split_fryer() && kind != 0)
                services().upgrade_origin(ORIGIN_NONE);
            CAN_Send_Config_Status(CONFIG_ACCEPTED);
        }
    } else if (f->data[0] == CONFIG_STOP) {
        debug_printf("Received config stop \n ");
        if (kind == REMOTE_CONFIG_DOWNLOAD) {
            // Saving comes first, so the configuration mode still reads 1 while it runs. A stop
            // sends no status reply, for any kind.
            services().save_all();
            g_config_mode.store(0);
        } else if (kind < REMOTE_CONFIG_KINDS) {
            g_config_kind[kind].store(0);
        }
    }
}

void CAN_Receive_Config_Version(const CanRxFrame* f)
{
    const std::uint16_t version = get_le16(&f->data[0]);
    debug_printf("Received config version = %d\n ", version);
    debug_printf("UIB stored config version = %d\n ", UIB_CONFIG_VERSION);
    // Only an exact match with the built-in configuration version is accepted; a newer one is
    // refused just like an older one.
    CAN_Send_Config_Status(version == UIB_CONFIG_VERSION ? CONFIG_ACCEPTED : CONFIG_REFUSED);
}

// ---------------------------------------------------------------------------
// Gateway information and data

void CAN_Receive_Gateway_Info(const CanRxFrame* f)
{
    // Handlers below read this zero-padded copy, so a short frame gives zeros for its missing
    // bytes. A kind 3 frame of length 4 stores bytes 1 to 3 and writes 0 to the last three
    // parameters.
    const std::array<std::uint8_t, 8> b = bytes_of(f);
    debug_printf("Receive data 1 2: %d %d \n", b[1], b[2]);
    debug_printf("Receive data 3 4: %d %d \n", b[3], b[4]);
    const std::uint8_t kind = b[0];
    if (kind < INFO_TARGETS.size()) {
        const InfoTarget& t = INFO_TARGETS[kind];
        for (std::uint8_t i = 0; i < t.count; ++i)
            NVM_paramSetValue(t.params[i], b[1 + i]);
    } else if (kind == INFO_IMEI_FIRST) {
        // Only buffered here; the parameter is written when kind 6 arrives, so kind 5 has to come
        // first.
        std::copy_n(b.begin() + 1, IMEI_FIRST_BYTES, g_imei.begin());
    } else if (kind == INFO_IMEI_SECOND) {
        // Bytes 1 to 5 complete the 11 bytes of the IMEI, and byte 6 gives the number of digits to
        // show.
        std::copy_n(b.begin() + 1, IMEI_BYTES - IMEI_FIRST_BYTES, g_imei.begin() + IMEI_FIRST_BYTES);
        imei_store(b[6]);
    } else if (kind >= INFO_SIM_FIRST && kind <= INFO_SIM_LAST) {
        sim_frame(kind, b);
    }
}

void CAN_Receive_Gateway_Params(const CanRxFrame* f)
{
    // Values start at byte 1; byte 0 is not read.
    for (std::size_t i = 0; i < GATEWAY_PARAMS_162.size(); ++i)
        NVM_paramSetValue(GATEWAY_PARAMS_162[i], f->data[1 + i]);
}

void CAN_Receive_Fresh_Oil_Confirm(const CanRxFrame* f)
{
    // A confirmation counts only while a reset is outstanding. Clearing the flag below makes a
    // repeated confirmation return here, so one oil change is counted once.
    if (f->data[0] != 1 || NVM_paramGetValue(FRESH_OIL_RESET_FLAG) == 0)
        return;
    NVM_paramSetValue(FRESH_OIL_COUNTER, NVM_paramGetValue(FRESH_OIL_COUNTER) + 1);
    NVM_paramSetValue(FRESH_OIL_RESET_FLAG, 0);
    // Sent last, after the counter and the flag have been updated.
    CAN_Send_OilLife_Dates();
}

void CAN_Receive_Data_Request(const CanRxFrame* /*frame*/) { CAN_Send_Data_Request_Ack(); }

void CAN_Receive_VIB_Status_Request(const CanRxFrame* f)
{
    constexpr std::array<std::uint32_t, VIB_STATUS_BYTES> REQUEST_IDS = {0x16A, 0x16C, 0x16E};
    // The position of the identifier in the list is the index of the status byte to send: 0x16C
    // asks for byte 1.
    const auto it = std::find(REQUEST_IDS.begin(), REQUEST_IDS.end(), f->id);
    if (it != REQUEST_IDS.end() && addressed(f))
        CAN_Send_VIB_Status_Byte(static_cast<std::uint8_t>(it - REQUEST_IDS.begin()));
}

void CAN_Receive_OnTime_Request(const CanRxFrame* f)
{
    if (addressed(f))
        CAN_Send_Misc_OnTime();
}

void CAN_Receive_OQS_Data_Request(const CanRxFrame* f)
{
    // A stored value of 0 gets no reply at all, rather than a reply carrying zero.
    if (addressed(f) && NVM_paramGetValue(OQS_LAST_TPM) != 0)
        CAN_Send_oqs_data();
}

void CAN_Receive_Query_18A(const CanRxFrame* f)
{
    if (addressed(f))
        CAN_Send_Query_18A_Ack();
}

void CAN_Receive_Product_Name_Request(const CanRxFrame* f)
{
    // Products 0 to 39 are answered; a higher number gets no reply.
    if (addressed(f) && f->data[1] <= LAST_PRODUCT)
        CAN_Send_Product_Name(f->data[1]);
}

// ---------------------------------------------------------------------------
// Energy saver and vat off

void CAN_Receive_Energy_Saver_Cmd(const CanRxFrame* f)
{
    if (!addressed(f))
        return;
    const std::uint8_t vat = f->data[1];
    const std::uint8_t command = f->data[2];
    std::uint8_t result = 0;
    if (vat == VAT_ID_RIGHT || vat == VAT_ID_LEFT) {
        const bool right = vat == VAT_ID_RIGHT;
        // Each command is carried out only from its matching state: leaving needs state 7,
        // entering needs state 3. A command to enter while the vat is already in state 7 changes
        // nothing and reports 0.
        if (command == ENERGY_LEAVE && vat_state(vat) == VAT_ENERGY_SAVING) {
            services().energy_saver_exit(vat);
            debug_printf("%s", right ? " right exit energy saver mode " : " left exit energy saver mode ");
            result = 1;
        } else if (command == ENERGY_ENTER && vat_state(vat) == VAT_READY_IDLE) {
            services().energy_saver_enter(vat);
            debug_printf("%s", right ? " right Enter energy saver mode " : " left Enter energy saver mode ");
            result = 1;
        }
    }
    // Once addressed, the node replies in each case: an unknown vat or an unsuitable state is
    // reported with result 0, under the vat number received.
    CAN_Send_Energy_Saver_Ack(vat, result);
}

void CAN_Receive_Vat_Off_Cmd(const CanRxFrame* f)
{
    if (!addressed(f))
        return;
    const std::uint8_t vat = f->data[1];
    std::uint8_t result = 0;
    if (vat == VAT_ID_RIGHT || vat == VAT_ID_LEFT) {
        const std::uint8_t state = vat_state(vat);
        // The state is read once and checked against the refused list. A vat in state 3 is
        // switched off and reports 1; one in state 6 is left alone and reports 0.
        if (std::find(VAT_OFF_REFUSED.begin(), VAT_OFF_REFUSED.end(), state) == VAT_OFF_REFUSED.end()) {
            services().switch_vat_off(vat);
            debug_printf("%s", vat == VAT_ID_RIGHT ? " right turn off the vat " : " left turn off the vat ");
            result = 1;
        }
    }
    // Result 1 means the switch-off was requested through the service, not that the vat has been
    // read back as off.
    CAN_Send_Vat_Off_Ack(vat, result);
}
