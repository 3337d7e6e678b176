#pragma once
// A run of the program on a generated data folder of `requests` requests,
// "today" fixed, for the benches that measure what a clerk waits for.
#include "dbengine/RequestData.h"
#include "platform/os/ClockPort.h"
#include "platform/os/ProgramFolders.h"
#include "startup/Program.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QTemporaryDir>
#include <memory>

namespace bench {

struct GeneratedProgram {
    struct FixedClock : os::ClockPort {
        QDate day;
        QDate today() const override { return day; }
        QDateTime now() const override { return QDateTime(day, QTime(10, 0)); }
    };

    GeneratedProgram(int requests, const QDate& today)
    {
        clock.day = today;
        const QString data = root.path() + QStringLiteral("/prog/Data");
        QDir().mkpath(data);
        generate(data, root.path() + QStringLiteral("/same.sqlite"), requests);
        os::ProgramFolders f;
        f.programFolder = root.path() + QStringLiteral("/prog");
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
