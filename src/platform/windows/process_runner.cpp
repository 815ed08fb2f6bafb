#include "platform/process_runner.h"

#include "platform/private_file.h"

#include "platform/windows/win32.h"

#include <bcrypt.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <stdexcept>

namespace korvel {

namespace {

using TSteadyClock = std::chrono::steady_clock;
using win32::TUniqueHandle;

// ABytes random bytes from the system's generator, as hexadecimal digits.
std::wstring RandomHex(std::size_t ABytes) {
  std::vector<unsigned char> Bytes(ABytes);
  if (!BCRYPT_SUCCESS(::BCryptGenRandom(nullptr, Bytes.data(), ULONG(Bytes.size()), BCRYPT_USE_SYSTEM_PREFERRED_RNG)))
    throw std::runtime_error("BCryptGenRandom");
  static const wchar_t KDigits[] = L"0123456789abcdef";
  std::wstring Text;
  for (const unsigned char Byte : Bytes) {
    Text += KDigits[Byte >> 4];
    Text += KDigits[Byte & 15];
  }
  return Text;
}

SECURITY_ATTRIBUTES Inheritable() { return SECURITY_ATTRIBUTES{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE}; }

// The null device, inheritable, for a standard handle nobody reads or writes.
TUniqueHandle OpenNullDevice(bool AForWriting) {
  SECURITY_ATTRIBUTES Security = Inheritable();
  TUniqueHandle Device(::CreateFileW(L"NUL", AForWriting ? GENERIC_WRITE : GENERIC_READ,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE, &Security, OPEN_EXISTING, 0, nullptr));
  if (!Device) win32::ThrowLastError("NUL");
  return Device;
}

// One captured stream: a pipe whose write end the child inherits and whose read end is read here
// without blocking (overlapped), so the wait for the child can watch every stream and the clock.
class TPipeReader {
 public:
  TPipeReader(std::string& AInto, std::size_t ALimit) : FInto(AInto), FLimit(ALimit) {
    // A name nobody can guess, and only this process's account let in: another account can neither
    // take the name first nor open the pipe.
    const std::wstring Name = L"\\\\.\\pipe\\korvel-" + RandomHex(16);
    win32::TOwnerOnlySecurity PipeSecurity;
    FRead.Reset(::CreateNamedPipeW(
        Name.c_str(), PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
        PIPE_TYPE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 0, 64 * 1024, 0, PipeSecurity.Attributes()));
    if (!FRead) win32::ThrowLastError("CreateNamedPipe");
    SECURITY_ATTRIBUTES Security = Inheritable();
    FWrite.Reset(
        ::CreateFileW(Name.c_str(), GENERIC_WRITE, 0, &Security, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!FWrite) win32::ThrowLastError("pipe");
    FEvent.Reset(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!FEvent) win32::ThrowLastError("CreateEvent");
  }
  ~TPipeReader() { Abandon(); }
  TPipeReader(const TPipeReader&) = delete;
  TPipeReader& operator=(const TPipeReader&) = delete;

  HANDLE WriteEnd() const { return FWrite.Get(); }
  // The child has its copy: ours must go, or the pipe never ends.
  void CloseWriteEnd() { FWrite.Reset(); }
  bool Open() const { return FRead.Valid(); }
  // Signalled when a read has completed; only while one is pending.
  HANDLE Event() const { return FEvent.Get(); }
  bool Pending() const { return FPending; }

  // Reads what is there and leaves one read pending, or closes at the end of the stream.
  void Pump() {
    while (FRead) {
      DWORD Got = 0;
      if (FPending) {
        if (!::GetOverlappedResult(FRead.Get(), &FOverlapped, &Got, FALSE)) {
          if (::GetLastError() == ERROR_IO_INCOMPLETE) return;
          Close();  // the end of the stream (all writers gone) or a read error
          return;
        }
        FPending = false;
        Keep(Got);
        continue;
      }
      ::ResetEvent(FEvent.Get());
      FOverlapped = OVERLAPPED{};
      FOverlapped.hEvent = FEvent.Get();
      if (::ReadFile(FRead.Get(), FBuffer, sizeof FBuffer, nullptr, &FOverlapped) ||
          ::GetLastError() == ERROR_IO_PENDING) {
        FPending = true;  // completed or not, the result comes through GetOverlappedResult
        continue;
      }
      Close();
    }
  }

  // Whatever the child started may still hold the pipe open: take what is there, wait for no more.
  void Abandon() {
    if (FRead && FPending) {
      Pump();
      if (FPending) {
        ::CancelIoEx(FRead.Get(), &FOverlapped);
        DWORD Got = 0;
        if (::GetOverlappedResult(FRead.Get(), &FOverlapped, &Got, TRUE)) Keep(Got);
        FPending = false;
      }
    }
    Close();
  }

 private:
  void Keep(DWORD AGot) {
    const std::size_t Room = FInto.size() < FLimit ? FLimit - FInto.size() : 0;
    FInto.append(FBuffer, std::min<std::size_t>(Room, AGot));
  }
  void Close() {
    FRead.Reset();
    FPending = false;
  }

  std::string& FInto;
  std::size_t FLimit;
  TUniqueHandle FRead;
  TUniqueHandle FWrite;
  TUniqueHandle FEvent;
  OVERLAPPED FOverlapped{};
  bool FPending = false;
  char FBuffer[4096];
};

// The list of handles the child inherits: exactly its three standard handles, nothing else the
// process happens to have open.
class TInheritList {
 public:
  explicit TInheritList(std::vector<HANDLE> AHandles) : FHandles(std::move(AHandles)) {
    std::sort(FHandles.begin(), FHandles.end());
    FHandles.erase(std::unique(FHandles.begin(), FHandles.end()), FHandles.end());
    SIZE_T Size = 0;
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &Size);
    FBuffer.resize(Size);
    FList = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(FBuffer.data());
    if (!::InitializeProcThreadAttributeList(FList, 1, 0, &Size))
      win32::ThrowLastError("InitializeProcThreadAttributeList");
    if (!::UpdateProcThreadAttribute(FList, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, FHandles.data(),
                                     FHandles.size() * sizeof(HANDLE), nullptr, nullptr)) {
      ::DeleteProcThreadAttributeList(FList);
      win32::ThrowLastError("UpdateProcThreadAttribute");
    }
  }
  ~TInheritList() { ::DeleteProcThreadAttributeList(FList); }
  TInheritList(const TInheritList&) = delete;
  TInheritList& operator=(const TInheritList&) = delete;
  LPPROC_THREAD_ATTRIBUTE_LIST Get() const { return FList; }

 private:
  std::vector<HANDLE> FHandles;
  std::vector<unsigned char> FBuffer;
  LPPROC_THREAD_ATTRIBUTE_LIST FList = nullptr;
};

// Ends the child and everything it started (its job) if the run is left early.
class TChildGuard {
 public:
  TChildGuard(HANDLE AProcess, HANDLE AJob) : FProcess(AProcess), FJob(AJob) {}
  ~TChildGuard() {
    if (!FArmed) return;
    if (FJob) ::TerminateJobObject(FJob, 1);
    ::TerminateProcess(FProcess, 1);
    ::WaitForSingleObject(FProcess, INFINITE);
  }
  TChildGuard(const TChildGuard&) = delete;
  TChildGuard& operator=(const TChildGuard&) = delete;
  void Dismiss() { FArmed = false; }

 private:
  HANDLE FProcess;
  HANDLE FJob;
  bool FArmed = true;
};

}  // namespace

TProcessResult RunProcess(const TProcessOptions& AOptions) {
  if (AOptions.Args.empty() || AOptions.Args.front().empty())
    throw std::invalid_argument("RunProcess: no program given");

  const std::wstring Program = win32::Wide(AOptions.Args.front());
  std::wstring Line = win32::CommandLine(AOptions.Args);

  TProcessResult Result;
  const bool Capture = !AOptions.Detach;
  std::unique_ptr<TPipeReader> ErrReader, OutReader;
  if (Capture && AOptions.CaptureStdErr)
    ErrReader = std::make_unique<TPipeReader>(Result.StdErr, AOptions.MaxCaptureBytes);
  if (Capture && AOptions.CaptureStdOut)
    OutReader = std::make_unique<TPipeReader>(Result.StdOut, AOptions.MaxCaptureBytes);
  const TUniqueHandle NullIn = OpenNullDevice(false);
  TUniqueHandle NullOut;
  if (!ErrReader || !OutReader) NullOut = OpenNullDevice(true);
  // A file given for the output is handed over as an inheritable copy of its handle: the program
  // writes into the file this process made and never opens a path itself.
  TUniqueHandle OutFile;
  if (AOptions.StdOutFile != nullptr) {
    HANDLE Copy = nullptr;
    if (!::DuplicateHandle(::GetCurrentProcess(), reinterpret_cast<HANDLE>(AOptions.StdOutFile->NativeHandle()),
                           ::GetCurrentProcess(), &Copy, 0, TRUE, DUPLICATE_SAME_ACCESS))
      win32::ThrowLastError("DuplicateHandle " + AOptions.StdOutFile->Path());
    OutFile.Reset(Copy);
    OutReader.reset();
  }

  STARTUPINFOEXW Startup{};
  Startup.StartupInfo.cb = sizeof Startup;
  Startup.StartupInfo.dwFlags = STARTF_USESHOWWINDOW | STARTF_USESTDHANDLES;
  Startup.StartupInfo.wShowWindow = SW_HIDE;
  Startup.StartupInfo.hStdInput = NullIn.Get();
  Startup.StartupInfo.hStdOutput = OutFile ? OutFile.Get() : OutReader ? OutReader->WriteEnd() : NullOut.Get();
  Startup.StartupInfo.hStdError = ErrReader ? ErrReader->WriteEnd() : NullOut.Get();
  const TInheritList Inherit(
      {Startup.StartupInfo.hStdInput, Startup.StartupInfo.hStdOutput, Startup.StartupInfo.hStdError});
  Startup.lpAttributeList = Inherit.Get();

  // Suspended until it is in its job, so nothing it starts can escape the job.
  PROCESS_INFORMATION Process{};
  if (!::CreateProcessW(Program.c_str(), Line.data(), nullptr, nullptr, TRUE,
                        CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT | CREATE_SUSPENDED | EXTENDED_STARTUPINFO_PRESENT,
                        nullptr, nullptr, &Startup.StartupInfo, &Process)) {
    Result.Outcome = TProcessOutcome::poStartFailed;
    Result.ErrorText = win32::ErrorMessage(::GetLastError());
    return Result;
  }
  const TUniqueHandle ProcessHandle(Process.hProcess);
  const TUniqueHandle Thread(Process.hThread);
  Result.Pid = int(Process.dwProcessId);

  TUniqueHandle Job;
  if (!AOptions.Detach) {
    Job.Reset(::CreateJobObjectW(nullptr, nullptr));
    if (Job && !::AssignProcessToJobObject(Job.Get(), ProcessHandle.Get())) Job.Reset();  // then the child alone
  }
  TChildGuard Guard(ProcessHandle.Get(), Job.Get());
  ::ResumeThread(Thread.Get());
  if (ErrReader) ErrReader->CloseWriteEnd();
  if (OutReader) OutReader->CloseWriteEnd();
  OutFile.Reset();

  if (AOptions.Detach) {
    Guard.Dismiss();
    Result.Outcome = TProcessOutcome::poStarted;
    return Result;
  }

  const bool Limited = AOptions.TimeLimitMs >= 0;
  const auto Deadline =
      TSteadyClock::now() + std::chrono::milliseconds(std::max<std::int64_t>(AOptions.TimeLimitMs, 0));
  bool TimedOut = false;
  for (TPipeReader* Reader : {ErrReader.get(), OutReader.get()})
    if (Reader) Reader->Pump();
  for (;;) {
    HANDLE Handles[3] = {ProcessHandle.Get()};
    DWORD Count = 1;
    for (TPipeReader* Reader : {ErrReader.get(), OutReader.get()})
      if (Reader && Reader->Pending()) Handles[Count++] = Reader->Event();
    DWORD Wait = INFINITE;
    if (Limited) {
      const auto Left = std::chrono::duration_cast<std::chrono::milliseconds>(Deadline - TSteadyClock::now()).count();
      Wait = DWORD(std::clamp<long long>(Left, 0, 60000));
    }
    const DWORD Which = ::WaitForMultipleObjects(Count, Handles, FALSE, Wait);
    if (Which == WAIT_OBJECT_0) break;
    if (Which > WAIT_OBJECT_0 && Which < WAIT_OBJECT_0 + Count) {
      for (TPipeReader* Reader : {ErrReader.get(), OutReader.get()})
        if (Reader) Reader->Pump();
      continue;
    }
    if (Which == WAIT_TIMEOUT) {
      if (Limited && TSteadyClock::now() >= Deadline) {
        // A program without a window or console has no polite request to heed: it and
        // everything it started end at once.
        TimedOut = true;
        if (AOptions.LeaveRunningAtLimit) {
          Result.StillRunning = true;  // closing its job without a limit on it leaves it running
          break;
        }
        if (Job) ::TerminateJobObject(Job.Get(), STILL_ACTIVE);
        ::TerminateProcess(ProcessHandle.Get(), STILL_ACTIVE);
        ::WaitForSingleObject(ProcessHandle.Get(), INFINITE);
        break;
      }
      continue;
    }
    win32::ThrowLastError("WaitForMultipleObjects");
  }
  Guard.Dismiss();
  for (TPipeReader* Reader : {ErrReader.get(), OutReader.get()})
    if (Reader) Reader->Abandon();

  DWORD Code = 0;
  ::GetExitCodeProcess(ProcessHandle.Get(), &Code);
  if (TimedOut) {
    Result.Outcome = TProcessOutcome::poTimedOut;
  } else {
    Result.Outcome = TProcessOutcome::poExited;
    Result.ExitCode = int(Code);
  }
  return Result;
}

}  // namespace korvel
