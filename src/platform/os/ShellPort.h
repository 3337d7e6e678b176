#pragma once
#include <QString>
#include <QStringList>

#include <functional>

namespace os {

// What the program asks of the desktop shell: open a document in its
// associated program, or start another program without waiting for it.
class ShellPort {
public:
    virtual ~ShellPort() = default;
    // Returns false when the shell could not hand the document over.
    virtual bool openDocument(const QString& path) = 0;
    // Starts `program` detached with `arguments` in `workingFolder`.
    virtual bool startProgram(const QString& program, const QStringList& arguments,
                              const QString& workingFolder) = 0;
    // Starts `program` without waiting for it and calls `finished` once, on
    // this thread, when it has ended: true when it ended normally with exit
    // code 0, false when it failed, crashed or could not be started. False,
    // and no call, when nothing was started at all: a shell that cannot wait
    // for a program (a script's) starts none.
    virtual bool runProgram(const QString& /*program*/, const QStringList& /*arguments*/,
                            const QString& /*workingFolder*/, std::function<void(bool succeeded)> /*finished*/)
    {
        return false;
    }
    // Whether a program that keeps one instance under the given title is
    // running in this user session (it is asked nothing, and is not raised).
    // A shell that cannot tell (a script's) answers no.
    virtual bool isRunning(const QString& /*title*/) { return false; }
};

} // namespace os
