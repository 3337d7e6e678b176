// The general error report and the guard every slot goes through; and a scan
// of the sources that no slot of a window is connected around the guard.
#include "platform/os/ErrorReport.h"
#include "platform/os/Failure.h"
#include "support/Fakes.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <new>
#include <stdexcept>

namespace {

QString textOf(const std::function<void()>& thrower)
{
    try {
        thrower();
    } catch (...) {
        return os::currentErrorText();
    }
    return QStringLiteral("(nothing thrown)");
}

// The owner of a member slot that fails on a name it does not take.
struct Target {
    QStringList heard;
    void take(const QString& name)
    {
        heard << name;
        if (name == QLatin1String("bad"))
            throw os::Failure(QStringLiteral("Tabela \"Log\" lipseste."));
    }
};

// A call that may connect a slot: the function and its top-level arguments.
struct Call {
    QString function;
    int line = 0;
    QStringList args;

    // Whether the last argument is a slot: addAction(text) and
    // addAction(icon, text) name none, connect(sender, signal) is not written.
    bool namesSlot() const
    {
        const QString& last = args.last();
        if (function == QLatin1String("addAction") && args.size() == 2)
            return last.startsWith(u'[') || last.startsWith(u'&') || last.startsWith(QLatin1String("os::guarded("));
        if (function == QLatin1String("addAction") || function == QLatin1String("connect"))
            return args.size() >= 3;
        if (function == QLatin1String("singleShot"))
            return args.size() >= 2;
        return !last.isEmpty();
    }
};

QString withoutCommentsAndLiterals(const QString& code)
{
    QString out = code;
    enum { Code, Line, Block, Text, Char } state = Code;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QChar c = out[i];
        const QChar next = i + 1 < out.size() ? out[i + 1] : QChar();
        switch (state) {
        case Code:
            if (c == u'/' && next == u'/')
                state = Line;
            else if (c == u'/' && next == u'*')
                state = Block;
            else if (c == u'R' && next == u'"' && !(i > 0 && (out[i - 1].isLetterOrNumber() || out[i - 1] == u'_'))) {
                // A raw literal ends only at )delimiter", whatever it holds.
                const qsizetype open = out.indexOf(u'(', i + 2);
                const QString end = u')' + out.mid(i + 2, open - i - 2) + u'"';
                const qsizetype close = open < 0 ? -1 : out.indexOf(end, open);
                const qsizetype last = close < 0 ? out.size() : close + end.size();
                for (qsizetype k = i + 2; k < last - 1; ++k)
                    if (out[k] != u'\n')
                        out[k] = u' ';
                i = last - 1;
                continue;
            } else if (c == u'"')
                state = Text;
            else if (c == u'\'' && !(i > 0 && out[i - 1].isDigit())) // not a digit separator
                state = Char;
            if (state == Line || state == Block)
                out[i] = u' ';
            continue;
        case Line:
            if (c == u'\n')
                state = Code;
            break;
        case Block:
            if (c == u'*' && next == u'/') {
                out[i] = out[i + 1] = u' ';
                ++i;
                state = Code;
                continue;
            }
            break;
        case Text:
        case Char:
            if (c == u'\\') {
                out[i] = u' ';
                if (i + 1 < out.size() && out[i + 1] != u'\n')
                    out[++i] = u' ';
                continue;
            }
            if (c == (state == Text ? u'"' : u'\'')) {
                state = Code;
                continue;
            }
            break;
        }
        if (c != u'\n')
            out[i] = u' ';
    }
    return out;
}

// Every such call in `source`, with comments and the insides of literals left out.
QList<Call> connectingCalls(const QString& source)
{
    const QString code = withoutCommentsAndLiterals(source);
    static const QRegularExpression start(QStringLiteral(R"(\b(connect|addAction|singleShot|callOnTimeout)\s*\()"));
    QList<Call> calls;
    for (auto it = start.globalMatch(code); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        Call call;
        call.function = m.captured(1);
        call.line = int(code.left(m.capturedStart()).count(u'\n')) + 1;
        int depth = 1;
        qsizetype from = m.capturedEnd();
        qsizetype i = from;
        for (; i < code.size() && depth > 0; ++i) {
            const QChar c = code[i];
            if (c == u'(' || c == u'[' || c == u'{')
                ++depth;
            else if (c == u')' || c == u']' || c == u'}')
                --depth;
            else if (c == u',' && depth == 1) {
                call.args << code.mid(from, i - from).simplified();
                from = i + 1;
            }
        }
        call.args << code.mid(from, i - 1 - from).simplified();
        calls << call;
    }
    return calls;
}

// A slot is acceptable when it goes through the guard or is one of Qt's own.
bool slotIsGuarded(const QString& slot)
{
    static const QRegularExpression qtSlot(QStringLiteral(R"(^&Q\w*::\w+$)"));
    return slot.startsWith(QLatin1String("os::guarded(")) || qtSlot.match(slot).hasMatch();
}

// "line: call" of each unguarded slot in `source`.
QStringList unguardedSlots(const QString& source)
{
    QStringList found;
    for (const Call& c : connectingCalls(source)) {
        if (c.namesSlot() && !slotIsGuarded(c.args.last()))
            found << QStringLiteral("%1: %2").arg(c.line).arg(c.args.join(QStringLiteral(", ")));
    }
    return found;
}

} // namespace

TEST(ErrorReport, TextOfEachKindOfFailure)
{
    const struct {
        const char* kind;
        std::function<void()> thrower;
        QString text;
    } cases[] = {
        {"failure", [] { throw os::Failure(QStringLiteral("Tabela \"Cereri\" este folosita de alt utilizator.")); },
         QStringLiteral("Tabela \"Cereri\" este folosita de alt utilizator.")},
        {"standard", [] { throw std::runtime_error("nu merge"); }, QStringLiteral("nu merge")},
        {"memory", [] { throw std::bad_alloc(); },
         QStringLiteral("Memorie insuficienta pentru operatia ceruta. Operatia a fost oprita.")},
        {"other", [] { throw 42; }, QStringLiteral("Eroare necunoscuta.")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(textOf(c.thrower), c.text) << c.kind;
    // Outside a catch block there is nothing to rethrow, and no crash either.
    EXPECT_EQ(os::currentErrorText(), QStringLiteral("Eroare necunoscuta."));
}

TEST(ErrorReport, GuardedSlotsReportAndReturnThroughQt)
{
    FakeMessages messages;
    Target target;
    QObject sender;
    int calls = 0;
    QObject::connect(&sender, &QObject::objectNameChanged, &sender, os::guarded(messages, [&](const QString& name) {
        ++calls;
        if (name == QLatin1String("bad"))
            throw std::runtime_error("lambda");
    }));
    QObject::connect(&sender, &QObject::objectNameChanged, &sender, os::guarded(messages, &target, &Target::take));
    sender.setObjectName(QStringLiteral("good"));
    EXPECT_TRUE(messages.errors.isEmpty());
    // Both slots throw; each is reported on its own, and the emitter returns.
    sender.setObjectName(QStringLiteral("bad"));
    EXPECT_EQ(messages.errors, (QStringList{"lambda", "Tabela \"Log\" lipseste."}));
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(target.heard, (QStringList{"good", "bad"}));
    // A mutable functor keeps its state between calls.
    int seen = 0;
    auto counting = os::guarded(messages, [n = 0, &seen]() mutable { seen = ++n; });
    counting();
    counting();
    EXPECT_EQ(seen, 2);
}

TEST(ErrorReport, TheScanFindsUnguardedSlots)
{
    const struct {
        const char* code;
        int unguarded;
    } cases[] = {
        {"connect(b, &QPushButton::clicked, this, &Form::save);", 1},
        {"connect(b, &QPushButton::clicked, this, os::guarded(program_.messages(), this, &Form::save));", 0},
        {"connect(b, &QPushButton::clicked, this, &QDialog::reject);", 0},
        {"QObject::connect(a, &A::done,\n    this, [this](int r) {\n  if (r) save(\")\");\n});", 1},
        {"connect(a, &A::done, this, os::guarded(m, [this] {\n  save(\"(\", ')');\n}));", 0},
        {"menu->addAction(QStringLiteral(\"Iesire, acum\"), this, [this] { close(); });", 1},
        {"menu->addAction(QStringLiteral(\"Inchide.\"));", 0},
        {"menu->addAction(icon, QStringLiteral(\"Inchide\"));", 0},
        {"menu->addAction(QStringLiteral(\"Inchide\"), [this] { close(); });", 1},
        {"connect(box, &QComboBox::textActivated, this, run);", 1},
        {"QTimer::singleShot(0, this, [this] { selectAll(); });", 1},
        {"// connect(b, &QPushButton::clicked, this, &Form::save);\n/* addAction(t, this, &F::g) */", 0},
        {"connect(b, &B::x, this, [this] { f(u'('); g(R\"x(\")\" ()x\"); });", 1},
        {"disconnect(b, &QPushButton::clicked, this, &Form::save); connectToServer(a, b, c);", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(unguardedSlots(QString::fromUtf8(c.code)).size(), c.unguarded) << c.code;
}

// The widgets below the error report (platform/, inputs/, shared/) reach
// neither the engine nor files, and the message dialog is the report itself;
// every other slot can end an operation with a failure.
TEST(ErrorReport, EverySlotAboveTheWidgetsIsGuarded)
{
    const QString src = qEnvironmentVariable("PRM_SOURCE_DIR") + QStringLiteral("/src");
    const QStringList below = {src + "/platform/", src + "/inputs/", src + "/shared/"};
    QStringList found;
    int scanned = 0;
    for (QDirIterator it(src, {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
        const QString path = it.next();
        if (std::any_of(below.begin(), below.end(), [&](const QString& b) { return path.startsWith(b); }))
            continue;
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
        ++scanned;
        for (const QString& s : unguardedSlots(QString::fromUtf8(f.readAll())))
            found << path.mid(src.size() + 1) + QLatin1Char(':') + s;
    }
    ASSERT_GT(scanned, 0) << "no sources under " << src.toStdString();
    EXPECT_TRUE(found.isEmpty()) << found.join(QLatin1Char('\n')).toStdString();
}
