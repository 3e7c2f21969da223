/*
 * Carries a UI program image from a USB file or the firmware transfer through a static RAM buffer
 * to ProgramA.bin, then generates the shell scripts that unpack it and fall back to the former
 * program. A USB load fills a buffer and records its size, while the transfer copies blocks in and
 * out by position. The install step picks the loaded or the transferred size, checks the payload
 * CRC in RAM and only then touches flash. Buffer access is serialised by swup_image_lock(), and
 * the loaded sizes are atomics. A successful load has to be followed by a check, because loading
 * alone does not mark an image valid.
 */
#include "upgrade/program_image.h"

#include "can/firmware_transfer.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "platform/byte_order.h"
#include "platform/install_root.h"
#include "platform/trace.h"
#include "platform/usb_files.h"
#include "qf/qf.h"
#include "upgrade/board_images.h"
#include "upgrade/upgrade_files.h"

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Static and zero until a copy or a transfer writes them: untouched pages
// cost no memory.
std::array<std::uint8_t, UI_IMAGE_CAPACITY[0]> g_ui0_buffer{};
std::array<std::uint8_t, UI_IMAGE_CAPACITY[1]> g_ui1_buffer{};
std::array<std::uint8_t, UI_IMAGE_CAPACITY[2]> g_ui2_buffer{};
// Indexed by UI type, so an index must be checked against UI_TYPE_COUNT first. The spans differ in
// length, as the third buffer is smaller than the other two.
const std::array<std::span<std::uint8_t>, UI_TYPE_COUNT> kUiBuffers{g_ui0_buffer, g_ui1_buffer, g_ui2_buffer};
// Sizes of the images loaded from USB only. Sizes that came with a transfer are kept by the
// transfer code and fetched in SWUP_uiImageInstallSize.
std::array<std::atomic<std::uint32_t>, UI_TYPE_COUNT> g_ui_size{};

// The first write plus one repeat, which is used only when reading the file back fails the check.
constexpr int WRITE_PASSES = 2;
constexpr mode_t EXECUTABLE_BITS = S_IXUSR | S_IXGRP | S_IXOTH;

// Constant events with static storage, so the pointers handed to QF_publish_ stay valid after the
// publishing call has returned. This one follows a write into an image, the next one a read out of
// it.
constexpr QEvt kBlockCopied{FT_IMAGE_BLOCK_COPIED_SIG, 0, 0};
constexpr QEvt kBlockStored{FT_IMAGE_BLOCK_STORED_SIG, 0, 0};

std::uint8_t mark_bad(std::uint8_t ui_type)
{
    SWUP_uiImageStatusSet(ui_type, SWUP_STATUS_BAD);
    return SWUP_STATUS_BAD;
}

// The span [offset, offset + count) of the kind's buffer, or empty.
std::span<std::uint8_t> image_span(ImagePosition position, std::uint32_t count)
{
    const std::span<std::uint8_t> buffer = SWUP_imageBuffer(position.image_type);
    // The offset is tested first so that the subtraction cannot wrap below zero, and count is
    // compared with the room left instead of adding it to the offset, which could overflow. With a
    // 3145728-byte buffer, offset 3145700 leaves 28 bytes, so a count of 100 yields the empty
    // span.
    if (position.offset > buffer.size() || count > buffer.size() - position.offset)
        return {};
    return buffer.subspan(position.offset, count);
}

// The expected payload CRC of a UI image in RAM (header CRC less the type's
// offset) against the payload's; false for a size the buffer cannot hold.
bool ram_image_sound(std::uint8_t ui_type, std::uint32_t size, std::uint16_t& expected)
{
    // The type is tested before it indexes the capacity table. The lower size bound keeps the
    // header read below within the image, and also keeps the payload length from wrapping in
    // write_program_file.
    if (ui_type >= UI_TYPE_COUNT || size < UI_IMAGE_HEADER_SIZE || size > UI_IMAGE_CAPACITY[ui_type])
        return false;
    const std::span<const std::uint8_t> image = kUiBuffers[ui_type];
    // The cast makes the subtraction wrap modulo 65536: a header CRC of 0x0005 with an offset of
    // 0x0010 gives 0xFFF5. The caller gets this value for checking the written file, which has no
    // header of its own.
    expected = static_cast<std::uint16_t>(get_le16(&image[UI_IMAGE_CRC_AT]) - SWUP_uiImageCrcOffsetGet(ui_type));
    std::uint16_t crc = CRC16_INIT;
    // The running CRC is carried from block to block, and the last block is cut to the bytes that
    // remain. The header is left out because it holds the CRC itself.
    for (std::uint32_t at = UI_IMAGE_HEADER_SIZE; at < size; at += SWUP_FILE_BLOCK)
        crc = crc16_update(crc, &image[at], std::min(SWUP_FILE_BLOCK, size - at));
    return crc == expected;
}

// One pass of writing "ProgramA.bin": 1, 2 or 9.
int write_program_file(std::uint8_t ui_type, std::uint32_t size)
{
    FILE_Remove(SWUP_PROGRAM_PATH);
    // The RootPath temporary lives until the end of this full expression, so its c_str() is valid
    // during open. UniqueFd closes the file on each return path.
    const UniqueFd fd(::open(RootPath(SWUP_PROGRAM_PATH).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC,
                             NEW_FILE_MODE));
    if (fd.get() < 0) {
        debug_printf("Failed to open new file for writing.\n\r");
        return SWUP_INSTALL_NO_FILE;
    }
    // The header stays out of the file, since the update script passes ProgramA.bin straight to
    // tar. The subspan relies on ram_image_sound having accepted this size.
    const std::span<const std::uint8_t> payload =
        std::span<const std::uint8_t>(kUiBuffers[ui_type]).subspan(UI_IMAGE_HEADER_SIZE, size - UI_IMAGE_HEADER_SIZE);
    if (!swup_write_with_progress(fd.get(), payload, UI_IMAGE_HEADER_SIZE, size)) {
        debug_printf("Write to Flash failed.\n\r");
        swup_sync(fd.get(), SWUP_PROGRAM_PATH);
        return SWUP_INSTALL_FAILED;
    }
    debug_printf("Program A write onto flash completed\n");
    swup_sync(fd.get(), SWUP_PROGRAM_PATH);
    return SWUP_INSTALL_DONE;
}

// ---------------------------------------------------------------------------
// The scripts. Their texts name the board's own paths, whatever the install
// root: the system's start-up runs them on the board.

constexpr std::array<const char*, 4> kAgents{"vask", "aws", "generic", "hivemq"};

// The order matters: the running program is renamed to the backup before tar unpacks the new one,
// so the backup script has something to move back. The archive is removed only after it is
// unpacked.
constexpr std::array<const char*, 9> kUpdateHead{
    "#!/bin/sh",
    "rm -f /opt/KT2600/bin/KT2600_backup",
    "mv /opt/KT2600/bin/KT2600 /opt/KT2600/bin/KT2600_backup",
    "tar -xf /opt/KT2600/bin/ProgramA.bin -C /opt/KT2600/bin",
    "rm /opt/KT2600/bin/ProgramA.bin",
    "rm -f /opt/KT2600/log_*",
    "chmod 755 /opt/KT2600/bin/*.sh",
    "mv -f /opt/KT2600/bin/S95kt2600_qaz4 /etc/init.d/",
    "chmod +x /etc/init.d/S95kt2600_qaz4",
};
// Runs last, since the agent lines before it move files out of the unpacked tobrix folder that
// this removes.
constexpr const char* kUpdateTail = "rm -rf /opt/KT2600/bin/tobrix*";

// Shell command substitution that yields the process id of $app. The second grep drops the grep
// process itself from the list, and the result is empty when the program is not running, which the
// script tests with -z.
constexpr const char* PROCESS_ID_LINE = "`ps -ax | grep $app | grep -v grep | awk {'print $1'}`";
// The script samples the program's process id one second after it starts and again 15 seconds
// later. An empty id, or two different ones such as 812 and then 840, means the program died or
// was restarted, so the backup is moved back and the board reboots. The script deletes itself
// before that reboot.
constexpr std::array<const char*, 48> kBackupLines{
    "#!/bin/sh",
    "BACKUP_PAUSE=15s",
    "app=/opt/KT2600/bin/KT2600",
    "backup=/opt/KT2600/bin/KT2600_backup",
    "application_PID1=\"1\"",
    "application_PID2=\"2\"",
    "function run_backup {",
    "echo \"start run_backup\"",
    "if [ -f \"$backup\" ]; then",
    "  echo \"activate backup $app\"",
    "  rm /opt/KT2600/bin/KT2600",
    "  mv /opt/KT2600/bin/KT2600_backup /opt/KT2600/bin/KT2600",
    "  rm /opt/KT2600/bin/backup_app.sh",
    "  reboot",
    "else",
    "  echo \"Not exist $backup\"",
    "fi",
    "}",
    "function first_checking {",
    "echo \"start first_checking\"",
    "application_PID1=",  // + the process-id command
    "echo \"PID1=${application_PID1}\"",
    "if [ -z \"$application_PID1\" ]; then",
    "  run_backup",
    "else",
    "  echo \"$app is runned !!\"",
    "fi",
    "}",
    "function second_checking {",
    "echo \"start second_checking\"",
    "application_PID2=",  // + the process-id command
    "echo \"PID1=${application_PID1}\"",
    "echo \"PID2=${application_PID2}\"",
    "if [ -z \"$application_PID2\" ]; then",
    "  run_backup",
    "else",
    "  if [  \"$application_PID1\" -ne \"$application_PID2\" ]; then",
    "    echo \"$app is not same\"",
    "    run_backup",
    "  else",
    "    echo \"$app is working ok\"",
    "  fi",
    "fi",
    "}",
    "sleep 1s",
    "first_checking",
    "sleep $BACKUP_PAUSE",
    "second_checking",
};
// Zero-based positions in kBackupLines of the two assignments that end in "=". Inserting or
// removing a line above them means changing these numbers too.
constexpr std::array<std::size_t, 2> kProcessIdLines{20, 30};

// A script under construction, in a fixed buffer.
class ScriptText {
public:
    // Appends a line (printf format) and its newline; false once it overflows.
    bool line(const char* fmt, ...) __attribute__((format(printf, 2, 3)))
    {
        // vsnprintf returns the length the whole line needs, without its terminator, so a result
        // equal to the room left already means a cut line. With 4090 bytes used, 6 are left: 5
        // characters fit and their newline fills the buffer, while 6 characters are refused.
        va_list args;
        va_start(args, fmt);
        const int n = std::vsnprintf(text_.data() + used_, text_.size() - used_, fmt, args);
        va_end(args);
        if (n < 0 || static_cast<std::size_t>(n) >= text_.size() - used_) {
            // The flag stays false even if a later, shorter line fits, so a script with a gap is
            // still refused by write_script. Only clear() sets it again.
            ok_ = false;
            return false;
        }
        used_ += static_cast<std::size_t>(n);
        // The newline replaces the terminator that vsnprintf wrote, so the text must be used with
        // its length, as bytes() gives it.
        text_[used_++] = '\n';
        return true;
    }
    bool ok() const { return ok_; }
    std::span<const std::uint8_t> bytes() const
    {
        return {reinterpret_cast<const std::uint8_t*>(text_.data()), used_};
    }
    void clear()
    {
        used_ = 0;
        ok_ = true;
    }

private:
    std::array<char, 4096> text_{};
    std::size_t used_ = 0;
    bool ok_ = true;
};

// One buffer serves both scripts, so the first must be written out before the second is built.
ScriptText g_script;

// The installed gateway agent, or null.
const char* installed_agent()
{
    // The first folder found wins, so the order of kAgents decides when more than one agent is
    // installed.
    for (const char* agent : kAgents) {
        SwupPath folder{};
        std::snprintf(folder.data(), folder.size(), "/opt/tobrix/iotagent_%s/", agent);
        if (swup_folder_exists(folder.data()))
            return agent;
    }
    debug_printf("Failed to derive KT2600 unpacked Tobrix path from used IoT agent\n\r");
    return nullptr;
}

// The gateway lines are added only when an agent is given and its work folder exists now. The test
// for the unpacked tobrix folder is left to the script, because that folder appears only once tar
// has run there.
void build_update_script(ScriptText& s, const char* agent)
{
    s.clear();
    for (const char* line : kUpdateHead)
        s.line("%s", line);
    if (agent != nullptr && swup_folder_exists(SWUP_GATEWAY_WORK_DIR)) {
        debug_printf("Tobrix IoT agent is \"%s\"\n\r", agent);
        s.line("if [ -d \"/opt/KT2600/bin/tobrix_%s/\" ]; then", agent);
        s.line("  sh /opt/tobrix/can_app/script/create_tobrix_backup.sh firmware_config");
        s.line("  mv -f /opt/KT2600/bin/tobrix_%s/tobrix_can_app /opt/tobrix/can_app/bin/", agent);
        s.line("  mv -f /opt/KT2600/bin/tobrix_%s/iotagent_%s /opt/tobrix/iotagent_%s/bin/", agent, agent, agent);
        s.line("  mv -f /opt/KT2600/bin/tobrix_%s/config/version.txt /opt/tobrix/can_app/config/", agent);
        s.line("  mv -f /opt/KT2600/bin/tobrix_%s/script/prestart_kt2600.sh /opt/KT2600/bin/", agent);
        s.line("  mv -f /opt/KT2600/bin/tobrix_%s/script/*.sh /opt/tobrix/can_app/script/", agent);
        s.line("  mv -f /opt/KT2600/bin/tobrix_%s/service/* /lib/systemd/system/", agent);
        s.line("fi");
    }
    s.line("%s", kUpdateTail);
}

void build_backup_script(ScriptText& s)
{
    s.clear();
    for (std::size_t i = 0; i < kBackupLines.size(); ++i) {
        // The two assignment lines get the process-id command appended, and all other lines get an
        // empty string.
        const bool process_id = std::find(kProcessIdLines.begin(), kProcessIdLines.end(), i) != kProcessIdLines.end();
        s.line("%s%s", kBackupLines[i], process_id ? PROCESS_ID_LINE : "");
    }
}

// Writes a script (created read-write, truncated), syncs it and makes it
// executable: 1, 2 or 9.
int write_script(const char* path, const ScriptText& s)
{
    const RootPath resolved(path);
    const UniqueFd fd(::open(resolved.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, NEW_FILE_MODE));
    if (fd.get() < 0) {
        debug_printf("Failed to open %s for writing.\n\r", path);
        return SWUP_INSTALL_NO_FILE;
    }
    const std::span<const std::uint8_t> text = s.bytes();
    // An overflowed script is turned down here, before any of its text reaches the file.
    if (!s.ok() || !swup_write_block(fd.get(), text.data(), text.size())) {
        debug_printf("Write of %s failed.\n\r", path);
        return SWUP_INSTALL_FAILED;
    }
    swup_sync(fd.get(), path);
    struct stat st{};
    // The mask keeps the permission bits and drops the file type from st_mode. A file created as
    // 0644 becomes 0644 | 0111 = 0755.
    if (::fstat(fd.get(), &st) != 0 || ::fchmod(fd.get(), (st.st_mode & 07777) | EXECUTABLE_BITS) != 0) {
        debug_printf("chmod +x %s failed.\n\r", path);
        return SWUP_INSTALL_FAILED;
    }
    swup_written(path);
    return SWUP_INSTALL_DONE;
}

}  // namespace

int UI_CopyUSBToSDRAM(const char* folder, std::uint8_t ui_type)
{
    if (ui_type >= UI_TYPE_COUNT || folder == nullptr)
        return SWUP_COPY_NOT_FOUND;
    // Held for the whole load, so that a block copy or a CRC check cannot run on a half-filled
    // buffer.
    const std::lock_guard lock(swup_image_lock());
    int fd_number = -1;
    for (const char* name : UI_IMAGE_FILE_NAMES[ui_type]) {
        SwupPath path{};
        // The descriptor is assigned inside the condition, so a path that cannot be joined or
        // opened moves on to the next name, and the first file that opens ends the search.
        if (swup_join(path, folder, name) && (fd_number = swup_open_read(path.data())) >= 0)
            break;
    }
    const UniqueFd fd(fd_number);
    if (fd.get() < 0) {
        debug_printf("File not found.\n\r");
        // Clearing the size drops what an earlier load recorded, so that a failed search does not
        // leave an old size behind.
        g_ui_size[ui_type].store(0);
        mark_bad(ui_type);
        return SWUP_COPY_NOT_FOUND;
    }
    const std::int64_t size = swup_file_size(fd.get());
    // The negative test comes first, so the cast to unsigned sees only real sizes. A file exactly
    // as large as the buffer is accepted.
    if (size < 0 || static_cast<std::uint64_t>(size) > UI_IMAGE_CAPACITY[ui_type]) {
        debug_printf("%s %d UI image of %lld bytes does not fit its buffer", __func__, __LINE__,
                     static_cast<long long>(size));
        g_ui_size[ui_type].store(0);
        mark_bad(ui_type);
        return SWUP_COPY_SHORT;
    }
    g_ui_size[ui_type].store(static_cast<std::uint32_t>(size));
    if (size == 0) {
        debug_printf("%s %d FIB file size is zero", __func__, __LINE__);
        mark_bad(ui_type);
        return SWUP_COPY_EMPTY;
    }
    debug_printf("Copying File.UIB uplaod.c.ui_type = %d \n\r", ui_type);
    std::uint8_t* const buffer = kUiBuffers[ui_type].data();
    std::int64_t copied = 0;
    // The loop adds n only after a successful read: the break skips the increment, so an error
    // value is not counted. The comparison after the loop then finds the copy short.
    for (long n = 0; copied < size; copied += n) {
        n = swup_read_full(fd.get(), buffer + copied,
                           static_cast<std::size_t>(std::min<std::int64_t>(SWUP_FILE_BLOCK, size - copied)));
        if (n <= 0)
            break;
    }
    if (copied != size) {
        mark_bad(ui_type);
        return SWUP_COPY_SHORT;
    }
    // Success changes only the buffer and the size. The status byte is left for a later check to
    // set.
    return SWUP_COPY_OK;
}

std::uint32_t SWUP_uiImageSizeGet(std::uint8_t ui_type)
{
    return ui_type < UI_TYPE_COUNT ? g_ui_size[ui_type].load() : 0;
}

std::span<std::uint8_t> SWUP_uiImageBuffer(std::uint8_t ui_type)
{
    return ui_type < UI_TYPE_COUNT ? kUiBuffers[ui_type] : std::span<std::uint8_t>{};
}

bool SWUP_uiImageBlockRead(std::uint8_t* block, ImagePosition position, std::uint32_t count)
{
    const std::span<std::uint8_t> image = image_span(position, count);
    // A span that was turned down has size 0 and so differs from the requested count. A count of 0
    // at a valid position passes, copies nothing and still publishes.
    if (block == nullptr || image.size() != count)
        return false;
    {
        const std::lock_guard lock(swup_image_lock());
        std::copy(image.begin(), image.end(), block);
    }
    // Published after the lock's scope has ended, so a subscriber that reacts at once does not
    // have to wait for the lock.
    QF_publish_(&kBlockStored);
    return true;
}

bool SWUP_uiImageBlockWrite(const std::uint8_t* block, ImagePosition position, std::uint32_t count)
{
    const std::span<std::uint8_t> image = image_span(position, count);
    if (block == nullptr || image.size() != count)
        return false;
    {
        const std::lock_guard lock(swup_image_lock());
        std::copy_n(block, count, image.begin());
    }
    QF_publish_(&kBlockCopied);
    return true;
}

std::uint32_t SWUP_uiImageInstallSize(std::uint8_t ui_type)
{
    if (ui_type >= UI_TYPE_COUNT)
        return 0;
    // Node 2 takes the transferred size whatever the parameter says. Node 0 takes it only when
    // SWUP_IMAGES_FROM_TRANSFER is 1, and otherwise uses the size of its own USB load.
    const bool transferred = NVM_paramGetValue(UI_NODE_ID) != 0 || NVM_paramGetValue(SWUP_IMAGES_FROM_TRANSFER) == 1;
    return transferred ? FT_imageSizeGet(SWUP_uiImageType(ui_type)) : g_ui_size[ui_type].load();
}

std::uint8_t SWUP_uiImageSdramCrcCheck(std::uint8_t ui_type)
{
    std::uint16_t expected = 0;
    const std::lock_guard lock(swup_image_lock());
    return ram_image_sound(ui_type, SWUP_uiImageInstallSize(ui_type), expected) ? 1 : 0;
}

int SWUP_programImageWrite(std::uint8_t ui_type)
{
    debug_printf("Copy UI to flash started ui_type = %d\n\r", ui_type);
    const std::uint32_t size = SWUP_uiImageInstallSize(ui_type);
    const std::lock_guard lock(swup_image_lock());
    std::uint16_t expected = 0;
    // The RAM check comes before the old ProgramA.bin is removed, so a bad image does not cost the
    // board the file it has. The lock stays held through both passes, so the buffer that was
    // checked is the one that is written.
    if (!ram_image_sound(ui_type, size, expected)) {
        debug_printf("UI SDRAM CRC failed ui_type = %d\n", ui_type);
        return SWUP_INSTALL_FAILED;
    }
    for (int pass = 0; pass < WRITE_PASSES; ++pass) {
        const int written = write_program_file(ui_type, size);
        // Only a failed read-back leads to another pass. A file that cannot be created or written
        // ends the install with its own code.
        if (written != SWUP_INSTALL_DONE)
            return written;
        swup_written(SWUP_PROGRAM_PATH);
        debug_printf("Verifying Program A\n");
        if (check_program_image_uicb(SWUP_PROGRAM_PATH, expected, ui_type) == SWUP_STATUS_VALID)
            return SWUP_INSTALL_DONE;
    }
    return SWUP_INSTALL_FAILED;
}

int SWUP_updateScriptWrite()
{
    build_update_script(g_script, installed_agent());
    const int update = write_script(SWUP_UPDATE_SCRIPT_PATH, g_script);
    // The backup script is built only after the update script is on disk, both because they share
    // g_script and because a failure is reported at once.
    if (update != SWUP_INSTALL_DONE)
        return update;
    build_backup_script(g_script);
    return write_script(SWUP_BACKUP_SCRIPT_PATH, g_script);
}

void swup_program_image_reset()
{
    // Only the loaded sizes are cleared here.
    for (auto& size : g_ui_size)
        size.store(0);
}
