// prm2-tool: the administrator's command line over the program's libraries.
#include "tool/ToolCommand.h"
#ifdef PRM_TOOL_DRAWS
#include <QApplication>
#else
#include "tool/ToolHandOver.h"
#endif
#include <QCoreApplication>

#include <cstring>
#include <exception>
#include <memory>
#include <new>

// Help that was asked for goes to standard output with exit code 0; help shown because of a wrong
// call goes to standard error with 2.
static int usage(bool toError)
{
    QString text = QStringLiteral("usage: prm2-tool COMMAND [ARGUMENTS]\n\ncommands:");
    for (const ToolCommand* c : ToolCommand::all())
        text += QStringLiteral("\n  %1 %2\n      %3").arg(QLatin1String(c->name), QLatin1String(c->usage),
                                                       QLatin1String(c->summary));
    if (ToolCommand::all().empty())
        text += QStringLiteral("\n  (none yet)");
    toError ? toolError(text) : toolPrint(text);
    return toError ? 2 : 0;
}

// The application the command needs: the widgets' one, on a screen of its
// own that shows nothing, only for a command that draws.
static std::unique_ptr<QCoreApplication> application(int& argc, char** argv)
{
#ifdef PRM_TOOL_DRAWS
    for (const ToolCommand* c : ToolCommand::all())
        if (argc > 1 && c->draws && std::strcmp(argv[1], c->name) == 0) {
            // Has to be set before the QApplication is constructed, because Qt chooses its
            // platform plugin there.
            qputenv("QT_QPA_PLATFORM", "offscreen");
            return std::make_unique<QApplication>(argc, argv);
        }
#endif
    return std::make_unique<QCoreApplication>(argc, argv);
}

int main(int argc, char** argv)
{
#ifndef PRM_TOOL_DRAWS
    // Done before a Qt application exists, while argv is still as the shell gave it. If the
    // hand-over returns, the run continues below, and an unknown name ends in the message at the
    // bottom.
    if (!toolCarries(argc, argv))
        toolHandOver(argv);
#endif
    const std::unique_ptr<QCoreApplication> app = application(argc, argv);
    QStringList args = app->arguments().mid(1);
    if (args.isEmpty())
        return usage(true);
    const QString name = args.takeFirst();
    if (name == QLatin1String("--help") || name == QLatin1String("-h") || name == QLatin1String("help"))
        return usage(false);
    for (const ToolCommand* c : ToolCommand::all()) {
        if (name != QLatin1String(c->name))
            continue;
        // bad_alloc derives from std::exception, so its handler has to stand first or its own
        // message would never be shown.
        try {
            return c->run(args);
        } catch (const std::bad_alloc&) {
            toolError(QStringLiteral("Memorie insuficienta pentru operatia ceruta. Operatia a fost oprita."));
        } catch (const std::exception& e) {
            toolError(QString::fromUtf8(e.what()));
        }
        // Reached only after a caught exception, since the try block returns the command's own
        // exit code.
        return 1;
    }
    // The message comes first, then the usage text, both on standard error, and the exit code is
    // 2.
    toolError(QStringLiteral("prm2-tool: unknown command '%1'").arg(name));
    return usage(true);
}
