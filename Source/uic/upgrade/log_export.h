#pragma once
// The log export for service: this program's log, the system's logs, the
// gateway's logs, configuration and database, and a few network and
// process diagnostics, copied onto the mounted stick into "Exported_logs".
// The ".log" files of an earlier export are appended to, except
// "nmcli.log", which starts anew.
//
// Secrets stay off the stick: in the copies of the gateway's configuration
// and certificates the values of "PSK=" and "PASSWORD=" lines are left
// empty, and private-key files are left out of every copy. The copies are
// made here, not by tools: every folder and file of the stick is reached
// from the stick's folder one name at a time without following a link, so
// a stick whose names link elsewhere gets nothing written outside itself
// (such a name is left alone), and a FIFO on it blocks nothing.
//
// Threads: the caller's (the upgrade HMI object); it blocks until the last
// copy ends.

inline constexpr const char* LOG_EXPORT_FOLDER = "Exported_logs";

// 1 when the export ran, 9 when the folder cannot be made on the stick (or
// is a link) or the last copy's folder cannot be made in it.
int exportLogsToUSB();
