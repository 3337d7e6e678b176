/*
 * Presses the add, view and delete buttons of the registry form and checks the three things that
 * must agree afterwards: the FISIER column, the files in the scans folder and the messages shown.
 * Answers for the message boxes and the file picker are queued with script() before the click that
 * uses them, and the recorded titles, texts and opened paths are read after it. The form is open
 * only inside inRegistry(), so rows and settings are put in place before that call. One test needs
 * no form and runs the copy in a child process on a small disk.
 */
#include "registry/RegistryFixture.h"
#include "support/FormTestSupport.h"
#include "support/SmallDisk.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>

namespace {

const QString AC = QStringLiteral("Autorizatie de construire");

// Request 1 starts without an attachment and request 2 with 2.pdf on disk, so a first attachment
// and a replacement can both be tried. The two folders are siblings, which is why a stored name
// beginning with ../acte/ leads from scans into source.
class Attachments : public RegistryTest {
public:
    QString scans, source;
    void SetUp() override
    {
        // The base class creates the tables, so it has to run before addRequests() inserts into
        // them.
        RegistryTest::SetUp();
        scans = s.path(QStringLiteral("scanari"));
        source = s.path(QStringLiteral("acte"));
        QDir().mkpath(scans);
        QDir().mkpath(source);
        setScansFolder(scans);
        addRequests({{1, 10, QDate(2020, 1, 1), AC, "POPESCU ION", "", "", "ELENA", "", ""},
                     {2, 11, QDate(2020, 2, 1), AC, "IONESCU ANA", "", "", "ELENA", "", "2.pdf"}});
        Sandbox::writeFile(scans + QStringLiteral("/2.pdf"), "scan of 2");
    }
    QString src(const char* name, const QByteArray& bytes)
    {
        const QString p = source + QLatin1Char('/') + QLatin1String(name);
        Sandbox::writeFile(p, bytes);
        return p;
    }
    // Directories are listed too, so a folder that occupies an attachment's name shows up. Hidden
    // entries and links to nothing are left out, because QDir lists those only with the Hidden and
    // System filters.
    QStringList scansFiles() const { return QDir(scans).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name); }
    QPushButton* button(const char* name) { return control<QPushButton>(name); }
    // An empty record stands in when nothing was shown, so a missing message fails the comparison
    // instead of calling last() on an empty list.
    RecordedMessage lastMessage() const { return s.messages.messages.isEmpty() ? RecordedMessage{} : s.messages.messages.last(); }
};

} // namespace

TEST_F(Attachments, AttachReplaceAndKeepTheOldFile)
{
    inRegistry([&] {
        // The form opens on the last row, request 2, so request 1 has to be clicked first.
        clickRow(0);
        ASSERT_EQ(currentId(), 1);
        EXPECT_FALSE(button("ViewScanB")->isEnabled());
        script(s.pickers.answers, {src("scan.pdf", "first scan")});
        button("AddScanB")->click();
        EXPECT_EQ(s.pickers.titles, QStringList{"Alegeti un fisier"});
        EXPECT_TRUE(s.messages.messages.isEmpty()) << "no question for a request without an attachment";
        EXPECT_EQ(fisierOf(1), QStringLiteral("1.pdf"));
        EXPECT_EQ(Sandbox::readFile(scans + QStringLiteral("/1.pdf")), "first scan");
        EXPECT_EQ(currentId(), 1) << "the cursor goes back to the request";
        EXPECT_TRUE(button("ViewScanB")->isEnabled());
        EXPECT_TRUE(button("DelScanB")->isEnabled());

        // Replacing asks first; "Nu" changes nothing and asks for no file.
        script(s.messages.answers, {msg::No});
        button("AddScanB")->click();
        EXPECT_EQ(lastMessage().title, QStringLiteral("Atasare fisier"));
        EXPECT_EQ(lastMessage().text, QStringLiteral("\rInlocuim fisierul atasat deja ?"));
        EXPECT_EQ(lastMessage().kind, msg::Warning);
        EXPECT_EQ(lastMessage().buttons, msg::Da | msg::Nu);
        // Still the one title from the first click: after "Nu" the picker was not opened again.
        EXPECT_EQ(s.pickers.titles.size(), 1);

        // "Da" and a JPG: FISIER names it, the PDF stays in the folder.
        script(s.messages.answers, {msg::Yes});
        // Only the text after the last dot survives, so poza.final.jpg becomes 1.jpg.
        script(s.pickers.answers, {src("poza.final.jpg", "photo")});
        button("AddScanB")->click();
        EXPECT_EQ(fisierOf(1), QStringLiteral("1.jpg"));
        EXPECT_EQ(scansFiles(), (QStringList{"1.jpg", "1.pdf", "2.pdf"}));

        // A cancelled choice changes nothing.
        script(s.messages.answers, {msg::Yes});
        // With no answer queued the picker behaves as cancelled, although the replacement was
        // confirmed.
        s.pickers.answers.clear();
        button("AddScanB")->click();
        EXPECT_EQ(fisierOf(1), QStringLiteral("1.jpg"));

        // The file that already is the request's attachment is kept whole.
        script(s.messages.answers, {msg::Yes});
        // Source and target are the same file here. A copy that emptied the target before reading
        // the source would lose the content, which the check for "photo" would show.
        script(s.pickers.answers, {scans + QStringLiteral("/1.jpg")});
        button("AddScanB")->click();
        EXPECT_EQ(Sandbox::readFile(scans + QStringLiteral("/1.jpg")), "photo");
        EXPECT_EQ(fisierOf(1), QStringLiteral("1.jpg"));
        // A file without an extension is stored under the id alone.
        script(s.messages.answers, {msg::Yes});
        script(s.pickers.answers, {src("README", "text")});
        button("AddScanB")->click();
        EXPECT_EQ(fisierOf(1), QStringLiteral("1"));
    });
}

// Runs three failures against request 2, whose 2.pdf must survive each of them in the table and on
// disk. Since a case leaves the request unchanged, the next one can start from the same row.
TEST_F(Attachments, AFailedCopyOrANameTooLongLeavesTheRequestAsItWas)
{
    struct Case {
        const char* name;
        // A function rather than a path, because it needs the fixture's folders and prepares the
        // disk only when its case runs.
        std::function<QString(Attachments&)> chosen;
        QString mustMention;
    };
    // The text to look for differs by failure: the first two messages name the chosen file, the
    // last one the name it would be stored under. There scan.documentscanare turns into
    // 2.documentscanare, 17 characters, which is more than FISIER takes.
    const Case cases[] = {
        {"unreadable source", [](Attachments& t) { return t.source + QStringLiteral("/gone.pdf"); }, QStringLiteral("gone.pdf")},
        {"target that cannot be written",
         [](Attachments& t) {
             // Request 2 and poza.png give the target 2.png. A directory of that name cannot be
             // replaced by a file, so the copy fails at its end and not at its source.
             QDir().mkpath(t.scans + QStringLiteral("/2.png"));   // a folder where the file would go
             return t.src("poza.png", "png");
         },
         QStringLiteral("poza.png")},
        {"name longer than FISIER", [](Attachments& t) { return t.src("scan.documentscanare", "x"); },
         QStringLiteral("2.documentscanare")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        inRegistry([&] {
            ASSERT_EQ(currentId(), 2);
            const QStringList before = scansFiles();
            // Emptied for each case so that the count below covers this click alone.
            s.messages.messages.clear();
            // Yes accepts the replacement of 2.pdf, OK closes the error that follows.
            script(s.messages.answers, {msg::Yes, msg::OK});
            script(s.pickers.answers, {c.chosen(*this)});
            // Taken after the choice was prepared, because the second case creates the folder
            // 2.png. That folder stays for the third case as well, so the listing must be compared
            // with this state.
            const QStringList prepared = scansFiles();
            button("AddScanB")->click();
            ASSERT_EQ(s.messages.messages.size(), 2);
            EXPECT_EQ(lastMessage().title, QStringLiteral("Atasare fisier"));
            EXPECT_TRUE(lastMessage().text.contains(c.mustMention)) << lastMessage().text.toStdString();
            EXPECT_EQ(lastMessage().kind, msg::Error);
            EXPECT_EQ(fisierOf(2), QStringLiteral("2.pdf"));
            EXPECT_EQ(Sandbox::readFile(scans + QStringLiteral("/2.pdf")), "scan of 2");
            EXPECT_EQ(scansFiles(), prepared) << "no partial or temporary file is left";
            Q_UNUSED(before);
        });
    }
}

TEST_F(Attachments, ViewOpensThroughTheShellAndReportsWhatIsMissing)
{
    // 3.tif is never written to disk, so request 3 names an attachment that is missing.
    addRequests({{3, 12, QDate(2020, 3, 1), AC, "FARA FISIER", "", "", "ELENA", "", "3.tif"}});
    inRegistry([&] {
        // Rows count from 0: row 1 is request 2 and row 2 is request 3.
        clickRow(1);
        button("ViewScanB")->click();
        EXPECT_EQ(s.shell.opened, QStringList{scans + QStringLiteral("/2.pdf")});
        EXPECT_TRUE(s.messages.messages.isEmpty());
        clickRow(2);
        button("ViewScanB")->click();
        EXPECT_EQ(lastMessage().title, QStringLiteral("Vizualizare scanare"));
        EXPECT_EQ(lastMessage().text, QStringLiteral("\rFisierul ") + scans + QStringLiteral("/3.tif nu exista!"));
        EXPECT_EQ(lastMessage().kind, msg::Error);
        EXPECT_EQ(lastMessage().buttons, msg::OK);
        // The count stays at 1, so the missing file was not handed to the shell.
        EXPECT_EQ(s.shell.opened.size(), 1);
    });
}

TEST_F(Attachments, RemoveAsksThenDeletesTheFileAndEmptiesFisier)
{
    inRegistry([&] {
        clickRow(1);
        script(s.messages.answers, {msg::No});
        button("DelScanB")->click();
        EXPECT_EQ(lastMessage().title, QStringLiteral("Stergere Scanare"));
        EXPECT_EQ(lastMessage().text, QStringLiteral("\rDoriti sa stergeti fisierul atasat?"));
        EXPECT_EQ(lastMessage().kind, msg::Confirmation);
        EXPECT_EQ(fisierOf(2), QStringLiteral("2.pdf"));
        EXPECT_TRUE(QFile::exists(scans + QStringLiteral("/2.pdf")));
        script(s.messages.answers, {msg::Yes});
        button("DelScanB")->click();
        EXPECT_EQ(fisierOf(2), QString());
        EXPECT_FALSE(QFile::exists(scans + QStringLiteral("/2.pdf")));
        // Emptying FISIER must not move the cursor. The two buttons follow the current request, so
        // both go grey once it has no attachment.
        EXPECT_EQ(currentId(), 2);
        EXPECT_FALSE(button("DelScanB")->isEnabled());
        EXPECT_FALSE(button("ViewScanB")->isEnabled());
    });
}

TEST_F(Attachments, WithoutAScansFolderAddAndViewRefuseWhileRemoveStillEmptiesFisier)
{
    // With this value stored, Add refuses before the picker opens and View reports that the folder
    // does not exist.
    setScansFolder(QStringLiteral("-"));
    // A stored name that would reach outside the scans folder is never deleted.
    addRequests({{3, 12, QDate(2020, 3, 1), AC, "ALTUL", "", "", "ELENA", "", "../acte/x.pdf"}});
    // From the scans folder, ../acte/x.pdf resolves to this file, so its content shows whether the
    // deletion followed the path.
    Sandbox::writeFile(source + QStringLiteral("/x.pdf"), "keep");
    inRegistry([&] {
        clickRow(1);
        button("AddScanB")->click();
        EXPECT_EQ(lastMessage().title, QStringLiteral("Atasare fisier"));
        EXPECT_EQ(lastMessage().text, QStringLiteral("\rAlegeti mai intai Cale Scanari de la Setari!"));
        EXPECT_TRUE(s.pickers.titles.isEmpty());
        button("ViewScanB")->click();
        EXPECT_EQ(lastMessage().title, QStringLiteral("Vizualizare scanare"));
        EXPECT_EQ(lastMessage().text, QStringLiteral("\rDirectorul cu Scanari de la Setari, nu exista!"));
        script(s.messages.answers, {msg::Yes});
        button("DelScanB")->click();
        EXPECT_EQ(fisierOf(2), QString());
        // FISIER is emptied although the file stays, as there is no folder setting to find it by.
        EXPECT_TRUE(QFile::exists(scans + QStringLiteral("/2.pdf")));
    });
    setScansFolder(scans);
    // The form is opened again to work with the restored folder. No click is needed, since it
    // starts on the last row, request 3.
    inRegistry([&] {
        script(s.messages.answers, {msg::Yes});
        button("DelScanB")->click();
        EXPECT_EQ(fisierOf(3), QString());
        EXPECT_EQ(Sandbox::readFile(source + QStringLiteral("/x.pdf")), "keep");
    });
}

// A disk that fills up during the copy: the reason comes back, and the scans
// folder holds the previous attachment whole and no partial file.
TEST(AttachmentCopy, AFullDiskLeavesThePreviousFileAndNoPartialOne)
{
    // The child is found through the build folder given in the environment. The test is skipped
    // when the program is not there or a small disk cannot be set up.
    const QString child = qEnvironmentVariable("PRM_BINARY_DIR") + QStringLiteral("/tests/attachment_copy_child");
    if (!QFile::exists(child) || !SmallDisk::available())
        GTEST_SKIP() << "needs user namespaces";
    Sandbox box;
    Sandbox::writeFile(box.path(QStringLiteral("disk/7.pdf")), "old scan");
    // 1 << 20 is 1,048,576 bytes, meant to be more than the disk can hold, so the copy starts and
    // then runs out of space.
    Sandbox::writeFile(box.path(QStringLiteral("big.pdf")), QByteArray(1 << 20, 'x'));
    // In the script $1 is the folder on the disk, $2 the child program and $3 the big file. The
    // output is the reason, the exit code, the folder listing and the content of 7.pdf, in that
    // order; ls -A lists hidden names too, so a leftover file would shift the lines checked below.
    const SmallDisk::Run r = SmallDisk::run(box.path(QStringLiteral("disk")), 256, false,
                                            QStringLiteral("\"$2\" \"$3\" \"$1\" 7.pdf; echo \"exit=$?\"; ls -A \"$1\"; cat \"$1/7.pdf\""),
                                            {child, box.path(QStringLiteral("big.pdf"))});
    const QStringList lines = r.out.split(QLatin1Char('\n'));
    ASSERT_GE(lines.size(), 4) << r.out.toStdString() << r.err.toStdString();
    // "reason=" alone is 7 characters, so a longer line means that a reason was given.
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("reason=")) && lines[0].size() > 7) << lines[0].toStdString();
    EXPECT_EQ(lines[1], QStringLiteral("exit=1"));
    EXPECT_EQ(lines[2], QStringLiteral("7.pdf")) << "no other file in the folder";
    EXPECT_EQ(lines[3], QStringLiteral("old scan"));
}

TEST_F(Attachments, ViewOpensOnlyAPlainFileOfTheScansFolder)
{
    Sandbox::writeFile(source + QStringLiteral("/x.sh"), "#!/bin/sh\n");
    ASSERT_TRUE(QFile::link(source + QStringLiteral("/x.sh"), scans + QStringLiteral("/4.pdf")));
    // The target does not exist. QFileInfo::exists() is false for such a link, so a plain
    // existence test would call the file missing, while the message has to speak of a link.
    ASSERT_TRUE(QFile::link(source + QStringLiteral("/none"), scans + QStringLiteral("/5.pdf")));
    addRequests({{3, 12, QDate(2020, 3, 1), AC, "IESE AFARA", "", "", "ELENA", "", "../acte/x.sh"},
                 {4, 13, QDate(2020, 3, 2), AC, "LEGAT", "", "", "ELENA", "", "4.pdf"},
                 {5, 14, QDate(2020, 3, 3), AC, "LEGAT SPRE NIMIC", "", "", "ELENA", "", "5.pdf"}});
    struct Case {
        int row;
        QString mustMention;
    };
    inRegistry([&] {
        // SetUp() filled rows 0 and 1, so rows 2, 3 and 4 are requests 3, 4 and 5: a name leading
        // out of the folder, a link to an existing file and a link to nothing.
        for (const Case& c : {Case{2, QStringLiteral("../acte/x.sh")}, Case{3, QStringLiteral("legatura")},
                              Case{4, QStringLiteral("legatura")}}) {
            SCOPED_TRACE(c.row);
            clickRow(c.row);
            s.messages.messages.clear();
            button("ViewScanB")->click();
            ASSERT_EQ(s.messages.messages.size(), 1);
            EXPECT_EQ(lastMessage().title, QStringLiteral("Vizualizare scanare"));
            EXPECT_EQ(lastMessage().kind, msg::Error);
            EXPECT_TRUE(lastMessage().text.contains(c.mustMention)) << lastMessage().text.toStdString();
        }
        EXPECT_TRUE(s.shell.opened.isEmpty());
    });
}

TEST_F(Attachments, ALinkWhereTheAttachmentGoesIsRefusedAndItsTargetLeftAlone)
{
    const QString keys = src("authorized_keys", "ssh-ed25519 AAAA\n");
    // Writing through the first link would overwrite an existing file, and through the second
    // would create one. Both effects are checked after the loop.
    for (const QString& to : {keys, source + QStringLiteral("/none")}) {
        SCOPED_TRACE(to.toStdString());
        // QFile::link() does not replace an existing name. The first round removes the real 2.pdf,
        // the second the link left by the first, without touching its target.
        QFile::remove(scans + QStringLiteral("/2.pdf"));
        ASSERT_TRUE(QFile::link(to, scans + QStringLiteral("/2.pdf")));
        inRegistry([&] {
            clickRow(1);
            s.messages.messages.clear();
            script(s.messages.answers, {msg::Yes, msg::OK});
            script(s.pickers.answers, {src("nou.pdf", "new scan")});
            button("AddScanB")->click();
            ASSERT_EQ(s.messages.messages.size(), 2);
            EXPECT_EQ(lastMessage().title, QStringLiteral("Atasare fisier"));
            EXPECT_TRUE(lastMessage().text.contains(QStringLiteral("legatura"))) << lastMessage().text.toStdString();
            EXPECT_EQ(fisierOf(2), QStringLiteral("2.pdf"));
        });
        EXPECT_EQ(QFileInfo(scans + QStringLiteral("/2.pdf")).symLinkTarget(), to);
        // scansFiles() would not do here: Hidden is needed to see a temporary dot file, and System
        // to see the link to nothing, which the second round expects in the list.
        EXPECT_EQ(QDir(scans).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                  QStringList{"2.pdf"})
            << "no fresh file left behind";
    }
    EXPECT_EQ(Sandbox::readFile(keys), "ssh-ed25519 AAAA\n");
    EXPECT_FALSE(QFileInfo::exists(source + QStringLiteral("/none")));
}
