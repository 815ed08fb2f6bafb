// The connection test of both windows: the statement each sends, as the server receives it.
#include "db/server_probe.h"
#include "support/test_servers.h"

#include <gtest/gtest.h>

#include <string>

namespace korvel {
namespace {

using test::LocalServer;

TEST(ServerProbe, EachWindowSendsItsOwnVersionStatementAndReadsTheVersion) {
  struct TCase {
    const char* Window;
    const char* Query;
    const char* Sent;
  };
  const TCase Cases[] = {
      {"panel", KPanelVersionQuery, "SELECT VERSION() as ver"},
      {"manager", KManagerVersionQuery, "SELECT VERSION() AS ver"},
  };
  test::TTestServer& Server = LocalServer();
  Server.Exec("SET GLOBAL log_output = 'TABLE'");
  for (const TCase& Case : Cases) {
    Server.Exec("TRUNCATE mysql.general_log");
    Server.Exec("SET GLOBAL general_log = ON");
    const std::string Version = ProbeServerVersion(Server.DbConfig(), Case.Query);
    Server.Exec("SET GLOBAL general_log = OFF");
    EXPECT_EQ(Version, Server.Scalar("SELECT VERSION()")) << Case.Window;
    EXPECT_EQ(Server.Scalar("SELECT GROUP_CONCAT(CONVERT(argument USING utf8mb4) SEPARATOR '|') FROM "
                            "mysql.general_log WHERE command_type = 'Query' AND argument LIKE 'SELECT VERSION()%'"),
              Case.Sent)
        << Case.Window;
  }
  Server.Exec("TRUNCATE mysql.general_log");
  Server.Exec("SET GLOBAL log_output = 'FILE'");
}

}  // namespace
}  // namespace korvel
