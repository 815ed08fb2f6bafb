#include "platform/windows/elevated_command_runner.h"

#include "platform/program_search.h"
#include "platform/windows/win32.h"

#include <shellapi.h>

namespace korvel {

namespace {

class TElevatedCommandRunner final : public TCommandRunner {
 public:
  TCommandResult Run(const std::vector<std::string>& AArgs, std::chrono::milliseconds ATimeLimit,
                     TLimitStart /*AStart: the limit always starts after the prompt here*/,
                     TAtTimeLimit AAtLimit) noexcept override {
    TCommandResult Result;
    try {
      if (AArgs.empty()) {
        Result.StartError = "komut yok";
        return Result;
      }
      const std::wstring File = win32::Wide(FindProgramOnPath(AArgs.front()));
      const std::wstring Parameters = win32::CommandLine(AArgs, 1);
      SHELLEXECUTEINFOW Execute{};
      Execute.cbSize = sizeof Execute;
      Execute.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
      Execute.lpVerb = L"runas";
      Execute.lpFile = File.c_str();
      Execute.lpParameters = Parameters.c_str();
      Execute.nShow = SW_HIDE;
      // Returns once the prompt has been answered and the program started.
      if (!::ShellExecuteExW(&Execute)) {
        const DWORD Error = ::GetLastError();
        Result.ElevationRefused = Error == ERROR_CANCELLED;
        Result.StartError = win32::ErrorMessage(Error);
        return Result;
      }
      Result.Started = true;
      if (Execute.hProcess == nullptr) return Result;  // handed to a running program: nothing to wait for
      const win32::TUniqueHandle Process(Execute.hProcess);
      const DWORD Wait = ATimeLimit.count() < 0 ? INFINITE : DWORD(std::min<long long>(ATimeLimit.count(), 0xFFFFFFFE));
      if (::WaitForSingleObject(Process.Get(), Wait) != WAIT_OBJECT_0) {
        Result.TimedOut = true;
        // Started with rights this process may lack: when it cannot be ended it is left running.
        Result.StillRunning =
            AAtLimit == TAtTimeLimit::alLeaveRunning || !::TerminateProcess(Process.Get(), STILL_ACTIVE);
        return Result;
      }
      DWORD Code = 0;
      if (::GetExitCodeProcess(Process.Get(), &Code)) Result.ExitCode = int(Code);
    } catch (const std::exception& E) {
      Result.StartError = E.what();
    }
    return Result;
  }
};

}  // namespace

std::unique_ptr<TCommandRunner> CreateElevatedCommandRunner() { return std::make_unique<TElevatedCommandRunner>(); }

}  // namespace korvel
