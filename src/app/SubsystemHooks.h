#pragma once
#include "app/StartupHooks.h"

class Program;
namespace admin { class TownHall; }

// Connects every start-up step to the subsystem that does it.
StartupHooks subsystemHooks(Program& program, admin::TownHall& townHall);
