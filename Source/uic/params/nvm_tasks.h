#pragma once
// The settings writer task and the full-save worker.

#include "platform/os_layer.h"

// Event flags of the settings writer.
inline constexpr OsEventFlags NVM_WRITER_FLUSH = 0x0001;   // a persistent parameter changed
inline constexpr OsEventFlags NVM_WRITER_HOLD = 0x0002;    // the upgrade holds writing
inline constexpr OsEventFlags NVM_WRITER_RESUME = 0x0004;  // the hold ends
// Event flag of the full-save worker: a remote configuration was received.
inline constexpr OsEventFlags NVM_SAVEALL_START = 0x0020;

// What the writer does with the flags of one wake-up. Changes made before
// the writer existed and changes that arrived while it was held are written
// when it starts and when the hold ends.
class NvmWriter {
public:
    void start();
    void on_flags(OsEventFlags flags);
    bool held() const { return held_; }

private:
    bool held_ = false;
};

// Task bodies (created by the framework start).
void nvm_writer_task();
void nvm_saveall_task();
