// A period report of N rows: open the template, fill the header markers,
// write the rows, save. Budget: 10,000 rows within a second, linear in N.
#include "platform/xls/Workbook.h"
#include "reports/TemplateExport.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// A row source that stores nothing: each cell is computed from the row position at_, so its own
// memory stays the same at any row count and the timing is not mixed with loading data.
class Rows : public ExportRows {
public:
    explicit Rows(int n) : n_(n) {}
    QStringList fieldNames() const override
    {
        return {"PRIMARIA", "NR", "SUBSEMN", "ADRESADOM", "SCOPT", "ADRESA", "VALOARE", "STATUT", "ARHITECT"};
    }
    // Counts the current row too: with n_ = 3 it gives 3 before the first next() and 0 after the
    // third.
    int remaining() const override { return n_ - at_; }
    void next() override { ++at_; }
    ExportValue value(int f) const override
    {
        // The index f is the position in fieldNames(), so the two must change together; 0
        // (PRIMARIA) and 8 (ARHITECT) share the default text.
        switch (f) {
        case 1: return {true, QStringLiteral("%1/05.03.2017").arg(at_ + 1), 0};
        case 2: return {true, QStringLiteral("BENEFICIAR %1").arg(at_ % 997), 0};
        case 3: return {true, QStringLiteral("jud.ALBA comuna X str.Lunga nr.%1").arg(at_ % 300), 0};
        case 4: return {true, QStringLiteral("Construire locuinta P+1"), 0};
        case 5: return {true, QStringLiteral("str.Y nr.%1").arg(at_ % 500), 0};
        // The one numeric cell: flag false, empty text, and a value cycling from 0 to 49000, so
        // row position 51 gives 1000.
        case 6: return {false, {}, 1000.0 * (at_ % 50)};
        case 7: return {true, QStringLiteral("in lucru"), 0};
        default: return {true, QStringLiteral("Primaria Sebes"), 0};
        }
    }

private:
    int n_;
    int at_ = 0;
};

// The shape of the permit report: header, column titles, pattern row 11,
// a signature under it and a total of the values.
QString writeTemplate(const QString& dir)
{
    xls::Workbook wb({QStringLiteral("Raport")});
    xls::CellFormat f;
    f.left = f.right = f.top = f.bottom = xls::Border::Thin;
    f.wrap = true;
    const int body = wb.addFormat(f);
    xls::Sheet& s = wb.sheet(0);
    s.setText(1, 1, QStringLiteral("PRIMARIA"));
    s.setText(1, 3, QStringLiteral("#PRIMARIA"));
    s.setText(6, 1, QStringLiteral("[Perioada]"));
    // Merge ranges count from 0 while setText counts from 1: this is row 6, columns 1 to 10.
    s.addMerge({5, 0, 5, 9});
    const QStringList pattern{"%NRCRT", "#Primaria", "#NR", "#SUBSEMN", "#AdresaDom", "#SCOPT",
                              "#Adresa", "#Valoare", "#Statut", "#Arhitect", "#DBF"};
    for (int c = 0; c < pattern.size(); ++c) {
        s.setText(8, c + 1, QStringLiteral("Titlu %1").arg(c));
        s.setXf(11, c + 1, body);
        s.setText(11, c + 1, pattern[c]);
    }
    // Pattern row 11, columns 10 and 11, which hold #Arhitect and #DBF.
    s.addMerge({10, 9, 10, 10});
    s.setText(13, 6, QStringLiteral("DIRECTOR,"));
    const QString path = dir + QStringLiteral("/RaportAC.xls");
    wb.save(path);
    return path;
}

void ExportReport(benchmark::State& state)
{
    QTemporaryDir dir;
    // Written once before the loop, so building the template is not timed.
    const QString tpl = writeTemplate(dir.path());
    const QString out = dir.filePath(QStringLiteral("Rap0.xls"));
    for (auto _ : state) {
        TemplateExport ex;
        ex.open(tpl);
        ex.fillMarker(QStringLiteral("#Primaria"), QStringLiteral("Sebes"));
        ex.fillMarker(QStringLiteral("[Perioada]"), QStringLiteral("in perioada 01.01.2017 - 31.12.2017"));
        // Made anew on each pass, since writing moves at_ forward and a used source would have no
        // rows left.
        Rows rows(int(state.range(0)));
        ex.writeRows(rows);
        ex.saveAs(out);
    }
    // Gives the row count as N to the linear fit requested by Complexity(oN).
    state.SetComplexityN(state.range(0));
}

} // namespace

BENCHMARK(ExportReport)->Arg(1000)->Arg(5000)->Arg(10000)->Arg(20000)->Arg(40000)
    ->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

BENCHMARK_MAIN();
