/*
 * Builds upgrade images and archives in memory and writes them to a folder as a stick's files.
 * write_stick walks the image table: UI programs become a tar archive behind a checksummed header,
 * board and sensor images become Intel HEX text, and the menu is packed from a product library. A
 * requested fault goes into the file's bytes only, so the returned contents still hold the good
 * image. Gateway and package archives are made by running tar and zip in a temporary folder.
 * Building a menu from a board switches the process-wide root and product library, so it must not
 * run beside other users of them.
 */
#include "stick/stick_maker.h"

#include "gateway/gateway_scripts.h"

#include "fryer/fryer_products.h"
#include "params/product_library.h"
#include "platform/byte_order.h"
#include "platform/eeprom_file.h"
#include "platform/install_root.h"
#include "platform/usb_files.h"
#include "upgrade/image_integrity.h"
#include "upgrade/menu_package.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <iterator>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>

extern char** environ;

namespace fs = std::filesystem;

namespace simstick {

// info() uses the enumerator's value as the index here, so the rows must stand in the order of
// StickImage.
const std::array<StickImageInfo, 10> kStickImages{{
    {StickImage::UiB, "uib", "QXUIBImg.bin", SWUP_IMAGE_UI0},
    {StickImage::UiC, "uic", "QXUICImg.bin", SWUP_IMAGE_UI1},
    {StickImage::UiX, "uix", "QXUIXImg.bin", SWUP_IMAGE_UI2},
    {StickImage::Sib, "sib", "SIBUImg.bin", SWUP_IMAGE_SIB},
    {StickImage::Vib, "vib", "VIBUImg.bin", SWUP_IMAGE_VIB},
    {StickImage::Fib, "fib", "QXFIBImg.bin", SWUP_IMAGE_FIB},
    {StickImage::Iob, "iob", "QXIOBImg.bin", SWUP_IMAGE_IOB},
    {StickImage::Oqs, "oqs", "KT_OQS.hex", SWUP_IMAGE_OQS},
    {StickImage::OqsOc, "ocd", "KT_OQS.ocd", SWUP_IMAGE_OQS_OC},
    {StickImage::Menu, "menu", "FRYMENU.cbr", SWUP_IMAGE_MENU},
}};

const StickImageInfo& info(StickImage image) { return kStickImages[static_cast<std::size_t>(image)]; }

const StickImageInfo* find_image(const std::string& key)
{
    for (const StickImageInfo& i : kStickImages)
        if (key == i.key)
            return &i;
    return nullptr;
}

namespace {

constexpr std::uint32_t WORD_DATA = 3;  // image bytes per FIB/IOB word
constexpr std::uint32_t HEX_RECORD = 16;
constexpr std::uint32_t TAR_BLOCK = 512;

// The most image bytes a board can take. FIB and IOB capacities count four-byte words that carry
// three image bytes each, so a capacity of 4096 would leave 4096 / 4 * 3 = 3072. UI and menu
// images get 0, as they are not made by board_image.
std::uint32_t capacity(StickImage image)
{
    switch (image) {
    case StickImage::Sib: return SWUP_SIB_IMAGE_CAPACITY;
    case StickImage::Vib: return SWUP_VIB_IMAGE_CAPACITY;
    case StickImage::Fib: return SWUP_FIB_IMAGE_CAPACITY / 4 * WORD_DATA;
    case StickImage::Iob: return SWUP_IOB_IMAGE_CAPACITY / 4 * WORD_DATA;
    case StickImage::Oqs: return SWUP_OQS_IMAGE_CAPACITY;
    case StickImage::OqsOc: return SWUP_OQS_OC_IMAGE_CAPACITY;
    default: return 0;
    }
}

// Tells which images get a filler byte after every three; board_image and write_stick must agree
// on this, so both ask here.
bool padded(StickImage image) { return image == StickImage::Fib || image == StickImage::Iob; }

// Fills the field with width - 1 digits and a closing NUL: mode 0755 in a field of 8 becomes
// "0000755".
void put_octal(std::uint8_t* field, std::size_t width, std::uint32_t value)
{
    std::snprintf(reinterpret_cast<char*>(field), width, "%0*o", static_cast<int>(width - 1), value);
}

// Appends one regular file in ustar form: a 512-byte header, the content, and zeros up to the next
// block.
void add_tar_file(Bytes& tar, const char* name, const std::string& content, std::uint32_t mode)
{
    std::array<std::uint8_t, TAR_BLOCK> h{};
    std::snprintf(reinterpret_cast<char*>(&h[0]), 100, "%s", name);
    put_octal(&h[100], 8, mode);
    put_octal(&h[108], 8, 0);
    put_octal(&h[116], 8, 0);
    put_octal(&h[124], 12, static_cast<std::uint32_t>(content.size()));
    put_octal(&h[136], 12, 0);
    // The header checksum is defined with its own field counted as spaces, so they must be in
    // place before the sum is taken.
    std::memset(&h[148], ' ', 8);
    h[156] = '0';
    std::memcpy(&h[257], "ustar", 6);
    std::memcpy(&h[263], "00", 2);
    std::uint32_t sum = 0;
    for (std::uint8_t b : h)
        sum += b;
    // Six digits and a NUL fill seven of the eight bytes; the last keeps its space, as the format
    // wants.
    std::snprintf(reinterpret_cast<char*>(&h[148]), 7, "%06o", sum);
    tar.insert(tar.end(), h.begin(), h.end());
    tar.insert(tar.end(), content.begin(), content.end());
    // Rounds up to whole blocks: 513 bytes grow to 1024, while 512 stay as they are.
    tar.resize((tar.size() + TAR_BLOCK - 1) / TAR_BLOCK * TAR_BLOCK, 0);
}

void write_file(const fs::path& path, std::span<const std::uint8_t> bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A failed open leaves the stream failed as well, so this one check covers both opening and
    // writing.
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

Bytes as_bytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

// A file that cannot be opened reads as empty, without an error.
Bytes read_file(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// A folder of its own for building one archive, removed afterwards.
class Workbench {
public:
    Workbench()
    {
        std::string tmpl = (fs::temp_directory_path() / "fryer-stick-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so tmpl holds the real folder name
        // afterwards.
        if (::mkdtemp(tmpl.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        dir_ = tmpl;
    }
    ~Workbench()
    {
        std::error_code ec;
        // The overload with an error code is used because a destructor must not throw; a folder
        // that cannot be removed is left behind.
        fs::remove_all(dir_, ec);
    }
    Workbench(const Workbench&) = delete;
    Workbench& operator=(const Workbench&) = delete;

    const fs::path& dir() const { return dir_; }
    // The name may contain folders, which are made on the way. With perms left at none the file
    // keeps its default mode.
    void put(const std::string& name, const std::string& text, fs::perms perms = fs::perms::none) const
    {
        const fs::path p = dir_ / name;
        fs::create_directories(p.parent_path());
        write_file(p, as_bytes(text));
        if (perms != fs::perms::none)
            fs::permissions(p, perms);
    }
    // Runs the tool here; throws when it fails.
    void run(const std::vector<std::string>& argv) const
    {
        // Both a tool that could not be started (-1) and one that ended with an error status count
        // as failure.
        if (run_tool(argv, dir_.string()) != 0)
            throw std::runtime_error("stick maker: " + argv[0] + " failed");
    }
    Bytes take(const std::string& name) const { return read_file(dir_ / name); }

private:
    fs::path dir_;
};

constexpr fs::perms kExecutable = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec;

// Bytes that no compressor makes smaller.
std::string noise(std::uint32_t size, std::uint32_t seed)
{
    std::string out(size, '\0');
    // The shifts and xors below can never leave a zero state, so the + 1 keeps seed 0 from
    // producing nothing but zeros. The same size and seed give the same bytes again.
    std::uint64_t x = 0x9E3779B97F4A7C15ull * (seed + 1);
    for (char& c : out) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        c = static_cast<char>(x >> 24);
    }
    return out;
}

}  // namespace

// Finds the tool through PATH, runs it in the given folder and waits for it. Returns its exit
// status, or -1 when it could not be started, could not be waited for or was ended by a signal.
int run_tool(const std::vector<std::string>& argv, const std::string& folder)
{
    std::vector<char*> args;
    // The pointers borrow the strings in argv, which outlive the spawn call.
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    // The argument list has to end in a null pointer.
    args.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    // The change of folder happens in the child, so this process keeps its own working directory.
    // Input and output go to /dev/null, while error messages still reach the caller's stderr.
    posix_spawn_file_actions_addchdir_np(&files, folder.c_str());
    posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = ::posix_spawnp(&pid, args[0], &files, nullptr, args.data(), environ);
    // Released before the result is looked at, so the failure path frees it too.
    posix_spawn_file_actions_destroy(&files);
    if (rc != 0)
        return -1;
    int status = 0;
    // A signal may interrupt the wait; only then is it tried again, so that the child does not
    // stay unreaped.
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string gateway_firmware_name(const std::string& agent) { return "tobrix_" + agent + ".tar.gz"; }

std::string gateway_config_name(const std::string& agent) { return "tobrix_config_" + agent + ".zip"; }

// Gives each packed file a text that can be worked out again from the options. A version_middle of
// 7 makes version.txt say SUI_SOFTWARE_VERSION=2.7.0; other files name themselves, the agent and
// the seed.
std::string gateway_file_text(const GatewayFirmwareOptions& o, const std::string& name)
{
    if (name == "version.txt")
        return "SUI_SOFTWARE_VERSION=2." + std::to_string(o.version_middle) + ".0\n";
    return name + " of the " + o.agent + " package, seed " + std::to_string(o.seed) + "\n";
}

// Lays the gateway's tree out under qaz4 and packs it with tar and gzip. The two programs can be
// left out one by one, while the version, configuration, certificate, service and script files are
// put in every time.
Bytes gateway_firmware_archive(const GatewayFirmwareOptions& o)
{
    Workbench w;
    // The name serves twice: as the path under qaz4 and as the key for the file's text.
    auto put = [&](const std::string& name, fs::perms perms = fs::perms::none) {
        w.put("qaz4/" + name, gateway_file_text(o, name), perms);
    };
    if (o.with_can_app)
        put("tobrix_can_app", kExecutable);
    if (o.with_agent)
        put("iotagent_" + o.agent, kExecutable);
    put("version.txt");
    for (const char* f : {"config/deviceConfig", "config/imsConfig", "config/awsConfig_IMS", "config/endpoint.dat",
                          "config/modem/modem.conf", "certs/root-ca.pem", "service/K96tobrix"})
        put(f);
    for (const simgateway::GatewayScript& s : simgateway::gateway_scripts())
        w.put(std::string("qaz4/script/") + s.name, s.text, kExecutable);
    w.run({"tar", "-czf", "archive.tar.gz", "qaz4"});
    return w.take("archive.tar.gz");
}

// Packs only the parts the options hold. Files in certs count only when certs_folder is set, and
// with it set an empty certs folder is packed as well.
Bytes gateway_config_archive(const GatewayConfigOptions& o)
{
    Workbench w;
    fs::create_directories(w.dir() / "tree");
    std::vector<std::string> members;
    if (!o.fryer_conf.empty()) {
        w.put("tree/fryer.conf", o.fryer_conf);
        members.push_back("fryer.conf");
    }
    for (const auto& [name, text] : o.config)
        w.put("tree/config/" + name, text);
    if (!o.config.empty())
        members.push_back("config");
    if (o.certs_folder) {
        fs::create_directories(w.dir() / "tree/certs");
        for (const auto& [name, text] : o.certs)
            w.put("tree/certs/" + name, text);
        members.push_back("certs");
    }
    // zip runs inside tree so that member names start at fryer.conf, config or certs; the archive
    // goes one level up, outside the folder being packed.
    std::vector<std::string> zip{"zip", "-q", "-r", "../archive.zip"};
    zip.insert(zip.end(), members.begin(), members.end());
    // Workbench::run would start in the bench's top folder, so the tool is run directly with tree
    // as its folder.
    if (run_tool(zip, (w.dir() / "tree").string()) != 0)
        throw std::runtime_error("stick maker: zip failed");
    return w.take("archive.zip");
}

// Makes an archive in an archive: a compressed tar of the opt tree, inside a plain tar that may
// also carry the compatibility rules.
Bytes firmware_package(const PackageOptions& o)
{
    Workbench w;
    const std::string packages = "inner/opt/firmware_manager/packages/" + o.folder + "/";
    w.put(packages + "version.txt", o.version);
    // Noise keeps the compressed package about as large as payload_size asks; regular text would
    // shrink.
    w.put(packages + "payload.bin", noise(o.payload_size, o.seed));
    fs::create_directories(w.dir() / "outer");
    w.run({"tar", "-czf", "outer/package.tar.gz", "-C", "inner", "opt"});
    if (o.with_rules)
        w.put("outer/compatibility_rules.txt", o.rules);
    // The -C option keeps "outer" out of the member names, so both files sit at the top of the
    // package.
    std::vector<std::string> tar{"tar", "-cf", "package.tar", "-C", "outer", "package.tar.gz"};
    if (o.with_rules)
        tar.push_back("compatibility_rules.txt");
    w.run(tar);
    return w.take("package.tar");
}

// Puts a header in front of the payload: the mark KTUI, the UI type at byte 6, the payload length
// at byte 8 in little-endian order, and a checksum. Header bytes not set here stay zero.
Bytes ui_image(std::uint8_t ui_type, std::span<const std::uint8_t> payload)
{
    Bytes image(UI_IMAGE_HEADER_SIZE + payload.size(), 0);
    std::memcpy(image.data(), "KTUI", 4);
    image[6] = ui_type;
    put_le32(&image[8], static_cast<std::uint32_t>(payload.size()));
    std::copy(payload.begin(), payload.end(), image.begin() + UI_IMAGE_HEADER_SIZE);
    const std::uint16_t crc = crc16_compute(payload.data(), static_cast<std::uint32_t>(payload.size()));
    // The CRC covers the payload alone and is shifted by an offset that depends on the UI type, so
    // an image with another type's number in its header does not carry the sum expected for it.
    // The addition wraps at 16 bits.
    put_le16(&image[UI_IMAGE_CRC_AT], static_cast<std::uint16_t>(crc + SWUP_uiImageCrcOffsetGet(ui_type)));
    return image;
}

Bytes program_archive(std::uint32_t program_size, std::uint32_t seed)
{
    std::string program = "#!/bin/sh\n# fryer controller from a simulated stick, seed " + std::to_string(seed) + "\n";
    // Fills up to the wanted size with letters that depend on the seed: seed 0 continues with A,
    // H, O. A size below the script's two lines skips the loop, and the resize after it cuts them
    // short.
    for (std::uint32_t i = 0; program.size() < program_size; ++i)
        program.push_back(static_cast<char>('A' + (i * 7 + seed) % 26));
    program.resize(program_size);
    Bytes tar;
    add_tar_file(tar, "KT2600", program, 0755);
    add_tar_file(tar, "S95kt2600_qaz4", "#!/bin/sh\n/opt/KT2600/bin/KT2600 &\n", 0755);
    // Two blocks of zeros mark the end of a tar archive.
    tar.resize(tar.size() + 2 * TAR_BLOCK, 0);
    return tar;
}

// Writes the data as Intel HEX: data records of up to 16 bytes, an upper-address record before the
// first and at each new 64 KiB range, then the start address and the end record. Empty data leaves
// just the last two.
std::string intel_hex(std::span<const std::uint8_t> data, std::uint32_t address)
{
    std::string text;
    // The longest record, 16 data bytes with its line end, takes 45 characters and a NUL.
    char line[64];
    auto record = [&](std::uint8_t type, std::uint16_t at, std::span<const std::uint8_t> bytes) {
        // The checksum brings the sum of all record bytes to zero modulo 256. Bytes 01 02 at
        // address 0 sum to 2 + 1 + 2 = 5, so the line is :020000000102FB.
        std::uint8_t sum = static_cast<std::uint8_t>(bytes.size() + (at >> 8) + (at & 0xFF) + type);
        int n = std::snprintf(line, sizeof line, ":%02X%04X%02X", static_cast<unsigned>(bytes.size()), at, type);
        for (std::uint8_t b : bytes) {
            n += std::snprintf(line + n, sizeof line - static_cast<std::size_t>(n), "%02X", b);
            sum = static_cast<std::uint8_t>(sum + b);
        }
        std::snprintf(line + n, sizeof line - static_cast<std::size_t>(n), "%02X\r\n",
                      static_cast<std::uint8_t>(0x100 - sum) & 0xFF);
        text += line;
    };
    std::uint32_t upper = 0;
    for (std::size_t at = 0; at < data.size(); at += HEX_RECORD) {
        const std::uint32_t a = address + static_cast<std::uint32_t>(at);
        // Data records hold only the low 16 address bits. Starting at 0xFFF0, the second record
        // lies at 0x10000, so a new base record with upper half 1 has to come before it.
        if (at == 0 || (a >> 16) != upper) {
            upper = a >> 16;
            const std::uint8_t base[2] = {static_cast<std::uint8_t>(upper >> 8), static_cast<std::uint8_t>(upper)};
            record(0x04, 0, base);
        }
        // The last record takes what is left: 20 bytes make one record of 16 and one of 4.
        record(0x00, static_cast<std::uint16_t>(a), data.subspan(at, std::min<std::size_t>(HEX_RECORD, data.size() - at)));
    }
    const std::uint8_t start[4] = {static_cast<std::uint8_t>(address >> 24), static_cast<std::uint8_t>(address >> 16),
                                   static_cast<std::uint8_t>(address >> 8), static_cast<std::uint8_t>(address)};
    record(0x05, 0, start);
    record(0x01, 0, {});
    return text;
}

// Inserts a zero after every third byte: 1 2 3 4 5 6 becomes 1 2 3 0 4 5 6 0. A leftover group of
// one or two gets no filler, which is why board_image trims the size to a multiple of three first.
Bytes padded_words(std::span<const std::uint8_t> image)
{
    Bytes out;
    out.reserve(image.size() / WORD_DATA * 4 + 4);
    for (std::size_t i = 0; i < image.size(); ++i) {
        out.push_back(image[i]);
        if (i % WORD_DATA == WORD_DATA - 1)
            out.push_back(0);
    }
    return out;
}

Bytes board_image(StickImage image, std::uint32_t size, std::uint32_t seed)
{
    // Too large a size is cut to the capacity without an error. For word images the rest is
    // dropped as well, so 1000 becomes 999.
    size = std::min(size, capacity(image));
    if (padded(image))
        size -= size % WORD_DATA;
    Bytes b(size);
    // The pattern depends on position, seed and image kind, so a run can be repeated.
    for (std::uint32_t i = 0; i < size; ++i)
        b[i] = static_cast<std::uint8_t>((i * 31 + seed * 17 + static_cast<std::uint32_t>(image) * 5) >> 2);
    // The heating-control and valve boards' images begin with their length.
    if ((image == StickImage::Sib || image == StickImage::Vib) && size >= 6) {
        // The length is split: low half at byte 0, high half at byte 4, with the pattern left in
        // between. A length of 0x12345 would store 45 23 at 0 and 01 00 at 4. Both halves need the
        // six bytes tested for above.
        put_le16(&b[0], static_cast<std::uint16_t>(size));
        put_le16(&b[4], static_cast<std::uint16_t>(size >> 16));
    }
    return b;
}

// Turns a product library into the bytes of a menu file: header, products and configuration in
// chunk1, then the icons in use, the lanes and the groups. Each chunk is sealed only after its
// last change.
Bytes menu_package(const PlibWorkingCopy& library)
{
    // The one static copy keeps the caller's library unchanged, but is shared between calls, so
    // two must not overlap.
    static PlibWorkingCopy c;
    c = library;
    const std::size_t icons = plib_num_icons(c);
    c.chunk1[PLIB_CONFIG_OFFSET + PLIB_CFG_NUM_ICONS] = static_cast<std::uint8_t>(icons);
    std::uint8_t* header = c.chunk1;
    put_le16(header + PLIB_HDR_REVISION, PLIB_ACCEPTED_REVISION);
    put_le32(header + PLIB_HDR_CONFIG_LOCATION, PLIB_CONFIG_OFFSET);
    for (std::size_t p = 0; p < PLIB_PRODUCT_COUNT; ++p) {
        put_le32(header + PLIB_HDR_PRODUCT_LOCATIONS + 4 * p, static_cast<std::uint32_t>(plib_product_offset(p)));
        plib_chunk_seal(plib_product(c, p));
    }
    for (std::size_t k = 0; k < PLIB_ICON_COUNT; ++k) {
        // Icons follow chunk1 in the file, so their positions count from its end. Unused entries
        // get location 0 and no seal.
        const std::size_t at = k < icons ? PLIB_CHUNK1_SIZE + plib_icon_offset(k) : 0;
        put_le32(header + PLIB_HDR_ICON_LOCATIONS + 4 * k, static_cast<std::uint32_t>(at));
        if (k < icons)
            plib_chunk_seal(plib_icon(c, k));
    }
    put_le32(header + PLIB_HDR_GROUPS_LOCATION, static_cast<std::uint32_t>(plib_cbr_groups(icons)));
    put_le32(header + PLIB_HDR_LANES_LOCATION, static_cast<std::uint32_t>(plib_cbr_lanes(icons)));
    // The icon count was stored in this chunk above, so sealing it earlier would leave the seal
    // out of date.
    plib_chunk_seal({c.chunk1 + PLIB_CONFIG_OFFSET, PLIB_CONFIG_SIZE});
    plib_chunk_seal(c.lanes);
    plib_chunk_seal(c.groups);
    // The header is sealed last because the locations written above all lie in it.
    plib_chunk_seal({c.chunk1, PLIB_HEADER_SIZE});

    // The order and lengths here must match the locations in the header. Only the icons in use are
    // copied, which is why the lanes and groups positions depend on the icon count.
    Bytes b(c.chunk1, c.chunk1 + PLIB_CHUNK1_SIZE);
    b.insert(b.end(), c.icons, c.icons + plib_icon_offset(icons));
    b.insert(b.end(), c.lanes, c.lanes + PLIB_LANES_SIZE);
    b.insert(b.end(), c.groups, c.groups + PLIB_GROUPS_SIZE);
    return b;
}

// Opens the board's settings and packs the library from the global gPLIBCBR_WkCpy. The former root
// is put back afterwards, so later code does not go on working in the board's folder.
Bytes menu_from_board(const std::string& board_root)
{
    const std::string previous = uic_root();
    simfryer::open_board_settings(board_root);
    Bytes b = menu_package(gPLIBCBR_WkCpy);
    EEPROM_Close();
    uic_set_root(previous);
    return b;
}

// Programs four products into a throwaway board folder and packs the library that results.
Bytes sample_menu()
{
    std::string folder = (fs::temp_directory_path() / "fryer-stick-board-XXXXXX").string();
    if (::mkdtemp(folder.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    for (const char* dir : {"opt/KT2600/bin", "opt/tobrix/can_app/config", "tmp", "dev"})
        fs::create_directories(fs::path(folder) / dir);
    const std::string previous = uic_root();
    static constexpr std::array<simfryer::LaneProduct, 4> kProducts{{
        {"FRIES", 180, 350},
        {"NUGGETS", 240, 345},
        {"FILLETS", 300, 340},
        {"HASH BROWNS", 150, 350},
    }};
    const bool programmed = simfryer::program_lane_products(folder, kProducts);
    // Failure is only noted here and thrown at the end, so that closing the EEPROM, restoring the
    // root and removing the folder happen first.
    Bytes b = programmed ? menu_package(gPLIBCBR_WkCpy) : Bytes{};
    EEPROM_Close();
    uic_set_root(previous);
    std::error_code ec;
    fs::remove_all(folder, ec);
    if (!programmed)
        throw std::runtime_error("the sample menu's products could not be written");
    return b;
}

std::string damage_hex(const std::string& text)
{
    // The checksum of the middle data record made wrong.
    std::vector<std::size_t> records;
    // A record's type stands seven characters after its colon, behind two digits of length and
    // four of address; 00 marks data.
    for (std::size_t at = text.find(':'); at != std::string::npos; at = text.find(':', at + 1))
        if (text.compare(at + 7, 2, "00") == 0)
            records.push_back(at);
    std::string damaged = text;
    // With no data record there is nothing to damage, and the text comes back unchanged.
    if (records.empty())
        return damaged;
    // The digit before the line end is the last of the checksum. It becomes 0, or 1 if it was 0,
    // so it differs in either case: FB turns into F0.
    const std::size_t end = damaged.find('\r', records[records.size() / 2]);
    char& digit = damaged[end - 1];
    digit = digit == '0' ? '1' : '0';
    return damaged;
}

// Writes the stick and returns what it put there. Existing files of the same names are
// overwritten; others in the folder are left alone.
StickContents write_stick(const std::string& folder, const StickOptions& options)
{
    fs::create_directories(folder);
    StickContents out;
    const auto size_of = [&](StickImage image) {
        const auto it = options.sizes.find(image);
        return it != options.sizes.end() ? it->second : options.board_image_size;
    };
    for (const StickImageInfo& i : kStickImages) {
        if (std::find(options.left_out.begin(), options.left_out.end(), i.image) != options.left_out.end())
            continue;
        const bool faulty = options.fault && options.fault->first == i.image;
        // Corrupt is only a filler when this image has no fault; each use tests faulty first.
        const Fault fault = faulty ? options.fault->second : Fault::Corrupt;
        Bytes image;
        Bytes file;
        if (i.type == SWUP_IMAGE_UI0 || i.type == SWUP_IMAGE_UI1 || i.type == SWUP_IMAGE_UI2) {
            // The distance from UiB gives types 0, 1 and 2. Adding the type to the seed makes the
            // three programs differ.
            const auto ui_type = static_cast<std::uint8_t>(static_cast<int>(i.image) - static_cast<int>(StickImage::UiB));
            image = ui_image(ui_type, program_archive(options.ui_program_size, options.seed + ui_type));
            file = image;
            // Flips bits in the middle of the payload after the CRC was stored, so the header
            // stays readable while the checksum no longer fits.
            if (faulty && fault == Fault::Corrupt)
                file[UI_IMAGE_HEADER_SIZE + (file.size() - UI_IMAGE_HEADER_SIZE) / 2] ^= 0x5A;
        } else if (i.image == StickImage::Menu) {
            // Ready-made menu bytes win over a board's settings, and the sample menu is used when
            // neither is given.
            image = !options.menu.empty()                  ? options.menu
                    : options.menu_board_root.empty() ? sample_menu()
                                                      : menu_from_board(options.menu_board_root);
            file = image;
            // Changes the first letter of the first product's name without sealing its chunk
            // again.
            if (faulty && fault == Fault::Corrupt)
                file[plib_product_offset(0) + PROD_NAME] ^= 0x20;
        } else {
            image = board_image(i.image, size_of(i.image), options.seed);
            const std::string hex = intel_hex(padded(i.image) ? padded_words(image) : image);
            file = as_bytes(faulty && fault == Fault::Corrupt ? damage_hex(hex) : hex);
        }
        // Emptying works alike for every kind: the file is still made, with no bytes in it.
        if (faulty && fault == Fault::Empty)
            file.clear();
        const std::string name = i.image == StickImage::Menu ? options.menu_name : i.file;
        write_file(fs::path(folder) / name, file);
        // The file's bytes are a separate copy, so moving the good image out does not touch them.
        out.images[i.image] = std::move(image);
        out.files[i.image] = name;
    }
    auto add_archive = [&](const std::string& name, Bytes bytes) {
        write_file(fs::path(folder) / name, bytes);
        out.archives[name] = std::move(bytes);
    };
    if (options.gateway_firmware)
        add_archive(gateway_firmware_name(options.gateway_firmware->agent),
                    gateway_firmware_archive(*options.gateway_firmware));
    if (options.gateway_config)
        add_archive(gateway_config_name(options.gateway_config->agent),
                    gateway_config_archive(*options.gateway_config));
    if (options.package)
        add_archive(options.package->name, firmware_package(*options.package));
    // The marker is an empty file whose name alone counts, written after all the others.
    if (options.marker)
        write_file(fs::path(folder) / USB_STICK_MARKER, {});
    return out;
}

}  // namespace simstick
