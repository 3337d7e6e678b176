#include "mainwindow/ClosingBackup.h"

#include <QFile>

namespace closing {

QString backupFileName(const QString& folder, const QDate& today)
{
    const QString stem = folder + QLatin1Char('/') + today.toString(QStringLiteral("ddMMyyyy")) + QLatin1Char('_');
    for (qint64 n = 0;; ++n) {
        const QString name = stem + QString::number(n) + QStringLiteral(".pm2");
        if (!QFile::exists(name))
            return name;
    }
}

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
