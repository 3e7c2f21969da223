/*
 * Builds a whole product library in memory and compares the stored files and the program's working
 * copy with it. A library has four parts: a first block with header and products, the icons, the
 * lanes and the groups. They are divided into chunks whose first two bytes hold a CRC, so a test
 * that edits a sample must seal it again before installing it, unless it wants a bad CRC. The same
 * parts are then joined as a parameter file, an image file or one combined file.
 */
#pragma once
// Product libraries built byte by byte at the offsets of the stored layout,
// and a fixture that installs them as files.

#include "params_fixture.h"

#include "params/product_library.h"
#include "params/record_access.h"
#include "screens/cook/recipes/menu_product.h"
#include "testkit/can_capture.h"
#include "testkit/trace_capture.h"
#include "ui/app_flags.h"
#include "upgrade/image_integrity.h"

#include <cstring>
#include <string>

inline constexpr const char* PAR = "/opt/KT2600/PAR";
inline constexpr const char* PAR_B = "/opt/KT2600/PAR_B";
inline constexpr const char* IMG = "/opt/KT2600/IMG";
inline constexpr const char* IMG_B = "/opt/KT2600/IMG_B";
inline constexpr const char* MENU = "/opt/KT2600/MENU.cbr";
inline constexpr const char* D_MENU = "/opt/KT2600/D_MENU.cbr";
inline constexpr const char* D_MENU_B = "/opt/KT2600/D_MENU_B.cbr";

// Offsets within a product record.
inline constexpr std::size_t NAME = 3;
// Width of one name slot. Ten slots from offset 3 end at 3 + 10 * 58 = 583, just before HLD_TIME.
inline constexpr std::size_t SLOT = 58;
inline constexpr std::size_t HLD_TIME = 584;
inline constexpr std::size_t COOK_TIME = 586;
inline constexpr std::size_t COOK_TEMP = 588;
inline constexpr std::size_t IMAGE_INDEX = 597;
inline constexpr std::size_t VALID = 598;
inline constexpr std::size_t FILTER_COUNT = 602;

// The CRC covers everything after its own two bytes, so sealing must be the last change to a
// chunk. A size below 2 would wrap round.
inline void seal(std::uint8_t* chunk, std::size_t size) { put_le16(chunk, crc16_compute(chunk + 2, size - 2)); }
inline bool sealed(const std::uint8_t* chunk, std::size_t size)
{
    return get_le16(chunk) == crc16_compute(chunk + 2, size - 2);
}

struct Library {
    // 25952 is 336 + 16 for the two header chunks plus 40 products of 640 bytes.
    Bytes chunk1 = Bytes(25952);
    std::vector<Bytes> icons;
    // Two CRC bytes and 192 lane positions.
    Bytes lanes = Bytes(194);
    Bytes groups = Bytes(2292);

    // Products start behind the header chunks, at 336 + 16 = 352. The index is not checked and
    // must stay below 40.
    std::uint8_t* product(std::size_t p) { return &chunk1[352 + 640 * p]; }
    const std::uint8_t* product(std::size_t p) const { return &chunk1[352 + 640 * p]; }
    std::uint8_t* slot(std::size_t p, std::size_t s) { return product(p) + NAME + SLOT * s; }

    void name(std::size_t p, const std::string& text)
    {
        // All ten slots get the same text. It is copied at its full length, so it must not exceed
        // 58 bytes, or 57 to keep a closing zero.
        for (std::size_t s = 0; s < 10; ++s) {
            std::memset(slot(p, s), 0, SLOT);
            std::memcpy(slot(p, s), text.data(), text.size());
        }
    }

    // Every chunk's CRC right again (icons only up to numIcons).
    Library& seal_all()
    {
        seal(&chunk1[0], 336);
        seal(&chunk1[336], 16);
        // Unused products are sealed as well, so that all 40 records have a matching CRC.
        for (std::size_t p = 0; p < 40; ++p)
            seal(product(p), 640);
        for (Bytes& icon : icons)
            seal(icon.data(), icon.size());
        seal(lanes.data(), lanes.size());
        seal(groups.data(), groups.size());
        return *this;
    }

    // Products 0..`products`-1 exist (cook temperature `temp`), the lanes
    // cycle through them, two groups are on; every chunk sealed.
    static Library sample(std::size_t icon_count = 3, std::uint16_t temp = 350, std::size_t products = 10)
    {
        Library l;
        put_le16(&l.chunk1[2], 1);  // revision
        l.chunk1[338] = static_cast<std::uint8_t>(icon_count);
        l.chunk1[340] = 2;  // two languages
        for (std::size_t i = 0; i < icon_count; ++i) {
            Bytes icon(9818);
            // The pattern depends on the icon number and the temperature, so icons differ within a
            // sample and usually between samples. For icon 1 at 350, byte 2 is 14 + 13 + 350 =
            // 377, stored as 121.
            for (std::size_t k = 2; k < icon.size(); ++k)
                icon[k] = static_cast<std::uint8_t>(k * 7 + i * 13 + temp);
            l.icons.push_back(icon);
        }
        for (std::size_t p = 0; p < products; ++p) {
            std::uint8_t* r = l.product(p);
            r[2] = static_cast<std::uint8_t>(p);
            l.name(p, "FRIES " + std::to_string(p));
            put_le16(r + HLD_TIME, 600);
            put_le16(r + COOK_TIME, static_cast<std::uint16_t>(180 + p));
            put_le16(r + COOK_TEMP, temp);
            // Products share the icons in turn; the check for zero avoids a division by zero.
            r[IMAGE_INDEX] = static_cast<std::uint8_t>(icon_count == 0 ? 0 : p % icon_count);
            r[VALID] = 1;
            r[FILTER_COUNT] = 5;
        }
        // Lanes hold the product number plus one. With ten products, position 9 holds 10 and
        // position 10 holds 1 again; without products every lane is 0.
        for (std::size_t pos = 0; pos < 192; ++pos)
            l.lanes[2 + pos] = static_cast<std::uint8_t>(products == 0 ? 0 : pos % products + 1);
        l.groups[2] = 2;
        l.groups[3] = 1;
        l.groups[4] = 1;
        // The 11 characters are copied without a closing zero, which the zero-filled buffer
        // already supplies.
        std::memcpy(&l.groups[11], "ALL RECIPES", 11);
        return l.seal_all();
    }

    Bytes par() const
    {
        // 25952 + 194 + 2292 = 28438 bytes, whatever the number of icons.
        Bytes b = chunk1;
        b.insert(b.end(), lanes.begin(), lanes.end());
        b.insert(b.end(), groups.begin(), groups.end());
        return b;
    }
    Bytes img() const
    {
        Bytes b;
        for (const Bytes& icon : icons)
            b.insert(b.end(), icon.begin(), icon.end());
        return b;
    }
    Bytes cbr() const
    {
        // The icons sit between the products and the lanes, so the lanes move with the icon count:
        // with three icons they start at 25952 + 3 * 9818 = 55406.
        Bytes b = chunk1;
        const Bytes i = img();
        b.insert(b.end(), i.begin(), i.end());
        b.insert(b.end(), lanes.begin(), lanes.end());
        b.insert(b.end(), groups.begin(), groups.end());
        return b;
    }
};

// The working copy as the library parts it compares with.
inline Bytes working_chunk1() { return Bytes(gPLIBCBR_WkCpy.chunk1, gPLIBCBR_WkCpy.chunk1 + 25952); }
inline Bytes working_lanes() { return Bytes(gPLIBCBR_WkCpy.lanes, gPLIBCBR_WkCpy.lanes + 194); }
inline Bytes working_groups() { return Bytes(gPLIBCBR_WkCpy.groups, gPLIBCBR_WkCpy.groups + 2292); }
inline Bytes working_icons(std::size_t count)
{
    return Bytes(gPLIBCBR_WkCpy.icons, gPLIBCBR_WkCpy.icons + 9818 * count);
}
inline Bytes working_product(std::size_t p)
{
    return Bytes(gPLIBCBR_WkCpy.chunk1 + 352 + 640 * p, gPLIBCBR_WkCpy.chunk1 + 352 + 640 * (p + 1));
}
inline Bytes working_all()
{
    // Takes the raw bytes of the whole structure, including icon space beyond the count in use, so
    // that a comparison before and after shows any change.
    const auto* w = reinterpret_cast<const std::uint8_t*>(&gPLIBCBR_WkCpy);
    return Bytes(w, w + sizeof gPLIBCBR_WkCpy);
}

// The menu-loaded flag and the first language name outlive a single test, so they are cleared
// before each one; the flag is cleared again at the end.
class LibraryTest : public ParamsTest {
protected:
    LibraryTest()
    {
        GUI_App_SetMenuLoaded(0);
        gMenuProduct_ClearFirstLanguageName();
    }
    ~LibraryTest() override { GUI_App_SetMenuLoaded(0); }

    void install(const Library& l) const
    {
        root.write_bytes(PAR, l.par());
        root.write_bytes(PAR_B, l.par());
        root.write_bytes(IMG, l.img());
        root.write_bytes(IMG_B, l.img());
    }

    // The working copy holds the library.
    void expect_holds(const Library& l) const
    {
        EXPECT_EQ(working_chunk1(), l.chunk1);
        EXPECT_EQ(working_icons(l.icons.size()), l.img());
        EXPECT_EQ(working_lanes(), l.lanes);
        EXPECT_EQ(working_groups(), l.groups);
    }

    // PAR, PAR_B, IMG and IMG_B hold the library.
    void expect_files(const Library& l) const
    {
        EXPECT_EQ(file(PAR), l.par());
        EXPECT_EQ(file(PAR_B), l.par());
        EXPECT_EQ(file(IMG), l.img());
        EXPECT_EQ(file(IMG_B), l.img());
    }

    // Flipping bits with a non-zero mask is sure to change the byte, and a second call restores
    // it. Only the named copy is touched, and an offset past the end throws.
    void corrupt(const char* path, std::size_t offset) const
    {
        Bytes b = file(path);
        b.at(offset) ^= 0x5A;
        root.write_bytes(path, b);
    }
};
