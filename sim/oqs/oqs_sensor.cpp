/*
 * Plays an oil-quality sensor on a CAN bus. Incoming frames enter through on_frame, which hands
 * firmware frames to on_boot_frame and answers the panel boards' requests itself. Two threads send
 * unprompted: one repeats the announcement each period, the other sends ready messages while
 * offering_ is set. The bus handler, both threads and the test's calls share the state under
 * lock_, and frames are sent from copies after it is released. stop() has to end both threads
 * before the object goes, which the destructor sees to.
 */
#include "oqs/oqs_sensor.h"

#include "platform/byte_order.h"
#include "upgrade/image_integrity.h"

#include <algorithm>

namespace simoqs {

namespace {

constexpr std::size_t FRAME_BYTES = 8;
constexpr std::uint8_t MAX_TYPES = 24;
constexpr std::uint32_t ID_INITIATION = 0x200;
constexpr std::uint32_t ID_ALL_IMAGES_END = 0x21E;
constexpr auto READY_POLL = std::chrono::milliseconds(20);

bool request_id(std::uint32_t id, std::uint8_t& node)
{
    // Six nodes use the even offsets 0 to 10, so 0x526 gives node 2 and 0x523 is rejected. The
    // lower bound is tested first because the unsigned subtraction would wrap. On false, node is
    // left unchanged.
    if (id < ID_REQUEST_BASE || id >= ID_REQUEST_BASE + 2u * NODES || (id - ID_REQUEST_BASE) % 2 != 0)
        return false;
    node = static_cast<std::uint8_t>((id - ID_REQUEST_BASE) / 2);
    return true;
}

}  // namespace

OqsSensor::OqsSensor(OqsSensorOptions options) : options_(std::move(options))
{
    if (options_.oil_types.size() > MAX_TYPES)
        options_.oil_types.resize(MAX_TYPES);
    cursor_ = options_.oil_type;
    // Set before start() joins the bus, so the handler is in place for the first frame. It
    // captures this, which stays valid because the class cannot be copied.
    bus_.on_frame([this](const can_frame& f) { on_frame(f); });
}

OqsSensor::~OqsSensor() { stop(); }

bool OqsSensor::start(const std::string& bus_path)
{
    if (!bus_.start(bus_path))
        return false;
    // Sent here because period_loop waits a whole period before its first announcement.
    announce();
    std::lock_guard lock(lock_);
    // Allows a start after a stop. The joinable() tests below keep a repeated start from replacing
    // a running thread, and a zero period starts no period thread.
    stopping_ = false;
    if (options_.period.count() > 0 && !period_thread_.joinable())
        period_thread_ = std::thread([this] { period_loop(); });
    if (!ready_thread_.joinable())
        ready_thread_ = std::thread([this] { ready_loop(); });
    return true;
}

void OqsSensor::stop()
{
    {
        std::lock_guard lock(lock_);
        // Set under the lock so that a loop cannot test the flag, miss the notification and then
        // sleep out its full wait.
        stopping_ = true;
    }
    changed_.notify_all();
    // Joined without holding lock_, which both loops need to leave their wait. The bus stops last,
    // when neither thread can still send on it.
    if (period_thread_.joinable())
        period_thread_.join();
    if (ready_thread_.joinable())
        ready_thread_.join();
    bus_.stop();
}

void OqsSensor::period_loop()
{
    std::unique_lock lock(lock_);
    // The wait yields true only when stopping; a timeout yields false and leads to the next
    // announcement.
    while (!changed_.wait_for(lock, options_.period, [this] { return stopping_; })) {
        // announce() takes lock_ itself, and a std::mutex locked twice by one thread would
        // deadlock.
        lock.unlock();
        announce();
        lock.lock();
    }
}

// Ready messages while the sensor offers itself for an image.
void OqsSensor::ready_loop()
{
    std::unique_lock lock(lock_);
    // Setting offering_ does not notify changed_, so the loop looks every 20 ms and a ready
    // message goes out up to about that much late.
    while (!changed_.wait_for(lock, READY_POLL, [this] { return stopping_; })) {
        const auto now = std::chrono::steady_clock::now();
        if (!offering_ || now < next_ready_)
            continue;
        // Written before the lock is released, so a new time set by offer() or a boot frame during
        // the send is not overwritten.
        next_ready_ = now + options_.ready_period;
        lock.unlock();
        send_ready();
        lock.lock();
    }
}

bool OqsSensor::send_ready()
{
    std::array<std::uint8_t, 5> ready{};
    {
        std::lock_guard lock(lock_);
        ready = options_.version;
        // Counts attempts: the result of the send is not known yet.
        ++ready_sent_;
    }
    // Replaces the message type and keeps the version numbers: the default {1, 2, 0, 3, 7} goes
    // out as {17, 2, 0, 3, 7}.
    ready[0] = READY_MESSAGE;
    return bus_.send(ID_VERSION, std::span<const std::uint8_t>(ready));
}

void OqsSensor::offer()
{
    std::lock_guard lock(lock_);
    offering_ = true;
    next_ready_ = std::chrono::steady_clock::now();
}

// The pointer leads into images_, so it may be used only while lock_ is held. Any other selector
// gives null, including 0, the value of taking_ when no image is coming in.
ReceivedImage* OqsSensor::image_locked(std::uint8_t selector)
{
    if (selector == SELECT_FIRST)
        return &images_[0];
    if (selector == SELECT_SECOND)
        return &images_[1];
    return nullptr;
}

ReceivedImage OqsSensor::image(std::uint8_t selector) const
{
    std::lock_guard lock(lock_);
    if (selector == SELECT_FIRST || selector == SELECT_SECOND)
        return images_[selector == SELECT_FIRST ? 0 : 1];
    return {};
}

bool OqsSensor::wait_image(std::uint8_t selector, int timeout_ms) const
{
    // The condition takes lock_ through image(), so the caller must not hold it.
    return bus_.wait([&] { return image(selector).complete; }, timeout_ms);
}

std::size_t OqsSensor::ready_messages() const
{
    std::lock_guard lock(lock_);
    return ready_sent_;
}

// The boot frames of its own images; a start frame for another selector,
// a frame without a start, or bytes past the announced size leave the image
// incomplete and the sensor silent, as a sensor that did not take it.
void OqsSensor::on_boot_frame(std::uint32_t id, const can_frame& f)
{
    // A CAN frame's data has eight bytes; the length is capped so the copy below stays inside
    // them.
    const std::uint8_t n = std::min<std::uint8_t>(f.can_dlc, FRAME_BYTES);
    std::lock_guard lock(lock_);
    switch (id) {
    case ID_INITIATION:
        // Ignored while already offering or receiving, so repeated initiations do not bring the
        // next ready message forward.
        if (!offering_ && taking_ == 0) {
            offering_ = true;
            next_ready_ = std::chrono::steady_clock::now();
        }
        return;
    case ID_ALL_IMAGES_END:
        offering_ = false;
        return;
    case ID_BOOT_START: {
        // A start frame that is too short or names another selector changes nothing. A good one
        // discards what was received before under the same selector.
        ReceivedImage* image = n >= 5 ? image_locked(f.data[0]) : nullptr;
        if (image == nullptr)
            return;
        *image = {};
        // The size and data frames that follow are credited to this image.
        taking_ = f.data[0];
        offering_ = false;
        return;
    }
    }
    // With no image started this gives null, and the frame is dropped.
    ReceivedImage* image = image_locked(taking_);
    if (image == nullptr)
        return;
    switch (id) {
    case ID_BOOT_SIZE:
        if (n >= 8)
            image->size = get_le32(&f.data[4]);
        return;
    case ID_BOOT_DATA:
        image->bytes.insert(image->bytes.end(), f.data, f.data + n);
        return;
    case ID_BOOT_END:
        // An end frame for another selector leaves the current image open.
        if (n < 4 || f.data[0] != taking_)
            return;
        // Both the announced size and the CRC over all the bytes have to match.
        image->complete =
            image->bytes.size() == image->size &&
            crc16_update(CRC16_INIT, image->bytes.data(), static_cast<std::uint32_t>(image->bytes.size())) ==
                get_le16(&f.data[2]);
        // Cleared on failure too, so another attempt needs a new start frame. After a failure no
        // ready messages follow until an initiation or offer().
        taking_ = 0;
        if (image->complete) {
            // Restarted into the new image: ready again, for the next one too.
            offering_ = true;
            next_ready_ = std::chrono::steady_clock::now() + options_.ready_delay;
        }
        return;
    }
}

bool OqsSensor::announce()
{
    std::array<std::uint8_t, 5> version{};
    std::array<std::uint8_t, 8> identification{};
    std::uint8_t type = 0;
    {
        std::lock_guard lock(lock_);
        version = options_.version;
        identification = options_.identification;
        type = options_.oil_type;
    }
    // Both results are stored before they are tested, so the identification goes out even when the
    // version failed. The type frame is sent only if both succeeded.
    const bool a = bus_.send(ID_VERSION, std::span<const std::uint8_t>(version));
    const bool b = bus_.send(ID_IDENTIFICATION, std::span<const std::uint8_t>(identification));
    return a && b && send_type(ID_IDENTIFICATION, type);
}

bool OqsSensor::send_reading(std::uint16_t tpm)
{
    // High byte first: a reading of 300 is sent as 0x01 0x2C.
    return bus_.send(ID_READING,
                     {static_cast<std::uint8_t>(tpm >> 8), static_cast<std::uint8_t>(tpm), 0, 0, 0, 0, 0, 0});
}

// Shares its id with the readings; the first byte 0xFF sets it apart.
bool OqsSensor::send_error(std::uint8_t bits) { return bus_.send(ID_READING, {TYPE_FRAME, bits, 0, 0, 0, 0, 0, 0}); }

bool OqsSensor::send_type(std::uint32_t id, std::uint8_t type)
{
    return bus_.send(id, {TYPE_FRAME, type, 0, 0, 0, 0, 0, 0});
}

void OqsSensor::set_version(const std::array<std::uint8_t, 5>& version)
{
    std::lock_guard lock(lock_);
    options_.version = version;
}

void OqsSensor::set_oil_types(std::vector<std::string> names)
{
    std::lock_guard lock(lock_);
    // The stored type and the cursor keep their numbers even if the new list is shorter; step()
    // copes with a cursor outside it.
    if (names.size() > MAX_TYPES)
        names.resize(MAX_TYPES);
    options_.oil_types = std::move(names);
}

void OqsSensor::set_oil_type(std::uint8_t type)
{
    std::lock_guard lock(lock_);
    options_.oil_type = type;
    cursor_ = type;
}

std::uint8_t OqsSensor::oil_type() const
{
    std::lock_guard lock(lock_);
    return options_.oil_type;
}

std::uint8_t OqsSensor::cursor() const
{
    std::lock_guard lock(lock_);
    return cursor_;
}

std::vector<Request> OqsSensor::requests() const
{
    std::lock_guard lock(lock_);
    return requests_;
}

bool OqsSensor::wait_requests(std::size_t n, int timeout_ms) const
{
    // Counts the requests since the sensor was made, as the list is not emptied.
    return bus_.wait([&] { return requests().size() >= n; }, timeout_ms);
}

void OqsSensor::on_frame(const can_frame& f)
{
    std::uint8_t node = 0;
    const std::uint32_t id = frame_id(f);
    // The range also lets through ids between the four boot ids; on_boot_frame has no case for
    // them and ignores them.
    if (id == ID_INITIATION || id == ID_ALL_IMAGES_END || (id >= ID_BOOT_START && id <= ID_BOOT_END)) {
        on_boot_frame(id, f);
        return;
    }
    if (!request_id(id, node) || f.can_dlc < 1)
        return;
    const std::uint8_t command = f.data[0];
    {
        // Recorded before any answer is sent, and for unknown commands as well, so whoever sees
        // the answer also finds the request in the list.
        std::lock_guard lock(lock_);
        requests_.push_back({node, command});
    }
    switch (command) {
    case REQUEST_NEXT:
        step(1);
        break;
    case REQUEST_PREVIOUS:
        step(-1);
        break;
    case REQUEST_SET: {
        std::uint8_t stored = 0;
        {
            std::lock_guard lock(lock_);
            // The cursor becomes the stored type only here; stepping alone does not change it.
            options_.oil_type = cursor_;
            stored = cursor_;
        }
        send_type(ID_IDENTIFICATION, stored);
        break;
    }
    default:
        break;
    }
}

// The cursor moves round the list; the type's name and number are sent.
void OqsSensor::step(std::int8_t direction)
{
    // Filled with zeros, so a shorter name such as the seven characters of OC01V02 ends in a zero
    // byte.
    std::array<std::uint8_t, FRAME_BYTES> name{};
    std::uint8_t type = 0;
    {
        std::lock_guard lock(lock_);
        const auto n = static_cast<int>(options_.oil_types.size());
        if (n == 0)
            return;
        // A cursor outside the list counts as the first type.
        int at = cursor_ >= 1 && cursor_ <= n ? cursor_ - 1 : 0;
        // Adding n keeps the remainder from going negative. With six types, stepping on from 6
        // gives (5 + 1 + 6) % 6 = 0, which is type 1, and stepping back from 1 gives (0 - 1 + 6) %
        // 6 = 5, which is type 6.
        at = (at + direction + n) % n;
        cursor_ = static_cast<std::uint8_t>(at + 1);
        type = cursor_;
        const std::string& text = options_.oil_types[static_cast<std::size_t>(at)];
        std::copy_n(text.begin(), std::min(text.size(), NAME_BYTES), name.begin());
    }
    bus_.send(ID_OIL_TYPE, std::span<const std::uint8_t>(name));
    send_type(ID_OIL_TYPE, type);
}

}  // namespace simoqs
