// Copies an attachment as the registry does, for the tests that need a
// small disk: attachment_copy_child SOURCE SCANS NAME prints the reason of a
// failure, or nothing.
#include "registry/AttachmentFiles.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 4)
        return 2;
    const QString reason = registry::CopyAttachment(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]),
                                                    QString::fromLocal8Bit(argv[3]));
    std::printf("reason=%s\n", reason.toUtf8().constData());
    return reason.isEmpty() ? 0 : 1;
}
