/*
 * Imports the code lists, organisations, sections and device cards of another iZorv data file into
 * the open one. The source is first copied into a temporary file and quick-checked
 * (MakeImportCopy, CopyImportSource). RunImport then drives Run over the open file and that copy
 * in twelve ordered steps. The organisation and section steps fill the maps that the card step
 * uses to rewrite a card's references. Rows already present, by trimmed key or name, are not added
 * again. Each organisation, section and card is written in its own transaction, so a stop keeps
 * what was committed; errors and missing number series come back in the ImportResult instead of
 * being thrown.
 */
#include "app/datafiles/ImportWork.h"

#include "app/core/NumberSeries.h"
#include "app/core/SafetyCopy.h"
#include "app/datafiles/BackupWork.h"
#include "app/datafiles/DataFilesLog.h"
#include "app/datafiles/RunFiles.h"
#include "platform/db/DbConnection.h"
#include "platform/db/SqlIdentifier.h"
#include "platform/db/TransactionGuard.h"
#include "platform/vbrt/RuntimeError.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QSet>

#include <sqlite3.h>
#include <unistd.h>
#include <optional>

namespace izorv::datafiles {

namespace {

// Source name given to the errors this file raises itself, in columnsOf and CopyImportSource.
constexpr const char* kSource = "frmImport";
// Busy wait of the source handle in CopyImportSource; twice this value bounds the retries of its
// copy step, 10 seconds in all.
constexpr int kBusyTimeoutMs = 5000;

// A number series that is not defined stops the run.
struct MissingSeries {
  // The series key that gave no number, e.g. "IdOrg"; RunImport puts it into missingSeries
  // unchanged.
  QString key;
};

// Only the space character is removed, not tabs or line breaks as QString::trimmed would remove
// them: "  ab c " gives "ab c", and a text of spaces only gives an empty text.
QString trimSpaces(const QString& s) {
  qsizetype b = 0;
  qsizetype e = s.size();
  while (b < e && s.at(b) == QLatin1Char(' ')) ++b;
  while (e > b && s.at(e - 1) == QLatin1Char(' ')) --e;
  return s.mid(b, e - b);
}

// Text is taken by its byte length, read after the text as SQLite requires; a Null column gives a
// null pointer and so a null QString.
QString columnText(sqlite3_stmt* st, int col) {
  const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
  return p ? QString::fromUtf8(p, sqlite3_column_bytes(st, col)) : QString();
}

// One prepared statement on a connection of the gateway; errors raise as the gateway's.
class Stmt {
 public:
  // The whole UTF-8 text is prepared; on failure the partial statement is finalized and cleared
  // before the connection raises its extended error, so the destructor has nothing left to free.
  Stmt(db::DbConnection& conn, const QString& sql) : m_conn(conn) {
    const QByteArray text = sql.toUtf8();
    const int rc = sqlite3_prepare_v2(conn.handle(), text.constData(), int(text.size()), &m_st, nullptr);
    if (rc != SQLITE_OK) {
      sqlite3_finalize(m_st);
      m_st = nullptr;
      conn.raiseSqlite(sqlite3_extended_errcode(conn.handle()));
    }
  }
  ~Stmt() { sqlite3_finalize(m_st); }
  // Copies are forbidden so that each statement is finalized exactly once, by its own destructor.
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;

  sqlite3_stmt* get() const { return m_st; }
  // The next row; false at the end.
  bool next() {
    // Any result other than a row or the end raises the connection's extended error.
    const int rc = sqlite3_step(m_st);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    m_conn.raiseSqlite(sqlite3_extended_errcode(m_conn.handle()));
  }
  // Runs a statement with its values bound, then makes it ready for the next values.
  void run() {
    // Rows the statement yields are stepped past unread; the reset also clears the bindings, so
    // every run needs all its values bound again.
    while (next()) {
    }
    reset();
  }
  // The first row's first column, if any; the statement is ready again afterwards.
  std::optional<sqlite3_int64> firstInt() {
    std::optional<sqlite3_int64> v;
    // Only the first row is read, and a Null there counts as no value: SELECT max(Id) on an empty
    // table yields one Null row and so an empty result.
    if (next() && sqlite3_column_type(m_st, 0) != SQLITE_NULL) v = sqlite3_column_int64(m_st, 0);
    reset();
    return v;
  }
  // True when at least one row comes; further rows are not stepped.
  bool exists() {
    const bool found = next();
    reset();
    return found;
  }
  void reset() {
    // After reset and clear_bindings an unbound parameter is Null, so a value left out of the next
    // use never carries over from the previous one.
    sqlite3_reset(m_st);
    sqlite3_clear_bindings(m_st);
  }
  void bind(int i, sqlite3_value* v) { check(sqlite3_bind_value(m_st, i, v)); }
  void bind(int i, sqlite3_int64 v) { check(sqlite3_bind_int64(m_st, i, v)); }
  void bindNull(int i) { check(sqlite3_bind_null(m_st, i)); }
  void bind(int i, const QString& s) {
    const QByteArray t = s.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, since the UTF-8 array ends with this call.
    check(sqlite3_bind_text(m_st, i, t.constData(), int(t.size()), SQLITE_TRANSIENT));
  }
  // A key or a name as the import compares it: text without leading and trailing spaces,
  // a whole number for a column that holds numbers, anything else as it is.
  void bindTrimmed(int i, sqlite3_value* v, bool numericColumn) {
    // Numbers, Null and blobs are bound as they come; text is trimmed and, for a numeric column,
    // bound as an integer when it reads as one. Example: "  42 " becomes 42 in a numeric key
    // column and "42" in a text one, while "A1" stays text either way.
    if (sqlite3_value_type(v) != SQLITE_TEXT) return bind(i, v);
    const QString t = trimSpaces(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(v))));
    bool ok = false;
    const qlonglong n = numericColumn ? t.toLongLong(&ok) : 0;
    if (ok) return bind(i, sqlite3_int64(n));
    bind(i, t);
  }
  // A name as the import looks it up: ?i without its leading and trailing spaces, ?i+1 as
  // the source stores it, which is how an earlier import of the same file wrote it.
  void bindName(int i, sqlite3_value* v) {
    // Example: " Novák " binds ?i as "Novák" and ?i+1 as " Novák "; the queries order a match of
    // the trimmed name first.
    bindTrimmed(i, v, false);
    bind(i + 1, v);
  }

 private:
  // A failed bind, such as a parameter number out of range, raises the connection's error with
  // that code.
  void check(int rc) {
    if (rc != SQLITE_OK) m_conn.raiseSqlite(rc);
  }
  // The connection errors are raised through; it must outlive the statement.
  db::DbConnection& m_conn;
  sqlite3_stmt* m_st = nullptr;
};

struct ColumnInfo {
  QString name;
  // True when the declared type contains INT (INTEGER, BIGINT); it decides whether bindTrimmed
  // turns key text into a number.
  bool numeric = false;
};

QList<ColumnInfo> columnsOf(db::DbConnection& conn, const QString& table) {
  Stmt st(conn, QStringLiteral("PRAGMA table_info(") + db::QuoteIdentifier(table) + QLatin1Char(')'));
  QList<ColumnInfo> out;
  while (st.next()) {
    const QString type = columnText(st.get(), 2).toUpper();
    out << ColumnInfo{columnText(st.get(), 1), type.contains(QLatin1String("INT"))};
  }
  if (out.isEmpty())
    vb::raise(db::errDbNoTable, QString::fromLatin1(kSource),
              QStringLiteral("Tabulka %1 v datovém souboru chybí.").arg(table));
  return out;
}

// The first column whose name equals name, ignoring case; empty when there is none.
std::optional<ColumnInfo> findColumn(const QList<ColumnInfo>& cols, const QString& name) {
  for (const ColumnInfo& c : cols)
    if (c.name.compare(name, Qt::CaseInsensitive) == 0) return c;
  return std::nullopt;
}

// Each name is quoted as an identifier, and the names are joined by commas with no spaces.
QString quotedList(const QStringList& names) {
  QStringList q;
  for (const QString& n : names) q << db::QuoteIdentifier(n);
  return q.join(QLatin1Char(','));
}

// placeholders(3) gives "?,?,?"; 0 gives an empty text.
QString placeholders(int n) {
  QStringList q;
  for (int i = 0; i < n; ++i) q << QStringLiteral("?");
  return q.join(QLatin1Char(','));
}

// The next number of the series from the open data file, taken inside the caller's transaction; no
// number throws MissingSeries, which ends the whole run.
sqlite3_int64 takeNumber(db::DbConnection& target, const QString& key) {
  const std::optional<long> id = TakeSeriesNumber(target, key);
  if (!id) throw MissingSeries{key};
  return *id;
}

// ---- the run --------------------------------------------------------------------------

class Run {
 public:
  // t is the open data file that is written, s the source copy that is read; each progress
  // callback may be empty and is tested before it is called.
  Run(db::DbConnection& target, db::DbConnection& source, const ImportProgress& progress)
      : t(target), s(source), p(progress) {}

  void all(ImportResult& result) {
    // Kept so that the card step counts into the caller's result, which stays filled even when a
    // later card stops the run.
    m_result = &result;
    {
      Stmt count(s, QStringLiteral("SELECT count(*) FROM Zarizeni"));
      const sqlite3_int64 n = count.firstInt().value_or(0);
      // One unit per source card plus 12. setValue runs 1, then 2 to 10 over the code lists, 11
      // and 12 before organisations and sections, then once per card: 5 cards end at 17 of 17.
      if (p.setMaximum) p.setMaximum(int(n) + 12);
      setValue(1);
    }
    // Labels are taken by index: 0 to 8 follow the order of lists, 9 is organisations, 10
    // sections, 11 cards.
    const QStringList labels = ImportStepLabels();
    struct CodeList {
      const char* table;
      const char* key;
      QStringList others;
    };
    // Each entry gives the table, its key column and the other columns copied; the key alone
    // decides whether a row is new.
    const CodeList lists[] = {
        {"C_Iu", "Id", {"Org", "Nazev"}}, {"C_Kat", "Kateg", {"Nazev"}},   {"C_Org", "Org", {"Nazev"}},
        {"C_Prac", "Id", {"Jmeno"}},      {"C_Premist", "Kod", {"Nazev"}}, {"C_Servisy", "Kod", {"Nazev"}},
        {"C_Skupina", "Skupina", {}},     {"C_Trida", "Trida", {"Nazev"}}, {"C_ZemePuv", "Kod", {"Nazev"}},
    };
    for (int i = 0; i < 9; ++i) {
      setValue(m_value + 1);
      stepLabel(labels[i]);
      codeList(QString::fromLatin1(lists[i].table), QString::fromLatin1(lists[i].key), lists[i].others);
    }
    setValue(m_value + 1);
    stepLabel(labels[9]);
    organisations();
    setValue(m_value + 1);
    stepLabel(labels[10]);
    sections();
    // No progress step here: each card advances the value itself.
    stepLabel(labels[11]);
    cards();
  }

 private:
  void setValue(int v) {
    m_value = v;
    if (p.setValue) p.setValue(v);
  }
  void stepLabel(const QString& label) {
    if (p.step) p.step(label);
  }

  // Steps 1 to 9: a row whose trimmed key the open data file lacks is added; one statement
  // each, so that the test and the insert are one.
  void codeList(const QString& table, const QString& key, const QStringList& others) {
    // Whether the key counts as numeric comes from the open data file's column type; a key column
    // that file lacks counts as text. columnsOf raises when the table itself is absent.
    const std::optional<ColumnInfo> keyColumn = findColumn(columnsOf(t, table), key);
    const bool numeric = keyColumn && keyColumn->numeric;
    QStringList cols{key};
    cols << others;
    Stmt src(s, QStringLiteral("SELECT ") + quotedList(cols) + QStringLiteral(" FROM ") + db::QuoteIdentifier(table));
    QStringList params;
    for (int i = 0; i < cols.size(); ++i) params << QStringLiteral("?%1").arg(i + 1);
    // The NOT EXISTS test and the insert are one statement, with ?1 the trimmed key. A key
    // repeated in the source is added once, because its second row finds the first.
    Stmt ins(t, QStringLiteral("INSERT INTO %1(%2) SELECT %3 WHERE NOT EXISTS (SELECT 1 FROM %1 WHERE %4 = ?1)")
                    .arg(db::QuoteIdentifier(table), quotedList(cols), params.join(QLatin1Char(',')),
                         db::QuoteIdentifier(key)));
    while (src.next()) {
      sqlite3_value* k = sqlite3_column_value(src.get(), 0);
      if (sqlite3_value_type(k) == SQLITE_NULL) continue;  // no key, no row
      ins.bindTrimmed(1, k, numeric);
      // Only the key is trimmed; the other columns go in as the source holds them.
      for (int i = 1; i < cols.size(); ++i) ins.bind(i + 1, sqlite3_column_value(src.get(), i));
      ins.run();
    }
  }

  // Step 10: organisations by trimmed name (Null matching Null), or by the name as stored,
  // each with its contacts in one transaction.
  void organisations() {
    Stmt src(s, QStringLiteral("SELECT ID, Nazev, Adr1, Adr2, Adr3 FROM C_Organ"));
    Stmt contacts(s,
                  QStringLiteral("SELECT Jmeno, Kontakt, Poznamka FROM C_Kontakty WHERE ID_Organ = ? ORDER BY rowid"));
    Stmt find(t, QStringLiteral("SELECT ID FROM C_Organ WHERE Nazev IS ?1 OR Nazev IS ?2 ORDER BY Nazev IS ?1 DESC, "
                                "rowid LIMIT 1"));
    Stmt insert(t, QStringLiteral("INSERT INTO C_Organ(ID,Nazev,Adr1,Adr2,Adr3) VALUES (?,?,?,?,?)"));
    Stmt findContact(
        t, QStringLiteral("SELECT 1 FROM C_Kontakty WHERE ID_Organ = ?1 AND (Jmeno IS ?2 OR Jmeno IS ?3) LIMIT 1"));
    Stmt insertContact(t,
                       QStringLiteral("INSERT INTO C_Kontakty(ID,ID_Organ,Jmeno,Kontakt,Poznamka) VALUES (?,?,?,?,?)"));
    while (src.next()) {
      // A row without an ID cannot be mapped for the cards and is skipped.
      if (sqlite3_column_type(src.get(), 0) == SQLITE_NULL) continue;
      const sqlite3_int64 S = sqlite3_column_int64(src.get(), 0);
      // One transaction per organisation: its row, its contacts and the numbers taken from IdOrg
      // and IdKontaktu commit together, and an error leaves the guard to end it uncommitted.
      db::TransactionGuard tx(t);
      find.bindName(1, sqlite3_column_value(src.get(), 1));
      // F is the open data file's organisation of the same name: a trimmed match comes first, then
      // the earliest row. Through IS, a Null name matches a Null name.
      const std::optional<sqlite3_int64> F = find.firstInt();
      sqlite3_int64 id;
      if (!F) {
        id = takeNumber(t, QStringLiteral("IdOrg"));
        insert.bind(1, id);
        for (int c = 1; c <= 4; ++c) insert.bind(c + 1, sqlite3_column_value(src.get(), c));
        insert.run();
      } else {
        id = *F;
      }
      // The source's contacts of this organisation come in rowid order. For a new organisation
      // every contact is added; for an existing one only names it lacks, trimmed or as stored.
      contacts.bind(1, S);
      while (contacts.next()) {
        sqlite3_value* name = sqlite3_column_value(contacts.get(), 0);
        if (F) {
          findContact.bind(1, id);
          findContact.bindName(2, name);
          // Contacts added earlier in this loop are visible here, so a name repeated in the source
          // is added only once to an existing organisation.
          if (findContact.exists()) continue;
        }
        insertContact.bind(1, takeNumber(t, QStringLiteral("IdKontaktu")));
        insertContact.bind(2, id);
        for (int c = 0; c < 3; ++c) insertContact.bind(c + 3, sqlite3_column_value(contacts.get(), c));
        insertContact.run();
      }
      // The contacts statement stops at its last row and must be reset before the next
      // organisation binds it.
      contacts.reset();
      tx.commit();
      // Source ID to the open file's ID, new or matched; the card step rewrites Vyrobce and
      // Dodavatel through this map.
      m_orgs.insert(S, id);
    }
  }

  // Step 11: sections by trimmed name, or by the name as stored; a new one keeps its
  // identifier when it is free.
  void sections() {
    Stmt src(s, QStringLiteral("SELECT Id, Nazev FROM S_Sekce"));
    Stmt find(t, QStringLiteral(
                     "SELECT Id FROM S_Sekce WHERE Nazev IS ?1 OR Nazev IS ?2 ORDER BY Nazev IS ?1 DESC, Id LIMIT 1"));
    Stmt taken(t, QStringLiteral("SELECT 1 FROM S_Sekce WHERE Id = ?"));
    Stmt maxId(t, QStringLiteral("SELECT max(Id) FROM S_Sekce"));
    Stmt insert(t, QStringLiteral("INSERT INTO S_Sekce(Id,Nazev) VALUES (?,?)"));
    while (src.next()) {
      if (sqlite3_column_type(src.get(), 0) == SQLITE_NULL) continue;
      const sqlite3_int64 S = sqlite3_column_int64(src.get(), 0);
      db::TransactionGuard tx(t);
      find.bindName(1, sqlite3_column_value(src.get(), 1));
      std::optional<sqlite3_int64> id = find.firstInt();
      if (!id) {
        taken.bind(1, S);
        // Example: source Id 3 with Ids 1 to 5 already taken gives 6, while a free 3 is kept. The
        // test and the max run inside this section's transaction.
        id = taken.exists() ? maxId.firstInt().value_or(0) + 1 : S;
        insert.bind(1, *id);
        insert.bind(2, sqlite3_column_value(src.get(), 1));
        insert.run();
      }
      tx.commit();
      // Source Id to the open file's Id, used for the Sekce column of the cards.
      m_sections.insert(S, *id);
    }
  }

  // A table of a card's records, read in the order of the cards.
  struct Records {
    QString table;
    QString cardColumn;
    QStringList columns;
    QString series;  // the number series of a row's own identifier; empty for none
    // When set, only the first row of each card is written and the rest are read past, as for
    // Poznamky.
    bool firstOnly = false;
    // read yields the card column, then the columns, sorted by card and rowid from the source;
    // write inserts into the open data file.
    std::unique_ptr<Stmt> read;
    std::unique_ptr<Stmt> write;
    // True while read stands on a row; false once its last row has passed.
    bool hasRow = false;
  };

  void advance(Records& r) { r.hasRow = r.read->next(); }
  // Moves past the rows of cards before `card`; true when the current row is of `card`.
  bool at(Records& r, sqlite3_int64 card) {
    // Record rows are consumed in step with the cards, both in ascending order. Rows with a Null
    // card or a lower card number are stepped over and never written. Example: at card 7, rows of
    // cards 5 and 6 are passed, a row of 7 gives true, and a row of 8 stays for later.
    while (r.hasRow &&
           (sqlite3_column_type(r.read->get(), 0) == SQLITE_NULL || sqlite3_column_int64(r.read->get(), 0) < card))
      advance(r);
    return r.hasRow && sqlite3_column_int64(r.read->get(), 0) == card;
  }

  // Step 12: the device cards.
  void cards() {
    const QList<ColumnInfo> targetColumns = columnsOf(t, QStringLiteral("Zarizeni"));
    const QList<ColumnInfo> sourceColumns = columnsOf(s, QStringLiteral("Zarizeni"));
    // The columns both files have, by name; not the key, the check-out mark or the order flag.
    QStringList copied;
    // The open file's column order sets the insert's order; a column only the source has is
    // dropped.
    for (const ColumnInfo& c : targetColumns) {
      if (!findColumn(sourceColumns, c.name)) continue;
      const QString n = c.name.toLower();
      if (n == QLatin1String("id") || n == QLatin1String("zamek") || n == QLatin1String("jeobjednavka")) continue;
      copied << c.name;
    }
    // When the open file has JeObjednavka, each new card gets 0 there, not the source's value.
    const bool orderFlag = findColumn(targetColumns, QStringLiteral("JeObjednavka")).has_value();
    // Index within copied, ignoring case, or -1 when the column is not copied; -1 never equals a
    // loop index, so that column's special handling is off.
    const auto pos = [&](const char* name) -> int {
      for (int i = 0; i < copied.size(); ++i)
        if (copied[i].compare(QLatin1String(name), Qt::CaseInsensitive) == 0) return i;
      return -1;
    };
    // Positions within copied; cardKey adds 1 for the Id that leads each source row.
    const int keyPos[4] = {pos("Nazev"), pos("Typ"), pos("VC"), pos("InvCis")};
    const int pVyrobce = pos("Vyrobce"), pDodavatel = pos("Dodavatel"), pSekce = pos("Sekce");
    const int pServisOrg = pos("ServisOrg"), pServisKon = pos("ServisKon"), pUmisteni = pos("Umisteni");

    // The cards the open data file holds, by the four columns that identify a card. The
    // set is what each card's transaction reads from the data file: it is read again there
    // whenever another connection has committed a change since (a card another workstation
    // saved, new or edited), and it gains the cards this run writes.
    QSet<QString> present;
    sqlite3_int64 presentVersion = -1;
    // data_version changes when another connection commits to the file. This connection's own
    // commits leave it unchanged, hence present.insert after each commit.
    Stmt dataVersion(t, QStringLiteral("PRAGMA data_version"));
    Stmt allCards(t, QStringLiteral("SELECT Nazev, Typ, VC, InvCis FROM Zarizeni"));

    // Cards come in ascending Id, the same order in which the record tables are merged.
    Stmt src(s, QStringLiteral("SELECT Id,") + quotedList(copied) + QStringLiteral(" FROM Zarizeni ORDER BY Id"));
    Stmt insert(t, QStringLiteral("INSERT INTO Zarizeni(Id,%1%2) VALUES (?,%3%4)")
                       .arg(quotedList(copied), orderFlag ? QStringLiteral(",JeObjednavka") : QString(),
                            placeholders(int(copied.size())), orderFlag ? QStringLiteral(",0") : QString()));
    // These tests keep a reference only when the open data file already holds what it names.
    Stmt serviceOrg(t, QStringLiteral("SELECT 1 FROM C_SOrgan WHERE ID = ?"));
    Stmt serviceContact(t, QStringLiteral("SELECT 1 FROM C_SKontakty WHERE ID = ?"));
    Stmt department(t, QStringLiteral("SELECT 1 FROM C_SOddeleni WHERE Kod = ?"));

    std::vector<Records> records;
    // Dokumenty and Servisy get fresh Ids from their series; the other tables get no Id column
    // written.
    records.push_back({"Plany",
                       "Id_z",
                       {"Typ", "DOd", "Interval", "DPlan", "IntervalPH", "VytizeniPH", "HlasitPH", "Poznamka"},
                       {},
                       false,
                       {},
                       {},
                       false});
    records.push_back({"Prejali", "Id", {"Por", "Datum", "Jmeno", "Funkce"}, {}, false, {}, {}, false});
    records.push_back({"Prislus", "Id", {"Por", "Nazev", "VC", "PC", "Opravky", "Poznamka"}, {}, false, {}, {}, false});
    records.push_back({"Poznamky", "Id", {"Poznamka"}, {}, true, {}, {}, false});
    records.push_back(
        {"Dokumenty", "Id_z", {"Typ", "Nazev", "Umisteni", "Poznamka", "Soubor"}, "IdDokument", false, {}, {}, false});
    records.push_back({"Servisy",
                       "Id_z",
                       {"Typ", "Datum", "Provedl", "Protokol", "Umisteni", "Poznamka", "Cena", "Doklad", "Soubor"},
                       "IdServis",
                       false,
                       {},
                       {},
                       false});
    for (Records& r : records) {
      r.read = std::make_unique<Stmt>(
          s, QStringLiteral("SELECT %1,%2 FROM %3 ORDER BY %1, rowid")
                 .arg(db::QuoteIdentifier(r.cardColumn), quotedList(r.columns), db::QuoteIdentifier(r.table)));
      // Parameters of write: the table's own Id first when it has a series, then the card, then
      // the columns in read order, matching how the card loop binds them.
      const bool ownId = !r.series.isEmpty();
      QStringList cols;
      if (ownId) cols << QStringLiteral("Id");
      cols << r.cardColumn << r.columns;
      r.write = std::make_unique<Stmt>(
          t, QStringLiteral("INSERT INTO %1(%2) VALUES (%3)")
                 .arg(db::QuoteIdentifier(r.table), quotedList(cols), placeholders(int(cols.size()))));
      // Each reader is placed on its first row before the cards are walked.
      advance(r);
    }

    while (src.next()) {
      // The progress moves for every source card, a skipped one included.
      setValue(m_value + 1);
      reachStage("import-card");
      sqlite3_stmt* row = src.get();
      db::TransactionGuard tx(t);
      // Read inside the card's transaction, so the set is compared with what this transaction
      // sees.
      const sqlite3_int64 version = dataVersion.firstInt().value_or(0);
      if (version != presentVersion) {
        present.clear();
        while (allCards.next()) present.insert(cardKey(allCards.get(), {0, 1, 2, 3}, 0));
        allCards.reset();
        presentVersion = version;
      }
      // Column 0 of the source row is Id, so the key positions are offset by 1.
      const QString key = cardKey(row, {keyPos[0], keyPos[1], keyPos[2], keyPos[3]}, 1);
      // The record rows of a skipped card stay unread here; at passes over them when the next card
      // is written.
      if (present.contains(key)) continue;  // nothing written: the guard ends the transaction
      const sqlite3_int64 oldId = sqlite3_column_int64(row, 0);
      bool cleared = false;

      // Every written card gets a new Id from IdZarizeni; the source Id serves only to find its
      // record rows.
      const sqlite3_int64 newId = takeNumber(t, QStringLiteral("IdZarizeni"));
      insert.bind(1, newId);
      for (int i = 0; i < copied.size(); ++i) {
        const int param = i + 2;
        sqlite3_value* v = sqlite3_column_value(row, i + 1);
        const bool isNull = sqlite3_value_type(v) == SQLITE_NULL;
        // Manufacturer and supplier hold source organisation IDs, rewritten through m_orgs. An ID
        // the organisation step did not map becomes Null and marks the card as cleared.
        if (!isNull && (i == pVyrobce || i == pDodavatel)) {
          const auto it = m_orgs.constFind(sqlite3_value_int64(v));
          if (it != m_orgs.constEnd()) {
            insert.bind(param, *it);
          } else {
            insert.bindNull(param);  // an organisation the source itself does not hold
            cleared = true;
          }
        } else if (!isNull && i == pSekce) {
          const auto it = m_sections.constFind(sqlite3_value_int64(v));
          if (it != m_sections.constEnd())
            insert.bind(param, *it);
          else
            insert.bind(param, v);
        } else if (!isNull && (i == pServisOrg || i == pServisKon || i == pUmisteni) &&
                   !(sqlite3_value_type(v) == SQLITE_TEXT && sqlite3_value_bytes(v) == 0)) {
          // Service organisations, their contacts and departments do not travel with an
          // import: a reference stays only when the open data file knows it.
          Stmt& known = i == pServisOrg ? serviceOrg : i == pServisKon ? serviceContact : department;
          // The value is looked up as stored, not trimmed; empty text never reaches this test and
          // is copied as it is by the last branch.
          known.bind(1, v);
          if (known.exists()) {
            insert.bind(param, v);
          } else {
            insert.bindNull(param);
            cleared = true;
          }
        } else {
          insert.bind(param, v);
        }
      }
      insert.run();
      // Each record table's rows of oldId are written under newId, in source rowid order.
      for (Records& r : records) {
        bool written = false;
        while (at(r, oldId)) {
          if (!(r.firstOnly && written)) {
            int param = 1;
            // Example: Servisy takes its own Id from IdServis. A series that gives no number
            // throws, and the card stays uncommitted.
            if (!r.series.isEmpty()) r.write->bind(param++, takeNumber(t, r.series));
            r.write->bind(param++, newId);
            for (int c = 0; c < r.columns.size(); ++c)
              r.write->bind(param++, sqlite3_column_value(r.read->get(), c + 1));
            r.write->run();
            written = true;
          }
          advance(r);
        }
      }
      // Stage point after all of a card's writes and before its commit.
      reachStage("import-card-written");
      tx.commit();
      // Added after the commit because data_version will not show this connection's own write; a
      // later source card with the same four values is then skipped.
      present.insert(key);
      ++m_result->cards;
      // A card counts as cleared once, however many references it lost.
      if (cleared) ++m_result->clearedCards;
    }
  }

  // The four identifying values of a card as one text, Null apart from any text; a position
  // below 0 (a column the file lacks) counts as Null.
  static QString cardKey(sqlite3_stmt* st, std::initializer_list<int> positions, int offset) {
    // Each value is tagged N for Null or T followed by its text, and closed by a separator, so a
    // Null and an empty text give different keys. Numbers compare through their text form, so 12
    // and "12" match.
    QString key;
    for (int p : positions) {
      if (p < 0 || sqlite3_column_type(st, p + offset) == SQLITE_NULL) {
        key += QStringLiteral("\x01N");
      } else {
        key += QStringLiteral("\x01T");
        key += columnText(st, p + offset);
      }
      key += QLatin1Char('\x02');
    }
    return key;
  }

  db::DbConnection& t;
  db::DbConnection& s;
  const ImportProgress& p;
  // Set by all(); cards and clearedCards grow in it as each card commits.
  ImportResult* m_result = nullptr;
  // The last progress value set; each step advances from it.
  int m_value = 0;
  QHash<sqlite3_int64, sqlite3_int64> m_orgs;      // source organisation -> open data file's
  QHash<sqlite3_int64, sqlite3_int64> m_sections;  // source section -> open data file's
};

QString sqliteText(int rc) {
  // The mask reduces an extended code to its primary one, so e.g. SQLITE_CANTOPEN_ISDIR gets the
  // cannot-open text; other codes use SQLite's own English text.
  switch (rc & 0xff) {
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
      return QStringLiteral("Soubor je poškozen nebo není datovým souborem programu iZorv.");
    case SQLITE_CANTOPEN:
      return QStringLiteral("Soubor nelze otevřít.");
    case SQLITE_FULL:
      return QStringLiteral("Na disku není dost místa.");
    default:
      return QString::fromUtf8(sqlite3_errstr(rc));
  }
}

}  // namespace

QStringList ImportStepLabels() {
  return {QStringLiteral("Inventární úseky"),
          QStringLiteral("Kategorie"),
          QStringLiteral("Střediska"),
          QStringLiteral("Pracovníci"),
          QStringLiteral("Přemístitelnost"),
          QStringLiteral("Typy servisu"),
          QStringLiteral("Skupiny"),
          QStringLiteral("Třídy"),
          QStringLiteral("Země původu"),
          QStringLiteral("Organizace a kontakty"),
          QStringLiteral("Sekce"),
          QStringLiteral("Evidenční karty zařízení")};
}

// Errors do not propagate: MissingSeries fills missingSeries, while a vb::RuntimeError or another
// std::exception is logged and fills error. Everything committed before the stop stays, and result
// already counts those cards.
ImportResult RunImport(db::DbConnection& target, db::DbConnection& source, const ImportProgress& progress) {
  ImportResult result;
  try {
    Run(target, source, progress).all(result);
  } catch (const MissingSeries& m) {
    result.missingSeries = m.key;
  } catch (const vb::RuntimeError& e) {
    qCWarning(lcDataFiles) << "import stopped:" << vb::describe(e);
    result.error = e.description();
  } catch (const std::exception& e) {
    qCWarning(lcDataFiles) << "import stopped:" << vb::describe(e);
    result.error = QString::fromLocal8Bit(e.what());
  }
  return result;
}

// The source goes through SQLite's online backup into the copy, which is then quick-checked; any
// failure raises with the file's name and a Czech reason.
void CopyImportSource(const QString& file, const QString& copy) {
  const auto fail = [&](int rc) {
    vb::raise(db::DbConnection::errorNumberFor(rc), QString::fromLatin1(kSource),
              QStringLiteral("Soubor %1 nelze načíst. ").arg(QDir::toNativeSeparators(file)) + sqliteText(rc));
  };
  sqlite3* src = nullptr;
  sqlite3* dst = nullptr;
  // Both handles are closed on every exit, a raise from fail included; a handle never opened is
  // still null, which sqlite3_close_v2 accepts.
  struct Close {
    sqlite3*& a;
    sqlite3*& b;
    ~Close() {
      sqlite3_close_v2(a);
      sqlite3_close_v2(b);
    }
  } closer{src, dst};
  int rc = sqlite3_open_v2(QFile::encodeName(file).constData(), &src, SQLITE_OPEN_READONLY, nullptr);
  if (rc != SQLITE_OK) fail(rc);
  sqlite3_busy_timeout(src, kBusyTimeoutMs);
  rc = sqlite3_open_v2(QFile::encodeName(copy).constData(), &dst,
                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW, nullptr);
  if (rc != SQLITE_OK) fail(rc);
  // The copy is a scratch file, so it keeps no journal and is not synced.
  sqlite3_exec(dst, "PRAGMA journal_mode=OFF", nullptr, nullptr, nullptr);
  sqlite3_exec(dst, "PRAGMA synchronous=OFF", nullptr, nullptr, nullptr);
  sqlite3_backup* b = sqlite3_backup_init(dst, "main", src, "main");
  if (!b) fail(sqlite3_extended_errcode(dst));
  QElapsedTimer waited;
  waited.start();
  // All pages go in one step, retried every 10 ms on busy or locked until 2 × 5000 ms have passed;
  // rc keeps the last result.
  for (;;) {
    rc = sqlite3_backup_step(b, -1);
    if ((rc != SQLITE_BUSY && rc != SQLITE_LOCKED) || waited.elapsed() > 2 * kBusyTimeoutMs) break;
    ::usleep(10000);
  }
  // finish always runs so the backup object is freed. The step's error is preferred, and finish's
  // is used when the step returned OK without completing.
  const int finish = sqlite3_backup_finish(b);
  if (rc != SQLITE_DONE) fail(rc == SQLITE_OK ? finish : rc);
  if (finish != SQLITE_OK) fail(finish);
  sqlite3_stmt* st = nullptr;
  rc = sqlite3_prepare_v2(dst, "PRAGMA quick_check", -1, &st, nullptr);
  if (rc == SQLITE_OK) rc = sqlite3_step(st);
  // The copy is sound only when the first row reads exactly ok; a failed prepare or step, or any
  // other text, is reported as corruption.
  const bool sound = rc == SQLITE_ROW && qstrcmp(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "ok") == 0;
  sqlite3_finalize(st);
  if (!sound) fail(SQLITE_CORRUPT);
}

std::unique_ptr<RunFile> MakeImportCopy(const QString& file) {
  const QString folder = GetTempDir();
  const QString prefix = QStringLiteral("TmpImport.mdb.");
  // Copies left by earlier runs in the temp folder are removed first; the RunFile naming the new
  // copy is handed to the caller.
  RemoveLeftovers(folder, {prefix});
  auto copy = std::make_unique<RunFile>(folder, prefix, kSource);
  CopyImportSource(file, copy->path());
  return copy;
}

// Czech plural forms: 1 takes karta, 2 to 4 take karty, and any other count, 0 and 5 included,
// takes karet, e.g. "Bylo importováno 5 karet zařízení."
QString ImportedCardsMessage(int cards) {
  if (cards == 1) return QStringLiteral("Byla importována 1 karta zařízení.");
  if (cards >= 2 && cards <= 4) return QStringLiteral("Byly importovány %1 karty zařízení.").arg(cards);
  return QStringLiteral("Bylo importováno %1 karet zařízení.").arg(cards);
}

QString NoCardMessage() {
  return QStringLiteral("V importovaném souboru nebyla nalezena žádná (nová) karta zařízení pro import.");
}

}  // namespace izorv::datafiles
