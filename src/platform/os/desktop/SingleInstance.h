#pragma once
#include <QObject>
#include <QString>

class QLocalServer;

namespace os {

// One running instance per title and user session. The first launch listens
// on a local socket named after the title; a later launch finds it, asks it
// to come to the front and ends. The socket lives in XDG_RUNTIME_DIR (else the
// home folder), so a test with its own home never meets the user's program.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(const QString& title, QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when another instance answered and was asked to raise itself.
    bool activateRunning();
    // True when another instance answers; it is asked nothing.
    bool isRunning() const;
    // Starts listening; from now on later launches reach this instance.
    bool listen();

    QString socketPath() const { return socketPath_; }

signals:
    void activationRequested();

private:
    QString socketPath_;
    QLocalServer* server_ = nullptr;
};

// Brings the application's active (or first visible) window to the front,
// restoring it when minimised.
void raiseApplicationWindow();

} // namespace os
