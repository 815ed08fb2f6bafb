// korvel_sandbox: starts the Local and Merkez test servers with the schema (and, if asked,
// sample data), tells where they listen and keeps them until SIGINT or SIGTERM.
//
//   korvel_sandbox [--products N] [--sales M] [--fill split|local|merkez|both] [--env-file PATH]
//                  [--durable]
//
// --fill split (the default) puts the products on Merkez and the sales on Local, as a shop
// has them before its first sync; local, merkez and both put the products and the sales there.
// --durable starts the servers with the server's own durability settings, for benchmarks.

#include "support/sample_data.h"
#include "support/test_servers.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>

#include <sys/stat.h>

namespace {

using namespace korvel::test;

struct TOptions {
  int Products = 0;
  int Sales = 0;
  std::string Fill = "split";
  std::string EnvFile;
  bool Durable = false;
};

[[noreturn]] void Usage(const std::string& AProblem) {
  if (!AProblem.empty()) std::cerr << "korvel_sandbox: " << AProblem << "\n";
  (AProblem.empty() ? std::cout : std::cerr)
      << "usage: korvel_sandbox [--products N] [--sales M] "
         "[--fill split|local|merkez|both] [--env-file PATH] [--durable]\n";
  std::exit(AProblem.empty() ? 0 : 2);
}

int Count(const std::string& AOption, const char* AValue) {
  try {
    std::size_t Used = 0;
    int Value = std::stoi(AValue, &Used);
    if (Used == std::string(AValue).size() && Value >= 0) return Value;
  } catch (const std::exception&) {
  }
  Usage(AOption + " needs a count, not \"" + AValue + "\"");
}

TOptions ParseOptions(int AArgc, char** AArgv) {
  TOptions Options;
  for (int I = 1; I < AArgc; ++I) {
    const std::string Option = AArgv[I];
    if (Option == "--help" || Option == "-h") Usage("");
    if (Option == "--durable") {
      Options.Durable = true;
      continue;
    }
    if (I + 1 >= AArgc) Usage(Option + " needs a value");
    const char* Value = AArgv[++I];
    if (Option == "--products")
      Options.Products = Count(Option, Value);
    else if (Option == "--sales")
      Options.Sales = Count(Option, Value);
    else if (Option == "--fill")
      Options.Fill = Value;
    else if (Option == "--env-file")
      Options.EnvFile = Value;
    else
      Usage("unknown option " + Option);
  }
  if (Options.Fill != "split" && Options.Fill != "local" && Options.Fill != "merkez" &&
      Options.Fill != "both")
    Usage("--fill takes split, local, merkez or both");
  return Options;
}

void Fill(const TOptions& AOptions) {
  TTestServer& Local = LocalServer();
  TTestServer& Merkez = MerkezServer();
  int LocalProducts = AOptions.Products, LocalSales = AOptions.Sales;
  int MerkezProducts = AOptions.Products, MerkezSales = AOptions.Sales;
  if (AOptions.Fill == "split") LocalProducts = MerkezSales = 0;
  if (AOptions.Fill == "local") MerkezProducts = MerkezSales = 0;
  if (AOptions.Fill == "merkez") LocalProducts = LocalSales = 0;
  // Each server is filled over its own connection, both at once.
  std::exception_ptr MerkezError;
  std::thread MerkezFill([&] {
    try {
      FillSampleData(Merkez, MerkezProducts, MerkezSales);
    } catch (...) {
      MerkezError = std::current_exception();
    }
  });
  try {
    FillSampleData(Local, LocalProducts, LocalSales, AOptions.Products);
  } catch (...) {
    MerkezFill.join();
    throw;
  }
  MerkezFill.join();
  if (MerkezError) std::rethrow_exception(MerkezError);
}

// Written whole under a temporary name and renamed, so a script that waits for the file never
// reads half of it. It holds the password: owner only.
void WriteEnvFile(const std::string& APath) {
  const std::string Temporary = APath + ".tmp";
  {
    std::ofstream Out(Temporary, std::ios::trunc);
    if (!Out) throw std::runtime_error("cannot write " + Temporary);
    std::filesystem::permissions(Temporary, std::filesystem::perms::owner_read |
                                                std::filesystem::perms::owner_write);
    Out << "LOCAL_PORT=" << LocalServer().Port() << "\n"
        << "MERKEZ_PORT=" << MerkezServer().Port() << "\n"
        << "LOCAL_PID=" << LocalServer().Pid() << "\n"
        << "MERKEZ_PID=" << MerkezServer().Pid() << "\n"
        << "DB_PASSWORD=" << TestPassword() << "\n"
        << "LOCAL_DATADIR=" << LocalServer().DataDir() << "\n"
        << "MERKEZ_DATADIR=" << MerkezServer().DataDir() << "\n";
    if (!Out.flush()) throw std::runtime_error("cannot write " + Temporary);
  }
  std::filesystem::rename(Temporary, APath);
}

}  // namespace

int main(int AArgc, char** AArgv) {
  const TOptions Options = ParseOptions(AArgc, AArgv);
  // The stop signals are taken with sigwait, so they are blocked before anything starts; a
  // shell that starts us in the background may have them ignored, which would drop them.
  sigset_t StopSignals;
  sigemptyset(&StopSignals);
  sigaddset(&StopSignals, SIGINT);
  sigaddset(&StopSignals, SIGTERM);
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGTERM, SIG_DFL);
  pthread_sigmask(SIG_BLOCK, &StopSignals, nullptr);

  try {
    const auto Start = std::chrono::steady_clock::now();
    if (Options.Durable) SetTestServerDurability(TDurability::duServerDefault);
    LocalServer();
    const auto Started = std::chrono::steady_clock::now();
    Fill(Options);
    const auto Filled = std::chrono::steady_clock::now();
    if (!Options.EnvFile.empty()) WriteEnvFile(Options.EnvFile);
    using std::chrono::duration;
    std::printf(
        "korvel_sandbox: Local 127.0.0.1:%d, Merkez 127.0.0.1:%d, started in %.1f s, "
        "%d products and %d sales filled in %.1f s%s%s; stop with Ctrl+C\n",
        LocalServer().Port(), MerkezServer().Port(), duration<double>(Started - Start).count(),
        Options.Products, Options.Sales, duration<double>(Filled - Started).count(),
        Options.EnvFile.empty() ? "" : ", settings in ", Options.EnvFile.c_str());
    std::fflush(stdout);
  } catch (const std::exception& AError) {
    std::fprintf(stderr, "korvel_sandbox: %s\n", AError.what());
    return 1;
  }

  int Signal = 0;
  sigwait(&StopSignals, &Signal);
  LocalServer().Stop();
  MerkezServer().Stop();
  if (!Options.EnvFile.empty()) std::filesystem::remove(Options.EnvFile);
  std::printf("korvel_sandbox: servers stopped\n");
  return 0;
}
