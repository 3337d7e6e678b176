#pragma once
#include <QDate>
#include <QStringList>
#include <functional>
#include <vector>

// One subcommand of prm2-tool. Each command lives in its own file and
// registers itself with a static ToolCommand object:
//   static ToolCommand cmd{"sql", "[--csv] STATEMENT", "run one statement", &runSql};
// `run` gets the arguments after the command name and returns the exit code.
struct ToolCommand {
    using Run = std::function<int(const QStringList& arguments)>;
    // A command that `draws` (charts into a PNG or PDF) runs with the
    // widgets' application on the offscreen platform; the others need none.
    ToolCommand(const char* name, const char* usage, const char* summary, Run run, bool draws = false);

    const char* name;
    const char* usage;
    const char* summary;
    Run run;
    bool draws;

    static const std::vector<const ToolCommand*>& all();
};

// Shared helpers for the commands' output.
void toolPrint(const QString& text);   // a line to standard output (UTF-8)
void toolError(const QString& text);   // a line to standard error
// A field of a CSV line: quoted, its quotes doubled, when it holds a comma,
// a quote or a line break.
QString toolCsvField(const QString& text);

// `text` read as a day dd.MM.yyyy into `day`; false, with the reason on
// standard error, when it is none.
bool toolDate(const QString& command, const QString& text, QDate& day);

// An --out that exists and is not a regular file (a device, a pipe, a link,
// a folder) is refused, with the reason on standard error: the output is
// written beside it and renamed over it, which would replace the thing.
bool toolOutputRefused(const QString& command, const QString& out);
