#pragma once
// The client of the firmware-manager service on the D-Bus system bus: asks
// it to install a package and follows its signals to show the backup and
// update progress on the upgrade screen.
//
// Only signals sent by the connection that owns the manager's bus name are
// believed (any other client could send "installed"); this program never
// asks for that name itself. The connection listens for the manager's
// signals from the moment it is made, and drops what came before each
// request. The system bus is the one named by
// DBUS_SYSTEM_BUS_ADDRESS, else the socket of the install root's
// "/var/run/dbus/system_bus_socket". The connection stays open once made
// and is made again after it was lost.
//
// Threads: the upgrade task only.

#include <cstddef>

inline constexpr const char* FUM_BUS_NAME = "org.norvale.firmwaremanager";
inline constexpr const char* FUM_OBJECT_PATH = "/instance";
inline constexpr const char* FUM_INTERFACE = "org.norvale.firmwaremanager.FirmwareInterface";
inline constexpr const char* FUM_METHOD_FORCE_UPDATE = "forcePackageUpdate";
inline constexpr const char* FUM_SIGNAL_CHECK_RESULTS = "packageCheckResults";
inline constexpr const char* FUM_SIGNAL_UPDATE_STATE = "packageUpdateState";
inline constexpr const char* FUM_SIGNAL_NEW_AVAILABLE = "newPackageAvailable";
inline constexpr const char* FUM_SIGNAL_INSTALLED = "newPackageInstalled";
inline constexpr const char* FUM_SIGNAL_FORCED_CHECKED = "forcedPackageChecked";
inline constexpr const char* SYSTEM_BUS_SOCKET = "/var/run/dbus/system_bus_socket";
inline constexpr std::size_t FUM_PAYLOAD_MAX = 112639;

// Screen states the manager's payloads ask for.
inline constexpr unsigned FUM_STATE_BACKUP_STARTED = 55;
inline constexpr unsigned FUM_STATE_UPDATE_STARTED = 56;
inline constexpr unsigned FUM_STATE_SAME_VERSION = 57;
// How long the screen stays in that state before the upgrade ends.
inline constexpr int SAME_VERSION_WAIT_MS = 15000;

// Connects to the system bus unless connected: true when connected.
bool fum_connect();
// Sends forcePackageUpdate with the path, without waiting for a reply: 0
// sent, 3 not connected, the path not text, or the message not sent.
int fum_force_update(const char* path);
// Waits for the manager's signals: 1 installed, 12 the manager reported
// failure, the signals cannot be subscribed to, or the bus was lost.
int dbusReadFUMSignal();
// The payload text of the last signal handled.
const char* fum_payload();
// Closes the connection (tests; the next use connects again).
void fum_disconnect();
// This program's unique name on the bus ("" when not connected).
const char* fum_unique_name();
