#pragma once
// A fresh install root for one test: a temporary folder with the board's
// folders, made the program's root for the test's lifetime and removed after.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TempRoot {
public:
    TempRoot();
    // The root made in `parent` instead of the temporary folder.
    explicit TempRoot(const std::string& parent);
    ~TempRoot();
    TempRoot(const TempRoot&) = delete;
    TempRoot& operator=(const TempRoot&) = delete;

    const std::string& path() const { return path_; }
    // The host path of a program path ("/opt/KT2600/x" -> "<root>/opt/KT2600/x").
    std::string host(std::string_view program_path) const;

    void write(std::string_view program_path, std::string_view content) const;
    void write_bytes(std::string_view program_path, const std::vector<std::uint8_t>& bytes) const;
    std::string read(std::string_view program_path) const;
    std::vector<std::uint8_t> read_bytes(std::string_view program_path) const;
    bool exists(std::string_view program_path) const;
    void mkdir(std::string_view program_path) const;
    void remove(std::string_view program_path) const;

private:
    std::string path_;
};
