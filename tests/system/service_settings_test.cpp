// The service settings list on the simulated fryer, two boards on the bus:
// the service code opens the list; two return valves raise the flush times
// below the two-valve minimum and send them with the valve count; a new
// locale and ATO type go out as setting-changed notices and in the system
// settings message, which the second board takes into its settings files.
#include "params/param_db.h"
#include "params/param_ids.h"
#include "params/settings_files.h"
#include "platform/byte_order.h"
#include "service_walk.h"
#include "system_fixture.h"

#include <csignal>
#include <string>
#include <utility>
#include <vector>

namespace system_test {
namespace {

constexpr std::uint8_t kMaster = 0;
constexpr std::uint8_t kSlave = 1;
constexpr std::uint32_t kFilterTimesId = 0x167;
constexpr std::uint32_t kFilterTimes2Id = 0x1A0;
constexpr std::uint32_t kSystemSettingsId = 0x02E;
constexpr std::uint8_t kSettingReturnValves = 157;
constexpr std::uint8_t kSettingLocale = 127;
constexpr std::uint8_t kSettingAtoType = 133;
constexpr std::uint16_t kTextSetupComplete = 621;
constexpr int kPopupOkX = 400;
constexpr int kPopupOkY = 277;
// Before: one valve, a polish time only one valve allows, NON-CE, automatic top-off.
constexpr std::uint32_t kShortPolish = 20;
constexpr std::uint32_t kLongBoilOut = 3600;
constexpr std::uint32_t kLeastWithTwoValves = 100;
constexpr std::uint32_t kNonCe = 0;
constexpr std::uint32_t kCe = 1;
constexpr std::uint32_t kAtoAuto = 0;
constexpr std::uint32_t kAtoBoth = 2;
constexpr unsigned kAtoTypeShift = 4;  // byte 7 of the system settings message

class ServiceSettingsTest : public ServiceWalk<SystemTest> {
protected:
    static std::vector<can_frame> frames_of(const BusRecorder& bus, std::uint32_t id)
    {
        std::vector<can_frame> out;
        for (const can_frame& f : bus.frames())
            if ((f.can_id & CAN_SFF_MASK) == id) out.push_back(f);
        return out;
    }
    void tap_text(const std::string& text)
    {
        int x = 0;
        int y = 0;
        ASSERT_TRUE(wait_until([&] { return centre_of(kMaster, text, x, y); }, WAIT_MS)) << text;
        tap(kMaster, x, y);
    }
    void confirm_setup_complete()
    {
        ASSERT_TRUE(wait_screen(kMaster, text_in(LANGUAGE_ENGLISH, kTextSetupComplete))) << screen_dump(kMaster);
        tap(kMaster, kPopupOkX, kPopupOkY);
        ASSERT_TRUE(wait_until([&] { return !shows(kMaster, text_in(LANGUAGE_ENGLISH, kTextSetupComplete)); },
                               WAIT_MS));
    }
};

TEST_F(ServiceSettingsTest, ReturnValvesLocaleAndAtoTypeReachTheBusAndTheSecondBoard)
{
    make_fryer({kMaster, kSlave});
    for (std::uint8_t board : {kMaster, kSlave}) {
        load_settings(board);
        NVM_paramSetValue(RETURN_VALVES_NUMBER, 1);
        NVM_paramSetValue(POLISH_TIME, kShortPolish);
        NVM_paramSetValue(BOILOUT_TIME, kLongBoilOut);
        NVM_paramSetValue(LOCALE_TYPE, kNonCe);
        NVM_paramSetValue(ATO_TYPE, kAtoAuto);
        NVM_flushDirtyGroups();
    }
    ASSERT_NO_FATAL_FAILURE(start_recorded());
    BusRecorder& bus = recorder();
    ASSERT_TRUE(wait_home(kMaster));
    ASSERT_TRUE(wait_home(kSlave));
    const Tap touch = [this](int x, int y) { tap(kMaster, x, y); };

    // The service code opens the list; RETURN VALVES is on its last page.
    open_service_settings(kMaster, touch);
    service_row(kMaster, touch, "RETURN VALVES", "3");
    tap_text("2");
    confirm_setup_complete();
    // The valve count's notice, the flush times raised to the two-valve
    // minimum (the longer boil-out kept) and the second filter-times
    // message with the count.
    ASSERT_TRUE(wait_until([&] { return !bus.setting_changes(kSettingReturnValves).empty(); }, WAIT_MS));
    EXPECT_EQ(bus.setting_changes(kSettingReturnValves).back(), std::make_pair(2, 1));
    ASSERT_TRUE(wait_until(
        [&] {
            for (const can_frame& f : frames_of(bus, kFilterTimesId))
                if (get_le16(&f.data[0]) == kLeastWithTwoValves && get_le16(&f.data[2]) == kLongBoilOut) return true;
            return false;
        },
        WAIT_MS));
    ASSERT_TRUE(wait_until(
        [&] {
            const auto f = frames_of(bus, kFilterTimes2Id);
            return !f.empty() && f.back().data[2] == 2;
        },
        WAIT_MS));

    // LOCALE: CE, with its notice.
    open_service_settings(kMaster, touch);
    service_row(kMaster, touch, "LOCALE", "NON-CE");
    tap_text("CE");
    confirm_setup_complete();
    ASSERT_TRUE(wait_until([&] { return !bus.setting_changes(kSettingLocale).empty(); }, WAIT_MS));
    EXPECT_EQ(bus.setting_changes(kSettingLocale).back(),
              std::make_pair(static_cast<int>(kCe), static_cast<int>(kNonCe)));

    // ATO TYPE: BOTH, with its notice and the system settings message
    // carrying the locale and the type.
    open_service_settings(kMaster, touch);
    service_row(kMaster, touch, "ATO TYPE", "BOTH");
    tap_text("BOTH");
    ASSERT_TRUE(wait_until([&] { return !bus.setting_changes(kSettingAtoType).empty(); }, WAIT_MS));
    EXPECT_EQ(bus.setting_changes(kSettingAtoType).back(),
              std::make_pair(static_cast<int>(kAtoBoth), static_cast<int>(kAtoAuto)));
    ASSERT_TRUE(wait_until(
        [&] {
            const auto f = frames_of(bus, kSystemSettingsId);
            return !f.empty() && (f.back().data[4] & 1) == kCe && ((f.back().data[7] >> kAtoTypeShift) & 3) == kAtoBoth;
        },
        WAIT_MS));

    // The second board took them: its files, once quiet, hold both.
    wait_settings_quiet(kSlave, {"NVMSETT", "NVMSYSSETT", "NVMSYSPA", "NVMKT2600A"});
    ASSERT_EQ(terminate(kSlave), SIGTERM);
    load_settings(kSlave);
    EXPECT_EQ(NVM_paramGetValue(LOCALE_TYPE), kCe);
    EXPECT_EQ(NVM_paramGetValue(ATO_TYPE), kAtoBoth);
}

}  // namespace
}  // namespace system_test
