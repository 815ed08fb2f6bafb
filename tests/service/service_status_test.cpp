#include "platform/atomic_file.h"
#include "service/service_runtime.h"
#include "support/test_app_folder.h"

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

namespace korvel {
namespace {

class TRecordingHost final : public TServiceHost {
 public:
  void ReportStatus(const TServiceStatus& AStatus) noexcept override {
    std::lock_guard Guard(FLock);
    FReports.push_back(AStatus);
  }
  std::vector<TServiceStatus> Reports() const {
    std::lock_guard Guard(FLock);
    return FReports;
  }

 private:
  mutable std::mutex FLock;
  std::vector<TServiceStatus> FReports;
};

struct TExpected {
  TServiceState State;
  std::uint32_t CheckPoint;
  std::uint32_t WaitHint;
  std::uint32_t ControlsAccepted;
};

constexpr std::uint32_t KStopAndShutdown = KServiceAcceptStop | KServiceAcceptShutdown;

void ExpectSequence(const std::vector<TServiceStatus>& AReports,
                    const std::vector<TExpected>& AExpected) {
  ASSERT_EQ(AReports.size(), AExpected.size());
  for (std::size_t I = 0; I < AReports.size(); ++I) {
    SCOPED_TRACE("report " + std::to_string(I));
    EXPECT_EQ(AReports[I].CurrentState, AExpected[I].State);
    EXPECT_EQ(AReports[I].CheckPoint, AExpected[I].CheckPoint);
    EXPECT_EQ(AReports[I].WaitHint, AExpected[I].WaitHint);
    EXPECT_EQ(AReports[I].ControlsAccepted, AExpected[I].ControlsAccepted);
    EXPECT_EQ(AReports[I].Win32ExitCode, 0u);
    EXPECT_EQ(AReports[I].ServiceSpecificExitCode, 0u);
  }
}

// The status rules as the main function and the control handler drive them: start pending,
// running, an interrogation, two stop requests, stopped.
TEST(ServiceStatus, ReportsTheSequenceOfANormalRun) {
  TRecordingHost Host;
  test::TTestAppFolder App;
  TServiceRuntime Runtime(Host, App.Services());
  Runtime.ReportServiceStatus(TServiceState::stStartPending, 0, 1000);
  Runtime.ReportServiceStatus(TServiceState::stRunning, 0, 0);
  Runtime.ServiceCtrlHandler(KServiceControlInterrogate);
  Runtime.ServiceCtrlHandler(KServiceControlStop);
  Runtime.ServiceCtrlHandler(KServiceControlShutdown);
  Runtime.ServiceCtrlHandler(2);  // pause: not a control this service answers
  Runtime.ReportServiceStatus(TServiceState::stStopped, 0, 0);
  Runtime.ServiceCtrlHandler(KServiceControlStop);  // after the end: nothing to stop
  ExpectSequence(Host.Reports(), {
                                     {TServiceState::stStartPending, 1, 1000, 0},
                                     {TServiceState::stRunning, 0, 0, KStopAndShutdown},
                                     {TServiceState::stRunning, 0, 0, KStopAndShutdown},
                                     {TServiceState::stStopPending, 1, 30000, KStopAndShutdown},
                                     {TServiceState::stStopPending, 2, 30000, KStopAndShutdown},
                                     {TServiceState::stStopped, 0, 0, KStopAndShutdown},
                                 });
}

// While start pending no control is accepted; a stop that comes then, or even before the first
// report, is answered once the service runs instead of being lost.
TEST(ServiceStatus, AnEarlyStopWaitsForRunning) {
  for (const bool BeforeAnyReport : {true, false}) {
    SCOPED_TRACE(BeforeAnyReport ? "before any report" : "during start pending");
    TRecordingHost Host;
    test::TTestAppFolder App;
    TServiceRuntime Runtime(Host, App.Services());
    if (BeforeAnyReport) Runtime.ServiceCtrlHandler(KServiceControlStop);
    Runtime.ReportServiceStatus(TServiceState::stStartPending, 0, 1000);
    if (!BeforeAnyReport) Runtime.ServiceCtrlHandler(KServiceControlStop);
    EXPECT_EQ(Host.Reports().size(), 1u);
    Runtime.ReportServiceStatus(TServiceState::stRunning, 0, 0);
    ExpectSequence(Host.Reports(), {
                                       {TServiceState::stStartPending, 1, 1000, 0},
                                       {TServiceState::stRunning, 0, 0, KStopAndShutdown},
                                       {TServiceState::stStopPending, 1, 30000, KStopAndShutdown},
                                   });
  }
}

// The whole main function with a stop request from another thread: the worker runs and ends,
// and the reports follow the same rules.
TEST(ServiceStatus, ServiceMainRunsUntilStopped) {
  TRecordingHost Host;
  test::TTestAppFolder App;
  TServiceRuntime Runtime(Host, App.Services());
  std::thread Main([&] { Runtime.ServiceMain(); });
  while (Runtime.Status().CurrentState != TServiceState::stRunning)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  Runtime.ServiceCtrlHandler(KServiceControlStop);
  Main.join();
  ExpectSequence(Host.Reports(), {
                                     {TServiceState::stStartPending, 1, 1000, 0},
                                     {TServiceState::stRunning, 0, 0, KStopAndShutdown},
                                     {TServiceState::stStopPending, 1, 30000, KStopAndShutdown},
                                     {TServiceState::stStopped, 0, 0, KStopAndShutdown},
                                 });
  EXPECT_EQ(Runtime.Status().ServiceType, KServiceOwnProcess);
  EXPECT_NE(ReadWholeFile(App.Path() + "logs/sync.log").find("=== KorvelServis Durduruldu ==="),
            std::string::npos);
}

}  // namespace
}  // namespace korvel
