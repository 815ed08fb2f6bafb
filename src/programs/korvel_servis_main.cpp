#include "config/config_manager.h"
#include "panel/panel_role.h"
#include "service/program_entry.h"

const korvel::TConfigVariant korvel::KProgramConfigVariant = korvel::TConfigVariant::cvServis;

int main(int argc, char** argv) { return korvel::RunKorvelServis(argc, argv, korvel::RunControlPanel); }
