// The engine's pair of connections and the connection test.
#include "sync/sync_engine.h"

#include "config/config_manager.h"
#include "logging/logger.h"

#include <exception>

namespace korvel {

std::unique_ptr<TDbConnection> TSyncEngine::CreateConnection(const char* AName,
                                                             const TDbConfig& AConfig) const {
  TDbConnectOptions Options;
  Options.Cancel = FNetworkStop;
  Options.Label = AName;  // errors name the database
  return std::make_unique<TDbConnection>(AConfig, std::move(Options));
}

void TSyncEngine::OpenConnection(std::unique_ptr<TDbConnection>& AConnection, const char* AName,
                                 const TDbConfig& AConfig) {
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

bool TSyncEngine::ConnectDatabases() {
  SetStatus(TSyncStatus::ssConnecting, "Veritabanlarina baglaniliyor...");
  try {
    const TAppConfig Current = Config();
    OpenConnection(FLocalConn, "Local", Current.Local);
    OpenConnection(FMerkezConn, "Merkez", Current.Merkez);
    FLogger.Success("Veritabanı bağlantıları hazır");
    return true;
  } catch (const std::exception& E) {
    if (StopRequested()) {
      // Not a fault of either database: the stop cut the wait short.
      FLogger.Info(std::string("Bağlantı durdurma isteğiyle kesildi: ") + E.what());
      return false;
    }
    const std::string Message = std::string("Bağlantı hatası: ") + E.what();
    SetStatus(TSyncStatus::ssError, Message);
    FLogger.Error(Message);
    return false;
  }
}

void TSyncEngine::DisconnectDatabases() noexcept {
  FLocalConn.reset();  // closing never raises
  FMerkezConn.reset();
  FChangeIndexChecked.clear();
  FOpenWorkUnseen.clear();
}

bool TSyncEngine::TestConnection(const TDbConfig& ADbConfig, std::string& AVersion) {
  AVersion.clear();
  try {
    TDbConnection Connection(ADbConfig);
    Connection.Connect();
    TDbResult Result = Connection.Open("SELECT VERSION() as ver", TResultMode::rmBuffered);
    if (!Result.Eof()) AVersion = Result.AsString(Result.FieldIndex("ver"));
    return true;
  } catch (...) {
    AVersion.clear();
    return false;
  }
}

}  // namespace korvel
