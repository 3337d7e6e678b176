#pragma once
#include <QDialog>

class QLineEdit;
class QPushButton;
class Program;

// The office's PostgreSQL server for the workstation: its postgresql://
// address (the password stays in ~/.pgpass or the service file, never here)
// and the office's shared folder of settings, users and templates.
class ServerAddressDialog : public QDialog {
    Q_OBJECT
public:
    ServerAddressDialog(Program& program, QWidget* parent = nullptr);
    QString address() const;
    QString sharedFolder() const;

private:
    void chooseFolder();
    Program& program_;
    QLineEdit* address_;
    QLineEdit* folder_;
    QPushButton* folderButton_;
};
