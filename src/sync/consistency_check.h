#pragma once
// Whether the branch's synced tables still hold what Merkez holds: `urunler` whole, `satislar` as
// the branch's own sales against the same ids on Merkez, each table only when its direction is
// not disabled. Optionally repairs what differs (see TTableCheck). Opens connections of its own,
// so it runs beside a service that syncs.

#include "config/app_config.h"
#include "platform/socket_wait.h"
#include "sync/table_check.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace korvel {

class TLogger;

struct TCheckReport {
  bool Repair = false;
  std::vector<TTableReport> Tables;
  // Not empty when nothing could be compared (no connection): the reason.
  std::string Failure;
  std::chrono::milliseconds Elapsed{0};

  bool Failed() const;
  bool Differing() const;
  // 0: everything matches, 1: something differs, 2: something could not be compared.
  int ExitCode() const;
  // The report for a person, line by line, in Turkish.
  std::vector<std::string> Lines() const;
  // One line with the counts of every table.
  std::string Summary() const;
};

// Compares (and with AOptions.Repair repairs) the tables of AConfig. ALogger gets the
// connections' lines; ANetworkStop (may be empty) cuts every network wait short.
TCheckReport RunConsistencyCheck(const TAppConfig& AConfig, TLogger& ALogger,
                                 std::shared_ptr<const TCancelSignal> ANetworkStop, const TCheckOptions& AOptions);

}  // namespace korvel
