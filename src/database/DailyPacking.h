#pragma once
#include <functional>

class Program;

// At the first start of a calendar day on a data folder (by "LASTPACK" of
// the shared settings, written before packing starts): packs the five tables
// in order, calling `progress` with 1..5 after each. Otherwise does nothing.
void packDataFolderOncePerDay(Program& program, const std::function<void(int)>& progress);
