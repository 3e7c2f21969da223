// The stick maker's folder passes every check of the upgrade's loaders, and
// each damaged or empty image fails its own check.

#include "uic/upgrade/upgrade_fixture.h"

#include "fryer/fryer_products.h"
#include "platform/install_root.h"
#include "platform/usb_files.h"
#include "stick/stick_maker.h"
#include "testkit/trace_capture.h"
#include "uic/params/library_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <unistd.h>

namespace {

using simstick::Fault;
using simstick::StickImage;

// The menu made once for every stick of this file.
const Bytes& sample_menu()
{
    // Built on the first call and reused, so later sticks skip the cost of making the menu again.
    static const Bytes menu = simstick::sample_menu();
    return menu;
}

// Writes sticks into the test root's mount folder, where the loaders look for one, and reads back
// the buffers those loaders fill.
class StickMakerTest : public UpgradeTest {
protected:
    // The options come by value because an empty menu is filled in here; a caller's own menu is
    // kept.
    simstick::StickContents make(simstick::StickOptions o = {})
    {
        if (o.menu.empty())
            o.menu = sample_menu();
        simstick::StickContents c = simstick::write_stick(root.host("/media/usbstorage/stick"), o);
        // Making the sample menu reloads this process's settings.
        EEPROM_Close();
        // The reset runs on every call, not just the one that builds the menu, so the settings a
        // test starts with do not depend on which test ran first.
        EEPROM_Init();
        nvm_reset_memory();
        return c;
    }

    // Cuts the buffer to the size recorded for the loaded image, so that a comparison with the
    // file's bytes also checks the length.
    static Bytes buffer(std::uint8_t type)
    {
        const std::span<const std::uint8_t> b = SWUP_imageBuffer(type);
        return Bytes(b.begin(), b.begin() + SWUP_imageSizeGet(type));
    }

    static std::string path(const simstick::StickContents& c, StickImage i)
    {
        return std::string(STICK) + c.files.at(i);
    }
};

// Loads one image of the stick the way the upgrade does; the loader's result.
int load(const simstick::StickContents& c, StickImage i)
{
    // The closing slash is needed: the menu case appends the file name directly.
    const char* f = "/media/usbstorage/stick/";
    switch (i) {
    case StickImage::UiB:
    case StickImage::UiC:
    case StickImage::UiX: {
        // Relies on UiB, UiC and UiX being consecutive and in the order of the UI types: UiB gives
        // 0, UiC 1 and UiX 2.
        const auto ui = static_cast<std::uint8_t>(static_cast<int>(i) - static_cast<int>(StickImage::UiB));
        if (check_program_ui_image(f, ui) != SWUP_STATUS_VALID)
            return -1;
        return UI_CopyUSBToSDRAM(f, ui);
    }
    case StickImage::Sib: return Upload_SIB(f);
    case StickImage::Vib: return Upload_VIB(f);
    case StickImage::Fib: return Upload_FIB(f);
    case StickImage::Iob: return Upload_IOB(f);
    case StickImage::Oqs: return Upload_OQS(f, SWUP_IMAGE_OQS);
    case StickImage::OqsOc: return Upload_OQS(f, SWUP_IMAGE_OQS_OC);
    case StickImage::Menu: {
        // Unlike the other loaders, which take the folder, the menu's two functions take the whole
        // file path.
        const std::string p = f + c.files.at(i);
        if (check_cbr_image(p.c_str()) != SWUP_STATUS_VALID)
            return -1;
        return read_cbr_image(p.c_str());
    }
    }
    // Reached only by a value outside the cases; -2 keeps it apart from a refused check.
    return -2;
}

// The steps build on each other: the loads fill the buffers that the mask, the CRC checks and the
// installs then work from.
TEST_F(StickMakerTest, EveryImageOfTheStickPassesItsChecks)
{
    const simstick::StickContents c = make();
    ASSERT_EQ(c.images.size(), simstick::kStickImages.size());
    EXPECT_EQ(USB_Detect(), 0) << "the folder counts as a mounted stick";
    ASSERT_EQ(::chdir("/"), 0) << "the detection went into the stick's root, which the test removes";
    char folder[256];
    USB_BuildPath("", folder, sizeof folder);
    EXPECT_STREQ(folder, STICK);

    for (const simstick::StickImageInfo& i : simstick::kStickImages) {
        SCOPED_TRACE(i.key);
        // A failed load ends the test here, since the buffer would not hold this image to compare.
        ASSERT_EQ(load(c, i.image), 0);
        EXPECT_EQ(buffer(i.type), c.images.at(i.image)) << "the buffer holds the image";
    }
    EXPECT_EQ(SWUP_imagePresenceMaskGet(), 0x066F) << "every image but the IO board's with the hose setting off";
    // Nothing is loaded again, so the mask must follow the setting when it is asked for. Only one
    // bit is added: 0x066F + 0x0800 = 0x0E6F.
    NVM_paramSetValue(WASH_DOWN_HOSE_ON_OFF, 1);
    EXPECT_EQ(SWUP_imagePresenceMaskGet(), 0x0E6F);

    // The own program and the menu install.
    for (std::uint8_t ui = 0; ui < UI_TYPE_COUNT; ++ui)
        EXPECT_EQ(SWUP_uiImageSdramCrcCheck(ui), 1) << int(ui);
    EXPECT_EQ(SWUP_programImageWrite(UI_TYPE_OWN), SWUP_INSTALL_DONE);
    const Bytes& ui = c.images.at(StickImage::UiX);
    // The installed program is the image without its header.
    EXPECT_EQ(root.read_bytes(SWUP_PROGRAM_PATH), Bytes(ui.begin() + UI_IMAGE_HEADER_SIZE, ui.end()));
    EXPECT_EQ(Check_CBRImage_SDRAM_Crc(), SWUP_STATUS_VALID);
    EXPECT_EQ(write_cbr_image(), SWUP_INSTALL_DONE);
    EXPECT_EQ(PLIB_loadMenuCbr(), 1) << "the product library takes the menu";
    // The name starts three bytes into the product record and is read up to its terminating zero.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(working_product(1).data()) + 3), "NUGGETS");

    // The board images the board objects send carry their length.
    for (std::uint8_t t : {SWUP_IMAGE_SIB, SWUP_IMAGE_VIB}) {
        const Bytes b = buffer(t);
        // The length is split into a low half at byte 0 and a high half at byte 4: 70000 would be
        // stored as 4464 and 1, and 4464 | 1 << 16 gives 70000 again.
        EXPECT_EQ(get_le16(&b[0]) | get_le16(&b[4]) << 16, b.size()) << int(t);
    }
}

TEST_F(StickMakerTest, ADamagedOrEmptyImageFailsItsOwnCheckAndNoOther)
{
    // What load() must return for the image at fault, by kind of fault; the other images on the
    // same stick must still return 0.
    struct Expect {
        int corrupt;
        int empty;
    };
    // -1: the check before the load refuses it.
    const std::map<StickImage, Expect> expected = {
        {StickImage::UiB, {-1, -1}},
        {StickImage::UiC, {-1, -1}},
        {StickImage::UiX, {-1, -1}},
        {StickImage::Sib, {SWUP_LOAD_READ_ERROR, SWUP_LOAD_EMPTY}},
        {StickImage::Vib, {SWUP_LOAD_READ_ERROR, SWUP_LOAD_EMPTY}},
        {StickImage::Fib, {SWUP_LOAD_READ_ERROR, SWUP_LOAD_EMPTY}},
        {StickImage::Iob, {SWUP_LOAD_READ_ERROR, SWUP_LOAD_EMPTY}},
        {StickImage::Oqs, {SWUP_LOAD_READ_ERROR, SWUP_LOAD_EMPTY}},
        {StickImage::OqsOc, {SWUP_LOAD_READ_ERROR, SWUP_LOAD_EMPTY}},
        {StickImage::Menu, {-1, -1}},
    };
    // Ten images with two faults each make twenty sticks, each loaded in full.
    for (const auto& [image, e] : expected) {
        for (const Fault fault : {Fault::Corrupt, Fault::Empty}) {
            SCOPED_TRACE(std::string(simstick::info(image).key) + (fault == Fault::Empty ? " empty" : " damaged"));
            // Starts from no folder, so no file of the previous round's stick can be read in this
            // one.
            root.remove("/media/usbstorage/stick");
            simstick::StickOptions o;
            o.fault = {image, fault};
            const simstick::StickContents c = make(o);
            // Created after the stick is written and anew each round, so it holds only what this
            // round's loads print.
            TraceCapture trace;
            for (const simstick::StickImageInfo& i : simstick::kStickImages)
                EXPECT_EQ(load(c, i.image), i.image != image ? 0 : fault == Fault::Empty ? e.empty : e.corrupt)
                    << i.key;
            // Both menu faults give -1, so only the trace shows which check refused the file.
            if (image == StickImage::Menu) {
                EXPECT_TRUE(trace.contains(fault == Fault::Empty ? "Reading of CBR Header failed.\n"
                                                                 : "Product CRC error.. index=0\n"));
            }
        }
    }
}

TEST_F(StickMakerTest, TheMenuOfABoardsProductLibraryAndTheCommandLine)
{
    // A board root whose product library holds two products.
    const std::string board = root.path() + "/board0";
    // Joined as strings because the folders begin with a slash: joined as paths, they would
    // replace the board's root.
    for (const char* d : {"/opt/KT2600/bin", "/opt/tobrix/can_app/config", "/tmp", "/dev"})
        std::filesystem::create_directories(board + d);
    const std::array<simfryer::LaneProduct, 2> products{{{"CHIPS", 200, 350}, {"WINGS", 400, 340}}};
    ASSERT_TRUE(simfryer::program_lane_products(board, products));
    uic_set_root(root.path());
    const Bytes menu = simstick::menu_from_board(board);
    EXPECT_STREQ(uic_root(), root.path().c_str()) << "the root is kept";
    ASSERT_GE(menu.size(), 26000U);
    // The second product's name is at byte 995: 352 bytes before the products, 640 for CHIPS, then
    // three into the record of WINGS.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&menu[352 + 640 + 3])), "WINGS");

    const std::string out = root.path() + "/cli";
    const std::string command = std::string(FRYER_STICK_PATH) + " " + out + " --menu-from " + board +
                                " --empty vib --without uib --size sib=500 > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    // An emptied image remains as a file of zero bytes, while one left out has no file at all.
    EXPECT_EQ(std::filesystem::file_size(out + "/VIBUImg.bin"), 0U);
    EXPECT_FALSE(std::filesystem::exists(out + "/QXUIBImg.bin"));
    EXPECT_TRUE(std::filesystem::exists(out + "/.usb-stick"));
    std::ifstream f(out + "/FRYMENU.cbr", std::ios::binary);
    // The tool builds its menu in a process of its own, so equal bytes show that it agrees with
    // the direct call above.
    EXPECT_EQ(Bytes(std::istreambuf_iterator<char>(f), {}), menu);
    // An unknown image name must give a failing exit status; the expected error text is kept out
    // of the test's output.
    EXPECT_NE(std::system((std::string(FRYER_STICK_PATH) + " " + out + " --damage nothing 2> /dev/null").c_str()), 0);
    // This test does not go through make(), so it does the same reset itself.
    EEPROM_Close();
    EEPROM_Init();
    nvm_reset_memory();
}

}  // namespace
