/*
 * Gives a test its own folder tree on the host and points the program's root at it. The
 * constructor creates the tree before switching the root, and the destructor switches the root
 * away before deleting the tree. In between, the file methods reach the tree by mapping program
 * paths through host().
 */
#include "testkit/temp_root.h"

#include "platform/install_root.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace fs = std::filesystem;

TempRoot::TempRoot() : TempRoot(fs::temp_directory_path().string()) {}

TempRoot::TempRoot(const std::string& parent)
{
    // mkdtemp writes the chosen name over the X's in place, so it needs this writable string,
    // which then holds the real path.
    std::string tmpl = (fs::path(parent) / "uic-root-XXXXXX").string();
    if (::mkdtemp(tmpl.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
    for (const char* dir : {"/opt/KT2600/bin", "/opt/tobrix/can_app/config", "/tmp", "/media/usbstorage", "/dev",
                            "/sys", "/proc"})
        fs::create_directories(host(dir));
    uic_set_root(path_);
}

TempRoot::~TempRoot()
{
    uic_reset_root_from_env();
    // With an error code remove_all reports a failure instead of throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(path_, ec);
}

std::string TempRoot::host(std::string_view program_path) const
{
    // Joined as strings because fs::path's / operator would let an absolute program path replace
    // the root.
    return path_ + std::string(program_path);
}

void TempRoot::write(std::string_view program_path, std::string_view content) const
{
    const fs::path p = host(program_path);
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary | std::ios::trunc) << content;
}

void TempRoot::write_bytes(std::string_view program_path, const std::vector<std::uint8_t>& bytes) const
{
    write(program_path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::string TempRoot::read(std::string_view program_path) const
{
    // A file that cannot be opened reads as empty; exists() tells the two apart.
    std::ifstream in(host(program_path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::uint8_t> TempRoot::read_bytes(std::string_view program_path) const
{
    const std::string s = read(program_path);
    return std::vector<std::uint8_t>(s.begin(), s.end());
}

bool TempRoot::exists(std::string_view program_path) const { return fs::exists(host(program_path)); }

void TempRoot::mkdir(std::string_view program_path) const { fs::create_directories(host(program_path)); }

void TempRoot::remove(std::string_view program_path) const
{
    std::error_code ec;
    fs::remove_all(host(program_path), ec);
}
