/*
 * Presents a vector of row pointers as a flat, read-only table with texts and urgency colours, and
 * sorts it in place. The owner hands the pointers in through setRows and must keep the rows
 * themselves alive, since data and sort read through them. Sorting reorders the vector alone, so a
 * row number is good only until the next sort or setRows.
 */
#include "termswindow/TermsModel.h"

#include <QColor>
#include <algorithm>

namespace {

// The order matches kHeaders and the column numbers the views use. Extension must stay last, since
// columnCount hides it by stopping just before it.
enum Column { Number, Received, Type, Standing, Term, Days, Extension };

const QString kDate = QStringLiteral("dd.MM.yyyy");

} // namespace

QString TermsModel::standingText(terms::TermList list)
{
    switch (list) {
    case terms::TermList::Late:
        return QStringLiteral("termen depasit");
    case terms::TermList::Due:
        return QStringLiteral("scadenta");
    case terms::TermList::Expiring:
        return QStringLiteral("expira");
    case terms::TermList::NotStarted:
        return QStringLiteral("lucrari neincepute");
    case terms::TermList::WorksLate:
        return QStringLiteral("lucrari depasite");
    }
    return {};
}

TermsModel::TermsModel(bool extension, QObject* parent) : QAbstractTableModel(parent), extension_(extension) {}

void TermsModel::setRows(std::vector<const TermRow*> rows)
{
    // The reset makes attached views drop their current index and selection, so a caller that
    // wants a current row must set it afterwards.
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

const TermRow* TermsModel::row(int index) const
{
    return index >= 0 && index < int(rows_.size()) ? rows_[size_t(index)] : nullptr;
}

// A valid parent has no children, as the model is a table and not a tree.
int TermsModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

int TermsModel::columnCount(const QModelIndex& parent) const
{
    // Extension is 6, so the count is 7 with that column and 6 without it.
    return parent.isValid() ? 0 : (extension_ ? Extension + 1 : Extension);
}

QVariant TermsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    static const char* const kHeaders[] = {"Nr. cerere", "Data intrarii", "Tip cerere",        "Situatie",
                                           "Termen",     "Zile",          "Prelungire pana la"};
    return section >= 0 && section <= Extension ? QString::fromLatin1(kHeaders[section]) : QVariant();
}

QVariant TermsModel::data(const QModelIndex& index, int role) const
{
    const TermRow* r = row(index.row());
    if (!r)
        return {};
    switch (role) {
    case Qt::BackgroundRole:
        return urgency(r->entry.daysLeft);
    case Qt::ForegroundRole:
        return QColor(Qt::black);
    case Qt::DisplayRole:
        switch (index.column()) {
        case Number:
            return QString::number(r->nrcere);
        case Received:
            return r->datacere.toString(kDate);
        case Type:
            return r->tipcere;
        case Standing:
            return standingText(r->entry.list);
        case Term:
            return r->entry.term.toString(kDate);
        case Days:
            return QString::number(r->entry.daysLeft);
        case Extension:
            return r->entry.extensionBy.toString(kDate);
        default:
            break;
        }
        break;
    default:
        break;
    }
    return {};
}

void TermsModel::sort(int column, Qt::SortOrder order)
{
    // An empty date counts as 0 and sorts before present-day ones.
    auto day = [](const QDate& d) { return d.isValid() ? d.toJulianDay() : 0; };
    auto key = [&](const TermRow* r) -> qint64 {
        switch (column) {
        case Number:
            return r->nrcere;
        case Received:
            return day(r->datacere);
        case Standing:
            return qint64(r->entry.list);
        case Term:
            return day(r->entry.term);
        case Days:
            return r->entry.daysLeft;
        case Extension:
            return day(r->entry.extensionBy);
        // An unknown column gives equal keys, and the stable sort then leaves the order as it is.
        default:
            return 0;
        }
    };
    // The type is compared as text, since key gives numbers only.
    auto less = [&](const TermRow* a, const TermRow* b) {
        return column == Type ? a->tipcere < b->tipcere : key(a) < key(b);
    };
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // The rows behind the persistent indexes are noted before sorting, while the row numbers still
    // fit them.
    const QModelIndexList kept = persistentIndexList();
    std::vector<const TermRow*> keptRows;
    for (const QModelIndex& i : kept)
        keptRows.push_back(row(i.row()));
    // Descending order swaps the arguments instead of reversing the result, so equal rows keep
    // their order both ways.
    if (order == Qt::AscendingOrder)
        std::stable_sort(rows_.begin(), rows_.end(), less);
    else
        std::stable_sort(rows_.begin(), rows_.end(), [&](const TermRow* a, const TermRow* b) { return less(b, a); });
    // The selected row stays selected where it went.
    QModelIndexList moved;
    for (qsizetype i = 0; i < kept.size(); ++i) {
        // Rows are found again by pointer: one kept at row 0 that now stands at row 4 gets an
        // index there, in the same column.
        const auto at = std::find(rows_.begin(), rows_.end(), keptRows[size_t(i)]);
        moved << (at == rows_.end() ? QModelIndex() : index(int(at - rows_.begin()), kept[i].column()));
    }
    changePersistentIndexList(kept, moved);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

QColor TermsModel::urgency(qint64 daysLeft)
{
    if (daysLeft < 0)
        return QColor(0xF4, 0xCC, 0xCC); // over: light red
    if (daysLeft <= 7)
        return QColor(0xFF, 0xE8, 0xA8); // within a week: light amber
    return QColor(0xDF, 0xF0, 0xD8); // later: light green
}
