#include "startup/Program.h"

#include "platform/os/ProgressPort.h"

Program::Program(const os::ProgramFolders& folders, const Ports& ports)
    : folders_(folders), settings_(folders_), ports_(ports), engine_(std::make_unique<db::Engine>())
{
}

ProgressPort& Program::progress() const
{
    // Form tests that need no progress window run without one.
    return ports_.progress ? *ports_.progress : ProgressPort::none();
}
