#include "db/server_probe.h"

namespace korvel {

std::string ProbeServerVersion(const TDbConfig& AConfig, const char* AQuery, TDbConnectOptions AOptions) {
  TDbConnection Connection(AConfig, std::move(AOptions));
  Connection.Connect();
  TDbResult Result = Connection.Open(AQuery, TResultMode::rmBuffered);
  return Result.Eof() ? std::string() : Result.AsString(Result.FieldIndex("ver"));
}

}  // namespace korvel
