// izorv-server: the central server of the remote workstations.
//
//   izorv-server --data <central iZorv.mdb> --listen <address>:<port> --cert <PEM> --key <PEM> --users <file>
//   izorv-server --users <file> --set-user <login>      (the password is read from standard input)

#include "app/core/SqliteFiles.h"
#include "platform/db/DbGateway.h"
#include "platform/vbrt/RuntimeError.h"
#include "server/LinkServer.h"
#include "server/LinkService.h"
#include "server/UserFile.h"

#include <termios.h>
#include <unistd.h>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QLoggingCategory>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QTextStream>
#include <csignal>
#include <cstdio>

Q_DECLARE_LOGGING_CATEGORY(lcServer)

namespace {

int fail(const QString& text) {
  QTextStream(stderr) << "izorv-server: " << text << '\n';
  return 2;
}

// The new password of --set-user: one line of standard input. Typed at a terminal it is
// asked for and not shown on the screen; piped in, it is read as it comes. The echo goes off
// before the question is shown, so that a password typed or pasted as soon as it shows is not
// shown, and nothing typed is thrown away: what was typed ahead is read, not lost.
QString readPassword() {
  const bool terminal = ::isatty(STDIN_FILENO) == 1;
  termios saved{};
  const bool hidden = terminal && ::tcgetattr(STDIN_FILENO, &saved) == 0;
  if (hidden) {
    termios quiet = saved;
    quiet.c_lflag &= ~tcflag_t(ECHO);
    ::tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
  }
  if (terminal) {
    std::fputs("Password: ", stderr);
    std::fflush(stderr);
  }
  const QString password = QTextStream(stdin).readLine();
  if (hidden) ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  if (terminal) std::fputs("\n", stderr);
  return password;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("izorv-server"));
  QLoggingCategory::setFilterRules(QStringLiteral("izorv.server.info=true"));
  std::signal(SIGPIPE, SIG_IGN);

  QCommandLineParser args;
  args.setApplicationDescription(QStringLiteral("The central server of the iZorv remote workstations."));
  args.addHelpOption();
  const QCommandLineOption data(QStringLiteral("data"), QStringLiteral("The central data file."),
                                QStringLiteral("file"));
  const QCommandLineOption listen(QStringLiteral("listen"), QStringLiteral("Address and port, e.g. 0.0.0.0:7420."),
                                  QStringLiteral("address:port"));
  const QCommandLineOption cert(QStringLiteral("cert"), QStringLiteral("The server's certificate (PEM)."),
                                QStringLiteral("file"));
  const QCommandLineOption key(QStringLiteral("key"), QStringLiteral("The certificate's private key (PEM)."),
                               QStringLiteral("file"));
  const QCommandLineOption users(QStringLiteral("users"), QStringLiteral("The users file."), QStringLiteral("file"));
  const QCommandLineOption setUser(QStringLiteral("set-user"),
                                   QStringLiteral("Adds or changes a user; the password comes from standard input."),
                                   QStringLiteral("login"));
  args.addOptions({data, listen, cert, key, users, setUser});
  args.process(app);

  if (!args.isSet(users)) return fail(QStringLiteral("--users is required"));
  if (args.isSet(setUser)) {
    const QString password = readPassword();
    if (password.isEmpty()) return fail(QStringLiteral("an empty password is refused"));
    QString error;
    if (!izorv::server::UserFile::setUser(args.value(users), args.value(setUser), password, &error)) return fail(error);
    return 0;
  }
  for (const auto& o : {data, listen, cert, key})
    if (!args.isSet(o)) return fail(QStringLiteral("--%1 is required").arg(o.names().first()));

  izorv::server::UserFile userFile;
  QString error;
  if (!userFile.load(args.value(users), &error)) return fail(error);
  if (userFile.isEmpty()) return fail(QStringLiteral("the users file names no user"));

  QFile certFile(args.value(cert)), keyFile(args.value(key));
  if (!certFile.open(QIODevice::ReadOnly)) return fail(QStringLiteral("the certificate cannot be read"));
  if (!keyFile.open(QIODevice::ReadOnly)) return fail(QStringLiteral("the key cannot be read"));
  const QList<QSslCertificate> chain = QSslCertificate::fromData(certFile.readAll(), QSsl::Pem);
  const QByteArray keyPem = keyFile.readAll();
  QSslKey privateKey(keyPem, QSsl::Rsa, QSsl::Pem);
  if (privateKey.isNull()) privateKey = QSslKey(keyPem, QSsl::Ec, QSsl::Pem);
  if (chain.isEmpty() || privateKey.isNull()) return fail(QStringLiteral("the certificate or the key is unreadable"));
  QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
  tls.setLocalCertificateChain(chain);
  tls.setPrivateKey(privateKey);
  tls.setPeerVerifyMode(QSslSocket::VerifyNone);
  tls.setProtocol(QSsl::TlsV1_2OrLater);

  const QString where = args.value(listen);
  const int colon = where.lastIndexOf(QLatin1Char(':'));
  bool portOk = false;
  const uint port = colon > 0 ? where.mid(colon + 1).toUInt(&portOk) : 0;
  QString address = colon > 0 ? where.left(colon) : QString();
  if (address.startsWith(QLatin1Char('[')) && address.endsWith(QLatin1Char(']')))
    address = address.mid(1, address.size() - 2);
  if (!portOk || port > 65535) return fail(QStringLiteral("--listen wants address:port"));

  // Checked before anything opens it for writing.
  if (const QString unfit = izorv::UnfitDataFile(args.value(data), lcServer()); !unfit.isEmpty()) return fail(unfit);
  try {
    auto central = db::DbGateway::Connections().Add(args.value(data));
    izorv::server::LinkService service(central);
    izorv::server::LinkServer server(service, userFile, tls);
    if (!server.listen(address, quint16(port), &error)) return fail(error);
    // The port goes to standard output, so that a caller that asked for port 0 learns it.
    std::printf("listening %u\n", unsigned(server.port()));
    std::fflush(stdout);
    return app.exec();
  } catch (const std::exception& e) {
    return fail(vb::describe(e));
  }
}
