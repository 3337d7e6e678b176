#pragma once
// The physical field list of a table as the upgrade probes it, and the
// in-place change of one field.
#include "platform/dbengine/Table.h"

#include <QString>
#include <vector>

class TableLayout {
public:
    // The fields of the table in `file`; os::Failure when it cannot be read.
    static TableLayout read(const QString& file);

    const std::vector<db::FieldInfo>& fields() const { return fields_; }
    bool has(const QString& name) const { return find(name) != nullptr; }
    // -1 when the field is missing.
    int width(const QString& name) const;
    // 0 when the field is missing.
    char type(const QString& name) const;
    // A missing field is not narrower than anything.
    bool narrowerThan(const QString& name, int w) const
    {
        const int x = width(name);
        return x >= 0 && x < w;
    }

    // Gives field `name` of the table in `file` the width `width` (and the
    // text type when `toText`), keeping every value; the table must be free.
    static void changeField(const QString& file, const QString& name, int width, bool toText);

private:
    const db::FieldInfo* find(const QString& name) const;
    std::vector<db::FieldInfo> fields_;
};
