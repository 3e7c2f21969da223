/*
 * Carries gateway archives from a folder through static RAM buffers into the work folder, and from
 * there into the installed tree, with one path for firmware and one for configuration. The two
 * Archive objects are the shared state: a loader fills buffer and size and sets the status valid
 * last, and the copy step writes the buffer out with the loaded or the transferred size.
 * Upload_GFW runs before Upload_GCF, which picks its candidates by the firmware kind found. The
 * configuration copy is named after the agent installed at that moment, and Update_Tobrix_Cfg
 * chooses its installer by that name. Installing is a chain of external commands run through
 * Steps, which skips everything after the first failed copy.
 */
#include "upgrade/gateway_archives.h"

#include "can/firmware_transfer.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "platform/fryer_config.h"
#include "platform/install_root.h"
#include "platform/trace.h"
#include "platform/unique_fd.h"
#include "ui/app_flags.h"
#include "upgrade/board_images.h"
#include "upgrade/image_integrity.h"
#include "upgrade/program_image.h"
#include "upgrade/upgrade_files.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Static and zero until a load or a transfer writes them.
std::array<std::uint8_t, GFW_BUFFER_SIZE> g_gfw_buffer{};
std::array<std::uint8_t, GCF_BUFFER_SIZE> g_gcf_buffer{};

// One archive's buffer with what is known about it. The span refers to a static array and owns
// nothing, and the atomic members make the struct uncopyable, so it is passed by reference. Each
// atomic is written separately, so a reader in another thread can see a new kind beside an old
// size.
struct Archive {
    std::span<std::uint8_t> buffer;
    ImageType type;
    std::uint8_t remote_kind;  // the remote upgrade that brings this archive by transfer
    std::atomic<std::uint8_t> status{SWUP_STATUS_BAD};
    std::atomic<std::uint8_t> kind{GATEWAY_ARCHIVE_NONE};
    std::atomic<std::uint32_t> size{0};
};
// The last value is compared with GUI_App_IsRemoteUpgrade() in copy_size: 2 selects the
// transferred size for the firmware, 3 for the configuration.
Archive g_gfw{g_gfw_buffer, SWUP_IMAGE_GATEWAY_FIRMWARE, 2};
Archive g_gcf{g_gcf_buffer, SWUP_IMAGE_GATEWAY_CONFIG, 3};

constexpr const char* WORK_DIR = SWUP_GATEWAY_WORK_DIR;
constexpr const char* WORK_ALL = "/opt/tobrix/can_app/tempFileDownload/*";
// Update_Tobrix looks here for the gateway program and the agent program after unpacking, so an
// archive without this folder at its top is refused.
constexpr const char* QAZ4 = "/opt/tobrix/can_app/tempFileDownload/qaz4/";
constexpr const char* CAN_APP_CONFIG = "/opt/tobrix/can_app/config";
constexpr const char* CAN_APP_CONFIG_DIR = "/opt/tobrix/can_app/config/";
constexpr const char* CAN_APP_CERTS = "/opt/tobrix/can_app/certs";
constexpr const char* CAN_APP_BIN = "/opt/tobrix/can_app/bin";
constexpr const char* INSTALLED_VERSION = "/opt/tobrix/can_app/config/version.txt";
constexpr unsigned WORK_DIR_MODE = 0777;
constexpr std::size_t VERSION_LINE_MAX = 128;
constexpr std::size_t CONF_LINE_MAX = 512;

// The agents, in the order they are looked for.
struct Agent {
    // The paths of one agent. The folder must end in "/", because file names are appended to it
    // directly and make_agent_folder cuts exactly one character off its end.
    const char* name;
    const char* firmware;       // the agent archive on a stick
    const char* config;         // its configuration archive
    const char* folder;         // the installed agent
    const char* program;        // the installed agent program
    const char* package_program;  // the agent program in the unpacked archive
    const char* updating;
};
// These values index kAgents, so both must keep the same order. AGENT_COUNT is the table size and
// also serves as "none found" in Update_Tobrix.
enum AgentId : std::uint8_t { AGENT_VASK, AGENT_AWS, AGENT_GENERIC, AGENT_HIVEMQ, AGENT_COUNT };
// The order matters where several agents match: the loaders take the first archive that opens,
// copyGCF_SDRAMToFlash the first installed folder and Update_Tobrix the first unpacked program.
// With both a vask and an aws archive on a stick, vask is loaded.
constexpr std::array<Agent, AGENT_COUNT> kAgents{{
    {"vask", "tobrix_vask.tar.gz", "tobrix_config_vask.zip", "/opt/tobrix/iotagent_vask/",
     "/opt/tobrix/iotagent_vask/bin/iotagent_vask", "/opt/tobrix/can_app/tempFileDownload/qaz4/iotagent_vask",
     "Updating Tobrix Vask firmware ...\n\r"},
    {"aws", "tobrix_aws.tar.gz", "tobrix_config_aws.zip", "/opt/tobrix/iotagent_aws/",
     "/opt/tobrix/iotagent_aws/bin/iotagent_aws", "/opt/tobrix/can_app/tempFileDownload/qaz4/iotagent_aws",
     "Updating Tobrix AWS firmware ...\n\r"},
    {"generic", "tobrix_generic.tar.gz", "tobrix_config_generic.zip", "/opt/tobrix/iotagent_generic/",
     "/opt/tobrix/iotagent_generic/bin/iotagent_generic",
     "/opt/tobrix/can_app/tempFileDownload/qaz4/iotagent_generic", "Updating Tobrix Generic firmware ...\n\r"},
    {"hivemq", "tobrix_hivemq.tar.gz", "tobrix_config_hivemq.zip", "/opt/tobrix/iotagent_hivemq/",
     "/opt/tobrix/iotagent_hivemq/bin/iotagent_hivemq",
     "/opt/tobrix/can_app/tempFileDownload/qaz4/iotagent_hivemq", "Updating Tobrix HIVEMQ firmware ...\n\r"},
}};
constexpr const char* MODEL_FIRMWARE = "kt2600.zip";
constexpr const char* MODEL_CONFIG = "conf.zip";

// Goes by the agent's program, not its folder, so an agent folder with an empty bin does not count
// as installed. The answer changes once fresh or back_up_certs has removed the agents, so the
// installers ask before calling them.
bool installed(AgentId agent) { return swup_exists(kAgents[agent].program); }

// ---------------------------------------------------------------------------
// Loading

// Opens the first name of the list that opens in the folder: its
// descriptor, or -1.
template <std::size_t N>
int open_first(const char* folder, const std::array<const char*, N>& names)
{
    // A name that cannot be joined or opened is passed over, so one unreadable file does not hide
    // a later candidate. The caller takes over the descriptor returned.
    for (const char* name : names) {
        SwupPath path{};
        if (!swup_join(path, folder, name))
            continue;
        const int fd = swup_open_read(path.data());
        if (fd >= 0)
            return fd;
    }
    return -1;
}

int open_in(const char* folder, const char* name)
{
    return open_first(folder, std::array<const char*, 1>{name});
}

// No archive of the kind in the folder.
int archive_missing(Archive& a)
{
    // Leaves the status alone: both loaders have set it to bad before they get here.
    a.kind.store(GATEWAY_ARCHIVE_NONE);
    a.size.store(0);
    return SWUP_LOAD_NOT_FOUND;
}

// Reads the archive opened as `fd` (below 0: none found) into its buffer:
// 0, 3, 10 or 11.
int read_archive(Archive& a, int fd, const char* function, const char* empty_text, const char* done_text)
{
    if (fd < 0)
        return archive_missing(a);
    // Takes ownership of the descriptor, so every return below closes it. The raw fd stays usable
    // until then.
    const UniqueFd file(fd);
    // Clears the whole buffer, not just the part about to be filled, so no bytes of an earlier,
    // longer archive remain behind a shorter one.
    std::fill(a.buffer.begin(), a.buffer.end(), 0);
    const std::int64_t length = swup_file_size(fd);
    // A negative length is stored as 0, and one beyond 32 bits is capped so the cast cannot wrap
    // to a small, plausible size. The check against the buffer below sets the size back to 0 for
    // anything too large: a configuration of 9000 bytes against the 8192 of its buffer ends with
    // size 0 and a read error.
    a.size.store(length > 0 ? static_cast<std::uint32_t>(std::min<std::int64_t>(length, UINT32_MAX)) : 0);
    if (length == 0) {
        debug_printf("%s %d %s", function, __LINE__, empty_text);
        a.kind.store(GATEWAY_ARCHIVE_NONE);
        return SWUP_LOAD_EMPTY;
    }
    // A file the buffer cannot hold would be installed cut short.
    if (length < 0 || static_cast<std::uint64_t>(length) > a.buffer.size()) {
        UIC_TRACE("archive of %lld bytes refused", static_cast<long long>(length));
        a.size.store(0);
        a.kind.store(GATEWAY_ARCHIVE_NONE);
        return SWUP_LOAD_READ_ERROR;
    }
    const long n = swup_read_full(fd, a.buffer.data(), static_cast<std::size_t>(length));
    // A short read counts as a failure, since a truncated archive would only show itself later, in
    // the unpack.
    if (n != static_cast<long>(length)) {
        a.kind.store(GATEWAY_ARCHIVE_NONE);
        a.status.store(SWUP_STATUS_BAD);
        return SWUP_LOAD_READ_ERROR;
    }
    debug_printf("%s", done_text);
    // Set only after the buffer is complete, so a thread that sees the valid status does not meet
    // a half-read archive.
    a.status.store(SWUP_STATUS_VALID);
    return SWUP_LOAD_OK;
}

// Collects one column of kAgents in table order, chosen by a pointer to member: &Agent::config
// gives the four configuration archive names for open_first.
std::array<const char*, AGENT_COUNT> agent_names(const char* Agent::*member)
{
    std::array<const char*, AGENT_COUNT> names{};
    for (std::size_t i = 0; i < AGENT_COUNT; ++i)
        names[i] = kAgents[i].*member;
    return names;
}

// ---------------------------------------------------------------------------
// Copying

// The size to write: the transferred one on a board that received the
// archive, else the loaded one.
std::uint32_t copy_size(const Archive& a)
{
    // Any one of the three conditions selects the transferred size: a node other than 0, the
    // images-from-transfer setting, or a remote upgrade of this archive's kind. In these cases the
    // local size may be 0 or belong to an earlier load.
    const bool transferred = NVM_paramGetValue(UI_NODE_ID) != 0 || NVM_paramGetValue(SWUP_IMAGES_FROM_TRANSFER) == 1 ||
                             GUI_App_IsRemoteUpgrade() == a.remote_kind;
    return transferred ? FT_imageSizeGet(a.type) : a.size.load();
}

int copy_to_work(const Archive& a, const char* target)
{
    // The transferred size does not come from read_archive and so has not been held against the
    // buffer yet. This check keeps the span below from reaching past the array.
    const std::uint32_t size = copy_size(a);
    if (size > a.buffer.size()) {
        UIC_TRACE("size %u beyond the buffer", size);
        return SWUP_INSTALL_FAILED;
    }
    if (!swup_make_folder(WORK_DIR, WORK_DIR_MODE)) {
        debug_printf("Failed to create temp directory '%s'\n\r", WORK_DIR);
        return SWUP_INSTALL_FAILED;
    }
    const RootPath path(target);
    ::unlink(path.c_str());
    // The old file was unlinked just before, so this creates a new one with the given mode instead
    // of keeping the mode of a leftover.
    const UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, NEW_FILE_MODE));
    if (fd.get() < 0) {
        debug_printf("Failed to open new file for writing.\n\r");
        return SWUP_INSTALL_NO_FILE;
    }
    if (!swup_write_with_progress(fd.get(), std::span<const std::uint8_t>(a.buffer.data(), size), 0, size)) {
        debug_printf("Write to Flash failed.\n\r");
        // The sync runs on the failed path too, before the descriptor is closed by its owner.
        swup_sync(fd.get(), target);
        return SWUP_INSTALL_FAILED;
    }
    debug_printf("\"%s\" write onto flash completed\n", target);
    swup_sync(fd.get(), target);
    return SWUP_INSTALL_DONE;
}

// ---------------------------------------------------------------------------
// Installing the firmware. Every unpack and copy is checked: a failed one
// ends the install with its failure code, so a half-copied agent is never
// reported installed.

struct Steps {
    // Starts true and only ever turns false. Every method tests it first, so the installers can
    // list their steps without checking each one, and the caller reads it once at the end.
    bool ok = true;
    // Runs a copy or an unpack; a failure ends the install.
    void must(const SwupCommand& command)
    {
        // The test of ok comes first, so after a failure no later command runs at all and the
        // files stay as the failed step left them.
        if (ok && command.run() != 0) {
            UIC_TRACE("install step failed");
            ok = false;
        }
    }
    void must(std::initializer_list<const char*> words) { must(SwupCommand(words)); }
    // Copies every file of the pattern into the folder; none is nothing to do.
    void copy_files(const char* option, const char* pattern, const char* folder)
    {
        SwupCommand cp{"cp", option};
        cp.add_matches(pattern, true);
        // Without a match cp would get a target but no source and fail, which would end an install
        // whose package simply lacks these optional files.
        if (cp.matched() > 0)
            must(cp.add(folder));
    }
    // Removal and folder making, whose results tell nothing the copies after
    // them do not.
    void then(std::initializer_list<const char*> words)
    {
        // The result is dropped on purpose: mkdir fails on a folder that exists already, which is
        // no reason to stop. After an earlier failure the command is skipped, so nothing is
        // removed once a copy has gone wrong.
        if (ok)
            swup_run(words);
    }
    void remove_matches(const char* option, const char* pattern)
    {
        if (ok)
            swup_remove_matches(option, pattern);
    }
};

void fresh(Steps& s)
{
    // Clears configuration, agents and certificates for a first install, then lays down the
    // package's configuration files. The installed version.txt goes with the folder, so a
    // comparison of versions has to come before this.
    s.then({"rm", "-rf", CAN_APP_CONFIG});
    s.remove_matches("-Rf", "/opt/tobrix/iotagent_*");
    s.then({"rm", "-Rf", CAN_APP_CERTS});
    s.then({"mkdir", CAN_APP_CONFIG});
    s.copy_files("-f", "/opt/tobrix/can_app/tempFileDownload/qaz4/config/*", CAN_APP_CONFIG_DIR);
}

void copy_package_certs(Steps& s)
{
    // Relies on the target folder being gone: cp -R onto an existing folder would place the copy
    // inside it, as certs/certs. Both fresh and back_up_certs remove it beforehand.
    s.must({"cp", "-Rf", "/opt/tobrix/can_app/tempFileDownload/qaz4/certs", CAN_APP_CERTS});
}

// Keeps the running agent's certificates in its backup folder, then removes
// the agents and the certificates.
void back_up_certs(Steps& s, const char* backup_dir)
{
    s.then({"mkdir", "-p", backup_dir});
    // This copy has to succeed before the two removals: a failure here makes them do nothing, so
    // the certificates are not deleted without a backup. The result lies in a certs folder below
    // backup_dir, which is where the restoring steps read it.
    s.must({"cp", "-rf", CAN_APP_CERTS, backup_dir});
    s.remove_matches("-Rf", "/opt/tobrix/iotagent_*");
    s.then({"rm", "-Rf", CAN_APP_CERTS});
}

void make_agent_folder(Steps& s, AgentId agent)
{
    const Agent& a = kAgents[agent];
    SwupPath folder{};
    SwupPath bin{};
    // The folder without its final "/", as the tool is given it.
    swup_join(folder, a.folder, "");
    folder[std::strlen(folder.data()) - 1] = '\0';
    swup_join(bin, a.folder, "bin");
    // The agent folder is made before its bin, because mkdir without -p does not create parents.
    // common_end later copies the agent program into that bin.
    s.then({"mkdir", folder.data()});
    s.then({"mkdir", bin.data()});
}

// The middle number's class of a version line: 1 for 81..99, 2 for 61..79.
int version_class(const char* path, bool& parsed)
{
    char line[VERSION_LINE_MAX + 1] = {};
    int major = 0;
    int middle = 0;
    int minor = 0;
    // All three numbers must be read for parsed to be true; a missing file skips the scan and
    // leaves them 0. A line "SUI_SOFTWARE_VERSION=1.85.3" gives middle 85 and class 1, 1.65.0
    // gives class 2, and 1.80.0 falls between the ranges and gives 0.
    parsed = swup_first_line(path, line, sizeof line) &&
             std::sscanf(line, "SUI_SOFTWARE_VERSION=%d.%d.%d", &major, &middle, &minor) == 3;
    if (middle >= 81 && middle <= 99)
        return 1;
    if (middle >= 61 && middle <= 79)
        return 2;
    return 0;
}

void copy_aws_endpoint(Steps& s)
{
    s.must({"cp", "-f", "/opt/tobrix/can_app/tempFileDownload/qaz4/config/awsConfig_IMS", CAN_APP_CONFIG_DIR});
    s.must({"cp", "-f", "/opt/tobrix/can_app/tempFileDownload/qaz4/config/endpoint.dat", CAN_APP_CONFIG_DIR});
}

void install_aws(Steps& s)
{
    // An AWS agent already in place keeps its certificates and folders. Its endpoint files are
    // replaced only when the update crosses between the two version classes: 1.65.0 to 1.85.0
    // copies them, 1.85.0 to 1.90.0 does not, nor does a version that is unreadable or in neither
    // class. The comparison must precede common_end, which overwrites the installed version.txt.
    if (installed(AGENT_AWS)) {
        bool new_parsed = false;
        bool old_parsed = false;
        const int new_class = version_class("/opt/tobrix/can_app/tempFileDownload/qaz4/version.txt", new_parsed);
        const int old_class = version_class(INSTALLED_VERSION, old_parsed);
        if (new_parsed && old_parsed && new_class != 0 && old_class != 0 && new_class != old_class)
            copy_aws_endpoint(s);
        return;
    }
    // Without HiveMQ the install starts from scratch. Coming from HiveMQ, the configuration folder
    // stays, the certificates move to the backup and only the file belonging to HiveMQ is removed.
    if (!installed(AGENT_HIVEMQ)) {
        fresh(s);
        s.then({"mkdir", "/opt/tobrix/can_app/config/modem"});
        SwupCommand cp{"cp", "-Rf"};
        cp.add_matches("/opt/tobrix/can_app/tempFileDownload/qaz4/config/modem/*");
        if (cp.matched() > 0)
            s.must(cp.add("/opt/tobrix/can_app/config/modem/"));
    } else {
        debug_printf("Switching from HIVEMQ to AWS. Creating a copy of the certificates...");
        back_up_certs(s, HIVEMQ_CERT_BACKUP_DIR);
        s.then({"rm", "-f", "/opt/tobrix/can_app/config/imsConfig"});
    }
    // A backup from an earlier switch away from AWS takes precedence over the certificates in the
    // package.
    if (!swup_folder_exists(AWS_CERT_BACKUP_DIR)) {
        copy_package_certs(s);
    } else {
        debug_printf("Backup found. Copying previous certificates...");
        s.then({"rm", "-rf", CAN_APP_CERTS});
        s.must({"cp", "-rf", "/media/service/aws_backup/certs", CAN_APP_CERTS});
        // Runs only if the copy above succeeded, so a failed restore leaves the backup in place.
        s.then({"rm", "-rf", AWS_CERT_BACKUP_DIR});
    }
    copy_aws_endpoint(s);
    make_agent_folder(s, AGENT_AWS);
}

void install_hivemq(Steps& s)
{
    // An update of the same agent changes nothing here; its programs are replaced by install_agent
    // and common_end.
    if (installed(AGENT_HIVEMQ))
        return;
    if (!installed(AGENT_AWS)) {
        fresh(s);
        s.then({"mkdir", "/opt/tobrix/can_app/config/modem"});
        s.copy_files("-f", "/opt/tobrix/can_app/tempFileDownload/qaz4/config/modem/*",
                     "/opt/tobrix/can_app/config/modem/");
    } else {
        debug_printf("Switching from AWS to HIVEMQ. Creating a copy of the certificates...");
        // Mirrors install_aws: the AWS certificates go to their own backup folder, where a later
        // switch back finds them, and the AWS files leave the configuration folder that is kept.
        back_up_certs(s, AWS_CERT_BACKUP_DIR);
        s.remove_matches("-f", "/opt/tobrix/can_app/config/aws*");
    }
    if (!swup_folder_exists(HIVEMQ_CERT_BACKUP_DIR)) {
        copy_package_certs(s);
    } else {
        debug_printf("Backup found. Copying previous certificates...");
        s.must({"cp", "-rf", "/media/service/hivemq_backup/certs", CAN_APP_CERTS});
        s.then({"rm", "-rf", HIVEMQ_CERT_BACKUP_DIR});
    }
    s.must({"cp", "-f", "/opt/tobrix/can_app/tempFileDownload/qaz4/config/deviceConfig", CAN_APP_CONFIG_DIR});
    s.must({"cp", "-f", "/opt/tobrix/can_app/tempFileDownload/qaz4/config/imsConfig", CAN_APP_CONFIG_DIR});
    s.must({"cp", "-f", "/opt/tobrix/can_app/tempFileDownload/qaz4/config/endpoint.dat", CAN_APP_CONFIG_DIR});
    make_agent_folder(s, AGENT_HIVEMQ);
}

// The steps of one agent before the common end.
void install_agent(Steps& s, AgentId agent)
{
    switch (agent) {
    case AGENT_VASK:
        if (!installed(AGENT_VASK)) {
            fresh(s);
            make_agent_folder(s, AGENT_VASK);
        }
        break;
    case AGENT_GENERIC:
        if (!installed(AGENT_GENERIC)) {
            fresh(s);
            copy_package_certs(s);
            make_agent_folder(s, AGENT_GENERIC);
        }
        // --remove-destination unlinks the old file before writing, so a running program keeps its
        // old inode and the copy is not refused because the file is busy.
        s.must({"cp", "--remove-destination", "/opt/tobrix/can_app/tempFileDownload/qaz4/tobrix_can_app", CAN_APP_BIN});
        break;
    case AGENT_AWS:
        install_aws(s);
        // Done for a first install and for an update alike, unlike the endpoint files in
        // install_aws.
        s.must({"cp", "-f", "/opt/tobrix/can_app/tempFileDownload/qaz4/config/deviceConfig", CAN_APP_CONFIG_DIR});
        break;
    case AGENT_HIVEMQ:
        install_hivemq(s);
        s.must({"cp", "--remove-destination", "/opt/tobrix/can_app/tempFileDownload/qaz4/tobrix_can_app", CAN_APP_BIN});
        break;
    case AGENT_COUNT:
        break;
    }
}

void common_end(Steps& s, AgentId agent)
{
    const Agent& a = kAgents[agent];
    SwupPath agent_bin{};
    swup_join(agent_bin, a.folder, "bin");
    // The installed version is replaced only after the agent's own steps, which may still have
    // compared against the old one.
    s.must({"cp", "-f", "/opt/tobrix/can_app/tempFileDownload/qaz4/version.txt", CAN_APP_CONFIG_DIR});
    s.must({"cp", "-f", "/opt/tobrix/can_app/tempFileDownload/qaz4/tobrix_can_app", CAN_APP_BIN});
    s.must({"cp", "-f", a.package_program, agent_bin.data()});
    s.copy_files("-f", "/opt/tobrix/can_app/tempFileDownload/qaz4/service/K96*", "/etc/init.d/");
    s.copy_files("-f", "/opt/tobrix/can_app/tempFileDownload/qaz4/script/*", GATEWAY_SCRIPT_DIR);
    // Skipped after a failure, so the unpacked package then stays in the work folder.
    s.remove_matches("-rf", WORK_ALL);
}

// ---------------------------------------------------------------------------
// Installing the configuration

bool has_size(const char* path)
{
    struct stat st{};
    const RootPath resolved(path);
    // Also asked about folders, for which st_size is what the file system reports for the
    // directory itself, not the total of its files. A missing path gives false.
    return ::stat(resolved.c_str(), &st) == 0 && st.st_size > 0;
}

// Runs the gateway's backup and line-end scripts on the new configuration,
// re-reads the network configuration and merges the new one.
void take_new_fryer_conf()
{
    // The backup comes first, so it holds the configuration as it was before the merge. Neither
    // script's result is checked, and without a new "fryer.conf" the merge at the end does
    // nothing.
    swup_run({"sh", GATEWAY_BACKUP_SCRIPT, "config"});
    swup_run({"sh", GATEWAY_FIX_CR_SCRIPT, GATEWAY_NEW_FRYER_CONF});
    readConfig();
    mergeFryerConfig();
}

// 1 when the unpacked certificates folder holds an entry not beginning with
// "." (or cannot be listed), 0 when it holds none.
bool certs_to_copy()
{
    DIR* dir = ::opendir(RootPath("/opt/tobrix/can_app/tempFileDownload/certs").c_str());
    // An unlistable folder counts as having something to copy, because the answer false makes
    // install_agent_config delete the installed certificates.
    if (dir == nullptr)
        return true;
    bool any = false;
    while (const dirent* e = ::readdir(dir))
        any = any || e->d_name[0] != '.';
    ::closedir(dir);
    return any;
}

// Unzips a configuration archive of the work folder into it.
bool unzip_config(const char* archive)
{
    SwupPath path{};
    // -o lets unzip overwrite without asking, since nobody is there to answer a prompt.
    swup_join(path, WORK_DIR, archive);
    // Quiet: the list of what it unpacked goes nowhere useful.
    if (swup_run({"unzip", "-o", "-q", path.data(), "-d", WORK_DIR}) == 0)
        return true;
    UIC_TRACE("unzip of %s failed", archive);
    return false;
}

int install_vask_config()
{
    if (!unzip_config(kAgents[AGENT_VASK].config))
        return GCF_INSTALL_FAILED;
    // For this agent "fryer.conf" is the only accepted content, whereas install_agent_config also
    // takes a config or certs folder.
    if (!swup_exists(GATEWAY_NEW_FRYER_CONF)) {
        debug_printf("Failed to update Tobrix Vask config.\n\r");
        return GCF_INSTALL_FAILED;
    }
    debug_printf("Updating Vask config ...\n\r");
    take_new_fryer_conf();
    swup_remove_matches("-rf", WORK_ALL);
    return SWUP_INSTALL_DONE;
}

int install_agent_config()
{
    const char* archive = nullptr;
    // The first archive present wins, in the order AWS, HiveMQ, generic, which differs from the
    // table. Vask is absent because Update_Tobrix_Cfg has already looked for it.
    for (AgentId agent : {AGENT_AWS, AGENT_HIVEMQ, AGENT_GENERIC}) {
        SwupPath path{};
        swup_join(path, WORK_DIR, kAgents[agent].config);
        if (archive == nullptr && swup_exists(path.data()))
            archive = kAgents[agent].config;
    }
    if (archive == nullptr) {
        debug_printf("Cannot find suitable 'tobrix_config_<iotagent>.zip' in '%s'.\n\r", WORK_DIR);
        return GCF_INSTALL_FAILED;
    }
    if (!unzip_config(archive))
        return GCF_INSTALL_FAILED;
    constexpr const char* CERTS = "/opt/tobrix/can_app/tempFileDownload/certs";
    constexpr const char* CONFIG = "/opt/tobrix/can_app/tempFileDownload/config";
    // One of the three is enough: an archive with only certificates is a usable configuration.
    if (!has_size(GATEWAY_NEW_FRYER_CONF) && !has_size(CONFIG) && !has_size(CERTS)) {
        debug_printf("Failed to update Tobrix IoT Agent config.\n\r");
        return GCF_INSTALL_FAILED;
    }
    debug_printf("Updating IoT Agent config ...\n\r");
    take_new_fryer_conf();
    Steps s;
    if (swup_exists(CERTS)) {
        // A certs folder that is present but empty is an instruction to clear the installed
        // certificates, while an archive without the folder leaves them as they are.
        if (certs_to_copy())
            s.copy_files("-f", "/opt/tobrix/can_app/tempFileDownload/certs/*", "/opt/tobrix/can_app/certs/");
        else
            s.remove_matches("-rf", "/opt/tobrix/can_app/certs/*");
    }
    if (swup_exists(CONFIG))
        s.copy_files("-f", "/opt/tobrix/can_app/tempFileDownload/config/*", CAN_APP_CONFIG_DIR);
    if (!s.ok)
        return GCF_INSTALL_FAILED;
    swup_remove_matches("-rf", WORK_ALL);
    return SWUP_INSTALL_DONE;
}

// The next line of the file, cut to the line limit, without a carriage
// return; false at the end.
bool next_conf_line(std::FILE* f, std::array<char, CONF_LINE_MAX + 1>& line)
{
    const bool more = swup_read_line(f, line);
    // strcspn gives the index of the first carriage return, or the string's length if there is
    // none, in which case the terminator is just written again. It runs after the last read too,
    // so the line must always hold a terminated string.
    line[std::strcspn(line.data(), "\r")] = '\0';
    return more;
}

}  // namespace

int Upload_GFW(const char* folder)
{
    g_gfw.status.store(SWUP_STATUS_BAD);
    debug_printf("GFW read start ...........................>>>>>>>>>>>");
    // The kind is set before the attempt it describes; read_archive puts it back to none if
    // nothing usable is found. The model archive is tried only when no agent archive opens.
    g_gfw.kind.store(GATEWAY_ARCHIVE_AGENT);
    int fd = open_first(folder, agent_names(&Agent::firmware));
    if (fd < 0) {
        g_gfw.kind.store(GATEWAY_ARCHIVE_MODEL);
        fd = open_in(folder, MODEL_FIRMWARE);
    }
    return read_archive(g_gfw, fd, "Upload_GFW", "FW file size is zero",
                        "GFW read compleate ...........................>>>>>>>>>>>");
}

int Upload_GCF(const char* folder)
{
    debug_printf("GCF read start ...........................>>>>>>>>>>>");
    g_gcf.status.store(SWUP_STATUS_BAD);
    g_gcf.kind.store(GATEWAY_ARCHIVE_AGENT);
    const std::uint8_t firmware_kind = g_gfw.kind.load();
    // The configuration has to match the firmware found: with agent firmware only agent archives
    // count, with model firmware only "conf.zip", and with no firmware the agent archives are
    // tried first and then "conf.zip".
    int fd = firmware_kind != GATEWAY_ARCHIVE_MODEL ? open_first(folder, agent_names(&Agent::config)) : -1;
    if (fd < 0) {
        if (firmware_kind == GATEWAY_ARCHIVE_AGENT)
            return archive_missing(g_gcf);
        g_gcf.kind.store(GATEWAY_ARCHIVE_MODEL);
        fd = open_in(folder, MODEL_CONFIG);
    }
    return read_archive(g_gcf, fd, "Upload_GCF", "GCF file size is zero",
                        "GCF read compleate ...........................>>>>>>>>>>>");
}

int copyGFW_SDRAMToFlash()
{
    debug_printf("Copy FW to flash started.\n\r");
    return copy_to_work(g_gfw, GATEWAY_FIRMWARE_COPY);
}

int copyGCF_SDRAMToFlash()
{
    debug_printf("Copy GCF to flash started.\n\r");
    // The archive takes the name of the agent this fryer has installed.
    const Agent* agent = nullptr;
    // Looks at what is installed now, not at the name the archive was loaded under. When an
    // upgrade changes the agent, the firmware must therefore be installed first, or the
    // configuration gets the old agent's name.
    for (const Agent& a : kAgents)
        if (agent == nullptr && swup_folder_exists(a.folder))
            agent = &a;
    if (agent == nullptr) {
        debug_printf("Failed to derive Tobrix config update file name from used IoT agent\n\r");
        return SWUP_INSTALL_FAILED;
    }
    SwupPath target{};
    swup_join(target, WORK_DIR, agent->config);
    return copy_to_work(g_gcf, target.data());
}

int Update_Tobrix()
{
    if (!swup_folder_exists(WORK_DIR)) {
        debug_printf("Cannot open dir '%s'.\n\r", WORK_DIR);
        return GFW_INSTALL_FAILED;
    }
    if (swup_run({"tar", "-xf", GATEWAY_FIRMWARE_COPY, "-C", WORK_DIR}) != 0) {
        debug_printf("Failed to update Tobrix firmware.\n\r");
        return GFW_INSTALL_FAILED;
    }
    SwupPath can_app{};
    swup_join(can_app, QAZ4, "tobrix_can_app");
    std::size_t found = AGENT_COUNT;
    // The first agent whose program was unpacked wins, provided the gateway program is there as
    // well. Both are required because common_end copies both.
    for (std::size_t i = 0; i < AGENT_COUNT && found == AGENT_COUNT; ++i)
        if (swup_exists(can_app.data()) && swup_exists(kAgents[i].package_program))
            found = i;
    if (found == AGENT_COUNT) {
        debug_printf("Failed to update Tobrix firmware.\n\r");
        return GFW_INSTALL_FAILED;
    }
    const auto agent = static_cast<AgentId>(found);
    debug_printf("%s", kAgents[agent].updating);
    // The backup is taken before the first step that removes anything, and its result does not
    // stop the install.
    swup_run({"sh", GATEWAY_BACKUP_SCRIPT, "firmware"});
    Steps s;
    install_agent(s, agent);
    common_end(s, agent);
    // Flushes the file systems before the result is looked at, so a partly done install is on disk
    // as well.
    swup_run({"sync"});
    if (!s.ok) {
        debug_printf("Failed to update Tobrix firmware.\n\r");
        return GFW_INSTALL_FAILED;
    }
    return SWUP_INSTALL_DONE;
}

int Update_Tobrix_Cfg()
{
    if (!swup_folder_exists(WORK_DIR)) {
        debug_printf("Cannot open dir '%s'.\n\r", WORK_DIR);
        return GCF_INSTALL_FAILED;
    }
    SwupPath vask{};
    swup_join(vask, WORK_DIR, kAgents[AGENT_VASK].config);
    // A Vask archive in the work folder decides the route, even if another agent's archive lies
    // beside it.
    const int result = swup_exists(vask.data()) ? install_vask_config() : install_agent_config();
    swup_run({"sync"});
    return result;
}

void mergeFryerConfig()
{
    std::FILE* f = std::fopen(RootPath(GATEWAY_NEW_FRYER_CONF).c_str(), "r");
    if (f == nullptr)
        return;
    std::array<char, CONF_LINE_MAX + 1> line{};
    while (next_conf_line(f, line)) {
        // A key counts only at the start of its line: a value that holds
        // another key's name changes nothing but its own line.
        for (int index = 0; index < CFG_KEY_COUNT; ++index) {
            const char* key = fryerConfigKey(index);
            const std::size_t n = std::strlen(key);
            // Only the first matching key in index order is used. If one key were the beginning of
            // another, the one with the lower index would take the line.
            if (std::strncmp(line.data(), key, n) != 0)
                continue;
            // Passes on only what follows the key, and the index tells which installed line to
            // replace. Lines that match no key are ignored, so the merge adds no unknown entries.
            replace_line_in_file(index, line.data() + n);
            break;
        }
    }
    std::fclose(f);
}

std::uint8_t SWUP_gfwStatusGet() { return g_gfw.status.load(); }
std::uint8_t SWUP_gfwKindGet() { return g_gfw.kind.load(); }
std::uint32_t SWUP_gfwSizeGet() { return g_gfw.size.load(); }
// Covers the full buffer, not just the loaded bytes; the length of a loaded archive comes from
// SWUP_gfwSizeGet.
std::span<std::uint8_t> SWUP_gfwBuffer() { return g_gfw.buffer; }
std::uint8_t SWUP_gcfStatusGet() { return g_gcf.status.load(); }
std::uint8_t SWUP_gcfKindGet() { return g_gcf.kind.load(); }
std::uint32_t SWUP_gcfSizeGet() { return g_gcf.size.load(); }
std::span<std::uint8_t> SWUP_gcfBuffer() { return g_gcf.buffer; }

void swup_gateway_archives_reset()
{
    for (Archive* a : {&g_gfw, &g_gcf}) {
        a->status.store(SWUP_STATUS_BAD);
        a->kind.store(GATEWAY_ARCHIVE_NONE);
        a->size.store(0);
    }
}
