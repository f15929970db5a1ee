// The server's certificate pinned on the workstation: a self-signed one for another host
// name is trusted, one that has expired or is not yet valid is refused (and the reason that
// refused it logged, not the host name that is forgiven), though it is exactly the pinned
// certificate.
#include "tests/server/RemoteDesk.h"

#include <QDateTime>
#include <QSslError>

#include "platform/ui/MsgBox.h"
#include "tests/platform/db/LogCapture.h"

namespace linktest {
namespace {

// Each case writes a new certificate with its own validity dates into the same server.pem and
// server.key before the server is started again.
class PinnedCertificate : public RemoteDesk {
 protected:
  // A self-signed certificate for the host name izorv-test, valid from start to end
  // (YYYYMMDDHHMMSSZ), as server.pem with its key server.key.
  void makeServerCertificate(const QString& start, const QString& end) {
    // The working directory is named after the start date, so each case gets its own fresh
    // index.txt and serial for openssl ca.
    const QString dir = path(QStringLiteral("ca-") + start);
    ASSERT_TRUE(QDir().mkpath(dir));
    QFile config(dir + QStringLiteral("/ca.cnf"));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    // The policy asks only that a commonName be given, and unique_subject = no lets the same
    // subject izorv-test be signed again.
    config.write(
        "[ca]\ndefault_ca = d\n[d]\ndatabase = index.txt\nnew_certs_dir = .\nserial = serial\n"
        "default_md = sha256\npolicy = p\nunique_subject = no\n[p]\ncommonName = supplied\n");
    config.close();
    // openssl ca needs its database file to exist, even empty, so it is created and closed at
    // once.
    QFile(dir + QStringLiteral("/index.txt")).open(QIODevice::WriteOnly);
    QFile serial(dir + QStringLiteral("/serial"));
    ASSERT_TRUE(serial.open(QIODevice::WriteOnly));
    serial.write("01\n");
    serial.close();
    // An ASSERT inside this lambda returns only from the lambda, so each call is wrapped in
    // ASSERT_NO_FATAL_FAILURE to stop the method too.
    const auto openssl = [&dir](const QStringList& args) {
      QProcess p;
      p.setWorkingDirectory(dir);
      p.start(QStringLiteral("openssl"), args);
      ASSERT_TRUE(p.waitForFinished(60000));
      ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    };
    // Makes a new unencrypted prime256v1 key and a request for CN=izorv-test; the key goes to
    // path(), the request stays in dir.
    ASSERT_NO_FATAL_FAILURE(
        openssl({QStringLiteral("req"), QStringLiteral("-new"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                 QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                 QStringLiteral("-subj"), QStringLiteral("/CN=izorv-test"), QStringLiteral("-keyout"),
                 path(QStringLiteral("server.key")), QStringLiteral("-out"), QStringLiteral("request.csr")}));
    // Signing through openssl ca with -selfsign lets -startdate and -enddate set exact validity
    // dates, including dates already past.
    ASSERT_NO_FATAL_FAILURE(
        openssl({QStringLiteral("ca"), QStringLiteral("-batch"), QStringLiteral("-config"), QStringLiteral("ca.cnf"),
                 QStringLiteral("-selfsign"), QStringLiteral("-keyfile"), path(QStringLiteral("server.key")),
                 QStringLiteral("-in"), QStringLiteral("request.csr"), QStringLiteral("-startdate"), start,
                 QStringLiteral("-enddate"), end, QStringLiteral("-notext"), QStringLiteral("-out"),
                 path(QStringLiteral("server.pem"))}));
  }
};

TEST_F(PinnedCertificate, IsTrustedForAnotherHostButNotWhenExpiredOrNotYetValid) {
  // UTC now shifted by whole days, in openssl's form: stamp(-1) is this moment yesterday, followed
  // by Z.
  const auto stamp = [](int days) {
    return QDateTime::currentDateTimeUtc().addDays(days).toString(QStringLiteral("yyyyMMddHHmmss")) + QLatin1Char('Z');
  };
  struct Case {
    const char* what;
    QString start, end;
    QSslError::SslError refused;  // NoError: trusted
  };
  // The valid case runs from yesterday to two days ahead; "not yet valid" starts about ten years
  // ahead.
  const Case cases[] = {
      {"expired", QStringLiteral("20200101000000Z"), QStringLiteral("20200201000000Z"), QSslError::CertificateExpired},
      {"not yet valid", stamp(3650), stamp(3660), QSslError::CertificateNotYetValid},
      {"valid, self-signed, for another host name", stamp(-1), stamp(2), QSslError::NoError},
  };
  const QString a = makeWorkstation(QStringLiteral("a"));
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    ASSERT_NO_FATAL_FAILURE(makeServerCertificate(k.start, k.end));
    ASSERT_NO_FATAL_FAILURE(startServer());
    sitAt(a, QStringLiteral("alice"));
    // Capturing starts after sitAt, so only the reload's log lines are checked.
    dbtest::LogCapture log;
    {
      // The reload from the menu: its question, and nothing more.
      ui::MsgBoxScript boxes{ui::vbYes, ui::vbOK};
      clickMenu(QStringLiteral("mnuSet"), QStringLiteral("mnuNactiData"));
      EXPECT_EQ(boxes.boxes().size(), 1) << boxes.last().prompt.toStdString();
    }
    const QStringList devices = RawFile(a).rows(QStringLiteral("SELECT Id FROM Zarizeni ORDER BY Id"));
    const QString refusal = QStringLiteral("the server's certificate is refused: ");
    if (k.refused == QSslError::NoError) {
      EXPECT_EQ(devices, RawFile(central).rows(QStringLiteral("SELECT Id FROM Zarizeni ORDER BY Id")));
      EXPECT_TRUE(log.lines().filter(refusal).isEmpty()) << log.lines().join(QLatin1Char('\n')).toStdString();
    } else {
      EXPECT_EQ(devices, QStringList()) << "nothing is copied";
      // Exactly one refusal line, naming the validity error by its QSslError text.
      EXPECT_EQ(log.lines().filter(refusal + QSslError(k.refused).errorString()).size(), 1)
          << log.lines().join(QLatin1Char('\n')).toStdString();
      // The host name mismatch is forgiven, so its text must never appear in the log even when the
      // certificate is refused.
      EXPECT_TRUE(log.lines().filter(QSslError(QSslError::HostNameMismatch).errorString()).isEmpty())
          << log.lines().join(QLatin1Char('\n')).toStdString();
    }
  }
}

}  // namespace
}  // namespace linktest
