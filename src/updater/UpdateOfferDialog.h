#pragma once
#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTimer;

// The update dialog: the installed and the new version, the changes, and the
// user's choice. It owns the timer that starts the check.
class UpdateOfferDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int kCheckUpMs = 5000;

    explicit UpdateOfferDialog(QWidget* parent = nullptr);

    QLabel* VerOld;
    QLabel* VerNou;
    QPlainTextEdit* ModiList;
    QPushButton* MemoBut;
    QPushButton* CloseBut;
    QTimer* CheckUp;
};
