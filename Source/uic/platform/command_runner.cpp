/*
 * Starts external programs without a shell of its own and decides for each request whether it
 * really runs. A registered CommandRecorder takes the request first; otherwise the mode decides
 * between spawning it and appending it to a log under the install root. In host mode only listed
 * file tools whose path operands pass command_path_in_root are spawned, and the rest are logged. A
 * spawned tool blocks its caller until it ends. path_glob stands apart and lists matching files in
 * one folder of the root.
 */
#include "platform/command_runner.h"

#include "platform/install_root.h"
#include "platform/trace.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

extern char** environ;

namespace {

// Not owned: the recorder registers itself when constructed and must outlive every command that
// may be using it, since run calls it through this pointer without a lock.
std::atomic<CommandRecorder*> g_recorder{nullptr};
// 0: none; else the forced mode + 1.
std::atomic<std::uint8_t> g_forced_mode{0};

// The tools a host may run, when each path they are given lies in the root.
struct HostTool {
    const char* name;
    std::uint8_t leading_words;  // operands before the paths that are not paths (chmod's mode)
    bool members;                // relative operands name archive members (tar), not files
    bool script;                 // the first operand is a script that must lie in the root (sh)
};
constexpr std::array<HostTool, 8> kHostTools{{
    {"tar", 0, true, false},
    {"unzip", 0, false, false},
    {"cp", 0, false, false},
    {"mv", 0, false, false},
    {"rm", 0, false, false},
    {"mkdir", 0, false, false},
    {"chmod", 1, false, false},
    {"sh", 0, true, true},
}};

// Compares the whole word, so "rm" is found but "/bin/rm" is not and would only be logged.
const HostTool* host_tool(const char* name)
{
    for (const HostTool& t : kHostTools)
        if (std::strcmp(t.name, name) == 0)
            return &t;
    return nullptr;
}

// True when a host may run the command: a file tool whose every path lies in
// the root.
bool host_may_run(std::span<const char* const> argv)
{
    const HostTool* tool = host_tool(argv[0]);
    if (tool == nullptr)
        return false;
    std::size_t words = 0;
    bool first_operand = true;
    for (std::size_t i = 1; i < argv.size(); ++i) {
        const char* a = argv[i];
        if (a == nullptr)
            return false;
        // Options are skipped, except before a script tool's script: in "sh -c ..." the "-c" is
        // taken as the first operand and refused below, because it is not a path in the root.
        if (a[0] == '-' && !(tool->script && first_operand))
            continue;
        // For "chmod 755 /a" the 755 is consumed here and only /a is checked as a path.
        if (words < tool->leading_words) {
            ++words;
            continue;
        }
        if (a[0] == '/') {
            if (!command_path_in_root(a))
                return false;
        } else if (!tool->members || (tool->script && first_operand)) {
            // A relative path would depend on the working directory, so it is refused. Exceptions
            // are tar's member names and the arguments after a script.
            return false;
        }
        first_operand = false;
    }
    // A script tool needs its script.
    return !tool->script || !first_operand;
}

// Returns 0 even when the log cannot be opened, so callers carry on as if the command had
// succeeded. Words are joined by single spaces without quoting.
int record_to_log(std::span<const char* const> argv)
{
    RootPath dir("/tmp");
    ::mkdir(dir.c_str(), 0777);
    RootPath path("/tmp/uic-commands.log");
    FILE* f = std::fopen(path.c_str(), "a");
    if (f == nullptr)
        return 0;
    for (size_t i = 0; i < argv.size(); ++i)
        std::fprintf(f, i == 0 ? "%s" : " %s", argv[i]);
    std::fputc('\n', f);
    std::fclose(f);
    return 0;
}

int spawn_and_wait(std::span<const char* const> argv, int out_fd)
{
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const char* a : argv)
        args.push_back(const_cast<char*>(a));
    args.push_back(nullptr);

    // The program keeps the termination signals blocked in all its threads
    // (one thread waits for them); a tool starts with none blocked. It reads
    // nothing: a tool that would ask a question gets no answer instead of
    // hanging the caller.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
    // With a descriptor given, the tool's standard output goes there and its error text is
    // dropped, so the two never mix. With -1 the tool inherits both streams. The caller's
    // descriptor stays open here.
    if (out_fd >= 0) {
        posix_spawn_file_actions_adddup2(&files, out_fd, 1);
        posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
    }
    pid_t pid = 0;
    // posix_spawnp searches PATH and returns the error number itself instead of setting errno,
    // hence strerror(rc) below.
    const int rc = ::posix_spawnp(&pid, args[0], &files, &attr, args.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) {
        UIC_TRACE("cannot start %s: %s\n", args[0], std::strerror(rc));
        return -1;
    }
    int status = 0;
    // A signal handled in this thread can interrupt the wait; giving up then would leave the child
    // unreaped and its status lost.
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    // Follows the shell's convention: a tool killed by signal 9 gives 137.
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}

int run(std::span<const char* const> argv, int out_fd)
{
    if (argv.empty() || argv[0] == nullptr)
        return -1;
    // Comes before the mode, so a recorder captures commands even in run mode. It is not given
    // out_fd.
    if (CommandRecorder* rec = g_recorder.load())
        return rec->record(argv);
    switch (command_mode()) {
    case CommandMode::record:
        return record_to_log(argv);
    case CommandMode::host:
        // A command refused in host mode is logged and gives 0, not an error.
        return host_may_run(argv) ? spawn_and_wait(argv, out_fd) : record_to_log(argv);
    case CommandMode::run:
        break;
    }
    return spawn_and_wait(argv, out_fd);
}

}  // namespace

CommandMode command_mode()
{
    const std::uint8_t forced = g_forced_mode.load();
    if (forced != 0)
        return static_cast<CommandMode>(forced - 1);
    const char* env = std::getenv("UIC_COMMANDS");
    if (env == nullptr)
        return CommandMode::run;
    if (std::strcmp(env, "record") == 0)
        return CommandMode::record;
    if (std::strcmp(env, "host") == 0)
        return CommandMode::host;
    // An unknown value of the setting runs commands for real, just as an unset one does.
    return CommandMode::run;
}

void command_set_mode(std::optional<CommandMode> mode)
{
    g_forced_mode.store(mode ? static_cast<std::uint8_t>(static_cast<std::uint8_t>(*mode) + 1) : 0);
}

int command_run(std::span<const char* const> argv) { return run(argv, -1); }

int command_run(std::initializer_list<const char*> argv)
{
    // The list's array lives until the caller's full expression ends, so the span stays valid for
    // the whole run.
    return run(std::span<const char* const>(argv.begin(), argv.size()), -1);
}

int command_run_to(std::span<const char* const> argv, int out_fd) { return run(argv, out_fd); }

int command_run_to(std::initializer_list<const char*> argv, int out_fd)
{
    return run(std::span<const char* const>(argv.begin(), argv.size()), out_fd);
}

bool command_path_in_root(std::string_view host_path)
{
    // Without an install root no path is inside it, so host mode then spawns no command that names
    // an absolute path.
    const char* root = uic_root();
    if (root[0] == '\0' || !host_path.starts_with('/'))
        return false;
    // "." and ".." resolved by their names first: nothing climbs out.
    std::string normal;
    std::size_t at = 0;
    while (at < host_path.size()) {
        std::size_t end = host_path.find('/', at);
        if (end == std::string_view::npos)
            end = host_path.size();
        const std::string_view part = host_path.substr(at, end - at);
        at = end + 1;
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            if (normal.empty())
                return false;
            // Drops the last component: for "/r/a/../b" the text "/r/a" shrinks to "/r" and ends
            // as "/r/b". A ".." with nothing left to drop, as in "/../x", is refused above.
            normal.resize(normal.rfind('/'));
            continue;
        }
        normal += '/';
        normal += part;
    }
    std::array<char, PATH_MAX> real_root{};
    if (::realpath(root, real_root.data()) == nullptr)
        return false;
    // The part that exists with its links resolved, then the rest by name;
    // a link that leads nowhere is refused (a write would follow it).
    std::string probe = normal.empty() ? std::string("/") : normal;
    std::string rest;
    std::array<char, PATH_MAX> real{};
    // Moves missing components from probe to rest until something exists. With only /r present,
    // "/r/new/f" ends with probe "/r" and rest "/new/f". The loop ends at "/" at the latest, which
    // is why probe is never cut to an empty string.
    while (::realpath(probe.c_str(), real.data()) == nullptr) {
        struct stat st{};
        // The name exists although realpath failed, as with a dangling link.
        if (::lstat(probe.c_str(), &st) == 0)
            return false;
        const std::size_t slash = probe.rfind('/');
        rest.insert(0, probe.substr(slash));
        probe.resize(slash == 0 ? 1 : slash);
    }
    const std::string full = std::string(real.data()) + rest;
    const std::string_view top(real_root.data());
    // The character after the root must be a slash; otherwise a root "/srv/root" would also accept
    // "/srv/root2/x". The root itself counts as inside.
    return full == top || (full.starts_with(top) && full[top.size()] == '/');
}

// Only the last component is a pattern; wildcards in the folder part are taken literally. The
// results already include the install root, and a missing folder gives an empty list.
std::vector<std::string> path_glob(std::string_view absolute_pattern)
{
    std::vector<std::string> found;
    const size_t slash = absolute_pattern.rfind('/');
    if (slash == std::string_view::npos)
        return found;
    const std::string folder = root_path(absolute_pattern.substr(0, slash + 1));
    const std::string pattern(absolute_pattern.substr(slash + 1));
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr)
        return found;
    while (const dirent* e = ::readdir(dir)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
            continue;
        // FNM_PERIOD hides dot files from wildcards: "*.cfg" does not match ".a.cfg".
        if (::fnmatch(pattern.c_str(), e->d_name, FNM_PERIOD) == 0)
            found.push_back(folder + e->d_name);
    }
    ::closedir(dir);
    // readdir promises no order, so sorting makes the result repeatable.
    std::sort(found.begin(), found.end());
    return found;
}

CommandRecorder::CommandRecorder(int status) : status_(status) { g_recorder.store(this); }

CommandRecorder::~CommandRecorder()
{
    CommandRecorder* self = this;
    // Unregisters only if this recorder is still the current one, so destroying an older recorder
    // leaves a newer one in place. The exchange overwrites its expected value on failure, hence
    // the local copy of this.
    g_recorder.compare_exchange_strong(self, nullptr);
}

void CommandRecorder::set_status(int status)
{
    std::lock_guard lock(lock_);
    status_ = status;
}

void CommandRecorder::set_responder(Responder responder)
{
    std::lock_guard lock(lock_);
    responder_ = std::move(responder);
}

std::vector<std::vector<std::string>> CommandRecorder::commands() const
{
    std::lock_guard lock(lock_);
    return commands_;
}

std::vector<std::string> CommandRecorder::lines() const
{
    std::vector<std::string> out;
    // Works on the copy that commands() returns, so lock_ is not held while the lines are built.
    for (const auto& cmd : commands()) {
        std::string line;
        for (const auto& a : cmd) {
            if (!line.empty())
                line += ' ';
            line += a;
        }
        out.push_back(std::move(line));
    }
    return out;
}

void CommandRecorder::clear()
{
    std::lock_guard lock(lock_);
    commands_.clear();
}

int CommandRecorder::record(std::span<const char* const> argv)
{
    std::vector<std::string> cmd(argv.begin(), argv.end());
    std::lock_guard lock(lock_);
    commands_.push_back(cmd);
    // The responder runs with lock_ held, so commands from other threads wait for it, and it must
    // not call back into this recorder. When set, its result replaces status_.
    return responder_ ? responder_(cmd) : status_;
}
