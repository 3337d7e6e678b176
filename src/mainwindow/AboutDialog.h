#pragma once
#include <QDialog>

class QLabel;
class QPushButton;

// "Despre program": the product, its purpose and version.
class AboutDialog : public QDialog {
    Q_OBJECT
public:
    explicit AboutDialog(QWidget* parent = nullptr);

    // Start-up fills in "versiunea  " + the version.
    void setVersionText(const QString& text);

private:
    QLabel* versionLabel_;
    QPushButton* continueButton_;
};
