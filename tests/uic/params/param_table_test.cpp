/*
 * Tests the parameter table: its sizes and factory values, reading and writing by id, and the
 * index map through which remote configuration reaches single bytes. A write copies the value into
 * its block; if the bytes of a persistent parameter changed, it marks the id dirty and wakes the
 * settings writer. The notify variants also send a CAN message with the new and old value. The
 * configuration path ends in the same parameters but sets no dirty flag, because its changes are
 * stored by the full save.
 */
#include "params_fixture.h"

#include "params/factory_defaults.h"
#include "params/nvm_tasks.h"
#include "platform/tasks.h"
#include "testkit/can_capture.h"
#include "testkit/trace_capture.h"

#include <cstring>

namespace {

using ParamTable = ParamsTest;

TEST(ParamCatalogue, GroupBlocksHaveTheirSizesAndNamedIdsTheirNumbers)
{
    // These sizes are part of the stored layout: the model block's 1684 and the record sizes
    // reappear as file and EEPROM lengths.
    EXPECT_EQ(store_size(Store::Sett), 28);
    EXPECT_EQ(store_size(Store::Hdr), 88);
    EXPECT_EQ(store_size(Store::SysSett), 312);
    EXPECT_EQ(store_size(Store::SysP), 144);
    EXPECT_EQ(store_size(Store::Cln), 44);
    EXPECT_EQ(store_size(Store::Oil), 36);
    EXPECT_EQ(store_size(Store::Kt2600), 1684);
    EXPECT_EQ(store_size(Store::CwRecord), 152);
    EXPECT_EQ(store_size(Store::VatLib), 248);
    EXPECT_EQ(store_size(Store::Statistics), 744);
    EXPECT_EQ(store_size(Store::Commission), 28);

    struct Case {
        ParamId id;
        std::uint16_t length;
    };
    for (const Case& c : {Case{SYS_ERROR_FLAGS, 8}, Case{LOCALE_TYPE, 1}, Case{BRIGHTNESS, 1}, Case{427, 2240},
                          Case{VAT_LIB_SIZE, 2}, Case{FILTER_OFF_TIME_TABLE, 96}, Case{CW_RECORD_BACKUP, 152},
                          Case{449, 36}, Case{754, 26}, Case{755, 28}, Case{756, 1}, Case{385, 640}, Case{428, 194}})
        EXPECT_EQ(NVM_paramLength(c.id), c.length) << c.id;
    // 757 has no entry, which shows as length 0. The tests below use it as the unknown id.
    EXPECT_EQ(NVM_paramLength(757), 0);
}

TEST(ParamCatalogue, FactoryImagesHoldTheDefaultColumn)
{
    const auto sys = factory_image(Store::SysSett);
    // PARAM_LAYOUT gives the place of a parameter inside its block, so a default can be checked in
    // the factory image without loading anything.
    EXPECT_EQ(get_le16(&sys[PARAM_LAYOUT[54].offset]), 2000);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&sys[PARAM_LAYOUT[99].offset])), "2083");
    // A code field is 15 bytes long, and its last byte must be zero so that the text ends inside
    // the field.
    EXPECT_EQ(sys[PARAM_LAYOUT[99].offset + 14], 0);
    EXPECT_EQ(get_le16(&sys[PARAM_LAYOUT[OIL_DRAGOUT_FLOW].offset]), 2211);

    const auto model = factory_image(Store::Kt2600);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&model[PARAM_LAYOUT[485].offset])), "OC01V01");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&model[PARAM_LAYOUT[508].offset])), "OC24V01");
    EXPECT_EQ(model[PARAM_LAYOUT[449].offset + 4], 3);
    EXPECT_EQ(model[PARAM_LAYOUT[479].offset + 5], 3);
    EXPECT_EQ(model[PARAM_LAYOUT[CW_RECORD_BACKUP].offset + 148], 12);
    EXPECT_EQ(get_le16(&model[PARAM_LAYOUT[619].offset]), 180);

    const auto cln = factory_image(Store::Cln);
    const Bytes times(cln.begin() + 20, cln.begin() + 30);
    // Five 16-bit values, low byte first: 0x012C = 300, then 0, 8, 30 and 120.
    EXPECT_EQ(times, (Bytes{0x2C, 0x01, 0, 0, 8, 0, 30, 0, 120, 0}));

    const auto cw = factory_image(Store::CwRecord);
    EXPECT_EQ(get_le16(&cw[32]), 11);
    EXPECT_EQ(get_le16(&cw[36]), 14);
    EXPECT_EQ(get_le16(&cw[64]), 11);
    EXPECT_EQ(get_le16(&cw[96]), 11);
    EXPECT_EQ(get_le16(&cw[40]), 0);

    // After 8 leading bytes come four records of 60 bytes, 8 + 4 * 60 = 248. Record 1 therefore
    // starts at 68 and record 2 at 128.
    const auto vatlib = factory_image(Store::VatLib);
    // Record 2: number 3, name, energy type 1, field 9 = 180, field 24 = 15.
    EXPECT_EQ(vatlib[128], 3);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&vatlib[129])), "KT2600");
    EXPECT_EQ(get_le16(&vatlib[128 + 18]), 1);
    EXPECT_EQ(get_le16(&vatlib[128 + 32]), 180);
    EXPECT_EQ(get_le16(&vatlib[128 + 54]), 15);
    EXPECT_EQ(get_le16(&vatlib[68 + 54]), 8);
}

TEST_F(ParamTable, SetMarksPersistentIdsDirtyOnlyWhenTheValueChanges)
{
    // A fresh block holds 0 here, so writing 0 is no change: the result is 0 and no flag is set.
    EXPECT_EQ(NVM_paramSetValue(BRIGHTNESS, 0), 0);
    EXPECT_FALSE(NVM_paramIsDirty(BRIGHTNESS));
    EXPECT_EQ(NVM_paramSetValue(BRIGHTNESS, 80), 1);
    EXPECT_TRUE(NVM_paramIsDirty(BRIGHTNESS));

    // This thread stands in for the settings writer: a persistent change
    // sets its event flag 1, a run-time value does not.
    tasks().nvm_writer.store(os_tsk_self());
    // A wait with timeout 0 takes any flag that is already pending, so the next wait can report
    // only the write to 625.
    os_evt_wait(NVM_WRITER_FLUSH, 0, 0);
    const std::uint8_t stamp[7] = {1, 2, 3, 4, 5, 6, 7};
    EXPECT_EQ(NVM_paramSet(625, stamp), 1);
    EXPECT_TRUE(NVM_paramIsDirty(625));
    EXPECT_EQ(os_evt_wait(NVM_WRITER_FLUSH, 0, 0), OS_R_OK);
    EXPECT_EQ(NVM_paramSetValue(626, 9), 1);
    EXPECT_FALSE(NVM_paramIsDirty(626));
    EXPECT_EQ(os_evt_wait(NVM_WRITER_FLUSH, 0, 0), OS_R_TIMEOUT);
    // The same bytes again count as no change, so the writer is not woken a second time.
    EXPECT_EQ(NVM_paramSet(625, stamp), 0);
    EXPECT_EQ(os_evt_wait(NVM_WRITER_FLUSH, 0, 0), OS_R_TIMEOUT);
    // Unregisters this thread so that later writes no longer signal it.
    tasks().nvm_writer.store(OsTaskId::none);
    EXPECT_EQ(NVM_paramGetValue(626), 9u);
    EXPECT_EQ(NVM_paramSet(757, stamp), 0);

    std::uint8_t out[4] = {0xAA, 0xAA, 0xAA, 0xAA};
    // An unknown id returns 0 and leaves the caller's buffer as it was, which the 0xAA filling
    // makes visible.
    EXPECT_EQ(NVM_paramGet(757, out), 0);
    EXPECT_EQ(out[0], 0xAA);
}

TEST_F(ParamTable, ValuesAreStoredLittleEndianInTheirBlock)
{
    EXPECT_EQ(NVM_paramSetValue(54, 0x1234), 1);
    EXPECT_EQ(param(54), (Bytes{0x34, 0x12}));
    EXPECT_EQ(NVM_paramSetValue(VAT_TUNING_ID, 0x01020304), 1);
    EXPECT_EQ(param(VAT_TUNING_ID), (Bytes{4, 3, 2, 1}));
    std::array<std::uint8_t, 312> block{};
    store_copy(Store::SysSett, block);
    // Parameter 54 lies at offset 28 of this block, so the copy of the block shows the same two
    // bytes in the same order.
    EXPECT_EQ(block[28], 0x34);
    EXPECT_EQ(block[29], 0x12);
    // A text parameter is copied whole.
    const char code[15] = "1234";
    // All 15 bytes are compared, so the zeros behind the text must have been copied too.
    EXPECT_EQ(NVM_paramSet(68, code), 1);
    EXPECT_EQ(std::memcmp(param(68).data(), code, 15), 0);
    // Longer parameters have no numeric value.
    EXPECT_EQ(NVM_paramGetValue(68), 0u);
    EXPECT_EQ(NVM_paramSetValue(68, 1), 0);
}

TEST_F(ParamTable, NotifySendsOneSettingChangedMessageWithOldAndNewValue)
{
    CanCapture sent;
    using Bytes = std::vector<std::uint8_t>;
    // No CAN port is open here: the send's result is "not initialised".
    const std::int8_t v200 = static_cast<std::int8_t>(200);
    EXPECT_EQ(NVM_paramSetNotify8(DST_ON_OFF, &v200, 7), CAN_RESULT_NOT_INITED);
    ASSERT_EQ(sent.frames(0x652).size(), 1u);
    // Byte 1 is the number passed by the caller, bytes 2 and 3 the new value and 4 and 5 the old
    // one, high byte first. The 8-bit value is widened with its sign: 200 is held as -56 and goes
    // out as 0xFFC8.
    EXPECT_EQ(CanCapture::bytes(sent.frames(0x652)[0]), (Bytes{0, 7, 0xFF, 0xC8, 0, 0, 0, 0}));
    EXPECT_TRUE(NVM_paramIsDirty(DST_ON_OFF));

    sent.clear();
    // An unchanged value sends nothing and returns 0, the same result as a refused call.
    EXPECT_EQ(NVM_paramSetNotify8(DST_ON_OFF, &v200, 7), 0);
    EXPECT_TRUE(sent.frames().empty());

    const std::uint16_t temp = 350;
    EXPECT_NE(NVM_paramSetNotify16(ENERGY_SAVING_SETPONT_TEMP, &temp, 19), 0);
    const std::uint16_t temp2 = 360;
    EXPECT_NE(NVM_paramSetNotify16(ENERGY_SAVING_SETPONT_TEMP, &temp2, 19), 0);
    ASSERT_EQ(sent.frames(0x652).size(), 2u);
    // The second change goes from 350 to 360: new 0x0168, old 0x015E.
    EXPECT_EQ(CanCapture::bytes(sent.frames(0x652)[1]), (Bytes{0, 19, 0x01, 0x68, 0x01, 0x5E, 0, 0}));

    // A parameter of another length is refused: the caller's single byte is
    // never read as a longer value.
    sent.clear();
    EXPECT_EQ(NVM_paramSetNotify8(ENERGY_SAVING_SETPONT_TEMP, &v200, 19), 0);
    EXPECT_EQ(NVM_paramSetNotify16(DST_ON_OFF, &temp, 7), 0);
    EXPECT_TRUE(sent.frames().empty());
    EXPECT_EQ(NVM_paramSetNotify8(757, &v200, 1), 0);
}

TEST_F(ParamTable, ViewStateFollowsTheVatType)
{
    const std::uint8_t a = 5, b = 6, c = 7;
    // With a full vat only vat 1 has a view state. The write for vat 0 is dropped, which the left
    // value of 0 shows below.
    NVM_vatViewStateSet(0, &a);
    NVM_vatViewStateSet(1, &b);
    EXPECT_EQ(NVM_paramGetValue(VAT_VIEW_STATE_RIGHT), 6u);
    EXPECT_EQ(NVM_paramGetValue(VAT_VIEW_STATE_LEFT), 0u);

    NVM_paramSetValue(VAT_LIB_SIZE, 1);
    // The view-state functions go by the loaded vat type, so it is loaded again after the size
    // changes.
    gLaneConf_LoadVatType();
    NVM_vatViewStateSet(0, &a);
    // There is no vat 2: the write must change neither side, and the read below must leave the
    // 0xEE in place.
    NVM_vatViewStateSet(2, &c);
    EXPECT_EQ(NVM_paramGetValue(VAT_VIEW_STATE_LEFT), 5u);
    EXPECT_EQ(NVM_paramGetValue(VAT_VIEW_STATE_RIGHT), 6u);
    std::uint8_t out = 0xEE;
    NVM_vatViewStateGet(0, &out);
    EXPECT_EQ(out, 5);
    out = 0xEE;
    NVM_vatViewStateGet(2, &out);
    EXPECT_EQ(out, 0xEE);
    // The view state is a run-time value and is never queued for storage.
    EXPECT_FALSE(NVM_paramIsDirty(VAT_VIEW_STATE_LEFT));
}

TEST_F(ParamTable, ConfigurationIndicesAreCheckedAndMapped)
{
    // 1476 is the last index, so 1477 and 2000 are out of range. The other five lie inside the
    // range but must still be refused.
    for (std::uint16_t refused : {4, 99, 215, 390, 775, 1477, 2000})
        EXPECT_EQ(NVM_DB_configIndexValid(refused), 0) << refused;
    for (std::uint16_t valid : {0, 1, 2, 794, 1476})
        EXPECT_EQ(NVM_DB_configIndexValid(valid), 1) << valid;

    struct Case {
        std::uint16_t index;
        ParamId param;
        std::uint16_t offset;
        std::uint16_t length;
    };
    // Each index stands for some bytes of one parameter. Index 227 is the first 2-byte item of
    // parameter 274, and index 274 lies 47 items further on, at offset 47 * 2 = 94. For dates the
    // order can differ: index 1295 goes to byte 3 of 480 and index 1300 to byte 0.
    for (const Case& c : {Case{2, 10, 0, 11}, Case{27, 59, 0, 1}, Case{38, 82, 0, 1}, Case{44, 82, 6, 1},
                          Case{227, 274, 0, 2}, Case{274, 274, 94, 2}, Case{282, 284, 0, 1}, Case{283, 284, 1, 17},
                          Case{389, 287, 58, 2}, Case{405, 298, 2, 6}, Case{408, 300, 0, 1}, Case{413, 300, 6, 2},
                          Case{646, 374, 0, 1}, Case{656, 374, 16, 4}, Case{773, 381, 34, 2}, Case{794, 444, 0, 4},
                          Case{1294, 479, 34, 2}, Case{1295, 480, 3, 1}, Case{1300, 480, 0, 1},
                          Case{1434, 601, 0, 1}, Case{1474, 625, 4, 1}})
        EXPECT_TRUE(CONFIG_MAP[c.index].param == c.param && CONFIG_MAP[c.index].offset == c.offset &&
                    CONFIG_MAP[c.index].length == c.length)
            << c.index;
    // Indices 0 and 1 belong to no parameter of the table but still have a length, so length
    // checks work for them too.
    EXPECT_EQ(CONFIG_MAP[0].param, CONFIG_OUTSIDE);
    EXPECT_EQ(CONFIG_MAP[0].length, 2);
    EXPECT_EQ(CONFIG_MAP[1].length, 1);
}

TEST_F(ParamTable, ConfigurationDateBytesArriveInTheirOrder)
{
    // 82 and 625 byte by byte in stored order; 480 and 602 as day, month,
    // year, hour, minute, second, weekday.
    for (std::uint16_t i = 0; i < 7; ++i) {
        const std::uint8_t v = static_cast<std::uint8_t>(10 + i);
        EXPECT_EQ(NVM_DB_configSet(38 + i, &v, 1), 1);
        EXPECT_EQ(NVM_DB_configSet(1470 + i, &v, 1), 1);
        // These items are reordered on the way in: the day, 10, comes first but lands in byte 3;
        // the second, 15, comes sixth and lands in byte 0; the weekday, 16, stays last.
        EXPECT_EQ(NVM_DB_configSet(1295 + i, &v, 1), 1);
        EXPECT_EQ(NVM_DB_configSet(1435 + i, &v, 1), 1);
    }
    EXPECT_EQ(param(82), (Bytes{10, 11, 12, 13, 14, 15, 16}));
    EXPECT_EQ(param(625), (Bytes{10, 11, 12, 13, 14, 15, 16}));
    // Stored second, minute, hour, day, month, year, weekday.
    EXPECT_EQ(param(480), (Bytes{15, 14, 13, 10, 11, 12, 16}));
    EXPECT_EQ(param(OIL_CHANGE_DATE), (Bytes{15, 14, 13, 10, 11, 12, 16}));
    // Remote writes reach storage with the full save, not the writer.
    EXPECT_FALSE(NVM_paramIsDirty(82));
    EXPECT_FALSE(NVM_paramIsDirty(480));
}

TEST_F(ParamTable, ConfigurationItemsNeverReadPastTheirBytes)
{
    TraceCapture trace;
    // Index 224 is the 2-byte ENERGY_SAVING_SETPONT_TEMP.
    ASSERT_EQ(CONFIG_MAP[224].param, ENERGY_SAVING_SETPONT_TEMP);
    EXPECT_EQ(NVM_DB_configLengthCheck(224, 3), 0);
    EXPECT_TRUE(trace.contains("length = 3"));
    EXPECT_TRUE(trace.contains("NVM_DB_config[index].Length = 2"));
    const std::uint8_t three[3] = {1, 2, 3};
    // An item that is too long is refused as a whole, not cut to two bytes, so the value stays 0.
    EXPECT_EQ(NVM_DB_configSet(224, three, 3), 0);
    EXPECT_EQ(NVM_paramGetValue(ENERGY_SAVING_SETPONT_TEMP), 0u);

    EXPECT_EQ(NVM_DB_configLengthCheck(224, 2), 1);
    // With all bits set beforehand, the result 5 proves that the high byte was cleared and not
    // just left alone.
    NVM_paramSetValue(ENERGY_SAVING_SETPONT_TEMP, 0xFFFF);
    // A one-byte item is copied and the rest of the entry zeroed (a heap
    // buffer of exactly one byte: reading past it would be caught).
    std::vector<std::uint8_t> one{0x05};
    EXPECT_EQ(NVM_DB_configSet(224, one.data(), 1), 1);
    EXPECT_EQ(NVM_paramGetValue(ENERGY_SAVING_SETPONT_TEMP), 5u);

    // Checksum words stay out of reach.
    const std::uint8_t word[4] = {1, 2, 3, 4};
    EXPECT_EQ(NVM_DB_configSet(4, word, 4), 0);
    EXPECT_EQ(NVM_DB_configSet(1477, word, 1), 0);
    EXPECT_EQ(NVM_paramGetValue(36), 0u);

    // The two values outside the table.
    const std::uint8_t two[2] = {7, 8};
    EXPECT_EQ(NVM_DB_configSet(0, two, 2), 1);
    std::uint8_t back[2] = {};
    // The result is the number of bytes read. Index 0 has no parameter behind it, yet it gives
    // back what was written.
    EXPECT_EQ(NVM_DB_configGet(0, back, 2), 2);
    EXPECT_EQ(back[1], 8);
}

}  // namespace
