#pragma once
#include <QDialog>

class Program;
class QComboBox;
class QPushButton;
class NumericEdit;

// "Cautare dupa Numar A.C./C.U./A.D.": asks for the type, number and year of
// an issued act and finds the request it belongs to. The type and the year
// are kept for the whole run; the number box is emptied at every opening.
class NumberSearchDialog : public QDialog {
    Q_OBJECT
public:
    explicit NumberSearchDialog(Program& program, QWidget* parent = nullptr);

    // Shows the dialog; the IDCERERE of the newest request carrying that
    // act, 0 when none does, -1 when the dialog was cancelled.
    qint64 findByNumber();

    // What was asked for last.
    int typeIndex() const;
    QString typeText() const;
    qint64 number() const;
    int year() const;

public slots:
    // "&Cauta": writes both boxes in plain form and closes confirmed.
    void confirm();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    Program& program_;
    QComboBox* typeBox_;
    NumericEdit* numberBox_;
    NumericEdit* yearBox_;
    QPushButton* searchButton_;
    QPushButton* cancelButton_;
    bool confirmed_ = false;
};
