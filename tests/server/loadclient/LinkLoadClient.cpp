// link_load_client: one remote workstation of the load test. It signs in to the server and
// runs check-out / edit / check-in cycles on a pool of cards until it has done its cycles,
// its attempts or its time. Each cycle adds 1 to the card's counter column (Zeme).
//
//   link_load_client --port N --cert PEM --login L --password P --version V --cards 1,2,3
//                    [--cycles 10] [--attempts 400] [--seconds 60] [--seed S]
//
// Standard output, one line each:
//   hold <card> <from ns> <to ns> ok|failed   the card was this workstation's between the two moments
//                                   (CLOCK_MONOTONIC, the same clock in every process)
//   done <check-ins> <refused check-outs> <failures>
// Exit code 0 when every request got its reply, 1 otherwise.

#include "platform/net/LinkClient.h"
#include "platform/net/LinkProtocol.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QThread>
#include <cstdio>
#include <ctime>

namespace {

// Reads CLOCK_MONOTONIC and folds it into one nanosecond count, e.g. 2 s and 5 ns give 2000000005.
// The hold lines of different processes can be compared because they share this clock.
qint64 now() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// Looks up a column by name in the block's "columns" array, ignoring case, so "zeme" also matches.
// It returns the first matching index, or -1 when no column has that name.
int columnOf(const QJsonObject& block, const QString& name) {
  const QJsonArray columns = block.value(QStringLiteral("columns")).toArray();
  for (int i = 0; i < columns.size(); ++i)
    if (columns[i].toString().compare(name, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCommandLineParser args;
  const QCommandLineOption port(QStringLiteral("port"), {}, QStringLiteral("n"));
  const QCommandLineOption cert(QStringLiteral("cert"), {}, QStringLiteral("file"));
  const QCommandLineOption login(QStringLiteral("login"), {}, QStringLiteral("login"));
  const QCommandLineOption password(QStringLiteral("password"), {}, QStringLiteral("text"));
  const QCommandLineOption version(QStringLiteral("version"), {}, QStringLiteral("text"));
  const QCommandLineOption cards(QStringLiteral("cards"), {}, QStringLiteral("ids"));
  const QCommandLineOption cycles(QStringLiteral("cycles"), {}, QStringLiteral("n"), QStringLiteral("10"));
  const QCommandLineOption attempts(QStringLiteral("attempts"), {}, QStringLiteral("n"), QStringLiteral("400"));
  const QCommandLineOption seconds(QStringLiteral("seconds"), {}, QStringLiteral("n"), QStringLiteral("60"));
  const QCommandLineOption seed(QStringLiteral("seed"), {}, QStringLiteral("n"), QStringLiteral("1"));
  args.addOptions({port, cert, login, password, version, cards, cycles, attempts, seconds, seed});
  args.process(app);

  QList<int> pool;
  for (const QString& c : args.value(cards).split(QLatin1Char(','), Qt::SkipEmptyParts)) pool << c.toInt();
  // An empty --cards list, or one whose items are all empty, ends the run with 2, a code set apart
  // from the 1 for failed requests.
  if (pool.isEmpty()) return 2;
  // The same --seed repeats the same card choices and pauses. A seed that is not a number becomes
  // 0.
  QRandomGenerator random(args.value(seed).toUInt());
  const QString me = args.value(login);

  net::LinkClient client;
  net::LinkEndpoint endpoint;
  endpoint.host = QStringLiteral("127.0.0.1");
  endpoint.port = quint16(args.value(port).toUInt());
  endpoint.pinnedCertificateFile = args.value(cert);
  endpoint.timeoutMs = 20000;
  int failures = 0;
  if (!client.open(endpoint)) {
    std::printf("error open %s\n", qPrintable(client.lastError()));
    return 1;
  }
  const auto hello = client.request({{QStringLiteral("op"), net::op::Hello},
                                     {QStringLiteral("protocol"), net::LinkProtocolVersion},
                                     {QStringLiteral("version"), args.value(version)},
                                     {QStringLiteral("login"), me},
                                     {QStringLiteral("password"), args.value(password)}});
  // With no reply, or a reply whose ok is false, the run ends with 1 before any cycle.
  if (!hello || !hello->value(QStringLiteral("ok")).toBool()) {
    std::printf("error hello\n");
    return 1;
  }

  const int wanted = args.value(cycles).toInt();
  const int maxAttempts = args.value(attempts).toInt();
  QElapsedTimer clock;
  clock.start();
  const qint64 limitMs = args.value(seconds).toLongLong() * 1000;
  int done = 0, refused = 0;
  // The loop stops at whichever bound comes first. Refused check-outs use up attempts too, so with
  // every check-out refused, 400 attempts end the run with done still 0.
  for (int attempt = 0; done < wanted && attempt < maxAttempts && clock.elapsed() < limitMs; ++attempt) {
    // bounded(n) gives 0 to n-1, and the pool holds at least one card here.
    const int card = pool[int(random.bounded(quint32(pool.size())))];
    const auto out = client.request({{QStringLiteral("op"), net::op::Checkout},
                                     {QStringLiteral("kind"), QStringLiteral("card")},
                                     {QStringLiteral("id"), card}});
    if (!out) {
      ++failures;
      break;
    }
    // A refused check-out counts in refused, not failures, so it leaves the exit code alone. The
    // next try waits 500 to 2499 µs.
    if (!out->value(QStringLiteral("ok")).toBool() ||
        out->value(QStringLiteral("result")).toString() != QLatin1String("ok")) {
      ++refused;
      QThread::usleep(500 + random.bounded(2000u));
      continue;
    }
    // The from mark is taken after the check-out reply and the to mark before the check-in is
    // sent. The printed span therefore falls inside the time the card was held.
    const qint64 from = now();
    // The edit: the counter goes up by one.
    QJsonObject row = out->value(QStringLiteral("row")).toObject();
    const int counter = columnOf(row, QStringLiteral("Zeme"));
    QJsonArray rows = row.value(QStringLiteral("rows")).toArray();
    QJsonArray values = rows.at(0).toArray();
    // Only the first row is edited. A missing or non-numeric counter reads as 0, so 41 becomes 42
    // and a blank becomes 1.
    values[counter] = QJsonValue(qint64(values.at(counter).toDouble(0)) + 1);
    rows[0] = values;
    row.insert(QStringLiteral("rows"), rows);
    // The pause of 0 to 2999 µs stands for the edit and widens the hold span.
    QThread::usleep(random.bounded(3000u));
    const qint64 to = now();
    // The key joins login and attempt, e.g. "alice-17", so it differs for each check-in of each
    // workstation. The deps go back exactly as the check-out returned them.
    const auto in = client.request({{QStringLiteral("op"), net::op::CheckinCard},
                                    {QStringLiteral("id"), card},
                                    {QStringLiteral("key"), QStringLiteral("%1-%2").arg(me).arg(attempt)},
                                    {QStringLiteral("row"), row},
                                    {QStringLiteral("deps"), out->value(QStringLiteral("deps"))}});
    const bool ok = in && in->value(QStringLiteral("ok")).toBool() &&
                    in->value(QStringLiteral("result")).toString() == QLatin1String("ok");
    // The hold line is printed even when the check-in got no reply; it then reads failed.
    std::printf("hold %d %lld %lld %s\n", card, static_cast<long long>(from), static_cast<long long>(to),
                ok ? "ok" : "failed");
    // A request with no reply ends the loop at once.
    if (!in) {
      ++failures;
      break;
    }
    if (ok) {
      ++done;
    } else {
      // A check-in the server answered but did not accept is reported with its error and message.
      // It counts as a failure, yet the cycles go on.
      std::printf("error checkin %s %s\n", qPrintable(in->value(QStringLiteral("error")).toString()),
                  qPrintable(in->value(QStringLiteral("message")).toString()));
      ++failures;
    }
  }
  std::printf("done %d %d %d\n", done, refused, failures);
  // Flushing here makes every line reach the reader before the connection closes and the process
  // exits.
  std::fflush(stdout);
  client.close();
  return failures == 0 ? 0 : 1;
}
