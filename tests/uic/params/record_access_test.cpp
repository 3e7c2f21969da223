/*
 * Exercises the accessors for product, lane, group, icon and VAT tuning records. The fixture
 * installs a sample library and loads it, so the tests start from a filled working copy,
 * gPLIBCBR_WkCpy. A product, lane or group setter that succeeds changes that copy in memory,
 * renews the record's seal and marks its parameter dirty; NVM_flushDirtyGroups then carries the
 * change to the file and clears the mark. Refused writes are proven by comparing the working bytes
 * before and after, and name changes also by the captured CAN frames.
 */
#include "library_fixture.h"

namespace {

class RecordAccess : public LibraryTest {
protected:
    RecordAccess()
    {
        install(library);
        EXPECT_EQ(NVM_loadAll(), 1);
    }

    // Products are 640 bytes each after a 352-byte head, so product 7 starts at 352 + 4480 = 4832.
    // The PAR file uses the same offsets.
    static std::uint8_t* product(std::size_t p) { return gPLIBCBR_WkCpy.chunk1 + 352 + 640 * p; }
    static std::string slot_text(std::size_t p, std::size_t s)
    {
        return std::string(reinterpret_cast<const char*>(product(p) + NAME + SLOT * s));
    }
    // Product p has parameter 385 + p, so these forty ids cover products 0 to 39.
    static bool any_product_dirty()
    {
        for (ParamId id = 385; id <= 424; ++id)
            if (NVM_paramIsDirty(id))
                return true;
        return false;
    }

    const Library library = Library::sample();
};

TEST_F(RecordAccess, ANumericFieldIsStoredLittleEndianSealedAndMarkedWithoutASend)
{
    CanCapture sent;
    EXPECT_EQ(NVM_productFieldSetValue(3, 7, 350), 2);
    // 350 is 0x015E, so the low byte 0x5E comes first.
    EXPECT_EQ(product(7)[588], 0x5E);
    EXPECT_EQ(product(7)[589], 0x01);
    EXPECT_TRUE(sealed(product(7), 640));
    EXPECT_TRUE(NVM_paramIsDirty(392));
    EXPECT_TRUE(sent.frames().empty());
    std::uint8_t out[2] = {};
    EXPECT_EQ(NVM_productFieldGet(3, 7, out, sizeof out), 2);
    EXPECT_EQ(out[0], 0x5E);
    EXPECT_EQ(out[1], 0x01);

    // A one-byte field, and the same value again: written and marked anyway.
    NVM_flushDirtyGroups();
    const std::uint8_t count = 42;
    EXPECT_EQ(NVM_productFieldSet(14, 7, &count, 1), 1);
    EXPECT_EQ(product(7)[FILTER_COUNT], 42);
    EXPECT_EQ(NVM_productFieldGetValue(14, 7), 42);
    // The flush clears the mark, so the mark seen below can only come from storing the same value
    // again.
    NVM_flushDirtyGroups();
    EXPECT_EQ(NVM_productFieldSet(14, 7, &count, 1), 1);
    EXPECT_TRUE(NVM_paramIsDirty(392));
    NVM_flushDirtyGroups();
    const Bytes par = file(PAR);
    EXPECT_EQ(Bytes(par.begin() + 352 + 640 * 7, par.begin() + 352 + 640 * 8), working_product(7));
}

TEST_F(RecordAccess, FieldIdsAndSizesThatNameNothingCopyNothing)
{
    const Bytes before = working_all();
    const std::uint16_t v = 99;
    std::uint8_t bytes[2] = {99, 0};
    // Ids 11, 12 and 15 are refused, as are product 40 (one past the last), one byte for the
    // two-byte field 3, a null source, and a number for the name field 0.
    EXPECT_EQ(NVM_productFieldSet(11, 1, bytes, 2), 0);
    EXPECT_EQ(NVM_productFieldSet(12, 1, bytes, 2), 0);
    EXPECT_EQ(NVM_productFieldSet(15, 1, bytes, 2), 0);
    EXPECT_EQ(NVM_productFieldSet(3, 40, bytes, 2), 0);
    EXPECT_EQ(NVM_productFieldSet(3, 1, bytes, 1), 0);
    EXPECT_EQ(NVM_productFieldSet(3, 1, nullptr, 2), 0);
    EXPECT_EQ(NVM_productFieldSetValue(0, 1, v), 0);
    EXPECT_EQ(working_all(), before);
    EXPECT_FALSE(any_product_dirty());

    std::uint8_t out[2] = {7, 7};
    EXPECT_EQ(NVM_productFieldGet(11, 1, out, 2), 0);
    EXPECT_EQ(NVM_productFieldGet(3, 1, out, 1), 0);
    EXPECT_EQ(out[0], 7);
    EXPECT_EQ(NVM_productFieldGet(4, 1, out, 1), 1);
    EXPECT_EQ(out[0], 0);
    // A product above 39 reads product 39.
    product(39)[FILTER_COUNT] = 77;
    // Reading pulls 200 back to 39, while a write to product 40 is refused above.
    EXPECT_EQ(NVM_productFieldGetValue(14, 200), 77);
}

// Products whose name was sent (twelve frames each), in order.
std::vector<std::uint8_t> names_sent(const CanCapture& sent)
{
    std::vector<std::uint8_t> out;
    // Counting just the frame whose byte 2 is zero gives one entry per name instead of twelve;
    // byte 1 holds the product.
    for (const CanMsg& m : sent.frames(0x18D))
        if (m.data[2] == 0)
            out.push_back(m.data[1]);
    return out;
}

TEST_F(RecordAccess, ANameFillsEverySlotAndIsSentOnce)
{
    CanCapture sent;
    EXPECT_EQ(NVM_productFieldSet(0, 2, "WINGS", 6), 5);
    for (std::size_t s = 0; s < 10; ++s)
        EXPECT_EQ(slot_text(2, s), "WINGS") << s;
    EXPECT_TRUE(sealed(product(2), 640));
    EXPECT_TRUE(NVM_paramIsDirty(387));
    EXPECT_EQ(names_sent(sent), std::vector<std::uint8_t>{2});
    EXPECT_EQ(sent.frames(0x18D).size(), 12u);

    // The name ends at the caller's size when no NUL comes first.
    const char buffer[9] = {'C', 'H', 'I', 'C', 'K', 'E', 'N', 'S', '!'};
    EXPECT_EQ(NVM_productFieldSet(0, 2, buffer, sizeof buffer), 9);
    EXPECT_EQ(slot_text(2, 9), "CHICKENS!");
    // UTF-8 names are taken whole.
    EXPECT_EQ(NVM_productFieldSet(0, 2, "PAT\xC3\x89", 7), 5);
    EXPECT_EQ(slot_text(2, 3), "PAT\xC3\x89");
}

TEST_F(RecordAccess, AnEmptyNameEmptiesTheSlotsAndIsMarkedAndSentWhenItChangedOne)
{
    // A product not in the menu, so the save keeps it as it is.
    EXPECT_EQ(NVM_productFieldSet(0, 20, "OLD", 4), 3);
    NVM_flushDirtyGroups();
    CanCapture sent;
    // The result is the new length, so 0 here does not mean refused; the mark and the frames tell
    // the two apart.
    EXPECT_EQ(NVM_productFieldSet(0, 20, "", 1), 0);
    for (std::size_t s = 0; s < 10; ++s)
        EXPECT_EQ(product(20)[NAME + SLOT * s], 0) << s;
    EXPECT_TRUE(sealed(product(20), 640));
    EXPECT_TRUE(NVM_paramIsDirty(405));
    EXPECT_EQ(names_sent(sent), std::vector<std::uint8_t>{20});
    NVM_flushDirtyGroups();
    EXPECT_EQ(file(PAR)[352 + 640 * 20 + NAME], 0);

    // Already empty: nothing to keep or send.
    EXPECT_EQ(NVM_productFieldSet(0, 20, "", 1), 0);
    // Unlike the one-byte field above, which is marked even for an equal value, emptying an empty
    // name leaves no mark, and the list still holds the single earlier send.
    EXPECT_FALSE(NVM_paramIsDirty(405));
    EXPECT_EQ(names_sent(sent), std::vector<std::uint8_t>{20});
}

TEST_F(RecordAccess, MalformedAndOverlongNamesAreRefused)
{
    const std::string long_name(58, 'N');
    const std::string longest(57, 'N');
    CanCapture sent;
    const Bytes before = working_all();
    EXPECT_EQ(NVM_productFieldSet(0, 1, long_name.c_str(), long_name.size() + 1), 0);
    // C0 80 is an overlong form of NUL, which UTF-8 forbids; E2 82 on the next line opens a
    // three-byte character and stops after two.
    EXPECT_EQ(NVM_productFieldSet(0, 1, "BAD\xC0\x80", 6), 0);
    EXPECT_EQ(NVM_productFieldSet(0, 1, "CUT\xE2\x82", 6), 0);
    EXPECT_EQ(working_all(), before);
    EXPECT_FALSE(any_product_dirty());
    EXPECT_TRUE(sent.frames().empty());

    EXPECT_EQ(NVM_productFieldSet(0, 1, longest.c_str(), longest.size() + 1), 57);
    EXPECT_EQ(slot_text(1, 5), longest);
    EXPECT_EQ(NVM_productFieldSet(0, 40, "X", 2), 0);
}

TEST_F(RecordAccess, TheNameGetterGivesTheSlotOfTheLanguageOrTheFirst)
{
    NVM_productFieldSet(0, 6, "FISH", 5);
    std::memcpy(product(6) + NAME + SLOT * 3, "POISSON", 8);
    const char* name = nullptr;
    // For the name field the getter hands out a pointer, so the size to pass is that of the
    // pointer and not of the text.
    EXPECT_EQ(NVM_productFieldGet(0, 6, &name, sizeof name), static_cast<int>(sizeof name));
    EXPECT_STREQ(name, "FISH");

    NVM_paramSetValue(CURRENT_LANGUAGE, 3);
    EXPECT_EQ(NVM_languageIndexGet(), 3);
    NVM_productFieldGet(0, 6, &name, sizeof name);
    EXPECT_STREQ(name, "POISSON");
    EXPECT_EQ(name, reinterpret_cast<const char*>(product(6) + NAME + SLOT * 3));

    gMenuProduct_SetFirstLanguageName();
    NVM_productFieldGet(0, 6, &name, sizeof name);
    EXPECT_STREQ(name, "FISH");
    // Cleared before the next check, which also expects FISH and would otherwise pass because of
    // this setting alone.
    gMenuProduct_ClearFirstLanguageName();

    NVM_paramSetValue(CURRENT_LANGUAGE, 10);
    EXPECT_EQ(NVM_languageIndexGet(), 0);
    NVM_productFieldGet(0, 6, &name, sizeof name);
    EXPECT_STREQ(name, "FISH");
    EXPECT_EQ(NVM_productFieldGet(0, 6, &name, sizeof name - 1), 0);
}

TEST_F(RecordAccess, LaneProductsAreStoredPlusOneWithinTheirBounds)
{
    NVM_laneProductSet(191, 39);
    // Two bytes precede the 192 lanes: lane 191 sits at byte 193, the last of 194, and product 39
    // is stored as 40.
    EXPECT_EQ(gPLIBCBR_WkCpy.lanes[2 + 191], 40);
    EXPECT_EQ(NVM_laneProductGet(191), 39);
    EXPECT_TRUE(sealed(gPLIBCBR_WkCpy.lanes, 194));
    EXPECT_TRUE(NVM_paramIsDirty(428));
    NVM_flushDirtyGroups();

    const Bytes before = working_lanes();
    NVM_laneProductSet(192, 0);
    NVM_laneProductSet(0, 40);
    EXPECT_EQ(working_lanes(), before);
    EXPECT_FALSE(NVM_paramIsDirty(428));

    // Written directly, because the setter cannot produce 0 or 41. Stored 0 and 1 both read as
    // product 0, and 41 comes back as 41 without the subtraction.
    gPLIBCBR_WkCpy.lanes[2 + 10] = 0;
    gPLIBCBR_WkCpy.lanes[2 + 11] = 1;
    gPLIBCBR_WkCpy.lanes[2 + 12] = 41;
    EXPECT_EQ(NVM_laneProductGet(10), 0);
    EXPECT_EQ(NVM_laneProductGet(11), 0);
    EXPECT_EQ(NVM_laneProductGet(12), 41);
    EXPECT_EQ(NVM_laneProductGet(192), 0);
}

TEST_F(RecordAccess, GroupFieldsAreReadAndWrittenWithinTheirBounds)
{
    std::uint8_t count = 0;
    NVM_groupFieldGet(1, 0, &count, 0);
    EXPECT_EQ(count, 2);
    std::uint8_t on_off[8] = {};
    NVM_groupFieldGet(2, 0, on_off, 0);
    EXPECT_EQ(Bytes(on_off, on_off + 8), (Bytes{1, 1, 0, 0, 0, 0, 0, 0}));
    const char* name = nullptr;
    NVM_groupFieldGet(0, 0, &name, 0);
    EXPECT_STREQ(name, "ALL RECIPES");

    NVM_groupFieldSet(0, 7, "A NAME LONGER THAN TWENTY-SEVEN BYTES", 9);
    NVM_groupFieldGet(0, 7, &name, 9);
    EXPECT_STREQ(name, "A NAME LONGER THAN TWENTY-S");
    // The last argument picks one of ten blocks of 224 bytes, the second one of eight names of 28
    // bytes: 11 + 2016 + 196 = 2223. Twenty-seven characters and the NUL fill a slot.
    EXPECT_EQ(name, reinterpret_cast<const char*>(gPLIBCBR_WkCpy.groups + 11 + 9 * 224 + 7 * 28));
    const std::uint8_t three = 3;
    NVM_groupFieldSet(1, 0, &three, 0);
    EXPECT_EQ(PLIB_numGroupsGet(), 3);
    EXPECT_TRUE(sealed(gPLIBCBR_WkCpy.groups, 2292));
    EXPECT_TRUE(NVM_paramIsDirty(427));

    NVM_flushDirtyGroups();
    const Bytes before = working_groups();
    NVM_groupFieldSet(0, 8, "X", 0);
    NVM_groupFieldSet(0, 0, "X", 10);
    EXPECT_EQ(working_groups(), before);
    EXPECT_FALSE(NVM_paramIsDirty(427));
    name = nullptr;
    NVM_groupFieldGet(0, 8, &name, 0);
    NVM_groupFieldGet(0, 0, &name, 10);
    EXPECT_EQ(name, nullptr);
}

TEST_F(RecordAccess, IconsAreFoundByIndexOrFallBackOnTheFirst)
{
    const std::uint8_t* icons = gPLIBCBR_WkCpy.icons;
    EXPECT_EQ(PLIB_numIconsGet(), 3);
    // Each icon takes 9818 bytes, two of them ahead of the 9816 data bytes, so the data of icon 2
    // starts at 19638.
    EXPECT_EQ(PLIB_iconDataGet(2), icons + 9818 * 2 + 2);
    EXPECT_EQ(PLIB_iconDataGet(3), icons + 2);
    EXPECT_EQ(PLIB_productIconDataGet(5), icons + 9818 * 2 + 2);  // image index 5 % 3
    product(5)[IMAGE_INDEX] = 3;
    EXPECT_EQ(PLIB_productIconDataGet(5), icons + 2);
    EXPECT_EQ(PLIB_productIconDataGet(40), icons + 2);
    EXPECT_EQ(Bytes(PLIB_iconDataGet(1), PLIB_iconDataGet(1) + 9816),
              Bytes(library.icons[1].begin() + 2, library.icons[1].end()));
}

TEST_F(RecordAccess, AVatTuningRecordAboveThreeIsRefused)
{
    // The tuning id comes from a parameter the gateway can write.
    NVM_paramSetValue(VAT_TUNING_ID, 5);
    const std::uint32_t record = gAR_Base_GetVATTuningId();
    EXPECT_EQ(record, 5u);
    std::uint8_t out[2] = {0xAA, 0xAA};
    EXPECT_EQ(NVM_vatLibFieldGet(8, record, out), 8);
    // The refused read still returns 8; the untouched 0xAA is what shows that nothing was copied.
    EXPECT_EQ(out[0], 0xAA);
    // Records 0 to 3 have parameters 284 to 287. Comparing the last one would expose a write that
    // was pulled back to record 3 instead of refused.
    const Bytes before = param(284 + 3);
    const std::uint8_t in[2] = {1, 2};
    NVM_vatLibFieldSet(8, record, in);
    for (ParamId id = 284; id <= 287; ++id)
        EXPECT_FALSE(NVM_paramIsDirty(id)) << id;
    EXPECT_EQ(param(284 + 3), before);
    EXPECT_EQ(NVM_vatLibFieldGetValue(8, 0xFFFFFFFFu), 0);
}

}  // namespace
