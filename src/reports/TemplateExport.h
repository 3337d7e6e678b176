#pragma once
// Filling a spreadsheet template: header markers replaced anywhere on the
// active sheet, and one copy of the "#DBF" pattern row per record.
#include "platform/xls/Workbook.h"
#include "reports/ExportRows.h"

#include <functional>
#include <optional>

class TemplateExport {
public:
    // False, and nothing open, when the file does not exist (its name is
    // matched without regard to case); xls::Error when it is not a workbook.
    // The first sheet becomes the active one.
    bool open(const QString& path);
    bool isOpen() const { return workbook_.has_value(); }
    void close() { workbook_.reset(); }

    // The rest throw xls::Error when no workbook is open.
    void fillMarker(const QString& marker, const QString& text);
    // `pump` runs after each record, so a window can repaint meanwhile.
    void writeRows(ExportRows& rows, const std::function<void()>& pump = {});
    // How many records writeRows can put on the sheet before it would pass
    // its 65,536 rows; -1 when the sheet has no pattern row (nothing is written).
    int rowsThatFit();
    void saveAs(const QString& path) const;

    xls::Sheet& activeSheet();

    // The text a marker is compared as: blanks around it removed, a to z in capitals.
    static QString markerKey(const QString& text);

private:
    // The last row holding the pattern marker (0 when none), the markers
    // emptied when asked.
    int patternRow(bool clearMarkers);
    std::optional<xls::Workbook> workbook_;
};
