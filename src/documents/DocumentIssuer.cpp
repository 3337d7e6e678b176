/*
 * Produces the document of a request, either by reopening the kept copy or by filling an RTF
 * template. Both ways load the request and write a log entry first, and both end by opening the
 * file in the shell and asking for the PDF copy. When filling, the destination, the fillers and
 * the template are settled first, then the placeholder pairs are gathered and the body is written.
 * Acts go to the data folder in use, the other kinds to a new temporary file.
 */
#include "documents/DocumentIssuer.h"

#include "database/ChangeLog.h"
#include "database/Schema.h"
#include "documents/DocumentPairs.h"
#include "documents/PdfCopy.h"
#include "documents/RtfReplacer.h"
#include "platform/os/Failure.h"
#include "platform/os/FileNames.h"
#include "platform/os/MessagePort.h"
#include "requests/RequestStore.h"
#include "platform/os/ReplacingFile.h"
#include "startup/Payloads.h"
#include "startup/Program.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace documents {

namespace {

const QString kSettingsSection = QStringLiteral("CONST");
const QStringList kRegimeNames = {QStringLiteral("REGJUR"), QStringLiteral("REGEC"), QStringLiteral("REGTEH"),
                                  QStringLiteral("LUCSCOP")};

// IDCERERE names files: only a whole number above 0 may do that.
QString requestId(qint64 id)
{
    if (id <= 0)
        throw os::Failure(QStringLiteral("Cererea nu are un numar intern valid (IDCERERE \"%1\").").arg(id));
    return QString::number(id);
}

// A file that is missing, is a folder or cannot be opened counts as not complete, so the caller
// makes the document anew instead of reopening it.
bool isCompleteKept(const QString& path)
{
    QFile f(path);
    return QFileInfo(path).isFile() && f.open(QIODevice::ReadOnly) && isCompleteRtf(f.readAll());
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

// The fallback is written back on first use, so the key then stands in the settings with a value
// that can be edited. A key stored with an empty value counts as unset and is overwritten too.
QString DocumentIssuer::filler(const QString& key, const QString& fallback) const
{
    const QString value = program_.settings().readSetting(kSettingsSection, key);
    if (!value.isEmpty())
        return value;
    program_.settings().writeSetting(kSettingsSection, key, fallback);
    return fallback;
}

QString DocumentIssuer::issue(DocumentKind kind, qint64 id, const IssueContext& context)
{
    const QString number = requestId(id);
    // A kept document is reopened as it is: of the request, only what the
    // log entry names is read. One cut short (a full disk, a kill, an older
    // version that wrote it in place) would open so at every print: it is
    // made anew.
    const QString kept = kind == DocumentKind::Act ? keptDocument(number) : QString();
    // A link planted in the document's place is neither opened nor written through.
    if (!kept.isEmpty())
        if (const QString refusal = os::notAPlainFile(kept); !refusal.isEmpty())
            throw os::Failure(
                QStringLiteral("Documentul %1 nu este deschis: %2").arg(QDir::toNativeSeparators(kept), refusal));
    // For kinds other than Act `kept` is empty, so they are never reopened.
    const bool reopening = !kept.isEmpty() && isCompleteKept(kept);
    const requests::RequestStore store(program_);
    // Filling a template needs the stored rows and the regime texts, hence the full load on that
    // path.
    const std::optional<requests::Request> request = reopening ? store.loadHeader(id) : store.load(id);
    if (!request)
        throw os::Failure(QString::fromLatin1(requests::kRequestGoneText));
    const QString tipcere = request->cereri.value(QStringLiteral("TIPCERE")).toString();
    // The entry is written before the document is made, so a print that fails further down, for
    // example on a missing template, is logged as well.
    writeLog(program_, QStringLiteral("Listare ") + tipcere + QStringLiteral(" - ")
                           + request->cereri.value(QStringLiteral("SUBSEMN")).toString());

    RtfReplacer rtf;
    if (kind == DocumentKind::Act) {
        // The same path serves both cases: a complete file is opened from it, an incomplete one is
        // replaced at it.
        rtf.destination = kept;
        if (reopening) {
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

    // The type steers everything below: 0 is a building permit, 1 a demolition permit and 2 the
    // certificate. A negative one must stop here, since templateName would treat it as a permit.
    const int type = requestType(tipcere);
    if (type < 0)
        throw os::Failure(QStringLiteral("Tipul cererii \"%1\" nu este cunoscut; documentul nu poate fi listat.")
                              .arg(tipcere));
    rtf.source = os::findNoCase(program_.folders().dataInUse, templateName(kind, type));
    if (!QFileInfo(rtf.source).isFile()) {
        // This failure is shown to the user here and returned as an empty text, not thrown, so
        // callers must check the result before using it as a path.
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
    // The certificate gets no [TIPAUT] pair, as the word only tells the two permit types apart.
    if (type != 2)
        rtf.addPair(QStringLiteral("[TIPAUT]"), type == 0 ? QStringLiteral("CONSTRUIRE") : QStringLiteral("DESFIINTARE"));
    addAll(rtf, cereriPairs(request->stored.cereri, small));
    // The details come from the `urb` row for a certificate and from the `aut` row for both
    // permits; `type` is passed on with them.
    addAll(rtf, detailPairs(type == 2 ? request->stored.urb : request->stored.aut, type, small));
    // Each regime text is split into numbered slots counted from 1, so the first two pieces of
    // REGJUR fill [REGJUR1] and [REGJUR2]. The number of pairs follows what regimeSlots returns.
    for (const QString& name : kRegimeNames) {
        const QStringList filled = regimeSlots(rtfText(request->regime.value(name)), large);
        for (int k = 0; k < filled.size(); ++k)
            rtf.addPair(QLatin1Char('[') + name + QString::number(k + 1) + QLatin1Char(']'), filled[k]);
    }

    // The pairs must all be in place before the body is written, and the file finished before the
    // shell and the PDF copy are given its path.
    rtf.writeBody(1);
    rtf.finish();
    rtf.openResult(program_.shell());
    requestPdfCopy(program_, rtf.destination);
    return rtf.destination;
}

} // namespace documents
