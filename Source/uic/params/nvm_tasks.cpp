/*
 * Runs two endless task loops that sleep on event flags: the writer flushes dirty groups unless
 * held, the other does a full save with backup.
 */
#include "params/nvm_tasks.h"

#include "params/settings_files.h"

void NvmWriter::start() { NVM_flushDirtyGroups(); }

void NvmWriter::on_flags(OsEventFlags flags)
{
    // Resume wins over a hold in the same wake-up. A flush flag that arrives while held is
    // dropped, since resume flushes without needing one.
    if ((flags & NVM_WRITER_RESUME) != 0) {
        held_ = false;
        NVM_flushDirtyGroups();
    } else if ((flags & NVM_WRITER_HOLD) != 0) {
        held_ = true;
    } else if ((flags & NVM_WRITER_FLUSH) != 0 && !held_) {
        NVM_flushDirtyGroups();
    }
}

void nvm_writer_task()
{
    NvmWriter writer;
    {
        const OsNoCancel whole_files;
        writer.start();
    }
    for (;;) {
        if (os_evt_wait(NVM_WRITER_FLUSH | NVM_WRITER_HOLD | NVM_WRITER_RESUME, OS_WAIT_FOREVER, 0) != OS_R_OK)
            continue;
        // A shutdown never ends the writer in the middle of a file.
        const OsNoCancel whole_files;
        writer.on_flags(os_evt_get());
    }
}

void nvm_saveall_task()
{
    for (;;) {
        if (os_evt_wait(NVM_SAVEALL_START, OS_WAIT_FOREVER, 0) == OS_R_OK) {
            const OsNoCancel whole_files;
            NVM_saveAllAndBackup();
        }
    }
}
