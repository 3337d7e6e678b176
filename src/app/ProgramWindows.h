#pragma once
#include "app/WindowSlots.h"

#include <memory>
#include <vector>

class Program;
class ProgressWindow;
class QObject;
namespace admin { class TownHall; }

// Creates every window of the run once, in the fixed order, and names them to
// the Program (its window lookup and its progress port); they live until this
// object goes. The windows that show or edit the town hall's data get
// `townHall`, which outlives them.
class ProgramWindows {
public:
    ProgramWindows(Program& program, admin::TownHall& townHall);
    ~ProgramWindows();
    ProgramWindows(const ProgramWindows&) = delete;
    ProgramWindows& operator=(const ProgramWindows&) = delete;

private:
    template <class T> T* keep(std::unique_ptr<T> window);
    Program& program_;
    WindowSlots windows_;
    std::vector<std::unique_ptr<QObject>> owned_;   // in creation order; destroyed in reverse
    std::vector<std::shared_ptr<void>> plain_;      // windows that are not QObjects
};
