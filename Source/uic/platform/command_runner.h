#pragma once
// Runs the standard tools the program needs (rm, ip, tar, unzip, sync, ...)
// with an argument vector, never through a shell, so nothing taken from
// outside (a file name, a value from a stick) can change what runs.
//
// Three modes, from UIC_COMMANDS in the environment (or set by a test):
// - run (unset): every command runs, as on the board;
// - record: every command is recorded instead of run;
// - host: the file tools (tar, unzip, cp, mv, rm, mkdir, chmod, and sh with
//   a script) run when every path they are given lies in the install root;
//   anything else (reboot, systemctl, ip, nmcli, sync, a path outside the
//   root) is recorded, because on a host it would change this machine.
// Recorded commands go to <root>/tmp/uic-commands.log, one line each
// (arguments separated by single spaces), and count as succeeded. While a
// CommandRecorder exists every command goes to it instead, whatever the mode.
//
// Paths handed to a tool are host paths: callers resolve program paths
// through the install root first (RootPath), as for any other file access.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

enum class CommandMode : std::uint8_t { run, record, host };

// The mode in force: a test's choice, else UIC_COMMANDS.
CommandMode command_mode();
// Tests: forces a mode (nullopt: UIC_COMMANDS again).
void command_set_mode(std::optional<CommandMode> mode);

// Runs argv[0] (looked up on PATH) with the arguments and waits for it.
// Returns its exit status (0..255), 128 + signal when it was killed, -1 when
// it could not be started. A recorded command returns 0.
int command_run(std::span<const char* const> argv);
int command_run(std::initializer_list<const char*> argv);
// The same with the tool's standard output written to `out_fd` (a file
// opened for appending, say) and its error output discarded; a recorded
// command writes nothing there.
int command_run_to(std::span<const char* const> argv, int out_fd);
int command_run_to(std::initializer_list<const char*> argv, int out_fd);

// True when a host path lies inside the install root (after resolving "..",
// and the symbolic links of the part that exists); false without a root.
bool command_path_in_root(std::string_view host_path);

// Expands a shell wildcard pattern (*, ?, [...]) in the last component of an
// absolute path under the install root. Returns the matching resolved paths,
// sorted; none when nothing matches. Names beginning with "." match only a
// pattern that begins with ".", as in a shell.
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
