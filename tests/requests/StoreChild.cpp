// A workstation that writes requests, for the process tests of the store:
//   requests_store_child add DATA          adds request 3
//   requests_store_child change DATA       changes request 1
//   requests_store_child remove DATA       deletes request 2
//   requests_store_child add-many DATA N   adds N requests
//   requests_store_child add-change DATA N adds N requests, each changed once added
// The data folder works as the local one (its PRM2.ini holds the scans
// folder). A postgresql:// address as the last argument puts the folder's
// tables on that server. Exit code 0 when the operation was written;
// messages go to stderr.
#include "platform/dbengine/Query.h"
#include "platform/os/SystemClock.h"
#include "requests/RequestStore.h"
#include "startup/Program.h"
#include "StoreFixture.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QString server;
    if (argc > 3 && db::Engine::isServerAddress(QString::fromLocal8Bit(argv[argc - 1])))
        server = QString::fromLocal8Bit(argv[--argc]);
    if (argc < 3)
        return 2;
    const QString op = QString::fromLocal8Bit(argv[1]);
    os::ProgramFolders folders;
    folders.dataInUse = folders.localData = QFileInfo(QString::fromLocal8Bit(argv[2])).absoluteFilePath();
    folders.programFolder = QFileInfo(folders.dataInUse).absolutePath();
    folders.windowsFolder = folders.programFolder + QStringLiteral("/config");
    os::SystemClock clock;
    Ports ports;
    ports.clock = &clock;
    Program program(folders, ports);
    program.currentUser = QStringLiteral("ELENA");
    requests::RequestStore store(program);
    try {
        if (!server.isEmpty())
            program.engine().connectServer(server, folders.dataInUse);
        if (op == QLatin1String("add")) {
            store.add(storefixture::request(3), storefixture::officials());
        } else if (op == QLatin1String("change")) {
            requests::Request r = *store.load(1);
            storefixture::edit(r);
            if (!store.change(r, storefixture::officials()).done())
                return 3;
        } else if (op == QLatin1String("remove")) {
            const QString scans =
                program.settings().readLocalSetting(QStringLiteral("CONST"), QStringLiteral("CALESCANARI"));
            if (!store.remove(2, scans).done())
                return 3;
        } else if (op == QLatin1String("add-many") && argc == 4) {
            const int n = QString::fromLocal8Bit(argv[3]).toInt();
            for (int i = 0; i < n; ++i)
                store.add(storefixture::request(100 + i), storefixture::officials());
        } else if (op == QLatin1String("add-change") && argc == 4) {
            const int n = QString::fromLocal8Bit(argv[3]).toInt();
            for (int i = 0; i < n; ++i) {
                requests::Request r = *store.load(store.add(storefixture::request(100 + i), storefixture::officials()));
                storefixture::edit(r);
                if (!store.change(r, storefixture::officials()).done())
                    return 3;
            }
        } else {
            return 2;
        }
    } catch (const os::Failure& e) {
        std::fprintf(stderr, "%s\n", e.message().toLocal8Bit().constData());
        return 1;
    }
    return 0;
}
