#pragma once
#include "platform/widgets/GuardedEdit.h"

#include <QDate>

// An edit box for a personal numeric code, typed digit by digit; it tells
// whether the code is correct and derives the date of birth and the sex.
// Paste, cut and letters have no effect.
class TCNPEdit : public widgets::GuardedEdit {
    Q_OBJECT
    Q_PROPERTY(bool AcceptGol READ AcceptGol WRITE setAcceptGol)
    Q_PROPERTY(bool Corect READ Corect)
    Q_PROPERTY(QString Sex READ Sex)
    Q_PROPERTY(QDate NascutLa READ NascutLa)
public:
    explicit TCNPEdit(QWidget* parent = nullptr);

    // Whether an empty text counts as correct.
    bool AcceptGol() const { return acceptGol_; }
    void setAcceptGol(bool value) { acceptGol_ = value; }

    bool Corect() const;
    QString Sex() const;
    QDate NascutLa() const;

protected:
    void typed(QChar c) override;
    void backspacePressed() override;
    void deletePressed() override;

private:
    void removeNextTo(int offset);
    bool acceptGol_ = false;
};
