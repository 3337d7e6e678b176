#pragma once
// Compound files (the container of .xls workbooks): a tree of storages and
// streams kept in sectors chained by a FAT, small streams in a mini stream.
#include <QByteArray>
#include <QString>
#include <vector>

namespace xls {

struct CfbEntry {
    QString name;
    bool storage = false;
    QByteArray clsid = QByteArray(16, '\0');
    quint32 stateBits = 0;
    QByteArray times = QByteArray(16, '\0');   // creation and modification FILETIMEs
    QByteArray data;                            // streams only
    std::vector<CfbEntry> children;             // storages only

    // The child named `name` (compared without regard to case), or null.
    const CfbEntry* child(const QString& name) const;
    CfbEntry* child(const QString& name);
};

class CompoundFile {
public:
    CompoundFile();

    // Throws xls::Error when the bytes are not a sound compound file.
    static CompoundFile parse(const QByteArray& bytes);
    // Version 3 layout (512-byte sectors) with every stream and storage of the tree.
    QByteArray serialize() const;

    CfbEntry root;   // "Root Entry"
};

} // namespace xls
