// prm2-tool sql: runs one statement of the engine's local SQL.
#include "tool/ToolCommand.h"
#include "platform/dbengine/Engine.h"
#include "platform/dbengine/Query.h"
#include "platform/dbengine/RecordText.h"
#include "platform/dbengine/ResultSet.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>

#include <charconv>
#include <optional>
#include <cmath>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The rows go out through one buffer written in large blocks: a list of a
// million requests prints hundreds of megabytes, and a line of QStrings
// made, joined and converted per row costs many times the query.
class RowPrinter {
public:
    explicit RowPrinter(bool csv) : csv_(csv) { out_.reserve(kBlock + 4096); }
    ~RowPrinter() { flush(); }
    RowPrinter(const RowPrinter&) = delete;
    RowPrinter& operator=(const RowPrinter&) = delete;

    void separator() { out_ += csv_ ? ',' : '\t'; }
    // A cell written straight from its record where it can be, else decoded.
    void cell(const db::RecordText& stored, const char* record, const db::ResultSet& rs, int row, int col)
    {
        if (!record || !stored.append(record, col, out_))
            cell(rs, row, col);
    }
    void endLine()
    {
        out_ += '\n';
        if (out_.size() >= kBlock)
            flush();
    }
    void cell(const db::ResultSet& rs, int row, int col)
    {
        const db::Value v = rs.value(row, col);
        const auto& c = rs.column(col);
        switch (v.kind) {
        case db::Value::Null:
            return;
        case db::Value::Text:
            text(v.text);
            return;
        case db::Value::Number:
            if ((c.type == 'N' || c.type == 'F') && c.decimals > 0 && fixed(v.num, c.decimals))
                return;
            if (v.num == std::floor(v.num) && std::fabs(v.num) < 1e15) {
                whole(qint64(v.num));
                return;
            }
            break;
        case db::Value::Date:
            if (date(v.day))
                return;
            break;
        default:
            break;
        }
        text(db::valueToText(v));
    }
    // A text, quoted for CSV when it holds a separator, a quote or a line break.
    void text(const QString& s)
    {
        const size_t at = out_.size();
        bool quote = false;
        const char16_t* p = reinterpret_cast<const char16_t*>(s.constData());
        const qsizetype n = s.size();
        qsizetype i = 0;
        for (; i < n && p[i] < 0x80; ++i) {
            const char ch = char(p[i]);
            quote = quote || ch == ',' || ch == '"' || ch == '\n' || ch == '\r';
            out_ += ch;
        }
        if (i < n) {
            out_.resize(at);
            const QByteArray utf8 = s.toUtf8();
            out_.append(utf8.constData(), size_t(utf8.size()));
            quote = s.contains(QLatin1Char(',')) || s.contains(QLatin1Char('"')) || s.contains(QLatin1Char('\n'))
                 || s.contains(QLatin1Char('\r'));
        }
        if (!csv_ || !quote)
            return;
        std::string quoted = "\"";
        for (size_t k = at; k < out_.size(); ++k) {
            quoted += out_[k];
            if (out_[k] == '"')
                quoted += '"';
        }
        quoted += '"';
        out_.resize(at);
        out_ += quoted;
    }

private:
    static constexpr size_t kBlock = size_t(1) << 20;
    void flush()
    {
        if (!out_.empty())
            std::fwrite(out_.data(), 1, out_.size(), stdout);
        out_.clear();
    }
    void whole(qint64 n)
    {
        char b[24];
        const auto r = std::to_chars(b, b + sizeof b, n);
        out_.append(b, r.ptr);
    }
    // A number with the field's decimals, as QString::number(n, 'f', d) writes it.
    bool fixed(double n, int decimals)
    {
        char b[400];
        const auto r = std::to_chars(b, b + sizeof b, n, std::chars_format::fixed, decimals);
        if (r.ec != std::errc())
            return false;
        out_.append(b, r.ptr);
        return true;
    }
    // dd.MM.yyyy for the years of four digits; others go the general way.
    bool date(qint64 julianDay)
    {
        int y, m, d;
        QDate::fromJulianDay(julianDay).getDate(&y, &m, &d);
        if (y < 1000 || y > 9999)
            return false;
        const char b[10] = {char('0' + d / 10), char('0' + d % 10), '.', char('0' + m / 10), char('0' + m % 10), '.',
                            char('0' + y / 1000), char('0' + y / 100 % 10), char('0' + y / 10 % 10), char('0' + y % 10)};
        out_.append(b, 10);
        return true;
    }
    bool csv_;
    std::string out_;
};

// The rows print straight from the table, which stays locked for reading
// meanwhile (a clerk's save waits for it), only when they go to a file or
// to nothing: a pipe or a terminal may take its time to read them.
bool printsToAFile()
{
    struct stat st;
    if (::fstat(STDOUT_FILENO, &st) != 0)
        return false;
    return S_ISREG(st.st_mode) || (S_ISCHR(st.st_mode) && !::isatty(STDOUT_FILENO));
}

int runSql(const QStringList& arguments)
{
    bool csv = false;
    QString data;
    QVariantList params;
    QStringList words;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (a == QLatin1String("--csv")) {
            csv = true;
        } else if ((a == QLatin1String("--param") || a == QLatin1String("-p")) && i + 1 < arguments.size()) {
            params << arguments[++i];
        } else if (a == QLatin1String("--data") && i + 1 < arguments.size()) {
            data = arguments[++i];
        } else {
            words << a;
        }
    }
    if (words.isEmpty()) {
        toolError(QStringLiteral("usage: prm2-tool sql [--data FOLDER|postgresql://...] [--csv] [--param VALUE]... STATEMENT"));
        return 2;
    }
    const QString statement = words.join(QLatin1Char(' '));
    try {
        // With --data, a table named by its file name alone is the office's:
        // on the server, or in the folder.
        std::unique_ptr<db::Engine> server;
        if (db::Engine::isServerAddress(data)) {
            server = std::make_unique<db::Engine>();
            server->connectServer(data, QString());
        } else if (!data.isEmpty()) {
            if (!QFileInfo(data).isDir() || !QDir::setCurrent(data)) {
                toolError(QStringLiteral("Folderul de date %1 nu exista.").arg(data));
                return 1;
            }
        }
        if (statement.trimmed().startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive)) {
            const auto q = server ? std::make_unique<db::Query>(*server) : std::make_unique<db::Query>();
            q->sql << statement;
            q->params = params;
            q->holdTables = printsToAFile();
            q->open();
            const auto rs = q->resultSet();
            const db::RecordText stored(*rs);
            {
                RowPrinter print(csv);
                for (int c = 0; c < rs->columnCount(); ++c) {
                    if (c)
                        print.separator();
                    print.text(rs->column(c).name);
                }
                print.endLine();
                for (int r = 0; r < rs->rowCount(); ++r) {
                    const char* record = stored.record(r);
                    for (int c = 0; c < rs->columnCount(); ++c) {
                        if (c)
                            print.separator();
                        print.cell(stored, record, *rs, r, c);
                    }
                    print.endLine();
                }
            }
            // Counted while printing where every date went straight from its bytes.
            const std::optional<int> counted = stored.invalidDates();
            if (const int invalid = counted ? *counted : rs->invalidDates())
                toolError(QStringLiteral("%1 valori de data invalide din tabele au fost afisate goale (NULL).").arg(invalid));
        } else {
            const auto q = server ? std::make_unique<db::Query>(*server) : std::make_unique<db::Query>();
            q->sql << statement;
            q->params = params;
            toolPrint(QString::number(q->exec()));
        }
    } catch (const os::Failure& e) {
        toolError(e.message());
        return 1;
    }
    return 0;
}

const ToolCommand sqlCommand{"sql", "[--data FOLDER|postgresql://...] [--csv] [--param VALUE]... STATEMENT",
                             "run one SQL statement on dBASE tables or the office's server (\"?\" takes the --param values in order)",
                             &runSql};

} // namespace
