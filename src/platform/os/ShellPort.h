#pragma once
#include <QString>
#include <QStringList>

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
    // Whether a program that keeps one instance under the given title is
    // running in this user session (it is asked nothing, and is not raised).
    // A shell that cannot tell (a script's) answers no.
    virtual bool isRunning(const QString& /*title*/) { return false; }
};

} // namespace os
