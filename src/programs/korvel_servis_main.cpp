#include "config/config_manager.h"
#include "panel/panel_role.h"
#include "service/program_entry.h"

int main(int argc, char** argv) {
  korvel::UseConfigVariant(korvel::KServisVariant);
  return korvel::RunKorvelServis(argc, argv, korvel::RunControlPanel);
}
