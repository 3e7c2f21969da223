#pragma once
// File helpers shared by the settings files and the product library files.
// Paths are program paths, resolved under the install root.

#include <cstdio>
#include <memory>

struct StoredFileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using StoredFile = std::unique_ptr<std::FILE, StoredFileCloser>;

StoredFile stored_open(const char* path, const char* mode);
bool stored_exists(const char* path);
// The file's size in bytes, or -1 when it does not exist.
long stored_size(const char* path);
// Removes the file, up to `tries` times while it still exists; true when it
// is gone.
bool stored_remove(const char* path, int tries);
// Makes a file's creation or renaming durable.
void stored_sync_directory(const char* path);
