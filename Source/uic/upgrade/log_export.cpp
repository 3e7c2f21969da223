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

constexpr unsigned FOLDER_MODE = 0777;
constexpr mode_t NEW_FILE_MODE = 0666;
constexpr int EXPORT_FAILED = 9;
constexpr int EXPORT_DONE = 1;
constexpr int MAX_DEPTH = 16;
constexpr const char* SYSTEM_LOGS = "/var/log/messages*";
constexpr std::array<std::string_view, 2> kSecretKeys{"PSK=", "PASSWORD="};

// The export folder as a program path, with and without its final "/".
struct ExportFolder {
    SwupPath dir{};
    SwupPath dir_slash{};
    // A file of the export folder.
    SwupPath file(const char* name) const
    {
        SwupPath p{};
        swup_join(p, dir_slash.data(), name);
        return p;
    }
};

UniqueFd open_log(const SwupPath& path, bool append)
{
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC);
    return UniqueFd(::open(RootPath(path.data()).c_str(), flags, NEW_FILE_MODE));
}

// "cat <system logs> | grep <needle> >> <file>", read and filtered here.
void append_matching_lines(const char* needle, const SwupPath& out_path)
{
    const UniqueFd out = open_log(out_path, true);
    if (out.get() < 0)
        return;
    for (const std::string& log : path_glob(SYSTEM_LOGS)) {
        std::FILE* in = std::fopen(log.c_str(), "r");
        if (in == nullptr)
            continue;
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
void append_output(std::initializer_list<const char*> tool, const SwupPath& out_path)
{
    const UniqueFd out = open_log(out_path, true);
    if (out.get() >= 0)
        SwupCommand(tool).run_to(out.get());
}

void write_text(const SwupPath& path, const char* text, bool append)
{
    const UniqueFd out = open_log(path, append);
    if (out.get() >= 0)
        write_all(out.get(), text, std::strlen(text));
}

bool ends_with_nocase(std::string_view s, std::string_view end)
{
    return s.size() >= end.size() && ::strncasecmp(s.data() + s.size() - end.size(), end.data(), end.size()) == 0;
}

bool contains_nocase(std::string_view s, const char* part) { return ::strcasestr(std::string(s).c_str(), part); }

// A private key by its name or by its contents.
bool is_private_key(std::string_view name, const std::string& contents)
{
    return ends_with_nocase(name, ".key") || contains_nocase(name, "private") ||
           contents.find("PRIVATE KEY-----") != std::string::npos;
}

bool read_whole(const char* host_path, std::string& contents)
{
    const UniqueFd fd(::open(host_path, O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0)
        return false;
    contents.clear();
    std::array<char, SWUP_FILE_BLOCK> block{};
    for (;;) {
        const ssize_t n = ::read(fd.get(), block.data(), block.size());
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

// "cp -R <source> <export>/": the tree copied file by file, without
// private keys and secret values; links and devices are not followed.
class SecretFreeCopy {
public:
    SecretFreeCopy(const char* source, const char* target)
    {
        std::snprintf(source_.data(), source_.size(), "%s", RootPath(source).c_str());
        std::snprintf(target_.data(), target_.size(), "%s", RootPath(target).c_str());
    }
    void run()
    {
        struct stat st{};
        if (::lstat(source_.data(), &st) == 0 && S_ISDIR(st.st_mode))
            copy_folder(0);
    }

private:
    void copy_folder(int depth)
    {
        if (depth > MAX_DEPTH || (::mkdir(target_.data(), FOLDER_MODE) != 0 && errno != EEXIST))
            return;
        DIR* dir = ::opendir(source_.data());
        if (dir == nullptr)
            return;
        const std::size_t source_len = std::strlen(source_.data());
        const std::size_t target_len = std::strlen(target_.data());
        while (const dirent* e = ::readdir(dir)) {
            if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
                continue;
            if (!extend(source_, source_len, e->d_name) || !extend(target_, target_len, e->d_name))
                continue;
            struct stat st{};
            if (::lstat(source_.data(), &st) == 0) {
                if (S_ISDIR(st.st_mode))
                    copy_folder(depth + 1);
                else if (S_ISREG(st.st_mode))
                    copy_file(e->d_name);
            }
            source_[source_len] = '\0';
            target_[target_len] = '\0';
        }
        ::closedir(dir);
    }

    void copy_file(const char* name)
    {
        std::string contents;
        if (!read_whole(source_.data(), contents) || is_private_key(name, contents))
            return;
        const UniqueFd out(::open(target_.data(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, NEW_FILE_MODE));
        if (out.get() >= 0)
            write_without_secrets(out.get(), contents);
    }

    static bool extend(SwupPath& path, std::size_t len, const char* name)
    {
        const int n = std::snprintf(path.data() + len, path.size() - len, "/%s", name);
        return n > 0 && static_cast<std::size_t>(n) < path.size() - len;
    }

    SwupPath source_{};
    SwupPath target_{};
};

}  // namespace

int exportLogsToUSB()
{
    debug_printf("Start LOG Files write on Flash\n");
    debug_printf("Vatid = %d\n", static_cast<int>(NVM_paramGetValue(UI_NODE_ID)));
    // Without a stick there is no folder to write to (the mount point's
    // parent is the board's own storage).
    ExportFolder out;
    SwupPath stick{};
    USB_BuildPath("", stick.data(), stick.size());
    std::size_t len = std::strlen(stick.data());
    while (len > 1 && stick[len - 1] == '/')
        stick[--len] = '\0';
    SwupPath stick_slash{};
    const bool named = swup_join(stick_slash, stick.data(), "/") &&
                       swup_join(out.dir, stick_slash.data(), LOG_EXPORT_FOLDER) &&
                       swup_join(out.dir_slash, out.dir.data(), "/");
    if (!named || USB_IsMissing() || !swup_make_folder(out.dir.data(), FOLDER_MODE)) {
        debug_printf("Failed to create temp directory '%s'\n\r", out.dir.data());
        return EXPORT_FAILED;
    }

    append_matching_lines("iotagent_", out.file("iotagent.log"));
    append_matching_lines("tobrix_can_app", out.file("tobrix_can_app.log"));
    append_output({"ifconfig"}, out.file("ifconfig.log"));
    append_matching_lines("NetworkManager", out.file("networkManager.log"));
    swup_run({"cp", "/var/log/wdt_check.log", out.dir_slash.data()});
    swup_run({"cp", "-R", "/var/log/", out.dir_slash.data()});
    append_output({"top", "-b", "-n", "5", "-w", "512"}, out.file("top_output10.log"));
    const SwupPath nmcli = out.file("nmcli.log");
    write_text(nmcli, "nmcli dev show\n", false);
    append_output({"nmcli", "dev", "show"}, nmcli);
    append_output({"ip", "-d", "-s", "link", "show", "can0"}, out.file("can_stat.log"));
    write_text(nmcli, "=======================================\n", true);
    write_text(nmcli, "nmcli con show\n", true);
    append_output({"nmcli", "con", "show"}, nmcli);
    if (swup_exists("/opt/KT2600//log_file.txt"))
        swup_run({"cp", "/opt/KT2600/log_file.txt", out.file("KT2600.log").data()});
    SecretFreeCopy("/opt/tobrix/can_app/config", out.file("config").data()).run();
    SecretFreeCopy("/opt/tobrix/can_app/certs", out.file("certs").data()).run();
    const int last = swup_run({"cp", "-R", "/opt/tobrix/can_app/db", out.dir_slash.data()});
    swup_run({"sync"});
    if (last == -1) {
        debug_printf("ERROR! LOG Files not wriiten on Flash\n");
        return EXPORT_FAILED;
    }
    debug_printf("LOG Files wriiten on Flash\n");
    return EXPORT_DONE;
}
