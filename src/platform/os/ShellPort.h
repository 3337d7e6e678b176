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
};

} // namespace os
