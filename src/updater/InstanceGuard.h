#pragma once
#include <QObject>
#include <QString>

class QLocalServer;

// One running instance per user session, known by its title: a local socket
// named after the title in $XDG_RUNTIME_DIR (else the home folder), so a
// program run with another home never meets this one.
class InstanceGuard : public QObject {
    Q_OBJECT
public:
    explicit InstanceGuard(const QString& title, QObject* parent = nullptr);

    // The socket path for `title`.
    static QString socketPath(const QString& title);

    // True when another instance answered; it has been asked to come forward.
    bool askRunningInstance();
    // Starts answering later launches; false when the socket cannot be made.
    bool listen();

signals:
    void raiseRequested();

private:
    QString path_;
    QLocalServer* server_ = nullptr;
};
