#pragma once
#include <QApplication>

class MessagePort;

// The application object. Its notify is the program's general error report:
// an exception that escapes an event handler ends that handler only; its
// message is shown in the standard error box and the program goes on.
class PrmApplication : public QApplication {
    Q_OBJECT
public:
    PrmApplication(int& argc, char** argv);
    void setErrorReport(MessagePort* messages) { messages_ = messages; }
    bool notify(QObject* receiver, QEvent* event) override;

private:
    void report(const QString& message);
    MessagePort* messages_ = nullptr;
};
