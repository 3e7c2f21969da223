#pragma once
// Every absolute path the program uses (/opt/..., /dev/..., /sys/..., /tmp/...,
// /media/...) is resolved under the install root. The root comes from the
// environment variable UIC_ROOT; unset or empty it is "/", as on the board.

#include <array>
#include <climits>
#include <string>
#include <string_view>

// The root prefix without a trailing slash ("" for "/").
const char* uic_root();

// Replaces the root (tests give every case its own). Call only while no other
// thread resolves paths.
void uic_set_root(std::string_view root);

// Re-reads UIC_ROOT.
void uic_reset_root_from_env();

// A resolved path in a fixed buffer: no allocation, usable on every path.
// Relative paths are kept as they are (they follow the working directory).
class RootPath {
public:
    explicit RootPath(std::string_view path);
    const char* c_str() const { return buf_.data(); }
    // False when the resolved path did not fit; c_str() is then "".
    bool ok() const { return ok_; }

private:
    std::array<char, PATH_MAX> buf_{};
    bool ok_ = false;
};

std::string root_path(std::string_view path);
