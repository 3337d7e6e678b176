/*
 * Compares the day number kept in the shared settings with today's and, when they differ, records
 * today before compacting the table files one after another.
 */
#include "database/DailyPacking.h"

#include "database/Schema.h"
#include "platform/os/ClockPort.h"
#include "startup/Program.h"

#include <cmath>

void packDataFolderOncePerDay(Program& program, const std::function<void(int)>& progress)
{
    const Settings& settings = program.settings();
    const qint64 today = os::dayNumber(program.clock().today());
    const double last = std::trunc(settings.readSettingNumber(QStringLiteral("CONST"), QStringLiteral("LASTPACK")));
    // Only an equal day skips the work: a stored day later than today, as after a clock set back,
    // also leads to packing.
    if (qint64(last) == today)
        return;
    // Written first, so a workstation starting meanwhile does not pack too.
    settings.writeSettingNumber(QStringLiteral("CONST"), QStringLiteral("LASTPACK"), double(today));
    int done = 0;
    for (const QString& name : tableNames()) {
        packTable(tableFile(program, name));
        if (progress)
            progress(++done);
    }
}
