#pragma once
// Passes of an engine against the harness servers where the timing of changes is the point: the
// products in one direction, and waits for a server's clock.

#include "sync/engine_fixture.h"

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

namespace korvel::test {

class ChangeWindowTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    LocalServer().ResetSchema();
    MerkezServer().ResetSchema();
  }
  // Products in AUrunler's direction between ALocal and AMerkez (empty: as the settings have it).
  void Use(const TDbConfig& ALocal, TSyncMode AUrunler, const std::optional<TDbConfig>& AMerkez = std::nullopt) {
    TAppConfig Config = FConfigManager.Config();
    Config.Local = ALocal;
    if (AMerkez) Config.Merkez = *AMerkez;
    Config.Sync.Aktif = true;
    Config.Sync.Urunler = AUrunler;
    Config.Sync.Satislar = TSyncMode::smDisabled;
    SaveConfig(Config);
  }
  // The server's clock as a till's session reads it (in the server's own zone).
  static TDateTime Now(TDbConnection& AServer) {
    return AServer.Open("SELECT NOW()", TResultMode::rmBuffered).AsDateTime(0);
  }
  // Waits until AServer's clock has passed ATime by more than a second: a selection that starts
  // at the next clock reading no longer takes in ATime's second. Throws after half a minute.
  static void WaitPast(TDbConnection& AServer, TDateTime ATime) {
    using namespace std::chrono_literals;
    const auto Deadline = std::chrono::steady_clock::now() + 30s;
    while (Now(AServer) <= ATime + 1s) {
      if (std::chrono::steady_clock::now() > Deadline)
        throw std::runtime_error("the server's clock did not pass " + FormatDateTime(ATime));
      std::this_thread::sleep_for(100ms);
    }
  }
  static std::string Price(TDbConnection& ADb, int AId) {
    return ADb.Open("SELECT fiyat FROM urunler WHERE id = " + std::to_string(AId), TResultMode::rmBuffered).AsString(0);
  }
  static TDateTime Stamp(TDbConnection& ADb, int AId) {
    return ADb.Open("SELECT guncelleme_tarihi FROM urunler WHERE id = " + std::to_string(AId), TResultMode::rmBuffered)
        .AsDateTime(0);
  }
};

}  // namespace korvel::test
