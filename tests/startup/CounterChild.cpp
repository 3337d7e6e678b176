// Takes COUNT values of counter KEY from the shared settings of DATA_FOLDER
// and prints one per line: one workstation of the concurrency test.
#include "platform/os/ProgramFolders.h"
#include "startup/Settings.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() != 4)
        return 2;
    os::ProgramFolders f;
    f.dataInUse = a[1];
    f.localData = a[1];
    Settings settings(f);
    const int count = a[3].toInt();
    for (int i = 0; i < count; ++i)
        std::printf("%s\n", settings.takeCounter(a[2]).toUtf8().constData());
    return 0;
}
