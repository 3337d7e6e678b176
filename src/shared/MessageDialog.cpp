/*
 * Shows a fixed-size modal message with coloured header and footer, and returns the number of the
 * chosen answer. The constructor builds all widgets and ties each button to its result; prepare
 * then fills them for one message, so one dialog can serve again with other text, colours and
 * buttons. mesaj calls prepare, centres the window and waits in runModal. Escape and the close box
 * both come back as 2, the result of BE3. The balloon and showError stand outside this path.
 */
#include "shared/MessageDialog.h"

#include "platform/widgets/BalloonHint.h"
#include "platform/widgets/GradientPanel.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTextDocument>

namespace {

struct KindLook {
    const char* caption;
    QStyle::StandardPixmap icon;
    QColor from, to;
    bool beep;
};

// Any kind other than 0, 2 and 3 falls to the error look, the only one that beeps.
KindLook lookOf(int kind)
{
    switch (kind) {
    case 0: return {"Atentie !", QStyle::SP_MessageBoxWarning, QColor(0xB7, 0xB1, 0x8A), QColor(0x38, 0x36, 0x23), false};
    case 2: return {"Informatie", QStyle::SP_MessageBoxInformation, QColor(0xE1, 0xDE, 0xFA), QColor(0x00, 0x00, 0xBB), false};
    case 3: return {"Confirmare", QStyle::SP_MessageBoxQuestion, QColor(0x81, 0xA2, 0xD3), QColor(0x36, 0x5F, 0x9C), false};
    default: return {"Eroare", QStyle::SP_MessageBoxCritical, QColor(0xFF, 0xD5, 0xD5), QColor(0xFF, 0x00, 0x00), true};
    }
}

// Callers break lines with "\r" (sometimes "\r\n").
QString displayText(QString text)
{
    // The pairs must go first; replacing single "\r" before them would turn each "\r\n" into two
    // line breaks.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

} // namespace

MessageDialog::MessageDialog(TextStyle style, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint),
      style_(style)
{
    setObjectName(QStringLiteral("Erori"));
    setModal(true);
    setFixedSize(339, 171);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xEF, 0xEF, 0xEF));
    setPalette(pal);

    headerPanel_ = new widgets::GradientPanel(this);
    headerPanel_->setObjectName(QStringLiteral("GradientPanel1"));
    headerPanel_->setGeometry(0, 0, 339, 49);
    footerPanel_ = new widgets::GradientPanel(this);
    footerPanel_->setObjectName(QStringLiteral("GradientPanel2"));
    footerPanel_->setGeometry(0, 171 - 42, 339, 42);

    iconLabel_ = new QLabel(headerPanel_);
    iconLabel_->setObjectName(QStringLiteral("Image1"));
    iconLabel_->setGeometry(8, 8, 32, 32);
    titleLabel_ = new QLabel(headerPanel_);
    titleLabel_->setObjectName(QStringLiteral("Label1"));
    titleLabel_->move(48, 16);
    QFont f = titleLabel_->font();
    f.setBold(true);
    titleLabel_->setFont(f);

    textLabel_ = new QLabel(this);
    textLabel_->setObjectName(QStringLiteral("EroText"));
    textLabel_->setGeometry(8, 56, 321, 65);
    textLabel_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    textLabel_->setWordWrap(true);
    textLabel_->setTextFormat(style_ == TextStyle::RichText ? Qt::RichText : Qt::PlainText);

    // The last number is what done() hands to exec and so the caller's answer. It is not the bit
    // that makes the button visible; those bits are in prepare.
    const struct { QPushButton** slot; const char* name; const char* caption; int result; } buttons[] = {
        {&button1_, "BE1", "&Da", 6}, {&button2_, "BE2", "&Nu", 7}, {&button3_, "BE3", "&Renunt", 2}, {&button4_, "BE4", "&OK", 1}};
    for (const auto& b : buttons) {
        auto* button = new QPushButton(QString::fromLatin1(b.caption), this);
        button->setObjectName(QLatin1String(b.name));
        // Only the height is final here, prepare sets the left edge. The buttons belong to the
        // dialog but lie over the footer, which runs from 129 to 171, so they are raised above it.
        button->setGeometry(0, 138, 72, 25);
        button->raise();
        // Copied out so that the lambda holds the number itself; the table it comes from is gone
        // once the constructor returns.
        const int result = b.result;
        connect(button, &QPushButton::clicked, this, [this, result] { done(result); });
        *b.slot = button;
    }
    balloon_ = new widgets::BalloonHint(this);
    balloon_->setObjectName(QStringLiteral("Hint1"));
}

QList<int> MessageDialog::buttonLefts(int count)
{
    QList<int> lefts;
    if (count <= 0)
        return lefts;
    // Equal gaps before, between and after the buttons, rounded down. Three buttons give (342 -
    // 219) / 4 = 30 and left edges 30, 133 and 236; four give a gap of 10, and the last one ends
    // at 331, within the width of 339.
    const int gap = (342 - 73 * count) / (count + 1);
    for (int r = 1; r <= count; ++r)
        lefts << r * gap + (r - 1) * 73;
    return lefts;
}

void MessageDialog::prepare(const QString& title, const QString& text, int kind, int buttons)
{
    titleLabel_->setText(title);
    // No layout manages the label, so it has to be resized to each new title or a longer one would
    // be cut.
    titleLabel_->adjustSize();
    if (style_ == TextStyle::RichText) {
        // One centred paragraph, as the updater's rich-text label shows it.
        QTextDocument doc;
        doc.setPlainText(displayText(text));
        // Escaping comes before the line-break tags are put in, otherwise the tags would be
        // escaped too and show as text. Markup in the message itself is shown literally.
        QString html = doc.toPlainText().toHtmlEscaped();
        html.replace(QLatin1Char('\n'), QLatin1String("<br>"));
        textLabel_->setText(QStringLiteral("<p align=\"center\">%1</p>").arg(html));
    } else {
        textLabel_->setText(displayText(text));
    }
    const KindLook look = lookOf(kind);
    iconLabel_->setPixmap(style()->standardIcon(look.icon).pixmap(32, 32));
    setWindowTitle(QString::fromLatin1(look.caption));
    headerPanel_->setColors(look.from, look.to);
    // Reads the colours back from the header, so the header has to be set first.
    footerPanel_->setColors(headerPanel_->colorFrom(), headerPanel_->colorTo());
    if (look.beep)
        QApplication::beep();

    // Each button with its bit in `buttons`, from left to right. BE3 has 8 and BE4 has 4, so the
    // places don't follow the size of the bits: 3 shows BE1 and BE2 at 65 and 203, 12 shows BE3
    // left of BE4.
    const std::pair<QPushButton*, int> order[] = {{button1_, 1}, {button2_, 2}, {button3_, 8}, {button4_, 4}};
    QList<QPushButton*> shown;
    for (const auto& [button, value] : order) {
        button->setVisible((buttons & value) != 0);
        if (buttons & value)
            shown << button;
    }
    visibleButtons_ = int(shown.size());
    const QList<int> lefts = buttonLefts(visibleButtons_);
    for (int i = 0; i < shown.size(); ++i)
        shown[i]->move(lefts[i], 138);
    // Bit 16 makes BE2 the default, but only when BE2 is shown: 19 shows BE1 and BE2 with BE2 as
    // default, 17 leaves BE1. Otherwise it is the leftmost button, or null when none is shown,
    // hence the test before setFocus.
    QPushButton* first = (buttons & 16) && (buttons & 2) ? button2_ : shown.value(0);
    // The flag is set on every shown button, not just the first, so that the default of an earlier
    // message doesn't linger.
    for (QPushButton* b : shown)
        b->setDefault(b == first);
    if (first)
        first->setFocus();
}

int MessageDialog::mesaj(const QString& title, const QString& text, int kind, int buttons)
{
    prepare(title, text, kind, buttons);
    // With no button to press the dialog isn't opened and the answer is cancel. prepare has run by
    // then, so an error has still beeped.
    if (visibleButtons_ == 0)
        return 2;
    // Centred in the part of the screen that taskbars and docks leave free.
    if (const QScreen* s = QApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
    return runModal();
}

int MessageDialog::runModal()
{
    // The buttons end with 1, 2, 6 or 7, never 0, so a 0 can't be mistaken for one of them.
    const int r = exec();
    // The close box rejects the dialog (0); it counts as cancel.
    return r == QDialog::Rejected ? 2 : r;
}

void MessageDialog::keyPressEvent(QKeyEvent* event) { answerKey(event); }

void MessageDialog::answerKey(QKeyEvent* event)
{
    // Handled before QDialog sees the key, so Escape gives 2 directly. All other keys go on to
    // QDialog, where Enter presses the default button chosen in prepare.
    if (event->key() == Qt::Key_Escape) {
        done(2);
        return;
    }
    QDialog::keyPressEvent(event);
}

void MessageDialog::warningBalloon(const QString& text, QWidget* control)
{
    balloon_->showAt(control, QPoint(10, 10), QStringLiteral("Problema !"), text, widgets::BalloonHint::Icon::Error, 300,
                  5000, 50 * 4);
}

void MessageDialog::showError(const QString& message)
{
    // The box has no parent to keep it in front, so it asks to stay on top. The flag is set before
    // exec because changing window flags hides a window already shown.
    QMessageBox box(QMessageBox::Critical, QApplication::applicationName(), message, QMessageBox::Ok);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.exec();
}
