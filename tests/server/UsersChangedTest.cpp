// The users file changed while the server runs, as an administrator changes it: a user added,
// a password changed, a line deleted applies from the next hello on, and whatever the user was
// let in under before (a connection, the workstation's session token) no longer counts. A
// file that cannot be used leaves the users as they were, and the server logs why.
#include "tests/server/HandClients.h"

#include <QSaveFile>
#include <algorithm>

#include "platform/ui/MsgBox.h"
#include "server/ConnectionBounds.h"

namespace linktest {
namespace {

using izorv::serverlink::ServerPassword;

class UsersChanged : public LinkFixture {
 protected:
  void SetUp() override {
    LinkFixture::SetUp();
    if (HasFatalFailure()) return;
    keepServerLog = true;
    ASSERT_NO_FATAL_FAILURE(startServer());
    a = makeWorkstation(QStringLiteral("a"));
  }

  // The administrator's "izorv-server --users <file> --set-user <login>", the password piped in.
  void setUser(const QString& login, const QString& password) {
    QProcess admin;
    admin.start(QStringLiteral(IZORV_SERVER_BINARY),
                {QStringLiteral("--users"), users, QStringLiteral("--set-user"), login});
    ASSERT_TRUE(admin.waitForStarted(10000));
    admin.write((password + QLatin1Char('\n')).toUtf8());
    admin.closeWriteChannel();
    ASSERT_TRUE(admin.waitForFinished(30000));
    ASSERT_EQ(admin.exitCode(), 0) << admin.readAllStandardError().toStdString();
  }

  QByteArray usersFile() const {
    QFile f(users);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  // The users file written anew in place, as an editor saves it.
  void writeInPlace(const QByteArray& content) {
    QFile f(users);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_EQ(f.write(content), content.size());
    ASSERT_TRUE(f.resize(content.size()));
  }
  // The users file replaced whole (written under another name and renamed).
  void replace(const QByteArray& content) {
    QSaveFile f(users);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
    ASSERT_TRUE(f.commit());
  }

  // The user starts the workstation (a new run, so the password is asked for and typed; the
  // run may hold a session token from before) and reloads the data from the server: whether
  // the task is served, and the message the workstation shows when it is not.
  struct Task {
    bool served = false;
    QString told;
  };
  Task signIn(const QString& login, const QString& password, const QString& token = QString()) {
    useWorkstation(a, login);
    ServerPassword::setToken(token);
    typePasswordWhenAsked(password);
    ui::MsgBoxScript boxes{ui::vbOK};
    Task task;
    task.served = link->Synchronizuj();
    if (!boxes.boxes().isEmpty()) task.told = boxes.last().prompt;
    return task;
  }
  static QString refusal(const QString& login) {
    return QStringLiteral("Server odmítl přihlášení uživatele %1. Zkontrolujte heslo k serveru.").arg(login);
  }
  static QString closed(const QString& login) {
    return QStringLiteral("the user \"%1\" has changed in the users file; a connection is closed").arg(login);
  }

  QString a;
};

TEST_F(UsersChanged, AUserAddedAPasswordChangedOrALineDeletedAppliesFromTheNextHello) {
  // Added while the server runs: she is let in at once.
  ASSERT_NO_FATAL_FAILURE(setUser(QStringLiteral("carol"), QStringLiteral("heslo-carol")));
  EXPECT_TRUE(signIn(QStringLiteral("carol"), QStringLiteral("heslo-carol")).served);

  // Alice is signed in when her password is changed: her connection ends, and her running
  // workstation, signing in again with the password and the session token it holds, is refused.
  ASSERT_TRUE(signIn(QStringLiteral("alice"), QStringLiteral("heslo-alice")).served);
  QString token = ServerPassword::token();
  ASSERT_FALSE(token.isEmpty());
  qsizetype from = serverLog().size();
  ASSERT_NO_FATAL_FAILURE(setUser(QStringLiteral("alice"), QStringLiteral("nove-heslo")));
  EXPECT_TRUE(serverLogged(closed(QStringLiteral("alice")), 20000, from));
  {
    ui::MsgBoxScript boxes{ui::vbOK};
    EXPECT_FALSE(link->Synchronizuj());  // her next task on the connection she had
  }
  Task task = signIn(QStringLiteral("alice"), QStringLiteral("heslo-alice"), token);
  EXPECT_FALSE(task.served);
  EXPECT_EQ(task.told, refusal(QStringLiteral("alice")));
  EXPECT_TRUE(signIn(QStringLiteral("alice"), QStringLiteral("nove-heslo")).served);

  // Her line written anew in place, of the same size, right after she signed in.
  token = ServerPassword::token();
  QByteArray content = usersFile();
  const qsizetype at = content.indexOf("alice:");
  const QByteArray line = content.mid(at, content.indexOf('\n', at) - at);
  const QByteArray changed =
      izorv::server::UserFile::entry(QStringLiteral("alice"), QStringLiteral("jine-heslo")).toUtf8();
  ASSERT_EQ(changed.size(), line.size());
  ASSERT_NO_FATAL_FAILURE(writeInPlace(content.replace(line, changed)));
  task = signIn(QStringLiteral("alice"), QStringLiteral("nove-heslo"), token);
  EXPECT_FALSE(task.served);
  EXPECT_EQ(task.told, refusal(QStringLiteral("alice")));
  EXPECT_TRUE(signIn(QStringLiteral("alice"), QStringLiteral("jine-heslo")).served);

  // Bob is signed in when the administrator deletes his line.
  ASSERT_TRUE(signIn(QStringLiteral("bob"), QStringLiteral("heslo-bob")).served);
  token = ServerPassword::token();
  from = serverLog().size();
  content = usersFile();
  const qsizetype bob = content.indexOf("bob:");
  ASSERT_NO_FATAL_FAILURE(writeInPlace(content.remove(bob, content.indexOf('\n', bob) + 1 - bob)));
  EXPECT_TRUE(serverLogged(closed(QStringLiteral("bob")), 20000, from));
  task = signIn(QStringLiteral("bob"), QStringLiteral("heslo-bob"), token);
  EXPECT_FALSE(task.served);
  EXPECT_EQ(task.told, refusal(QStringLiteral("bob")));

  // The others go on as they were.
  EXPECT_TRUE(signIn(QStringLiteral("carol"), QStringLiteral("heslo-carol")).served);
}

// Alice is signed in on as many connections as a login may have when her password is changed:
// the connections closed for it give their places back, and she signs in on as many again.
TEST_F(UsersChanged, TheConnectionsClosedForAChangedUserGiveTheirPlacesBack) {
  const QString version = centralVersion();
  const QHostAddress machine(QStringLiteral("127.0.0.2"));
  const auto signInOn = [&](int connections, const QString& password) {
    return helloOn(connections, port, machine, QStringLiteral("alice"), password, version);
  };
  constexpr int kPlaces = izorv::server::ConnectionBounds::MaxSignedInPerLogin;
  auto held = signInOn(kPlaces, QStringLiteral("heslo-alice"));
  ASSERT_EQ(answersOf(held), answersOf(kPlaces, "ok"));
  EXPECT_EQ(answersOf(signInOn(1, QStringLiteral("heslo-alice"))), "limit");

  ASSERT_NO_FATAL_FAILURE(setUser(QStringLiteral("alice"), QStringLiteral("nove-heslo")));
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return std::all_of(held.begin(), held.end(), [](const auto& h) { return h->done(); }); }, 20000))
      << "her connections were not closed";
  EXPECT_EQ(answersOf(signInOn(kPlaces, QStringLiteral("nove-heslo"))), answersOf(kPlaces, "ok"));
}

// Carol's password takes seconds to check (her line has many iterations). Her password is
// changed while her hello is checked against her old line: the hello is refused, though the
// password it came with was the line's own.
TEST_F(UsersChanged, AHelloCheckedAgainstALineThatChangedMeanwhileIsRefused) {
  ASSERT_TRUE(izorv::server::UserFile::setUser(users, QStringLiteral("carol"), QStringLiteral("heslo-carol"), nullptr,
                                               2000000));
  HandHello carol(port, QHostAddress::LocalHost, QStringLiteral("carol"), QStringLiteral("heslo-carol"),
                  centralVersion(), true);
  ASSERT_TRUE(QTest::qWaitFor([&] { return carol.upgraded() || carol.done(); }, 20000));
  ASSERT_TRUE(carol.upgraded());
  const qint64 cpu = serverCpuMs();
  carol.sayHello();
  // The check has begun: the server has spent a fifth of a second on it.
  ASSERT_TRUE(QTest::qWaitFor([&] { return serverCpuMs() - cpu >= 200 || carol.answerMs() >= 0; }, 60000));
  ASSERT_LT(carol.answerMs(), 0) << "the check is over already";
  const qsizetype from = serverLog().size();
  ASSERT_NO_FATAL_FAILURE(setUser(QStringLiteral("carol"), QStringLiteral("nove-heslo")));
  ASSERT_TRUE(serverLogged(QStringLiteral("the users file has changed and is read again"), 20000, from));
  const bool answeredBefore = carol.answerMs() >= 0;
  ASSERT_TRUE(QTest::qWaitFor([&] { return carol.answerMs() >= 0 || carol.done(); }, 60000));
  EXPECT_EQ(carol.answer().value(QStringLiteral("error")).toString().toStdString(), "auth")
      << QJsonDocument(carol.answer()).toJson(QJsonDocument::Compact).toStdString()
      << (answeredBefore ? " (answered before the change was read)" : "");
}

// Each file that cannot be used is logged with its reason, and the users stay as they were:
// alice is let in with her password, a user the file adds is not. Put back, the file is used.
TEST_F(UsersChanged, AFileThatCannotBeUsedLeavesTheUsersAsTheyWereAndIsLogged) {
  const QByteArray good = usersFile();
  const QByteArray erin =
      izorv::server::UserFile::entry(QStringLiteral("erin"), QStringLiteral("heslo-erin"), 1000).toUtf8();
  const struct {
    const char* what;
    QByteArray content;  // none: the file is deleted
    QString logged;
  } cases[] = {
      {"a malformed line", good + erin + "\nfrank\n", QStringLiteral("line 4 of %1 is no user entry").arg(users)},
      {"no user", "# none yet\n", QStringLiteral("the users file %1 names no user").arg(users)},
      {"no file", QByteArray(), QStringLiteral("the users file %1 cannot be read").arg(users)},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    const qsizetype from = serverLog().size();
    if (k.content.isEmpty())
      ASSERT_TRUE(QFile::remove(users));
    else
      ASSERT_NO_FATAL_FAILURE(replace(k.content));
    EXPECT_TRUE(serverLogged(
        QStringLiteral("the users file has changed and cannot be used; the users stay as they were: \"") + k.logged,
        20000, from))
        << serverLog().mid(from).toStdString();
    EXPECT_TRUE(signIn(QStringLiteral("alice"), QStringLiteral("heslo-alice")).served);
    EXPECT_EQ(signIn(QStringLiteral("erin"), QStringLiteral("heslo-erin")).told, refusal(QStringLiteral("erin")));
    ASSERT_NO_FATAL_FAILURE(replace(good));
  }
  ASSERT_NO_FATAL_FAILURE(replace(good + erin + '\n'));
  EXPECT_TRUE(signIn(QStringLiteral("erin"), QStringLiteral("heslo-erin")).served);
}

}  // namespace
}  // namespace linktest
