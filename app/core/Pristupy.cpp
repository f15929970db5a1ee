/*
 * Answers the logged-in user's access questions by reading table Pristupy at every call. The
 * Pristupy constructor builds items from kFixedRights and then from S_Sekce. Each Pristup keeps
 * only its key, maximum and class, and Value queries the stored level through queryRows using the
 * parent's login. Items are owned by m_items in collection order and found through m_byKey by a
 * case-folded collection key ("Key" + index or "KeySekce" + Id), which differs from the key stored
 * in Pristupy.Klic. IsEnable, IsROnly and IsFull combine Value with MaxValue and, under lInternet,
 * with the right's class and the record's Zamek.
 */
#include "app/core/Pristupy.h"

#include "app/core/CoreLog.h"
#include "app/core/Globals.h"
#include "platform/db/DbGateway.h"
#include "platform/sound/Sound.h"
#include "platform/ui/MsgBox.h"
#include "platform/vbrt/Runtime.h"
#include "platform/vbrt/RuntimeError.h"

#include <sqlite3.h>

#include <algorithm>
#include <iterator>
#include <limits>

namespace izorv {

namespace {

const QString kAdminKey = QStringLiteral("Admin");
const QString kSekceKey = QStringLiteral("Sekce");
const QString kSekceCollectionKey = QStringLiteral("KeySekce");
const QString kFixedCollectionKey = QStringLiteral("Key");

// index is the Right value used to build the collection key; key is the value stored in Klic;
// maxValue is 1 or 2; internetEdit is the remote class 0..3.
struct FixedRight {
  int index;
  const char* key;
  const char* name;
  uint8_t maxValue;
  uint8_t internetEdit;
};

// The fixed rights in the order of the collection (and of the rights editor's list).
constexpr FixedRight kFixedRights[] = {
    {1, "NovaKarta", "Založení / kopie nové evidenční karty", 1, 0},
    {2, "KartaEvid", "Úprava karty - evidenční údaje", 1, 2},
    {3, "KartaPlan", "Úprava karty - plány údržby", 1, 2},
    {4, "KartaZapis", "Úprava karty -  zápis o převzetí", 1, 2},
    {5, "ProhlKartu", "Prohlížení evidenčních karet", 1, 1},
    {6, "ZrusKartu", "Rušení evidenčních karet", 1, 0},
    {7, "ZaznUdrzby", "Záznamy o údržbě", 2, 2},
    {8, "Dokumenty", "Dokumenty k zařízení", 2, 2},
    {9, "PoznBlok", "Poznámkový blok k zařízení", 2, 2},
    {10, "ExportExc", "Export sestav do aplikace Excel", 1, 1},
    {11, "CisOrg", "Číselník organizací", 2, 0},
    {12, "CisKont", "Číselník kontaktů na organizaci", 2, 0},
    {13, "CisSOrg", "Číselník organizací umístění", 2, 0},
    {14, "CisSOddel", "Číselník oddělení umístění", 2, 0},
    {15, "CisSKont", "Číselník kontaktů organizací umístění", 2, 0},
    {16, "CisTrZar", "Číselník tříd zařízení", 2, 0},
    {29, "CisZariz", "Číselník typů zařízení", 2, 0},
    {17, "CisZemP", "Číselník zemí původu zařízení", 2, 0},
    {18, "CisKodPre", "Číselník kódů přemístitelnosti zařízení", 2, 0},
    {19, "SesPreh", "Sestava - přehled zařízení", 1, 1},
    {20, "SesEvid", "Sestava - evidenční karta zařízení", 1, 1},
    {21, "SesUdrz", "Sestava - přehled údržby zařízení", 1, 1},
    {22, "SesNakl", "Sestava - náklady na údržbu", 1, 1},
    {23, "SesZapis", "Sestava - zápis o převzetí zařízení", 1, 1},
    {24, "PriNahled", "Přiřazení náhledů zařízení a dokumentů", 1, 1},
    {0, "Admin", "Administrace uživatelů, přístupů a dat", 1, 0},
    {25, "NastPrehl", "Nastavení položek přehledu zařízení", 1, 1},
    {26, "HZmeny", "Hromadné změny záznamů / rušení karet", 1, 0},
    {27, "DefObjedn", "Definice textů objednávky", 2, 0},
    {28, "CisServisu", "Číselník typů servisních úkonů", 1, 0},
    {30, "CisTech", "Číselník techniků", 1, 0},
    {31, "Revize", "Revizní zprávy", 2, 3},
    {32, "SesRevize", "Sestava - revizní zpráva", 1, 1},
};
// Adding a row without raising FixedRightCount fails to compile. The row order (29 after 16, 0
// after 24) sets only the collection order, because Item looks rights up by index.
static_assert(std::size(kFixedRights) == Pristupy::FixedRightCount);

// An integer within the int32 range becomes a Long, and a wider one becomes a Double (3000000000
// gives 3e9). NULL, and any other type, gives Null.
vb::Variant columnValue(sqlite3_stmt* st, int column) {
  switch (sqlite3_column_type(st, column)) {
    case SQLITE_INTEGER: {
      const sqlite3_int64 v = sqlite3_column_int64(st, column);
      if (v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max())
        return vb::Variant(static_cast<int32_t>(v));
      return vb::Variant(static_cast<double>(v));
    }
    case SQLITE_FLOAT:
      return vb::Variant(sqlite3_column_double(st, column));
    case SQLITE_TEXT:
      return vb::Variant(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, column)),
                                           sqlite3_column_bytes(st, column)));
    default:
      return vb::Variant::Null();
  }
}

// The rows of a query on the main connection, the values bound as parameters; at most
// maxRows rows (0: all). Gateway errors raise.
QList<QList<vb::Variant>> queryRows(const QString& sql, const QList<vb::Variant>& params, int maxRows = 0) {
  const auto conn = db::DbGateway::MainConnection();
  conn->clearErrors();
  sqlite3_stmt* st = conn->prepareOne(sql, params);
  // Finalizes the statement on every exit, including when raiseSqlite or a column read throws.
  struct Finalizer {
    sqlite3_stmt* s;
    ~Finalizer() { sqlite3_finalize(s); }
  } guard{st};
  QList<QList<vb::Variant>> rows;
  int rc = SQLITE_DONE;
  // With maxRows 1 the loop stops after the first row without stepping again, so rc stays
  // SQLITE_ROW, which the check below accepts.
  while (maxRows == 0 || rows.size() < maxRows) {
    rc = sqlite3_step(st);
    if (rc != SQLITE_ROW) break;
    QList<vb::Variant> row;
    for (int i = 0; i < sqlite3_column_count(st); ++i) row << columnValue(st, i);
    rows << row;
  }
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) conn->raiseSqlite(rc);
  return rows;
}

// Case folding makes "key5" and "Key5" find the same item.
QString collectionKey(const QString& key) { return key.toCaseFolded(); }

}  // namespace

// ---- Pristup ---------------------------------------------------------------------------

uint8_t Pristup::Value() const {
  // A free item has no login to ask about.
  if (!m_parent) return 0;
  try {
    const auto rows = queryRows(QStringLiteral("SELECT Pristup FROM Pristupy WHERE Klic = ? and Uzivatel = ?"),
                                {vb::Variant(m_key), vb::Variant(m_parent->Login())}, 1);
    // With no row, a right is granted at its maximum, except Admin, which is then withheld.
    if (rows.isEmpty()) return m_key == kAdminKey ? 0 : m_maxValue;
    const vb::Variant& stored = rows.first().first();
    if (stored.isNull()) return 0;
    // The smaller of the stored level and the maximum, as a byte (a negative level is no
    // byte and reads as a failure).
    const int32_t level = vb::Variant(std::min(stored.toDouble(), double(m_maxValue))).toLong();
    return level < 0 ? 0 : static_cast<uint8_t>(level);
  } catch (const std::exception& e) {
    // Any failure denies the right rather than granting it.
    qCWarning(lcCore) << "reading the right" << m_key << "failed; it counts as none:" << vb::describe(e);
    return 0;
  }
}

QStringList Pristup::LevelCaptions(int maxValue) {
  if (maxValue >= 2) return {QStringLiteral("Zakázáno"), QStringLiteral("Prohlížení"), QStringLiteral("Změny")};
  return {QStringLiteral("Zakázáno"), QStringLiteral("Povoleno")};
}

// ---- Pristupy --------------------------------------------------------------------------

Pristupy::Pristupy() {
  for (const FixedRight& r : kFixedRights)
    add(kFixedCollectionKey + QString::number(r.index), QString::fromUtf8(r.key), QString::fromUtf8(r.name), r.maxValue,
        r.internetEdit);
  // Runs last, so every fixed right is in place even if loading the sections throws out of the
  // constructor.
  LoadSekce();
}

Pristupy::~Pristupy() = default;

Pristup& Pristupy::add(const QString& collKey, const QString& key, const QString& name, uint8_t maxValue,
                       uint8_t internetEdit) {
  auto item = std::make_unique<Pristup>();
  item->setKey(key);
  item->setName(name);
  item->setMaxValue(maxValue);
  item->setInternetEdit(internetEdit);
  item->setParent(this);
  Pristup& ref = *item;
  m_items.push_back(std::move(item));
  // The hash holds raw pointers; the unique_ptr keeps each item's address stable while the vector
  // grows.
  m_byKey.insert(collectionKey(collKey), &ref);
  return ref;
}

Pristup* Pristupy::find(const QString& collKey) const { return m_byKey.value(collectionKey(collKey), nullptr); }

Pristup& Pristupy::Item(int index) const {
  // The index is checked against the range first, so any number outside 0..32 raises without a
  // lookup.
  Pristup* item = index >= 0 && index < FixedRightCount ? find(kFixedCollectionKey + QString::number(index)) : nullptr;
  if (!item) vb::raise(vb::errInvalidProcedureCall, QStringLiteral("Pristupy.Item"));
  return *item;
}

QList<Pristup*> Pristupy::NewEnum() const {
  QList<Pristup*> out;
  out.reserve(qsizetype(m_items.size()));
  for (const auto& item : m_items) out << item.get();
  return out;
}

bool Pristupy::Administrator() const {
  // Value catches its own failures, so only the query below can reach the catch.
  if (Item(Admin).Value() != 0) return true;
  try {
    // Nobody holds the administrator right: everybody counts as administrator.
    return queryRows(QStringLiteral("SELECT Pristup FROM Pristupy WHERE Klic = ? and Pristup <> 0"),
                     {vb::Variant(Item(Admin).Key())}, 1)
        .isEmpty();
  } catch (const std::exception& e) {
    qCWarning(lcCore) << "looking for an administrator failed; the user counts as none:" << vb::describe(e);
    return false;
  }
}

QString Pristupy::RefusalMessage() { return QStringLiteral("K funkci nemáte přiděleno přístupové právo."); }
QString Pristupy::RefusalTitle() { return QStringLiteral("Řízení přístupu"); }

bool Pristupy::IsEnable(int index) const {
  if (Item(index).Value() != 0) return true;
  Sound::systemBeep();
  ui::MsgBox(RefusalMessage(), ui::vbOKOnly + ui::vbExclamation, RefusalTitle());
  return false;
}

bool Pristupy::checkedOut(const QString& sql, const vb::Variant& recordId, bool idZeroWritable) const {
  if (recordId.isEmpty() || recordId.isNull()) return false;  // no record to judge
  const auto rows = queryRows(sql, {recordId}, 1);
  if (rows.isEmpty()) return false;
  const vb::Variant& zamek = rows.first().first();
  // The login must equal Zamek as exact text; an empty login never counts as the holder.
  if (!zamek.isNull() && !m_login.isEmpty() && zamek.toString() == m_login) return true;
  // A report saved on this workstation that has no number from the server yet.
  return idZeroWritable && recordId.isNumber() && recordId.toDouble() == 0;
}

bool Pristupy::IsROnly(int index, const vb::Variant& recordId) const {
  const Pristup& right = Item(index);
  // Classes 0, 2 and 3 are decided here. Class 1 falls through to the level test, where, for
  // example, level 1 of maximum 2 is read-only and level 2 is not.
  if (lInternet) {
    switch (right.InternetEdit()) {
      case 0:
        return true;
      case 2:
        return !checkedOut(QStringLiteral("SELECT Zamek FROM Zarizeni WHERE id=?"), recordId, false);
      case 3:
        return !checkedOut(QStringLiteral("SELECT Zamek FROM Revize WHERE id=?"), recordId, true);
      default:
        break;
    }
  }
  return right.Value() < right.MaxValue();
}

bool Pristupy::IsFull(int index) const {
  const Pristup& right = Item(index);
  // Outside remote access, or for any other class, only an exact match with the maximum counts as
  // full.
  if (lInternet && right.InternetEdit() == 0) return false;
  return right.Value() == right.MaxValue();
}

void Pristupy::LoadSekce() {
  // Read first: a failed read leaves the former section rights in place.
  const auto rows = queryRows(QStringLiteral("SELECT Id, Nazev FROM S_Sekce ORDER BY Id"), {});

  // Removes every item whose stored key begins with "Sekce" in any case; no fixed key begins with
  // those letters.
  const QString prefix = kSekceKey.toUpper();
  std::erase_if(m_items, [&](const std::unique_ptr<Pristup>& item) { return item->Key().left(5).toUpper() == prefix; });
  const QString sectionCollPrefix = collectionKey(kSekceCollectionKey);
  // The hash entries go too, so that no entry keeps pointing at an item destroyed just above.
  for (auto it = m_byKey.begin(); it != m_byKey.end();) {
    if (it.key().startsWith(sectionCollPrefix))
      it = m_byKey.erase(it);
    else
      ++it;
  }

  for (const auto& row : rows) {
    // A blank Nazev (only spaces) leaves the caption "Záznamy v sekci 4"; "Dílna" gives "Záznamy v
    // sekci 4 - Dílna".
    const QString id = QString::number(row.at(0).toLong());
    const QString nazev = row.at(1).isNull() ? QString() : row.at(1).toString();
    QString name = QStringLiteral("Záznamy v sekci ") + id;
    if (!vb::Trim(nazev).isEmpty()) name += QStringLiteral(" - ") + nazev;
    add(kSekceCollectionKey + id, kSekceKey + id, name, 1, 0);
  }
}

Pristup* Pristupy::SekceItem(int sectionId) const { return find(kSekceCollectionKey + QString::number(sectionId)); }

bool Pristupy::SekceEnable(int sectionId) {
  Pristup* item = SekceItem(sectionId);
  if (!item) {
    // Added by another user since the last load: look it up again.
    try {
      // A failed reload is only logged; the lookup below then finds nothing and falls back to the
      // probe.
      LoadSekce();
    } catch (const std::exception& e) {
      qCWarning(lcCore) << "loading the sections' rights again failed:" << vb::describe(e);
    }
    item = SekceItem(sectionId);
  }
  if (item) return item->Value() != 0;
  // Unknown to S_Sekce as well: the stored level of its right decides.
  Pristup probe;
  probe.setKey(kSekceKey + QString::number(sectionId));
  probe.setMaxValue(1);
  probe.setParent(this);
  return probe.Value() != 0;
}

}  // namespace izorv
