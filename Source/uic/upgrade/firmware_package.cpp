/*
 * Takes a firmware package from a folder or from received chunks and has it installed.
 * Upload_FUM_Package packs the package and reads the packed file into g_buffer one chunk per call,
 * while copyFUMPackage_SDRAMToFlash appends chunks from that buffer to the packed file.
 * installFUMPackage then unpacks the layers, compares versions, checks the compatibility rules,
 * sends the package's path to the manager and waits for the result. The read and write positions
 * are kept in atomics between calls, so chunks have to be handled in order.
 */
#include "upgrade/firmware_package.h"

#include "can/firmware_transfer.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "platform/fd_io.h"
#include "platform/install_root.h"
#include "platform/trace.h"
#include "platform/unique_fd.h"
#include "platform/usb_files.h"
#include "screens/settings/upgrade/sw_upgrade.h"
#include "upgrade/board_images.h"
#include "upgrade/firmware_manager_client.h"
#include "upgrade/image_integrity.h"
#include "upgrade/upgrade_files.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Static and zero until a load or a transfer writes it.
std::array<std::uint8_t, FUM_BUFFER_SIZE> g_buffer{};

std::atomic<std::uint8_t> g_status{SWUP_STATUS_BAD};
std::atomic<std::uint32_t> g_packed_size{0};
// How far the packed file has been read (sending) and written (receiving).
std::atomic<std::uint32_t> g_read_at{0};
std::atomic<std::uint32_t> g_written{0};
// Takes the outcome of SendDataToIoTAgent: a compatibility verdict, or the code of
// fum_force_update once the check has passed.
std::atomic<std::uint8_t> g_check_result{FUM_COMPATIBLE};
std::array<char, FUM_NAME_MAX + 1> g_name{};

constexpr std::uint8_t PROGRESS_IN_PLACE = 99;
constexpr int PROGRESS_WAIT_MS = 10;
constexpr std::uint8_t PROGRESS_DONE = 100;
constexpr std::size_t VERSION_LINE_MAX = 256;
constexpr std::size_t RULES_LINE_MAX = 512;
constexpr const char* RULES_FILE = "compatibility_rules.txt";
constexpr const char* RULES_MARK = "QAZ4_";
constexpr const char* INNER_ARCHIVE = "package.tar.gz";
constexpr const char* PACKAGES_MEMBER = "opt/firmware_manager/";
// Where PACKAGES_MEMBER lands once unpacked, so this path, the extraction folder and the member
// name have to change together.
constexpr const char* NEW_PACKAGES_DIR = "/opt/KT2600/extracted_package/opt/firmware_manager/packages";

void write_fum_name(const char* name)
{
    debug_printf("%s %d filename \"%s\"", __func__, __LINE__, name);
    if (!swup_folder_exists(FUM_NAME_DIR))
        return;
    const UniqueFd fd(
        ::open(RootPath(FUM_NAME_PATH).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, NEW_FILE_MODE));
    if (fd.get() < 0)
        return;
    write_all(fd.get(), name, std::strlen(name));
    swup_sync(fd.get(), FUM_NAME_PATH);
}

// The first "varnostel-*.tar" of a folder into `name`: false when none.
bool find_package(const char* folder, std::array<char, FUM_NAME_MAX + 1>& name)
{
    SwupPath pattern{};
    FileSearch found{};
    if (!swup_join(pattern, folder, FUM_PACKAGE_PATTERN))
        return false;
    debug_printf("FUM fum_package_filepath %s", pattern.data());
    if (FILE_FindNext(pattern.data(), &found) != 0) {
        debug_printf("FUM fum_package_filepath error");
        return false;
    }
    std::snprintf(name.data(), name.size(), "%s", found.name);
    return true;
}

// Packs the stick's package into the extraction folder: true when packed.
bool pack(const char* folder, const char* name)
{
    // The stick's name is one argument after the end of the options.
    SwupCommand tar{"tar", "-cjf", FUM_PACKED_PATH, "-C", folder, "--"};
    // With -C the archive holds the bare file name, so unpacking it in FUM_EXTRACT_DIR puts the
    // package where find_package looks.
    tar.add(name);
    if (tar.run() == 0)
        return true;
    UIC_TRACE("packing %s failed", name);
    // A failed tar can leave a partial archive, which installFUMPackage could otherwise try to
    // unpack.
    FILE_Remove(FUM_PACKED_PATH);
    return false;
}

// A file in memory that a tool's output goes to, read back line by line.
class Output {
public:
    Output() : fd_(::memfd_create("uic-tool-output", MFD_CLOEXEC)) {}
    ~Output()
    {
        if (file_ != nullptr)
            std::fclose(file_);
    }
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;
    int fd() const { return fd_.get(); }
    // The next line (cut to the buffer, as a reader of the tool's output
    // sees it); false at the end.
    template <std::size_t N>
    bool next(std::array<char, N>& line)
    {
        // Opened on first use, so the tool has to be finished by then. The rewind is needed
        // because the tool's writes moved the file offset, which duplicated descriptors share.
        // fclose closes the duplicate and UniqueFd the original, each once.
        if (file_ == nullptr) {
            ::lseek(fd_.get(), 0, SEEK_SET);
            file_ = ::fdopen(::dup(fd_.get()), "r");
            if (file_ == nullptr)
                return false;
        }
        return std::fgets(line.data(), static_cast<int>(line.size()), file_) != nullptr;
    }

private:
    UniqueFd fd_;
    std::FILE* file_ = nullptr;
};

// True when the two first lines read and are equal: the package is
// installed already.
bool same_version_installed(const char* folder)
{
    SwupPath fresh{};
    SwupPath old{};
    SwupPath old_dir{};
    std::snprintf(fresh.data(), fresh.size(), "%s/%s/version.txt", NEW_PACKAGES_DIR, folder);
    std::snprintf(old_dir.data(), old_dir.size(), "%s%s", FUM_INSTALLED_DIR, folder);
    std::snprintf(old.data(), old.size(), "%s%s/version.txt", FUM_INSTALLED_DIR, folder);
    // A missing folder, like an unreadable version file below, counts as not installed, so in
    // doubt the install goes ahead.
    if (!swup_exists(old_dir.data()))
        return false;
    std::array<char, VERSION_LINE_MAX + 1> fresh_line{};
    std::array<char, VERSION_LINE_MAX + 1> old_line{};
    if (!swup_first_line(fresh.data(), fresh_line.data(), fresh_line.size()) ||
        !swup_first_line(old.data(), old_line.data(), old_line.size())) {
        debug_printf("Failed to open file for checking the same version.");
        return false;
    }
    // Only equality matters, not order: "2.1" differs from an installed "2.3", so an older package
    // is handed over too.
    if (std::strcmp(fresh_line.data(), old_line.data()) != 0)
        return false;
    debug_printf("the same verion %s", fresh_line.data());
    return true;
}

// The first package folder of the unpacked package, "" when none.
void first_package_folder(std::array<char, FUM_NAME_MAX + 1>& folder)
{
    folder[0] = '\0';
    DIR* dir = ::opendir(RootPath(NEW_PACKAGES_DIR).c_str());
    if (dir == nullptr) {
        debug_printf("can't open dir %s", NEW_PACKAGES_DIR);
        return;
    }
    while (const dirent* e = ::readdir(dir)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
            continue;
        std::snprintf(folder.data(), folder.size(), "%s", e->d_name);
        debug_printf("folder: %s\n", folder.data());
        break;
    }
    ::closedir(dir);
}

void remove_extraction_folder() { swup_run({"rm", "-rf", FUM_EXTRACT_DIR}); }

// The steps of an install up to the hand-over: 0 to hand over, 1 the same
// version is installed, 12 a failure. `package` gets the unpacked package's
// program path.
int unpack(SwupPath& package)
{
    // Undoes pack(): the packed file yields the varnostel-*.tar that find_package picks up. That
    // one holds INNER_ARCHIVE, from which only PACKAGES_MEMBER is taken.
    if (swup_run({"tar", "-xjf", FUM_PACKED_PATH, "-C", FUM_EXTRACT_DIR}) != 0) {
        UIC_TRACE("unpacking %s failed", FUM_PACKED_PATH);
        remove_extraction_folder();
        return FUM_INSTALL_FAILED;
    }
    std::array<char, FUM_NAME_MAX + 1> name{};
    if (!find_package(FUM_EXTRACT_DIR, name))
        return FUM_INSTALL_FAILED;
    swup_run({"rm", "-f", FUM_PACKED_PATH});
    swup_join(package, FUM_EXTRACT_DIR, name.data());
    SwupCommand inner{"tar", "-xf"};
    inner.add(package.data()).add("-C").add(FUM_EXTRACT_DIR).add(INNER_ARCHIVE);
    SwupPath inner_path{};
    swup_join(inner_path, FUM_EXTRACT_DIR, INNER_ARCHIVE);
    // The order matters: the second tar reads the file that the first one extracts, and is skipped
    // when the first fails.
    if (inner.run() != 0 ||
        swup_run({"tar", "-xf", inner_path.data(), "-C", FUM_EXTRACT_DIR, PACKAGES_MEMBER}) != 0) {
        UIC_TRACE("unpacking %s failed", name.data());
        remove_extraction_folder();
        return FUM_INSTALL_FAILED;
    }
    std::array<char, FUM_NAME_MAX + 1> folder{};
    first_package_folder(folder);
    if (folder[0] != '\0' && same_version_installed(folder.data())) {
        swup_request_state(FUM_STATE_SAME_VERSION);
        gSwUpgrade_SetProgress(PROGRESS_DONE);
        swup_wait(SAME_VERSION_WAIT_MS);
        remove_extraction_folder();
        return SWUP_INSTALL_DONE;
    }
    // Set only on the way to the hand-over, so after a failure or an equal version the getter
    // still gives the earlier name.
    std::snprintf(g_name.data(), g_name.size(), "%s", name.data());
    return 0;
}

}  // namespace

// Loads one chunk per call: first with the folder, then with null to go on from g_read_at. With
// full reads, a packed file of 2.5 buffers gives two full buffers and a half one; a fourth call
// finds nothing left and returns SWUP_LOAD_READ_ERROR with the status bad.
int Upload_FUM_Package(const char* folder)
{
    g_status.store(SWUP_STATUS_BAD);
    // A load from a folder starts the package over, whatever was read in
    // this run before.
    if (folder != nullptr)
        g_read_at.store(0);
    const std::uint32_t at = g_read_at.load();
    if (at == 0) {
        if (folder == nullptr)
            return SWUP_LOAD_NOT_FOUND;
        if (!swup_make_folder(FUM_EXTRACT_DIR, FOLDER_MODE)) {
            debug_printf("Failed to create temp directory '%s'\n\r", FUM_EXTRACT_DIR);
            return SWUP_INSTALL_FAILED;
        }
        debug_printf("FUM read start ...........................>>>>>>>>>>>");
        std::array<char, FUM_NAME_MAX + 1> name{};
        if (!find_package(folder, name))
            return SWUP_LOAD_NOT_FOUND;
        debug_printf("FUM file found %s", name.data());
        write_fum_name(name.data());
        if (!pack(folder, name.data()))
            return SWUP_LOAD_NOT_FOUND;
    }
    const UniqueFd fd(swup_open_read(FUM_PACKED_PATH));
    if (fd.get() < 0) {
        debug_printf("FUM fum_package_filepath open error");
        return SWUP_LOAD_NOT_FOUND;
    }
    debug_printf("FUM file open %s", FUM_PACKED_PATH);
    // The last chunk can be shorter than the buffer; clearing keeps bytes of the chunk before from
    // following it.
    std::fill(g_buffer.begin(), g_buffer.end(), 0);
    if (at == 0) {
        const std::int64_t size = swup_file_size(fd.get());
        // A negative size counts as 0 and ends as a read error below; sizes beyond 32 bits are
        // capped.
        g_packed_size.store(size > 0 ? static_cast<std::uint32_t>(std::min<std::int64_t>(size, UINT32_MAX)) : 0);
        debug_printf("%s %d fumFileSize %d", "Upload_FUM_Package", __LINE__, static_cast<int>(g_packed_size.load()));
    }
    const std::uint32_t size = g_packed_size.load();
    // The comparison guards the unsigned subtraction, which would wrap round to a huge count if
    // the position were past the size.
    const std::uint32_t count = at < size ? std::min(size - at, FUM_BUFFER_SIZE) : 0;
    long n = 0;
    if (count > 0 && ::lseek(fd.get(), at, SEEK_SET) == static_cast<off_t>(at))
        n = swup_read_full(fd.get(), g_buffer.data(), count);
    if (n <= 0)
        return SWUP_LOAD_READ_ERROR;
    // Moves by what was really read, and only on success, so after a short read the next call goes
    // on at the right byte.
    g_read_at.store(at + static_cast<std::uint32_t>(n));
    debug_printf("GFW read compleate readedCount %d", static_cast<int>(n));
    g_status.store(SWUP_STATUS_VALID);
    return SWUP_LOAD_OK;
}

int copyFUMPackage_SDRAMToFlash()
{
    debug_printf("Copy FUM to flash started.\n\r");
    if (!swup_make_folder(FUM_EXTRACT_DIR, FOLDER_MODE)) {
        debug_printf("Failed to create temp directory '%s'\n\r", FUM_EXTRACT_DIR);
        return SWUP_INSTALL_FAILED;
    }
    // With node 0 and no images from a transfer, g_buffer is not written out: the packed file is
    // the one pack() makes at the same path.
    if (NVM_paramGetValue(UI_NODE_ID) == 0 && NVM_paramGetValue(SWUP_IMAGES_FROM_TRANSFER) != 1) {
        gSwUpgrade_SetProgress(PROGRESS_IN_PLACE);
        swup_wait(PROGRESS_WAIT_MS);
        return SWUP_INSTALL_DONE;
    }
    const std::uint32_t size = FT_imageSizeGet(SWUP_IMAGE_PACKAGE);
    debug_printf("%s %d file_size %d", "copyFUMPackage_SDRAMToFlash", __LINE__, static_cast<int>(size));
    // A position at or past the announced size belongs to an earlier
    // package: this chunk starts a new one.
    if (g_written.load() >= size)
        g_written.store(0);
    const std::uint32_t written = g_written.load();
    // g_written moves in whole buffers until the last chunk, so less than one buffer means the
    // first chunk. The old file must go then, as O_APPEND would add the new package to its end.
    if (written < FUM_BUFFER_SIZE) {
        FILE_Remove(FUM_PACKED_PATH);
        swup_remove_matches("-rf", "/opt/KT2600/extracted_package/*");
    }
    const UniqueFd fd(
        ::open(RootPath(FUM_PACKED_PATH).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, NEW_FILE_MODE));
    if (fd.get() < 0) {
        debug_printf("Failed to open new file for writing.\n\r");
        return SWUP_INSTALL_NO_FILE;
    }
    // Cannot wrap, as a position that reached the size was set back to 0 above. With 2.5 buffers
    // announced, the calls see 2.5, 1.5 and 0.5 buffers left: two whole blocks, then a tail. A
    // size of exactly two buffers ends in the whole-block branch, with g_written equal to the
    // size.
    const std::uint32_t left = size - written;
    if (left >= FUM_BUFFER_SIZE) {
        if (!swup_write_block(fd.get(), g_buffer.data(), FUM_BUFFER_SIZE)) {
            debug_printf("Write to Flash failed.\n\r");
            swup_sync(fd.get(), FUM_PACKED_PATH);
            return SWUP_INSTALL_FAILED;
        }
        g_written.store(written + FUM_BUFFER_SIZE);
        debug_printf("%s %d writedCount %d", "copyFUMPackage_SDRAMToFlash", __LINE__,
                     static_cast<int>(g_written.load()));
    } else {
        if (!swup_write_with_progress(fd.get(), std::span<const std::uint8_t>(g_buffer.data(), left), written, size)) {
            debug_printf("Write to Flash failed.\n\r");
            swup_sync(fd.get(), FUM_PACKED_PATH);
            return SWUP_INSTALL_FAILED;
        }
        g_written.store(size);
        debug_printf("\"%s\" write onto flash completed\n", FUM_PACKED_PATH);
    }
    swup_sync(fd.get(), FUM_PACKED_PATH);
    debug_printf("%s %d image_written = true", "copyFUMPackage_SDRAMToFlash", __LINE__);
    // Stands for this chunk, not for the whole package.
    return SWUP_INSTALL_DONE;
}

// Matters after a transfer that broke off: a leftover position of one buffer would have the next
// package's first chunk appended to the old file.
void SWUP_fumReceiveStart() { g_written.store(0); }

int installFUMPackage()
{
    // Whatever the outcome, the packed file is used up: the next package
    // starts afresh on both sides.
    struct UsedUp {
        ~UsedUp()
        {
            g_written.store(0);
            g_status.store(SWUP_STATUS_BAD);
        }
    } used_up;
    // find_package takes the first match, so a package left from an earlier run could be picked
    // instead of the new one.
    swup_remove_matches("-f", "/opt/KT2600/extracted_package/varnostel*.tar");
    // The result is not needed here: fum_force_update connects again if necessary and reports the
    // failure.
    fum_connect();
    SwupPath package{};
    const int unpacked = unpack(package);
    // An equal version also ends here: SWUP_INSTALL_DONE reaches the caller as success although
    // nothing was sent.
    if (unpacked != 0)
        return unpacked;
    const int sent = SendDataToIoTAgent(package.data());
    g_check_result.store(static_cast<std::uint8_t>(sent));
    // The caller sees only FUM_INSTALL_FAILED; the precise code stays in g_check_result.
    if (sent != 0) {
        remove_extraction_folder();
        return FUM_INSTALL_FAILED;
    }
    const int result = dbusReadFUMSignal();
    // The manager was given a path inside this folder, so the folder may go only after the wait is
    // over.
    remove_extraction_folder();
    return result;
}

int checkPackageCompatibility(const char* path)
{
    if (path == nullptr || path[0] == '\0')
        return FUM_INVALID;
    Output listing;
    SwupCommand list{"tar", "-tf"};
    if (listing.fd() < 0 || list.add(path).run_to(listing.fd()) != 0) {
        debug_printf("Archive validation failed: %s", path);
        return FUM_INVALID;
    }
    bool has_rules = false;
    std::array<char, RULES_LINE_MAX + 1> line{};
    while (!has_rules && listing.next(line)) {
        // The name has to match exactly, so a member listed as "./compatibility_rules.txt" does
        // not count.
        line[std::strcspn(line.data(), "\n")] = '\0';
        has_rules = std::strcmp(line.data(), RULES_FILE) == 0;
    }
    if (!has_rules) {
        debug_printf("File %s not found in archive %s", RULES_FILE, path);
        return FUM_INVALID;
    }
    Output rules;
    SwupCommand extract{"tar", "-xOf"};
    extract.add(path).add(RULES_FILE);
    if (rules.fd() < 0 || extract.run_to(rules.fd()) == -1) {
        debug_printf("Failed to read %s from archive %s", RULES_FILE, path);
        return FUM_INVALID;
    }
    // The mark counts anywhere in a line, as in "board=QAZ4_B", and one such line is enough.
    while (rules.next(line))
        if (std::strstr(line.data(), RULES_MARK) != nullptr)
            return FUM_COMPATIBLE;
    return FUM_NOT_FOR_THIS_BOARD;
}

int SendDataToIoTAgent(const char* path)
{
    debug_printf("buf: %s ", path != nullptr ? path : "");
    if (path == nullptr || path[0] == '\0') {
        debug_printf("SendDataToIoTAgent: Invalid data received, skipping");
        return FUM_INVALID;
    }
    const int check = checkPackageCompatibility(path);
    if (check != FUM_COMPATIBLE) {
        debug_printf("SendDataToIoTAgent: Incorrect modelUI");
        return check;
    }
    // Reached only after a passed check; 0 means sent and 3 not sent.
    return fum_force_update(path);
}

std::uint8_t SWUP_fumStatusGet() { return g_status.load(); }
std::uint32_t SWUP_fumSizeGet() { return g_packed_size.load(); }
const char* SWUP_fumPackageNameGet() { return g_name.data(); }
std::uint8_t SWUP_fumCheckResultGet() { return g_check_result.load(); }
// A view of g_buffer itself: what is written through it is what copyFUMPackage_SDRAMToFlash
// stores.
std::span<std::uint8_t> SWUP_fumBuffer() { return g_buffer; }

void swup_firmware_package_reset()
{
    // Resets memory only: files on disk stay, and g_buffer keeps its bytes until a load clears it.
    g_status.store(SWUP_STATUS_BAD);
    g_packed_size.store(0);
    g_read_at.store(0);
    g_written.store(0);
    g_check_result.store(FUM_COMPATIBLE);
    g_name[0] = '\0';
    fum_disconnect();
}
