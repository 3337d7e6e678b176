// Another process that holds names, as another workstation's program would:
// takes an os::NameClaim on every path of its arguments, says "held" on its
// output and keeps them until its input is closed. Exit code 1 when a name
// could not be taken.
#include "platform/os/NameClaim.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>
#include <vector>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::vector<os::NameClaim> claims;
    for (const QString& path : app.arguments().mid(1)) {
        claims.push_back(os::NameClaim::take(path));
        if (!claims.back().isHeld()) {
            std::fprintf(stdout, "refused %s\n", qPrintable(path));
            return 1;
        }
    }
    std::fputs("held\n", stdout);
    std::fflush(stdout);
    char block[256];
    while (std::fread(block, 1, sizeof block, stdin) > 0) {
    }
    return 0;
}
