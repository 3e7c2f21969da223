/*
 * Plays the IO board: it announces its version on joining the bus and on each set_version, and
 * hands arriving frames to a firmware receiver whose answers it sends back. lock_ guards the
 * version and the receiver, which callers and the bus thread share, and is released before
 * sending. The two free functions convert a version to and from its announcement.
 */
#include "ioboard/io_board.h"

#include "platform/byte_order.h"

namespace simiob {

IoBoard::IoBoard(IoBoardOptions options) : version_(options.version), firmware_(IMAGE_TYPE, options.firmware_ids)
{
    bus_.on_frame([this](const can_frame& f) { on_frame(f); });
}

IoBoard::~IoBoard() { stop(); }

// The announcement needs the connection, so it follows the join; false can also mean that it was
// not sent.
bool IoBoard::start(const std::string& bus_path) { return bus_.start(bus_path) && send_version(); }

void IoBoard::stop() { bus_.stop(); }

Version IoBoard::version() const
{
    std::lock_guard lock(lock_);
    return version_;
}

bool IoBoard::set_version(const Version& version)
{
    {
        std::lock_guard lock(lock_);
        version_ = version;
    }
    // After the block, since send_version takes lock_ again through version().
    return send_version();
}

bool IoBoard::send_version() { return bus_.send(ID_VERSION, version_bytes(version())); }

std::vector<std::uint8_t> IoBoard::firmware_image() const
{
    std::lock_guard lock(lock_);
    return firmware_.image();
}

bool IoBoard::firmware_complete() const
{
    std::lock_guard lock(lock_);
    return firmware_.complete();
}

void IoBoard::firmware_refuse(std::uint8_t code)
{
    std::lock_guard lock(lock_);
    firmware_.refuse(code);
}

void IoBoard::firmware_silence_after(std::size_t bytes)
{
    std::lock_guard lock(lock_);
    firmware_.silence_after(bytes);
}

void IoBoard::on_frame(const can_frame& f)
{
    std::optional<simfw::Answer> answer;
    {
        std::lock_guard lock(lock_);
        answer = firmware_.take(f);
    }
    // Empty when the receiver has nothing to answer.
    if (answer)
        bus_.send(answer->id, answer->data);
}

std::array<std::uint8_t, VERSION_DLC> version_bytes(const Version& version)
{
    std::array<std::uint8_t, VERSION_DLC> d{};
    // Version 1, 4, 27 becomes 01 00 04 00 1B 00.
    for (std::size_t i = 0; i < version.size(); ++i)
        put_le16(&d[2 * i], version[i]);
    return d;
}

bool version_of(const can_frame& f, Version& version)
{
    // A short frame leaves the caller's version untouched; extra bytes are ignored.
    if (f.can_dlc < VERSION_DLC)
        return false;
    for (std::size_t i = 0; i < version.size(); ++i)
        version[i] = get_le16(&f.data[2 * i]);
    return true;
}

}  // namespace simiob
