// Twenty workstations, each its own process, check five shared cards out and in against one
// server: no edit is lost or made twice, no card is ever held by two, every mark ends free.
#include "tests/server/LinkFixture.h"

#include <QElapsedTimer>
#include <map>

namespace linktest {
namespace {

constexpr int kWorkstations = 20;
constexpr int kCycles = 10;
constexpr int kCards = 5;

struct Hold {
  qint64 from, to;
  QString who;
};

class LinkLoad : public LinkFixture {};

TEST_F(LinkLoad, TwentyWorkstationsOnFiveCardsLoseAndDoubleNoEditAndNeverShareACard) {
  RawFile c(central);
  for (int id = 1; id <= kCards; ++id)
    c.exec(QStringLiteral("INSERT INTO Zarizeni(Id,Nazev,Sekce,Zamek,Zeme) VALUES (%1,'Karta %1',0,'',0)").arg(id));
  c.exec(QStringLiteral("INSERT INTO Servisy(Id,Id_z,Typ) VALUES (1,1,'S'),(2,2,'O')"));
  c.exec(QStringLiteral("INSERT INTO Poznamky(Id,Poznamka) VALUES (3,'Poznámka')"));
  for (int i = 0; i < kWorkstations; ++i)
    ASSERT_TRUE(izorv::server::UserFile::setUser(users, QStringLiteral("ws%1").arg(i),
                                                 QStringLiteral("heslo-%1").arg(i), nullptr, 1000));
  const QString version = centralVersion();
  ASSERT_FALSE(version.isEmpty());
  ASSERT_NO_FATAL_FAILURE(startServer());

  std::vector<std::unique_ptr<QProcess>> clients;
  for (int i = 0; i < kWorkstations; ++i) {
    auto p = std::make_unique<QProcess>();
    p->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    p->setProcessChannelMode(QProcess::SeparateChannels);
    p->start(
        QStringLiteral(IZORV_LOAD_CLIENT_BINARY),
        {QStringLiteral("--port"), QString::number(port), QStringLiteral("--cert"), path(QStringLiteral("server.pem")),
         QStringLiteral("--login"), QStringLiteral("ws%1").arg(i), QStringLiteral("--password"),
         QStringLiteral("heslo-%1").arg(i), QStringLiteral("--version"), version, QStringLiteral("--cards"),
         QStringLiteral("1,2,3,4,5"), QStringLiteral("--cycles"), QString::number(kCycles), QStringLiteral("--seconds"),
         QStringLiteral("60"), QStringLiteral("--seed"), QString::number(1000 + i)});
    clients.push_back(std::move(p));
  }
  // Bounded: the clients stop themselves after 60 s; past 90 s they are ended.
  QElapsedTimer clock;
  clock.start();
  std::map<int, std::vector<Hold>> holds;
  int checkins = 0, refused = 0;
  for (int i = 0; i < kWorkstations; ++i) {
    QProcess& p = *clients[size_t(i)];
    const bool finished = p.waitForFinished(int(std::max<qint64>(1000, 90000 - clock.elapsed())));
    if (!finished) p.kill(), p.waitForFinished(5000);
    EXPECT_TRUE(finished) << "workstation " << i << " did not end in time";
    EXPECT_EQ(p.exitCode(), 0) << "workstation " << i << ": " << p.readAllStandardError().toStdString();
    bool sawDone = false;
    for (const QByteArray& line : p.readAllStandardOutput().split('\n')) {
      const QList<QByteArray> f = line.split(' ');
      if (f.value(0) == "hold" && f.size() == 5) {
        if (f[4] == "ok")
          holds[f[1].toInt()].push_back({f[2].toLongLong(), f[3].toLongLong(), QStringLiteral("ws%1").arg(i)});
      } else if (f.value(0) == "done" && f.size() == 4) {
        sawDone = true;
        EXPECT_EQ(f[1].toInt(), kCycles) << "workstation " << i << " did not finish its cycles";
        EXPECT_EQ(f[3].toInt(), 0) << "workstation " << i << " had failed requests";
        checkins += f[1].toInt();
        refused += f[2].toInt();
      } else if (!line.isEmpty()) {
        ADD_FAILURE() << "workstation " << i << ": " << line.toStdString();
      }
    }
    EXPECT_TRUE(sawDone) << "workstation " << i;
  }

  // No lost and no doubled edit: every card's counter is its number of check-ins.
  int total = 0;
  for (int id = 1; id <= kCards; ++id) {
    const int counter = c.value(QStringLiteral("SELECT Zeme FROM Zarizeni WHERE Id=%1").arg(id)).toInt();
    EXPECT_EQ(counter, int(holds[id].size())) << "card " << id;
    total += counter;
  }
  EXPECT_EQ(total, checkins);
  EXPECT_EQ(checkins, kWorkstations * kCycles);
  EXPECT_EQ(c.rows(QStringLiteral("SELECT Id FROM Zarizeni WHERE Id<=%1 AND ifnull(trim(Zamek),'')<>''").arg(kCards)),
            QStringList());
  // The cards' dependent rows came back as they went out.
  EXPECT_EQ(c.rows(QStringLiteral("SELECT Id,Id_z,Typ FROM Servisy ORDER BY Id")),
            (QStringList{QStringLiteral("1|1|S"), QStringLiteral("2|2|O")}));
  EXPECT_EQ(c.value(QStringLiteral("SELECT Poznamka FROM Poznamky WHERE Id=3")), QStringLiteral("Poznámka"));

  // No two workstations held one card at once (each hold lies inside the server's mark).
  for (auto& [id, list] : holds) {
    std::sort(list.begin(), list.end(), [](const Hold& a, const Hold& b) { return a.from < b.from; });
    for (size_t k = 1; k < list.size(); ++k)
      EXPECT_LE(list[k - 1].to, list[k].from) << "card " << id << " held by " << list[k - 1].who.toStdString()
                                              << " and " << list[k].who.toStdString() << " at once";
  }
  // The cards were contended: the refusals show that the check above had something to check.
  EXPECT_GT(refused, 0);
}

}  // namespace
}  // namespace linktest
