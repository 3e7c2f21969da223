#pragma once
// Runs the standard tools the program needs (rm, ip, tar, unzip, sync, ...)
// with an argument vector, never through a shell, so nothing taken from
// outside (a file name, a value from a stick) can change what runs.
//
// With UIC_COMMANDS=record in the environment, or while a CommandRecorder
// exists, commands are recorded instead of run: on a host they would change
// this machine. The recording mode appends one line per command to
// <root>/tmp/uic-commands.log (arguments separated by single spaces).

#include <functional>
#include <initializer_list>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Runs argv[0] (looked up on PATH) with the arguments and waits for it.
// Returns its exit status (0..255), 128 + signal when it was killed, -1 when
// it could not be started.
int command_run(std::span<const char* const> argv);
int command_run(std::initializer_list<const char*> argv);

// Expands a shell wildcard pattern (*, ?, [...]) in the last component of an
// absolute path under the install root. Returns the matching resolved paths,
// sorted; none when nothing matches.
std::vector<std::string> path_glob(std::string_view absolute_pattern);

// Test stand-in: while alive, every command is recorded here and answered
// with the given status (or by the responder, when set).
class CommandRecorder {
public:
    using Responder = std::function<int(const std::vector<std::string>&)>;
    explicit CommandRecorder(int status = 0);
    ~CommandRecorder();
    CommandRecorder(const CommandRecorder&) = delete;
    CommandRecorder& operator=(const CommandRecorder&) = delete;

    void set_status(int status);
    void set_responder(Responder responder);
    std::vector<std::vector<std::string>> commands() const;
    // Each command joined with single spaces.
    std::vector<std::string> lines() const;
    void clear();

    int record(std::span<const char* const> argv);

private:
    mutable std::mutex lock_;
    std::vector<std::vector<std::string>> commands_;
    int status_;
    Responder responder_;
};
