#include "app/serverlink/frmKomunikace.h"

#include "app/core/Globals.h"
#include "app/core/LinkPage.h"
#include "app/core/LinkRows.h"
#include "app/core/Settings.h"
#include "app/core/SqlUtil.h"
#include "app/serverlink/ServerPassword.h"
#include "app/shell/Login.h"
#include "app/shell/frmMdiRiruda.h"
#include "platform/db/DbGateway.h"
#include "platform/db/Recordset.h"
#include "platform/db/SqlIdentifier.h"
#include "platform/db/TransactionGuard.h"
#include "platform/net/LinkClient.h"
#include "platform/net/LinkId.h"
#include "platform/net/LinkProtocol.h"
#include "platform/shell/PathNoCase.h"
#include "platform/ui/Hourglass.h"
#include "platform/ui/MsgBox.h"
#include "platform/vbrt/RuntimeError.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLoggingCategory>
#include <QTimer>
#include <QUuid>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcLink, "izorv.serverlink", QtWarningMsg)

namespace izorv::serverlink {

namespace lr = izorv::linkrows;

namespace {

const QString kTitle = QStringLiteral("iZorv");

enum Rezim : uint8_t { CardOut = 1, CardIn = 2, Sync = 3, ReportOut = 4, ReportIn = 5, IssueNumber = 6 };

db::DbConnection& local() { return *db::DbGateway::MainConnection(); }

QString login() { return oPristupy ? oPristupy->Login() : CurrentUserName(); }

// A holder as the messages show it: in apostrophes, an apostrophe inside doubled.
QString quoted(const QJsonValue& holder) {
  QString text = holder.toString();
  text.replace(QLatin1Char('\''), QStringLiteral("''"));
  return QLatin1Char('\'') + text + QLatin1Char('\'');
}

// Null, empty or blanks only, as on the server: a login is never blank, and a mark of blanks
// here is no mark at all (checkInFirstSteps).
bool freeMark(const QJsonValue& mark) { return mark.isNull() || mark.toString().trimmed().isEmpty(); }

// The server still holds the user's own mark (Null counts as the user's).
bool ownMark(const QJsonValue& mark) { return mark.isNull() || mark.toString() == login(); }

// What the status bar says while a table is copied.
QString syncText(const QString& table) {
  static const QHash<QString, QString> texts = {
      {QStringLiteral("C_Kat"), QStringLiteral("číselník kategorií")},
      {QStringLiteral("C_SOrgan"), QStringLiteral("číselník servisních organizací")},
      {QStringLiteral("C_SOddeleni"), QStringLiteral("číselník oddělení")},
      {QStringLiteral("C_SKontakty"), QStringLiteral("číselník servisních kontaktů")},
      {QStringLiteral("C_Organ"), QStringLiteral("číselník organizací")},
      {QStringLiteral("C_Kontakty"), QStringLiteral("číselník kontaktů")},
      {QStringLiteral("C_Premist"), QStringLiteral("číselník přemístění")},
      {QStringLiteral("C_ZemePuv"), QStringLiteral("číselník zemí původu")},
      {QStringLiteral("C_Zarizeni"), QStringLiteral("číselník zařízení")},
      {QStringLiteral("Dokumenty"), QStringLiteral("dokumenty")},
      {QStringLiteral("Prejali"), QStringLiteral("přijali")},
      {QStringLiteral("Prislus"), QStringLiteral("příslušenství")},
      {QStringLiteral("Servisy"), QStringLiteral("oprav")},
      {QStringLiteral("Zarizeni"), QStringLiteral("zařízení")},
      {QStringLiteral("S_Id"), QStringLiteral("číselné řady")},
      {QStringLiteral("Poznamky"), QStringLiteral("poznámky")},
      {QStringLiteral("Plany"), QStringLiteral("plán oprav")},
      {QStringLiteral("C_Trida"), QStringLiteral("číselník tříd")},
      {QStringLiteral("C_Skupina"), QStringLiteral("číselník skupin")},
      {QStringLiteral("Pristupy"), QStringLiteral("přístupy")},
      {QStringLiteral("Uzivatele"), QStringLiteral("uživatele")},
      {QStringLiteral("S_Sekce"), QStringLiteral("sekce")},
      {QStringLiteral("C_Servisy"), QStringLiteral("číselník servisů")},
      {QStringLiteral("Objednavky"), QStringLiteral("objednávky")},
      {QStringLiteral("ObjZarizeni"), QStringLiteral("objednávky zařízení")},
      {QStringLiteral("NahrDily"), QStringLiteral("náhradní díly")},
      {QStringLiteral("C_Technici"), QStringLiteral("číselník techniků")},
      {QStringLiteral("Revize"), QStringLiteral("revizní zprávy")}};
  return QStringLiteral("Synchronizace - ") + texts.value(table, table) + QStringLiteral("...");
}

void notExisting() {
  ui::MsgBox(QStringLiteral("Záznam neexistuje na serveru"), ui::vbOKOnly | ui::vbExclamation, kTitle);
}

void heldOnServer(const QJsonValue& holder) {
  ui::MsgBox(QStringLiteral("Záznam na serveru má uzamčen uživatel ") + quoted(holder),
             ui::vbOKOnly | ui::vbInformation, kTitle);
}

void heldInLan(const QJsonValue& holder) {
  ui::MsgBox(QStringLiteral("Záznam má uzamčen uživatel ") + quoted(holder) + QStringLiteral(" ve firemní síti."),
             ui::vbOKOnly | ui::vbInformation, kTitle);
}

void markLost() {
  ui::MsgBox(QStringLiteral("Záznam na serveru již nemáte uzamčen. Pokuste se záznam znovu uzamknout.\r\n"
                            "Při opětovném uzamčení budou vaše stávající data přepsána daty ze serveru!"),
             ui::vbOKOnly | ui::vbExclamation, kTitle);
}

void neverMarked() {
  ui::MsgBox(QStringLiteral("Záznam nebyl dosud zamčen."), ui::vbOKOnly | ui::vbInformation, kTitle);
}

// Tells the user a refusal of the server that only waiting can help: the central data file in
// use beyond the server's wait, too many connections, a failure of the server at the sign-in.
// The other refusals are the tasks' own.
void tellRefusal(const QString& error, bool signingIn) {
  QString text;
  if (error == QLatin1String("busy"))
    text = QStringLiteral(
        "Centrální datový soubor na serveru právě používá jiný uživatel nebo program. "
        "Požadavek nebyl proveden, zkuste to prosím znovu za chvíli.");
  else if (error == QLatin1String("limit"))
    text = QStringLiteral(
        "Server nyní nepřijímá další připojení, je k němu připojeno příliš mnoho spojení. "
        "Zkuste to prosím znovu za chvíli.");
  else if (error == QLatin1String("failed") && signingIn)
    text = QStringLiteral(
        "Při přihlašování k serveru nastala na serveru chyba. Zkuste to prosím znovu za chvíli; "
        "bude-li chyba trvat, obraťte se na správce serveru.");
  if (!text.isEmpty()) ui::MsgBox(text, ui::vbOKOnly | ui::vbExclamation, kTitle);
}

vb::Variant localMark(const QString& table, long id) {
  auto rs = local().OpenRecordset(QStringLiteral("SELECT Zamek FROM ") + table + QStringLiteral(" WHERE Id = ?"),
                                  {vb::Variant(int32_t(id))}, db::CursorType::ForwardOnly, db::LockType::ReadOnly);
  return rs->isEOF() ? vb::Variant() : rs->fieldValue(0, db::Recordset::ValueSource::Current);
}

void clearLocalMark(const QString& table, long id) {
  local().Execute(QStringLiteral("UPDATE ") + table + QStringLiteral(" SET Zamek = '' WHERE Id = ?"),
                  {vb::Variant(int32_t(id))});
}

// The key of a request that must not run twice on the server (a check-in, a number): kept
// in the settings until the workstation has applied the answer, so that a retry after a
// lost answer is recognised.
QString requestKey(const QString& name) {
  QString key = SettingText(name);
  if (key.isEmpty()) {
    key = QUuid::createUuid().toString(QUuid::WithoutBraces);
    RegistryCreateValue(HKEY_CURRENT_USER, SettingsKey(), REG_SZ, vb::Variant(name), vb::Variant(key));
  }
  return key;
}

void forgetRequestKey(const QString& name) {
  RegistryCreateValue(HKEY_CURRENT_USER, SettingsKey(), REG_SZ, vb::Variant(name), vb::Variant(QString()));
}

// The check-outs whose outcome is not known here yet: sent, and their reply lost or their
// rows not written here. They are kept in the settings (they outlive the program) until
// the server has been told to release the mark that the check-out may have set.
struct PendingCheckOut {
  QString kind;
  long id = 0;
  QString login;
  QString key;
};

const QString kPendingCheckOuts = QStringLiteral("LinkZamkni");

void keepPendingCheckOuts(const QList<PendingCheckOut>& pending) {
  QJsonArray all;
  for (const PendingCheckOut& p : pending)
    all.append(QJsonObject{{QStringLiteral("kind"), p.kind},
                           {QStringLiteral("id"), qint64(p.id)},
                           {QStringLiteral("login"), p.login},
                           {QStringLiteral("key"), p.key}});
  const QString text = all.isEmpty() ? QString() : QString::fromUtf8(QJsonDocument(all).toJson(QJsonDocument::Compact));
  if (!RegistryCreateValue(HKEY_CURRENT_USER, SettingsKey(), REG_SZ, vb::Variant(kPendingCheckOuts), vb::Variant(text)))
    qCWarning(lcLink) << "the check-outs waiting to be settled could not be stored";
}

// Only an entry of a known kind with a record's identifier and a key can be settled; the
// server would refuse any other for ever, and every task would stop at it. A damaged or
// hand-edited setting may hold such entries: they are logged and dropped.
QList<PendingCheckOut> pendingCheckOuts() {
  QList<PendingCheckOut> out;
  const QString text = SettingText(kPendingCheckOuts);
  if (text.isEmpty()) return out;
  const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
  bool dropped = !doc.isArray();
  if (dropped) qCWarning(lcLink) << "the check-outs waiting to be settled are no list, and are dropped:" << text;
  for (const QJsonValue& v : doc.array()) {
    const QJsonObject o = v.toObject();
    const QString kind = o.value(QStringLiteral("kind")).toString();
    const std::optional<std::int32_t> id = net::recordId(o.value(QStringLiteral("id")).toDouble(-1));
    const QString key = o.value(QStringLiteral("key")).toString();
    if ((kind != QLatin1String("card") && kind != QLatin1String("report")) || !id || key.isEmpty()) {
      qCWarning(lcLink) << "a check-out waiting to be settled cannot be, and is dropped:"
                        << QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact);
      dropped = true;
      continue;
    }
    out.append({kind, long(*id), o.value(QStringLiteral("login")).toString(), key});
  }
  if (dropped) keepPendingCheckOuts(out);
  return out;
}

void forgetPendingCheckOut(const QString& key) {
  QList<PendingCheckOut> pending = pendingCheckOuts();
  pending.removeIf([&key](const PendingCheckOut& p) { return p.key == key; });
  keepPendingCheckOuts(pending);
}

QString tableOfKind(const QString& kind) {
  return kind == QLatin1String("report") ? QStringLiteral("Revize") : QStringLiteral("Zarizeni");
}

// Renames the pictures of renumbered rows (named by the row's identifier) in a folder of
// the data folder: every old name first to a private name, then to its new one.
void renamePictures(const QString& folder, const QJsonObject& pairs) {
  if (cDataPath.isEmpty() || pairs.isEmpty()) return;
  const QString dir = ::shell::findPathNoCase(QDir(cDataPath).filePath(folder));
  QDir d(dir);
  if (!QFileInfo(dir).isDir()) return;
  QList<QPair<QString, QString>> moves;
  for (auto it = pairs.begin(); it != pairs.end(); ++it) {
    const QString newName = QString::number(it.value().toInteger());
    for (const QString& f : d.entryList({it.key() + QStringLiteral(".*")}, QDir::Files)) {
      const QString suffix = f.mid(it.key().size());
      const QString parked = QStringLiteral(".renumber-") + f;
      if (d.rename(f, parked))
        moves.append({parked, newName + suffix});
      else
        qCWarning(lcLink) << "a picture could not be renamed:" << d.filePath(f);
    }
  }
  for (const auto& [from, to] : moves) {
    if (d.exists(to) || !d.rename(from, to))
      qCWarning(lcLink) << "a renumbered picture stays as" << d.filePath(from) << "(wanted" << to << ")";
  }
}

// Gives the rows the server renumbered their new identifiers here too, with the columns
// that point at them; in two steps, so that no new number meets an old one on the way.
void applyRenumbering(const QJsonObject& renumbered) {
  struct Ref {
    const char* table;
    const char* column;
  };
  const struct {
    const char* table;
    QList<Ref> refs;
  } tables[] = {
      {"Servisy", {{"NahrDily", "Id_Servisu"}, {"ObjZarizeni", "Id_servisu"}}}, {"Dokumenty", {}}, {"NahrDily", {}}};
  for (const auto& t : tables) {
    const QJsonObject pairs = renumbered.value(QString::fromLatin1(t.table)).toObject();
    if (pairs.isEmpty()) continue;
    QList<Ref> all = t.refs;
    all.prepend({t.table, "Id"});
    for (const Ref& r : all) {
      const QString table = QString::fromLatin1(r.table);
      const QString column = QString::fromLatin1(r.column);
      for (auto it = pairs.begin(); it != pairs.end(); ++it)
        local().Execute(QStringLiteral("UPDATE %1 SET %2 = ? WHERE %2 = ?").arg(table, column),
                        {vb::Variant(int32_t(-it.value().toInteger())), vb::Variant(int32_t(it.key().toLongLong()))});
      local().Execute(QStringLiteral("UPDATE %1 SET %2 = -%2 WHERE %2 < 0").arg(table, column));
    }
  }
}

}  // namespace

frmKomunikace::frmKomunikace(frmMdiRiruda* main) : QDialog(main), m_main(main) {
  setObjectName(QStringLiteral("frmKomunikace"));
  setWindowTitle(QStringLiteral("Komunikace"));
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  setModal(true);
  setFixedSize(312, 128);
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, QColor(0, 192, 192));
  setPalette(pal);
  auto* layout = new QVBoxLayout(this);
  m_label1 = new QLabel(QStringLiteral("Probíhá komunikace"), this);
  m_label1->setObjectName(QStringLiteral("Label1"));
  QFont f1(QStringLiteral("Arial"), 18);
  f1.setBold(true);
  f1.setItalic(true);
  m_label1->setFont(f1);
  m_label1->setAlignment(Qt::AlignCenter);
  m_lbl = new QLabel(QStringLiteral("..."), this);
  m_lbl->setObjectName(QStringLiteral("lbl"));
  QFont f2(QStringLiteral("Courier New"));
  f2.setStyleHint(QFont::Monospace);
  f2.setPointSizeF(15.75);
  f2.setBold(true);
  m_lbl->setFont(f2);
  m_lbl->setMinimumWidth(QFontMetrics(f2).horizontalAdvance(QString(17, QLatin1Char('.'))));
  layout->addStretch();
  layout->addWidget(m_label1, 0, Qt::AlignHCenter);
  layout->addWidget(m_lbl, 0, Qt::AlignHCenter);
  layout->addStretch();
}

frmKomunikace::~frmKomunikace() { disconnectFromServer(); }

void frmKomunikace::Posun() {
  if (m_nPosun > 14) m_nPosun = 0;
  m_lbl->setText(QString(m_nPosun, QLatin1Char(' ')) + QStringLiteral("..."));
  ++m_nPosun;
}

QString frmKomunikace::dotsText() const { return m_lbl->text(); }

bool frmKomunikace::Zamkni(long Id) { return run(CardOut, Id) != 0; }
bool frmKomunikace::Odemkni(long Id) { return run(CardIn, Id) != 0; }
bool frmKomunikace::Synchronizuj() { return run(Sync, m_nId) != 0; }
bool frmKomunikace::ZamkniR(long Id) { return run(ReportOut, Id) != 0; }
bool frmKomunikace::OdemkniR(long Id) { return run(ReportIn, Id) != 0; }
long frmKomunikace::VystavR() { return run(IssueNumber, 0); }

int frmKomunikace::run(uint8_t rezim, long id) {
  if (m_busy) return 0;
  m_nRezim = rezim;
  m_nId = id;
  m_started = false;
  exec();
  return rezim == IssueNumber ? int(m_nCislo) : int(m_lVysledek);
}

void frmKomunikace::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  if (m_started) return;
  m_started = true;
  QTimer::singleShot(0, this, &frmKomunikace::runTask);
}

void frmKomunikace::runTask() {
  m_busy = true;
  m_lVysledek = false;
  m_nCislo = 0;
  if (!m_client) {
    m_client = std::make_unique<net::LinkClient>();
    m_client->setWaitCallback([this] { Posun(); });
  }
  try {
    switch (m_nRezim) {
      case CardOut:
        m_lVysledek = ProvedZamkni();
        break;
      case CardIn:
        m_lVysledek = ProvedOdemkni();
        break;
      case Sync:
        m_lVysledek = ProvedSynchronizuj();
        break;
      case ReportOut:
        m_lVysledek = ProvedZamkniR();
        break;
      case ReportIn:
        m_lVysledek = ProvedOdemkniR();
        break;
      case IssueNumber:
        m_nCislo = ProvedVystavR();
        break;
      default:
        break;
    }
  } catch (const std::exception& e) {
    // Whatever the local data file refused is rolled back by its guard; the task failed.
    qCWarning(lcLink) << "task" << m_nRezim << "failed:" << vb::describe(e);
    m_lVysledek = false;
    m_nCislo = 0;
  }
  endTask();
  m_busy = false;
  accept();
}

void frmKomunikace::closeEvent(QCloseEvent* e) {
  if (m_busy) {
    e->ignore();
    return;
  }
  QDialog::closeEvent(e);
}

void frmKomunikace::reject() {
  if (m_busy) return;
  QDialog::reject();
}

bool frmKomunikace::connectToServer() {
  net::LinkEndpoint endpoint;
  endpoint.host = SettingText(QStringLiteral("IP")).trimmed();
  bool portOk = false;
  const uint port = SettingText(QStringLiteral("Port")).trimmed().toUInt(&portOk);
  endpoint.port = portOk && port <= 65535 ? quint16(port) : 0;
  endpoint.pinnedCertificateFile = SettingText(QStringLiteral("ServerCert")).trimmed();
  bool timeoutOk = false;
  const int seconds = SettingText(QStringLiteral("ServerTimeout")).trimmed().toInt(&timeoutOk);
  if (timeoutOk && seconds > 0) endpoint.timeoutMs = seconds * 1000;
  if (endpoint.host.isEmpty() || endpoint.port == 0) {
    qCWarning(lcLink) << "no server address or port is set";
    return false;
  }
  ui::Hourglass wait;
  // The connection of an earlier task is used again while it stands and leads to the same
  // server for the same user; anything else is a new connection and a new hello.
  const QString session = endpoint.host + QLatin1Char('|') + QString::number(endpoint.port) + QLatin1Char('|') +
                          endpoint.pinnedCertificateFile + QLatin1Char('|') + QString::number(endpoint.timeoutMs) +
                          QLatin1Char('|') + login() + QLatin1Char('|') + local().filePath();
  if (m_client->isOpen() && session == m_session) return true;
  m_session.clear();
  if (!m_client->open(endpoint)) return false;
  const bool asked = !ServerPassword::known();
  const std::optional<QString> password = ServerPassword::get(login());
  if (!password) return false;
  const vb::Variant version = [] {
    auto rs = local().OpenRecordset(QStringLiteral("SELECT Verze FROM S_Verze"));
    return rs->isEOF() ? vb::Variant(QString()) : rs->fieldValue(0, db::Recordset::ValueSource::Current);
  }();
  const auto hello = [&] {
    return m_client->request({{QStringLiteral("op"), net::op::Hello},
                              {QStringLiteral("protocol"), net::LinkProtocolVersion},
                              {QStringLiteral("version"), version.isNull() ? QString() : version.toString()},
                              {QStringLiteral("login"), login()},
                              {QStringLiteral("password"), *password},
                              {QStringLiteral("token"), ServerPassword::token()}});
  };
  std::optional<QJsonObject> reply;
  if (m_client->isOpen()) reply = hello();
  // The server closes a connection that does not greet it within seconds: a user who took
  // longer over the password greets it on a new one.
  if (!reply && asked && !m_client->isOpen()) {
    if (!m_client->open(endpoint)) return false;
    reply = hello();
  }
  if (!reply) return false;
  if (reply->value(QStringLiteral("ok")).toBool()) {
    ServerPassword::setToken(reply->value(QStringLiteral("token")).toString());
    m_session = session;
    return true;
  }
  const QString error = reply->value(QStringLiteral("error")).toString();
  qCWarning(lcLink) << "the server refused the connection:" << error;
  if (error == QLatin1String("auth")) {
    ServerPassword::forget();
    ui::MsgBox(QStringLiteral("Server odmítl přihlášení uživatele ") + login() +
                   QStringLiteral(". Zkontrolujte heslo k serveru."),
               ui::vbOKOnly | ui::vbExclamation, kTitle);
  } else {
    tellRefusal(error, true);
  }
  return false;
}

void frmKomunikace::endTask() {
  // A connection that failed is closed; one that stands serves the next task (nothing of a
  // task stays open on the server between its requests).
  if (m_client && !m_client->isOpen()) {
    m_client->close();
    m_session.clear();
  }
  ui::Hourglass::resetAll();
}

void frmKomunikace::disconnectFromServer() {
  if (m_client) m_client->close();
  m_session.clear();
}

std::optional<QJsonObject> frmKomunikace::ask(const QString& op, QJsonObject args) {
  return answer(op, post(op, std::move(args)));
}

qint64 frmKomunikace::post(const QString& op, QJsonObject args) {
  args.insert(QStringLiteral("op"), op);
  Posun();
  return m_client->post(std::move(args));
}

std::optional<QJsonObject> frmKomunikace::askUnder(const QString& keyName, const QString& op, QJsonObject args) {
  for (int sent = 1;; ++sent) {
    args.insert(QStringLiteral("key"), requestKey(keyName));
    auto reply = ask(op, args);
    if (reply || m_refusal != QLatin1String("key")) return reply;
    // The server carried nothing out: the request goes again at once, under a new key.
    forgetRequestKey(keyName);
    if (sent == 2) return reply;
  }
}

std::optional<QJsonObject> frmKomunikace::answer(const QString& op, qint64 seq) {
  m_refusal.clear();
  std::optional<QJsonObject> reply = m_client->await(seq);
  if (!reply) return std::nullopt;
  if (!reply->value(QStringLiteral("ok")).toBool()) {
    m_refusal = reply->value(QStringLiteral("error")).toString();
    qCWarning(lcLink) << "the server refused" << op << ":" << reply->value(QStringLiteral("error")).toString()
                      << reply->value(QStringLiteral("message")).toString();
    tellRefusal(m_refusal, false);
    return std::nullopt;
  }
  return reply;
}

void frmKomunikace::patchListRow(long id) {
  IDeviceList* list = Neighbours::deviceList();
  if (!list) return;
  auto rs = local().OpenRecordset(QStringLiteral("SELECT * FROM Zarizeni WHERE Id = ?"), {vb::Variant(int32_t(id))},
                                  db::CursorType::Static, db::LockType::ReadOnly);
  if (rs->isEOF()) return;
  QList<std::pair<QString, vb::Variant>> values;
  for (const auto& [field, column] : list->DeviceColumns()) {
    const int i = rs->fieldIndex(column);
    if (i >= 0) values.append({field, rs->fieldValue(i, db::Recordset::ValueSource::Current)});
  }
  list->SetDeviceFields(id, values);
}

// ----- what the check-outs and check-ins share ------------------------------------------

bool frmKomunikace::contact() {
  if (!connectToServer()) return false;
  // A check-out of the user whose outcome is not known here is settled before anything else.
  for (const PendingCheckOut& p : pendingCheckOuts())
    if (p.login == login() && !settleCheckOut(p.kind, p.id, p.key, true)) return false;
  return true;
}

bool frmKomunikace::settleCheckOut(const QString& kind, long id, const QString& key, bool mayBeWrittenHere) {
  // The program ended after the check-out's rows were written here and before it could
  // forget the check-out: the record is checked out on both sides and stays so.
  const vb::Variant mark = mayBeWrittenHere ? localMark(tableOfKind(kind), id) : vb::Variant();
  if (!mark.isNull() && !mark.isEmpty() && mark.toString() == login()) {
    forgetPendingCheckOut(key);
    return true;
  }
  // The user was told nothing was checked out: the mark the check-out may have set on the
  // server goes (the server releases it only when that check-out set it and it stands).
  const auto reply =
      ask(net::op::Release,
          {{QStringLiteral("kind"), kind}, {QStringLiteral("id"), qint64(id)}, {QStringLiteral("key"), key}});
  // The server could not be asked, or refused for another reason (the user not let in, a
  // failure of its own): the check-out is settled at a later contact. A key the server knows
  // as another request's, or a release it takes for malformed, can never be settled: it is
  // forgotten.
  if (!reply && m_refusal != QLatin1String("key") && m_refusal != QLatin1String("request")) return false;
  if (!reply)
    qCWarning(lcLink) << "the check-out" << kind << id << "cannot be settled (" << m_refusal << "), and is forgotten";
  forgetPendingCheckOut(key);
  return true;
}

std::optional<QJsonObject> frmKomunikace::checkOut(const QString& kind, QString* key) {
  if (!contact()) return std::nullopt;
  // Kept until the outcome is known here, so that a lost reply cannot leave the record
  // marked on the server for good.
  *key = QUuid::createUuid().toString(QUuid::WithoutBraces);
  QList<PendingCheckOut> pending = pendingCheckOuts();
  pending.append({kind, m_nId, login(), *key});
  keepPendingCheckOuts(pending);
  const auto reply =
      ask(net::op::Checkout,
          {{QStringLiteral("kind"), kind}, {QStringLiteral("id"), qint64(m_nId)}, {QStringLiteral("key"), *key}});
  // Without a reply, the next contact settles it.
  if (!reply) return std::nullopt;
  const QString result = reply->value(QStringLiteral("result")).toString();
  // Refused: the server set no mark.
  if (result != QLatin1String("ok")) forgetPendingCheckOut(*key);
  if (result == QLatin1String("missing"))
    notExisting();
  else if (result == QLatin1String("held"))
    heldOnServer(reply->value(QStringLiteral("holder")));
  else if (result == QLatin1String("lan"))
    heldInLan(reply->value(QStringLiteral("holder")));
  if (result != QLatin1String("ok")) return std::nullopt;
  return reply;
}

bool frmKomunikace::finishCheckOut(const QString& kind, const QString& key, bool written) {
  if (written) {
    forgetPendingCheckOut(key);
    return true;
  }
  // The rows could not be written here: the server's mark must not outlive the check-out.
  settleCheckOut(kind, m_nId, key, false);
  return false;
}

std::optional<bool> frmKomunikace::checkInFirstSteps(const QString& kind, const QString& table, const vb::Variant& mark,
                                                     const QString& keyName) {
  const bool mine = !mark.isNull() && !mark.isEmpty() && mark.toString() == login();
  if (!mine && (mark.isNull() || mark.isEmpty() || mark.toString().trimmed().isEmpty())) {
    neverMarked();
    return true;
  }
  if (!contact()) return false;
  const auto state = ask(net::op::MarkState, {{QStringLiteral("kind"), kind}, {QStringLiteral("id"), qint64(m_nId)}});
  if (!state) return false;
  if (!state->value(QStringLiteral("exists")).toBool()) {
    notExisting();
    return false;
  }
  const QJsonValue serverMark = state->value(QStringLiteral("mark"));
  if (!mine) {
    // Another user's mark stands here: it goes when the server no longer holds the record.
    if (!freeMark(serverMark)) {
      heldOnServer(serverMark);
      return false;
    }
    clearLocalMark(table, m_nId);
    return true;
  }
  // A check-in whose answer was lost is sent again under its key: the server answers it as
  // it did the first time.
  const bool pending = !SettingText(keyName).isEmpty();
  if (!ownMark(serverMark) && !pending) {
    markLost();
    clearLocalMark(table, m_nId);
    return true;
  }
  return std::nullopt;
}

std::optional<bool> frmKomunikace::checkInRefused(const QJsonObject& reply, const QString& table,
                                                  const QString& keyName) {
  const QString result = reply.value(QStringLiteral("result")).toString();
  if (result == QLatin1String("missing")) {
    notExisting();
    return false;
  }
  if (result == QLatin1String("notmine")) {
    forgetRequestKey(keyName);
    markLost();
    clearLocalMark(table, m_nId);
    return true;
  }
  if (result != QLatin1String("ok")) return false;
  return std::nullopt;
}

// ----- task 1: check a device card out ---------------------------------------------------

bool frmKomunikace::ProvedZamkni() {
  QString key;
  const auto reply = checkOut(QStringLiteral("card"), &key);
  if (!reply) return false;
  const QJsonObject row = reply->value(QStringLiteral("row")).toObject();
  const QJsonArray deps = reply->value(QStringLiteral("deps")).toArray();
  bool written = false;
  try {
    const QString fault = lr::CheckCardBlocks(row, deps, int32_t(m_nId));
    if (!fault.isEmpty()) {
      qCWarning(lcLink) << "the server's card" << m_nId << "is refused:" << fault;
    } else {
      db::TransactionGuard tx(local());
      if (lr::UpdateFromBlock(local(), row, QStringLiteral("Id"), vb::Variant(int32_t(m_nId))) == 0)
        lr::InsertBlock(local(), row);
      for (int i = 0; i < deps.size(); ++i) {
        const lr::DependentTable& d = lr::CardTables()[i];
        const QJsonObject block = deps[i].toObject();
        // A note the server has replaces the local one; without it the local note stays.
        if (d.table == QLatin1String("Poznamky") && lr::RowCount(block) == 0) continue;
        local().Execute(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(d.table, d.deviceColumn),
                        {vb::Variant(int32_t(m_nId))});
        lr::InsertBlock(local(), block);
      }
      tx.commit();
      written = true;
    }
  } catch (const std::exception& e) {
    qCWarning(lcLink) << "the card" << m_nId << "could not be written here:" << vb::describe(e);
  }
  if (!finishCheckOut(QStringLiteral("card"), key, written)) return false;
  patchListRow(m_nId);
  return true;
}

// ----- task 2: check a device card in ----------------------------------------------------

bool frmKomunikace::ProvedOdemkni() {
  IDeviceList* list = Neighbours::deviceList();
  const QString keyName = QStringLiteral("LinkOdemkni%1").arg(m_nId);
  const vb::Variant listMark = list ? list->Field(QStringLiteral("zamek")) : vb::Variant();
  if (const auto done = checkInFirstSteps(QStringLiteral("card"), QStringLiteral("Zarizeni"), listMark, keyName))
    return *done;
  QJsonArray deps;
  for (const lr::DependentTable& d : lr::CardTables()) {
    Posun();
    deps.append(
        lr::ReadBlock(local(), d.table, d.deviceColumn + QStringLiteral(" = ?"), {vb::Variant(int32_t(m_nId))}));
  }
  const QJsonObject row =
      lr::ReadBlock(local(), QStringLiteral("Zarizeni"), QStringLiteral("Id = ?"), {vb::Variant(int32_t(m_nId))});
  const auto reply =
      askUnder(keyName, net::op::CheckinCard,
               {{QStringLiteral("id"), qint64(m_nId)}, {QStringLiteral("row"), row}, {QStringLiteral("deps"), deps}});
  if (!reply) return false;
  if (const auto done = checkInRefused(*reply, QStringLiteral("Zarizeni"), keyName)) return *done;
  const QJsonObject renumbered = reply->value(QStringLiteral("renumbered")).toObject();
  {
    db::TransactionGuard tx(local());
    applyRenumbering(renumbered);
    clearLocalMark(QStringLiteral("Zarizeni"), m_nId);
    tx.commit();
  }
  forgetRequestKey(keyName);
  renamePictures(QStringLiteral("imgServisy"), renumbered.value(QStringLiteral("Servisy")).toObject());
  renamePictures(QStringLiteral("imgDokumenty"), renumbered.value(QStringLiteral("Dokumenty")).toObject());
  if (list) {
    list->SetField(QStringLiteral("zamek"), vb::Variant(QString()));
    list->Refresh(true);
  }
  return true;
}

// ----- task 3: reload the whole register from the server ---------------------------------

bool frmKomunikace::ProvedSynchronizuj() {
  {
    auto waiting = local().OpenRecordset(QStringLiteral("SELECT Id FROM Revize WHERE Id = 0"));
    if (!waiting->isEOF()) {
      // The reload would replace the reports and lose the one still waiting for its number.
      ui::MsgBox(QStringLiteral("Na pracovní stanici je nevystavená revizní zpráva. Hromadné načtení dat nelze "
                                "provést, dokud zprávu nevystavíte nebo nezrušíte."),
                 ui::vbOKOnly | ui::vbInformation, kTitle);
      return false;
    }
  }
  if (!contact()) {
    if (m_main) m_main->SetStatusPanel(1, QString());
    return false;
  }
  if (!ask(net::op::SnapshotBegin)) return false;
  const QStringList& tables = lr::SyncTables();
  bool lockedOut = false;
  {
    db::TransactionGuard tx(local());
    int next = 0;  // the table the next first block must be
    // The next block is asked for before this one is written, so that the server reads while
    // the workstation writes; a task that ends early leaves its connection closed.
    qint64 pending = post(net::op::SnapshotNext);
    struct CloseUnlessDone {
      frmKomunikace* self;
      bool done = false;
      ~CloseUnlessDone() {
        if (!done) self->disconnectFromServer();
      }
    } guard{this};
    // One prepared statement per table, over as many pages as the table takes.
    lr::PageInserter inserter(local());
    lr::Page page;  // one at a time; its room is kept from page to page
    for (;;) {
      const auto reply = m_client->awaitReply(pending);
      if (!reply) return false;
      if (!reply->isPage()) {
        // The end of the snapshot, or a refusal.
        if (!reply->json.value(QStringLiteral("ok")).toBool()) {
          qCWarning(lcLink) << "the server refused" << net::op::SnapshotNext << ":"
                            << reply->json.value(QStringLiteral("error")).toString()
                            << reply->json.value(QStringLiteral("message")).toString();
          return false;
        }
        if (reply->json.value(QStringLiteral("done")).toBool()) break;
        qCWarning(lcLink) << "the server's snapshot is refused: a reply that is neither a page nor the end";
        return false;
      }
      pending = post(net::op::SnapshotNext);
      QString fault;
      if (page.parse(reply->page, &fault)) {
        const bool first = (page.flags() & lr::PageFirst) != 0;
        const QString expected = first ? tables.value(next) : tables.value(next - 1);
        fault = expected.isEmpty() ? QStringLiteral("more tables than are copied") : lr::CheckPage(page, expected);
        if (fault.isEmpty() && first) {
          if (m_main) m_main->SetStatusPanel(1, syncText(expected));
          local().Execute(QStringLiteral("DELETE FROM ") + db::QuoteIdentifier(expected));
          ++next;
        }
      }
      if (!fault.isEmpty()) {
        qCWarning(lcLink) << "the server's snapshot is refused:" << fault;
        return false;
      }
      inserter.insert(page);
      QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    if (next != tables.size()) {
      qCWarning(lcLink) << "the snapshot ended after" << next << "of" << tables.size() << "tables";
      return false;
    }
    // The users and rights came with the rest: a register that would not let the user in at
    // the next start is not taken (its rows go back with the transaction).
    lockedOut = izorv::shell::AdmitLogin(local(), login()) == izorv::shell::Admission::Refused;
    if (!lockedOut) tx.commit();
    guard.done = true;
  }
  ask(net::op::SnapshotEnd);
  if (m_main) m_main->SetStatusPanel(1, QString());
  if (lockedOut) {
    ui::MsgBox(QStringLiteral("Uživatel '") + login() +
                   QStringLiteral("' není uživatelem centrální databáze. Hromadné načtení dat nelze provést, "
                                  "dokud jej správce nepřidá mezi uživatele programu."),
               ui::vbOKOnly | ui::vbExclamation, kTitle);
    return false;
  }
  return true;
}

// ----- tasks 4 and 5: check an inspection report out and in ------------------------------

bool frmKomunikace::ProvedZamkniR() {
  QString key;
  const auto reply = checkOut(QStringLiteral("report"), &key);
  if (!reply) return false;
  const QJsonObject row = reply->value(QStringLiteral("row")).toObject();
  bool written = false;
  try {
    const QString fault = lr::CheckRecordBlock(row, QStringLiteral("Revize"), int32_t(m_nId));
    if (!fault.isEmpty()) {
      qCWarning(lcLink) << "the server's report" << m_nId << "is refused:" << fault;
    } else {
      db::TransactionGuard tx(local());
      if (lr::UpdateFromBlock(local(), row, QStringLiteral("Id"), vb::Variant(int32_t(m_nId))) == 0)
        lr::InsertBlock(local(), row);
      tx.commit();
      written = true;
    }
  } catch (const std::exception& e) {
    qCWarning(lcLink) << "the report" << m_nId << "could not be written here:" << vb::describe(e);
  }
  return finishCheckOut(QStringLiteral("report"), key, written);
}

bool frmKomunikace::ProvedOdemkniR() {
  const QString keyName = QStringLiteral("LinkOdemkniR%1").arg(m_nId);
  if (const auto done = checkInFirstSteps(QStringLiteral("report"), QStringLiteral("Revize"),
                                          localMark(QStringLiteral("Revize"), m_nId), keyName))
    return *done;
  const QJsonObject row =
      lr::ReadBlock(local(), QStringLiteral("Revize"), QStringLiteral("Id = ?"), {vb::Variant(int32_t(m_nId))});
  const auto reply =
      askUnder(keyName, net::op::CheckinReport, {{QStringLiteral("id"), qint64(m_nId)}, {QStringLiteral("row"), row}});
  if (!reply) return false;
  if (const auto done = checkInRefused(*reply, QStringLiteral("Revize"), keyName)) return *done;
  clearLocalMark(QStringLiteral("Revize"), m_nId);
  forgetRequestKey(keyName);
  return true;
}

// ----- task 6: the number of the report waiting at Id 0 ----------------------------------

long frmKomunikace::ProvedVystavR() {
  const QString keyName = QStringLiteral("LinkVystavR");
  const QJsonObject row = lr::ReadBlock(local(), QStringLiteral("Revize"), QStringLiteral("Id = 0"), {});
  if (!contact()) return 0;
  QJsonObject args;
  if (lr::RowCount(row) > 0) args.insert(QStringLiteral("row"), row);
  const auto reply = askUnder(keyName, net::op::IssueReportNumber, args);
  if (!reply) return 0;
  const std::optional<std::int32_t> number = net::recordId(reply->value(QStringLiteral("number")).toDouble(0));
  if (!number || *number == 0) {
    qCWarning(lcLink) << "the server issued no usable number";
    return 0;
  }
  {
    db::TransactionGuard tx(local());
    local().Execute(QStringLiteral("UPDATE Revize SET Id = ? WHERE Id = 0"), {vb::Variant(*number)});
    tx.commit();
  }
  forgetRequestKey(keyName);
  return long(*number);
}

void InstallServerLink(frmMdiRiruda& main) {
  static frmKomunikace* window = nullptr;
  if (!window) window = new frmKomunikace(&main);
  Neighbours::setServerLink(window);
}

}  // namespace izorv::serverlink
