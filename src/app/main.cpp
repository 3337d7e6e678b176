// PRM2: the records program of the urbanism office.
#include "admin/TownHall.h"
#include "platform/os/ErrorReport.h"
#include "platform/os/ProgramFolders.h"
#include "platform/os/desktop/SingleInstance.h"
#include "platform/os/RomanianTexts.h"
#include "platform/widgets/AccessibleNames.h"
#include "platform/widgets/OfficeHints.h"
#include "app/DesktopPorts.h"
#include "app/PrmApplication.h"
#include "app/ProgramWindows.h"
#include "app/StartupSequence.h"
#include "app/SubsystemHooks.h"
#include "app/SplashWindow.h"

#include <cstdio>
#include <sys/stat.h>

int main(int argc, char** argv)
{
    PrmApplication app(argc, argv);

    // Before any window or file: a second launch only wakes the first one.
    os::SingleInstance instance(StartupSequence::kTitle);
    if (instance.activateRunning())
        return 0;
    if (!instance.listen() && instance.activateRunning())
        return 0;

    // Only the name: a display name would be appended to every window title.
    QApplication::setApplicationName(StartupSequence::kTitle);
    widgets::useOfficeHints(app);
    widgets::nameControlsWhenShown(app);
    app.installTranslator(new os::RomanianTranslator(&app));

    DesktopPorts desktop;
    if (!desktop.clock.refusal().isEmpty())
        std::fprintf(stderr, "%s Se foloseste data calculatorului.\n", qPrintable(desktop.clock.refusal()));
    app.setErrorReport(&desktop.messages);
    QObject::connect(&instance, &os::SingleInstance::activationRequested, &app,
                     os::guarded(desktop.messages, &os::raiseApplicationWindow));

    QStringList arguments = app.arguments().mid(1);
    Program program(os::ProgramFolders::forRun(QCoreApplication::applicationDirPath(), arguments), desktop.ports());
    // The package's folder is shared by the clerks of the machine (group
    // "permitra"): what one writes, the others of the group can change.
    if (program.folders().packaged)
        ::umask(S_IRWXO);
    admin::TownHall townHall(program);
    SplashWindow splash(program, subsystemHooks(program, townHall), arguments);
    ProgramWindows windows(program, townHall);
    QObject::connect(&splash, &SplashWindow::sequenceFinished, &app, &QCoreApplication::exit);
    QObject::connect(&splash, &QDialog::rejected, &app, &QCoreApplication::quit);
    splash.show();
    return app.exec();
}
