#pragma once
// Public face of the database engine's query object. The engine behind it
// lives in sql/ (lexer, parser, evaluation) and storage/ (the table files),
// which only the engine itself includes.
#include "platform/os/Failure.h"
#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

namespace db {

class Engine; // what statements keep between them (Engine.h)
class ResultSet; // the snapshot an open SELECT works on

// A value of the current row, read the ways the program reads fields.
// NULL (a blank field) reads as an empty text, 0, or no date.
class Field {
public:
    Field() = default;
    Field(QString name, QVariant value) : name_(std::move(name)), value_(std::move(value)) {}
    const QString& name() const { return name_; }
    bool isNull() const;
    QString asString() const;   // CHAR without trailing blanks; dates as dd.MM.yyyy; numbers with "."
    qint64 asInteger() const;   // a non-numeric text gives 0
    double asFloat() const;     // a non-numeric text gives 0
    QDate asDate() const;       // invalid QDate when NULL
    const QVariant& value() const { return value_; }
private:
    QString name_;
    QVariant value_;
};

// An INSERT ... SELECT refused, nothing written, because it would add more
// rows than the query's rowLimit.
class TooManyRows : public os::Failure {
public:
    TooManyRows(const QString& message, qint64 rows, quint32 limit) : os::Failure(message), rows_(rows), limit_(limit) {}
    qint64 rows() const { return rows_; }
    quint32 limit() const { return limit_; }
private:
    qint64 rows_;
    quint32 limit_;
};

// The SQL statement is kept as text lines so one line (a filter, a sort) can
// be replaced; the lines are joined with blanks when the statement runs.
// Every value a user typed is bound with "?" and addParam, never spliced in.
class Query {
public:
    // The statements of a query on an engine share its kept indexes; those
    // of a query without one (a single statement of a tool, a schema step)
    // keep nothing.
    Query();
    explicit Query(Engine& engine);
    ~Query();
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    QStringList sql;
    QVariantList params;   // bound to "?" by position
    // The most rows the caller can take (a sheet's rows, say): open() refuses
    // a table whose header promises more records, before reading any of
    // them; exec() refuses an INSERT ... SELECT of more rows (TooManyRows)
    // before it makes or writes any. 0 leaves the engine's own bound.
    quint32 rowLimit = 0;
    // For rows read once and let go (a tool printing them): the result set
    // reads the table's records where they are instead of a copy, and the
    // table stays locked for reading until the query is closed.
    bool holdTables = false;
    void addParam(const QVariant& v) { params.append(v); }
    void clear() { close(); sql.clear(); params.clear(); }

    void open();           // runs a SELECT and keeps its result set
    void close();
    int exec();            // runs any other statement; returns the rows it touched
    bool isActive() const;

    // Navigation follows the dataset rules the program was written for:
    // after open and first() the current row is the first one and bof() is
    // true; last() goes to the last row and sets eof(); next() past the last
    // row sets eof() and stays on the last row.
    void first();
    void last();
    void next();
    void prior();
    bool eof() const;
    bool bof() const;
    int recordCount() const;
    int recNo() const;     // 0-based position of the current row
    void moveTo(int row);

    QStringList fieldNames() const;
    Field fieldByName(const QString& name) const;    // os::Failure for an unknown field
    Field field(int column) const;
    bool locate(const QString& fieldName, const QVariant& value);   // exact, case-sensitive

    // Views bound to the query stop following it between disable and enable
    // (nested); the item model reads this to hold its repaints.
    void disableControls();
    void enableControls();
    bool controlsDisabled() const;

    std::shared_ptr<const ResultSet> resultSet() const;

    // Shows only `rows` of the result as it was opened (positions in it),
    // in that order, as if the statement had given just those; the snapshot
    // stays the same, nothing is read again. showAllRows() undoes it, and
    // every open starts with all rows shown. The current row goes to the
    // first one, and the views and both events follow as after an open.
    void showRows(const std::vector<int>& rows);
    void showAllRows();
    // The result as it was opened, whatever showRows left shown.
    std::shared_ptr<const ResultSet> openedRows() const;

    // Called after every open (AfterOpen) and after every change of the
    // current row, open included (AfterScroll).
    std::function<void()> afterOpen;
    std::function<void()> afterScroll;

    // Views follow the query through listeners: Reset when the rows changed
    // (open, close, and enableControls after a change), Row when only the
    // current row moved. Returns an id for removeListener.
    enum class Change { Reset, Row };
    int addListener(std::function<void(Change)> listener);
    void removeListener(int id);

private:
    void notify(Change change);
    // The shown rows changed: back to the first, and everyone told.
    void reopened();
    struct State;
    std::unique_ptr<State> d;
};

} // namespace db
