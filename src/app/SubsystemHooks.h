#pragma once
#include "app/StartupHooks.h"

class Program;

// Connects every start-up step to the subsystem that does it.
StartupHooks subsystemHooks(Program& program);
