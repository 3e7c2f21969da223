#include "upgrade/log_export.h"

#include "params/param_db.h"
#include "params/param_ids.h"
#include "platform/command_runner.h"
#include "platform/fd_io.h"
#include "platform/install_root.h"
#include "platform/trace.h"
#include "platform/unique_fd.h"
#include "platform/usb_files.h"
#include "upgrade/upgrade_files.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int EXPORT_FAILED = 9;
constexpr int EXPORT_DONE = 1;
constexpr int MAX_DEPTH = 16;
constexpr const char* SYSTEM_LOGS = "/var/log/messages*";
constexpr std::array<std::string_view, 2> kSecretKeys{"PSK=", "PASSWORD="};
constexpr std::string_view kPrivateKeyMark = "PRIVATE KEY-----";
constexpr int READ_FLAGS = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;

// Everything on the stick is reached from the stick's folder one name at a
// time, never following a link: a hostile stick that links a name to a
// folder of the board gets nothing written there.

// A folder beneath `parent`, made when missing; -1 when the name is a link,
// a file or cannot be made.
UniqueFd folder_beneath(int parent, const char* name)
{
    if (::mkdirat(parent, name, FOLDER_MODE) != 0 && errno != EEXIST)
        return UniqueFd(-1);
    return UniqueFd(::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// A regular file beneath `folder` for writing; -1 when the name is a link or
// anything but a regular file (a FIFO would block the export).
UniqueFd file_beneath(int folder, const char* name, bool append)
{
    const int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | (append ? O_APPEND : O_TRUNC);
    struct stat st{};
    if (::fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(st.st_mode)) {
        UIC_TRACE("%s on the stick is no plain file, left alone", name);
        return UniqueFd(-1);
    }
    UniqueFd fd(::openat(folder, name, flags, NEW_FILE_MODE));
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return UniqueFd(-1);
    ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
    return UniqueFd(fd.release());
}

// A regular file of the board for reading. Within a copied tree a link is
// not followed (as "cp -R" keeps it a link, which a stick cannot hold); a
// file named by the export itself may be the board's own link.
UniqueFd board_file(int folder, const char* name, bool follow)
{
    UniqueFd fd(::openat(folder, name, READ_FLAGS & ~(follow ? O_NOFOLLOW : 0)));
    struct stat st{};
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return UniqueFd(-1);
    return UniqueFd(fd.release());
}

// "cat <system logs> | grep <needle> >> <file>", read and filtered here.
void append_matching_lines(const char* needle, int out_folder, const char* out_name)
{
    const UniqueFd out = file_beneath(out_folder, out_name, true);
    if (out.get() < 0)
        return;
    for (const std::string& log : path_glob(SYSTEM_LOGS)) {
        UniqueFd in_fd = board_file(AT_FDCWD, log.c_str(), true);
        std::FILE* in = in_fd.get() >= 0 ? ::fdopen(in_fd.get(), "r") : nullptr;
        if (in == nullptr)
            continue;
        in_fd.release();
        char* line = nullptr;
        std::size_t cap = 0;
        ssize_t n = 0;
        while ((n = ::getline(&line, &cap, in)) > 0)
            if (std::strstr(line, needle) != nullptr)
                write_all(out.get(), line, static_cast<std::size_t>(n));
        std::free(line);
        std::fclose(in);
    }
}

// "<tool> >> <file>": the tool's output appended to the file.
void append_output(std::initializer_list<const char*> tool, int out_folder, const char* out_name)
{
    const UniqueFd out = file_beneath(out_folder, out_name, true);
    if (out.get() >= 0)
        SwupCommand(tool).run_to(out.get());
}

void write_text(int out_folder, const char* out_name, const char* text, bool append)
{
    const UniqueFd out = file_beneath(out_folder, out_name, append);
    if (out.get() >= 0)
        write_all(out.get(), text, std::strlen(text));
}

bool ends_with_nocase(std::string_view s, std::string_view end)
{
    return s.size() >= end.size() && ::strncasecmp(s.data() + s.size() - end.size(), end.data(), end.size()) == 0;
}

bool contains_nocase(std::string_view s, const char* part) { return ::strcasestr(std::string(s).c_str(), part); }

bool is_private_key_name(std::string_view name) { return ends_with_nocase(name, ".key") || contains_nocase(name, "private"); }

// True when the open file holds a private key's armour anywhere (or cannot
// be read back from its start, so it cannot be told); the file is left at
// its start.
bool holds_private_key(int fd)
{
    std::array<char, SWUP_FILE_BLOCK + kPrivateKeyMark.size()> window{};
    std::size_t kept = 0;
    bool found = false;
    for (;;) {
        const ssize_t n = ::read(fd, window.data() + kept, SWUP_FILE_BLOCK);
        if (n <= 0)
            break;
        const std::string_view seen(window.data(), kept + static_cast<std::size_t>(n));
        if (seen.find(kPrivateKeyMark) != std::string_view::npos) {
            found = true;
            break;
        }
        // The mark may straddle two reads.
        kept = std::min(seen.size(), kPrivateKeyMark.size() - 1);
        std::memmove(window.data(), seen.data() + seen.size() - kept, kept);
    }
    const bool rewound = ::lseek(fd, 0, SEEK_SET) == 0;
    return found || !rewound;
}

bool read_whole(int fd, std::string& contents)
{
    contents.clear();
    std::array<char, SWUP_FILE_BLOCK> block{};
    for (;;) {
        const ssize_t n = ::read(fd, block.data(), block.size());
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        contents.append(block.data(), static_cast<std::size_t>(n));
    }
}

// The file's lines with the values of secret keys left empty.
void write_without_secrets(int fd, std::string_view contents)
{
    while (!contents.empty()) {
        const std::size_t end = contents.find('\n');
        std::string_view line = contents.substr(0, end == std::string_view::npos ? contents.size() : end + 1);
        contents.remove_prefix(line.size());
        for (std::string_view key : kSecretKeys) {
            if (!line.starts_with(key))
                continue;
            const bool cr = line.ends_with("\r\n");
            const bool lf = line.ends_with('\n');
            write_all(fd, key.data(), key.size());
            line = cr ? "\r\n" : lf ? "\n" : "";
            break;
        }
        write_all(fd, line.data(), line.size());
    }
}

enum class Secrets : std::uint8_t { kept_out, none_expected };

// "cp [-R] <source> <folder>/<name>": a file or a whole tree of the board
// copied beneath a folder of the stick. Links, devices and private keys are
// left out on both sides; with Secrets::kept_out the values of secret keys
// are left empty as well (configuration text).
class ExportCopy {
public:
    explicit ExportCopy(Secrets secrets) : secrets_(secrets) {}

    // False when the source is there but nothing could be made on the stick.
    bool run(const char* source, int target_folder, const char* target_name)
    {
        const RootPath resolved(source);
        struct stat st{};
        if (!resolved.ok() || ::stat(resolved.c_str(), &st) != 0)
            return true;
        if (S_ISREG(st.st_mode))
            return copy_file(AT_FDCWD, resolved.c_str(), true, target_folder, target_name);
        if (!S_ISDIR(st.st_mode))
            return true;
        const UniqueFd from(::open(resolved.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        const UniqueFd to = folder_beneath(target_folder, target_name);
        if (to.get() < 0) {
            UIC_TRACE("%s on the stick is no folder of its own, left alone", target_name);
            return false;
        }
        if (from.get() >= 0)
            copy_folder(from.get(), to.get(), 0);
        return true;
    }

private:
    void copy_folder(int from, int to, int depth)
    {
        DIR* dir = ::fdopendir(::dup(from));
        if (dir == nullptr)
            return;
        while (const dirent* e = ::readdir(dir)) {
            if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
                continue;
            struct stat st{};
            if (::fstatat(from, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            if (S_ISREG(st.st_mode)) {
                copy_file(from, e->d_name, false, to, e->d_name);
            } else if (S_ISDIR(st.st_mode) && depth < MAX_DEPTH) {
                const UniqueFd sub_from(::openat(from, e->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
                const UniqueFd sub_to = folder_beneath(to, e->d_name);
                if (sub_from.get() >= 0 && sub_to.get() >= 0)
                    copy_folder(sub_from.get(), sub_to.get(), depth + 1);
            }
        }
        ::closedir(dir);
    }

    bool copy_file(int from_folder, const char* from_name, bool follow, int to_folder, const char* to_name)
    {
        const UniqueFd in = board_file(from_folder, from_name, follow);
        const char* base = std::strrchr(from_name, '/');
        if (in.get() < 0 || is_private_key_name(base != nullptr ? base + 1 : from_name) || holds_private_key(in.get()))
            return true;
        const UniqueFd out = file_beneath(to_folder, to_name, false);
        if (out.get() < 0)
            return false;
        if (secrets_ == Secrets::kept_out) {
            std::string contents;
            if (read_whole(in.get(), contents))
                write_without_secrets(out.get(), contents);
            return true;
        }
        std::array<char, SWUP_FILE_BLOCK> block{};
        ssize_t n = 0;
        while ((n = ::read(in.get(), block.data(), block.size())) > 0)
            if (!write_all(out.get(), block.data(), static_cast<std::size_t>(n)))
                break;
        return true;
    }

    Secrets secrets_;
};

// The mounted stick's folder, opened without following a link; -1 without
// a stick.
UniqueFd open_stick()
{
    SwupPath stick{};
    USB_BuildPath("", stick.data(), stick.size());
    std::string_view name(stick.data());
    const std::string_view usb_root(USB_ROOT);
    if (USB_IsMissing() || !name.starts_with(usb_root))
        return UniqueFd(-1);
    name.remove_prefix(usb_root.size());
    while (name.ends_with('/'))
        name.remove_suffix(1);
    if (name.empty() || name.find('/') != std::string_view::npos)
        return UniqueFd(-1);
    const UniqueFd usb(::open(RootPath(USB_ROOT).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (usb.get() < 0)
        return UniqueFd(-1);
    return UniqueFd(::openat(usb.get(), std::string(name).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

}  // namespace

int exportLogsToUSB()
{
    debug_printf("Start LOG Files write on Flash\n");
    debug_printf("Vatid = %d\n", static_cast<int>(NVM_paramGetValue(UI_NODE_ID)));
    // Without a stick there is no folder to write to (the mount point's
    // parent is the board's own storage).
    const UniqueFd stick = open_stick();
    const UniqueFd out = stick.get() >= 0 ? folder_beneath(stick.get(), LOG_EXPORT_FOLDER) : UniqueFd(-1);
    if (out.get() < 0) {
        debug_printf("Failed to create temp directory '%s'\n\r", LOG_EXPORT_FOLDER);
        return EXPORT_FAILED;
    }
    const int o = out.get();
    append_matching_lines("iotagent_", o, "iotagent.log");
    append_matching_lines("tobrix_can_app", o, "tobrix_can_app.log");
    append_output({"ifconfig"}, o, "ifconfig.log");
    append_matching_lines("NetworkManager", o, "networkManager.log");
    ExportCopy plain(Secrets::none_expected);
    plain.run("/var/log/wdt_check.log", o, "wdt_check.log");
    plain.run("/var/log", o, "log");
    append_output({"top", "-b", "-n", "5", "-w", "512"}, o, "top_output10.log");
    write_text(o, "nmcli.log", "nmcli dev show\n", false);
    append_output({"nmcli", "dev", "show"}, o, "nmcli.log");
    append_output({"ip", "-d", "-s", "link", "show", "can0"}, o, "can_stat.log");
    write_text(o, "nmcli.log", "=======================================\n", true);
    write_text(o, "nmcli.log", "nmcli con show\n", true);
    append_output({"nmcli", "con", "show"}, o, "nmcli.log");
    if (swup_exists("/opt/KT2600//log_file.txt"))
        plain.run("/opt/KT2600/log_file.txt", o, "KT2600.log");
    ExportCopy without_secrets(Secrets::kept_out);
    without_secrets.run("/opt/tobrix/can_app/config", o, "config");
    without_secrets.run("/opt/tobrix/can_app/certs", o, "certs");
    const bool last = plain.run("/opt/tobrix/can_app/db", o, "db");
    ::fsync(o);
    swup_run({"sync"});
    if (!last) {
        debug_printf("ERROR! LOG Files not wriiten on Flash\n");
        return EXPORT_FAILED;
    }
    debug_printf("LOG Files wriiten on Flash\n");
    return EXPORT_DONE;
}
