#include "config/config_manager.h"
#include "service/program_entry.h"

const korvel::TConfigVariant korvel::KProgramConfigVariant = korvel::TConfigVariant::cvServis;

// Without a switch the usage is printed instead of the control panel.
int main(int argc, char** argv) { return korvel::RunKorvelServis(argc, argv); }
