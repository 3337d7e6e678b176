#pragma once
#include "requests/TermLists.h"

#include <QAbstractTableModel>
#include <vector>

// The rows of one tab of "Termene": a view over rows the window keeps,
// sorted in place by any column, each row on the background of its urgency.
class TermsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TermsModel(bool extension, QObject* parent = nullptr);

    void setRows(std::vector<const TermRow*> rows);
    const TermRow* row(int index) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    void sort(int column, Qt::SortOrder order) override;

    // Light backgrounds under black text: each is well above the 4.5:1
    // contrast that WCAG AA asks of body text.
    static QColor urgency(qint64 daysLeft);
    // What the "Situatie" column says of a row of `list`.
    static QString standingText(terms::TermList list);

private:
    bool extension_;
    std::vector<const TermRow*> rows_;
};
