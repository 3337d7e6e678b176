#pragma once
#include "platform/widgets/GuardedEdit.h"

#include <QDate>

// An edit box for a personal numeric code, typed digit by digit; it tells
// whether the code is correct and derives the date of birth and the sex.
// Paste, cut and letters have no effect.
class CnpEdit : public widgets::GuardedEdit {
    Q_OBJECT
    Q_PROPERTY(bool AcceptGol READ acceptGol WRITE setAcceptGol)
    Q_PROPERTY(bool Corect READ corect)
    Q_PROPERTY(QString Sex READ sex)
    Q_PROPERTY(QDate NascutLa READ nascutLa)
public:
    explicit CnpEdit(QWidget* parent = nullptr);

    // Whether an empty text counts as correct.
    bool acceptGol() const { return acceptGol_; }
    void setAcceptGol(bool value) { acceptGol_ = value; }

    bool corect() const;
    QString sex() const;
    QDate nascutLa() const;

protected:
    void typed(QChar c) override;
    void backspacePressed() override;
    void deletePressed() override;

private:
    void removeNextTo(int offset);
    bool acceptGol_ = false;
};
