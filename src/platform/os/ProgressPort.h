#pragma once
#include <QString>

// What a long backup operation tells the progress window. Services see only
// this, so they run the same under the program (ProgressWindow) and in prm2-tool
// (no window at all).
class ProgressPort {
public:
    virtual ~ProgressPort() = default;

    // Shows the window with this description (showProgress).
    virtual void begin(const QString& description) = 0;
    // Hides it again and gives the form that was active back (hideProgress).
    virtual void end() = 0;
    // The archive operations drive the bar directly: one step per entry.
    virtual void setMaximum(int maximum) = 0;
    virtual void setPosition(int position) = 0;
    // Lets pending window messages through between the steps of long work.
    virtual void keepAlive() = 0;

    // A progress that shows nothing (command line, tests of the services).
    static ProgressPort& none();
};

// Hides the progress window on every way out of a scope, so a failure never
// leaves the active form disabled behind it.
class ProgressScope {
public:
    ProgressScope(ProgressPort& progress, const QString& description) : progress_(progress)
    {
        progress_.begin(description);
    }
    ~ProgressScope() { progress_.end(); }
    ProgressScope(const ProgressScope&) = delete;
    ProgressScope& operator=(const ProgressScope&) = delete;

private:
    ProgressPort& progress_;
};
