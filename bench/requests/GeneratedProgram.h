#pragma once
// A run of the program on a generated data folder of `requests` requests,
// "today" fixed, for the benches that measure what a clerk waits for. A
// bench that only reads may keep its folder under PRM_BENCH_DATA (the
// layout the screen bench keeps, one folder per size, made once): a folder
// of a million requests takes longer to make than to measure.
#include "dbengine/RequestData.h"
#include "platform/os/ClockPort.h"
#include "platform/os/ProgramFolders.h"
#include "startup/Program.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

namespace bench {

struct GeneratedProgram {
    struct FixedClock : os::ClockPort {
        QDate day;
        QDate today() const override { return day; }
        QDateTime now() const override { return QDateTime(day, QTime(10, 0)); }
    };

    enum class Keep { No, UnderBenchData };

    GeneratedProgram(int requests, const QDate& today, Keep keep = Keep::No)
    {
        clock.day = today;
        const QString kept = qEnvironmentVariable("PRM_BENCH_DATA");
        const QString folder = keep == Keep::UnderBenchData && !kept.isEmpty()
            ? kept + QStringLiteral("/requests-%1").arg(requests)
            : root.path();
        const QString data = folder + QStringLiteral("/prog/Data");
        const QString done = folder + QStringLiteral("/generated");
        if (folder == root.path() || !QFile::exists(done)) {
            if (folder != root.path())
                QDir(folder).removeRecursively();
            QDir().mkpath(data);
            generate(data, folder + QStringLiteral("/same.sqlite"), requests);
            QFile(done).open(QIODevice::WriteOnly);
        }
        os::ProgramFolders f;
        f.programFolder = folder + QStringLiteral("/prog");
        f.dataInUse = f.localData = data;
        f.windowsFolder = root.path() + QStringLiteral("/config");
        Ports ports;
        ports.clock = &clock;
        program = std::make_unique<Program>(f, ports);
    }

    QTemporaryDir root;
    FixedClock clock;
    std::unique_ptr<Program> program;
};

} // namespace bench
