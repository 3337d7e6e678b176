// A restore in its own process, for the test that kills it part-way:
//   backup_restore_child PROGRAM_FOLDER DATA_FOLDER ARCHIVE [HOLD_AT_STEP]
// Prints "entry N" as it extracts and "step N" between the steps of the
// exchange, pausing after each so the test can kill it right there; at step
// HOLD_AT_STEP it waits until it is killed, however busy the machine is.
#include "backup/BackupService.h"
#include "platform/os/ProgressPort.h"
#include "platform/os/MessagePort.h"
#include "startup/Program.h"

#include <QCoreApplication>
#include <QThread>
#include <cstdio>

namespace {

class Silent : public MessagePort {
public:
    int mesaj(const QString&, const QString&, int, int) override { return msg::ResultOK; }
    void warningBalloon(const QString&, QWidget*) override {}
    void showError(const QString&) override {}
};

void say(const char* what, int n)
{
    std::printf("%s %d\n", what, n);
    std::fflush(stdout);
    QThread::msleep(40);
}

class Announce : public ProgressPort {
public:
    void begin(const QString&) override {}
    void end() override {}
    void setMaximum(int) override {}
    void setPosition(int p) override { say("entry", p); }
    void keepAlive() override {}
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4 && args.size() != 5)
        return 2;
    const int holdAt = args.size() == 5 ? args[4].toInt() : 0;
    os::ProgramFolders folders;
    folders.programFolder = args[1];
    folders.localData = folders.dataInUse = args[2];
    Silent messages;
    Ports ports;
    ports.messages = &messages;
    Program program(folders, ports);
    Announce progress;
    const auto result = backup::restoreData(program, progress, args[3], [holdAt](int step) {
        say("step", step);
        while (step == holdAt)
            QThread::sleep(1);
    });
    return result == backup::RestoreResult::Restored ? 0 : 1;
}
