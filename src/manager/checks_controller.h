#pragma once
// What the main window's checks do: the connection test of each database, the test of the
// server's HTTP API, and the manual buttons, which only tell the user that the service does that
// work. A database test holds the window (painting) until it ends; an API test runs beside it.

#include "config/app_config.h"
#include "gui/background_runner.h"
#include "gui/db_side.h"
#include "manager/main_view.h"
#include "manager/window_texts.h"

#include <QObject>

#include <memory>
#include <string>

namespace korvel::manager {

class TRequestStop;
struct TApiReply;

class TChecksController {
 public:
  // Made on the window thread, where the replies of API tests are shown; AView must outlive the
  // controller.
  explicit TChecksController(TMainView& AView);
  // Ends the requests (see EndRequests).
  ~TChecksController();

  // The test of one database with AConfig as its fields hold it, saved or not. A Merkez host of
  // blanks is refused before any connection.
  void CheckDatabase(TDbSide ASide, const TDbConfig& AConfig);
  // GET /test at "http://127.0.0.1:<APortText>/test"; a test while one waits is left out.
  void TestApi(const std::string& APortText);
  // The notice box, then, once it is closed, the log line.
  void ShowManualNotice(const TManualAction& AAction);

  // True while an API test waits for the server.
  bool RequestsGoing() const { return FRequests.Busy(); }
  // An API test still waiting ends now, its reply shown as any other; its thread is waited for.
  void EndRequests();

 private:
  // True when a connection of its own opened and the version query ran; AMessage is then the
  // server's version, otherwise the error's text.
  bool TestDatabase(const TDbConfig& AConfig, std::string& AMessage);
  void ShowApiTest(const TApiReply& AReply);

  TMainView& FView;
  bool FApiTestGoing = false;
  const std::shared_ptr<TRequestStop> FRequestStop;
  QObject FReplies;                      // on the window thread: where the replies are shown
  TBackgroundRunner FRequests{FReplies};  // last: its runs end before the rest goes
};

}  // namespace korvel::manager
