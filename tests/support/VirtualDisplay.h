#pragma once
// A private X server (Xvfb) for end-to-end tests that drive the real program
// with keystrokes through xdotool, as a clerk's keyboard would.
#include <QProcess>
#include <QProcessEnvironment>
#include <QSize>
#include <QString>

class VirtualDisplay {
public:
    VirtualDisplay();
    ~VirtualDisplay();

    // False when Xvfb or xdotool is not installed or the server did not come up.
    bool isRunning() const { return running_; }
    // Starts a plain window manager (openbox) on the display, as a clerk's
    // desktop has one: it gives the keyboard to each window that is mapped
    // and asks for it. False when none is installed.
    bool startWindowManager();
    QString display() const { return display_; }

    // `base` with DISPLAY set and the xcb platform chosen.
    QProcessEnvironment environment(QProcessEnvironment base) const;

    // The id of the first visible window whose title matches `pattern`
    // (a regular expression), waiting up to `timeoutMs`; empty when none came.
    QString waitForWindow(const QString& pattern, int timeoutMs = 20000) const;
    bool waitForWindowGone(const QString& pattern, int timeoutMs = 20000) const;
    // Focuses the window and types text / presses keys (xdotool key names).
    void focus(const QString& window) const;
    void type(const QString& text) const;
    void key(const QString& keys) const;
    // Types the user's name into PRM2's login strip on `window` and Enter
    // twice: the users of the tests have no password.
    void logIn(const QString& window, const QString& name) const;
    // A click at (x, y) of the window: the left button, or 3 for the right one.
    void click(const QString& window, int x, int y, int button = 1) const;
    // The size of the window's inside; empty when it is not there.
    QSize size(const QString& window) const;
    // The window that has the keyboard; its id as `waitForWindow` gives it.
    QString focusedWindow() const;
    // The caption the window system shows for the window (_NET_WM_NAME).
    QString caption(const QString& window) const;
    // The text on the display's clipboard (helper clipboard_text of the build).
    QString clipboardText() const;

private:
    QString xdotool(const QStringList& args) const;
    QProcess server_;
    QProcess windowManager_;
    QString display_;
    bool running_ = false;
};
