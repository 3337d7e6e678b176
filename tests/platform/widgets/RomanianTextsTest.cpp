/*
 * Checks that system errors, Qt's file errors and Qt's standard windows come out in Romanian.
 * System errors are asked for directly by code; the other two need the translator installed in the
 * application first, which the fixture does around each test. The texts of a window are read from
 * its labels and buttons, without showing it.
 */
#include "platform/os/RomanianTexts.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <gtest/gtest.h>

#include <cerrno>

namespace {

// The translator acts on the whole application, so it is taken out again after each test, while
// the member still exists.
struct Romanian : ::testing::Test {
    os::RomanianTranslator translator;
    void SetUp() override { QApplication::installTranslator(&translator); }
    void TearDown() override { QApplication::removeTranslator(&translator); }
};

// Collects labels first, then buttons, at any depth below the widget.
QStringList texts(const QWidget& w)
{
    QStringList out;
    for (const QLabel* l : w.findChildren<QLabel*>())
        out << l->text();
    for (const QAbstractButton* b : w.findChildren<QAbstractButton*>())
        out << b->text();
    return out;
}

} // namespace

TEST(SystemErrors, TheCommonCasesInRomanian)
{
    const struct { int code; const char* text; } cases[] = {
        {ENOENT, "Fisierul sau directorul nu exista"},
        {EACCES, "Acces interzis"},
        {ENOSPC, "Nu mai este loc pe disc"},
        {EBUSY, "Fisierul este folosit de alt program"},
        {EROFS, "Discul este protejat la scriere"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(os::errorText(c.code), QString::fromUtf8(c.text)) << c.code;
    // For a code outside the table some text is enough; its wording is not fixed here.
    EXPECT_FALSE(os::errorText(EXDEV).isEmpty());
}

TEST_F(Romanian, FileErrorsOfQtSpeakRomanian)
{
    QFile missing(QStringLiteral("/nonexistent/folder/x.dbf"));
    EXPECT_FALSE(missing.open(QIODevice::ReadOnly));
    EXPECT_EQ(missing.errorString(), QStringLiteral("Fisierul sau directorul nu exista"));
}

TEST_F(Romanian, TheStandardWindowsSpeakRomanian)
{
    QFileDialog save(nullptr, QStringLiteral("Unde salvam datele ?"));
    // A native dialog would have no Qt labels and buttons for texts() to find.
    save.setOption(QFileDialog::DontUseNativeDialog);
    save.setAcceptMode(QFileDialog::AcceptSave);
    const QStringList saving = texts(save);
    // The comparison is exact, so the & that marks the shortcut letter is part of the text.
    for (const char* t : {"Cauta in:", "&Nume fisier:", "Fisiere de tipul:", "&Salveaza", "Renunta"})
        EXPECT_TRUE(saving.contains(QLatin1String(t))) << t << " in " << saving.join('|').toStdString();
    for (const QString& t : saving)
        EXPECT_FALSE(t == QLatin1String("Look in:") || t == QLatin1String("Cancel")) << t.toStdString();

    QMessageBox question(QMessageBox::Question, QStringLiteral("Confirmare"), QStringLiteral("?"),
                         QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    const QStringList buttons = texts(question);
    for (const char* t : {"&Da", "&Nu", "Renunta"})
        EXPECT_TRUE(buttons.contains(QLatin1String(t))) << t << " in " << buttons.join('|').toStdString();
}
