#pragma once
// A BIFF8 workbook (.xls) in a compound file. The workbook-wide records, the
// other streams and storages of the file and every record of a sheet that is
// not interpreted are written back as they were read.
#include "platform/xls/CompoundFile.h"
#include "platform/xls/Sheet.h"

#include <QString>
#include <vector>

namespace xls {

struct Font {
    QString name = QStringLiteral("Arial");
    int height = 200;   // twips
    bool bold = false;
    bool italic = false;
};

enum class Border { None = 0, Thin = 1, Medium = 2 };
enum class HAlign { General = 0, Left = 1, Center = 2, Right = 3 };
enum class VAlign { Top = 0, Center = 1, Bottom = 2 };

struct CellFormat {
    int font = 0;          // index given by addFont, 0 for the default font
    int numberFormat = 0;  // built-in index or one given by addNumberFormat
    HAlign hAlign = HAlign::General;
    VAlign vAlign = VAlign::Bottom;
    bool wrap = false;
    Border left = Border::None, right = Border::None, top = Border::None, bottom = Border::None;
};

class Workbook {
public:
    // A new workbook with the given sheets, the default font and formats.
    explicit Workbook(const QStringList& sheetNames = {QStringLiteral("Sheet1")});

    // Throw xls::Error (an os::Failure) with a message for the user.
    static Workbook open(const QString& path);
    static Workbook fromBytes(const QByteArray& file);

    int sheetCount() const { return int(sheets_.size()); }
    Sheet& sheet(int index);             // from 0
    const Sheet& sheet(int index) const;

    // The sheet the workbook opens on (WINDOW1 and each sheet's selection flag).
    int activeSheet() const { return active_; }
    void setActiveSheet(int index);

    int addFont(const Font& font);
    int addNumberFormat(const QString& code);
    int addFormat(const CellFormat& format);   // a cell XF

    // What a cell format (XF index) says of its text: whether it wraps, and
    // the height of its font in twips (the default font's for an unknown XF).
    bool wraps(int xf) const;
    int fontHeight(int xf) const;

    QByteArray toBytes() const;
    // Writes a temporary file beside `path` and renames it over `path`, so a
    // failure leaves no half-written file.
    void save(const QString& path) const;

private:
    struct Unread {};
    explicit Workbook(Unread) {}
    void readGlobals(const QByteArray& stream);
    int insertAfterLast(quint16 type, Record record, quint16 orBefore);
    const Record* nth(quint16 type, int index) const;

    CompoundFile file_;
    std::vector<Record> globals_;   // without the shared strings; BOUNDSHEET offsets are rewritten
    int sstAt_ = -1;                // place of the shared strings in globals_
    std::vector<Sheet> sheets_;     // in the order of their BOUNDSHEET records
    std::vector<int> boundSheets_;  // place of each sheet's BOUNDSHEET in globals_
    int active_ = 0;
};

} // namespace xls
