#pragma once
// USB stick and file utilities used by the upgrade, settings-transfer and
// library code.

#include <cstddef>
#include <cstdint>
#include <sys/types.h>

inline constexpr const char* USB_ROOT = "/media/usbstorage/";
// On a host root, a folder of the USB root holding this file counts as a
// mounted stick (a test root cannot mount one).
inline constexpr const char* USB_STICK_MARKER = ".usb-stick";

// 0 when a stick is found (its folder remembered; the working directory
// becomes the USB root), 1 when none.
int USB_Detect();
bool USB_IsMissing();
// "/media/usbstorage/" + stick folder + "/" + name, cut to the buffer.
int USB_BuildPath(const char* name, char* buffer, std::size_t size);

enum FileCopyResult : int {
    FILE_COPY_OK = 0,
    FILE_COPY_NO_SOURCE = 1,
    FILE_COPY_NO_DESTINATION = 2,
    FILE_COPY_SIZE_MISMATCH = 3,
    FILE_COPY_WRITE_ERROR = 4,
};
// Paths are absolute program paths (resolved under the install root).
// Neither end is followed when it is a link (a stick's name could lead
// anywhere): a source that is a link or no regular file counts as missing,
// a destination that is a link cannot be created.
int FILE_Copy(const char* source, const char* destination);
// Opens a program path for reading when it names a regular file, not
// through a link; a FIFO or a device never blocks the caller. The
// descriptor, or -1.
int FILE_OpenRegular(const char* path);
int FILE_Remove(const char* path);

struct FileSearch {
    char name[255] = {};
    std::uint32_t size = 0;
    ino_t inode = 0;
};
// Visits the regular files of a folder that match the pattern after the last
// "/" (shell wildcards, case-insensitive, no dot files), in increasing inode
// order: 0 next found, 1 no further file, -1 bad path or folder.
int FILE_FindNext(const char* path, FileSearch* iterator);
