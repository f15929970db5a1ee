/*
 * Builds the data file's schema as in-memory descriptors and turns them into SQL. Small builder
 * functions make column and table definitions. The table and index lists are built once, on first
 * use, and kept in function-local statics. The DDL functions walk these lists to produce CREATE
 * TABLE and CREATE INDEX statements in a fixed creation order. Each ColumnDef renders its own part
 * of a statement, so the rules that table() applies to key columns (NOT NULL, NOCASE, the sole-key
 * flag) reach the SQL through definitionSql and declaredType. The file also holds the seed
 * statements for number series, operation types and the version row, and the captions and checks
 * of the code vocabularies.
 */
#include "app/core/Schema.h"

#include <QHash>

namespace izorv::schema {

namespace {

using db::JetType;

// Bit flags combined with |, as in NotNull | NoCase; col() reads each bit into its own bool.
enum Flag : unsigned { None = 0, NotNull = 1, NoCase = 2, RowId = 4 };

// Keeps the size only for Text and stores 0 for every other type, so width() and the CHECK clause
// apply to Text alone: text("Nazev", 40) keeps 40, while memo("Poznamka") and int32("Id") keep 0.
ColumnDef col(const char* name, JetType type, int size = 0, unsigned flags = None) {
  ColumnDef c;
  c.name = QString::fromLatin1(name);
  c.type = db::JetColumnType{type, type == JetType::Text ? size : 0};
  c.notNull = flags & NotNull;
  c.noCase = flags & NoCase;
  c.rowId = flags & RowId;
  return c;
}
// Shorthands in the words of the table definitions.
ColumnDef text(const char* n, int w, unsigned f = None) { return col(n, JetType::Text, w, f); }
ColumnDef memo(const char* n) { return col(n, JetType::Memo); }
ColumnDef int32(const char* n, unsigned f = None) { return col(n, JetType::Long, 0, f); }
ColumnDef int16(const char* n, unsigned f = None) { return col(n, JetType::Short, 0, f); }
ColumnDef byte(const char* n, unsigned f = None) { return col(n, JetType::Byte, 0, f); }
ColumnDef bit(const char* n) { return col(n, JetType::Bit); }
ColumnDef money(const char* n) { return col(n, JetType::Currency); }
ColumnDef dbl(const char* n) { return col(n, JetType::Double); }
ColumnDef sgl(const char* n) { return col(n, JetType::Single); }
ColumnDef date(const char* n) { return col(n, JetType::DateTime); }

// Without keyName and key the table gets no primary key constraint (S_Verze, S_Lock, DOrerozData).
// definedAs falls back to the name, so only S_Id and S_Sirky are created under a different
// spelling.
TableDef table(const char* name, QList<ColumnDef> columns, const char* keyName = nullptr, QStringList key = {},
               const char* definedAs = nullptr) {
  TableDef t;
  t.name = QString::fromLatin1(name);
  t.definedAs = QString::fromLatin1(definedAs ? definedAs : name);
  t.columns = std::move(columns);
  if (keyName) t.keyName = QString::fromLatin1(keyName);
  t.key = std::move(key);
  // Key columns accept no Null, and key texts compare without regard to case.
  for (ColumnDef& c : t.columns) {
    // Key columns are found without regard to case. Example: Pristupy declares Klic and Uzivatel
    // without NotNull; both become NOT NULL and NOCASE here, and soleKey stays false because the
    // key has two columns.
    if (t.key.contains(c.name, Qt::CaseInsensitive)) {
      c.notNull = true;
      // soleKey drives declaredType's INT rule. For C_Technici.Id, which is also flagged RowId, it
      // has no effect, because declaredType tests rowId first.
      c.soleKey = t.key.size() == 1;
      if (c.isText()) c.noCase = true;
    }
  }
  return t;
}

// Declares the application tables in table-list order, which TableList and applicationTables pass
// on. creationOrder fixes a separate order for executing the DDL.
QList<TableDef> buildApplicationTables() {
  QList<TableDef> t;
  t << table("C_Kat", {text("Kateg", 10, NotNull), text("Nazev", 40)}, "C_Kat_PK", {"Kateg"});
  t << table("C_SOrgan",
             {int32("ID", NotNull), text("Nazev", 50), text("Adr1", 50), text("Adr2", 50), text("Adr3", 50),
              text("KodSap", 5)},
             "C_SOrgan_PK", {"ID"});
  t << table("C_SOddeleni", {text("Kod", 2, NotNull), text("Nazev", 50)}, "C_SOddeleni_PK", {"Kod"});
  t << table("C_SKontakty",
             {int32("ID", NotNull), int32("ID_SOrgan"), text("Jmeno", 50), text("Kontakt", 50), text("Poznamka", 50)},
             "C_SKontakty_PK", {"ID"});
  t << table("C_Organ", {int32("ID", NotNull), text("Nazev", 50), text("Adr1", 50), text("Adr2", 50), text("Adr3", 50)},
             "C_Organ_PK", {"ID"});
  t << table("C_Kontakty",
             {int32("ID", NotNull), int32("ID_Organ"), text("Jmeno", 50), text("Kontakt", 50), text("Poznamka", 50)},
             "C_Kontakty_PK", {"ID"});
  t << table("C_Premist", {int16("Kod", NotNull), text("Nazev", 40)}, "C_Premist_PK", {"Kod"});
  t << table("C_ZemePuv", {int16("Kod", NotNull), text("Nazev", 40)}, "C_ZemePuv_PK", {"Kod"});
  t << table("C_Zarizeni",
             {int32("Id", NotNull), text("Nazev", 60), text("Typ", 60), text("Skupina", 4, NoCase),
              text("CProduktu", 4), int16("JmNapeti"), int16("JmVykon"), text("Trida", 5, NotNull | NoCase)},
             "C_Zarizeni_PK", {"Id"});
  t << table("C_Trida",
             {text("Trida", 5, NotNull), text("Nazev", 40), text("OdpOchrVodice", 10), text("PrechOdpor", 10),
              text("IzolOdpor", 10), text("UPpristup", 10), text("UPpriloz", 10), text("UPdozeme", 10)},
             "C_Trida_PK", {"Trida"});
  t << table("C_Skupina", {text("Skupina", 15, NotNull)}, "C_Skupina_PK", {"Skupina"});
  t << table("C_Servisy", {text("Kod", 2, NotNull), text("Nazev", 20)}, "C_Iu_PK", {"Kod"});
  // No natural key (rows may repeat); the row number keeps rows apart for the grid.
  t << table("C_Technici", {text("Technik", 30), text("RevTechnik", 30), text("Pristroj", 100), int32("Id", RowId)},
             "C_Technici_PK", {"Id"});
  t << table("Dokumenty",
             {int32("Id", NotNull), int32("Id_z"), text("Typ", 1, NoCase), text("Nazev", 50), text("Umisteni", 20),
              text("Poznamka", 80), text("Soubor", 100)},
             "Dokumenty_PK", {"Id"});
  t << table("Prejali",
             {int32("Id", NotNull), int16("Por", NotNull), date("Datum"), text("Jmeno", 30), text("Funkce", 30)},
             "Prejali_PK", {"Id", "Por"});
  t << table("Prislus",
             {int32("Id", NotNull), int16("Por", NotNull), text("Nazev", 60), text("VC", 30), money("PC"),
              money("Opravky"), text("Poznamka", 80)},
             "Prislus_PK", {"Id", "Por"});
  // Cislo_obj receives Objednavky.Cislo and is as wide, so that a maintenance record of
  // an order with a long number saves.
  t << table("Servisy",
             {int32("Id", NotNull), int32("Id_z"), text("Typ", 3, NoCase), date("Datum"), text("Provedl", 50),
              text("Protokol", 20), text("Umisteni", 20), text("Poznamka", 255), money("Cena"), text("Doklad", 50),
              text("Soubor", 100), int32("Id_obj"), text("Cislo_obj", 40)},
             "Servisy_PK", {"Id"});
  t << table(
      "Zarizeni",
      {int32("Id", NotNull), text("Nazev", 60), text("VC", 30), text("Kateg", 10, NoCase), int32("Vyrobce"),
       int32("Dodavatel"), int32("ServisOrg"), int32("ServisKon"), date("DPorizeni"), date("DZarazeni"),
       text("InvCis", 20), text("Umisteni", 3, NoCase), date("DUdrzby"), text("TypUdrzby", 3, NoCase),
       date("DKontrolyH"), date("DVyrazeni"), text("Poznamka", 240), text("UcDoklad", 10), text("Ucet", 7),
       text("JKV", 12), money("PC"), money("Opravky"), text("Odpis", 5), text("RokVyroby", 4), int32("Zeme"),
       int16("Premist"), text("Typ", 60), text("HS", 20), dbl("Zaruka"), text("EvZapis", 10), text("Faktura", 60),
       money("CenaCelkem"), money("CenaMontaz"), money("CenaZv"), text("Vyjadreni", 240), date("DPrevzeti"),
       text("Prevzal", 30), text("PrevFunkce", 30), text("Skupina", 4, NoCase), text("Trida", 5, NoCase),
       text("Pozadavky", 8), date("Dexspir"), int32("Sekce", NotNull), text("DUdaje", 240), date("DZprovozneni"),
       text("Soubor", 100), byte("JeObjednavka"), text("Zamek", 30, NoCase), int16("JmNapeti"), int16("JmVykon"),
       // Columns of the older device layout, read by the reports, the cost exports
       // and the import.
       text("Iu", 20, NoCase), int32("OdpOs"), text("Org", 20, NoCase), text("SkupOrg", 20, NoCase),
       text("Uzivatel", 100), int16("IntUdrzby")},
      "Zarizeni_PK", {"Id"});
  t << table("Poznamky", {int32("Id", NotNull), memo("Poznamka")}, "Poznamky_PK", {"Id"});
  t << table("Plany",
             {int32("Id_z", NotNull), text("Typ", 3), date("DOd"), int16("Interval"), date("DPlan"),
              int16("IntervalPH"), int16("VytizeniPH"), int16("HlasitPH"), text("Poznamka", 80)},
             "Plany_PK", {"Id_z", "Typ"});
  t << table("Pristupy", {text("Klic", 10), text("Uzivatel", 30), byte("Pristup")}, "Pristupy_PK",
             {"Klic", "Uzivatel"});
  t << table("Uzivatele", {text("Uzivatel", 30), text("Jmeno", 50), int32("PocLog"), date("LastLog")}, "Uzivatele_PK",
             {"Uzivatel"});
  t << table("Objednavky",
             {int32("Id", NotNull), text("Cislo", 40), date("DVystaveni"), text("Stav", 1, NoCase), date("DVyrizeni"),
              int32("Id_Org"), text("Nazev_org", 50), text("Soubor", 100), text("Poznamka", 80)},
             "Objednavky_PK", {"Id"});
  t << table("ObjZarizeni",
             {int32("Id_obj", NotNull), text("Typ", 3), int32("Id_z"), int32("Id_servisu"), text("Stav", 1, NoCase),
              date("DVyrizeni")},
             "ObjZarizeni_PK", {"Id_obj", "Id_z", "Typ"});
  t << table("NahrDily",
             {int32("Id", NotNull), int32("Id_z"), int32("Id_Servisu"), text("Cislo", 20), text("Nazev", 50),
              text("Mnozstvi", 10)},
             "NahrDily_PK", {"Id"});
  // Looked up as "S_Id" but created by "CREATE TABLE S_ID"; findTable matches either spelling.
  t << table("S_Id", {text("Kod", 10, NotNull), int32("Hodnota")}, "S_Id_PK", {"Kod"}, "S_ID");
  t << table("S_Verze", {text("Verze", 15, NotNull)});
  t << table("S_Lock", {text("Funkce", 15, NoCase), int32("Id"), text("Uzivatel", 30, NoCase)});
  t << table("S_Prihlaseni", {text("Uzivatel", 30), date("DCas")}, "S_Prihlaseni_PK", {"Uzivatel"});
  t << table("S_Sekce", {int32("Id", NotNull), text("Nazev", 30)}, "S_Sekce_PK", {"Id"});
  t << table("S_Sirky", {text("Uzivatel", 30), text("GridId", 15), byte("Sloupec"), int32("Sirka")}, "S_sirky_PK",
             {"Uzivatel", "GridId", "Sloupec"}, "S_sirky");
  t << table("Revize", {int32("Id", NotNull),      int32("Id_Z", NotNull),  date("DRevize"),        date("DPRevize"),
                        text("ZodpPracovnik", 30), text("Sestra", 30),      text("Vypracoval", 30), text("Revizak", 30),
                        text("Oov", 10),           text("Popa", 10),        text("Io", 10),         text("Psc", 10),
                        text("Plc", 10),           text("Pristroj", 100),   text("Kontrola", 50),   bit("Provoz"),
                        text("Zavada", 255),       text("Odstraneni", 100), text("Odstranil", 100), date("DOdstraneni"),
                        text("Zamek", 30, NoCase), text("Stav", 1, NoCase), text("Dz", 10)},
             "Revize_PK", {"Id"});
  t << table("DOrerozData", {memo("Data")});
  return t;
}

// These tables are in neither TableList nor creationOrder. They reach SQL only through
// supplementaryCreateStatements and createTableSql by name.
QList<TableDef> buildSupplementaryTables() {
  QList<TableDef> t;
  t << table("C_Iu", {int32("Id", NotNull), text("Org", 20, NoCase), text("Nazev", 50)}, "C_Iu_PK", {"Id"});
  t << table("C_Org", {text("Org", 20, NotNull), text("Nazev", 50)}, "C_Org_PK", {"Org"});
  t << table("C_Prac", {int32("Id", NotNull), text("Jmeno", 50)}, "C_Prac_PK", {"Id"});
  t << table("S_FlgEdit",
             {text("EditID", 30, NotNull), text("Sloupec", 5, NotNull), text("Polozka", 100), int16("Ftyp"),
              text("zahlavi", 50), text("Format", 50), text("Predef", 50), bit("EmptyEnable"), bit("EmptyInput"),
              bit("DispEmpty"), int16("Alignment")},
             "S_FlgEdit_PK", {"EditID", "Sloupec"});
  // The order texts: one row, made by the window that edits it; its row number keeps the
  // row apart for the window's batch update.
  t << table("ObjDefinice", {int32("Id", RowId), text("Uzivatel", 30),   text("Ico", 15),      text("Nazev", 50),
                             text("Adr1", 50),   text("Adr2", 50),       text("Adr3", 50),     text("PrefixObj", 15),
                             int32("CisloObj"),  text("PostfixObj", 15), text("Vyrizuje", 30), text("Tel", 30),
                             text("Fax", 30),    text("Email", 30),      memo("ObjHlava"),     sgl("WidHlava"),
                             memo("ObjPata"),    sgl("WidPata"),         int16("IntEditor"),   text("DefFont", 50)},
             "ObjDefinice_PK", {"Id"});
  return t;
}

// Joins names with a bare comma, as in "PRIMARY KEY (Id,Por)" for Prejali.
QString joined(const QStringList& names) { return names.join(QLatin1Char(',')); }

}  // namespace

// ---- ColumnDef ----

QString ColumnDef::declaredType() const {
  // The rowId test comes first, so a row-number column stays plain INTEGER even though table()
  // also marked it as a sole key.
  if (rowId) return QStringLiteral("INTEGER");
  // A single whole-number key must not become the row id (see the header): INT has the
  // same integer affinity and reads back as the same column type.
  if (soleKey && type.type == db::JetType::Long) return QStringLiteral("INT");
  return db::declaredTypeName(type);
}

QString ColumnDef::definitionSql() const {
  QString s = name + QLatin1Char(' ') + declaredType();
  // Returning here also drops the NOT NULL that table() set on C_Technici.Id, so an insert without
  // an Id lets SQLite number the row.
  if (rowId) return s;  // made the row id by the table's key
  if (notNull) s += QStringLiteral(" NOT NULL");
  if (noCase) s += QStringLiteral(" COLLATE NOCASE");
  if (width() > 0) s += QStringLiteral(" CHECK (length(%1) <= %2)").arg(name).arg(width());
  return s;
}

// ---- TableDef ----

int TableDef::columnIndex(const QString& columnName) const {
  // Linear scan in which the first name matching without regard to case wins.
  for (int i = 0; i < columns.size(); ++i)
    if (columns[i].name.compare(columnName, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

// The pointer points into columns. It stays valid only while this TableDef lives and its column
// list is unchanged; for the static lists that means the whole run.
const ColumnDef* TableDef::column(const QString& columnName) const {
  const int i = columnIndex(columnName);
  return i < 0 ? nullptr : &columns[i];
}

// Compares like columnIndex, so "id" and "ID" both count as a key column of Prejali.
bool TableDef::isKeyColumn(const QString& columnName) const { return key.contains(columnName, Qt::CaseInsensitive); }

// ---- lists ----

QStringList TableList() {
  // Built anew from applicationTables on each call, so callers may change the returned list.
  QStringList names;
  for (const TableDef& t : applicationTables()) names << t.name;
  return names;
}

const QList<TableDef>& applicationTables() {
  // Built on the first call and kept for the run; C++ initializes a function-local static once,
  // even when first calls arrive concurrently.
  static const QList<TableDef> tables = buildApplicationTables();
  return tables;
}

const QList<TableDef>& supplementaryTables() {
  static const QList<TableDef> tables = buildSupplementaryTables();
  return tables;
}

// Searches the application tables first, then the supplementary ones, comparing against name (not
// definedAs) without regard to case. The first match is returned.
const TableDef* findTable(const QString& name) {
  for (const auto* list : {&applicationTables(), &supplementaryTables()})
    for (const TableDef& t : *list)
      if (t.name.compare(name, Qt::CaseInsensitive) == 0) return &t;
  return nullptr;
}

const QList<IndexDef>& indexes() {
  // createStatements emits an entry only when a "+" step of creationOrder names it with exactly
  // the same spelling.
  static const QList<IndexDef> list = {
      {QStringLiteral("Servisy_A"), QStringLiteral("Servisy"), {QStringLiteral("Id_z")}},
      {QStringLiteral("Zarizeni1"), QStringLiteral("Zarizeni"), {QStringLiteral("Sekce")}},
      {QStringLiteral("S_Lock1"), QStringLiteral("S_Lock"), {QStringLiteral("Funkce")}},
      // The order states of a device's maintenance are found through its order items.
      {QStringLiteral("ObjZarizeni_Id_z"), QStringLiteral("ObjZarizeni"), {QStringLiteral("Id_z")}},
  };
  return list;
}

const QList<CreationStep>& creationOrder() {
  // The lambda runs once. A leading "+" marks an index step and is stripped, so "+Servisy_A"
  // becomes an Index step named Servisy_A. Each index step comes after the table it is built on.
  static const QList<CreationStep> steps = [] {
    const char* order[] = {"C_SOrgan",   "C_SOddeleni", "C_SKontakty",       "C_Organ",   "C_Kontakty",   "C_Kat",
                           "C_Trida",    "C_Skupina",   "C_Premist",         "C_ZemePuv", "C_Servisy",    "C_Zarizeni",
                           "C_Technici", "Dokumenty",   "Prejali",           "Prislus",   "S_Id",         "Servisy",
                           "+Servisy_A", "Zarizeni",    "+Zarizeni1",        "Poznamky",  "Plany",        "S_Verze",
                           "S_Lock",     "+S_Lock1",    "Pristupy",          "Uzivatele", "S_Prihlaseni", "S_Sekce",
                           "Objednavky", "ObjZarizeni", "+ObjZarizeni_Id_z", "S_Sirky",   "NahrDily",     "Revize",
                           "DOrerozData"};
    QList<CreationStep> s;
    for (const char* n : order) {
      if (n[0] == '+')
        s.append({CreationStep::Index, QString::fromLatin1(n + 1)});
      else
        s.append({CreationStep::Table, QString::fromLatin1(n)});
    }
    return s;
  }();
  return steps;
}

// ---- DDL ----

QString createTableSql(const TableDef& t) {
  QStringList parts;
  for (const ColumnDef& c : t.columns) parts << c.definitionSql();
  // Only tables with a key get the constraint; for Prejali this gives "CONSTRAINT Prejali_PK
  // PRIMARY KEY (Id,Por)".
  if (t.hasKey()) parts << QStringLiteral("CONSTRAINT %1 PRIMARY KEY (%2)").arg(t.keyName, joined(t.key));
  // Uses definedAs, so S_Id comes out as "CREATE TABLE S_ID ( ...)".
  return QStringLiteral("CREATE TABLE %1 ( %2)").arg(t.definedAs, parts.join(QStringLiteral(", ")));
}

QString createTableSql(const QString& tableName) {
  const TableDef* t = findTable(tableName);
  // An unknown name gives an empty string instead of a statement.
  return t ? createTableSql(*t) : QString();
}

QString createIndexSql(const IndexDef& i) {
  return QStringLiteral("CREATE INDEX %1 ON %2(%3)").arg(i.name, i.table, joined(i.columns));
}

QStringList createStatements() {
  QStringList sql;
  // A table step is resolved through findTable. An index step is resolved by an exact-name search
  // of indexes(), so an index step without a matching entry adds nothing.
  for (const CreationStep& step : creationOrder()) {
    if (step.kind == CreationStep::Table) {
      sql << createTableSql(step.name);
    } else {
      for (const IndexDef& i : indexes())
        if (i.name == step.name) sql << createIndexSql(i);
    }
  }
  return sql;
}

QStringList supplementaryCreateStatements() {
  QStringList sql;
  // Follows supplementaryTables order; no index is made for these tables.
  for (const TableDef& t : supplementaryTables()) sql << createTableSql(t);
  return sql;
}

// ---- rows every data file needs ----

QStringList conversionSeriesKeys() {
  using namespace izorv::vocab;
  // Gives the series keys in the order the conversion adds them; IdObj is not among them.
  return {IdDokument, IdKontaktu, IdOrg,      IdSKontakt, IdSOrg,  IdServis,
          IdZarizeni, IdPrihody,  IdNahrDily, IdC_Zariz,  IdRevize};
}

const QList<CodeCaption>& defaultServiceTypes() {
  // The captions are views of UTF-16 string literals, which exist for the whole run, so the views
  // held in this static list stay valid.
  static const QList<CodeCaption> list = {
      {QLatin1String("S"), u"Prohlídka"},     {QLatin1String("O"), u"Oprava"},    {QLatin1String("R"), u"Revize"},
      {QLatin1String("T"), u"Tech.kontrola"}, {QLatin1String("K"), u"Kalibrace"}, {QLatin1String("M"), u"Měření"},
      {QLatin1String("I"), u"Instruktáž"},
  };
  return list;
}

QString seriesSeedSql(const QString& key) {
  // The key goes inside single quotes and the counter starts at 0. Example:
  // seriesSeedSql(IdServis) gives "Insert into S_Id(Kod,hodnota) values('IdServis',0) ".
  return QStringLiteral("Insert into S_Id(Kod,hodnota) values('%1',0) ").arg(key);
}

QStringList serviceTypeSeedSql() {
  QStringList sql;
  for (const CodeCaption& s : defaultServiceTypes())
    sql << QStringLiteral("INSERT INTO C_Servisy( Kod, Nazev) VALUES ('%1','%2')").arg(s.code, s.caption.toString());
  return sql;
}

// Writes this program's DataVersion, giving "INSERT INTO S_Verze( Verze ) VALUES( '1.5.3' )".
QString versionInsertSql() { return QStringLiteral("INSERT INTO S_Verze( Verze ) VALUES( '%1' )").arg(DataVersion); }

}  // namespace izorv::schema

namespace izorv::vocab {

const QList<Requirement>& requirements() {
  // Entries follow the same order as RequirementOrder, and each caption begins with its own
  // letter.
  static const QList<Requirement> list = {
      {u'S', u"S - vyžaduje pravidelné servisní prohlídky"},
      {u'R', u"R - vyžaduje ověření elektrické bezpečnosti (revize)"},
      {u'T', u"T - vyžaduje ověření technického stavu"},
      {u'K', u"K - vyžaduje metrologické ověření (kalibrace)"},
      {u'I', u"I - vyžaduje instruktáž"},
      {u'P', u"P - vyžaduje prohlášení o shodě"},
      {u'N', u"N - vyžaduje evidenci nežádoucích příhod"},
      {u'M', u"M - vyžaduje měření dlouhodobé stálosti"},
  };
  return list;
}

// Comparisons are exact and case-sensitive, so the open state " ", lower-case letters and any
// unknown code all give an empty caption.
QString orderStateCaption(const QString& state) {
  if (state == OrderInProgress) return QStringLiteral("Zpracovávaná");
  if (state == OrderDone) return QStringLiteral("Vyřízená");
  if (state == OrderCancelled) return QStringLiteral("Stornovaná");
  return QString();
}

// Any value other than exactly "P" or "N" gets the caption for other documents. This covers the
// blank DocOther, an empty text and any unknown code.
QString documentTypeCaption(const QString& type) {
  if (type == DocConformity) return QStringLiteral("Prohlášení o shodě");
  if (type == DocAdverseEvent) return QStringLiteral("Nežádoucí příhoda");
  return QStringLiteral("Ostatní dokumenty");
}

// A Null value is free whatever mark holds. Otherwise a mark with only whitespace counts as free,
// so "", " " and "   " are free and " abc " is not.
bool isCheckOutFree(const QString& mark, bool isNull) { return isNull || mark.trimmed().isEmpty(); }

}  // namespace izorv::vocab
