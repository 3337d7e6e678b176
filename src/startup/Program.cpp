#include "startup/Program.h"

Program::Program(const os::ProgramFolders& folders, const Ports& ports)
    : folders_(folders), settings_(folders_), ports_(ports), engine_(std::make_unique<db::Engine>())
{
}
