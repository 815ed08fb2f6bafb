// The engine's pair of connections and the connection test.
#include "sync/sync_engine.h"

#include "config/config_manager.h"
#include "logging/logger.h"

#include <exception>

namespace korvel {

bool TSyncEngine::ConnectDatabases() {
  SetStatus(TSyncStatus::ssConnecting, "Veritabanlarina baglaniliyor...");
  try {
    const TAppConfig Current = Config();
    if (!FLocalConn) FLocalConn = std::make_unique<TDbConnection>(Current.Local);
    if (!FLocalConn->Connected()) {
      FLogger.Info("Local DB bağlantısı açılıyor: " + DbConfigToText(Current.Local));
      FLocalConn->Connect();
    }
    if (!FMerkezConn) FMerkezConn = std::make_unique<TDbConnection>(Current.Merkez);
    if (!FMerkezConn->Connected()) {
      FLogger.Info("Merkez DB bağlantısı açılıyor: " + DbConfigToText(Current.Merkez));
      FMerkezConn->Connect();
    }
    FLogger.Success("Veritabanı bağlantıları hazır");
    return true;
  } catch (const std::exception& E) {
    const std::string Message = std::string("Bağlantı hatası: ") + E.what();
    SetStatus(TSyncStatus::ssError, Message);
    FLogger.Error(Message);
    return false;
  }
}

void TSyncEngine::DisconnectDatabases() noexcept {
  FLocalConn.reset();  // closing never raises
  FMerkezConn.reset();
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
