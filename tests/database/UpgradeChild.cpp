// Runs the schema upgrade on the data folder of a program folder and dies on
// the spot (no unwinding, no destructors) after operation N, as a workstation
// that loses power would.
#include "database/SchemaUpgrade.h"
#include "platform/os/SystemClock.h"
#include "startup/Program.h"

#include <QCoreApplication>
#include <unistd.h>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3)
        return 2;
    const int stopAfter = args[2].toInt();
    os::SystemClock clock;
    Ports ports;
    ports.clock = &clock;
    Program program(os::ProgramFolders::forExecutableFolder(args[1]), ports);
    upgradeSchema(program, [stopAfter](int done) {
        if (done == stopAfter)
            _exit(3);
    });
    return 0;
}
