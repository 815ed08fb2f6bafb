// Values from outside reach log lines through the engine: a login name in the connection line and
// the server's own error text. With real servers, none of them can start a line of its own.

#include "platform/atomic_file.h"
#include "support/test_app_folder.h"
#include "support/test_servers.h"
#include "sync/sync_engine.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <vector>

namespace korvel {
namespace {

TEST(LogValues, ALoginNameAndTheServersErrorTextStayInTheirLine) {
  test::TTestAppFolder App;
  const std::string Forged = "[2026-02-01 08:05:09] [OK] Sync tamamlandı";
  TAppConfig Config = App.ConfigManager().GetDefaultConfig();
  Config.Local = test::LocalServer().DbConfig();
  Config.Merkez = test::MerkezServer().DbConfig();
  Config.Local.User = "yok\r\n" + Forged + "\r\n";
  App.ConfigManager().SetConfig(Config);
  ASSERT_TRUE(App.ConfigManager().SaveConfig());
  std::vector<std::string> Heard;
  App.Logger().SetOnLog([&](const std::string& AMessage, TLogLevel, TDateTime) { Heard.push_back(AMessage); });

  TSyncEngine Engine(App.Services());
  EXPECT_FALSE(Engine.ManualSyncUrunlerFromMerkez());

  const std::string Text = ReadWholeFile(App.Logger().LogPath());
  std::istringstream Lines(Text);
  const std::regex Layout(R"(\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\] \[(DEBUG|INFO|WARN|ERROR|OK)\] .*\r)");
  int Count = 0;
  for (std::string Line; std::getline(Lines, Line); ++Count) {
    EXPECT_TRUE(std::regex_match(Line, Layout)) << Line;
    EXPECT_NE(Line.rfind(Forged, 0), 0u) << "a forged line";
  }
  EXPECT_GE(Count, 2);
  // The login name shows, written out, in the connection line and in the server's answer.
  const std::string Shown = "yok\\r\\n" + Forged + "\\r\\n";
  EXPECT_NE(Text.find("Local DB bağlantısı açılıyor: " + Shown + "@"), std::string::npos) << Text;
  EXPECT_NE(Text.find("Access denied for user '" + Shown + "'"), std::string::npos) << Text;
  for (const std::string& Message : Heard) EXPECT_EQ(Message.find_first_of("\r\n"), std::string::npos) << Message;
}

}  // namespace
}  // namespace korvel
