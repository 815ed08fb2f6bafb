/*
 * Keeps the two connections of a sync pass and what has been learnt about each. OpenOne rebuilds a
 * connection whose settings changed, clearing what was learnt about it, and reconnects a kept
 * connection that no longer answers a ping. What is learnt is kept in two sets keyed by "Local" or
 * "Merkez": the tables already checked for a change-time index, and the connections that cannot
 * see others' open work. Close empties both sets.
 */
#include "sync/db_pair.h"

#include "config/config_manager.h"
#include "db/sql_literal.h"
#include "logging/logger.h"
#include "platform/clock.h"
#include "sync/server_clock.h"
#include "sync/stamp_clock.h"

#include <fmt/format.h>

namespace korvel {

TDbPair::TDbPair(TLogger& ALogger, std::shared_ptr<const TCancelSignal> ANetworkStop)
    : FLogger(ALogger), FNetworkStop(std::move(ANetworkStop)) {}

std::unique_ptr<TDbConnection> TDbPair::CreateConnection(const char* AName, const TDbConfig& AConfig) const {
  TDbConnectOptions Options;
  Options.Cancel = FNetworkStop;
  Options.Label = AName;  // errors name the database
  // Every connection of the pair, and every extra one from CreateConnection, gets the same session
  // time zone.
  Options.SessionTimeZone = KSessionTimeZone;
  return std::make_unique<TDbConnection>(AConfig, std::move(Options));
}

void TDbPair::OpenOne(std::unique_ptr<TDbConnection>& AConnection, const char* AName, const TDbConfig& AConfig) {
  // The service reads the settings file every cycle: a connection built with other settings
  // would keep it syncing with the server someone has just replaced.
  if (AConnection && AConnection->Config() != AConfig) {
    AConnection.reset();
    // The new connection may reach another server, so its index checks and open-work flag no
    // longer hold.
    ForgetAbout(AName);
  }
  if (!AConnection) AConnection = CreateConnection(AName, AConfig);
  // Servers close idle connections (wait_timeout) and links die between passes: a kept connection
  // is asked first, so its loss costs a reconnect instead of a failed pass.
  if (AConnection->Connected() && !AConnection->Ping())
    FLogger.Info(std::string(AName) + " DB bağlantısı kopmuş, yeniden bağlanılıyor");
  if (!AConnection->Connected()) {
    FLogger.Info(std::string(AName) + " DB bağlantısı açılıyor: " + DbConfigToText(AConfig));
    AConnection->Connect();
  }
}

void TDbPair::Open(const TDbConfig& ALocal, const TDbConfig& AMerkez) {
  OpenOne(FLocal, "Local", ALocal);
  OpenOne(FMerkez, "Merkez", AMerkez);
}

void TDbPair::Close() noexcept {
  FLocal.reset();  // closing never raises
  FMerkez.reset();
  FChangeIndexChecked.clear();
  FOpenWorkUnseen.clear();
}

void TDbPair::ForgetAbout(const std::string& AName) {
  // A prefix test: "Local" drops "Local:urunler" but keeps every "Merkez:" entry.
  std::erase_if(FChangeIndexChecked, [&](const std::string& AKey) { return AKey.rfind(AName + ":", 0) == 0; });
  FOpenWorkUnseen.erase(AName);
}

const char* TDbPair::NameOf(const TDbConnection& AConnection) const {
  // Compares addresses, so any connection other than the held Local one, including one from
  // CreateConnection, is named Merkez.
  return &AConnection == FLocal.get() ? "Local" : "Merkez";
}

TServerClock TDbPair::ReadClock(TDbConnection& AConnection) {
  const char* Name = NameOf(AConnection);
  bool Visible = !FOpenWorkUnseen.contains(Name);
  const TServerClock Clock = ReadServerClock(AConnection, Visible);
  // Visible starts false for a connection already known not to see others' work, and insert's
  // second keeps the message to the first time.
  if (!Visible && FOpenWorkUnseen.insert(Name).second)
    FLogger.Info(fmt::format("{} sunucusunda açık işlemler görülemiyor (PROCESS yetkisi yok): artımlı seçim "
                             "{} dakika geriden başlıyor",
                             Name, TChangeWindows::KUnseenMargin.count()));
  return Clock;
}

TPassClocks TDbPair::ReadClocks() {
  TPassClocks Clocks;
  Clocks.Local = ReadClock(*FLocal);
  Clocks.PcUtc = Clock()->UtcNow();
  Clocks.Steady = std::chrono::steady_clock::now();
  Clocks.Merkez = ReadClock(*FMerkez);
  return Clocks;
}

void TDbPair::CheckChangeIndex(TDbConnection& ASource, const std::string& ATable) {
  const std::string Name = NameOf(ASource) + (":" + ATable);
  // Insert fails for a name already present, so the query runs once per connection and table until
  // Close or ForgetAbout.
  if (!FChangeIndexChecked.insert(Name).second) return;
  std::string Sql = "SELECT 1 FROM information_schema.STATISTICS WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = ";
  AppendSqlLiteral(Sql, TDbFieldKind::fkText, ATable, ASource);
  // SEQ_IN_INDEX = 1 asks for an index led by the change time, which a range on that column can
  // use.
  Sql += " AND COLUMN_NAME = 'guncelleme_tarihi' AND SEQ_IN_INDEX = 1 LIMIT 1";
  TDbResult Index = ASource.Open(Sql, TResultMode::rmBuffered);
  if (Index.IsEmpty())
    FLogger.Warning(fmt::format("{} tablosunda guncelleme_tarihi sütununda indeks yok ({}): her sync tüm "
                                "tabloyu okur",
                                ATable, DbConfigToText(ASource.Config())));
}

}  // namespace korvel
