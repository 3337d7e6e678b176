/*
 * Looks the first argument up among the registered commands, and replaces the process with the
 * charts program found in the running executable's own folder.
 */
#include "tool/ToolHandOver.h"
#include "tool/ToolCommand.h"

#include <cstring>
#include <string>
#include <unistd.h>

bool toolCarries(int argc, char** argv)
{
    if (argc < 2)
        return false;
    for (const ToolCommand* c : ToolCommand::all())
        if (std::strcmp(argv[1], c->name) == 0)
            return !c->draws;
    return false;
}

void toolHandOver(char** argv)
{
    char self[4096];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return;
    // readlink adds no terminating zero, so the length comes from n.
    std::string path(self, size_t(n));
    path.erase(path.rfind('/') + 1);
    path += "prm2-tool-charts";
    ::execv(path.c_str(), argv);
}
