// The suggestion sender: its rules, and the dialog against a real HTTP server.
#include "support/QtPrinters.h"
#include "platform/os/desktop/QtWeb.h"
#include "platform/widgets/CapsEdit.h"
#include "suggestions/SuggestionService.h"
#include "suggestions/SuggestionDialog.h"
#include "support/FormTestSupport.h"
#include "support/Sandbox.h"
#include "support/LocalHttpServer.h"

#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

using namespace suggestions;

// Names, phone numbers and suggestion texts pass through clean() before their rule is asked, while
// mail addresses are checked exactly as typed.
TEST(SuggestionRules, NamePhoneMailAndText)
{
    // Outer blanks do not count towards the length: "  Al  " is six characters but leaves two and
    // is refused, while the three of "Ana" are enough.
    EXPECT_FALSE(nameValid(clean(QStringLiteral("  Al  "))));
    EXPECT_TRUE(nameValid(clean(QStringLiteral("Ana"))));
    // Trimmed before the quotes become blanks, as the SQL sanitiser does.
    EXPECT_EQ(clean(QStringLiteral("  Ion   \"Popescu\"  ")), QStringLiteral("Ion Popescu "));

    // Accepted numbers have ten digits once blanks and dashes are ignored, and begin with 01, 02,
    // 03 or 07.
    for (const char* ok : {"0721234567", "0721 234 567", "0264-123-456", "0312345678", "0123456789"})
        EXPECT_TRUE(phoneValid(clean(QString::fromLatin1(ok)))) << ok;
    // In order: 4 as the second digit, nine digits, eleven digits, nothing at all, letters, and
    // ten digits without the leading zero.
    for (const char* bad : {"0421234567", "072123456", "07212345678", "", "ABCDEFGHIJ", "7212345670"})
        EXPECT_FALSE(phoneValid(clean(QString::fromLatin1(bad)))) << bad;

    // These sit at the limits: three characters before the @, a two-character domain name, and
    // endings of two and three letters.
    for (const char* ok : {"ion@ab.ro", "ion.pop_1-x@mail.com", "abc@a-b.com", "abc@x.inf"})
        EXPECT_TRUE(emailValid(QString::fromLatin1(ok))) << ok;
    // Just past the limits: two characters before the @, a four-letter ending, a second dot in the
    // domain, a one-character domain name. fromLatin1 turns the byte E9 of the last one into é, so
    // a letter outside ASCII is refused too.
    for (const char* bad : {"io@mail.ro", "ion@mail.info", "abc@a-b.c.ro", "ion@ab.cd.ef", "ion@a.ro", "ion@@mail.ro",
                            "ion@mail.r", "ion", "ion@mailro", "i on@mail.ro", "ion@mail.ro@x.ro", "ion@m\xe9l.ro"})
        EXPECT_FALSE(emailValid(QString::fromLatin1(bad))) << bad;

    // One character is left after trimming, and two are the least that pass.
    EXPECT_FALSE(suggestionValid(clean(QStringLiteral(" x "))));
    EXPECT_TRUE(suggestionValid(clean(QStringLiteral("ok"))));
}

TEST(SuggestionRules, FormEncoding)
{
    EXPECT_EQ(formEncode(QStringLiteral("a b@c/d{e}~-._")), QStringLiteral("a+b%40c%2Fd%7Be%7D~-._"));
    // Quotes become blanks and a run of blanks shrinks to one, so the two blanks and the quote
    // before y give a single +.
    EXPECT_EQ(formEncode(QStringLiteral("x  \"y\"  z")), QStringLiteral("x+y+z"));
    // A bare \n and a \r\n both leave as %0D%0A, so the server sees one kind of line end.
    EXPECT_EQ(formEncode(QStringLiteral("l1\nl2\r\n")), QStringLiteral("l1%0D%0Al2%0D%0A"));
    // Romanian letters are sent as one byte each, ă as E3 and ţ as FE, not as the two bytes UTF-8
    // would give.
    EXPECT_EQ(formEncode(QString::fromUtf8("Băile & ţ")), QStringLiteral("B%E3ile+%26+%FE"));
    // The suggestion gets the prefix "Permitra 3: " and a closing line break that its text did not
    // have; the other four fields get neither.
    EXPECT_EQ(requestAddress(QStringLiteral("https://s.invalid"),
                             {QStringLiteral("Ion Pop"), QStringLiteral("SAT / CLUJ"), QStringLiteral("0721 234 567"),
                              QStringLiteral("ion@ab.ro"), QStringLiteral("rand 1\nrand 2")}),
              QStringLiteral("https://s.invalid/sugestii.php?nume=Ion+Pop&comuna=SAT+%2F+CLUJ&telefon_fax=0721+234+567"
                             "&mail=ion%40ab.ro&produs=Permitra+3%3A+rand+1%0D%0Arand+2%0D%0A"));
    // SUCCES in capitals anywhere in the page confirms, even inside a longer word; other casings
    // do not.
    EXPECT_TRUE(answerConfirms("<html><b>SUCCESFUL</b></html>"));
    EXPECT_FALSE(answerConfirms("succes"));
    EXPECT_FALSE(answerConfirms("Succes"));
}

namespace {

// Gives each test its own sandbox, HTTP server and dialog. The dialog is declared last so that it
// is destroyed first, while the program, web port and server it works with still exist.
class SuggestionForm : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The real web port replaces the sandbox's, and the address setting leads it to the local
        // server, so a sending makes a true HTTP round trip.
        box.program().ports().web = &web;
        box.program().settings().writeWorkstationSetting(QStringLiteral("URLSUGESTII"), server.base());
        dialog = std::make_unique<SuggestionDialog>(box.program());
    }

    // Types the details when the dialog is on the screen, then presses `button`.
    void fillAndPress(QPushButton* button, const QString& text = QStringLiteral("Un rand\nAl doilea"))
    {
        // Call this before showSuggestions(), which returns only after the dialog closes; the
        // ticks arrive from the event loop that runs meanwhile. The lambda holds its own copy of
        // the text, since the argument may be gone by then.
        auto* poll = new QTimer(dialog.get());
        QObject::connect(poll, &QTimer::timeout, dialog.get(), [this, button, poll, text] {
            // Typing waits for the dialog to be shown; comuna is not typed, so it keeps what the
            // opening put there.
            if (!dialog->isVisible())
                return;
            // Stopped before the click, or a later tick could type and press again while the
            // sending is under way. The timer is running its own slot here, hence deleteLater().
            poll->stop();
            poll->deleteLater();
            // The extra blanks are deliberate: the request and the stored setting must both show
            // "Ion Pop".
            control<QLineEdit>(*dialog, "nume")->setText(QStringLiteral(" Ion  Pop "));
            control<widgets::CapsEdit>(*dialog, "telefon_fax")->setText(QStringLiteral("0721234567"));
            control<QLineEdit>(*dialog, "mail")->setText(QStringLiteral("ion@ab.ro"));
            control<QPlainTextEdit>(*dialog, "produs")->setPlainText(text);
            button->click();
            if (dialog->isVisible())
                dialog->reject();  // a balloon stopped it; the test looks at the balloon
        });
        poll->start(20);
    }

    QStringList tempFiles() { return QDir(box.program().folders().tempFolder).entryList(QDir::Files); }
    QString stored(const char* key) { return box.program().settings().readWorkstationSetting(QLatin1String(key)); }

    Sandbox box;
    os::QtWeb web;
    LocalHttpServer server;
    std::unique_ptr<SuggestionDialog> dialog;
};

} // namespace

TEST_F(SuggestionForm, NamesAndCaptions)
{
    expectCaptions(*dialog, {{"Sugestii", "Trimitere sugestie"},
                             {"MemoCaption", "Sugestia dvs."},
                             {"MemoBut", "&Trimite sugestia"},
                             {"CloseBut", "&Renunt"}});
    // The fields have no fixed caption to compare, so finding each by name is enough. The same
    // names serve as parameters in the request address.
    for (const char* field : {"nume", "telefon_fax", "mail", "comuna", "produs"})
        EXPECT_NO_THROW(control(*dialog, field)) << field;
}

TEST_F(SuggestionForm, ConfirmedSendingRemembersTheDetails)
{
    // The word may stand inside other markup and text; the page need not consist of it alone.
    server.route("/sugestii.php", {200, "<html><body>Rezultat: SUCCES</body></html>", 0, 10});
    fillAndPress(control<QPushButton>(*dialog, "MemoBut"));
    EXPECT_TRUE(dialog->showSuggestions(QStringLiteral("Primaria Sat"), QStringLiteral("CLUJ")));
    ASSERT_EQ(server.requests.size(), 1);
    // The two arguments of showSuggestions() arrive in capitals, joined by " / ", because no
    // SugestieComuna was stored beforehand.
    EXPECT_EQ(server.requests[0].target,
              QByteArray("/sugestii.php?nume=Ion+Pop&comuna=PRIMARIA+SAT+%2F+CLUJ&telefon_fax=0721234567"
                         "&mail=ion%40ab.ro&produs=Permitra+3%3A+Un+rand%0D%0AAl+doilea%0D%0A"));
    EXPECT_EQ(server.requests[0].userAgent, QByteArray("Sugestii"));
    ASSERT_EQ(box.messages.messages.size(), 1);
    EXPECT_EQ(box.messages.messages[0].title, QStringLiteral("Transmitere Sugestie"));
    EXPECT_TRUE(box.messages.messages[0].text.startsWith(QStringLiteral("Mesajul a fost transmis!\r")));
    EXPECT_EQ(box.messages.messages[0].kind, 2);
    EXPECT_EQ(stored("SugestieNume"), QStringLiteral("Ion Pop"));
    EXPECT_EQ(stored("Telefon_fax"), QStringLiteral("0721234567"));
    EXPECT_EQ(stored("Mail"), QStringLiteral("ion@ab.ro"));
    EXPECT_EQ(stored("SugestieComuna"), QStringLiteral("PRIMARIA SAT / CLUJ"));
    // Only the suggestion is emptied after a confirmed sending; the sender's details are kept in
    // the settings for the next one.
    EXPECT_TRUE(control<QPlainTextEdit>(*dialog, "produs")->toPlainText().isEmpty());
    EXPECT_TRUE(tempFiles().isEmpty());
}

TEST_F(SuggestionForm, RefusedOrUnreachableKeepsTheTextAndStoresNothing)
{
    // The refused round must come first, because the other one overwrites the server address. Its
    // answer "succes" arrives properly but is in small letters, so it does not confirm.
    for (const auto& [answer, reachable] : {std::pair<QByteArray, bool>{"succes", true}, {"", false}}) {
        SCOPED_TRACE(reachable ? "refused" : "unreachable");
        // The fake only appends, and each round expects exactly one message.
        box.messages.messages.clear();
        if (reachable) {
            server.route("/sugestii.php", {200, answer, 0, 10});
        } else {
            box.program().settings().writeWorkstationSetting(
                QStringLiteral("URLSUGESTII"), QStringLiteral("http://127.0.0.1:%1/").arg(LocalHttpServer::closedPort()));
        }
        fillAndPress(control<QPushButton>(*dialog, "MemoBut"));
        EXPECT_FALSE(dialog->showSuggestions(QStringLiteral("P"), QStringLiteral("C")));
        // An attempt counts even when it fails, unlike input stopped by a balloon, which leaves
        // attempted() false.
        EXPECT_TRUE(dialog->attempted());
        ASSERT_EQ(box.messages.messages.size(), 1);
        EXPECT_TRUE(box.messages.messages[0].text.startsWith(QStringLiteral("Mesajul nu poate fi transmis!\r")));
        EXPECT_EQ(box.messages.messages[0].kind, 1);
        // The user can try again without retyping, and the details are not stored until a sending
        // is confirmed.
        EXPECT_EQ(control<QPlainTextEdit>(*dialog, "produs")->toPlainText(), QStringLiteral("Un rand\nAl doilea"));
        EXPECT_TRUE(stored("SugestieNume").isEmpty());
        EXPECT_TRUE(tempFiles().isEmpty());
    }
}

TEST_F(SuggestionForm, BadInputShowsABalloonAndSendsNothing)
{
    struct Case {
        const char* name;
        const char* phone;
        const char* mail;
        const char* text;
        const char* balloon;
        const char* control;
    };
    // Each row spoils one field and keeps the other three valid, so the balloon can come only from
    // that field's rule.
    const Case cases[] = {
        {"Al", "0721234567", "ion@ab.ro", "ok", "Nume incorect!", "nume"},
        {"Ana", "0421234567", "ion@ab.ro", "ok", "Telefon incorect!", "telefon_fax"},
        {"Ana", "0721234567", "io@ab.ro", "ok", "Email incorect!", "mail"},
        {"Ana", "0721234567", "ion@ab.ro", " x ", "Sugestia dvs este prea scurta!", "produs"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.balloon);
        box.messages.balloons.clear();
        control<QLineEdit>(*dialog, "nume")->setText(QString::fromLatin1(c.name));
        control<widgets::CapsEdit>(*dialog, "telefon_fax")->setText(QString::fromLatin1(c.phone));
        control<QLineEdit>(*dialog, "mail")->setText(QString::fromLatin1(c.mail));
        control<QPlainTextEdit>(*dialog, "produs")->setPlainText(QString::fromLatin1(c.text));
        // Called directly, without showing the dialog, so no timer or event loop is needed.
        dialog->send();
        ASSERT_EQ(box.messages.balloons.size(), 1);
        EXPECT_EQ(box.messages.balloons[0].text, QString::fromLatin1(c.balloon));
        EXPECT_EQ(box.messages.balloons[0].controlName, QString::fromLatin1(c.control));
        EXPECT_FALSE(dialog->attempted());
    }
    // Checked once after the loop, as requests would pile up over all four rows.
    EXPECT_TRUE(server.requests.isEmpty());
}

TEST_F(SuggestionForm, CancelKeepsTheTextAndShowsNothing)
{
    // Written after SetUp() built the dialog, so it is the opening that reads it. The stored value
    // wins over the "P" and "C" passed below.
    box.program().settings().writeWorkstationSetting(QStringLiteral("SugestieComuna"), QStringLiteral("DEJ / CLUJ"));
    fillAndPress(control<QPushButton>(*dialog, "CloseBut"), QStringLiteral("de pastrat"));
    EXPECT_FALSE(dialog->showSuggestions(QStringLiteral("P"), QStringLiteral("C")));
    EXPECT_EQ(control<widgets::CapsEdit>(*dialog, "comuna")->text(), QStringLiteral("DEJ / CLUJ"));
    EXPECT_TRUE(box.messages.messages.isEmpty());
    EXPECT_TRUE(server.requests.isEmpty());
    EXPECT_EQ(control<QPlainTextEdit>(*dialog, "produs")->toPlainText(), QStringLiteral("de pastrat"));
}
