#pragma once
// Brings a data folder of an older layout up to the current one.
#include <QString>
#include <functional>

class Program;

// The program version the stored "VER3" is compared with.
constexpr double kProgramVersion = 3.0021;

// The whole upgrade: version and template refresh, the probes, the steps.
void upgradeSchema(Program& program);

// The same, calling `afterOperation` with a running count after each
// statement or file operation that completes; tests stop the upgrade there
// by throwing to show that every partial state is readable and resumable.
void upgradeSchema(Program& program, const std::function<void(int done)>& afterOperation);
