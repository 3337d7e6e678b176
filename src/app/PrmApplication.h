#pragma once
#include <QApplication>

class MessagePort;

// The application object. Handlers catch and report their own failures
// (os::guarded); its notify is the last net for one that still escapes: that
// handler ends, its message is shown in the standard error box and the
// program goes on.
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
