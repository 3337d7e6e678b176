#pragma once
// One run of a SELECT, phase by phase as it is read: FROM and joins, WHERE,
// the output list (with * expanded), GROUP BY and the aggregates, DISTINCT,
// ORDER BY. The fast paths for plain one-table queries are in
// SelectFastPaths.cpp.
#include "sql/Evaluator.h"
#include <memory>
#include <vector>

namespace db {

// The most row references one query holds (one per table and row, joined
// rows counted whole) and the most values its result holds: past them a
// query would only exhaust the memory, and none of the program's comes near.
constexpr size_t kMaxRowCells = kMaxStatementRows;
constexpr size_t kMaxResultValues = 20000000;
// Throws the message for a query that would hold `cells` row references,
// or a result of `values` values.
void checkRowCells(size_t cells);
void checkResultValues(size_t values);

// Keys of value tuples shared by joins, grouping and DISTINCT.
QString groupKey(const std::vector<Value>& vals);
size_t hashTuple(const std::vector<Value>& vals);
int compareTuples(const std::vector<Value>& a, const std::vector<Value>& b);

class SelectRun {
public:
    SelectRun(Evaluator& ev, Select& s, const Scope* outer, const RowCtx* outerCtx);
    std::shared_ptr<ResultSet> run();
    // INSERT ... SELECT (SelectRecords.cpp): the rows as records of
    // `target`, output column c in field `fields[c]`, handed to `sink` in
    // blocks; more than `maxRows` rows are refused (TooManyRows) before any
    // record is made. Returns how many were made.
    quint32 records(const DbfHeader& target, const std::vector<int>& fields, const QString& table, quint32 maxRows,
                    const Evaluator::RecordSink& sink);

private:
    struct Output { Expr* expr = nullptr; int source = -1, field = -1; ResultSet::Column meta; };
    // An ORDER BY key: an output column, or an expression of its own.
    struct SortKey { int out = -1; Expr* expr = nullptr; bool desc = false; };

    // Binding, in the order the clauses are resolved.
    void prepare();
    void bindSources();
    void bindOutputs();
    void expandStar(const SelectItem& item);
    void bindGroupBy();
    void bindHaving();
    void bindOrderBy();

    // Execution.
    std::shared_ptr<ResultSet> produce();
    void setRecords(const qint32* row);
    void projectRows();
    void groupAndAggregate();
    void project(const RowCtx& ctx);
    bool firstOccurrence(const std::vector<Value>& vals);
    bool foldsByParts() const;
    void foldByParts(std::vector<Value>& values, std::vector<qint64>& counts) const;
    std::vector<quint32> sortOrder(size_t count) const;
    std::vector<quint32> sourceRowOrder();
    std::shared_ptr<ResultSet> finish();

    // Fast paths (SelectFastPaths.cpp).
    bool copiesRecords() const;
    std::shared_ptr<ResultSet> copyRecords();
    bool distinctOnRecordBytes();
    std::shared_ptr<ResultSet> distinctTexts();

    Evaluator& ev_;
    Select& s_;
    const Scope* outer_;
    const RowCtx* outerCtx_;
    Scope scope_;

    std::vector<Output> outs_;
    std::vector<ExprPtr> owned_;      // column references made for *
    std::vector<Expr*> aggs_;
    std::vector<const Expr*> groupExprs_;
    std::vector<SortKey> keys_;
    bool grouped_ = false;

    std::shared_ptr<ResultSet> rs_;
    std::vector<qint32> rows_;        // one int per source and row
    std::vector<const char*> recs_;   // the current row of every source
    std::vector<Value> keyVals_;      // keys_.size() per output row
    std::vector<std::vector<Value>> outRows_;
    // DISTINCT: open-addressing set of the rows kept, by the hash of their values.
    std::vector<quint32> distinctSlots_;
    std::vector<size_t> distinctHashes_;
    // Distinct on record bytes: per output column its text field and whether it is upper-cased.
    std::vector<std::pair<const FieldDesc*, bool>> keyFields_;
};

} // namespace db
