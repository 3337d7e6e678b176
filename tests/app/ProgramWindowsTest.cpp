/*
 * Builds the program's windows in a sandbox and checks that the program's lookups and progress
 * port follow their lifetime. One helper gathers the lookups as untyped pointers, and the test
 * reads that list twice: while the windows object lives and after its scope has closed.
 */
#include "admin/TownHall.h"
#include "app/ProgramWindows.h"
#include "platform/os/ProgressPort.h"
#include "shared/ProgressWindow.h"
#include "startup/Program.h"
#include "support/Sandbox.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

std::vector<const void*> lookups(const Windows& w)
{
    return {w.aboutDialog(),        w.mainWindow(),        w.adminDialog(), w.backupDialog(),   w.templateExporter(),
            w.suggestionDialog(),   w.feeSettingsDialog(), w.feeDialog(),   w.registryWindow(), w.numberSearchDialog(),
            w.periodReportDialog(), w.historyWindow(),     w.requestForm(), w.regimePicker()};
}

} // namespace

// Every window a form can look up is there while the run's windows live, and
// nothing points at them once they are gone.
TEST(ProgramWindows, NameEveryWindowAndTheProgressPortForTheirLifetime)
{
    Sandbox box;
    Program& program = box.program();
    admin::TownHall townHall(program);
    {
        // The inner scope destroys the windows before program and townHall, which they were built
        // from, so the later checks ask a Program that is still alive.
        ProgramWindows windows(program, townHall);
        const std::vector<const void*> found = lookups(program.windows());
        for (size_t i = 0; i < found.size(); ++i)
            EXPECT_NE(found[i], nullptr) << "window lookup " << i;
        auto* progress = dynamic_cast<ProgressWindow*>(&program.progress());
        ASSERT_NE(progress, nullptr);
        EXPECT_EQ(progress->objectName(), QStringLiteral("Contor"));
    }
    for (const void* window : lookups(program.windows()))
        EXPECT_EQ(window, nullptr);
    // Compared by address: the program must be back on the port none() returns.
    EXPECT_EQ(&program.progress(), &ProgressPort::none());
}
