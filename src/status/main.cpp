// prm2-status: serves the state of a request to the citizen who holds its
// registration slip. It opens the data folder only to read it.
#include "platform/dbengine/ReadOnly.h"
#include "platform/os/Failure.h"
#include "platform/os/ProgramFolders.h"
#include "platform/os/SystemClock.h"
#include "startup/Program.h"
#include "status/JournalMessages.h"
#include "status/StatusLookup.h"
#include "status/StatusServer.h"
#include "statuscode/CheckCode.h"
#include "statuscode/StatusSecret.h"
#include "database/Schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSslCertificate>
#include <QSslKey>
#include <cstdio>

namespace {

const char kUsage[] = "usage: prm2-status --data DATA_FOLDER [--listen ADDRESS:PORT] [--key FILE]\n"
                      "                   [--tls-cert FILE --tls-key FILE] [--trusted-proxy ADDRESS]\n"
                      "  --listen         where to listen (default 127.0.0.1:8080; port 0: any free port)\n"
                      "  --key            the office's check-code key (default: CodVerificare.key beside PRM2.ini)\n"
                      "  --tls-cert/-key  serve HTTPS with this PEM certificate (chain) and private key\n"
                      "  --trusted-proxy  the reverse proxy whose X-Forwarded-For names the client\n";

// Goes to stderr, so that stdout carries only the --help text and the "listening" line that a
// starting process may read.
void say(const QString& text)
{
    const QByteArray b = (QStringLiteral("prm2-status: ") + text + QLatin1Char('\n')).toUtf8();
    std::fwrite(b.constData(), 1, size_t(b.size()), stderr);
}

// Splits at the last colon, so "[::1]:8080" gives the host "[::1]", whose brackets are then
// dropped, and the port 8080. *port is written only on success.
bool splitListen(const QString& text, QHostAddress* address, quint16* port)
{
    const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
    // A colon at position 0, as in ":8080", leaves no host and is refused like a missing colon.
    if (colon <= 0)
        return false;
    QString host = text.left(colon);
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    bool ok = false;
    // Parsed wider than a port and compared with 65535 first: the cast to quint16 alone would turn
    // 70000 into 4464.
    const uint p = text.mid(colon + 1).toUInt(&ok);
    if (!ok || p > 65535 || !address->setAddress(host))
        return false;
    *port = quint16(p);
    return true;
}

// Reports its own errors, so the caller only has to stop on false. *tls is assigned at the very
// end and stays as it was after a failure.
bool loadTls(const QString& certFile, const QString& keyFile, QSslConfiguration* tls)
{
    QFile cert(certFile), key(keyFile);
    if (!cert.open(QIODevice::ReadOnly) || !key.open(QIODevice::ReadOnly)) {
        say(QStringLiteral("certificatul %1 sau cheia %2 nu pot fi citite.").arg(certFile, keyFile));
        return false;
    }
    const QList<QSslCertificate> chain = QSslCertificate::fromDevice(&cert, QSsl::Pem);
    // The PEM file is tried as an EC key first and as an RSA key second; a key that is neither
    // stays null and is refused below.
    QSslKey privateKey(&key, QSsl::Ec, QSsl::Pem);
    if (privateKey.isNull()) {
        // The first attempt has already read from the file, so the second must start again from
        // its beginning.
        key.seek(0);
        privateKey = QSslKey(&key, QSsl::Rsa, QSsl::Pem);
    }
    if (chain.isEmpty() || privateKey.isNull()) {
        say(QStringLiteral("certificatul %1 sau cheia %2 nu sunt PEM valide.").arg(certFile, keyFile));
        return false;
    }
    QSslConfiguration c = QSslConfiguration::defaultConfiguration();
    c.setLocalCertificateChain(chain);
    c.setPrivateKey(privateKey);
    c.setProtocol(QSsl::TlsV1_2OrLater);
    // Clients are not asked for a certificate of their own.
    c.setPeerVerifyMode(QSslSocket::VerifyNone);
    *tls = c;
    return true;
}

} // namespace

// Exit codes: 0 after --help, 2 for a bad command line, 1 when the start fails; otherwise the
// event loop's own result.
int main(int argc, char** argv)
{
    // Before anything reads the folder: nothing in this process may write it.
    db::forbidWrites();
    QCoreApplication app(argc, argv);
    QString data, listen = QStringLiteral("127.0.0.1:8080"), keyFile, certFile, tlsKeyFile, proxy;
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        const bool hasValue = i + 1 < args.size();
        // Points at the variable that takes the option's value, or is null for an unknown option.
        // An option given twice keeps the last value.
        QString* target = a == QLatin1String("--data")            ? &data
                          : a == QLatin1String("--listen")        ? &listen
                          : a == QLatin1String("--key")           ? &keyFile
                          : a == QLatin1String("--tls-cert")      ? &certFile
                          : a == QLatin1String("--tls-key")       ? &tlsKeyFile
                          : a == QLatin1String("--trusted-proxy") ? &proxy
                                                                  : nullptr;
        // Tested before the value check, because --help has neither a target nor a value. Directly
        // after another option it is taken as that option's value instead.
        if (a == QLatin1String("--help")) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (!target || !hasValue) {
            say(QStringLiteral("argument neasteptat '%1'").arg(a));
            std::fputs(kUsage, stderr);
            return 2;
        }
        *target = args[++i];
    }
    QHostAddress address, proxyAddress;
    quint16 port = 0;
    // The certificate and its key must be given together or not at all. The conditions also do
    // work: splitListen() fills address and port, and setAddress() fills proxyAddress for
    // trustProxy() below.
    if (data.isEmpty() || !splitListen(listen, &address, &port) || (certFile.isEmpty() != tlsKeyFile.isEmpty()) ||
        (!proxy.isEmpty() && !proxyAddress.setAddress(proxy))) {
        std::fputs(kUsage, stderr);
        return 2;
    }

    const QString folder = QDir::cleanPath(QFileInfo(data).absoluteFilePath());
    if (!QFileInfo(folder).isDir()) {
        say(QStringLiteral("folderul de date %1 nu exista.").arg(data));
        return 1;
    }
    os::ProgramFolders folders;
    folders.dataInUse = folders.localData = folder;
    // The messages and the clock are declared before the program that gets their pointers, so they
    // are destroyed after it.
    status::JournalMessages messages;
    os::SystemClock clock;
    Ports ports;
    ports.messages = &messages;
    ports.clock = &clock;
    Program program(folders, ports);
    // An existing folder is not enough: without the Cereri table it is refused here, before the
    // key is looked for.
    if (!QFileInfo::exists(tableFile(program, QStringLiteral("Cereri")))) {
        say(QStringLiteral("%1 nu este un folder de date (lipseste Cereri.dbf).").arg(folder));
        return 1;
    }
    try {
        // The default key file lies beside the shared settings file, whose place is known only
        // once the program object exists.
        if (keyFile.isEmpty())
            keyFile = statuscode::StatusSecret::fileBeside(program.settings().sharedFile());
        // The key is read once, and code keeps it for the life of the process: a replaced key file
        // takes effect at the next start.
        const statuscode::CheckCode code(statuscode::StatusSecret::read(keyFile));
        status::StatusLookup lookup(program, code);
        status::StatusServer server(lookup, status::StatusServer::Limits{});
        // Without a certificate the server is left on plain HTTP. The settings are handed over
        // before listen(), so no connection is accepted ahead of them.
        if (!certFile.isEmpty()) {
            QSslConfiguration tls;
            if (!loadTls(certFile, tlsKeyFile, &tls))
                return 1;
            server.useTls(tls);
        }
        if (!proxy.isEmpty())
            server.trustProxy(proxyAddress);
        QString error;
        if (!server.listen(address, port, &error)) {
            say(QStringLiteral("nu pot asculta pe %1: %2").arg(listen, error));
            return 1;
        }
        // The address actually taken (port 0 gives a free one), for whoever started us.
        std::printf("listening %s:%u\n", qPrintable(address.toString()), unsigned(server.port()));
        // A piped stdout is buffered, and exec() does not return while the server runs, so without
        // the flush a waiting parent process might not see the line.
        std::fflush(stdout);
        return app.exec();
    } catch (const os::Failure& e) {
        say(e.message());
    }
    return 1;
}
