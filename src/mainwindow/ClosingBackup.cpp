/*
 * Tests whether a file can be written by opening it, appending if it exists so nothing is
 * truncated.
 */
#include "mainwindow/ClosingBackup.h"

#include <QFile>

namespace closing {

bool canWrite(const QString& target)
{
    QFile f(target);
    if (f.exists())
        return f.open(QIODevice::WriteOnly | QIODevice::Append);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.close();
    f.remove();
    return true;
}

} // namespace closing
