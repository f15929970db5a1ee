#include "server/LinkService.h"

#include "app/core/LinkPage.h"
#include "app/core/LinkRows.h"
#include "app/core/NumberSeries.h"
#include "app/core/Pristupy.h"
#include "app/core/Schema.h"
#include "app/core/SqlUtil.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbError.h"
#include "platform/db/Recordset.h"
#include "platform/db/SqlIdentifier.h"
#include "platform/db/TransactionGuard.h"
#include "platform/net/LinkId.h"
#include "platform/net/LinkProtocol.h"
#include "platform/vbrt/RuntimeError.h"

#include <sqlite3.h>
#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QProcessEnvironment>

Q_LOGGING_CATEGORY(lcServer, "izorv.server", QtInfoMsg)

namespace izorv::server {

namespace lr = izorv::linkrows;

struct LinkSession::Snapshot {
  QTemporaryDir dir;
  std::shared_ptr<db::DbConnection> copy;
  int table = 0;
  // The read of the current table, standing where the last page ended (the copy is this
  // session's own: nobody else writes it).
  sqlite3_stmt* reading = nullptr;
  QStringList columns;
  bool first = true;
  ~Snapshot() { sqlite3_finalize(reading); }
};

LinkSession::LinkSession() = default;
LinkSession::~LinkSession() = default;

namespace {

const QString kOk = QStringLiteral("ok");

QJsonObject failure(const QString& code, const QString& message) {
  return QJsonObject{{kOk, false}, {QStringLiteral("error"), code}, {QStringLiteral("message"), message}};
}

QJsonObject success(QJsonObject body = {}) {
  body.insert(kOk, true);
  return body;
}

// The record kinds that can be checked out: their table and the right that changes them.
struct Kind {
  QString table;
  int right;
};

std::optional<Kind> kindOf(const QJsonObject& r) {
  const QString kind = r.value(QStringLiteral("kind")).toString();
  if (kind == QLatin1String("card")) return Kind{QStringLiteral("Zarizeni"), Pristupy::KartaEvid};
  if (kind == QLatin1String("report")) return Kind{QStringLiteral("Revize"), Pristupy::Revize};
  return std::nullopt;
}

// A whole number of the request; no value when it is none or outside the identifiers' range.
std::optional<qint32> idOf(const QJsonObject& r, const QString& name = QStringLiteral("id")) {
  const QJsonValue v = r.value(name);
  if (!v.isDouble()) return std::nullopt;
  return net::recordId(v.toDouble());
}

// The key of a request that must not run twice; empty when it has none.
QString keyOf(const QJsonObject& r) { return r.value(QStringLiteral("key")).toString(); }

// What a keyed request carries, but its number on the connection and its key, as a SHA-256
// in hex; empty without a key. The same request sent again gives the same digest, however
// its text was written: the object is written anew, its keys in their order and its numbers
// in their shortest form.
QString digestOf(QJsonObject r) {
  if (keyOf(r).isEmpty()) return QString();
  r.remove(QStringLiteral("seq"));
  r.remove(QStringLiteral("key"));
  return QString::fromLatin1(
      QCryptographicHash::hash(QJsonDocument(r).toJson(QJsonDocument::Compact), QCryptographicHash::Sha256).toHex());
}

// A record is free when its mark is Null, empty or blanks only. Any number of blanks counts,
// not only one: a login is never blank, and the workstation's check-in takes a mark of
// blanks for no mark at all, so such a record, were it held, could never be checked out
// or in again.
bool isFree(const vb::Variant& mark) { return mark.isNull() || mark.isEmpty() || mark.toString().trimmed().isEmpty(); }

// One value of the first row of a query; Empty when there is no row.
vb::Variant firstValue(db::DbConnection& conn, const QString& sql, const QList<vb::Variant>& params) {
  auto rs = conn.OpenRecordset(sql, params, db::CursorType::ForwardOnly, db::LockType::ReadOnly);
  if (rs->isEOF()) return vb::Variant();
  return rs->fieldValue(0, db::Recordset::ValueSource::Current);
}

QJsonValue markJson(const vb::Variant& mark) {
  return mark.isNull() || mark.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(mark.toString());
}

// The column of a block, -1 when it is not there.
int columnOf(const QJsonObject& block, const QString& name) {
  const QJsonArray columns = block.value(QStringLiteral("columns")).toArray();
  for (int i = 0; i < columns.size(); ++i)
    if (columns[i].toString().compare(name, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

// Sets one column of every row of a block through f(old value) -> new value.
void rewriteColumn(QJsonObject& block, int column, const std::function<QJsonValue(const QJsonValue&)>& f) {
  if (column < 0) return;
  QJsonArray rows = block.value(QStringLiteral("rows")).toArray();
  for (int i = 0; i < rows.size(); ++i) {
    QJsonArray row = rows[i].toArray();
    row[column] = f(row[column]);
    rows[i] = row;
  }
  block.insert(QStringLiteral("rows"), rows);
}

}  // namespace

QString refusalOf(const std::exception& e) {
  const auto* error = dynamic_cast<const vb::RuntimeError*>(&e);
  return error && error->number() == db::errDbInUse ? QStringLiteral("busy") : QStringLiteral("failed");
}

bool LinkService::failsOnce(QLatin1String point) { return m_fault == point && !m_faultPassed.exchange(true); }

LinkService::LinkService(std::shared_ptr<db::DbConnection> central)
    : m_central(std::move(central)), m_busyTimeoutMs(m_central->busyTimeout()) {
  m_fault = QProcessEnvironment::systemEnvironment().value(QStringLiteral("IZORV_SERVER_FAULT"));
  ensureRequestTable();
}

QString LinkService::dataVersion() const {
  const vb::Variant v = firstValue(*m_central, QStringLiteral("SELECT Verze FROM S_Verze"), {});
  return v.isNull() || v.isEmpty() ? QString() : v.toString().trimmed();
}

bool LinkService::compatibleVersion(const QString& clientVersion, const QString& own) {
  return VersionMajor(own) >= 0 && VersionMinor(own) >= 0 && VersionMajor(clientVersion) == VersionMajor(own) &&
         VersionMinor(clientVersion) == VersionMinor(own);
}

void LinkService::setBusyDeadline(QDeadlineTimer deadline) { m_central->setBusyDeadline(deadline); }

// The replies of requests that must not run twice (a check-in, a number issued, a check-out
// whose reply may be lost), by the request key the workstation chose, with the operation and
// the record each was for and the digest of all it carried: a retry after a lost reply gets
// the first reply, and a key is never taken for another request. The central file of an
// earlier server holds the table without the operation and the record, or without the
// digest, and without the index of the records; they are added.
void LinkService::ensureRequestTable() {
  m_central->Execute(QStringLiteral(
      "CREATE TABLE IF NOT EXISTS S_Pozadavky (Klic VARCHAR(64) NOT NULL PRIMARY KEY, Uzivatel VARCHAR(30), "
      "Odpoved LONGTEXT, Operace VARCHAR(30), Tabulka VARCHAR(30), IdZaznamu INT, Otisk VARCHAR(64))"));
  const std::pair<QString, QString> added[] = {{QStringLiteral("Operace"), QStringLiteral("VARCHAR(30)")},
                                               {QStringLiteral("Tabulka"), QStringLiteral("VARCHAR(30)")},
                                               {QStringLiteral("IdZaznamu"), QStringLiteral("INT")},
                                               {QStringLiteral("Otisk"), QStringLiteral("VARCHAR(64)")}};
  for (const auto& [column, type] : added) {
    const vb::Variant has = firstValue(
        *m_central,
        QStringLiteral("SELECT count(*) FROM pragma_table_info('S_Pozadavky') WHERE name = ? COLLATE NOCASE"),
        {column});
    if (has.toLong() == 0)
      m_central->Execute(QStringLiteral("ALTER TABLE S_Pozadavky ADD COLUMN ") + column + QLatin1Char(' ') + type);
  }
  // A release looks up the latest request that marked or freed its record.
  m_central->Execute(
      QStringLiteral("CREATE INDEX IF NOT EXISTS S_Pozadavky_Zaznam ON S_Pozadavky (Tabulka, IdZaznamu)"));
}

struct LinkService::Stored {
  Request request;
  // Kept by an earlier server, which stored neither the operation nor the record.
  bool unnamed = false;
  QJsonObject reply;

  // Whether it was that operation of that record by the same user.
  bool names(const Request& q) const {
    if (request.login != q.login) return false;
    // An earlier server's key is known by its login alone.
    if (unnamed) return true;
    return request.op == q.op && request.table.compare(q.table, Qt::CaseInsensitive) == 0 && request.id == q.id;
  }
  // Whether it was that very request: the same carried as well (an earlier server stored no
  // digest; its key is known by what it names).
  bool is(const Request& q) const { return names(q) && (request.digest.isEmpty() || request.digest == q.digest); }
};

std::optional<LinkService::Stored> LinkService::findRequest(const QString& key) {
  if (key.isEmpty()) return std::nullopt;
  auto rs = m_central->OpenRecordset(
      QStringLiteral("SELECT Uzivatel, Operace, Tabulka, IdZaznamu, Odpoved, Otisk FROM S_Pozadavky WHERE Klic = ?"),
      {key}, db::CursorType::ForwardOnly, db::LockType::ReadOnly);
  if (rs->isEOF()) return std::nullopt;
  const auto text = [&rs](int i) {
    const vb::Variant v = rs->fieldValue(i, db::Recordset::ValueSource::Current);
    return v.isNull() || v.isEmpty() ? QString() : v.toString();
  };
  Stored stored;
  const vb::Variant id = rs->fieldValue(3, db::Recordset::ValueSource::Current);
  stored.request = {key, text(0), text(1), text(2), id.isNull() || id.isEmpty() ? 0 : qint32(id.toLong()), text(5)};
  stored.unnamed = rs->fieldValue(1, db::Recordset::ValueSource::Current).isNull();
  stored.reply = QJsonDocument::fromJson(text(4).toUtf8()).object();
  return stored;
}

std::optional<QJsonObject> LinkService::storedReply(const Request& q) {
  const std::optional<Stored> stored = findRequest(q.key);
  if (!stored) return std::nullopt;
  if (stored->is(q)) return stored->reply;
  qCWarning(lcServer) << q.op << "of" << q.table << q.id << "by" << q.login << "refused: its key was"
                      << stored->request.op << "of" << stored->request.table << stored->request.id << "by"
                      << stored->request.login << (stored->names(q) ? "with other content" : "");
  return failure(QStringLiteral("key"), QStringLiteral("the request key belongs to another request"));
}

void LinkService::storeReply(const Request& q, const QJsonObject& reply) {
  if (q.key.isEmpty()) return;
  m_central->Execute(
      QStringLiteral("INSERT INTO S_Pozadavky (Klic, Uzivatel, Odpoved, Operace, Tabulka, IdZaznamu, Otisk) "
                     "VALUES (?,?,?,?,?,?,?)"),
      {q.key, q.login, QString::fromUtf8(QJsonDocument(reply).toJson(QJsonDocument::Compact)), q.op, q.table,
       vb::Variant(q.id), q.digest});
}

bool LinkService::mayChange(const QString& login, int right) const {
  Pristupy rights;
  rights.setLogin(login);
  return !rights.IsROnly(right);
}

QJsonObject LinkService::handle(LinkSession& s, const QJsonObject& r, QByteArray* page) {
  const QString op = r.value(QStringLiteral("op")).toString();
  // A key longer than S_Pozadavky keeps is no workstation's; cut short, it could meet another's.
  if (keyOf(r).size() > 64)
    return failure(QStringLiteral("request"), QStringLiteral("a request key longer than 64 characters"));
  try {
    if (op == net::op::Checkout) return checkout(s, r);
    if (op == net::op::Release) return release(s, r);
    if (op == net::op::MarkState) return markState(s, r);
    if (op == net::op::CheckinCard) return checkinCard(s, r);
    if (op == net::op::CheckinReport) return checkinReport(s, r);
    if (op == net::op::IssueReportNumber) return issueReportNumber(s, r);
    if (op == net::op::SnapshotBegin) return snapshotBegin(s);
    if (op == net::op::SnapshotNext) return snapshotNext(s, r, page);
    if (op == net::op::SnapshotEnd) {
      closed(s);
      return success();
    }
    return failure(QStringLiteral("op"), QStringLiteral("unknown operation"));
  } catch (const LinkDrop&) {
    throw;
  } catch (const std::exception& e) {
    qCWarning(lcServer) << "operation" << op << "of" << s.login << "failed:" << vb::describe(e);
    return failure(refusalOf(e), vb::describe(e));
  }
}

void LinkService::closed(LinkSession& s) { s.snapshot.reset(); }

QJsonObject LinkService::markState(LinkSession&, const QJsonObject& r) {
  const auto kind = kindOf(r);
  const auto id = idOf(r);
  if (!kind || !id) return failure(QStringLiteral("request"), QStringLiteral("a malformed mark request"));
  auto rs =
      m_central->OpenRecordset(QStringLiteral("SELECT Zamek FROM ") + kind->table + QStringLiteral(" WHERE Id = ?"),
                               {vb::Variant(*id)}, db::CursorType::ForwardOnly, db::LockType::ReadOnly);
  if (rs->isEOF()) return success({{QStringLiteral("exists"), false}});
  return success({{QStringLiteral("exists"), true},
                  {QStringLiteral("mark"), markJson(rs->fieldValue(0, db::Recordset::ValueSource::Current))}});
}

QJsonObject LinkService::checkout(LinkSession& s, const QJsonObject& r) {
  const auto kind = kindOf(r);
  const auto id = idOf(r);
  if (!kind || !id) return failure(QStringLiteral("request"), QStringLiteral("a malformed check-out"));
  const Request request{keyOf(r), s.login, net::op::Checkout, kind->table, *id, digestOf(r)};
  db::TransactionGuard tx(*m_central);
  // A check-out is never sent twice under its key: what became of one whose reply was lost
  // is settled by a release under the same key.
  if (storedReply(request))
    return failure(QStringLiteral("key"), QStringLiteral("the request key has been used before"));
  auto rs =
      m_central->OpenRecordset(QStringLiteral("SELECT Zamek FROM ") + kind->table + QStringLiteral(" WHERE Id = ?"),
                               {vb::Variant(*id)}, db::CursorType::ForwardOnly, db::LockType::ReadOnly);
  if (rs->isEOF()) return success({{QStringLiteral("result"), QStringLiteral("missing")}});
  const vb::Variant mark = rs->fieldValue(0, db::Recordset::ValueSource::Current);
  if (!isFree(mark))
    return success({{QStringLiteral("result"), QStringLiteral("held")}, {QStringLiteral("holder"), markJson(mark)}});
  const vb::Variant lan =
      firstValue(*m_central, QStringLiteral("SELECT Uzivatel FROM S_Lock WHERE Id = ?"), {vb::Variant(*id)});
  if (!lan.isEmpty())
    return success({{QStringLiteral("result"), QStringLiteral("lan")}, {QStringLiteral("holder"), markJson(lan)}});
  if (!mayChange(s.login, kind->right)) return failure(QStringLiteral("right"), QStringLiteral("no right to change"));
  // The mark is set only where it is still free: two workstations never both get it.
  m_central->Execute(QStringLiteral("UPDATE ") + kind->table +
                         QStringLiteral(" SET Zamek = ? WHERE Id = ? AND (Zamek IS NULL OR trim(Zamek) = '')"),
                     {s.login, vb::Variant(*id)});
  if (m_central->RecordsAffected() != 1)
    return failure(QStringLiteral("conflict"), QStringLiteral("the mark changed under the check-out"));
  QJsonObject reply{{QStringLiteral("result"), QStringLiteral("ok")}};
  // The key tells, should the reply be lost, which check-out set the mark.
  storeReply(request, success(reply));
  reply.insert(QStringLiteral("row"),
               lr::ReadBlock(*m_central, kind->table, QStringLiteral("Id = ?"), {vb::Variant(*id)}));
  if (kind->table == QLatin1String("Zarizeni")) {
    QJsonArray deps;
    for (const lr::DependentTable& d : lr::CardTables())
      deps.append(lr::ReadBlock(*m_central, d.table, d.deviceColumn + QStringLiteral(" = ?"), {vb::Variant(*id)}));
    reply.insert(QStringLiteral("deps"), deps);
  }
  tx.commit();
  // The mark stands, and its reply is lost (test).
  if (m_fault == QLatin1String("checkout_drop")) throw LinkDrop{};
  return success(reply);
}

QJsonObject LinkService::release(LinkSession& s, const QJsonObject& r) {
  const auto kind = kindOf(r);
  const auto id = idOf(r);
  if (!kind || !id) return failure(QStringLiteral("request"), QStringLiteral("a malformed release"));
  const Request request{keyOf(r), s.login, net::op::Release, kind->table, *id, digestOf(r)};
  // Frees the record while the user holds it; true when it did.
  const auto freeOwnMark = [&] {
    m_central->Execute(
        QStringLiteral("UPDATE ") + kind->table + QStringLiteral(" SET Zamek = '' WHERE Id = ? AND Zamek = ?"),
        {vb::Variant(*id), s.login});
    return m_central->RecordsAffected() == 1;
  };
  if (request.key.isEmpty()) return success({{QStringLiteral("released"), freeOwnMark()}});
  // A release under a check-out's key: the mark that check-out set goes, and only that one.
  db::TransactionGuard tx(*m_central);
  const std::optional<Stored> stored = findRequest(request.key);
  Request checkout = request;
  checkout.op = net::op::Checkout;
  const bool named = stored && !stored->unnamed;
  if (named && stored->is(request)) return stored->reply;  // asked again
  if (stored && !(named && stored->names(checkout)))
    return failure(QStringLiteral("key"), QStringLiteral("the request key belongs to another request"));
  bool released = false;
  if (stored) {
    // The mark is the check-out's while it is the user's and no later request that marks or
    // frees the record (a check-in, another check-out of the same user) came after it.
    const vb::Variant last =
        firstValue(*m_central,
                   QStringLiteral("SELECT Klic FROM S_Pozadavky WHERE Tabulka = ? AND IdZaznamu = ? AND Operace <> ? "
                                  "ORDER BY rowid DESC LIMIT 1"),
                   {kind->table, vb::Variant(*id), QString(net::op::Release)});
    if (!last.isEmpty() && last.toString() == request.key) released = freeOwnMark();
    m_central->Execute(QStringLiteral("DELETE FROM S_Pozadavky WHERE Klic = ?"), {request.key});
  }
  // The key is spent: a check-out that arrives under it later (one still on its way) is
  // refused, and the release asked again gets this reply.
  const QJsonObject reply = success({{QStringLiteral("released"), released}});
  storeReply(request, reply);
  tx.commit();
  return reply;
}

std::optional<QJsonObject> LinkService::refuseCheckin(const QString& table, qint32 id, const QString& login,
                                                      int right) {
  auto rs = m_central->OpenRecordset(QStringLiteral("SELECT Zamek FROM ") + table + QStringLiteral(" WHERE Id = ?"),
                                     {vb::Variant(id)}, db::CursorType::ForwardOnly, db::LockType::ReadOnly);
  if (rs->isEOF()) return success({{QStringLiteral("result"), QStringLiteral("missing")}});
  const vb::Variant mark = rs->fieldValue(0, db::Recordset::ValueSource::Current);
  // The record is still the user's, or its mark is Null (counted as the user's own).
  if (!(mark.isNull() || mark.toString() == login))
    return success({{QStringLiteral("result"), QStringLiteral("notmine")}, {QStringLiteral("mark"), markJson(mark)}});
  if (!mayChange(login, right)) return failure(QStringLiteral("right"), QStringLiteral("no right to change"));
  return std::nullopt;
}

QJsonObject LinkService::checkinCard(LinkSession& s, const QJsonObject& r) {
  const auto id = idOf(r);
  QJsonObject card = r.value(QStringLiteral("row")).toObject();
  const QJsonArray depsIn = r.value(QStringLiteral("deps")).toArray();
  if (!id) return failure(QStringLiteral("request"), QStringLiteral("a malformed check-in"));
  // Every block is checked before anything is written: known tables and columns, typed
  // values, and only rows of this device.
  const QString fault = lr::CheckCardBlocks(card, depsIn, *id);
  QHash<QString, QJsonObject> deps;
  for (int i = 0; fault.isEmpty() && i < depsIn.size(); ++i)
    deps.insert(lr::CardTables()[i].table, depsIn[i].toObject());
  if (!fault.isEmpty()) {
    qCWarning(lcServer) << "check-in of card" << (id ? *id : -1) << "by" << s.login << "refused:" << fault;
    return failure(QStringLiteral("rows"), fault);
  }

  const Request request{keyOf(r), s.login, net::op::CheckinCard, QStringLiteral("Zarizeni"), *id, digestOf(r)};
  db::TransactionGuard tx(*m_central);
  if (auto done = storedReply(request)) return *done;
  if (auto refused = refuseCheckin(QStringLiteral("Zarizeni"), *id, s.login, Pristupy::KartaEvid)) return *refused;

  // Rows the workstation made while the card was out got their numbers from its own copy of
  // the series; the central series numbers them anew (maintenance records first, so that
  // the spare parts follow their record).
  QJsonObject renumbered;
  const struct {
    const char* table;
    QLatin1String series;
  } numbered[] = {{"Servisy", vocab::IdServis}, {"Dokumenty", vocab::IdDokument}, {"NahrDily", vocab::IdNahrDily}};
  QHash<qint64, qint64> servisyMap;
  for (const auto& n : numbered) {
    const QString table = QString::fromLatin1(n.table);
    QJsonObject& block = deps[table];
    QSet<qint64> own;
    auto known = m_central->OpenRecordset(QStringLiteral("SELECT Id FROM ") + table + QStringLiteral(" WHERE Id_z = ?"),
                                          {vb::Variant(*id)}, db::CursorType::ForwardOnly, db::LockType::ReadOnly);
    for (; !known->isEOF(); known->MoveNext())
      own.insert(known->fieldValue(0, db::Recordset::ValueSource::Current).toLong());
    QHash<qint64, qint64> map;
    const int idColumn = columnOf(block, QStringLiteral("Id"));
    QString missingSeries;
    rewriteColumn(block, idColumn, [&](const QJsonValue& v) -> QJsonValue {
      const qint64 old = qint64(v.toDouble());
      if (own.contains(old) || !missingSeries.isEmpty()) return v;
      const auto fresh = TakeSeriesNumber(*m_central, n.series);
      if (!fresh) {
        missingSeries = n.series;
        return v;
      }
      map.insert(old, *fresh);
      return QJsonValue(qint64(*fresh));
    });
    if (!missingSeries.isEmpty())
      return failure(QStringLiteral("series"), QStringLiteral("the series %1 is missing").arg(missingSeries));
    if (table == QLatin1String("Servisy")) servisyMap = map;
    if (table == QLatin1String("NahrDily")) {
      const int c = columnOf(block, QStringLiteral("Id_Servisu"));
      if (c >= 0)
        rewriteColumn(block, c, [&](const QJsonValue& v) {
          return v.isDouble() && servisyMap.contains(qint64(v.toDouble()))
                     ? QJsonValue(servisyMap.value(qint64(v.toDouble())))
                     : v;
        });
    }
    QJsonObject pairs;
    for (auto it = map.cbegin(); it != map.cend(); ++it) pairs.insert(QString::number(it.key()), it.value());
    if (!pairs.isEmpty()) renumbered.insert(table, pairs);
  }

  for (const lr::DependentTable& d : lr::CardTables()) {
    const QJsonObject& block = deps[d.table];
    if (d.table == QLatin1String("Poznamky")) {
      // A note travels when the workstation has one; the central note is then replaced.
      if (lr::RowCount(block) == 0) continue;
      m_central->Execute(QStringLiteral("DELETE FROM Poznamky WHERE Id = ?"), {vb::Variant(*id)});
      lr::InsertBlock(*m_central, block);
      continue;
    }
    m_central->Execute(
        QStringLiteral("DELETE FROM ") + d.table + QStringLiteral(" WHERE ") + d.deviceColumn + QStringLiteral(" = ?"),
        {vb::Variant(*id)});
    lr::InsertBlock(*m_central, block);
  }
  if (m_fault == QLatin1String("checkin_after_deps")) throw LinkDrop{};
  const int zamek = columnOf(card, QStringLiteral("Zamek"));
  if (zamek >= 0) rewriteColumn(card, zamek, [](const QJsonValue&) { return QJsonValue(QString()); });
  lr::UpdateFromBlock(*m_central, card, QStringLiteral("Id"), vb::Variant(*id));
  m_central->Execute(QStringLiteral("UPDATE Zarizeni SET Zamek = '' WHERE Id = ?"), {vb::Variant(*id)});
  const QJsonObject reply =
      success({{QStringLiteral("result"), QStringLiteral("ok")}, {QStringLiteral("renumbered"), renumbered}});
  storeReply(request, reply);
  tx.commit();
  return reply;
}

QJsonObject LinkService::checkinReport(LinkSession& s, const QJsonObject& r) {
  const auto id = idOf(r);
  QJsonObject row = r.value(QStringLiteral("row")).toObject();
  if (!id) return failure(QStringLiteral("request"), QStringLiteral("a malformed check-in"));
  const QString fault = lr::CheckRecordBlock(row, QStringLiteral("Revize"), *id);
  if (!fault.isEmpty()) return failure(QStringLiteral("rows"), fault);

  const Request request{keyOf(r), s.login, net::op::CheckinReport, QStringLiteral("Revize"), *id, digestOf(r)};
  db::TransactionGuard tx(*m_central);
  if (auto done = storedReply(request)) return *done;
  if (auto refused = refuseCheckin(QStringLiteral("Revize"), *id, s.login, Pristupy::Revize)) return *refused;
  const int zamek = columnOf(row, QStringLiteral("Zamek"));
  if (zamek >= 0) rewriteColumn(row, zamek, [](const QJsonValue&) { return QJsonValue(QString()); });
  lr::UpdateFromBlock(*m_central, row, QStringLiteral("Id"), vb::Variant(*id));
  m_central->Execute(QStringLiteral("UPDATE Revize SET Zamek = '' WHERE Id = ?"), {vb::Variant(*id)});
  if (m_fault == QLatin1String("checkin_report_drop")) throw LinkDrop{};
  const QJsonObject reply = success({{QStringLiteral("result"), QStringLiteral("ok")}});
  storeReply(request, reply);
  tx.commit();
  return reply;
}

QJsonObject LinkService::issueReportNumber(LinkSession& s, const QJsonObject& r) {
  // The number is for the report waiting at Id 0.
  const Request request{keyOf(r), s.login, net::op::IssueReportNumber, QStringLiteral("Revize"), 0, digestOf(r)};
  QJsonObject row = r.value(QStringLiteral("row")).toObject();
  const bool hasRow = r.contains(QStringLiteral("row"));
  if (request.key.isEmpty())
    return failure(QStringLiteral("request"), QStringLiteral("a number is issued only with a key"));
  if (hasRow) {
    const QString fault = lr::CheckRecordBlock(row, QStringLiteral("Revize"), 0);
    if (!fault.isEmpty()) return failure(QStringLiteral("rows"), fault);
  }
  db::TransactionGuard tx(*m_central);
  if (auto done = storedReply(request)) return *done;
  if (!mayChange(s.login, Pristupy::Revize))
    return failure(QStringLiteral("right"), QStringLiteral("no right to change"));
  const auto number = TakeSeriesNumber(*m_central, vocab::IdRevize);
  if (!number || *number <= 0)
    return failure(QStringLiteral("series"), QStringLiteral("the series IdRevize is missing or empty"));
  if (hasRow) {
    rewriteColumn(row, columnOf(row, QStringLiteral("Id")),
                  [&](const QJsonValue&) { return QJsonValue(qint64(*number)); });
    const int zamek = columnOf(row, QStringLiteral("Zamek"));
    if (zamek >= 0) rewriteColumn(row, zamek, [](const QJsonValue&) { return QJsonValue(QString()); });
    lr::InsertBlock(*m_central, row);
  }
  const QJsonObject reply = success({{QStringLiteral("number"), qint64(*number)}});
  storeReply(request, reply);
  if (m_fault == QLatin1String("issue_commit"))
    return failure(QStringLiteral("failed"), QStringLiteral("the commit failed (test)"));
  tx.commit();
  return reply;
}

QJsonObject LinkService::snapshotBegin(LinkSession& s) {
  s.snapshot.reset();
  auto snap = std::make_unique<LinkSession::Snapshot>();
  if (!snap->dir.isValid()) return failure(QStringLiteral("failed"), QStringLiteral("no temporary folder"));
  // A private consistent copy, taken in one short read of the central file: the reading
  // that follows, page by page at the workstation's pace, never holds the central file.
  const QString path = snap->dir.filePath(QStringLiteral("snapshot.mdb"));
  sqlite3* dest = nullptr;
  int rc =
      sqlite3_open_v2(QFile::encodeName(path).constData(), &dest, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc == SQLITE_OK) {
    sqlite3_backup* backup = sqlite3_backup_init(dest, "main", m_central->handle(), "main");
    if (backup) {
      rc = sqlite3_backup_step(backup, -1);
      sqlite3_backup_finish(backup);
      if (rc == SQLITE_DONE) rc = SQLITE_OK;
    } else {
      rc = sqlite3_errcode(dest);
    }
  }
  sqlite3_close(dest);
  // Raised with the gateway's number for it, so that a central file held beyond the busy
  // timeout is refused as busy, as in every other operation.
  if (rc != SQLITE_OK)
    vb::raise(db::DbConnection::errorNumberFor(rc), db::dbErrorSource(),
              QStringLiteral("the snapshot could not be taken (%1)").arg(rc));
  snap->copy = db::DbConnection::open(path);
  s.snapshot = std::move(snap);
  return success({{QStringLiteral("tables"), QJsonArray::fromStringList(lr::SyncTables())}});
}

QJsonObject LinkService::snapshotNext(LinkSession& s, const QJsonObject& r, QByteArray* page) {
  if (!s.snapshot) return failure(QStringLiteral("request"), QStringLiteral("no snapshot is open"));
  if (!page) return failure(QStringLiteral("request"), QStringLiteral("pages travel as messages of their own"));
  LinkSession::Snapshot& snap = *s.snapshot;
  const QStringList& tables = lr::SyncTables();
  if (snap.table >= tables.size()) return success({{QStringLiteral("done"), true}});
  const QString table = tables[snap.table];
  if (!snap.reading) {
    snap.columns = lr::FileColumns(*snap.copy, table);
    QStringList quoted;
    for (const QString& c : snap.columns) quoted << db::QuoteIdentifier(c);
    snap.reading =
        snap.copy->prepareOne(QStringLiteral("SELECT ") + quoted.join(QLatin1Char(',')) + QStringLiteral(" FROM ") +
                              db::QuoteIdentifier(table) + QStringLiteral(" ORDER BY rowid"));
    snap.first = true;
  }
  // The page is written into the room *page brings.
  lr::PageWriter writer(r.value(QStringLiteral("seq")).toInteger(0), snap.first ? lr::PageFirst : 0, table,
                        snap.columns, std::move(*page));
  int rc = SQLITE_ROW;
  while (writer.rows() < m_chunkRows && writer.bytes() < SnapshotPageBytes &&
         (rc = sqlite3_step(snap.reading)) == SQLITE_ROW) {
    if (!writer.addRow(snap.reading)) {
      // The workstation could not take the row as it is: the snapshot cannot go on.
      qCWarning(lcServer) << "the snapshot's table" << table << "cannot travel:" << writer.fault();
      sqlite3_finalize(snap.reading);
      snap.reading = nullptr;
      snap.table = int(tables.size());
      return failure(QStringLiteral("failed"), QStringLiteral("a row of %1 cannot travel").arg(table));
    }
  }
  if (rc != SQLITE_ROW) {
    sqlite3_finalize(snap.reading);
    snap.reading = nullptr;
    if (rc != SQLITE_DONE)
      snap.copy->raiseError(db::errDbFailed, QStringLiteral("the snapshot could not be read (%1)").arg(rc));
    ++snap.table;
  }
  snap.first = false;
  if (m_fault == QLatin1String("snapshot_drop") && snap.table > 3) throw LinkDrop{};
  *page = writer.take();
  // A page that goes bad on the way (test): a byte too many after its end.
  if (m_fault == QLatin1String("snapshot_corrupt") && snap.table > 3) page->append('x');
  return success();
}

}  // namespace izorv::server
