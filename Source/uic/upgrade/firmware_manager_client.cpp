/*
 * Sends install requests to the firmware service over a private D-Bus connection and follows its
 * signals until an outcome is known. Requests and waits share g_connection, which fum_connect
 * opens together with the signal match, so answers are queued even before the wait begins.
 * dbusReadFUMSignal takes queued messages one at a time, filters them by member and sender, and
 * turns their arguments and text into screen changes or a final result. The request has to come
 * before the wait, because fum_force_update throws away what is queued before it sends.
 */
#include "upgrade/firmware_manager_client.h"

#include "platform/install_root.h"
#include "platform/trace.h"
#include "screens/settings/upgrade/sw_upgrade.h"
#include "upgrade/board_images.h"
#include "upgrade/upgrade_files.h"

#include <dbus/dbus.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int READ_WRITE_MS = 1000;
constexpr int IDLE_WAIT_MS = 1000;
constexpr int AFTER_SIGNAL_WAIT_MS = 1000;
constexpr int OWNER_QUERY_MS = 1000;
constexpr std::size_t PAYLOAD_LOG_MAX = 10240;
constexpr std::uint8_t PROGRESS_DONE = 100;
constexpr int RESULT_WAITING = 0;
constexpr int RESULT_INSTALLED = 1;
constexpr int RESULT_FAILED = 12;
constexpr int STATUS_UNSET = 255;

// The bus the manager's signals are asked of: only its interface and object,
// only from the owner of its name.
constexpr const char* MATCH_RULE = "type='signal',sender='org.norvale.firmwaremanager',"
                                   "interface='org.norvale.firmwaremanager.FirmwareInterface',path='/instance'";

// Other members are dropped even when the manager sends them. Only FUM_SIGNAL_INSTALLED means
// success by its name; the rest count through their arguments.
constexpr std::array<const char*, 5> kSignals{FUM_SIGNAL_CHECK_RESULTS, FUM_SIGNAL_UPDATE_STATE,
                                              FUM_SIGNAL_NEW_AVAILABLE, FUM_SIGNAL_INSTALLED,
                                              FUM_SIGNAL_FORCED_CHECKED};

DBusConnection* g_connection = nullptr;
// The match rule is in place on the connection (made with it, so that no
// signal answering a request can come before it).
bool g_subscribed = false;
std::array<char, 256> g_match_error{};
// The unique name of the manager's connection, as last asked of the bus.
std::array<char, 256> g_owner{};
std::array<char, FUM_PAYLOAD_MAX> g_payload{};

// Ties dbus_error_init and dbus_error_free to a scope, so early returns leak no message. A copy
// would free the same message twice.
struct Error {
    DBusError e;
    Error() { dbus_error_init(&e); }
    ~Error() { dbus_error_free(&e); }
    Error(const Error&) = delete;
    Error& operator=(const Error&) = delete;
    const char* text() const { return dbus_error_is_set(&e) ? e.message : ""; }
};

std::string bus_address()
{
    const char* env = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
    if (env != nullptr && env[0] != '\0')
        return env;
    // Commas and semicolons separate parts of a D-Bus address, so the path is escaped. The copy
    // was allocated by libdbus and goes back through dbus_free.
    char* escaped = dbus_address_escape_value(root_path(SYSTEM_BUS_SOCKET).c_str());
    std::string address = std::string("unix:path=") + (escaped != nullptr ? escaped : "");
    dbus_free(escaped);
    return address;
}

// Asks the bus who owns the manager's name now.
void refresh_owner()
{
    // Cleared first, so a failed query leaves an empty name, which from_manager treats as no
    // owner, rather than a stale one.
    g_owner[0] = '\0';
    DBusMessage* query = dbus_message_new_method_call(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS, DBUS_INTERFACE_DBUS,
                                                      "GetNameOwner");
    if (query == nullptr)
        return;
    const char* name = FUM_BUS_NAME;
    Error err;
    DBusMessage* reply = nullptr;
    // Blocks for at most OWNER_QUERY_MS; signals that come in meanwhile stay queued for a later
    // pop.
    if (dbus_message_append_args(query, DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID))
        reply = dbus_connection_send_with_reply_and_block(g_connection, query, OWNER_QUERY_MS, &err.e);
    dbus_message_unref(query);
    if (reply == nullptr)
        return;
    const char* owner = nullptr;
    Error args;
    // The string lives inside the reply, so it is copied before the unref. A name too long for
    // g_owner is left out whole.
    if (dbus_message_get_args(reply, &args.e, DBUS_TYPE_STRING, &owner, DBUS_TYPE_INVALID) && owner != nullptr &&
        std::strlen(owner) < g_owner.size())
        std::strcpy(g_owner.data(), owner);
    dbus_message_unref(reply);
}

bool from_manager(DBusMessage* msg)
{
    const char* sender = dbus_message_get_sender(msg);
    if (sender == nullptr)
        return false;
    // Signals carry the sender's unique name, such as ":1.42", not the well-known one, hence the
    // comparison with g_owner. The cached name spares a bus query per signal; only a mismatch
    // costs one.
    if (std::strcmp(sender, g_owner.data()) == 0 && g_owner[0] != '\0')
        return true;
    // The manager may have started again under a new connection.
    refresh_owner();
    return g_owner[0] != '\0' && std::strcmp(sender, g_owner.data()) == 0;
}

bool is_manager_signal(DBusMessage* msg)
{
    if (dbus_message_get_type(msg) != DBUS_MESSAGE_TYPE_SIGNAL)
        return false;
    return std::any_of(kSignals.begin(), kSignals.end(),
                       [&](const char* member) { return dbus_message_is_signal(msg, FUM_INTERFACE, member); });
}

// What a payload asks for; the result when it ends the wait, else the one
// given.
int act_on_payload(const char* payload, int result)
{
    // The longer phrase is tested first: "System Backup Started" also contains "System Backup" and
    // would otherwise end up in the percentage branch.
    if (std::strstr(payload, "System Backup Started") != nullptr) {
        swup_request_state(FUM_STATE_BACKUP_STARTED);
    } else if (std::strstr(payload, "System Update Started") != nullptr) {
        swup_request_state(FUM_STATE_UPDATE_STARTED);
    } else if (std::strstr(payload, "System Backup") != nullptr) {
        int percent = 0;
        // Skips the non-digits and reads the number: "System Backup 45%" gives 45, and 130 would
        // be clamped to 100 before the narrowing to eight bits. Text without a number is only
        // logged.
        if (std::sscanf(payload, "%*[^0-9]%d%%", &percent) == 1)
            gSwUpgrade_SetProgress(static_cast<std::uint8_t>(std::clamp(percent, 0, int{PROGRESS_DONE})));
        else
            debug_printf("%s %d recvdPayload %s\n", __func__, __LINE__, payload);
    } else if (std::strstr(payload, "Same Version") != nullptr) {
        swup_request_state(FUM_STATE_SAME_VERSION);
        gSwUpgrade_SetProgress(PROGRESS_DONE);
        swup_wait(SAME_VERSION_WAIT_MS);
        return RESULT_INSTALLED;
    }
    return result;
}

// A signal of the manager: the result it ends the wait with, or 0.
int handle_signal(DBusMessage* msg)
{
    const char* member = dbus_message_get_member(msg);
    debug_printf("Message matched from interface '/instance' %s", member);
    // The member name decides at first and a false boolean overrides it. Without a payload,
    // newPackageInstalled with no arguments gives 1, newPackageInstalled(false) gives 12, and
    // packageUpdateState(true) leaves 0, so the wait goes on.
    int result = std::strcmp(member, FUM_SIGNAL_INSTALLED) == 0 ? RESULT_INSTALLED : RESULT_WAITING;
    int status = STATUS_UNSET;
    g_payload[0] = '\0';
    std::size_t total = 0;
    DBusMessageIter it;
    for (bool more = dbus_message_iter_init(msg, &it) != 0; more; more = dbus_message_iter_next(&it) != 0) {
        const int type = dbus_message_iter_get_arg_type(&it);
        if (type == DBUS_TYPE_BOOLEAN) {
            dbus_bool_t value = FALSE;
            dbus_message_iter_get_basic(&it, &value);
            status = value ? 1 : 0;
        } else if (type == DBUS_TYPE_STRING) {
            const char* text = nullptr;
            dbus_message_iter_get_basic(&it, &text);
            const std::size_t n = std::strlen(text);
            // Each string replaces the one before, while the length counts all strings of the
            // signal together. Once the sum reaches the buffer size, the payload is emptied
            // instead of cut.
            total += n;
            if (total < g_payload.size())
                std::memcpy(g_payload.data(), text, n + 1);
            else
                g_payload[0] = '\0';
        } else {
            debug_printf("\n***** Undefined format message type *****\n");
            break;
        }
    }
    if (status == 0)
        result = RESULT_FAILED;
    if (g_payload[0] != '\0') {
        debug_printf("DBus signal payload: %.*s\n", static_cast<int>(PAYLOAD_LOG_MAX), g_payload.data());
        result = act_on_payload(g_payload.data(), result);
        swup_wait(AFTER_SIGNAL_WAIT_MS);
    }
    return result;
}

}  // namespace

bool fum_connect()
{
    if (g_connection != nullptr && dbus_connection_get_is_connected(g_connection))
        return true;
    fum_disconnect();
    Error err;
    // A private connection is not shared with other D-Bus users in the process, so it may be
    // closed here. Opening does not register it, so dbus_bus_register has to follow before other
    // messages go out.
    DBusConnection* c = dbus_connection_open_private(bus_address().c_str(), &err.e);
    if (c == nullptr || !dbus_bus_register(c, &err.e)) {
        debug_printf("Failed to connect to the D-BUS daemon: %s", err.text());
        if (c != nullptr) {
            dbus_connection_close(c);
            dbus_connection_unref(c);
        }
        return false;
    }
    // A lost bus must never end the program.
    dbus_connection_set_exit_on_disconnect(c, FALSE);
    debug_printf("System bus is connected \n");
    g_connection = c;
    Error match;
    // Passing an error makes the call wait for the bus's answer, so a refusal is known here. It
    // does not fail the connect: requests can still be sent, and dbusReadFUMSignal reports the
    // failure later.
    dbus_bus_add_match(c, MATCH_RULE, &match.e);
    g_subscribed = !dbus_error_is_set(&match.e);
    std::snprintf(g_match_error.data(), g_match_error.size(), "%s", match.text());
    return true;
}

void fum_disconnect()
{
    if (g_connection == nullptr)
        return;
    dbus_connection_close(g_connection);
    dbus_connection_unref(g_connection);
    g_connection = nullptr;
    g_subscribed = false;
    // A unique name holds only for one run of the bus, so it is forgotten with the connection. The
    // last payload is kept.
    g_owner[0] = '\0';
}

int fum_force_update(const char* path)
{
    constexpr int NOT_SENT = 3;
    Error utf8;
    if (path == nullptr || !dbus_validate_utf8(path, &utf8.e)) {
        // The bus carries only text; another name would be refused by the
        // library itself.
        debug_printf("Could not append command Message to the dbus iterator for event\n");
        return NOT_SENT;
    }
    if (!fum_connect())
        return NOT_SENT;
    DBusMessage* msg = dbus_message_new_method_call(FUM_BUS_NAME, FUM_OBJECT_PATH, FUM_INTERFACE,
                                                    FUM_METHOD_FORCE_UPDATE);
    if (msg == nullptr) {
        debug_printf("Could not create new dbus signal for event\n");
        return NOT_SENT;
    }
    DBusMessageIter it;
    dbus_message_iter_init_append(msg, &it);
    if (!dbus_message_iter_append_basic(&it, DBUS_TYPE_STRING, &path)) {
        debug_printf("Could not append command Message to the dbus iterator for event\n");
        dbus_message_unref(msg);
        return NOT_SENT;
    }
    // The outcome comes as signals, so no method reply is wanted. A return of 0 says that the
    // request went out, not that the manager accepted it.
    dbus_message_set_no_reply(msg, TRUE);
    // Signals from before this request answer nothing of it.
    while (dbus_connection_read_write(g_connection, 0)) {
        DBusMessage* old = dbus_connection_pop_message(g_connection);
        if (old == nullptr)
            break;
        dbus_message_unref(old);
    }
    if (!dbus_connection_send(g_connection, msg, nullptr)) {
        debug_printf("Could'nt send event message over the dbus\n");
        dbus_message_unref(msg);
        return NOT_SENT;
    }
    // Sending only queues the message, and nothing else drives the connection before
    // dbusReadFUMSignal, so it is written out here.
    dbus_connection_flush(g_connection);
    dbus_message_unref(msg);
    debug_printf("sending event to FUM \n");
    return 0;
}

int dbusReadFUMSignal()
{
    debug_printf("Listening dbusReadUiSignal\n");
    if (!fum_connect())
        return RESULT_FAILED;
    if (!g_subscribed) {
        debug_printf("Error : Match Error (%s)\n", g_match_error.data());
        return RESULT_FAILED;
    }
    refresh_owner();
    // The loop has no time limit of its own: it ends with a nonzero result or with the bus lost.
    int result = RESULT_WAITING;
    while (result == RESULT_WAITING) {
        // A lost bus ends the wait at once: read_write then fails each time.
        // Messages read already are taken before waiting for more.
        if (dbus_connection_get_dispatch_status(g_connection) != DBUS_DISPATCH_DATA_REMAINS &&
            !dbus_connection_read_write(g_connection, READ_WRITE_MS)) {
            UIC_TRACE("the system bus was lost");
            fum_disconnect();
            return RESULT_FAILED;
        }
        DBusMessage* msg = dbus_connection_pop_message(g_connection);
        if (msg == nullptr) {
            swup_wait(IDLE_WAIT_MS);
            continue;
        }
        // libdbus itself queues this local signal when the connection drops. The message is
        // released before fum_disconnect gives up the connection.
        if (dbus_message_is_signal(msg, DBUS_INTERFACE_LOCAL, "Disconnected")) {
            dbus_message_unref(msg);
            UIC_TRACE("the system bus was lost");
            fum_disconnect();
            return RESULT_FAILED;
        }
        if (is_manager_signal(msg)) {
            if (from_manager(msg))
                result = handle_signal(msg);
            else
                UIC_TRACE("signal %s not from the firmware manager dropped", dbus_message_get_member(msg));
        }
        dbus_message_unref(msg);
    }
    return result;
}

// Points into g_payload, so the text changes with the next handled signal, which empties it first.
const char* fum_payload() { return g_payload.data(); }

const char* fum_unique_name()
{
    const char* name = g_connection != nullptr ? dbus_bus_get_unique_name(g_connection) : nullptr;
    return name != nullptr ? name : "";
}
