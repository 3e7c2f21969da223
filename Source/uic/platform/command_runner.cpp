#include "platform/command_runner.h"

#include "platform/install_root.h"
#include "platform/trace.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fnmatch.h>
#include <csignal>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <algorithm>

extern char** environ;

namespace {

std::atomic<CommandRecorder*> g_recorder{nullptr};

bool record_mode_from_env()
{
    const char* env = std::getenv("UIC_COMMANDS");
    return env != nullptr && std::strcmp(env, "record") == 0;
}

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

}  // namespace

int command_run(std::span<const char* const> argv)
{
    if (argv.empty() || argv[0] == nullptr)
        return -1;
    if (CommandRecorder* rec = g_recorder.load())
        return rec->record(argv);
    if (record_mode_from_env())
        return record_to_log(argv);

    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const char* a : argv)
        args.push_back(const_cast<char*>(a));
    args.push_back(nullptr);

    // The program keeps the termination signals blocked in all its threads
    // (one thread waits for them); a tool starts with none blocked.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK);
    pid_t pid = 0;
    const int rc = ::posix_spawnp(&pid, args[0], nullptr, &attr, args.data(), environ);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) {
        UIC_TRACE("cannot start %s: %s\n", args[0], std::strerror(rc));
        return -1;
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}

int command_run(std::initializer_list<const char*> argv)
{
    return command_run(std::span<const char* const>(argv.begin(), argv.size()));
}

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
        if (::fnmatch(pattern.c_str(), e->d_name, FNM_PERIOD) == 0)
            found.push_back(folder + e->d_name);
    }
    ::closedir(dir);
    std::sort(found.begin(), found.end());
    return found;
}

CommandRecorder::CommandRecorder(int status) : status_(status) { g_recorder.store(this); }

CommandRecorder::~CommandRecorder()
{
    CommandRecorder* self = this;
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
    return responder_ ? responder_(cmd) : status_;
}
