#pragma once
// A table model over an open query for the grids. Cells are read from the
// query's snapshot when a view asks for them; nothing is copied up front.
#include "platform/dbengine/Query.h"
#include <QAbstractTableModel>
#include <functional>
#include <vector>

namespace db {

class ResultSet;

class QueryModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // Reads one field of the row being computed.
    class Row {
    public:
        Field fieldByName(const QString& name) const;
    private:
        friend class QueryModel;
        Row(const ResultSet& rs, int row) : rs_(rs), row_(row) {}
        const ResultSet& rs_;
        int row_;
    };
    using Calculation = std::function<QVariant(const Row&)>;

    explicit QueryModel(Query& query, QObject* parent = nullptr);
    ~QueryModel() override;

    // The columns shown, in order: a field of the query with its caption,
    // or a calculated column computed per row (a calculated field). With no
    // column chosen every field of the query is shown under its name.
    void addColumn(const QString& fieldName, const QString& caption);
    void addCalculatedColumn(const QString& caption, Calculation calculation);
    void clearColumns();
    // The field a column shows (empty for a calculated column).
    QString columnField(int column) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The query's current row (follows first/next/locate).
    int currentRow() const;

signals:
    void currentRowChanged(int row);

private:
    void onChange(Query::Change change);
    struct Column {
        QString field;
        QString caption;
        Calculation calc;
        mutable int index = -2;   // column of the result set, looked up once per reset
    };
    int resolve(const Column& c) const;
    Query& query_;
    int listener_ = 0;
    std::shared_ptr<const ResultSet> rs_;
    std::vector<Column> columns_;
};

} // namespace db
