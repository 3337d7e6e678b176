/*
 * Puts together the registration receipt of a request as a PDF and opens it. issue() drives the
 * work: content() gathers the values from the stored request, the term rule, the key file and the
 * caller's context, slipPdf() draws them in memory, and only then is a temporary file written,
 * logged and opened. The drawing runs down the page through Column objects, each keeping the
 * position below its last text. Lengths are device units, converted from millimetres by mm().
 * Failures along the way are thrown as os::Failure.
 */
#include "documents/RegistrationSlip.h"

#include "database/ChangeLog.h"
#include "platform/os/ClockPort.h"
#include "platform/os/Failure.h"
#include "platform/os/ReplacingFile.h"
#include "platform/os/ShellPort.h"
#include "requests/RequestStore.h"
#include "startup/Payloads.h"
#include "startup/Program.h"
#include "startup/Settings.h"
#include "statuscode/CheckCode.h"
#include "statuscode/StatusPageAddress.h"
#include "statuscode/StatusSecret.h"
#include "terms/TermRule.h"

#include <QBuffer>
#include <QDir>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <qrencode.h>

#include <memory>

namespace documents {

namespace {

// Used both by mm() and as the writer's resolution; the two must agree or every length on the page
// changes scale.
constexpr int kDpi = 300;
constexpr double kQrMm = 42;
const QString kDate = QStringLiteral("dd.MM.yyyy");

// Millimetres to device units: the QR side of 42 mm becomes 42 * 300 / 25.4, about 496.
double mm(double v) { return v * kDpi / 25.4; }

QFont font(double points, bool bold = false, bool fixed = false)
{
    QFont f(fixed ? QStringLiteral("DejaVu Sans Mono") : QStringLiteral("DejaVu Sans"));
    f.setStyleHint(fixed ? QFont::Monospace : QFont::SansSerif);
    // Given in points, which Qt scales by the resolution of the device, so font sizes do not pass
    // through mm().
    f.setPointSizeF(points);
    f.setBold(bold);
    // No ligatures: a PDF reader that copies or reads the text aloud would
    // give "ﬁ" for "fi", and the code must read back letter for letter.
    f.setStyleStrategy(QFont::PreferNoShaping);
    return f;
}

// The QR code's dark modules as one path, a rectangle per run of a row, so
// that no viewer shows seams between neighbouring modules.
QPainterPath qrPath(const QString& text, const QRectF& square)
{
    const QByteArray bytes = text.toUtf8();
    // Version 0 lets the library take the smallest symbol that holds the text, and the last
    // argument keeps upper and lower case apart. The pointer frees the symbol on every way out,
    // the exception included.
    std::unique_ptr<QRcode, void (*)(QRcode*)> qr(
        QRcode_encodeString(bytes.constData(), 0, QR_ECLEVEL_M, QR_MODE_8, 1), QRcode_free);
    if (!qr)
        throw os::Failure(QStringLiteral("Adresa %1 nu poate fi scrisa intr-un cod QR.").arg(text));
    // The symbol's side in modules. With 29 modules, the square is divided by 37, and a side of
    // 496 units gives modules of about 13.4 units.
    const int w = qr->width;
    // Four modules of quiet zone on every side, as readers need.
    const double module = square.width() / (w + 8);
    const QPointF origin = square.topLeft() + QPointF(4 * module, 4 * module);
    QPainterPath path;
    // Under this rule an area covered by two rectangles stays filled; the default odd-even rule
    // would leave it white.
    path.setFillRule(Qt::WindingFill);
    for (int y = 0; y < w; ++y) {
        // The loop has no step of its own: a light module moves x by one, a dark run moves it to
        // the run's end.
        for (int x = 0; x < w;) {
            // Only the lowest bit of a module's byte tells dark from light; the others carry the
            // library's own marks.
            if (!(qr->data[y * w + x] & 1)) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < w && (qr->data[y * w + x] & 1))
                ++x;
            path.addRect(QRectF(origin.x() + start * module, origin.y() + y * module, (x - start) * module, module));
        }
    }
    return path;
}

// Writes lines down the page from `y`, each wrapped to the width given.
class Column {
public:
    Column(QPainter& p, double left, double width, double y) : p_(p), left_(left), width_(width), y_(y) {}
    // The 200 mm height only gives the text room to wrap. The position moves by the height really
    // used, plus `after` in millimetres, so a long text pushes down what follows.
    void line(const QString& text, const QFont& f, int align = Qt::AlignLeft, double after = 1.5)
    {
        p_.setFont(f);
        QRectF used;
        p_.drawText(QRectF(left_, y_, width_, mm(200)), align | Qt::TextWordWrap, text, &used);
        y_ += used.height() + mm(after);
    }
    // A caption and its value on one row.
    void pair(const QString& caption, const QString& value)
    {
        const double captionWidth = mm(58);
        p_.setFont(font(11));
        QRectF used;
        p_.drawText(QRectF(left_, y_, captionWidth, mm(40)), Qt::AlignLeft | Qt::TextWordWrap, caption, &used);
        p_.setFont(font(11.5, true));
        QRectF usedValue;
        p_.drawText(QRectF(left_ + captionWidth, y_, width_ - captionWidth, mm(40)), Qt::AlignLeft | Qt::TextWordWrap,
                    value, &usedValue);
        // The taller of the two cells sets the next row, so a long applicant's name that wraps
        // does not run into the row below.
        y_ += std::max(used.height(), usedValue.height()) + mm(2.5);
    }
    // Takes millimetres, while y() gives device units; callers that pass on a measured height must
    // convert it.
    void skip(double v) { y_ += mm(v); }
    double y() const { return y_; }

private:
    QPainter& p_;
    double left_, width_, y_;
};

// "Primaria Horea" becomes "PRIMARIA HOREA", and "Horea" gives the same. A blank name stays empty,
// which makes slipPdf leave the line out.
QString townHallHeading(const QString& townHall)
{
    const QString name = townHall.trimmed().toUpper();
    if (name.isEmpty() || name.startsWith(QLatin1String("PRIMARIA")))
        return name;
    return QStringLiteral("PRIMARIA ") + name;
}

} // namespace

QByteArray slipPdf(const SlipContent& s)
{
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    {
        QPdfWriter pdf(&out);
        // Page size, margins and resolution are set before the painter begins, because the width
        // read below depends on them: 210 mm less two margins of 20 leaves 170 mm, about 2008
        // units.
        pdf.setPageSize(QPageSize(QPageSize::A4));
        pdf.setPageMargins(QMarginsF(20, 18, 20, 18), QPageLayout::Millimeter);
        pdf.setResolution(kDpi);
        pdf.setTitle(QStringLiteral("Dovada inregistrare %1/%2").arg(s.nrcere).arg(s.datacere.year()));
        pdf.setCreator(QStringLiteral("Permitra 3"));
        QPainter p;
        if (!p.begin(&pdf))
            throw os::Failure(QStringLiteral("Dovada de inregistrare nu poate fi scrisa ca PDF."));
        p.setPen(Qt::black);
        const double width = pdf.width();
        Column c(p, 0, width, 0);
        c.line(QStringLiteral("ROMANIA"), font(11, true), Qt::AlignLeft, 0.5);
        if (!s.county.trimmed().isEmpty())
            c.line(QStringLiteral("JUDETUL ") + s.county.trimmed().toUpper(), font(11, true), Qt::AlignLeft, 0.5);
        if (!townHallHeading(s.townHall).isEmpty())
            c.line(townHallHeading(s.townHall), font(11, true), Qt::AlignLeft, 0.5);
        c.line(QStringLiteral("Compartimentul urbanism"), font(11), Qt::AlignLeft, 0.5);
        c.skip(14);
        c.line(QStringLiteral("DOVADA DE INREGISTRARE"), font(18, true), Qt::AlignHCenter, 2);
        c.line(QStringLiteral("Cererea nr. %1 din %2").arg(s.nrcere).arg(s.datacere.toString(kDate)), font(13),
               Qt::AlignHCenter, 12);
        c.pair(QStringLiteral("Numarul cererii"), QString::number(s.nrcere));
        c.pair(QStringLiteral("Data inregistrarii"), s.datacere.toString(kDate));
        c.pair(QStringLiteral("Tipul cererii"), s.tipcere);
        c.pair(QStringLiteral("Solicitant"), s.applicant);
        // Without a valid term the row is left out, so no empty caption is printed.
        if (s.term.isValid())
            c.pair(QStringLiteral("Termenul legal de emitere"), s.term.toString(kDate));
        c.skip(8);

        // The code stands out, in a letter that tells every character apart,
        // in two groups of four as it is easiest read out.
        const double boxTop = c.y();
        // A second column, 6 mm in from each side and 4 mm down, writes the text first. The frame
        // can be drawn only afterwards, since its height follows from where that text ended.
        Column box(p, mm(6), width - mm(12), boxTop + mm(4));
        box.line(QStringLiteral("Codul de verificare"), font(11), Qt::AlignHCenter, 1.5);
        box.line(s.code.left(4) + QLatin1Char(' ') + s.code.mid(4), font(24, true, true), Qt::AlignHCenter, 1.5);
        box.line(QStringLiteral("Cu numarul, anul si acest cod aflati stadiul cererii. Nu il dati altcuiva."),
                 font(9.5), Qt::AlignHCenter, 3);
        QPen frame(Qt::black);
        frame.setWidthF(mm(0.5));
        p.setPen(frame);
        p.drawRect(QRectF(0, boxTop, width, box.y() - boxTop));
        p.setPen(Qt::black);
        // The outer column has not moved while the box was written. The box height is turned back
        // into millimetres for skip(), with 10 mm of space added.
        c.skip((box.y() - boxTop) / mm(1) + 10);

        // Without a status page address there is nothing to scan, and the applicant is sent to the
        // counter instead.
        if (!s.address.isEmpty()) {
            const double qrSide = mm(kQrMm);
            const double top = c.y();
            // The QR code holds the full link, while the text beside it shows only the page's
            // address; whoever types that address enters number, year and code by hand.
            p.fillPath(qrPath(s.link, QRectF(width - qrSide, top, qrSide, qrSide)), Qt::black);
            // The text leaves room for the 42 mm code and a gap of 8 mm, which is 120 of the 170
            // mm.
            Column text(p, 0, width - qrSide - mm(8), top + mm(4));
            text.line(QStringLiteral("Stadiul cererii se afla pe pagina:"), font(11), Qt::AlignLeft, 1.5);
            text.line(s.address, font(12, true), Qt::AlignLeft, 3);
            text.line(QStringLiteral("Scrieti acolo numarul cererii, anul %1 si codul de verificare, sau scanati "
                                     "codul QR alaturat cu telefonul.")
                          .arg(s.datacere.year()),
                      font(10.5), Qt::AlignLeft, 2);
            // Goes on below the code or the text, whichever reaches further down.
            c.skip(std::max(qrSide, text.y() - top) / mm(1) + 8);
        } else {
            c.line(QStringLiteral("Stadiul cererii se afla la ghiseul compartimentului urbanism, cu numarul, anul si "
                                  "codul de verificare de mai sus."),
                   font(10.5), Qt::AlignLeft, 8);
        }
        c.line(QStringLiteral("Eliberata la %1.").arg(s.printed.toString(kDate)), font(10), Qt::AlignLeft, 1);
        // Ending the painter completes the PDF in the buffer; the block then destroys painter and
        // writer before the bytes are read.
        p.end();
    }
    return out.data();
}

RegistrationSlip::RegistrationSlip(Program& program) : program_(program) {}

SlipContent RegistrationSlip::content(qint64 id, const SlipContext& context) const
{
    const std::optional<requests::Request> request = requests::RequestStore(program_).loadHeader(id);
    // The request may have gone from the store since the caller got its id; no slip is made then.
    if (!request)
        throw os::Failure(QString::fromLatin1(requests::kRequestGoneText));
    const requests::Row& r = request->cereri;
    SlipContent s;
    s.county = context.county;
    s.townHall = context.townHall;
    s.nrcere = r.value(QStringLiteral("NRCERE")).toLongLong();
    s.datacere = r.value(QStringLiteral("DATACERE")).toDate();
    s.tipcere = r.value(QStringLiteral("TIPCERE")).toString().trimmed();
    s.applicant = r.value(QStringLiteral("SUBSEMN")).toString().trimmed();
    // Needs the type and the registration date set above. An invalid result is allowed and only
    // drops the row from the slip.
    s.term = terms::termAtRegistration(s.tipcere, s.datacere, context.terms);
    // The key file lies beside the shared settings file, so workstations that use the same
    // settings file use the same key.
    const QString keyFile = statuscode::StatusSecret::fileBeside(program_.settings().sharedFile());
    // The code is made from the request's id, not from the NRCERE number printed next to it.
    s.code = statuscode::CheckCode(statuscode::StatusSecret::readOrCreate(keyFile)).codeFor(id);
    s.address = statuscode::normalizedAddress(context.statusPageAddress);
    // The link carries number, year and code, so it comes after them; with an empty address it
    // stays empty and slipPdf does not use it.
    if (!s.address.isEmpty())
        s.link = statuscode::answerLink(s.address, s.nrcere, s.datacere.year(), s.code);
    s.printed = program_.clock().today();
    return s;
}

QString RegistrationSlip::issue(qint64 id, const SlipContext& context)
{
    // Values and PDF are complete in memory before a file name is asked for, so a failure in
    // either leaves no file behind.
    const SlipContent s = content(id, context);
    const QByteArray pdf = slipPdf(s);
    const QString file = Payloads::uniqueTempName(program_, QStringLiteral("Dovada"), QStringLiteral(".pdf"));
    if (file.isEmpty())
        throw os::Failure(QStringLiteral("Nu mai pot crea fisiere temporare in %1.")
                              .arg(QDir::toNativeSeparators(program_.folders().tempFolder)));
    // writeWhole gives the reason for a failure, or an empty text on success.
    if (const QString why = os::ReplacingFile::writeWhole(file, pdf); !why.isEmpty())
        throw os::Failure(QStringLiteral("Dovada de inregistrare %1 nu poate fi scrisa: %2")
                              .arg(QDir::toNativeSeparators(file), why));
    // Logged only once the file is written, so a slip that failed leaves no entry.
    writeLog(program_, QStringLiteral("Listare Dovada inregistrare - ") + s.applicant);
    program_.shell().openDocument(file);
    return file;
}

} // namespace documents
