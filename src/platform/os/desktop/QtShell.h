#pragma once
#include "platform/os/ShellPort.h"

namespace os {

// The desktop's own handlers: xdg-open for documents, a detached process for programs.
class QtShell : public ShellPort {
public:
    bool openDocument(const QString& path) override;
    bool startProgram(const QString& program, const QStringList& arguments, const QString& workingFolder) override;
    bool runProgram(const QString& program, const QStringList& arguments, const QString& workingFolder,
                    std::function<void(bool succeeded)> finished) override;
    bool isRunning(const QString& title) override;
};

} // namespace os
