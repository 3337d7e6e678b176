#pragma once
// Keystrokes into the registry's street box as a clerk types them, for the
// benches that time a filter keystroke to the repainted grid.
#include <QApplication>
#include <QKeyEvent>
#include <QString>
#include <benchmark/benchmark.h>

namespace bench {

// A key pressed and let go in `into`, as the keyboard delivers it.
inline void pressKey(QWidget* into, int key, const QString& text)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(into, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(into, &release);
}

// "E" then Backspace in turn after "strada mar", one per iteration, each
// followed by `paint`; the list's count goes to the counter "rows". `w` has
// the open registry window (`registry`) and `key(key, text)` into its street box.
template <class Station, class Paint>
void alternateStreetKeystroke(benchmark::State& s, Station& w, Paint paint)
{
    w.registry->openList();
    for (QChar c : QStringLiteral("strada mar"))
        w.key(0, QString(c));
    bool add = true;
    for (auto _ : s) {
        if (add)
            w.key(Qt::Key_E, QStringLiteral("e"));
        else
            w.key(Qt::Key_Backspace, QString());
        add = !add;
        paint();
    }
    s.counters["rows"] = w.registry->requestCount();
}

} // namespace bench
