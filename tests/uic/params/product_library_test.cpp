/*
 * Checks how the product library is loaded, validated, saved and replaced, by running the real
 * code on files in a temporary root. Tests build a sample library, install it as PAR and IMG with
 * their B copies, damage or change something, then load or save and compare both the working copy
 * and the files. A load tries the stored files first, chunk by chunk, then the customer's menu
 * file, then the default menu. Failing saves are provoked through the write observer or through
 * directories and links put where a file belongs. The reset hook turns a restart of the board into
 * an exception that a test can expect.
 */
#include "library_fixture.h"

#include "platform/install_root.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

using Library_ = LibraryTest;

TEST(LibraryCrc, ModbusCheckValueStoredLowByteFirst)
{
    const std::uint8_t digits[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    // 0x4B37 is the published check value of CRC-16/MODBUS for the text 123456789. The empty input
    // gives 0xFFFF, the start value, so no final inversion is applied.
    EXPECT_EQ(crc16_compute(digits, sizeof digits), 0x4B37);
    EXPECT_EQ(crc16_compute(nullptr, 0), 0xFFFF);

    // A chunk carries its CRC in its first two bytes and the CRC covers what follows. Nine digits
    // after two spare bytes must therefore seal to 0x4B37, stored as 0x37 and then 0x4B.
    std::uint8_t chunk[11] = {0, 0, '1', '2', '3', '4', '5', '6', '7', '8', '9'};
    plib_chunk_seal(chunk);
    EXPECT_EQ(chunk[0], 0x37);
    EXPECT_EQ(chunk[1], 0x4B);
    EXPECT_TRUE(plib_chunk_sound(chunk));
    chunk[5] ^= 1;
    EXPECT_FALSE(plib_chunk_sound(chunk));
}

TEST(LibraryNames, Utf8FollowsTheRulesOfRfc3629)
{
    struct Case {
        Bytes text;
        bool valid;
    };
    // The pairs sit on both sides of each limit. E0 9F BF would spell U+07FF in three bytes and F0
    // 8F BF BF would spell U+FFFF in four, both overlong, while ED 9F BF is U+D7FF, the last code
    // point before the surrogates. F4 8F BF BF is U+10FFFF, the highest one allowed. An empty text
    // counts as valid, so callers that need a name must check for emptiness themselves.
    const Case cases[] = {
        {{}, true},
        {{'A', 'b', '7'}, true},
        {{0xC2, 0x80}, true},
        {{0xDF, 0xBF}, true},
        {{0xC0, 0x80}, false},  // overlong NUL
        {{0xC1, 0xBF}, false},  // overlong
        {{0xE0, 0x9F, 0xBF}, false},
        {{0xE0, 0xA0, 0x80}, true},
        {{0xED, 0x9F, 0xBF}, true},
        {{0xED, 0xA0, 0x80}, false},  // surrogate
        {{0xEF, 0xBF, 0xBF}, true},
        {{0xF0, 0x8F, 0xBF, 0xBF}, false},
        {{0xF0, 0x90, 0x80, 0x80}, true},
        {{0xF4, 0x8F, 0xBF, 0xBF}, true},
        {{0xF4, 0x90, 0x80, 0x80}, false},  // above U+10FFFF
        {{0xF5, 0x80, 0x80, 0x80}, false},
        {{0x80}, false},
        {{'A', 0xBF}, false},
        {{0xE2, 0x82}, false},  // cut short
        {{0xE2, 0x82, 'A'}, false},
        {{0xFF}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.text));
        EXPECT_EQ(plib_utf8_valid(c.text.data(), c.text.size()), c.valid);
    }
}

// ---------------------------------------------------------------------------
// Chunked files

TEST_F(Library_, ChunkReadsAndWritesReportEachFailure)
{
    Bytes a{1, 2, 3};
    Bytes b{4, 5};
    const std::span<const std::uint8_t> chunks[] = {a, b};
    EXPECT_EQ(PLIB_writeChunks(PAR, chunks), PLIB_CHUNKS_OK);
    EXPECT_EQ(file(PAR), (Bytes{1, 2, 3, 4, 5}));
    // One wait of 10 ms is recorded for each chunk written, so two chunks give two entries.
    EXPECT_EQ(library_pauses(), (std::vector<int>{10, 10}));

    EXPECT_EQ(PLIB_writeChunks(PAR, {}), PLIB_CHUNKS_NONE);
    // An empty chunk refuses the whole call, even behind a good one. The read of x and y below
    // still finds 1 to 5, which shows that the refused calls left the file as it was.
    const std::span<const std::uint8_t> no_data[] = {a, {}};
    EXPECT_EQ(PLIB_writeChunks(PAR, no_data), PLIB_CHUNKS_NO_DATA);
    // A directory at the path makes opening the file for writing fail.
    root.mkdir("/opt/KT2600/dir");
    EXPECT_EQ(PLIB_writeChunks("/opt/KT2600/dir", chunks), PLIB_CHUNKS_NO_FILE);

    Bytes x(2);
    Bytes y(3);
    const std::span<std::uint8_t> into[] = {x, y};
    EXPECT_EQ(PLIB_readChunks(PAR, 0, into), PLIB_CHUNKS_OK);
    EXPECT_EQ(x, (Bytes{1, 2}));
    EXPECT_EQ(y, (Bytes{3, 4, 5}));
    // The second argument is the byte offset where reading starts: offset 3 of {1, 2, 3, 4, 5}
    // gives {4, 5}.
    const std::span<std::uint8_t> one[] = {x};
    EXPECT_EQ(PLIB_readChunks(PAR, 3, one), PLIB_CHUNKS_OK);
    EXPECT_EQ(x, (Bytes{4, 5}));
    // From offset 1 the two buffers want 2 + 3 = 5 bytes, but only 4 are left in the file.
    EXPECT_EQ(PLIB_readChunks(PAR, 1, into), PLIB_CHUNKS_SHORT);
    EXPECT_EQ(PLIB_readChunks(PAR, 0, {}), PLIB_CHUNKS_NONE);
    const std::span<std::uint8_t> none[] = {x, {}};
    EXPECT_EQ(PLIB_readChunks(PAR, 0, none), PLIB_CHUNKS_NO_DATA);
    EXPECT_EQ(PLIB_readChunks("/opt/KT2600/missing", 0, into), PLIB_CHUNKS_NO_FILE);
}

// ---------------------------------------------------------------------------
// Start-up load

TEST_F(Library_, StartUpLoadsTheStoredLibrary)
{
    const Library l = Library::sample();
    install(l);
    ASSERT_EQ(NVM_loadAll(), 1);
    expect_holds(l);
    expect_files(l);
    // The flag reads the other way round from its name: 0 after a library has loaded, 1 when no
    // menu could be loaded at all.
    EXPECT_EQ(GUI_App_IsMenuLoaded(), 0);
    EXPECT_EQ(NVM_productFieldGetValue(3, 4), 350);
    EXPECT_EQ(NVM_productFieldGetValue(2, 4), 184);
    // Product n is parameter 385 + n, so the forty products are 385 to 424 and the range also
    // takes in the library's neighbouring parameters. A clean load must leave none of them marked,
    // or the next flush would write files that are already right.
    for (ParamId id = 383; id <= 428; ++id)
        EXPECT_FALSE(NVM_paramIsDirty(id)) << id;
}

struct ChunkDamage {
    const char* name;
    const char* a;
    const char* b;
    std::size_t offset;  // a byte of the damaged chunk
};

TEST_F(Library_, ADamagedChunkIsRepairedFromTheBFileAndTheBFileCopiedOverA)
{
    // PAR is laid out as the header from 0, the configuration from 336, forty products of 640
    // bytes from 352, the lanes from 25952 and the groups from 26146. IMG is a row of icons of
    // 9818 bytes. Product 5 thus starts at 352 + 3200 = 3552, and each offset here falls inside
    // the chunk its case names.
    const ChunkDamage cases[] = {
        {"header", PAR, PAR_B, 100},
        {"configuration", PAR, PAR_B, 345},
        {"product 5", PAR, PAR_B, 352 + 640 * 5 + 20},
        {"icon 2", IMG, IMG_B, 9818 * 2 + 500},
        {"groups", PAR, PAR_B, 26146 + 40},
        {"lanes", PAR, PAR_B, 25952 + 10},
    };
    const Library l = Library::sample();
    for (const ChunkDamage& c : cases) {
        SCOPED_TRACE(c.name);
        // Installing again for each case puts both copies back in order, so the damage of one case
        // cannot reach the next.
        install(l);
        corrupt(c.a, c.offset);
        restart();
        expect_holds(l);
        expect_files(l);
    }
}

TEST_F(Library_, AProductOutOfRangeInPARComesBackFromPAR_B)
{
    const Library l = Library::sample();
    Library bad = l;
    // 400 lies above the accepted maximum of 375. Sealing again afterwards makes every CRC right,
    // so only the range check can reject this product.
    put_le16(bad.product(5) + COOK_TEMP, 400);
    bad.seal_all();
    install(l);
    root.write_bytes(PAR, bad.par());
    ASSERT_EQ(NVM_loadAll(), 1);
    EXPECT_EQ(working_product(5), Bytes(l.product(5), l.product(5) + 640));
    // Repairing the working copy is not enough: PAR itself must be rewritten, and PAR_B must not
    // take over the bad value.
    EXPECT_EQ(file(PAR), file(PAR_B));
}

// The damage is a plain function pointer, which only lambdas without captures convert to. That is
// why the root is handed in as an argument.
struct Fallback {
    const char* name;
    void (*damage)(const TempRoot&);
};

void corrupt_at(const TempRoot& root, const char* path, std::size_t offset)
{
    Bytes b = root.read_bytes(path);
    // The exclusive or with a non-zero value always changes the byte, and at() throws if a case
    // names an offset beyond the file.
    b.at(offset) ^= 0x5A;
    root.write_bytes(path, b);
}

void resize(const TempRoot& root, const char* path, long delta)
{
    Bytes b = root.read_bytes(path);
    // The sum is done in signed numbers so that a negative delta shortens the file. A longer file
    // is filled up with zero bytes.
    b.resize(static_cast<std::size_t>(static_cast<long>(b.size()) + delta));
    root.write_bytes(path, b);
}

void set_41_icons(const TempRoot& r, const char* path)
{
    Bytes b = r.read_bytes(path);
    // The icon count is the byte at 338, the first one after the CRC of the configuration chunk at
    // 336. The chunk is sealed again so that the count is refused for its value and not for a
    // wrong CRC.
    b[338] = 41;
    seal(&b[336], 16);
    r.write_bytes(path, b);
}

TEST_F(Library_, ACopyThatCannotServeIsReplacedByTheOtherAndTheMenuFilesAreLeftAlone)
{
    // In each case one sound copy of PAR and one of IMG remain, and they need not be a matching
    // pair: the last case takes PAR_B together with IMG. The length -28438 is the full size of PAR
    // and leaves an empty file. The older PAR_B is sound in itself, so that case shows that PAR
    // wins when both can be read.
    const Fallback cases[] = {
        {"PAR missing", [](const TempRoot& r) { r.remove(PAR); }},
        {"PAR cut short", [](const TempRoot& r) { resize(r, PAR, -10000); }},
        {"PAR empty", [](const TempRoot& r) { resize(r, PAR, -28438); }},
        {"PAR long", [](const TempRoot& r) { resize(r, PAR, 1); }},
        {"PAR with 41 icons", [](const TempRoot& r) { set_41_icons(r, PAR); }},
        {"PAR with another icon count",
         [](const TempRoot& r) {
             // The changed PAR is sound in itself but counts 2 icons, while IMG holds three. The
             // counts must agree before the pair is accepted, so PAR_B has to step in.
             Bytes b = r.read_bytes(PAR);
             b[338] = 2;
             seal(&b[336], 16);
             r.write_bytes(PAR, b);
         }},
        {"PAR_B missing", [](const TempRoot& r) { r.remove(PAR_B); }},
        {"PAR_B cut short", [](const TempRoot& r) { resize(r, PAR_B, -1); }},
        {"PAR_B damaged", [](const TempRoot& r) { corrupt_at(r, PAR_B, 352 + 640 * 3 + 9); }},
        {"PAR_B of an older library",
         [](const TempRoot& r) { r.write_bytes(PAR_B, Library::sample(3, 345).par()); }},
        {"IMG missing", [](const TempRoot& r) { r.remove(IMG); }},
        {"IMG cut short", [](const TempRoot& r) { resize(r, IMG, -9818); }},
        {"IMG long", [](const TempRoot& r) { resize(r, IMG, 1); }},
        {"IMG_B cut short", [](const TempRoot& r) { resize(r, IMG_B, -100); }},
        {"PAR and IMG_B cut short",
         [](const TempRoot& r) {
             resize(r, PAR, -5);
             resize(r, IMG_B, -5);
         }},
    };
    const Library stored = Library::sample(3, 350);
    // The menu file holds a different library with 2 icons instead of 3. Had the load fallen back
    // on it too early, the comparison with the stored library would fail.
    const Library menu = Library::sample(2, 360);
    for (const Fallback& c : cases) {
        SCOPED_TRACE(c.name);
        install(stored);
        root.write_bytes(MENU, menu.cbr());
        c.damage(root);
        restart();
        expect_holds(stored);
        expect_files(stored);
        EXPECT_EQ(file(MENU), menu.cbr());
        EXPECT_EQ(GUI_App_IsMenuLoaded(), 0);
        for (ParamId id = 383; id <= 428; ++id)
            EXPECT_FALSE(NVM_paramIsDirty(id)) << id;
    }
}

TEST_F(Library_, StoredFilesThatCannotServeFallBackOnTheCustomersMenuFile)
{
    // Each case leaves at least one part without a usable source: both copies of a file unusable
    // as a whole, or the same chunk bad in both. A copy of the wrong length cannot lend a chunk
    // either, as the cases with a long PAR_B and a short IMG_B show.
    const Fallback cases[] = {
        {"PAR and PAR_B missing",
         [](const TempRoot& r) {
             r.remove(PAR);
             r.remove(PAR_B);
         }},
        {"PAR short, PAR_B long",
         [](const TempRoot& r) {
             resize(r, PAR, -1);
             resize(r, PAR_B, 1);
         }},
        {"IMG missing, IMG_B short",
         [](const TempRoot& r) {
             r.remove(IMG);
             resize(r, IMG_B, -9818);
         }},
        {"41 icons in both",
         [](const TempRoot& r) {
             set_41_icons(r, PAR);
             set_41_icons(r, PAR_B);
         }},
        {"header damaged in both",
         [](const TempRoot& r) {
             corrupt_at(r, PAR, 7);
             corrupt_at(r, PAR_B, 7);
         }},
        {"product damaged in both",
         [](const TempRoot& r) {
             corrupt_at(r, PAR, 352 + 20);
             corrupt_at(r, PAR_B, 352 + 20);
         }},
        {"icon damaged, IMG_B missing",
         [](const TempRoot& r) {
             corrupt_at(r, IMG, 9818 + 9);
             r.remove(IMG_B);
         }},
        {"lanes damaged, PAR_B long",
         [](const TempRoot& r) {
             corrupt_at(r, PAR, 25952 + 9);
             resize(r, PAR_B, 5);
         }},
        {"configuration repaired with another icon count",
         [](const TempRoot& r) {
             // PAR's configuration chunk is broken, so it is repaired from PAR_B, whose chunk has
             // a right CRC but counts 2 icons. The count must be compared with the three icons of
             // IMG after the repair as well, since the result only then turns out not to fit.
             Bytes b = r.read_bytes(PAR_B);
             b[338] = 2;
             seal(&b[336], 16);
             r.write_bytes(PAR_B, b);
             corrupt_at(r, PAR, 345);
         }},
    };
    // The three sources hold 3, 2 and 1 icons, so a library taken from the wrong one cannot pass
    // for the expected one.
    const Library stored = Library::sample(3, 350);
    const Library menu = Library::sample(2, 360);
    const Library factory = Library::sample(1, 370);
    for (const Fallback& c : cases) {
        SCOPED_TRACE(c.name);
        install(stored);
        root.write_bytes(MENU, menu.cbr());
        root.write_bytes(D_MENU, factory.cbr());
        c.damage(root);
        restart();
        expect_holds(menu);
        expect_files(menu);
        // The customer's menu is never replaced by the default one.
        EXPECT_EQ(file(MENU), menu.cbr());
        EXPECT_EQ(GUI_App_IsMenuLoaded(), 0);
    }
}

TEST_F(Library_, WithoutAUsableMenuFileTheDefaultMenuIsLoadedAndThenNothing)
{
    const Library factory = Library::sample(1, 370);
    // A hundred zero bytes are fewer than the 336 of the header alone, so the menu file exists but
    // cannot be loaded. The default menu then also replaces it.
    root.write_bytes(MENU, Bytes(100));
    root.write_bytes(D_MENU, factory.cbr());
    TraceCapture trace;
    ASSERT_EQ(NVM_loadAll(), 1);
    expect_holds(factory);
    expect_files(factory);
    EXPECT_EQ(file(MENU), factory.cbr());
    EXPECT_TRUE(trace.contains("CBR return value = 1"));

    // The default menu damaged: repaired from its copy.
    nvm_reset_memory();
    // The load above has saved PAR and PAR_B, and a restart would simply read them. They have to
    // go for the menu files to be tried again, and MENU, which now holds the default menu, has to
    // be spoiled again.
    root.remove(PAR);
    root.remove(PAR_B);
    corrupt_at(root, D_MENU, 400);
    root.write_bytes(D_MENU_B, factory.cbr());
    root.write_bytes(MENU, Bytes(100));
    restart();
    expect_holds(factory);
    EXPECT_EQ(file(D_MENU), factory.cbr());

    // Nothing loads: the screens are told there is no menu.
    nvm_reset_memory();
    for (const char* path : {PAR, PAR_B, MENU, D_MENU, D_MENU_B})
        root.remove(path);
    // Taken right after the memory reset, this is the state of an empty working copy. A failed
    // load must leave exactly that, with no part of a file in it.
    const Bytes before = working_all();
    restart();
    EXPECT_EQ(working_all(), before);
    EXPECT_EQ(GUI_App_IsMenuLoaded(), 1);
}

TEST_F(Library_, UnterminatedNamesAreClearedInEverySlotMarkedAndSent)
{
    Library l = Library::sample();
    // A product that does not exist is not repaired at load, only cleaned.
    l.name(12, "OLD");
    // Filling the whole slot leaves no room for a terminating zero, and sealing afterwards keeps
    // the CRC right, so the chunk check alone would let it pass.
    std::memset(l.slot(12, 0), 'A', SLOT);
    l.seal_all();
    install(l);
    CanCapture sent;
    ASSERT_EQ(NVM_loadAll(), 1);
    // One unterminated slot costs the product its names in all ten slots. An empty name is a zero
    // in the first byte of the slot, so that byte is all that is checked.
    for (std::size_t s = 0; s < 10; ++s)
        EXPECT_EQ(gPLIBCBR_WkCpy.chunk1[352 + 640 * 12 + NAME + SLOT * s], 0) << s;
    EXPECT_TRUE(sealed(gPLIBCBR_WkCpy.chunk1 + 352 + 640 * 12, 640));
    EXPECT_TRUE(NVM_paramIsDirty(385 + 12));
    // The emptied name is sent once, in its twelve frames.
    const auto names = sent.frames(0x18D);
    // One name takes twelve frames, so exactly twelve also proves that it was not sent a second
    // time. The second data byte of the frame is the product number.
    ASSERT_EQ(names.size(), 12u);
    EXPECT_EQ(names[0].data[1], 12);
}

// ---------------------------------------------------------------------------
// Validation

TEST_F(Library_, NamesAreRepairedSlotBySlot)
{
    struct Case {
        const char* name;
        std::size_t slot;
        Bytes bytes;           // written at the slot's start
        Bytes expected_slot4;  // slot 4 afterwards, up to and with its terminator
        Bytes expected_slot0;
    };
    const Bytes fries{'F', 'R', 'I', 'E', 'S', ' ', '3', 0};
    // A slot is 58 bytes long, so a name has at most 57 bytes and its terminator. An unterminated
    // name is cut to that length.
    Bytes a57(57, 'A');
    a57.push_back(0);
    // What happens depends on the slot and the fault. A malformed or empty slot 4 takes the text
    // of slot 0, while a malformed slot 0 is only emptied and slot 4 keeps its text. A name that
    // merely lacks its terminator is shortened and kept in either slot.
    const Case cases[] = {
        {"overlong sequence in slot 4", 4, {0xC0, 0x80, 0}, fries, fries},
        {"surrogate in slot 4", 4, {'X', 0xED, 0xA0, 0x80, 0}, fries, fries},
        {"empty slot 4", 4, {0}, fries, fries},
        {"unterminated slot 4", 4, Bytes(58, 'A'), a57, fries},
        {"bad slot 0", 0, {0xFF, 'B', 0}, fries, {0}},
        {"unterminated slot 0", 0, Bytes(58, 'A'), fries, a57},
    };
    const Library l = Library::sample();
    install(l);
    ASSERT_EQ(NVM_loadAll(), 1);
    std::uint8_t* p = gPLIBCBR_WkCpy.chunk1 + 352 + 640 * 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the untouched product, because the validation below changes the
        // working copy in place.
        std::memcpy(p, l.product(3), 640);
        std::memcpy(p + NAME + SLOT * c.slot, c.bytes.data(), c.bytes.size());
        // The name written above breaks the product's CRC. With a new seal the name is the only
        // fault, and the check after validation then shows that the repair has sealed the product
        // again.
        seal(p, 640);
        EXPECT_EQ(PLIB_validateProducts(), 1);
        EXPECT_EQ(Bytes(p + NAME + SLOT * 4, p + NAME + SLOT * 4 + c.expected_slot4.size()), c.expected_slot4);
        EXPECT_EQ(Bytes(p + NAME, p + NAME + c.expected_slot0.size()), c.expected_slot0);
        EXPECT_TRUE(sealed(p, 640));
        EXPECT_EQ(PLIB_productValid(3), 1);
    }

    // No good name left: the product is restored from PAR.
    for (std::size_t s = 0; s < 10; ++s)
        p[NAME + SLOT * s] = 0xC0;
    seal(p, 640);
    EXPECT_EQ(PLIB_validateProducts(), 1);
    EXPECT_EQ(working_product(3), Bytes(l.product(3), l.product(3) + 640));
}

TEST_F(Library_, LanePositionsWithoutAProductGetTheFirstExistingOne)
{
    Library l = Library::sample();
    l.product(0)[VALID] = 0;
    l.product(1)[VALID] = 0;
    // Lane entries follow the two CRC bytes and count products from 1, with 0 for none. The entry
    // 10 is product 9 and stays, while 0, 41 and 1 point to nothing that exists. Products 0 and 1
    // are switched off above, so the first existing one is product 2.
    l.lanes[2 + 0] = 0;
    l.lanes[2 + 50] = 41;
    l.lanes[2 + 100] = 1;   // product 0, which does not exist
    l.lanes[2 + 191] = 10;  // product 9
    l.seal_all();
    install(l);
    ASSERT_EQ(NVM_loadAll(), 1);
    EXPECT_EQ(NVM_laneProductGet(0), 2);
    EXPECT_EQ(NVM_laneProductGet(50), 2);
    EXPECT_EQ(NVM_laneProductGet(100), 2);
    EXPECT_EQ(NVM_laneProductGet(191), 9);
    EXPECT_TRUE(sealed(gPLIBCBR_WkCpy.lanes, 194));

    // Without any existing product the lanes stay as they are.
    nvm_reset_memory();
    // The last argument asks for a library in which no product exists. There is then nothing to
    // put in place of the entry 41, and it must survive the load unchanged.
    Library none = Library::sample(3, 350, 0);
    none.lanes[2 + 7] = 41;
    none.seal_all();
    install(none);
    restart();
    EXPECT_EQ(working_lanes(), none.lanes);
}

TEST_F(Library_, AnOutOfRangeProductIsRestoredBeforeASaveOrKeptAndNotWritten)
{
    const Library l = Library::sample();
    install(l);
    ASSERT_EQ(NVM_loadAll(), 1);
    // Setting a field does not check its range, so 400 reaches the working copy. The flush
    // validates before it writes and brings 350 back from the file.
    NVM_productFieldSetValue(3, 4, 400);
    NVM_flushDirtyGroups();
    EXPECT_EQ(NVM_productFieldGetValue(3, 4), 350);
    expect_files(l);

    // The same wrong value in both files: the product keeps it and PAR is not
    // written.
    Library bad = l;
    put_le16(bad.product(4) + COOK_TEMP, 400);
    bad.seal_all();
    root.write_bytes(PAR, bad.par());
    root.write_bytes(PAR_B, bad.par());
    NVM_productFieldSetValue(3, 4, 400);
    // The time has nanosecond resolution, so an unchanged value shows that PAR was not even
    // rewritten with the same bytes.
    const long long written = mtime(PAR);
    EXPECT_EQ(PLIB_save(PLIB_SAVE_PRODUCTS), 0);
    EXPECT_EQ(NVM_productFieldGetValue(3, 4), 400);
    EXPECT_TRUE(sealed(gPLIBCBR_WkCpy.chunk1 + 352 + 640 * 4, 640));
    EXPECT_EQ(mtime(PAR), written);
    EXPECT_EQ(file(PAR), bad.par());

    // A copy with the right value but a wrong CRC is not taken either.
    Library damaged = l;
    // The byte is changed after sealing, so PAR now holds the right temperature under a wrong CRC,
    // and PAR_B still holds 400. Neither can serve, and the product stays invalid.
    damaged.product(4)[30] ^= 1;
    root.write_bytes(PAR, damaged.par());
    EXPECT_EQ(PLIB_validateProducts(), 0);
    EXPECT_EQ(NVM_productFieldGetValue(3, 4), 400);
}

// The bytes of a file that differ from another of the same size: the
// offsets of the first and the last.
std::pair<std::size_t, std::size_t> differing_span(const Bytes& a, const Bytes& b)
{
    // Equal files give the pair {size, 0}, which no real difference can produce. Only the common
    // length is compared, so callers check the sizes separately.
    std::size_t first = a.size();
    std::size_t last = 0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        if (a[i] != b[i]) {
            first = std::min(first, i);
            last = i;
        }
    }
    return {first, last};
}

TEST_F(Library_, AProductOutOfRangeInBothCopiesIsInvalidButTheRestOfTheLibraryStaysAndOnlyChangesAreWritten)
{
    Library l = Library::sample();
    // The value is out of range in both files and so also in the working copy from the start. Such
    // a product is reported as invalid but does not hold back the saving of other changes.
    put_le16(l.product(2) + COOK_TEMP, 400);
    l.seal_all();
    install(l);
    TraceCapture trace;
    restart();
    expect_holds(l);
    expect_files(l);
    EXPECT_EQ(GUI_App_IsMenuLoaded(), 0);
    EXPECT_TRUE(trace.contains("product 2 valid 0"));
    EXPECT_EQ(PLIB_productValid(2), 0);
    EXPECT_EQ(PLIB_validateProducts(), 0);

    // A group change is saved; every other byte of both files stays.
    const std::uint8_t on_off[8] = {0, 1, 0, 0, 0, 0, 0, 0};
    NVM_groupFieldSet(2, 0, on_off, 0);
    NVM_flushDirtyGroups();
    Library changed = l;
    // The eight on/off bytes lie at offset 3 of the groups chunk. With the expected library sealed
    // again, comparing whole files also proves that no other byte changed except the chunk's CRC.
    std::memcpy(&changed.groups[3], on_off, sizeof on_off);
    changed.seal_all();
    EXPECT_EQ(file(PAR), changed.par());
    EXPECT_EQ(file(PAR_B), changed.par());
    EXPECT_EQ(file(IMG), l.img());

    // The full save after a remote configuration: the group texts it sets,
    // and nothing else.
    NVM_saveAllAndBackup();
    NVM_flushDirtyGroups();
    const Bytes saved = file(PAR);
    EXPECT_EQ(saved.size(), l.par().size());
    const auto [first, last] = differing_span(saved, l.par());
    // The groups chunk is the last 2292 bytes of PAR, from 26146 to its end at 28438. Both ends of
    // the difference must lie in it.
    EXPECT_GE(first, 26146u) << "the products or lanes changed";
    EXPECT_LT(last, 26146u + 2292u);
    EXPECT_EQ(file(PAR_B), saved);
    EXPECT_EQ(working_product(2), Bytes(l.product(2), l.product(2) + 640));

    // The product changed into another wrong value cannot be restored: the
    // files are not written.
    NVM_productFieldSetValue(3, 2, 390);
    const long long written = mtime(PAR);
    NVM_flushDirtyGroups();
    EXPECT_EQ(mtime(PAR), written);
    EXPECT_EQ(file(PAR), saved);
}

TEST_F(Library_, AWorkingCopyThatWasNeverLoadedIsNeverWrittenOverTheFiles)
{
    // Both copies damaged beyond repair and no menu file: no menu. What is
    // left on the files stays for a technician to recover.
    Library l = Library::sample();
    install(l);
    // Offset 7 lies in the header, and with the same chunk bad in both copies there is nothing to
    // repair it from.
    corrupt(PAR, 7);
    corrupt(PAR_B, 7);
    const Bytes par = file(PAR);
    const Bytes par_b = file(PAR_B);
    restart();
    EXPECT_EQ(GUI_App_IsMenuLoaded(), 1);

    // The start-up turns a group on, and the writer runs.
    const std::uint8_t on_off[8] = {1, 0, 0, 0, 0, 0, 0, 0};
    // The change marks a group for saving, so the flush has a reason to write. Without a loaded
    // library it would put an almost empty working copy over files that can still be read in part.
    NVM_groupFieldSet(2, 0, on_off, 0);
    NVM_flushDirtyGroups();
    EXPECT_EQ(PLIB_save(PLIB_SAVE_PRODUCTS), 0);
    // IMG was never damaged, yet its save is refused too: the rule applies to the working copy as
    // a whole.
    EXPECT_EQ(PLIB_save(PLIB_SAVE_ICONS), 0);
    EXPECT_EQ(file(PAR), par);
    EXPECT_EQ(file(PAR_B), par_b);
    EXPECT_EQ(file(IMG), l.img());

    // A menu loaded later is saved as usual.
    const Library menu = Library::sample(2, 360);
    root.write_bytes(MENU, menu.cbr());
    // A successful menu load fills the working copy, and from then on saves are allowed again.
    EXPECT_EQ(PLIB_loadMenuCbr(), 1);
    expect_files(menu);
}

TEST_F(Library_, ACopyThatCannotBeWrittenIsWrittenAgainAtTheNextStart)
{
    const Library l = Library::sample();
    install(l);
    restart();
    // The temporary file cannot be written: the pass fails before the file
    // is touched, and during a menu load the save gives up.
    root.mkdir("/opt/KT2600/PAR_B.tmp");
    // The file inside keeps the directory from being removed like an ordinary file, so the
    // temporary file of PAR_B cannot be made.
    root.write("/opt/KT2600/PAR_B.tmp/keep", "x");
    // While the flag is set, a save that keeps failing returns 0. Without it the save would end in
    // a restart, which the fixture turns into an exception.
    PLIB_loadInProgressFlag(PLIB_FLAG_SET);
    NVM_productFieldSetValue(3, 1, 355);
    EXPECT_EQ(PLIB_save(PLIB_SAVE_PRODUCTS), 0);
    PLIB_loadInProgressFlag(PLIB_FLAG_CLEAR);
    Library changed = l;
    put_le16(changed.product(1) + COOK_TEMP, 355);
    changed.seal_all();
    EXPECT_EQ(file(PAR), changed.par());
    // The next start has the change from PAR and writes PAR_B again.
    std::filesystem::remove_all(root.host("/opt/KT2600/PAR_B.tmp"));
    // PAR_B is sound but holds the old temperature. PAR is written first and wins at the start, so
    // the edit of 355 is not lost.
    restart();
    expect_holds(changed);
    expect_files(changed);
}

TEST_F(Library_, ProductChecksFollowTheAcceptedRanges)
{
    struct Case {
        std::size_t offset;
        std::uint8_t width;
        std::uint16_t good, bad;
    };
    // Each row has the last accepted value and the first one beyond it. The cooking temperature
    // appears twice because it has a lower limit as well, 32, besides the upper one of 375. The
    // image index stops at 2 because the sample library has three icons.
    const Case cases[] = {
        {HLD_TIME, 2, 6000, 6001},     {COOK_TIME, 2, 5940, 5941},  {COOK_TEMP, 2, 32, 31},
        {COOK_TEMP, 2, 375, 376},      {590, 1, 9, 10},             {592, 2, 5940, 5941},
        {594, 2, 5940, 5941},          {IMAGE_INDEX, 1, 2, 3},      {VALID, 1, 1, 2},
        {599, 1, 1, 2},                {600, 2, 5939, 5940},        {FILTER_COUNT, 1, 99, 100},
    };
    const Library l = Library::sample();
    install(l);
    ASSERT_EQ(NVM_loadAll(), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        std::uint8_t* p = gPLIBCBR_WkCpy.chunk1 + 352 + 640 * 6;
        put_le(p + c.offset, c.good, c.width);
        // The product is not sealed after the change and still counts as valid, so this check
        // looks at the fields and not at the CRC.
        EXPECT_EQ(PLIB_productValid(6), 1);
        put_le(p + c.offset, c.bad, c.width);
        EXPECT_EQ(PLIB_productValid(6), 0);
        std::memcpy(p, l.product(6), 640);
    }
    // Products are numbered 0 to 39, so 40 is the first number past the end and must be refused
    // rather than read.
    EXPECT_EQ(PLIB_productValid(40), 0);
}

// ---------------------------------------------------------------------------
// Saving

int g_corruptions = 0;  // read-backs left to spoil
void spoil_par(const char* path)
{
    // The observer is told of each file written. Only PAR is spoiled, and only as long as the
    // counter lasts. The counter outlives a test, so a test that installs this observer sets it
    // before saving.
    if (std::strcmp(path, PAR) != 0 || g_corruptions == 0)
        return;
    --g_corruptions;
    const RootPath host(path);
    std::fstream f(host.c_str(), std::ios::in | std::ios::out | std::ios::binary);
    f.seekg(1000);
    const char c = static_cast<char>(f.get() ^ 1);
    // A file stream needs a seek between reading and writing, and the read has moved the position
    // on by one. Byte 1000 belongs to product 1, and one flipped bit there is enough for the
    // read-back to differ.
    f.seekp(1000);
    f.put(c);
}

TEST_F(Library_, ASaveWritesPARThenPAR_BPacedAndVerified)
{
    const Library l = Library::sample();
    install(l);
    ASSERT_EQ(NVM_loadAll(), 1);
    root.remove(PAR);
    root.remove(PAR_B);
    library_pauses().clear();
    EXPECT_EQ(PLIB_save(PLIB_SAVE_PRODUCTS), 1);
    EXPECT_EQ(file(PAR), l.par());
    EXPECT_EQ(file(PAR_B), l.par());
    // Each file takes one wait of 5 ms and then 10 ms for each of its three chunks: header to
    // products, lanes, groups. The icon file is written as a single chunk, which gives 5 and 10.
    EXPECT_EQ(library_pauses(), (std::vector<int>{5, 10, 10, 10, 5, 10, 10, 10}));

    root.remove(IMG);
    root.remove(IMG_B);
    library_pauses().clear();
    EXPECT_EQ(PLIB_save(PLIB_SAVE_ICONS), 1);
    EXPECT_EQ(file(IMG), l.img());
    EXPECT_EQ(file(IMG_B), l.img());
    EXPECT_EQ(library_pauses(), (std::vector<int>{5, 10, 5, 10}));
    // There are two kinds of save, and any other number is refused without writing.
    EXPECT_EQ(PLIB_save(2), 0);
}

TEST_F(Library_, AReadBackThatDiffersIsAFailedPassAndPAR_BWaitsForAGoodOne)
{
    const Library l = Library::sample();
    install(l);
    ASSERT_EQ(NVM_loadAll(), 1);
    root.remove(PAR_B);
    // The first two passes of PAR are spoiled and the third is good. PAR_B follows with one pass,
    // which makes four waits of 5 ms.
    g_corruptions = 2;
    plib_set_write_observer(spoil_par);
    library_pauses().clear();
    EXPECT_EQ(PLIB_save(PLIB_SAVE_PRODUCTS), 1);
    EXPECT_EQ(g_corruptions, 0);
    EXPECT_EQ(file(PAR), l.par());
    EXPECT_EQ(file(PAR_B), l.par());
    EXPECT_EQ(std::count(library_pauses().begin(), library_pauses().end(), 5), 4);  // three passes of PAR
}

TEST_F(Library_, ASaveThatKeepsFailingGivesUpDuringAMenuLoadAndRestartsOtherwise)
{
    const Library l = Library::sample();
    install(l);
    ASSERT_EQ(NVM_loadAll(), 1);
    root.remove(PAR_B);
    plib_set_write_observer(spoil_par);

    g_corruptions = 100;
    PLIB_loadInProgressFlag(PLIB_FLAG_SET);
    EXPECT_EQ(PLIB_save(PLIB_SAVE_PRODUCTS), 0);
    // The save gives up after four passes, each of which uses up one corruption. The flush below
    // makes another four and leaves 92.
    EXPECT_EQ(g_corruptions, 96);
    // A failed pass does not leave its bad file behind, and PAR_B is not begun until PAR has been
    // read back correctly.
    EXPECT_FALSE(root.exists(PAR));
    EXPECT_FALSE(root.exists(PAR_B));

    // The writer's flush is not wedged: it restarts the board.
    PLIB_loadInProgressFlag(PLIB_FLAG_CLEAR);
    // The edit gives the flush something to save. With the flag cleared, the same failure ends in
    // a restart.
    NVM_productFieldSetValue(2, 0, 100);
    EXPECT_THROW(NVM_flushDirtyGroups(), ResetRequested);
    EXPECT_EQ(g_corruptions, 92);
}

TEST_F(Library_, AShortWriteIsRetriedAndAFileThatCannotBeRemovedRestarts)
{
    const Library l = Library::sample();
    install(l);
    ASSERT_EQ(NVM_loadAll(), 1);
    root.remove(PAR);
    // On Linux /dev/full opens normally but fails each write for lack of space. The retry must
    // first remove the link, otherwise it would write to the same device again.
    std::filesystem::create_symlink("/dev/full", root.host(PAR));
    EXPECT_EQ(PLIB_save(PLIB_SAVE_PRODUCTS), 1);
    EXPECT_FALSE(std::filesystem::is_symlink(root.host(PAR)));
    EXPECT_EQ(file(PAR), l.par());

    root.remove(PAR);
    root.mkdir(PAR);
    // A directory that is not empty cannot be removed like a file. Unlike a failing write, this
    // leads to a restart even during a menu load.
    root.write("/opt/KT2600/PAR/keep", "x");
    PLIB_loadInProgressFlag(PLIB_FLAG_SET);
    EXPECT_THROW(PLIB_save(PLIB_SAVE_PRODUCTS), ResetRequested);
}

// ---------------------------------------------------------------------------
// Menu files

TEST_F(Library_, AMenuFileWithThreeIconsLoadsAndIsSaved)
{
    const Library menu = Library::sample(3, 355);
    const Bytes cbr = menu.cbr();
    // A menu file is the header to products (25952 bytes), the icons, the lanes (194) and the
    // groups (2292). With three icons the lanes start at 25952 + 3 * 9818 = 55406, the groups at
    // 55600, and the end is at 57892.
    ASSERT_EQ(cbr.size(), 57892u);
    EXPECT_EQ(Bytes(cbr.begin() + 55406, cbr.begin() + 55406 + 194), menu.lanes);
    EXPECT_EQ(Bytes(cbr.begin() + 55600, cbr.end()), menu.groups);
    root.write_bytes(MENU, cbr);
    ASSERT_EQ(NVM_loadAll(), 1);  // nothing stored yet: loaded from the menu file
    nvm_reset_memory();
    TraceCapture trace;
    EXPECT_EQ(PLIB_loadMenuCbr(), 1);
    EXPECT_TRUE(trace.contains("copy success"));
    expect_holds(menu);
    expect_files(menu);
    EXPECT_EQ(PLIB_numIconsGet(), 3);
    EXPECT_EQ(PLIB_numGroupsGet(), 2);

    // A product that does not exist is not checked.
    Library unused = Library::sample(3, 356);
    // The byte is changed after sealing, so product 20 has a wrong CRC. It is not marked as
    // present, and the load takes it over byte for byte.
    unused.product(20)[40] ^= 1;
    root.write_bytes(MENU, unused.cbr());
    EXPECT_EQ(PLIB_loadCbrFile(MENU), PLIB_CBR_LOADED);
    EXPECT_EQ(working_chunk1(), unused.chunk1);
}

struct BadMenu {
    const char* name;
    int result;  // of PLIB_loadCbrFile
    void (*spoil)(Bytes&);
};

TEST_F(Library_, AMalformedMenuFileIsRefusedAndTheLibraryLeftAsItWas)
{
    // Result 2 stands for a length that does not fit the icon count or a count that is refused,
    // and 1 for a wrong CRC in a chunk of a file of the right length. With 4 icons counted, for
    // instance, 67710 bytes would be needed and only 57892 are there. The icon count is sealed
    // again in those cases so that the CRC does not decide the result.
    const BadMenu cases[] = {
        {"empty", 2, [](Bytes& b) { b.clear(); }},
        {"header only", 2, [](Bytes& b) { b.resize(336); }},
        {"one byte short", 2, [](Bytes& b) { b.pop_back(); }},
        {"one byte long", 2, [](Bytes& b) { b.push_back(0); }},
        {"an icon missing", 2, [](Bytes& b) { b.erase(b.begin() + 25952, b.begin() + 25952 + 9818); }},
        {"41 icons",
         2,
         [](Bytes& b) {
             b[338] = 41;
             seal(&b[336], 16);
         }},
        {"4 icons counted, 3 present",
         2,
         [](Bytes& b) {
             b[338] = 4;
             seal(&b[336], 16);
         }},
        {"2 icons counted, 3 present",
         2,
         [](Bytes& b) {
             b[338] = 2;
             seal(&b[336], 16);
         }},
        {"header CRC", 1, [](Bytes& b) { b[200] ^= 1; }},
        {"old header CRC over 330 bytes",
         1,
         [](Bytes& b) { put_le16(&b[0], crc16_compute(&b[2], 330)); }},
        {"configuration CRC", 1, [](Bytes& b) { b[341] ^= 1; }},
        {"product CRC", 1, [](Bytes& b) { b[352 + 640 * 9 + 100] ^= 1; }},
        {"icon CRC", 1, [](Bytes& b) { b[25952 + 9818 * 2 + 9000] ^= 1; }},
        {"lanes CRC", 1, [](Bytes& b) { b[55406 + 100] ^= 1; }},
        {"groups CRC", 1, [](Bytes& b) { b[55600 + 2000] ^= 1; }},
    };
    const Library stored = Library::sample(2, 340);
    install(stored);
    ASSERT_EQ(NVM_loadAll(), 1);
    const Bytes before = working_all();
    const Library menu = Library::sample(3, 360);
    for (const BadMenu& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes b = menu.cbr();
        c.spoil(b);
        root.write_bytes(MENU, b);
        // Loading the file directly tells the reasons apart, while the menu load answers 0 for
        // each of them. Either way the working copy must be untouched, so the file has to be
        // checked completely before anything is taken over.
        EXPECT_EQ(PLIB_loadCbrFile(MENU), c.result);
        EXPECT_EQ(PLIB_loadMenuCbr(), 0);
        EXPECT_EQ(working_all(), before);
        expect_files(stored);
    }
    root.remove(MENU);
    EXPECT_EQ(PLIB_loadCbrFile(MENU), PLIB_CBR_READ_FAILED);
    EXPECT_EQ(PLIB_loadMenuCbr(), 0);

    // Sound files the library cannot keep: another revision, a product out
    // of range or without a well-formed name.
    struct Unkept {
        const char* name;
        void (*spoil)(Library&);
    };
    // These libraries are sealed after the change, so all CRCs are right and the refusal comes
    // from the contents alone. An image index of 3 is one too high for three icons.
    const Unkept unkept[] = {
        {"revision 2", [](Library& l) { put_le16(&l.chunk1[2], 2); }},
        {"product out of range", [](Library& l) { put_le16(l.product(4) + COOK_TEMP, 376); }},
        {"image index beyond the icons", [](Library& l) { l.product(4)[IMAGE_INDEX] = 3; }},
        {"no well-formed name",
         [](Library& l) {
             for (std::size_t s = 0; s < 10; ++s)
                 std::memcpy(l.slot(4, s), "\xC0\x80", 3);
         }},
    };
    for (const Unkept& c : unkept) {
        SCOPED_TRACE(c.name);
        Library l = Library::sample(3, 360);
        c.spoil(l);
        root.write_bytes(MENU, l.seal_all().cbr());
        EXPECT_EQ(PLIB_loadMenuCbr(), 0);
        EXPECT_EQ(working_all(), before);
        expect_files(stored);
    }

    // A name repaired as a save repairs it is kept.
    Library repaired = Library::sample(3, 360);
    // Slot 6 alone is malformed, so the repair can fill it from slot 0. One bad translation
    // therefore does not cost the customer the whole menu.
    std::memcpy(repaired.slot(4, 6), "\xC0\x80", 3);
    root.write_bytes(MENU, repaired.seal_all().cbr());
    EXPECT_EQ(PLIB_loadMenuCbr(), 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(gPLIBCBR_WkCpy.chunk1 + 352 + 640 * 4 + NAME + SLOT * 6)),
              "FRIES 4");
}

// The start-up load takes PAR back only when every product whose Prod_Valid
// is not 0 has a right CRC; a menu that holds another is refused, or every
// start would reload the menu file over the edits saved since.
TEST_F(Library_, AMenuWithAProductMarkedPresentAndAWrongCrcIsRefused)
{
    struct Case {
        const char* name;
        std::size_t product;
        std::uint8_t valid;
    };
    const Case cases[] = {
        {"beyond the products, Prod_Valid 2", 20, 2},
        {"an existing product, Prod_Valid 255", 3, 255},
    };
    const Library stored = Library::sample(2, 340);
    install(stored);
    ASSERT_EQ(NVM_loadAll(), 1);
    const Bytes before = working_all();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Library l = Library::sample(3, 360);
        // The mark is changed without sealing again, which is what makes the CRC wrong.
        l.product(c.product)[VALID] = c.valid;
        root.write_bytes(MENU, l.cbr());
        EXPECT_EQ(PLIB_loadMenuCbr(), 0);
        EXPECT_EQ(working_all(), before);
        expect_files(stored);
    }

    // A product that is not there may hold anything.
    Library absent = Library::sample(3, 360);
    absent.product(20)[100] = 0x5A;
    root.write_bytes(MENU, absent.cbr());
    ASSERT_EQ(PLIB_loadMenuCbr(), 1);
    // The value 222 exists only in the saved files. If the restart fell back on the menu file, the
    // edit would be gone, so reading it back proves that PAR was accepted despite the wrong CRC of
    // product 20.
    ASSERT_EQ(NVM_productFieldSetValue(static_cast<std::uint8_t>(ProductFieldId::CookTime), 0, 222), 2);
    ASSERT_EQ(PLIB_save(PLIB_SAVE_PRODUCTS), 1);
    restart();
    EXPECT_EQ(NVM_productFieldGetValue(static_cast<std::uint8_t>(ProductFieldId::CookTime), 0), 222);
}

TEST_F(Library_, AMenuLoadWhoseSaveFailsReportsTheFailedWrite)
{
    const Library menu = Library::sample(3, 360);
    root.write_bytes(MENU, menu.cbr());
    plib_set_write_observer(spoil_par);
    g_corruptions = 100;
    // The flag makes the failing save of PAR return instead of restarting the board. The
    // write-failed flag is cleared first, so that the 1 read below can only come from this load.
    PLIB_loadInProgressFlag(PLIB_FLAG_SET);
    PLIB_writeFailedFlag(PLIB_FLAG_CLEAR);
    EXPECT_EQ(PLIB_loadMenuCbr(), 0);
    EXPECT_EQ(PLIB_writeFailedFlag(PLIB_FLAG_READ), 1);
    // The new menu is already in the working copy when its save fails. A result of 0 therefore
    // does not always mean that the old library is still in use.
    expect_holds(menu);
    // The icons are written all the same.
    EXPECT_EQ(file(IMG), menu.img());
    EXPECT_EQ(PLIB_writeFailedFlag(PLIB_FLAG_CLEAR), 0);
    EXPECT_EQ(PLIB_loadInProgressFlag(PLIB_FLAG_CLEAR), 0);
}

TEST_F(Library_, TheDefaultMenuIsMadeFromTheMenuFileAndAFailedCopyIsAFailure)
{
    const Library menu = Library::sample(3, 360);
    root.write_bytes(MENU, menu.cbr());
    EXPECT_EQ(PLIB_saveAsDefaultMenu(), 1);
    EXPECT_EQ(file(D_MENU), menu.cbr());
    EXPECT_EQ(file(D_MENU_B), menu.cbr());
    expect_holds(menu);
    expect_files(menu);

    // A menu file that would never load does not replace the default menu.
    Library revision2 = Library::sample(2, 361);
    // The revision is the two-byte number right after the header's CRC. All CRCs are made right
    // again, so only the library's own acceptance check can refuse this file, and it has to run
    // before the default menu is overwritten.
    put_le16(&revision2.chunk1[2], 2);
    root.write_bytes(MENU, revision2.seal_all().cbr());
    EXPECT_EQ(PLIB_saveAsDefaultMenu(), 0);
    EXPECT_EQ(file(D_MENU), menu.cbr());

    // A copy that fails is reported.
    root.write_bytes(MENU, menu.cbr());
    root.remove(D_MENU_B);
    // A non-empty directory in place of D_MENU_B makes the second copy fail. The result must then
    // be 0, although the menu itself is good.
    root.mkdir(D_MENU_B);
    root.write("/opt/KT2600/D_MENU_B.cbr/keep", "x");
    EXPECT_EQ(PLIB_saveAsDefaultMenu(), 0);

    const Library factory = Library::sample(1, 370);
    root.write_bytes(D_MENU, factory.cbr());
    root.remove(MENU);
    // The default menu is sound, but it cannot be copied over a non-empty directory at MENU. The
    // load stops there, and the working copy keeps the earlier menu.
    root.mkdir(MENU);
    root.write("/opt/KT2600/MENU.cbr/keep", "x");
    TraceCapture trace;
    EXPECT_EQ(PLIB_loadDefaultMenu(), 0);
    EXPECT_TRUE(trace.contains("CBR return value = 0"));
    expect_holds(menu);

    // The service menu's reset: no menu left tells the screens.
    EXPECT_EQ(NVM_resetFactoryMenu(), 1);
    EXPECT_EQ(GUI_App_IsMenuLoaded(), 1);
    std::filesystem::remove_all(root.host(MENU));
    // The flag is put back by hand, so the check below shows only that a successful reset does not
    // raise it again.
    GUI_App_SetMenuLoaded(0);
    EXPECT_EQ(NVM_resetFactoryMenu(), 1);
    EXPECT_EQ(GUI_App_IsMenuLoaded(), 0);
    expect_holds(factory);
    EXPECT_EQ(file(MENU), factory.cbr());
}

// A default menu the library refuses leaves the menu file, which every start
// falls back on, as it was.
TEST_F(Library_, ADefaultMenuTheLibraryRefusesLeavesTheMenuFile)
{
    const Library menu = Library::sample(3, 360);
    root.write_bytes(MENU, menu.cbr());
    ASSERT_EQ(PLIB_loadMenuCbr(), 1);
    Library revision2 = Library::sample(2, 361);
    put_le16(&revision2.chunk1[2], 2);
    root.write_bytes(D_MENU, revision2.seal_all().cbr());
    // The file has right CRCs but revision 2. It must be accepted before it is copied to MENU,
    // otherwise a refused default would destroy the one menu that still loads.
    EXPECT_EQ(PLIB_loadDefaultMenu(), 0);
    EXPECT_EQ(file(MENU), menu.cbr());
    expect_holds(menu);
    expect_files(menu);
}

}  // namespace
