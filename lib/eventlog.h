// The event log stand-in: events go to the system log as syslog(3) would send them (one datagram
// "<priority>timestamp source: text" on the log socket), so that a failed delivery is seen. The
// socket is MOXEL_SYSLOG_SOCKET when set (tests listen there), else /dev/log.
#pragma once

#include <cstdint>
#include <string>

// Event types: 1 error, 2 warning, 4 information, 8 audit success, 16 audit failure.
// The syslog priority of a type (facility user): err, warning, info, notice, warning.
int event_priority(int32_t type);
// The message-table text of a type with its two insertion strings, on one line.
// ("Warning: text second" and the like; an unknown type gives "text second".)
char* event_message(int32_t type, const char* first, const char* second);  // malloc'd
// Sends the event; true when the log socket took it.
bool event_report(const char* source, int32_t type, const char* first, const char* second);
// Sends one ready message text with a syslog priority (facility user); true when taken.
bool event_send(const char* source, int priority, const char* message);

// Event sources: a registry key per source under the Application log of HKEY_LOCAL_MACHINE that
// names the message file of the library that added it. The file, "" when the source is unknown.
std::string event_source_file(const char* source);
bool event_source_add(const char* source, const std::string& message_file, int32_t category_count);
bool event_source_remove(const char* source);
