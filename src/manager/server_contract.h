#pragma once
// What KorvelManager relies on of the server it manages, in one place: where its executable, log
// and settings are, how its service is called and registered, and how its HTTP API is reached.

#include "platform/service_control.h"

#include <chrono>
#include <string>

namespace korvel::manager {

// The server's executable, beside the manager's own, named as the system names a program's file
// (ServerExecutableFileName); run with rights and one switch, it registers or removes the service
// and ends.
inline constexpr char KServerExecutableName[] = "KorvelServer";
inline constexpr char KInstallSwitch[] = "/install";
inline constexpr char KUninstallSwitch[] = "/uninstall";
// Longest wait for the executable's end.
inline constexpr std::chrono::milliseconds KServerCommandTimeLimit{10000};

// The service the executable registers.
inline constexpr char KServiceName[] = "KorvelService";

// The server's log, UTF-8, one entry per line, growing by appended lines; below the folder, with
// the system's separator.
inline constexpr char KServerLogRelativePath[] = "logs/korvel.log";

// The HTTP API: plain HTTP on this host, at the port of the settings' server section; 200 is the
// only success.
inline constexpr char KApiHost[] = "127.0.0.1";
inline constexpr char KTestPath[] = "/test";
inline constexpr char KStatusPath[] = "/status";
inline constexpr char KClientsPath[] = "/clients";
inline constexpr char KBroadcastPath[] = "/broadcast";

struct TApiTimeouts {
  std::chrono::milliseconds Connect;
  std::chrono::milliseconds Response;
};
// GET /test from the main window.
inline constexpr TApiTimeouts KTestTimeouts{std::chrono::milliseconds(2000), std::chrono::milliseconds(2000)};
// GET /status and /clients of the monitor.
inline constexpr TApiTimeouts KMonitorTimeouts{std::chrono::milliseconds(1000), std::chrono::milliseconds(1000)};
// POST /broadcast: the HTTP client's usual defaults.
inline constexpr TApiTimeouts KBroadcastTimeouts{std::chrono::milliseconds(60000), std::chrono::milliseconds(60000)};

// The HTTP port the manager assumes when the port field holds no whole number.
inline constexpr int KDefaultHttpPort = 3001;

// The server's socket port: the HTTP port + 1 (shown only).
constexpr int TcpPortOf(int AHttpPort) { return AHttpPort + 1; }

// "KorvelServer", or "KorvelServer.exe" on Windows.
std::string ServerExecutableFileName();
// AFolder is the manager's own folder, ending with the separator.
std::string ServerExecutablePath(const std::string& AFolder);
std::string ServerLogPath(const std::string& AFolder);
// The managed service, installed and removed through ServerExecutablePath(AFolder).
TServiceIdentity ManagedServiceIdentity(const std::string& AFolder);

}  // namespace korvel::manager
