/*
 * Takes a snapshot of a table's fields and answers questions about them by name, without regard to
 * case. Changing a field reads a fresh snapshot and hands an edited copy of one entry to the
 * engine.
 */
#include "database/TableLayout.h"

TableLayout TableLayout::read(const QString& file)
{
    TableLayout layout;
    layout.fields_ = db::fieldDescriptions(file);
    return layout;
}

// The pointer leads into `fields_`, so it must not outlive this layout.
const db::FieldInfo* TableLayout::find(const QString& name) const
{
    for (const db::FieldInfo& f : fields_)
        if (f.name.compare(name, Qt::CaseInsensitive) == 0)
            return &f;
    return nullptr;
}

int TableLayout::width(const QString& name) const
{
    const db::FieldInfo* f = find(name);
    return f ? f->width : -1;
}

char TableLayout::type(const QString& name) const
{
    const db::FieldInfo* f = find(name);
    return f ? f->type : 0;
}

void TableLayout::changeField(const QString& file, const QString& name, int width, bool toText)
{
    const TableLayout layout = read(file);
    const db::FieldInfo* old = layout.find(name);
    if (!old)
        throw os::Failure(QStringLiteral("Campul %1 lipseste din %2.").arg(name, file));
    // Copying the old entry carries over whatever is not changed here, including the name as the
    // table spells it, which may differ in case from `name`.
    db::FieldInfo changed = *old;
    changed.width = width;
    if (toText) {
        changed.type = 'C';
        changed.decimals = 0;
    }
    db::restructureField(file, changed.name, changed);
}
