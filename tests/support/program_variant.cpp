#include "config/config_manager.h"

// Test programs stand in for KorvelServis; the manager variant is tested through explicit managers.
const korvel::TConfigVariant korvel::KProgramConfigVariant = korvel::TConfigVariant::cvServis;
