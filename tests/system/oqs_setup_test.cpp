// The oil-quality settings and the software version pages on the simulated
// fryer: the simulated sensor reports its oil types, OIL TYPE opens once the
// list is complete, and a chosen type steps the sensor to it and sets it
// there; the version pages show the simulated boards' versions and what the
// simulated gateway answers to the data request.
#include "system_fixture.h"

#include "ui/screen_request.h"

#include <linux/can.h>

#include <string>

namespace system_test {
namespace {

constexpr std::uint8_t kBoard = 0;
constexpr int kScreenOqsSetup = 84;
constexpr int kPopupOkX = 400;
constexpr int kPopupOkY = 277;
constexpr std::uint32_t kOqsSettingsId = 0x14F;

class OqsSetupTest : public SystemTest {
protected:
    void tap_text(const std::string& text)
    {
        int x = 0;
        int y = 0;
        ASSERT_TRUE(wait_until([&] { return centre_of(kBoard, text, x, y); }, WAIT_MS)) << text << screen_dump(kBoard);
        tap(kBoard, x, y);
    }
    // The text on the same row as a label, right of it.
    std::string value_of(const std::string& label) const
    {
        const std::vector<ScreenText> texts = screen(kBoard);
        for (const ScreenText& l : texts) {
            if (l.text != label) continue;
            const int mid = (l.y0 + l.y1) / 2;
            for (const ScreenText& v : texts)
                if (v.x0 > l.x1 && v.y0 <= mid && v.y1 >= mid) return v.text;
        }
        return "";
    }
};

TEST_F(OqsSetupTest, OilTypeOpensOnceTheListIsCompleteAndTheChoiceStepsTheSensor)
{
    make_fryer();
    start_peers();
    simoqs::OqsSensor& sensor = *fryer().oqs_sensor();
    // In the sensor's own order, which the board keeps sorted.
    const std::vector<std::string> names{"OBEEF", "OCANOLA", "OPALM", "OSOY", "OSUN"};
    sensor.set_oil_types(names);
    sensor.set_oil_type(2);
    start_controllers();
    ASSERT_TRUE(wait_home(kBoard));
    BusRecorder bus(fryer().bus_path());
    ASSERT_TRUE(sensor.wait_requests(names.size() + 1, WAIT_MS));
    wait_settled([&] { return sensor.requests().size(); }, WAIT_MS);
    const std::size_t listed = sensor.requests().size();

    write(kBoard, SCREEN_REQUEST_PATH, std::to_string(kScreenOqsSetup) + "\n");
    ASSERT_TRUE(wait_screen(kBoard, "OQS SETUP"));
    tap_text("OQS TYPE");
    ASSERT_TRUE(wait_screen(kBoard, "FRYER OQS"));
    tap_text("FRYER OQS");
    ASSERT_TRUE(wait_screen(kBoard, "SETUP COMPLETE \\nRESTART THE SYSTEM")) << screen_dump(kBoard);
    tap(kBoard, kPopupOkX, kPopupOkY);
    ASSERT_TRUE(wait_screen(kBoard, "DISPLAY TYPE"));
    EXPECT_TRUE(bus.wait_for(kOqsSettingsId, WAIT_MS));

    tap_text("OIL TYPE");
    ASSERT_TRUE(wait_screen(kBoard, "OSOY")) << screen_dump(kBoard);
    EXPECT_TRUE(shows(kBoard, "OBEEF"));
    EXPECT_FALSE(shows(kBoard, "OSUN"));  // on the second page
    tap_text("OSOY");
    ASSERT_TRUE(wait_screen(kBoard, "RESTART THE SYSTEM \\nAFTER 60 SECONDS")) << screen_dump(kBoard);
    ASSERT_TRUE(wait_until([&] { return sensor.oil_type() == 4; }, WAIT_MS)) << int(sensor.oil_type());
    // Stepped up from where the list left the sensor, then set there once.
    const std::vector<simoqs::Request> all = sensor.requests();
    ASSERT_GT(all.size(), listed);
    for (std::size_t i = listed; i + 1 < all.size(); ++i) EXPECT_EQ(all[i].command, simoqs::REQUEST_NEXT) << i;
    EXPECT_EQ(all.back().command, simoqs::REQUEST_SET);
    tap(kBoard, kPopupOkX, kPopupOkY);
    ASSERT_TRUE(wait_screen(kBoard, "OQS SETUP"));
}

TEST_F(OqsSetupTest, VersionPagesShowTheBoardsTheIoBoardAndTheGatewaysAnswers)
{
    make_fryer();
    start();
    // Answered when the information screen's button asks for the data.
    fryer().gateway().set_imei("356938035643809");
    fryer().gateway().set_sim_number("8944500102198304826");
    // Asked for when the version page opens, through the gateway.
    ASSERT_NE(fryer().io_board(), nullptr);
    ASSERT_TRUE(fryer().io_board()->set_version({2, 11, 305}));
    ASSERT_TRUE(wait_home(kBoard));
    ASSERT_TRUE(open_information(kBoard, text_in(LANGUAGE_ENGLISH, TEXT_POWER_OFF)));
    ASSERT_TRUE(tap_for(kBoard, NEXT_PAGE_X, NEXT_PAGE_Y, "SOFTWARE\\nVERSION"));
    ASSERT_TRUE(tap_information(kBoard, "SOFTWARE\\nVERSION", "INITIALIZING..."));
    ASSERT_TRUE(wait_screen(kBoard, "UIX SOFTWARE VERSION", 15000)) << screen_dump(kBoard);
    const std::string sib = value_of("SIB SOFTWARE VERSION");
    EXPECT_EQ(sib.substr(0, 1), "V") << screen_dump(kBoard);
    EXPECT_NE(sib, "V00.00.000");
    EXPECT_NE(value_of("UIX SOFTWARE VERSION"), "V00.00.000");
    ASSERT_TRUE(tap_for(kBoard, NEXT_PAGE_X, NEXT_PAGE_Y, "ACTUAL VAT TEMP"));
    ASSERT_TRUE(tap_for(kBoard, NEXT_PAGE_X, NEXT_PAGE_Y, "BOARD ID"));
    EXPECT_EQ(value_of("BOARD ID"), "1");
    ASSERT_TRUE(tap_for(kBoard, NEXT_PAGE_X, NEXT_PAGE_Y, "CELLULAR IMEI"));
    EXPECT_TRUE(wait_until([&] { return value_of("CELLULAR IMEI") == "356938035643809"; }, WAIT_MS))
        << screen_dump(kBoard);
    EXPECT_EQ(value_of("IOB SOFTWARE VERSION"), "V02.11.305") << screen_dump(kBoard);
    ASSERT_TRUE(tap_for(kBoard, NEXT_PAGE_X, NEXT_PAGE_Y, "CELLULAR SIM CARD NUMBER"));
    EXPECT_EQ(value_of("CELLULAR SIM CARD NUMBER"), "8944500102198304826") << screen_dump(kBoard);
}

}  // namespace
}  // namespace system_test
