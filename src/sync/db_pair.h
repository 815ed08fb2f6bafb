#pragma once
// The engine's two connections, to the branch database (Local) and the central one (Merkez): kept
// open from pass to pass, checked before they are used again, and built alike.

#include "config/app_config.h"
#include "db/db_connection.h"
#include "sync/change_windows.h"

#include <memory>
#include <set>
#include <string>

namespace korvel {

class TLogger;

class TDbPair {
 public:
  // Every network wait of the pair's connections ends once ANetworkStop is raised.
  TDbPair(TLogger& ALogger, std::shared_ptr<const TCancelSignal> ANetworkStop);

  // Opens whichever of the two is not open (or has died since), logging each open; throws the
  // first failure. A connection that opened stays open when the other fails.
  void Open(const TDbConfig& ALocal, const TDbConfig& AMerkez);
  // Closes both; what was learnt about them goes too.
  void Close() noexcept;

  // The open connections; only after a successful Open.
  TDbConnection& Local() { return *FLocal; }
  TDbConnection& Merkez() { return *FMerkez; }
  // "Local" or "Merkez" for one of the two.
  const char* NameOf(const TDbConnection& AConnection) const;
  // One more connection built like the pair's (stop signal, label), not yet open.
  std::unique_ptr<TDbConnection> CreateConnection(const char* AName, const TDbConfig& AConfig) const;

  // Both servers' clocks with their oldest open work, Local first (Merkez's later reading makes
  // the measured offset err on the early side), the PC's clocks between them. Where the account
  // may not see the others' work, says so once per connection.
  TPassClocks ReadClocks();
  // Warns once per connection and table when an incremental selection of ATable on ASource has
  // no index to use.
  void CheckChangeIndex(TDbConnection& ASource, const std::string& ATable);

 private:
  void OpenOne(std::unique_ptr<TDbConnection>& AConnection, const char* AName, const TDbConfig& AConfig);
  TServerClock ReadClock(TDbConnection& AConnection);
  // Drops what was learnt about one connection ("Local" or "Merkez").
  void ForgetAbout(const std::string& AName);

  TLogger& FLogger;
  std::shared_ptr<const TCancelSignal> FNetworkStop;
  std::unique_ptr<TDbConnection> FLocal;
  std::unique_ptr<TDbConnection> FMerkez;
  std::set<std::string> FChangeIndexChecked;  // "Local:urunler"...
  std::set<std::string> FOpenWorkUnseen;      // "Local", "Merkez": no right to see others' work
};

}  // namespace korvel
