/*
 * Tests the factory values that a load or a reset puts in place, and how much of a stored model
 * file survives a change of layout. The tests plant, change or remove stored data, load or reset,
 * and then look at the files, at memory and at the dirty flags that decide what a later flush
 * writes. A default equal to the present value must leave no flag, so that the flush has nothing
 * to write.
 */
#include "params_fixture.h"

#include "params/factory_defaults.h"
#include "params/record_access.h"
#include "testkit/trace_capture.h"

namespace {

using FactoryDefaults = ParamsTest;

constexpr const char* MODEL_A = "/opt/KT2600/NVMKT2600A";
constexpr const char* MODEL_B = "/opt/KT2600/NVMKT2600B";

// A stored model file of another layout: `size` bytes, its version and size
// words, every byte from offset 12 a pattern, checksum right over its own
// length (or wrong when asked).
Bytes model_file(std::size_t size, std::uint32_t version, bool sound = true)
{
    // The buffer spans at least the current layout because group_checksum works on that whole
    // block. For a shorter file the zero padding adds nothing to the byte sum, and the final
    // resize cuts it off again.
    Bytes f(std::max<std::size_t>(size, 1684), 0);
    put_le32(&f[4], version);
    put_le16(&f[8], static_cast<std::uint16_t>(size));
    for (std::size_t i = 12; i < size; ++i)
        f[i] = static_cast<std::uint8_t>(0x40 + i % 7);
    std::uint32_t sum = group_checksum(GROUP_KT2600, f.data());
    // Bytes past the current layout are added by hand, so the sum of a 1700-byte file also covers
    // its last 16 bytes.
    for (std::size_t i = 1684; i < size; ++i)
        sum += f[i];
    put_le32(&f[0], sound ? sum : sum + 1);
    f.resize(size);
    return f;
}

// Checks a written model file: bytes below n come from the stored file, the rest from the factory
// image. Checksum, version and size are checked on their own because a conversion renews them.
void expect_carried(const Bytes& written, const Bytes& stored, std::size_t n)
{
    ASSERT_EQ(written.size(), 1684u);
    EXPECT_EQ(get_le32(&written[0]), group_checksum(GROUP_KT2600, written.data()));
    EXPECT_EQ(get_le32(&written[4]), 36u);
    EXPECT_EQ(get_le16(&written[8]), 1684);
    for (std::size_t i = 12; i < 1684; ++i) {
        // These seven bytes take the time of the conversion, so they match neither source and are
        // compared with the test's clock below.
        if (i >= 1640 && i < 1647)
            continue;  // the oil-change stamp
        const std::uint8_t expected = i < n ? stored[i] : factory_image(Store::Kt2600)[i];
        ASSERT_EQ(written[i], expected) << i;
    }
    EXPECT_EQ(Bytes(written.begin() + 1640, written.begin() + 1647), TEST_NOW_BYTES);
}

struct ModelCase {
    const char* name;
    std::size_t size;       // of the stored file
    std::uint32_t version;
    bool sound;
    const char* log;
    std::size_t carried;    // bytes taken from the stored file
};

TEST_F(FactoryDefaults, StoredModelLayoutsAreCarriedOverOnlyWhenSound)
{
    // A sound file keeps its bytes up to its own length or 1684, whichever is less: 1600 stays
    // 1600 and 1700 becomes 1684. Version 31 stops at 1668 even when the file is longer. A wrong
    // checksum keeps nothing, whatever the version.
    const ModelCase cases[] = {
        {"older layout", 1600, 35, true, "KT2600 Up Versioning", 1600},
        {"version 31", 1684, 31, true, "KT2600 Up Versioning exception", 1668},
        {"version 31, shorter", 1670, 31, true, "KT2600 Up Versioning exception", 1668},
        {"newer layout", 1700, 37, true, "KT2600 Down Versioning", 1684},
        {"older layout, damaged", 1600, 35, false, "KT2600 default config", 0},
        {"same size, damaged", 1684, 35, false, "KT2600 default config", 0},
        {"newer layout, damaged", 1700, 37, false, "KT2600 default config", 0},
    };
    for (const ModelCase& c : cases) {
        SCOPED_TRACE(c.name);
        nvm_reset_memory();
        const Bytes stored = model_file(c.size, c.version, c.sound);
        root.write_bytes(MODEL_A, stored);
        // Both copies get the same content, so a damaged file cannot be rescued by its twin.
        root.write_bytes(MODEL_B, stored);
        TraceCapture trace;
        ASSERT_EQ(NVM_loadAll(), 1);
        EXPECT_TRUE(trace.contains(c.log));
        EXPECT_EQ(trace.count("Versioning"), c.carried > 0 ? 1 : 0);
        Bytes padded = stored;
        // Padding only keeps the index in range. No case carries more bytes than its file had, so
        // the padding is never compared.
        padded.resize(1684, 0);
        expect_carried(file(MODEL_A), padded, c.carried);
        EXPECT_EQ(file(MODEL_B), file(MODEL_A));
        // Memory holds what was written: SKIPPED_PERCENTAGE lies at 1474.
        EXPECT_EQ(NVM_paramGetValue(SKIPPED_PERCENTAGE), c.carried > 1474 ? stored[1474] : 50u);
    }
}

TEST_F(FactoryDefaults, SplitVatSystemDefaultsAndNoDirtyGroups)
{
    // A split-vat configuration record is loaded before the system group.
    ASSERT_EQ(NVM_loadAll(), 1);
    NVM_paramSetValue(VAT_LIB_SIZE, 1);
    // The split setting has to be in storage before memory is reset, or the next load would not
    // see it.
    NVM_flushDirtyGroups();
    root.remove("/opt/KT2600/NVMSYSSETT");
    root.remove("/opt/KT2600/NVMSYSSETTB");
    root.remove("/opt/KT2600/NVMCLN");
    root.remove("/opt/KT2600/NVMCLNB");
    nvm_reset_memory();
    NVM_paramMarkDirty(130);  // a change of NVMSYSP made before the load
    ASSERT_EQ(NVM_loadAll(), 1);
    for (ParamId id = 74; id <= 77; ++id)
        EXPECT_EQ(NVM_paramGetValue(id), 6u) << id;
    EXPECT_EQ(get_le16(&file("/opt/KT2600/NVMSYSSETT")[128]), 6);
    for (ParamId id = 242; id <= 260; ++id)
        ASSERT_FALSE(NVM_paramIsDirty(id)) << id;
    // A change that was pending before the load keeps its flag; the load clears no more than what
    // it filled with defaults.
    EXPECT_TRUE(NVM_paramIsDirty(130));
    EXPECT_FALSE(NVM_paramIsDirty(131));
}

TEST_F(FactoryDefaults, OilDefaultsStampTheResetMoment)
{
    ASSERT_EQ(NVM_loadAll(), 1);
    NVM_paramSetValue(439, 1234);
    NVM_flushDirtyGroups();
    write_OilSettings_default();
    EXPECT_EQ(NVM_paramGetValue(439), 0u);
    const Bytes oil = file("/opt/KT2600/NVMOILA");
    EXPECT_EQ(oil.size(), 36u);
    EXPECT_EQ(Bytes(oil.begin() + 4, oil.begin() + 14), (Bytes{1, 0, 0, 0, 10, 3, 24, 36, 25, 14}));
    // The sum starts at 0xFFFFFFFF and the listed bytes add up to 113, so it wraps round to 112.
    EXPECT_EQ(get_le32(&oil[0]), 0xFFFFFFFFu + 1 + 10 + 3 + 24 + 36 + 25 + 14);
    EXPECT_EQ(file("/opt/KT2600/NVMOILB"), oil);
}

TEST_F(FactoryDefaults, VatTuningDefaultsMarkOnlyWhatChanges)
{
    ASSERT_EQ(NVM_loadAll(), 1);
    NVM_paramSetValue(FRYER_TYPE, 1);
    NVM_vatLibDefaultsInit();
    for (ParamId id = 284; id <= 287; ++id)
        EXPECT_FALSE(NVM_paramIsDirty(id));
    EXPECT_EQ(NVM_vatLibFieldGetValue(21, 0), 6);

    NVM_paramSetValue(FRYER_TYPE, 0);
    // A value away from the default, so that the return to 180 below is visible.
    NVM_paramSetValue(44, 99);
    NVM_vatLibDefaultsInit();
    for (ParamId id = 284; id <= 287; ++id)
        EXPECT_TRUE(NVM_paramIsDirty(id));
    EXPECT_EQ(NVM_vatLibFieldGetValue(21, 0), 10);
    EXPECT_EQ(NVM_vatLibFieldGetValue(22, 3), 10);
    EXPECT_EQ(NVM_vatLibFieldGetValue(17, 1), 6);
    EXPECT_EQ(NVM_vatLibFieldGetValue(18, 2), 15);
    EXPECT_EQ(NVM_vatLibFieldGetValue(23, 3), 12);
    EXPECT_EQ(NVM_paramGetValue(44), 180u);

    NVM_flushDirtyGroups();
    image_writes().clear();
    NVM_vatLibDefaultsInit();
    for (ParamId id = 284; id <= 287; ++id)
        EXPECT_FALSE(NVM_paramIsDirty(id));
    NVM_flushDirtyGroups();
    EXPECT_TRUE(image_writes().empty());
}

TEST_F(FactoryDefaults, VatTuningAccessorsRefuseWhatTheyDoNotServe)
{
    ASSERT_EQ(NVM_loadAll(), 1);
    const std::uint8_t v[2] = {1, 1};
    NVM_vatLibFieldSet(9, 0, v);
    EXPECT_EQ(NVM_vatLibFieldGetValue(9, 0), 195);
    NVM_vatLibFieldSet(11, 4, v);
    EXPECT_FALSE(NVM_paramIsDirty(284));
    std::uint8_t out[2] = {};
    EXPECT_EQ(NVM_vatLibFieldGet(27, 0, out), 27);
    EXPECT_EQ(NVM_vatLibFieldGet(0, 4, out), 0);
    EXPECT_EQ(NVM_vatLibFieldGet(8, 0, out), 60);
    EXPECT_EQ(get_le16(out), 435);

    struct Case {
        std::uint32_t energy, size, id;
    };
    // For energy 0 and 1 the id is 2 * energy + size, so {1, 1} gives 3. Energy 2 falls outside
    // that rule and gives 0.
    for (const Case& c : {Case{0, 0, 0}, Case{0, 1, 1}, Case{1, 0, 2}, Case{1, 1, 3}, Case{2, 1, 0}}) {
        NVM_paramSetValue(ENERGY_TYPE, c.energy);
        NVM_paramSetValue(VAT_LIB_SIZE, c.size);
        NVM_vatTuningIdUpdate();
        EXPECT_EQ(gAR_Base_GetVATTuningId(), c.id);
    }
}

}  // namespace
