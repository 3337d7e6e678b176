#include "support/FormTestSupport.h"

#include "database/Schema.h"
#include "platform/dbengine/Query.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTimer>
#include <QWidget>
#include <memory>

void whenModal(const std::function<void(QWidget*)>& act)
{
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [act, clock, poll] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal->isVisible()) {
            act(modal);
            *poll = nullptr;
            return;
        }
        if (clock->elapsed() > 5000) {
            *poll = nullptr;
            return;
        }
        QTimer::singleShot(10, *poll);
    };
    QTimer::singleShot(0, *poll);
}

QStringList logActions(const Program& program)
{
    QStringList actions;
    const QString file = tableFile(program, QStringLiteral("Log"));
    if (!QFileInfo::exists(file))
        return actions;
    db::Query q;
    q.sql << QStringLiteral("SELECT * FROM ") + quotedTable(file) << QStringLiteral("ORDER BY IDLOG");
    q.open();
    for (q.first(); !q.eof(); q.next())
        actions << q.fieldByName(QStringLiteral("ACTIUNE")).asString();
    return actions;
}
