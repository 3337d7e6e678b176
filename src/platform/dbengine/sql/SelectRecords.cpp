// INSERT ... SELECT: the rows of the SELECT made straight into records of
// the target table. A plain field copied into a field of its kind goes
// over as bytes, constants are written once, and only the rest is
// evaluated: a period report copies tens of thousands of joined rows of
// thirty fields, and decoding each value only to encode it again costs
// more than the rest of the statement.
#include "platform/dbengine/Query.h"
#include "platform/os/Failure.h"
#include "sql/SelectRun.h"
#include <algorithm>
#include <cstring>
#include <vector>

namespace db {

namespace {

// How one output column reaches its field.
struct ColumnWrite {
    enum How { Evaluate, Constant, Bytes } how = Evaluate;
    const Expr* expr = nullptr;
    const FieldDesc* to = nullptr;
    int source = -1;                 // Bytes: the source and its field
    const FieldDesc* from = nullptr;
    const TextCodec* fromCodec = nullptr;
};

} // namespace

namespace {

// Records are made a block at a time: a report of twenty years makes
// hundreds of megabytes of them, which need not all be in memory at once.
class RecordBlocks {
public:
    RecordBlocks(size_t width, quint32 total, const Evaluator::RecordSink& sink)
        : width_(width), total_(total), perBlock_(quint32(std::max<size_t>(1, (size_t(4) << 20) / width))), sink_(sink)
    {
        block_.resize(size_t(std::min(total, perBlock_)) * width);
    }
    // The next record's bytes, to be filled.
    char* next()
    {
        if (used_ == perBlock_)
            flush();
        return block_.data() + size_t(used_++) * width_;
    }
    void flush()
    {
        if (used_)
            sink_(block_.data(), used_, total_);
        used_ = 0;
    }

private:
    size_t width_;
    quint32 total_, perBlock_, used_ = 0;
    const Evaluator::RecordSink& sink_;
    std::vector<char> block_;
};

} // namespace

quint32 SelectRun::records(const DbfHeader& target, const std::vector<int>& fields, const QString& table, quint32 maxRows,
                           const Evaluator::RecordSink& sink)
{
    const auto bounded = [&](size_t rows) {
        if (rows > maxRows)
            throw TooManyRows(QStringLiteral("Tabela \"%1\": instructiunea ar adauga %2 randuri, mai mult decat cele %3 "
                                             "care se pot folosi; nu s-a adaugat nimic.")
                                  .arg(table)
                                  .arg(rows)
                                  .arg(maxRows),
                              qint64(rows), maxRows);
        return quint32(rows);
    };
    prepare();
    if (outs_.size() != fields.size())
        throw os::Failure(QStringLiteral("Tabela \"%1\": SELECT-ul da %2 coloane pentru %3 campuri.")
                              .arg(table)
                              .arg(outs_.size())
                              .arg(fields.size()));
    const TextCodec& codec = target.codec();
    const size_t width = size_t(target.recordLength);
    if (grouped_ || s_.distinct || !ev_.fastPaths()) {
        // Groups and distinct rows are made of their values (and every row,
        // when the fast paths are off).
        const std::shared_ptr<ResultSet> rs = produce();
        const quint32 count = bounded(size_t(rs->rowCount()));
        RecordBlocks out(width, count, sink);
        for (quint32 r = 0; r < count; ++r) {
            char* rec = out.next();
            std::memset(rec, ' ', width);
            for (size_t c = 0; c < fields.size(); ++c)
                encodeField(target.fields[size_t(fields[c])], codec, rs->value(int(r), int(c)), rec, table);
        }
        out.flush();
        return count;
    }
    rows_ = ev_.sourceRows(s_, scope_, outerCtx_);
    recs_.assign(scope_.sources.size(), nullptr);
    const size_t n = recs_.size();
    // Counted before a record is made: a statement refused for its size
    // costs the joining of its rows, not their making.
    const quint32 count = bounded(rows_.size() / n);
    checkResultValues(size_t(count) * std::max<size_t>(outs_.size(), 1));
    const std::vector<quint32> order = sourceRowOrder();

    std::vector<ColumnWrite> writes(outs_.size());
    for (size_t c = 0; c < outs_.size(); ++c) {
        ColumnWrite& w = writes[c];
        w.expr = outs_[c].expr;
        w.to = &target.fields[size_t(fields[c])];
        if (w.expr->kind == Expr::Literal || w.expr->kind == Expr::Param) {
            w.how = ColumnWrite::Constant;
        } else if (outs_[c].source >= 0) {
            const Source& src = scope_.sources[size_t(outs_[c].source)];
            w.how = ColumnWrite::Bytes;
            w.source = outs_[c].source;
            w.from = &src.data->header.fields[size_t(outs_[c].field)];
            w.fromCodec = src.data->codec;
        }
    }
    // The constants are written into a record every row starts from; like
    // any value they are encoded only when there is a row to write.
    std::vector<char> start(width, ' ');
    RecordBlocks out(width, count, sink);
    RowCtx ctx{&scope_, recs_.data(), outerCtx_, nullptr};
    for (quint32 i = 0; i < count; ++i) {
        setRecords(&rows_[size_t(order[i]) * n]);
        if (i == 0)
            for (const ColumnWrite& w : writes)
                if (w.how == ColumnWrite::Constant)
                    encodeField(*w.to, codec, ev_.eval(*w.expr, ctx), start.data(), table);
        char* rec = out.next();
        std::memcpy(rec, start.data(), width);
        for (const ColumnWrite& w : writes) {
            if (w.how == ColumnWrite::Constant)
                continue;
            if (w.how == ColumnWrite::Bytes) {
                const char* from = recs_[size_t(w.source)];
                if (!from) {
                    std::memset(rec + w.to->offset, ' ', size_t(w.to->width));   // a row made up by an outer join: NULL
                    continue;
                }
                if (copyFieldBytes(*w.from, *w.fromCodec, from, *w.to, codec, rec))
                    continue;
            }
            encodeField(*w.to, codec, ev_.eval(*w.expr, ctx), rec, table);
        }
    }
    out.flush();
    return count;
}

quint32 Evaluator::selectRecords(Select& s, const DbfHeader& target, const std::vector<int>& fields, const QString& table, quint32 maxRows,
                                 const RecordSink& sink)
{
    return SelectRun(*this, s, nullptr, nullptr).records(target, fields, table, maxRows, sink);
}

} // namespace db
