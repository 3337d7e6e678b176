/*
 * Serves a query's result to Qt views as a table model. The model shares ownership of the snapshot
 * and swaps it inside a model reset whenever the query's listener reports a Reset; a plain Row
 * change leaves the cells alone and only announces the current row. Cells are decoded on request,
 * through a column position that is looked up by name once and then cached until the next reset.
 * The query is held by reference and the destructor unregisters from it, so the query must outlive
 * the model.
 */
#include "platform/dbengine/QueryModel.h"
#include "platform/dbengine/ResultSet.h"

namespace db {

static QVariant displayOf(const Value& v)
{
    switch (v.kind) {
    case Value::Null: return QString();
    case Value::Text: return v.text;
    case Value::Number: return formatNumber(v.num);
    case Value::Date: return formatDate(v.day);
    case Value::Bool: return v.num != 0 ? QStringLiteral("T") : QStringLiteral("F");
    }
    return {};
}


// An unknown field throws instead of reading as NULL, so a calculation that misspells a name fails
// at its first cell.
Field QueryModel::Row::fieldByName(const QString& name) const
{
    const int c = rs_.columnIndex(name);
    if (c < 0)
        throw os::Failure(QStringLiteral("Campul %1 nu exista in rezultatul interogarii.").arg(name.toUpper()));
    return Field(rs_.column(c).name, toVariant(rs_.value(row_, c)));
}

QueryModel::QueryModel(Query& query, QObject* parent) : QAbstractTableModel(parent), query_(query)
{
    rs_ = query_.resultSet();
    listener_ = query_.addListener([this](Query::Change c) { onChange(c); });
}

QueryModel::~QueryModel() { query_.removeListener(listener_); }

void QueryModel::onChange(Query::Change change)
{
    // The new snapshot is taken between beginResetModel and endResetModel, as views may ask for
    // counts and cells as soon as the reset ends. Cached positions go back to -2 because another
    // statement may place the same field elsewhere.
    if (change == Query::Change::Reset) {
        beginResetModel();
        rs_ = query_.resultSet();
        for (auto& c : columns_)
            c.index = -2;
        endResetModel();
    }
    emit currentRowChanged(currentRow());
}

void QueryModel::addColumn(const QString& fieldName, const QString& caption)
{
    beginResetModel();
    columns_.push_back(Column{fieldName, caption, {}, -2});
    endResetModel();
}

void QueryModel::addCalculatedColumn(const QString& caption, Calculation calculation)
{
    beginResetModel();
    columns_.push_back(Column{QString(), caption, std::move(calculation), -2});
    endResetModel();
}

void QueryModel::clearColumns()
{
    beginResetModel();
    columns_.clear();
    endResetModel();
}

QString QueryModel::columnField(int column) const
{
    if (columns_.empty())
        return rs_ && column >= 0 && column < rs_->columnCount() ? rs_->column(column).name : QString();
    return column >= 0 && column < int(columns_.size()) ? columns_[size_t(column)].field : QString();
}

// Here -2 means not looked up yet and -1 means looked up and absent, so a missing field costs one
// search per reset, not one per cell.
int QueryModel::resolve(const Column& c) const
{
    if (c.index == -2)
        c.index = rs_ && !c.calc ? rs_->columnIndex(c.field) : -1;
    return c.index;
}

int QueryModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() || !rs_)
        return 0;
    return rs_->rowCount();
}

int QueryModel::columnCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    if (columns_.empty())
        return rs_ ? rs_->columnCount() : 0;
    return int(columns_.size());
}

QVariant QueryModel::data(const QModelIndex& index, int role) const
{
    if (!rs_ || !index.isValid() || index.row() >= rs_->rowCount())
        return {};
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    if (columns_.empty())
        return role == Qt::DisplayRole ? displayOf(rs_->value(index.row(), index.column())) : toVariant(rs_->value(index.row(), index.column()));
    if (index.column() >= int(columns_.size()))
        return {};
    const Column& c = columns_[size_t(index.column())];
    // A calculated column returns the same value for display and for editing; the calculation runs
    // again at each request, since nothing is cached.
    if (c.calc)
        return c.calc(Row(*rs_, index.row()));
    const int rc = resolve(c);
    if (rc < 0)
        return {};
    const Value v = rs_->value(index.row(), rc);
    return role == Qt::DisplayRole ? displayOf(v) : toVariant(v);
}

QVariant QueryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return section + 1;
    if (columns_.empty())
        return rs_ && section < rs_->columnCount() ? rs_->column(section).name : QVariant();
    return section < int(columns_.size()) ? columns_[size_t(section)].caption : QVariant();
}

// An empty result gives -1, so that views do not mark a row that does not exist.
int QueryModel::currentRow() const { return rs_ && rs_->rowCount() > 0 ? query_.recNo() : -1; }

} // namespace db
