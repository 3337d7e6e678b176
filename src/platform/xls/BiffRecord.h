#pragma once
// BIFF8 records: a type, a length and up to 8224 bytes of data.
#include <QByteArray>
#include <vector>

namespace xls {

namespace rt {
constexpr quint16 Formula = 0x0006, Eof = 0x000A, CalcCount = 0x000C, Note = 0x001C, Selection = 0x001D,
                  HorizontalPageBreaks = 0x001B, Continue = 0x003C, Font = 0x0031, ColInfo = 0x007D,
                  BoundSheet = 0x0085, Pane = 0x0041, MulRk = 0x00BD, MulBlank = 0x00BE, RString = 0x00D6,
                  DbCell = 0x00D7, Xf = 0x00E0, MergedCells = 0x00E5, MsoDrawing = 0x00EC, Sst = 0x00FC,
                  LabelSst = 0x00FD, ExtSst = 0x00FF, CondFmt = 0x01B0, Hlink = 0x01B8, Dimensions = 0x0200,
                  Blank = 0x0201, Number = 0x0203, Label = 0x0204, BoolErr = 0x0205, String = 0x0207,
                  Row = 0x0208, Index = 0x020B, Array = 0x0221, Table = 0x0236, Window2 = 0x023E,
                  Rk = 0x027E, Style = 0x0293, Format = 0x041E, ShrFmla = 0x04BC, Bof = 0x0809,
                  Scl = 0x00A0, Window1 = 0x003D, CodePage = 0x0042, DateMode = 0x0022, DefColWidth = 0x0055;
}

constexpr int kMaxRecordData = 8224;

struct Record {
    quint16 type = 0;
    QByteArray data;
};

// Splits a stream into records from `offset` up to the end of the stream or the
// EOF record closing the substream that starts there (nested substreams such
// as embedded charts included). Throws xls::Error on a cut record.
std::vector<Record> readSubstream(const QByteArray& stream, qsizetype offset);

// Appends the record, continuing data beyond 8224 bytes in CONTINUE records.
void appendRecord(QByteArray& out, quint16 type, const QByteArray& data);

} // namespace xls
