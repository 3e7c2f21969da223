#pragma once
// File helpers shared by the settings files and the product library files.
// Paths are program paths, resolved under the install root.

#include <array>
#include <climits>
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

// A whole file is replaced by writing a temporary file beside it, syncing
// it and renaming it over the file: a write cut short at any instant leaves
// the old file or the new one, never a part of one.
using StoredTempPath = std::array<char, PATH_MAX>;
// "<path>.tmp", a program path.
StoredTempPath stored_temp_path(const char* path);
// Renames the temporary file over path and makes the rename durable; on
// failure the temporary file is removed and path left as it was.
bool stored_commit(const char* temp, const char* path);
