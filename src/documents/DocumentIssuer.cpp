#include "documents/DocumentIssuer.h"

#include "database/ChangeLog.h"
#include "database/Schema.h"
#include "documents/DocumentPairs.h"
#include "documents/PdfCopy.h"
#include "documents/RequestRow.h"
#include "documents/RtfReplacer.h"
#include "platform/dbengine/Query.h"
#include "platform/dbengine/ResultSet.h"
#include "platform/os/Failure.h"
#include "platform/os/FileNames.h"
#include "platform/os/MessagePort.h"
#include "startup/Payloads.h"
#include "startup/Program.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

namespace documents {

namespace {

const QString kSettingsSection = QStringLiteral("CONST");
const QStringList kRegimeNames = {QStringLiteral("REGJUR"), QStringLiteral("REGEC"), QStringLiteral("REGTEH"),
                                  QStringLiteral("LUCSCOP")};

// IDCERERE names files: only a whole number may do that.
QString requestId(const RequestRow& row)
{
    const QString id = row.text(QStringLiteral("IDCERERE")).trimmed();
    bool ok = false;
    const qlonglong n = id.toLongLong(&ok);
    if (!ok || n <= 0)
        throw os::Failure(QStringLiteral("Cererea nu are un numar intern valid (IDCERERE \"%1\").").arg(id));
    return QString::number(n);
}

bool isCompleteKept(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) && isCompleteRtf(f.readAll());
}

void addAll(RtfReplacer& rtf, const PairList& pairs)
{
    for (const auto& [name, value] : pairs)
        rtf.addPair(name, value);
}

} // namespace

DocumentIssuer::DocumentIssuer(Program& program) : program_(program) {}

QString DocumentIssuer::keptDocument(const QString& idcerere) const
{
    return os::findNoCase(program_.folders().dataInUse, idcerere + QStringLiteral(".rtf"));
}

QString DocumentIssuer::filler(const QString& key, const QString& fallback) const
{
    const QString value = program_.settings().readSetting(kSettingsSection, key);
    if (!value.isEmpty())
        return value;
    program_.settings().writeSetting(kSettingsSection, key, fallback);
    return fallback;
}

QString DocumentIssuer::issue(DocumentKind kind, const RequestRow& row, const IssueContext& context)
{
    const QString tipcere = row.text(QStringLiteral("TIPCERE"));
    writeLog(program_, QStringLiteral("Listare ") + tipcere + QStringLiteral(" - ") + row.text(QStringLiteral("SUBSEMN")));

    const QString id = requestId(row);
    RtfReplacer rtf;
    if (kind == DocumentKind::Act) {
        rtf.destination = keptDocument(id);
        // A kept document cut short (a full disk, a kill, an older version
        // that wrote it in place) would open as it is at every print: it is
        // made anew instead.
        if (QFileInfo(rtf.destination).isFile() && isCompleteKept(rtf.destination)) {
            rtf.openResult(program_.shell());
            requestPdfCopy(program_, rtf.destination);
            return rtf.destination;
        }
    } else {
        rtf.destination = Payloads::uniqueTempName(program_, QStringLiteral("List"), QStringLiteral(".rtf"));
        if (rtf.destination.isEmpty())
            throw os::Failure(QStringLiteral("Nu mai pot crea fisiere temporare in %1.")
                                  .arg(QDir::toNativeSeparators(program_.folders().tempFolder)));
    }

    const QString small = filler(QStringLiteral("SPATIUMIC"), defaultSmallFiller());
    const QString large = filler(QStringLiteral("SPATIUMARE"), defaultLargeFiller());

    const int type = requestType(tipcere);
    if (type < 0)
        throw os::Failure(QStringLiteral("Tipul cererii \"%1\" nu este cunoscut; documentul nu poate fi listat.")
                              .arg(tipcere));
    rtf.source = os::findNoCase(program_.folders().dataInUse, templateName(kind, type));
    if (!QFileInfo(rtf.source).isFile()) {
        program_.messages().mesaj(QStringLiteral("Listare"),
                                  QStringLiteral("\rNu exista fisierul ") + QDir::toNativeSeparators(rtf.source)
                                      + QStringLiteral(" !"),
                                  msg::Error, msg::OK);
        return QString();
    }
    if (!rtf.start())
        throw os::Failure(rtf.error());

    rtf.addPair(QStringLiteral("[DENJUDET]"), rtfText(context.county));
    rtf.addPair(QStringLiteral("[DENPRIMARIE]"), rtfText(context.townHall));
    rtf.addPair(QStringLiteral("[INTOCMIT]"), rtfText(context.user));
    if (type != 2)
        rtf.addPair(QStringLiteral("[TIPAUT]"), type == 0 ? QStringLiteral("CONSTRUIRE") : QStringLiteral("DESFIINTARE"));
    addAll(rtf, cereriPairs(row, small));

    {
        db::Query q;
        q.sql << QStringLiteral("SELECT * FROM ") + quotedTable(tableFile(program_, type == 2 ? QStringLiteral("URB")
                                                                                             : QStringLiteral("Aut")))
              << QStringLiteral("WHERE IDCERERE=") + id;
        q.open();
        q.first();
        RequestRow detail;
        if (!q.eof())
            detail = currentRow(q);
        else
            for (const QString& name : q.fieldNames())
                detail.append(name, QString());
        q.close();
        addAll(rtf, detailPairs(detail, type, small));
    }

    {
        db::Query q;
        q.sql << QStringLiteral("SELECT DENUM, NRLINIE, LINIE FROM ") + quotedTable(tableFile(program_, QStringLiteral("REGIM")))
              << QStringLiteral("WHERE IDCERERE=") + id << QStringLiteral("ORDER BY DENUM, NRLINIE");
        q.open();
        const auto rs = q.resultSet();
        const int lineColumn = rs ? rs->columnIndex(QStringLiteral("LINIE")) : -1;
        const int width = lineColumn >= 0 && rs->column(lineColumn).width > 0 ? rs->column(lineColumn).width : 120;
        QHash<QString, QStringList> lines;
        for (q.first(); !q.eof(); q.next())
            lines[q.fieldByName(QStringLiteral("DENUM")).asString().trimmed().toUpper()]
                << q.fieldByName(QStringLiteral("LINIE")).asString();
        q.close();
        for (const QString& name : kRegimeNames) {
            const QStringList filled = regimeSlots(rtfText(joinRegimeLines(lines.value(name), width)), large);
            for (int k = 0; k < filled.size(); ++k)
                rtf.addPair(QLatin1Char('[') + name + QString::number(k + 1) + QLatin1Char(']'), filled[k]);
        }
    }

    rtf.writeBody(1);
    rtf.finish();
    rtf.openResult(program_.shell());
    requestPdfCopy(program_, rtf.destination);
    return rtf.destination;
}

} // namespace documents
