#pragma once
#include "platform/os/MessagePort.h"

#include <QDialog>

class QLabel;
class QPushButton;
namespace widgets {
class GradientPanel;
class BalloonHint;
}

// The message dialog of both programs and the warning balloon: the real
// adapter of the messages port. Created once and reused for every message.
class MessageDialog : public QDialog, public MessagePort {
    Q_OBJECT
public:
    // The updater's copy shows its text as one centred rich-text paragraph;
    // the main program's as a plain wrapped label.
    enum class TextStyle { Plain, RichText };
    explicit MessageDialog(TextStyle style = TextStyle::Plain, QWidget* parent = nullptr);

    int mesaj(const QString& title, const QString& text, int kind, int buttons) override;
    void warningBalloon(const QString& text, QWidget* control) override;
    void showError(const QString& message) override;

    // Left edges of `count` evenly spread buttons of the bottom row.
    static QList<int> buttonLefts(int count);

    // Shown modally by mesaj; tests replace it to answer without a user.
    virtual int runModal();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void answerKey(QKeyEvent* event);

private:
    void prepare(const QString& title, const QString& text, int kind, int buttons);
    widgets::GradientPanel* headerPanel_;
    widgets::GradientPanel* footerPanel_;
    QLabel* iconLabel_;
    QLabel* titleLabel_;
    QLabel* textLabel_;
    QPushButton* button1_;
    QPushButton* button2_;
    QPushButton* button3_;
    QPushButton* button4_;
    widgets::BalloonHint* balloon_;
    TextStyle style_;
    int visibleButtons_ = 0;
};
