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

    // The installed and the offered version, and the changes, one per line.
    void setOffer(const QString& installed, const QString& offered, const QStringList& changes);
    // Starts the check when it runs out (the updater's second timer).
    QTimer* checkTimer() const { return checkTimer_; }

private:
    QLabel* installedVersion_;
    QLabel* offeredVersion_;
    QPlainTextEdit* changes_;
    QPushButton* updateButton_;
    QPushButton* laterButton_;
    QTimer* checkTimer_;
};
