// RaDezuv: the updater that PRM2 writes out and starts at every start-up.
#include "platform/os/desktop/QtWeb.h"
#include "platform/os/ErrorReport.h"
#include "platform/os/desktop/SingleInstance.h"
#include "platform/os/RomanianTexts.h"
#include "platform/widgets/AccessibleNames.h"
#include "platform/widgets/OfficeHints.h"
#include "shared/MessageDialog.h"
#include "updater/UpdaterWindow.h"

#include <QApplication>
#include <QLocale>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    const QString title = QStringLiteral("Actualizare");

    os::SingleInstance guard(title);
    if (guard.activateRunning())
        return 0;
    // The title is taken only after the search, so a starting instance never finds itself.
    // Only the name: a display name would be appended to every window's caption.
    QApplication::setApplicationName(title);
    QLocale::setDefault(QLocale::c());
    widgets::useOfficeHints(app);
    widgets::nameControlsWhenShown(app);
    app.installTranslator(new os::RomanianTranslator(&app));
    // Another one that started meanwhile answers now; a socket that cannot be
    // made at all must not keep the updater from running.
    if (!guard.listen() && guard.activateRunning())
        return 0;

    os::QtWeb web;
    MessageDialog messages(MessageDialog::TextStyle::RichText);
    UpdaterWindow updater(web, messages);
    QObject::connect(&guard, &os::SingleInstance::activationRequested, &updater,
                     os::guarded(messages, &updater, &UpdaterWindow::bringForward));
    // exit, not quit: it also ends a download's or a dialog's own event loop.
    QObject::connect(&updater, &UpdaterWindow::ended, &app, os::guarded(messages, [] { QCoreApplication::exit(0); }));
    return app.exec();
}
