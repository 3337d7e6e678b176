#include "platform/widgets/OfficeHints.h"

#include <QApplication>
#include <QHelpEvent>
#include <QToolTip>
#include <QWidget>

namespace widgets {

namespace {

constexpr int kHintMs = 5000;

class HintTiming : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::ToolTip || !watched->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        // A widget that set a duration of its own, or has no hint, is left to Qt.
        if (widget->toolTip().isEmpty() || widget->toolTipDuration() >= 0)
            return false;
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), widget->toolTip(), widget, QRect(), kHintMs);
        return true;
    }
};

} // namespace

void useOfficeHints(QApplication& app)
{
    QPalette hints = QToolTip::palette();
    hints.setColor(QPalette::ToolTipBase, Qt::white);
    QToolTip::setPalette(hints);
    app.installEventFilter(new HintTiming(&app));
}

} // namespace widgets
