#pragma once
// Binding of expressions to the tables of a statement and their evaluation
// row by row.
#include "sql/Ast.h"
#include "platform/dbengine/ResultSet.h"
#include "storage/TableData.h"
#include <QHash>
#include <QVariantList>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace db {

class Engine;
class FieldIndex;

struct Source {
    std::shared_ptr<const TableData> data;
    QString alias;       // as written, or empty
    QString baseName;    // file name without extension
    bool matches(const QString& qualifier) const;
};

struct Scope {
    std::vector<Source> sources;
    const Scope* outer = nullptr;
};

// The current row of every source of a scope (null: a row made up by an
// outer join), the outer query's row for correlated sub-selects, and the
// aggregate values of the current group.
struct RowCtx {
    const Scope* scope = nullptr;
    const char* const* recs = nullptr;
    const RowCtx* outer = nullptr;
    const std::vector<Value>* aggs = nullptr;
};

class Evaluator {
public:
    // Tables are read once per statement; `pinned` supplies tables the
    // statement already holds locked (the target of UPDATE/DELETE).
    // With an engine, the statement uses its kept indexes and follows its
    // choice of the fast paths; without one it keeps nothing. A table whose
    // header promises more than `rowLimit` records is refused when it is
    // taken, before any of them is read.
    explicit Evaluator(const QVariantList& params, Engine* engine = nullptr, quint32 rowLimit = kMaxStatementRows);

    bool fastPaths() const { return fastPaths_; }
    // A plain one-table SELECT then answers with rows of the table as read
    // (the file's own records, under its lock) rather than a copy of them.
    void keepViews() { keepViews_ = true; }
    bool keepsViews() const { return keepViews_; }

    std::shared_ptr<const TableData> table(const QString& path);
    void pin(const std::shared_ptr<const TableData>& data);
    // Gives up the views (and the locks) of the tables read so far.
    void releaseTables();

    // Binds column references (and sub-selects) of `e` to `scope`.
    void bind(Expr& e, const Scope& scope);
    // Refuses, naming it, a function this SQL does not know or a call with
    // the wrong number of arguments (bind does it for every call).
    static void checkCall(const Expr& call);
    // Collects the aggregates of `e` (not inside sub-selects) and numbers their slots.
    static void collectAggregates(Expr& e, std::vector<Expr*>& out);
    static bool hasAggregate(const Expr& e);

    Value eval(const Expr& e, const RowCtx& ctx);
    bool test(const Expr& e, const RowCtx& ctx) { const Value v = eval(e, ctx); return v.kind == Value::Bool && v.num != 0; }

    // Source rows of a SELECT's FROM/JOIN/WHERE, flattened (one int per source, -1 for none).
    void buildScope(Select& s, Scope& scope, const Scope* outer);
    std::vector<qint32> sourceRows(Select& s, const Scope& scope, const RowCtx* outer);
    // The rows, not deleted and in their order, of the one source of `scope`
    // that a bound `where` keeps (every row without one): its record tests on
    // a few cores for a big table, the rows of a kept index where one answers
    // an equality, the general evaluation otherwise.
    std::vector<qint32> rowsWhere(const Expr* where, const Scope& scope, const RowCtx* outer);
    // Full SELECT.
    std::shared_ptr<ResultSet> select(Select& s, const Scope* outer, const RowCtx* outerCtx);
    // The rows of a SELECT as `count` records of `target`, output column c
    // in field `fields[c]` (INSERT ... SELECT; `table` names the target in
    // errors); more than `maxRows` rows are refused with TooManyRows.
    // The records go to `sink` in blocks as they are made; returns how many.
    using RecordSink = std::function<void(const char* records, quint32 count, quint32 total)>;
    quint32 selectRecords(Select& s, const DbfHeader& target, const std::vector<int>& fields, const QString& table, quint32 maxRows,
                          const RecordSink& sink);

    ResultSet::Column describe(const Expr& e, const Scope& scope) const;

private:
    struct SubPlan {
        Scope scope;
        std::vector<Expr*> aggs;
        bool grouped = false;
        // Correlated equality inner.col = outer expression, answered by an index.
        const Expr* innerKey = nullptr;
        const Expr* outerKey = nullptr;
        bool indexBuilt = false;
        QHash<QString, std::vector<quint32>> index;
    };
    // The parts of bind: a column found in the nearest scope that has it;
    // a sub-select bound once, with the correlation an index can answer.
    void bindColumn(Expr& e, const Scope& scope);
    void bindSubQuery(Expr& e, const Scope& scope);
    static void findCorrelation(SubPlan& p, const Select& s);

    // Tests decided on record bytes (ByteComparisons.cpp): 1 true, 0 false,
    // 2 NULL, -1 when this row or shape goes the general way.
    int compareRaw(const Expr& comparison, const RowCtx& ctx);
    int likeRaw(const Expr& like, const RowCtx& ctx);
    void planCompare(const Expr& comparison, const RowCtx& ctx);
    void planLike(const Expr& like, const RowCtx& ctx);
    // Row sources (SourceRows.cpp).
    bool narrowSources(Select& s, const Scope& scope, const RowCtx* outer, std::vector<std::vector<qint32>>& filtered,
                       std::vector<char>& tested);
    std::vector<qint32> joinRows(const Join& join, int si, const Scope& scope, const std::vector<qint32>& rows, size_t stride,
                                 const std::vector<qint32>& right, std::vector<const char*>& recs, const RowCtx& ctx);
    bool indexedRows(const Expr& where, const Scope& scope, const RowCtx* outer, std::vector<quint32>& rows);
    bool recordTests(const Expr& where, const Scope& scope, const RowCtx* outer, std::vector<const Expr*>& tests);
    bool passes(const std::vector<const Expr*>& tests, const RowCtx& ctx);
    // The record holding `column` in the current row (null for a row made up
    // by an outer join); `field` is left alone when there is no row at all.
    const char* recordOf(const Expr& column, const RowCtx& ctx, const FieldDesc*& field) const;
    // eval by the kind of expression.
    Value evalArithmetic(const Expr& e, const RowCtx& ctx);
    Value evalLogical(const Expr& e, const RowCtx& ctx);
    Value evalComparison(const Expr& e, const RowCtx& ctx);
    Value evalLike(const Expr& e, const RowCtx& ctx);
    Value evalTextFunction(const Expr& e, const RowCtx& ctx);
    Value evalCast(const Expr& e, const RowCtx& ctx);
    Value evalExtract(const Expr& e, const RowCtx& ctx);
    Value evalSubQuery(const Expr& e, const RowCtx& ctx);
    std::vector<Value> subQueryColumn(const Expr& e, const RowCtx& ctx);
    SubPlan& plan(const Select* s);

    QVariantList params_;
    quint32 rowLimit_;
    FieldIndex* indexes_ = nullptr;
    bool fastPaths_ = true;
    bool keepViews_ = false;
    std::vector<Value> paramValues_; // the bound values, converted once
    std::map<QString, std::shared_ptr<const TableData>> tables_;
    std::map<const Select*, std::unique_ptr<SubPlan>> plans_;
};

// Comparison with the engine's conversions: -2 when either side is null.
int compareValues(const Value& a, const Value& b);
bool likeMatch(const QString& value, const QString& pattern);

} // namespace db
