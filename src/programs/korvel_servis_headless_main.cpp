#include "config/config_manager.h"
#include "service/program_entry.h"

// KorvelServis of a build without Qt: the switches and the service; without a switch the usage is
// printed instead of the control panel.
int main(int argc, char** argv) {
  korvel::UseConfigVariant(korvel::KServisVariant);
  return korvel::RunKorvelServis(argc, argv);
}
