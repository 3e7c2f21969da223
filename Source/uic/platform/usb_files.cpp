/*
 * Finds a mounted USB stick and gives the file operations used with it: opening, copying, removing
 * and searching. USB_Detect stores the stick's folder name and clears the missing flag;
 * USB_BuildPath then turns that name into a path without the install root, which the FILE
 * functions add themselves. The name is guarded by a mutex and the flag is atomic.
 */
#include "platform/usb_files.h"

#include "platform/bounded_string.h"
#include "platform/fd_io.h"
#include "platform/install_root.h"
#include "platform/trace.h"
#include "platform/unique_fd.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr size_t STICK_NAME_MAX = 99;
constexpr size_t COPY_BLOCK = 512;
constexpr size_t FOLDER_MAX = 254;

std::mutex g_stick_lock;
char g_stick[STICK_NAME_MAX + 1] = {};
std::atomic<bool> g_usb_missing{true};

bool host_root() { return uic_root()[0] != '\0'; }

bool is_mounted_stick(const std::string& entry, const struct stat& parent)
{
    struct stat st{};
    if (::stat(entry.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    // A mount point has another device number than the folder holding it. Under an install root a
    // plain folder with the marker file passes as a stick too.
    if (st.st_dev != parent.st_dev)
        return true;
    return host_root() && ::access((entry + "/" + USB_STICK_MARKER).c_str(), F_OK) == 0;
}

}  // namespace

int USB_Detect()
{
    debug_printf("USB Start Init.");
    // Reported missing for the whole scan, and still so on every return that finds no stick.
    g_usb_missing.store(true);
    const std::string root = root_path(USB_ROOT);
    DIR* dir = ::opendir(root.c_str());
    if (dir == nullptr) {
        std::fprintf(stderr, "Can not open directory: %s\n", root.c_str());
        return 1;
    }
    if (::chdir(root.c_str()) != 0) {
        // The stick's files are always reached by absolute paths here.
    }
    struct stat parent{};
    if (::stat(root.c_str(), &parent) != 0) {
        debug_printf("Can not detect USB");
        ::closedir(dir);
        return 1;
    }
    int result = 1;
    while (const dirent* e = ::readdir(dir)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
            continue;
        // A longer name would be cut and lead nowhere. The name is joined to the root without a
        // separator, so USB_ROOT has to end in one.
        if (std::strlen(e->d_name) > STICK_NAME_MAX || !is_mounted_stick(root + e->d_name, parent))
            continue;
        {
            std::lock_guard lock(g_stick_lock);
            copy_cut(g_stick, e->d_name);
        }
        // Cleared only after the name is stored, so a thread that sees the stick present also
        // finds its name.
        g_usb_missing.store(false);
        result = 0;
        break;
    }
    ::closedir(dir);
    return result;
}

bool USB_IsMissing() { return g_usb_missing.load(); }

int USB_BuildPath(const char* name, char* buffer, std::size_t size)
{
    std::lock_guard lock(g_stick_lock);
    // Returns the full length wanted, as snprintf does: a result of size or more means the path
    // was cut. With no stick found, the name is the earlier one or empty.
    return std::snprintf(buffer, size, "%s%s/%s", USB_ROOT, g_stick, name);
}

int FILE_OpenRegular(const char* path)
{
    // O_NONBLOCK keeps the open from hanging on a FIFO without a writer, and O_NOFOLLOW refuses a
    // symbolic link as the last part. The type is then checked on the open descriptor, so the file
    // cannot be swapped between check and use.
    UniqueFd fd(::open(RootPath(path).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st{};
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return -1;
    ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
    // From here the caller must close the descriptor; on the failure path UniqueFd closes it.
    return fd.release();
}

int FILE_Copy(const char* source, const char* destination)
{
    // Opened before the destination, so a missing source does not truncate an existing file there.
    UniqueFd in(FILE_OpenRegular(source));
    struct stat st{};
    if (in.get() < 0 || ::fstat(in.get(), &st) != 0) {
        debug_error("File not found.\n\r");
        return FILE_COPY_NO_SOURCE;
    }
    debug_error("Copying File. MSD File.c\n\r");
    UniqueFd out(
        ::open(RootPath(destination).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (out.get() < 0) {
        debug_error("Failed to open new file for writing.\n\r");
        return FILE_COPY_NO_DESTINATION;
    }
    char block[COPY_BLOCK];
    off_t copied = 0;
    for (;;) {
        const ssize_t n = ::read(in.get(), block, sizeof block);
        // End of file and a read error both end the loop; the size comparison at the end tells
        // them apart. A file of 1300 bytes goes over as 512, 512 and 276.
        if (n <= 0)
            break;
        if (!write_all(out.get(), block, static_cast<size_t>(n))) {
            debug_error("Write to file error\n");
            return FILE_COPY_WRITE_ERROR;
        }
        copied += n;
    }
    // Brings out write errors that the page cache would otherwise hold back until after success
    // was returned.
    if (::fsync(out.get()) != 0) {
        debug_error("Write to file error\n");
        return FILE_COPY_WRITE_ERROR;
    }
    debug_error("File Copied.\n\r");
    return copied == st.st_size ? FILE_COPY_OK : FILE_COPY_SIZE_MISMATCH;
}

int FILE_Remove(const char* path)
{
    if (std::remove(RootPath(path).c_str()) != 0) {
        debug_printf("WARNING: remove file %s fail", path);
        return -1;
    }
    return 0;
}

// Each call scans the folder afresh and returns the match with the smallest inode above the
// iterator's, so no directory stays open between calls. With inodes 40, 12 and 25 and a start of
// 0, calls give 12, 25, 40 and then 1 for no more. The iterator changes only on a find.
int FILE_FindNext(const char* path, FileSearch* iterator)
{
    if (path == nullptr || *path == '\0' || iterator == nullptr)
        return -1;
    const char* slash = std::strrchr(path, '/');
    std::string folder;
    const char* pattern = path;
    if (slash == nullptr) {
        folder = "/";
    } else {
        if (static_cast<size_t>(slash - path) > FOLDER_MAX)
            return -1;
        folder.assign(path, slash);
        pattern = slash + 1;
    }
    const std::string resolved = root_path(folder.empty() ? "/" : folder);
    DIR* dir = ::opendir(resolved.c_str());
    if (dir == nullptr) {
        std::perror("opendir");
        return -1;
    }
    bool found = false;
    FileSearch best{};
    while (const dirent* e = ::readdir(dir)) {
        if (e->d_name[0] == '.' || ::fnmatch(pattern, e->d_name, FNM_CASEFOLD) != 0)
            continue;
        // A name the iterator cannot hold is passed over; taking it would
        // return a cut name that opens nothing, or restart the walk.
        if (std::strlen(e->d_name) >= sizeof best.name) {
            UIC_TRACE("name too long: %.40s...", e->d_name);
            continue;
        }
        struct stat st{};
        const std::string full = resolved + "/" + e->d_name;
        // lstat does not follow links, so a symbolic link is passed over, in line with
        // FILE_OpenRegular refusing it.
        if (::lstat(full.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        if (st.st_ino <= iterator->inode || (found && st.st_ino >= best.inode))
            continue;
        found = true;
        copy_cut(best.name, e->d_name);
        best.size = static_cast<std::uint32_t>(st.st_size);
        best.inode = st.st_ino;
    }
    ::closedir(dir);
    if (!found)
        return 1;
    *iterator = best;
    return 0;
}
