/*
 * Opens, checks, removes and replaces files named by program paths, which RootPath turns into
 * places on disk; FILE_Remove is handed the program path as it is. To replace a file, the caller
 * takes a name from stored_temp_path, writes and syncs that file, then calls stored_commit, which
 * does not sync the contents itself.
 */
#include "params/stored_file.h"

#include "platform/install_root.h"
#include "platform/usb_files.h"

#include <array>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

StoredFile stored_open(const char* path, const char* mode) { return StoredFile(std::fopen(RootPath(path).c_str(), mode)); }

bool stored_exists(const char* path) { return ::access(RootPath(path).c_str(), F_OK) == 0; }

long stored_size(const char* path)
{
    struct stat st{};
    if (::stat(RootPath(path).c_str(), &st) != 0)
        return -1;
    return static_cast<long>(st.st_size);
}

bool stored_remove(const char* path, int tries)
{
    for (int i = 0; i < tries && stored_exists(path); ++i)
        FILE_Remove(path);
    return !stored_exists(path);
}

void stored_sync_directory(const char* path)
{
    const RootPath resolved(path);
    std::array<char, PATH_MAX> dir{};
    std::snprintf(dir.data(), dir.size(), "%s", resolved.c_str());
    char* slash = std::strrchr(dir.data(), '/');
    if (slash == nullptr)
        return;
    *slash = '\0';
    // A rename is recorded in the directory, so that is what gets synced. A file directly under
    // the root leaves an empty string here and opens "/".
    const int fd = ::open(dir[0] != '\0' ? dir.data() : "/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

StoredTempPath stored_temp_path(const char* path)
{
    StoredTempPath tmp{};
    std::snprintf(tmp.data(), tmp.size(), "%s.tmp", path);
    return tmp;
}

bool stored_commit(const char* temp, const char* path)
{
    if (std::rename(RootPath(temp).c_str(), RootPath(path).c_str()) != 0) {
        FILE_Remove(temp);
        return false;
    }
    stored_sync_directory(path);
    return true;
}
