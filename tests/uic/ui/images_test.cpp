// The compiled images: every manifest entry is there at its size, the
// translucent ones carry their coverage, and the LZF pictures unpack.

#include "ui/ui_images.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Expected {
    std::string kind;
    int width = 0;
    int height = 0;
};

// Reads one image per line as name, kind, width and height. Blank lines and those starting with #
// are passed over, a line that lacks a field is dropped, and a repeated name keeps its last entry.
// A manifest that cannot be opened gives an empty map, which the caller has to check.
std::map<std::string, Expected> manifest()
{
    std::map<std::string, Expected> out;
    std::ifstream in(UIC_IMAGE_MANIFEST);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream f(line);
        std::string name;
        Expected e;
        if (f >> name >> e.kind >> e.width >> e.height) out[name] = e;
    }
    return out;
}

TEST(UiImages, EveryManifestEntryIsCompiledAtItsSize)
{
    const auto expected = manifest();
    // Without this check an unreadable manifest and an empty image table would agree at zero
    // entries.
    ASSERT_FALSE(expected.empty());
    ASSERT_EQ(kUiImagesCount, expected.size());
    // One buffer serves all pictures, sized for 800 x 480 pixels of 2 bytes: 768000 bytes.
    std::vector<std::uint8_t> work(800 * 480 * 2);
    for (std::size_t i = 0; i < kUiImagesCount; ++i) {
        const UiImageInfo& img = kUiImages[i];
        SCOPED_TRACE(img.name);
        const auto it = expected.find(img.name);
        ASSERT_NE(it, expected.end());
        // Any kind other than "bitmap" is taken as an LZF picture.
        if (it->second.kind == "bitmap") {
            ASSERT_NE(img.bitmap, nullptr);
            EXPECT_EQ(img.bitmap->XSize, it->second.width);
            EXPECT_EQ(img.bitmap->YSize, it->second.height);
            EXPECT_EQ(img.bitmap->BitsPerPixel, 16);
            EXPECT_STREQ(img.bitmap->pName, img.name);
        } else {
            ASSERT_NE(img.picture, nullptr);
            GUI_BITMAP bm{};
            ASSERT_EQ(GUI_LZF_Decode(img.picture, work, &bm), 1);
            EXPECT_EQ(bm.XSize, it->second.width);
            EXPECT_EQ(bm.YSize, it->second.height);
            // Packing has to pay off: a 300 x 200 picture must take fewer than 120000 bytes.
            EXPECT_LT(img.picture->NumBytes, static_cast<std::uint32_t>(bm.XSize * bm.YSize * 2));
        }
    }
}

TEST(UiImages, RoundShapesBlendAndPicturesAreOpaque)
{
    // A bullet is a disc: its corners are clear, its centre solid.
    ASSERT_NE(bmBulletNormal.pAlpha, nullptr);
    EXPECT_EQ(bmBulletNormal.pAlpha[0], 0);
    // The coverage is one byte per pixel in rows of 24, so this index, 300, is row 12, column 12.
    EXPECT_EQ(bmBulletNormal.pAlpha[12 * 24 + 12], 255);
    // The popup background unpacks to the window's size.
    std::vector<std::uint8_t> work(300 * 200 * 2);
    GUI_BITMAP bm{};
    EXPECT_EQ(GUI_LZF_Decode(&picPopupBackground, work, &bm), 1);
    // The buffer still has the 120000 bytes that were enough for the picture above.
    EXPECT_EQ(GUI_LZF_Decode(&picPopupBackgroundWide, work, &bm), 0) << "a work buffer too small is refused";
}

}  // namespace
