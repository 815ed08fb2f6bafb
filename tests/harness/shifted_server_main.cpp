// korvel_shifted_server: starts one test server whose clock runs ASECONDS apart, writes its
// process id and data folder to INFO_FILE and waits to be killed. The harness test kills it to
// see that the server does not outlive a test program that ends without cleaning up.
//
//   korvel_shifted_server SECONDS INFO_FILE

#include "support/test_servers.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include <unistd.h>

int main(int AArgc, char** AArgv) {
  if (AArgc != 3) {
    std::fprintf(stderr, "usage: korvel_shifted_server SECONDS INFO_FILE\n");
    return 2;
  }
  try {
    using namespace korvel::test;
    TTestServer Server("Shifted", TestPassword(), TDurability::duRelaxed, std::chrono::seconds(std::stoi(AArgv[1])));
    const std::string Info = AArgv[2];
    {
      std::ofstream Out(Info + ".tmp", std::ios::trunc);
      Out << Server.Pid() << "\n" << Server.DataDir() << "\n";
      if (!Out.flush()) throw std::runtime_error("cannot write " + Info);
    }
    // Whole or not at all: the test reads the file as soon as it appears.
    std::filesystem::rename(Info + ".tmp", Info);
    for (;;) pause();
  } catch (const std::exception& AError) {
    std::fprintf(stderr, "korvel_shifted_server: %s\n", AError.what());
    return 1;
  }
}
