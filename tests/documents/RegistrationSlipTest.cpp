// The registration slip of a request: what it prints, its QR code as a phone
// reads it, the office's key made at the first slip, and the failures that
// print nothing.
#include "DocumentFixture.h"

#include "database/Schema.h"
#include "documents/RegistrationSlip.h"
#include "platform/dbengine/Query.h"
#include "platform/os/Failure.h"
#include "statuscode/CheckCode.h"
#include "statuscode/StatusSecret.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace documents;

namespace {

// Follows a registration slip from a stored request to the page a reader sees: content() gathers
// the data, slipPdf() turns it into a PDF, and issue() leaves the file in the temporary folder,
// opens it and logs it. Each test gets its own sandbox with requests 41 and 42; the first
// content() makes the key file there, and later calls reuse it. The PDF is read back with outside
// tools, and checks that need a missing tool are skipped. The address here ends in "/", which the
// slip must drop.
const QString kAddress = QStringLiteral("https://urbanism.primaria-sebes.ro/stare-cereri/");

SlipContext context(const QString& address = kAddress)
{
    terms::TermSettings t;
    // The terms behind the dates expected below: 03.02.2026 plus 15 days is 18.02.2026, and plus
    // 30 days is 05.03.2026, February having 28 days.
    t.certificateDays = 15;
    t.permitDays = 30;
    return {QStringLiteral("Alba"), QStringLiteral("Sebe\u0219"), t, address};
}

// A tool's standard output; empty when it is not installed or fails.
QByteArray run(const QString& program, const QStringList& args)
{
    if (QStandardPaths::findExecutable(program).isEmpty())
        return {};
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(120000) || p.exitCode() != 0)
        return {};
    return p.readAllStandardOutput();
}

struct SlipTest : ::testing::Test {
    DocumentFixture f;
    void SetUp() override
    {
        RequestData cu = DocumentFixture::fullRequest(2);
        cu.cereri["STATUT"] = "in lucru";
        f.addRequest(41, cu);
        f.addRequest(42, DocumentFixture::fullRequest(0));
    }
    QString keyFile() const { return statuscode::StatusSecret::fileBeside(f.program.settings().sharedFile()); }
    QString pdfFile(const QByteArray& pdf, const QString& name)
    {
        const QString path = f.box.path(name);
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(pdf);
        return path;
    }
    // What a phone reads off the printed page.
    QString scanned(const QString& pdf)
    {
        const QString prefix = f.box.path(QStringLiteral("page"));
        // pdftoppm puts its picture in a file and prints nothing, so empty output does not prove a
        // failure; page.png must be missing as well. With -singlefile the name gets no page
        // number.
        if (run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("150"), QStringLiteral("-png"),
                                             QStringLiteral("-singlefile"), pdf, prefix})
                .isNull() &&
            !QFileInfo::exists(prefix + QStringLiteral(".png")))
            return QStringLiteral("<no pdftoppm>");
        // --raw prints the bare content without the symbol type before it, so it can be compared
        // with the link. A page without a code gives an empty text, because zbarimg then exits
        // with an error that run() turns into nothing.
        return QString::fromUtf8(
                   run(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), prefix + ".png"}))
            .trimmed();
    }
};

} // namespace

TEST_F(SlipTest, PrintsTheRequestItsCodeAndTheLinkToItsState)
{
    // Must come before content(), which makes the key.
    EXPECT_FALSE(QFileInfo::exists(keyFile()));
    const SlipContent s = RegistrationSlip(f.program).content(41, context());
    // The office's key was made at this first slip, for its owner alone.
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(keyFile()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // The code is worked out again from the key file and the request's identifier 41, not its
    // number 412, so this holds only if the slip used the key that was saved.
    const QString code = statuscode::CheckCode(statuscode::StatusSecret::read(keyFile())).codeFor(41);
    EXPECT_EQ(s.code, code);
    EXPECT_EQ(s.nrcere, 412);
    EXPECT_EQ(s.datacere, QDate(2026, 2, 3));
    EXPECT_EQ(s.tipcere, QStringLiteral("Certificat de urbanism"));
    EXPECT_EQ(s.applicant, QStringLiteral("POPESCU \u015ETEFAN")) << "as the code page keeps it";
    EXPECT_EQ(s.term, QDate(2026, 2, 18)) << "15 days for a certificate";
    EXPECT_EQ(s.printed, QDate(2026, 3, 15));
    EXPECT_EQ(s.address, QStringLiteral("https://urbanism.primaria-sebes.ro/stare-cereri"));
    // The link carries the number, the year and the code, but not the identifier 41; the dropped
    // "/" keeps it from having two slashes before "stare".
    EXPECT_EQ(s.link, s.address + QStringLiteral("/stare?nr=412&an=2026&cod=") + code);
    // An approved permit still shows the term it was given when it came in.
    const SlipContent permit = RegistrationSlip(f.program).content(42, context());
    EXPECT_EQ(permit.term, QDate(2026, 3, 5));
    EXPECT_NE(permit.code, s.code);
    // A new RegistrationSlip must find the saved key: a fresh key would give another code, and
    // slips already printed would no longer match.
    EXPECT_EQ(RegistrationSlip(f.program).content(41, context()).code, code) << "the same code every time";

    const QString pdf = pdfFile(slipPdf(s), QStringLiteral("slip.pdf"));
    const QString info = QString::fromUtf8(run(QStringLiteral("pdfinfo"), {pdf}));
    if (info.isEmpty())
        GTEST_SKIP() << "poppler-utils is not installed (scripts/install-deps test)";
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n")))) << info.toStdString();
    EXPECT_TRUE(info.contains(QLatin1String("(A4)"))) << info.toStdString();
    const QString text = QString::fromUtf8(run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, "-"}));
    // The code is printed in two groups, the first four characters, a space and the rest, so it is
    // searched in that form and not as s.code.
    for (const QString& shown :
         {QStringLiteral("JUDETUL ALBA"), QStringLiteral("PRIMARIA SEBEȘ"), QStringLiteral("DOVADA DE INREGISTRARE"),
          QStringLiteral("Cererea nr. 412 din 03.02.2026"), QStringLiteral("Certificat de urbanism"),
          QStringLiteral("POPESCU \u015ETEFAN"), QStringLiteral("18.02.2026"), code.left(4) + ' ' + code.mid(4),
          QStringLiteral("https://urbanism.primaria-sebes.ro/stare-cereri"), QStringLiteral("Eliberata la 15.03.2026")})
        EXPECT_TRUE(text.contains(shown)) << shown.toStdString() << " not in:\n" << text.toStdString();
    if (QStandardPaths::findExecutable(QStringLiteral("zbarimg")).isEmpty())
        GTEST_SKIP() << "zbar-tools is not installed (scripts/install-deps test)";
    EXPECT_EQ(scanned(pdf), s.link);
}

TEST_F(SlipTest, WithoutAPageTheSlipSendsTheCitizenToTheCounter)
{
    const SlipContent s = RegistrationSlip(f.program).content(41, context(QString()));
    EXPECT_TRUE(s.address.isEmpty());
    EXPECT_TRUE(s.link.isEmpty());
    const QString pdf = pdfFile(slipPdf(s), QStringLiteral("counter.pdf"));
    const QString text = QString::fromUtf8(run(QStringLiteral("pdftotext"), {pdf, "-"}));
    if (text.isEmpty())
        GTEST_SKIP() << "poppler-utils is not installed (scripts/install-deps test)";
    EXPECT_TRUE(text.contains(QLatin1String("ghiseul compartimentului urbanism")));
    EXPECT_FALSE(text.contains(QLatin1String("https://")));
    // An empty scan stands for a page without a code, so the scanner must be there, or its absence
    // would look the same.
    if (!QStandardPaths::findExecutable(QStringLiteral("zbarimg")).isEmpty())
        EXPECT_EQ(scanned(pdf), QString()) << "no QR code";
}

TEST_F(SlipTest, IssuingWritesOpensAndLogsTheSlip)
{
    const QString file = RegistrationSlip(f.program).issue(41, context());
    EXPECT_EQ(QFileInfo(file).absolutePath(), QDir(f.program.folders().tempFolder).absolutePath());
    EXPECT_TRUE(QFileInfo(file).fileName().startsWith(QLatin1String("Dovada")));
    EXPECT_TRUE(file.endsWith(QLatin1String(".pdf")));
    QFile pdf(file);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.readAll().startsWith("%PDF-"));
    EXPECT_EQ(f.box.shell.opened, QStringList{file});
    db::Query q;
    q.sql << QStringLiteral("SELECT ACTIUNE FROM ") + quotedTable(tableFile(f.program, QStringLiteral("Log")));
    q.open();
    QStringList actions;
    for (q.first(); !q.eof(); q.next())
        actions << q.fieldByName(QStringLiteral("ACTIUNE")).asString();
    EXPECT_TRUE(actions.contains(QStringLiteral("Listare Dovada inregistrare - POPESCU \u015ETEFAN"))) << actions.join('|').toStdString();
    // A second slip of the same request is a file of its own.
    EXPECT_NE(RegistrationSlip(f.program).issue(41, context()), file);
}

TEST_F(SlipTest, NothingIsPrintedForARequestGoneOrAKeyOthersCanRead)
{
    EXPECT_THROW(RegistrationSlip(f.program).issue(999, context()), os::Failure);
    // The key left readable by the group: refused, never used nor replaced.
    (void)RegistrationSlip(f.program).content(41, context());
    // Only the group's read bit is added to 0600; the test, as owner, can still read the file.
    ASSERT_EQ(::chmod(QFile::encodeName(keyFile()).constData(), 0640), 0);
    QFile key(keyFile());
    ASSERT_TRUE(key.open(QIODevice::ReadOnly));
    const QByteArray before = key.readAll();
    // Caught by hand rather than with EXPECT_THROW so that the message can be checked for the
    // remedy it names.
    try {
        RegistrationSlip(f.program).issue(41, context());
        ADD_FAILURE() << "a slip was printed with a key others can read";
    } catch (const os::Failure& e) {
        EXPECT_TRUE(e.message().contains(QLatin1String("chmod 600"))) << e.message().toStdString();
    }
    key.seek(0);
    EXPECT_EQ(key.readAll(), before);
    // Covers both refused calls above: neither may have handed a file to the desktop.
    EXPECT_TRUE(f.box.shell.opened.isEmpty());
}
