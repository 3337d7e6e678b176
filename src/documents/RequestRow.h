#pragma once
#include <QString>
#include <QStringList>

namespace db { class Query; }

namespace documents {

// One row of a table as the documents read it: the field names in the
// table's order and each field's text (dates "dd.MM.yyyy", numbers with "."
// and no thousands separator, texts without their trailing blanks).
struct RequestRow {
    QStringList names;
    QStringList texts;

    // The text of a field named without regard to case; empty when absent.
    QString text(const QString& name) const;
    void append(const QString& name, const QString& text)
    {
        names << name;
        texts << text;
    }
};

// The current row of an open query; a field whose text cannot be read
// counts as empty.
RequestRow currentRow(const db::Query& query);

} // namespace documents
