/*
 * Keeps the list of the tool's commands and the small helpers they share for output, dates and
 * CSV. Each ToolCommand adds itself to the list when constructed, so a command needs only a static
 * object in its own source. The list holds bare pointers, hence those objects must live as long as
 * it is used.
 */
#include "tool/ToolCommand.h"

#include "platform/os/ReplacingFile.h"

#include <algorithm>
#include <cstdio>

static std::vector<const ToolCommand*>& registry()
{
    // Made at the first call, so commands can register during static initialization in whatever
    // order their sources come.
    static std::vector<const ToolCommand*> commands;
    return commands;
}

ToolCommand::ToolCommand(const char* n, const char* u, const char* s, Run r, bool d)
    : name(n), usage(u), summary(s), run(std::move(r)), draws(d)
{
    auto& c = registry();
    // Inserting at the upper bound keeps the list sorted by name: stats lands between sql and
    // terms.
    c.insert(std::upper_bound(c.begin(), c.end(), this,
                              [](const ToolCommand* a, const ToolCommand* b) { return qstrcmp(a->name, b->name) < 0; }),
             this);
}

const std::vector<const ToolCommand*>& ToolCommand::all() { return registry(); }

void toolPrint(const QString& text)
{
    const QByteArray b = text.toUtf8();
    std::fwrite(b.constData(), 1, size_t(b.size()), stdout);
    std::fputc('\n', stdout);
}

void toolError(const QString& text)
{
    const QByteArray b = text.toUtf8();
    std::fwrite(b.constData(), 1, size_t(b.size()), stderr);
    std::fputc('\n', stderr);
}

QString toolCsvField(const QString& text)
{
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n'))
        && !text.contains(QLatin1Char('\r')))
        return text;
    // Quotes inside are doubled and the whole is wrapped: say "hi" becomes "say ""hi""".
    return QLatin1Char('"') + QString(text).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

bool toolDate(const QString& command, const QString& text, QDate& day)
{
    // Overwrites day even when the text is bad, leaving it invalid.
    day = QDate::fromString(text, QStringLiteral("dd.MM.yyyy"));
    if (!day.isValid())
        toolError(QStringLiteral("%1: '%2' is no date dd.MM.yyyy").arg(command, text));
    return day.isValid();
}

bool toolOutputRefused(const QString& command, const QString& out)
{
    // An empty answer means the path may be written; otherwise it holds the reason to show.
    const QString refusal = os::notAPlainFile(out);
    if (refusal.isEmpty())
        return false;
    toolError(QStringLiteral("%1: %2: %3").arg(command, out, refusal));
    return true;
}
