/*
 * Keeps one root prefix in a fixed static buffer and puts it in front of absolute paths. The
 * prefix is filled from UIC_ROOT during static initialization, can be replaced later, and is read
 * without a lock whenever a RootPath is built. With the root /tmp/t, /dev/x becomes /tmp/t/dev/x.
 */
#include "platform/install_root.h"

#include <cstdlib>
#include <cstring>

namespace {

std::array<char, PATH_MAX> g_root{};

void store_root(std::string_view root)
{
    while (!root.empty() && root.back() == '/')
        root.remove_suffix(1);
    // A root of half the buffer or more is dropped whole, not cut short, so paths then resolve as
    // under "/".
    if (root.size() >= g_root.size() / 2)
        root = {};
    if (!root.empty())
        std::memcpy(g_root.data(), root.data(), root.size());
    g_root[root.size()] = '\0';
}

struct RootFromEnv {
    RootFromEnv() { uic_reset_root_from_env(); }
} g_root_from_env;

}  // namespace

const char* uic_root() { return g_root.data(); }

void uic_set_root(std::string_view root) { store_root(root); }

void uic_reset_root_from_env()
{
    const char* env = std::getenv("UIC_ROOT");
    store_root(env != nullptr ? std::string_view(env) : std::string_view());
}

RootPath::RootPath(std::string_view path)
{
    const std::string_view prefix = path.starts_with('/') ? std::string_view(g_root.data()) : std::string_view();
    if (prefix.size() + path.size() + 1 > buf_.size()) {
        buf_[0] = '\0';
        return;
    }
    if (!prefix.empty())
        std::memcpy(buf_.data(), prefix.data(), prefix.size());
    if (!path.empty())
        std::memcpy(buf_.data() + prefix.size(), path.data(), path.size());
    buf_[prefix.size() + path.size()] = '\0';
    ok_ = true;
}

std::string root_path(std::string_view path)
{
    return RootPath(path).c_str();
}
