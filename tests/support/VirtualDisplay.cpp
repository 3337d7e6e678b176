/*
 * Starts a private X server and drives programs on it through short-lived helper processes. The
 * constructor brings the server up and sets the display name that the other methods pass on in
 * DISPLAY, so isRunning has to be checked first. Keystrokes go to whichever window has the focus,
 * so a test waits for a window, focuses it and then types. The destructor stops the window manager
 * and the server.
 */
#include "support/VirtualDisplay.h"

#include <QElapsedTimer>
#include <QStandardPaths>
#include <QThread>

// Each early return leaves running_ false and display_ empty, so a missing tool shows up through
// isRunning and not as an error.
VirtualDisplay::VirtualDisplay()
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        return;
    // Xvfb picks a free display number itself and writes it to its standard
    // output, so parallel tests never race for one.
    server_.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                         QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    if (!server_.waitForStarted(5000))
        return;
    QByteArray out;
    QElapsedTimer t;
    t.start();
    // The number may arrive in pieces, and the newline marks its end. The loop also stops after 20
    // seconds or when the server exits.
    while (!out.contains('\n') && t.elapsed() < 20000 && server_.state() == QProcess::Running) {
        server_.waitForReadyRead(200);
        out += server_.readAllStandardOutput();
    }
    bool ok = false;
    // No output, as from a server that died at once, fails the conversion.
    const int n = out.trimmed().toInt(&ok);
    if (!ok)
        return;
    display_ = QStringLiteral(":%1").arg(n);
    running_ = true;
}

bool VirtualDisplay::startWindowManager()
{
    const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
    if (!running_ || openbox.isEmpty())
        return false;
    windowManager_.setProcessEnvironment(environment(QProcessEnvironment::systemEnvironment()));
    windowManager_.start(openbox, {QStringLiteral("--sm-disable")});
    if (!windowManager_.waitForStarted(5000))
        return false;
    QThread::msleep(1000);   // until it manages the screen
    // A window manager that started but quit within that second counts as a failure.
    return windowManager_.state() == QProcess::Running;
}

// The window manager is a client of the server, so it goes first. The server is asked to end
// before it is killed, which lets it remove its lock file and socket.
VirtualDisplay::~VirtualDisplay()
{
    if (windowManager_.state() != QProcess::NotRunning) {
        windowManager_.kill();
        windowManager_.waitForFinished(2000);
    }
    if (server_.state() != QProcess::NotRunning) {
        server_.terminate();
        if (!server_.waitForFinished(3000))
            server_.kill();
        server_.waitForFinished(2000);
    }
}

QProcessEnvironment VirtualDisplay::environment(QProcessEnvironment base) const
{
    base.insert(QStringLiteral("DISPLAY"), display_);
    // Replaces the offscreen platform that the test runner may have set and a child would
    // otherwise inherit.
    base.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    return base;
}

// Blocks until the command ends, for 10 seconds at most, and returns its trimmed output. A search
// without a match prints nothing, and the two wait methods rely on that empty text.
QString VirtualDisplay::xdotool(const QStringList& args) const
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display_);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("xdotool"), args);
    p.waitForFinished(10000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

QString VirtualDisplay::waitForWindow(const QString& pattern, int timeoutMs) const
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < timeoutMs) {
        const QString ids = xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), pattern});
        // The search prints one id per line; only the first is taken.
        if (!ids.isEmpty())
            return ids.section(QLatin1Char('\n'), 0, 0);
        QThread::msleep(100);
    }
    return QString();
}

// A window that has not appeared yet also counts as gone, so wait for it with waitForWindow before
// the step that closes it.
bool VirtualDisplay::waitForWindowGone(const QString& pattern, int timeoutMs) const
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < timeoutMs) {
        if (xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), pattern}).isEmpty())
            return true;
        QThread::msleep(100);
    }
    return false;
}

void VirtualDisplay::focus(const QString& window) const
{
    // --sync holds the call until the focus has really changed; keys sent earlier could reach
    // another window.
    xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
    QThread::msleep(200);
}

void VirtualDisplay::type(const QString& text) const
{
    // No window is named, so the text goes to the focused one. The delay is in milliseconds
    // between keystrokes.
    xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), text});
    QThread::msleep(150);
}

void VirtualDisplay::key(const QString& keys) const
{
    xdotool({QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("50"), keys});
    QThread::msleep(250);
}

void VirtualDisplay::logIn(const QString& window, const QString& name) const
{
    focus(window);
    type(name);
    key(QStringLiteral("Return"));
    key(QStringLiteral("Return"));
}

void VirtualDisplay::click(const QString& window, int x, int y, int button) const
{
    // The move and the click share one command, and x and y count from the window's corner. The
    // click lands on whatever lies under the pointer, so the window must not be covered there.
    xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), window, QString::number(x), QString::number(y),
             QStringLiteral("click"), QString::number(button)});
    QThread::msleep(250);
}

QSize VirtualDisplay::size(const QString& window) const
{
    // "WIDTH=1090" and "HEIGHT=759" among the lines of --shell.
    QSize size;
    const QStringList lines =
        xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window}).split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        if (line.startsWith(QLatin1String("WIDTH=")))
            size.setWidth(line.mid(6).toInt());
        else if (line.startsWith(QLatin1String("HEIGHT=")))
            size.setHeight(line.mid(7).toInt());
    }
    return size;
}

QString VirtualDisplay::focusedWindow() const { return xdotool({QStringLiteral("getwindowfocus")}).trimmed(); }

QString VirtualDisplay::caption(const QString& window) const
{
    QProcess p;
    p.setProcessEnvironment(environment(QProcessEnvironment::systemEnvironment()));
    p.start(QStringLiteral("xprop"), {QStringLiteral("-id"), window, QStringLiteral("_NET_WM_NAME")});
    p.waitForFinished(10000);
    // _NET_WM_NAME(UTF8_STRING) = "Permitra 3.0"
    const QString line = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    // Takes what follows the first quote and drops the closing one; the trim above makes that
    // quote the last character. Without a quote there is no caption and the result is empty.
    const qsizetype open = line.indexOf(QLatin1Char('"'));
    return open < 0 ? QString() : line.mid(open + 1).chopped(1);
}

QString VirtualDisplay::clipboardText() const
{
    QProcess p;
    p.setProcessEnvironment(environment(QProcessEnvironment::systemEnvironment()));
    // The binary folder macro must be a string literal, as it is joined to the path at compile
    // time. The output is not trimmed, so line ends in the copied text survive.
    p.start(QStringLiteral(PRM_BUILT_BINARY_DIR "/tests/clipboard_text"), {});
    p.waitForFinished(10000);
    return QString::fromUtf8(p.readAllStandardOutput());
}
