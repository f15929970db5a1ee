// izorv-server: the central server of the remote workstations.
//
//   izorv-server --data <central iZorv.mdb> --listen <address>:<port> --cert <PEM> --key <PEM> --users <file>
//   izorv-server --users <file> --set-user <login>      (the password is read from standard input)

#include "app/core/Schema.h"
#include "app/core/SqliteFiles.h"
#include "platform/db/DbGateway.h"
#include "platform/vbrt/RuntimeError.h"
#include "server/LinkServer.h"
#include "server/LinkService.h"
#include "server/UserFile.h"

#include <sqlite3.h>
#include <termios.h>
#include <unistd.h>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QTemporaryDir>
#include <QTextStream>
#include <QUrl>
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

// Why the file cannot be the central data file; empty when it can: it must be an SQLite
// database holding the program's tables and columns (FindSchemaGap). The file is only read,
// so that a file of another program, given by mistake, stays as it was: opened read-only,
// which never makes a missing file, and, when it keeps a write-ahead log with no log beside
// it, as unchanging, so that no log is made beside it either. A journal that a writer ending
// half-way left beside it is rolled back first, as any opening of the file for writing does.
QString unfitDataFile(const QString& path) {
  const QFileInfo info(path);
  if (!info.exists()) return QStringLiteral("the data file %1 does not exist").arg(path);
  if (!info.isFile()) return QStringLiteral("the data file %1 is no file").arg(path);
  if (info.size() == 0) return QStringLiteral("the data file %1 is empty").arg(path);
  QByteArray header;
  {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
      return QStringLiteral("the data file %1 cannot be read: %2").arg(path, file.errorString());
    header = file.read(100);
  }
  if (!header.startsWith(QByteArray("SQLite format 3", 16)))
    return QStringLiteral("the data file %1 is no SQLite database").arg(path);
  const bool unchanging = header.size() > 18 && header[18] == 2 && !QFileInfo::exists(path + QStringLiteral("-wal"));
  const QByteArray name = unchanging ? "file:" + QUrl::toPercentEncoding(info.absoluteFilePath(), "/") + "?immutable=1"
                                     : QFile::encodeName(path);
  for (bool rolledBack = false;;) {
    izorv::SqliteFileHandle h;
    const int rc =
        sqlite3_open_v2(name.constData(), &h.db, SQLITE_OPEN_READONLY | (unchanging ? SQLITE_OPEN_URI : 0), nullptr);
    if (rc != SQLITE_OK)
      return QStringLiteral("the data file %1 cannot be opened: %2").arg(path, QString::fromUtf8(sqlite3_errstr(rc)));
    sqlite3_extended_result_codes(h.db, 1);
    sqlite3_busy_timeout(h.db, 5000);
    izorv::SchemaGap gap = izorv::FindSchemaGap(h.db);
    if ((gap.rc & 0xff) == SQLITE_READONLY && !rolledBack) {
      // Read-only, the file cannot be brought back to its last committed state. A copy of it
      // and of its journal is brought back and checked instead, so that a file of another
      // program stays as it was; the file itself is brought back by its opening for the
      // server. Should no copy be made, one opening for writing brings the file back, and
      // nothing more.
      QTemporaryDir scratch;
      const QString copy = scratch.filePath(QStringLiteral("check.mdb"));
      const bool copied = scratch.isValid() && QFile::copy(path, copy) &&
                          QFile::copy(path + QStringLiteral("-journal"), copy + QStringLiteral("-journal")) &&
                          QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
      if (!copied)
        qCWarning(lcServer) << "no copy of the data file" << path
                            << "and its journal could be made for its check; the file itself is brought back";
      izorv::SqliteFileHandle writer;
      if (sqlite3_open_v2(QFile::encodeName(copied ? copy : path).constData(), &writer.db, SQLITE_OPEN_READWRITE,
                          nullptr) == SQLITE_OK) {
        sqlite3_extended_result_codes(writer.db, 1);
        sqlite3_busy_timeout(writer.db, 5000);
        sqlite3_exec(writer.db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
        if (copied) gap = izorv::FindSchemaGap(writer.db);
      }
      rolledBack = true;
      if (!copied) continue;
    }
    if ((gap.rc & 0xff) == SQLITE_NOTADB) return QStringLiteral("the data file %1 is no SQLite database").arg(path);
    if (gap.rc != SQLITE_OK)
      return QStringLiteral("the data file %1 cannot be read: %2").arg(path, QString::fromUtf8(sqlite3_errstr(gap.rc)));
    if (gap.table.isEmpty()) return QString();
    if (gap.column.isEmpty())
      return QStringLiteral("the data file %1 is no iZorv data file: it lacks the table %2").arg(path, gap.table);
    return QStringLiteral("the data file %1 is no iZorv data file: its table %2 lacks the column %3")
        .arg(path, gap.table, gap.column);
  }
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
  if (const QString unfit = unfitDataFile(args.value(data)); !unfit.isEmpty()) return fail(unfit);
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
