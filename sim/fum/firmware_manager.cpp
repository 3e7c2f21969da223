/*
 * Plays a firmware manager on a D-Bus bus: one connection owns the manager's name, and a thread
 * polls it for forcePackageUpdate, records the path of each call and answers with the signals of
 * the current script. start() makes the connection before the thread, and stop() joins the thread
 * before it closes the connection, because the thread uses it without a lock. The mutex guards the
 * script and the request list, which callers share with the thread. A forged signal takes a
 * short-lived connection of its own.
 */
#include "fum/firmware_manager.h"

#include <dbus/dbus.h>

#include <chrono>
#include <cstring>

namespace simfum {

namespace {

// Also bounds how long an idle serve() takes to notice stop_, and so how long stop() waits in its
// join.
constexpr int kPollMs = 50;

struct Error {
    DBusError e;
    Error() { dbus_error_init(&e); }
    ~Error() { dbus_error_free(&e); }
};

bool append(DBusMessage* msg, const std::vector<SignalArg>& args)
{
    DBusMessageIter it;
    dbus_message_iter_init_append(msg, &it);
    for (const SignalArg& a : args) {
        bool ok = true;
        if (const bool* b = std::get_if<bool>(&a)) {
            // libdbus reads a 32-bit dbus_bool_t through the pointer, so the C++ bool is widened
            // first.
            const dbus_bool_t v = *b ? TRUE : FALSE;
            ok = dbus_message_iter_append_basic(&it, DBUS_TYPE_BOOLEAN, &v);
        } else if (const std::string* s = std::get_if<std::string>(&a)) {
            const char* text = s->c_str();
            ok = dbus_message_iter_append_basic(&it, DBUS_TYPE_STRING, &text);
        } else {
            const dbus_int32_t v = std::get<std::int32_t>(a);
            ok = dbus_message_iter_append_basic(&it, DBUS_TYPE_INT32, &v);
        }
        if (!ok)
            return false;
    }
    return true;
}

bool send_on(DBusConnection* c, const ManagerSignal& signal, const std::string& destination = {})
{
    DBusMessage* msg = dbus_message_new_signal(kManagerPath, kManagerInterface, signal.member.c_str());
    if (msg == nullptr)
        return false;
    if (!destination.empty())
        dbus_message_set_destination(msg, destination.c_str());
    // If an argument cannot be appended, the half-built message is not sent. True means the
    // message was queued, not that anyone received it.
    const bool ok = append(msg, signal.args) && dbus_connection_send(c, msg, nullptr);
    dbus_message_unref(msg);
    dbus_connection_flush(c);
    return ok;
}

DBusConnection* connect(const std::string& address)
{
    Error err;
    // A private connection is shared with no other user of libdbus in this process, so it may be
    // closed here; libdbus wants that done before the last unref.
    DBusConnection* c = dbus_connection_open_private(address.c_str(), &err.e);
    if (c == nullptr)
        return nullptr;
    // The bus accepts no other message from a connection before this registration, which also
    // gives it its unique name.
    if (!dbus_bus_register(c, &err.e)) {
        dbus_connection_close(c);
        dbus_connection_unref(c);
        return nullptr;
    }
    // Losing the bus, as when its daemon is stopped, must not make libdbus exit the whole process.
    dbus_connection_set_exit_on_disconnect(c, FALSE);
    return c;
}

void close(DBusConnection* c)
{
    dbus_connection_close(c);
    dbus_connection_unref(c);
}

}  // namespace

std::vector<ManagerSignal> install_script(bool installed)
{
    return {
        {"packageUpdateState", {true, std::string("System Backup Started")}},
        {"packageUpdateState", {true, std::string("System Backup 40%")}},
        {"packageUpdateState", {true, std::string("System Update Started")}},
        {"newPackageInstalled",
         {installed, std::string(installed ? "Package installed" : "Package installation failed")}},
    };
}

SimulatedFirmwareManager::SimulatedFirmwareManager(std::string bus_address) : address_(std::move(bus_address)) {}

SimulatedFirmwareManager::~SimulatedFirmwareManager() { stop(); }

bool SimulatedFirmwareManager::start()
{
    if (connection_ != nullptr)
        return true;
    connection_ = connect(address_);
    if (connection_ == nullptr)
        return false;
    Error err;
    // Without DO_NOT_QUEUE the bus would put this connection in line behind a present owner, and
    // the name could arrive at some later time.
    const int owned = dbus_bus_request_name(connection_, kManagerName, DBUS_NAME_FLAG_DO_NOT_QUEUE, &err.e);
    if (owned != DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER) {
        close(connection_);
        connection_ = nullptr;
        return false;
    }
    // Cleared before the thread starts; after an earlier stop() the new thread would otherwise end
    // at once.
    stop_.store(false);
    thread_ = std::thread([this] { serve(); });
    return true;
}

void SimulatedFirmwareManager::stop()
{
    stop_.store(true);
    if (thread_.joinable())
        thread_.join();
    if (connection_ != nullptr) {
        close(connection_);
        connection_ = nullptr;
    }
}

void SimulatedFirmwareManager::set_script(std::vector<ManagerSignal> script)
{
    std::lock_guard lock(lock_);
    script_ = std::move(script);
}

bool SimulatedFirmwareManager::emit(const ManagerSignal& signal) { return send_signal(signal); }

bool SimulatedFirmwareManager::send_signal(const ManagerSignal& signal)
{
    return connection_ != nullptr && send_on(connection_, signal);
}

std::vector<std::string> SimulatedFirmwareManager::requests() const
{
    std::lock_guard lock(lock_);
    return requests_;
}

bool SimulatedFirmwareManager::wait_requests(std::size_t count, int timeout_ms) const
{
    std::unique_lock lock(lock_);
    // The wait releases the mutex so that serve() can add requests. The list is never cleared, so
    // count covers all requests since construction, and a count already reached returns true at
    // once.
    return changed_.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] { return requests_.size() >= count; });
}

std::string SimulatedFirmwareManager::unique_name() const
{
    const char* name = connection_ != nullptr ? dbus_bus_get_unique_name(connection_) : nullptr;
    return name != nullptr ? name : "";
}

void SimulatedFirmwareManager::serve()
{
    while (!stop_.load()) {
        // False means the connection is lost: the thread ends, and stop() still joins it and frees
        // the connection.
        if (!dbus_connection_read_write(connection_, kPollMs))
            return;
        DBusMessage* msg = dbus_connection_pop_message(connection_);
        if (msg == nullptr)
            continue;
        if (dbus_message_is_method_call(msg, kManagerInterface, "forcePackageUpdate")) {
            const char* path = nullptr;
            Error err;
            // If the call does not carry a string first, path stays null and the request is
            // recorded as an empty string.
            dbus_message_get_args(msg, &err.e, DBUS_TYPE_STRING, &path, DBUS_TYPE_INVALID);
            if (!dbus_message_get_no_reply(msg)) {
                DBusMessage* reply = dbus_message_new_method_return(msg);
                if (reply != nullptr) {
                    dbus_connection_send(connection_, reply, nullptr);
                    dbus_message_unref(reply);
                }
            }
            std::vector<ManagerSignal> script;
            {
                // The script is copied under the lock and sent without it, so set_script() cannot
                // change a run halfway and a slow flush does not hold up callers.
                std::lock_guard lock(lock_);
                requests_.emplace_back(path != nullptr ? path : "");
                script = script_;
            }
            // Waiters wake before the signals go out, so a return from wait_requests() does not
            // mean the script has been sent.
            changed_.notify_all();
            for (const ManagerSignal& s : script)
                send_signal(s);
        }
        dbus_message_unref(msg);
    }
}

bool send_forged_signal(const std::string& bus_address, const ManagerSignal& signal, const std::string& destination)
{
    // The bus itself fills in the sender, here this connection's unique name, which is how a
    // receiver can tell the signal from the manager's.
    DBusConnection* c = connect(bus_address);
    if (c == nullptr)
        return false;
    const bool ok = send_on(c, signal, destination);
    close(c);
    return ok;
}

}  // namespace simfum
