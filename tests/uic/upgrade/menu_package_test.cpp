// The menu package: checks on disk and in RAM, load, "MENU.cbr" written and
// verified (and taken by the product library), the menu names file.

#include "upgrade_fixture.h"
#include "screens/settings/upgrade/sw_upgrade.h"

#include "testkit/trace_capture.h"
#include "uic/params/library_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <unistd.h>

namespace {

// Builds menu packages with known contents, changes one part at a time, and runs them through the
// disk check, the load into RAM, the RAM check and the install. The data goes from stick file to
// RAM buffer to menu file, so a load or a received block has to come before write_cbr_image can
// succeed. A load copies a damaged package without complaint; refusing it is left to the checks
// and the install. The last tests rewrite the six-line menu names file by a bit mask.
constexpr const char* PACKAGE = "/media/usbstorage/stick/MENU2.cbr";

// A package of the library with every location set, sealed; an old-format
// one has its header CRC over bytes 2..331 and no lane-products location.
Bytes package(Library l, bool old_format = false)
{
    // The library comes by value, so the caller's copy stays as it was. The layout relied on
    // below: header 0..335, configuration 336..351, forty products of 640 bytes from 352, icons of
    // 9818 bytes from 25952, 194 bytes of lane products, then 2292 closing bytes.
    const std::size_t icons = l.icons.size();
    std::uint8_t* h = l.chunk1.data();
    put_le32(h + 4, 336);
    for (std::size_t p = 0; p < 40; ++p)
        put_le32(h + 8 + 4 * p, static_cast<std::uint32_t>(352 + 640 * p));
    for (std::size_t k = 0; k < icons; ++k)
        put_le32(h + 168 + 4 * k, static_cast<std::uint32_t>(25952 + 9818 * k));
    put_le32(h + 328, static_cast<std::uint32_t>(25952 + 9818 * icons + 194));
    put_le32(h + 332, old_format ? 0 : static_cast<std::uint32_t>(25952 + 9818 * icons));
    // Sealing follows the locations, because the header CRC covers them.
    l.seal_all();
    if (old_format)
        put_le16(h, crc16_compute(h + 2, 330));
    return l.cbr();
}

// Renews the header CRC after a location was changed. Without it a case would stop at the header
// error and not reach the chunk it is about.
void reseal_header(Bytes& b) { put_le16(&b[0], crc16_compute(&b[2], 334)); }

class MenuPackageTest : public UpgradeTest {};

// One change to a sound package, with the status both checks must give. The traces are kept apart
// because the two checks word some errors differently: on disk a bad product is named by its
// index, in RAM it is not.
struct ChunkCase {
    const char* name;
    std::function<void(Bytes&)> change;
    std::uint8_t status;
    const char* file_trace;
    const char* ram_trace;
};

std::vector<ChunkCase> chunk_cases()
{
    // Start of the lane products behind the sample's three icons: 55406. The lambdas capture it by
    // value, as they run after this function has returned.
    const std::size_t lanes = 25952 + 9818 * 3;
    return {
        {"a sound package", [](Bytes&) {}, 0, "CBR image CRC OK.\n", "CBR image on SDRAM OK.\n"},
        {"a header byte", [](Bytes& b) { b[3] ^= 1; }, 1, "CBR header CRC error \n", "CBR header CRC error \n"},
        {"the lane products", [=](Bytes& b) { b[lanes + 9] ^= 1; }, 1, "Lane product CRC error.\n",
         "Lane products CRC failed.\n"},
        {"the configuration", [](Bytes& b) { b[345] ^= 1; }, 1, "Config header CRC error \n", "Config header CRC error \n"},
        {"product 7", [](Bytes& b) { b[352 + 640 * 7 + 100] ^= 1; }, 1, "Product CRC error.. index=7\n",
         "Product CRC error \n"},
        {"icon 2", [](Bytes& b) { b[25952 + 9818 * 2 + 5000] ^= 1; }, 1, "Icon CRC failed.\n", "Icon CRC failed.\n"},
        {"an old-format package with bad lane products",
         [=](Bytes& b) {
             // Location 0 and a CRC that ends at byte 331 make this an old-format package. Its
             // lane products are not checked, so the damage below does not count.
             put_le32(&b[332], 0);
             put_le16(&b[0], crc16_compute(&b[2], 330));
             b[lanes + 9] ^= 1;
         },
         0, "Old CBR", "Old CBR"},
        {"a damaged product whose location is 0",
         [](Bytes& b) {
             b[352 + 640 * 5 + 100] ^= 1;
             put_le32(&b[8 + 4 * 5], 0);
             reseal_header(b);
         },
         0, "CBR image CRC OK.\n", "CBR image on SDRAM OK.\n"},
        {"an icon location past numIcons pointing at nothing",
         [](Bytes& b) {
             // Three icons use slots 0..2; this is slot 3, at byte 180. A check that walked all
             // forty slots would run off the package.
             put_le32(&b[168 + 4 * 3], 0x7FFFFFF0);
             reseal_header(b);
         },
         0, "CBR image CRC OK.\n", "CBR image on SDRAM OK.\n"},
        {"more than 40 icons",
         [](Bytes& b) {
             // Byte 338 holds the icon count. The configuration CRC at 336 covers 338..351 and is
             // renewed, so the count itself is what gets refused; the header CRC ends at 335 and
             // still holds.
             b[338] = 41;
             put_le16(&b[336], crc16_compute(&b[338], 14));
         },
         1, "CBR icon count 41 above 40\n", "CBR icon count 41 above 40\n"},
        {"lane products past the end",
         [](Bytes& b) {
             // Leaves 100 bytes where 194 are needed.
             put_le32(&b[332], static_cast<std::uint32_t>(b.size() - 100));
             reseal_header(b);
         },
         1, "Reading of Lane Products failed.\n", "Reading of Lane Products failed.\n"},
        {"a configuration past the end",
         [](Bytes& b) {
             put_le32(&b[4], 0x10000000);
             reseal_header(b);
         },
         1, "Reading of Config Header failed.\n", "Reading of Config Header failed.\n"},
        {"a negative product location",
         [](Bytes& b) {
             // As a signed number this is -256, a position before the start of the package.
             put_le32(&b[8 + 4 * 3], 0xFFFFFF00u);
             reseal_header(b);
         },
         1, "Reading of Product failed.\n", "Reading of Product failed.\n"},
        {"an icon cut by the end",
         [](Bytes& b) {
             // Leaves 9000 of the 9818 bytes an icon takes, so the read ends 818 bytes short.
             put_le32(&b[168 + 4 * 1], static_cast<std::uint32_t>(b.size() - 9000));
             reseal_header(b);
         },
         1, "Reading of Icon failed.\n", "Reading of Icon failed.\n"},
        {"a package shorter than its header", [](Bytes& b) { b.resize(300); }, 1, "Reading of CBR Header failed.\n",
         "Reading of CBR Header failed.\n"},
    };
}

TEST_F(MenuPackageTest, ChecksOnDiskAndInRamNameTheFirstBadChunk)
{
    for (const ChunkCase& c : chunk_cases()) {
        SCOPED_TRACE(c.name);
        Bytes b = package(Library::sample());
        c.change(b);
        root.write_bytes(PACKAGE, b);
        TraceCapture trace;
        EXPECT_EQ(check_cbr_image(PACKAGE), c.status);
        EXPECT_EQ(get_cbr_status(), c.status);
        EXPECT_TRUE(trace.contains(c.file_trace)) << "on disk";
        // Several cases expect the same words from both checks; a line left from the disk check
        // would satisfy the RAM expectation.
        trace.clear();
        // The load succeeds for the damaged packages too, even for the one of 300 bytes. If it
        // failed, the RAM check would judge bytes of an earlier case, so the test stops here.
        ASSERT_EQ(read_cbr_image(PACKAGE), CBR_READ_OK);
        EXPECT_EQ(get_cbr_size(), b.size());
        EXPECT_EQ(Check_CBRImage_SDRAM_Crc(), c.status);
        EXPECT_EQ(get_cbr_status(), c.status);
        EXPECT_TRUE(trace.contains(c.ram_trace)) << "in RAM";
    }
}

TEST_F(MenuPackageTest, LoadResults)
{
    TraceCapture trace;
    EXPECT_EQ(check_cbr_image("/media/usbstorage/stick/none.cbr"), SWUP_STATUS_BAD);
    EXPECT_TRUE(trace.contains("CBR file not available"));
    EXPECT_EQ(read_cbr_image("/media/usbstorage/stick/none.cbr"), CBR_READ_NOT_FOUND);
    EXPECT_TRUE(trace.contains("CBR File not found.\n\r"));

    // One byte more than the buffer holds. The load is refused as a whole: the size is 0, not that
    // of a cut package.
    root.write_bytes(PACKAGE, Bytes(CBR_BUFFER_SIZE + 1, 1));
    EXPECT_EQ(read_cbr_image(PACKAGE), CBR_READ_ERROR);
    EXPECT_EQ(get_cbr_status(), SWUP_STATUS_BAD);
    EXPECT_EQ(get_cbr_size(), 0U);

    const Bytes b = package(Library::sample(2));
    root.write_bytes(PACKAGE, b);
    EXPECT_EQ(read_cbr_image(PACKAGE), CBR_READ_OK);
    EXPECT_EQ(get_cbr_status(), SWUP_STATUS_VALID);
    EXPECT_EQ(SWUP_imageSizeGet(SWUP_IMAGE_MENU), b.size());
    EXPECT_TRUE(std::equal(b.begin(), b.end(), SWUP_cbrBuffer().begin()));
}

TEST_F(MenuPackageTest, TheWrittenMenuFileLoadsWithTheProductLibrary)
{
    Library l = Library::sample(3, 340, 6);
    // The name is set before package() seals the library, so the CRCs cover it.
    l.name(4, "ONION RINGS");
    const Bytes b = package(l);
    root.write_bytes(PACKAGE, b);
    ASSERT_EQ(read_cbr_image(PACKAGE), CBR_READ_OK);
    gSwUpgrade_SetProgress(0);
    EXPECT_EQ(write_cbr_image(), SWUP_INSTALL_DONE);
    EXPECT_EQ(root.read_bytes(PLIB_MENU_PATH), b);
    EXPECT_EQ(gSwUpgrade_ProgressGet(), 100);
    // The block count is rounded up: 57892 bytes would be 113 full blocks and a rest of 36, so 114
    // waits.
    EXPECT_EQ(upgrade_waits(), std::vector<int>((b.size() + 511) / 512, 1)) << "1 ms after every block";

    EXPECT_EQ(PLIB_loadMenuCbr(), 1);
    EXPECT_EQ(working_product(4), Bytes(b.begin() + 352 + 640 * 4, b.begin() + 352 + 640 * 5));
    // Counted from the end, the place of the lane products does not depend on the number of icons.
    EXPECT_EQ(working_lanes(), Bytes(b.end() - 2292 - 194, b.end() - 2292));
}

TEST_F(MenuPackageTest, ADamagedReadBackIsWrittenOnceMore)
{
    const Bytes b = package(Library::sample());
    root.write_bytes(PACKAGE, b);
    // write_cbr_image takes its bytes from RAM, so the load has to come first.
    ASSERT_EQ(read_cbr_image(PACKAGE), CBR_READ_OK);
    expect_one_rewrite_after_a_damaged_read_back(root, PLIB_MENU_PATH, write_cbr_image);
}

TEST_F(MenuPackageTest, WhatAnInstallRefuses)
{
    // The setup runs after the loop has cleared the state. An ASSERT inside a setup leaves just
    // that lambda; the install is still tried.
    struct Case {
        const char* name;
        std::function<void()> setup;
        int result;
    };
    const Bytes b = package(Library::sample());
    const std::vector<Case> cases = {
        {"nothing loaded, nothing transferred", [] {}, SWUP_INSTALL_FAILED},
        {"a loaded package that fails its check",
         [&] {
             // A copy is damaged, because later cases install b and compare with it.
             Bytes bad = b;
             bad[3] ^= 1;
             root.write_bytes(PACKAGE, bad);
             ASSERT_EQ(read_cbr_image(PACKAGE), CBR_READ_OK);
         },
         SWUP_INSTALL_FAILED},
        {"a received package, by the transferred size",
         [&] {
             NVM_paramSetValue(UI_NODE_ID, 2);
             ASSERT_TRUE(SWUP_uiImageBlockWrite(b.data(), {SWUP_IMAGE_MENU, 0}, static_cast<std::uint32_t>(b.size())));
             FT_imageSizeSet(SWUP_IMAGE_MENU, static_cast<std::uint32_t>(b.size()));
         },
         SWUP_INSTALL_DONE},
        {"a transferred size past the buffer",
         [&] {
             // No block is written; the size alone has to be refused, before bytes past the buffer
             // are used.
             NVM_paramSetValue(UI_NODE_ID, 2);
             FT_imageSizeSet(SWUP_IMAGE_MENU, CBR_BUFFER_SIZE + 1);
         },
         SWUP_INSTALL_FAILED},
        {"a menu file that cannot be created",
         [&] {
             root.write_bytes(PACKAGE, b);
             ASSERT_EQ(read_cbr_image(PACKAGE), CBR_READ_OK);
             // Turns the menu path into a folder with something in it, so no file can be opened
             // there. The package is sound, hence a result of its own.
             root.mkdir(std::string(PLIB_MENU_PATH) + "/in_the_way");
         },
         SWUP_INSTALL_NO_FILE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the case before left: package, transferred size, node and menu file. A node
        // of 2 would otherwise carry over into the next case.
        swup_menu_package_reset();
        FT_imageSizeSet(SWUP_IMAGE_MENU, 0);
        NVM_paramSetValue(UI_NODE_ID, 0);
        root.remove(PLIB_MENU_PATH);
        c.setup();
        EXPECT_EQ(write_cbr_image(), c.result);
        if (c.result == SWUP_INSTALL_DONE) {
            EXPECT_EQ(root.read_bytes(PLIB_MENU_PATH), b);
        }
    }
}

// ---------------------------------------------------------------------------
// Menu names

class MenuNamesTest : public UpgradeTest {
protected:
    // write_cbr_name writes nothing without this folder, so it has to exist first.
    MenuNamesTest() { root.mkdir(MENU_NAMES_DIR); }
};

TEST_F(MenuNamesTest, LinesByOldFileAndMask)
{
    struct Case {
        const char* name;
        std::optional<std::string> old;
        const char* menu;
        std::uint8_t mask;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"no old file", std::nullopt, "NEW.cbr", 0x05,
         "NEW.cbr\nMENU.cbr\nNEW.cbr\nMENU.cbr\nMENU.cbr\nMENU.cbr\n"},
        {"an old file", "a\nb\nc\nd\ne\nf\n", "NEW.cbr", 0x22, "a\nNEW.cbr\nc\nd\ne\nNEW.cbr\n"},
        {"an old file of two lines", "a\nb", "?MENU.cbr", 0x10, "a\nb\nMENU.cbr\nMENU.cbr\n?MENU.cbr\nMENU.cbr\n"},
        {"an old file with more lines", "1\n2\n3\n4\n5\n6\n7\n8\n", "X.cbr", 0x01, "X.cbr\n2\n3\n4\n5\n6\n"},
        {"a name with a line break", std::nullopt, "A.cbr\nB", 0x3F, "A.cbr\nA.cbr\nA.cbr\nA.cbr\nA.cbr\nA.cbr\n"},
        {"an over-long old line is cut", std::string(600, 'x') + "\nb\n", "N", 0x3C,
         std::string(512, 'x') + "\nb\nN\nN\nN\nN\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        root.remove(MENU_NAMES_PATH);
        if (c.old)
            root.write(MENU_NAMES_PATH, *c.old);
        write_cbr_name(c.menu, c.mask);
        EXPECT_EQ(root.read(MENU_NAMES_PATH), c.expected);
        // The new content goes by way of the temporary path, and nothing may stay there.
        EXPECT_FALSE(root.exists(MENU_NAMES_TEMP_PATH));
    }
}

TEST_F(MenuNamesTest, NothingIsWrittenWithoutTheFolderOrWhenTheTemporaryFileCannotBeMade)
{
    root.remove(MENU_NAMES_DIR);
    write_cbr_name("NEW.cbr", 0x3F);
    EXPECT_FALSE(root.exists(MENU_NAMES_DIR));
    // access looks at the real working directory, not at the test's root.
    EXPECT_NE(::access("temp_menu_names", F_OK), 0) << "nothing in the working directory";

    root.mkdir(MENU_NAMES_DIR);
    root.write(MENU_NAMES_PATH, "a\nb\nc\nd\ne\nf\n");
    // A folder of this name keeps the temporary file from being made; the old names must then
    // survive unchanged.
    root.mkdir(std::string(MENU_NAMES_TEMP_PATH) + "/in_the_way");
    write_cbr_name("NEW.cbr", 0x3F);
    EXPECT_EQ(root.read(MENU_NAMES_PATH), "a\nb\nc\nd\ne\nf\n");
}

}  // namespace
