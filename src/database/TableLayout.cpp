#include "database/TableLayout.h"

#include "platform/dbengine/TableFile.h"

TableLayout TableLayout::read(const QString& file)
{
    // Only the header is read: a probe of a large table stays cheap.
    const db::TableFile table(file, db::TableFile::Mode::Read);
    TableLayout layout;
    for (const db::FieldDesc& f : table.header().fields)
        layout.fields_.push_back({f.name, f.type, f.width, f.decimals});
    return layout;
}

int TableLayout::width(const QString& name) const
{
    for (const Field& f : fields_)
        if (f.name.compare(name, Qt::CaseInsensitive) == 0)
            return f.width;
    return -1;
}

char TableLayout::type(const QString& name) const
{
    for (const Field& f : fields_)
        if (f.name.compare(name, Qt::CaseInsensitive) == 0)
            return f.type;
    return 0;
}

void TableLayout::changeField(const QString& file, const QString& name, int width, bool toText)
{
    (void)file; (void)name; (void)width; (void)toText;
    throw std::logic_error("restructure not available yet");
}
