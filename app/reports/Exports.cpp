/*
 * Builds spreadsheet exports of the device list and of maintenance costs per device or per cost
 * centre. Each export pairs a column list with a SqlCondition whose selected fields match those
 * columns by position. WriteSheet opens the statement for a single read-only pass and writes a
 * bold heading row, then one row per record. runExport wraps every export: it checks the export
 * right, makes a timestamped path in the export folder, shows the hourglass while writing, reports
 * any failure and opens the finished workbook.
 */
#include "app/reports/Exports.h"

#include <QDir>
#include <QStandardPaths>

#include "app/core/Pristupy.h"
#include "app/reports/CostReports.h"
#include "app/reports/DeviceReports.h"
#include "app/reports/ReportRun.h"
#include "app/reports/ReportsLog.h"
#include "controls/grid/FlgEColumn.h"
#include "controls/grid/FlgEdit.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbGateway.h"
#include "platform/db/Recordset.h"
#include "platform/db/SqlIdentifier.h"
#include "platform/shell/Desktop.h"
#include "platform/sound/Sound.h"
#include "platform/ui/Hourglass.h"
#include "platform/ui/MsgBox.h"
#include "platform/vbrt/Clock.h"
#include "platform/vbrt/RuntimeError.h"
#include "platform/xlsx/Xlsx.h"

namespace izorv::reports {

namespace {

// The folder is kept in a function-local static, so it exists before its first use; an empty value
// means no folder was set.
QString& folderSetting() {
  static QString folder;
  return folder;
}

// A joined maintenance record passes only when its price is neither Null nor zero, so a device
// without such a record gives no rows in either cost statement.
const QString kPriced = QStringLiteral("Servisy.Cena IS NOT NULL AND Servisy.Cena <> 0");

}  // namespace

// The chosen folder wins; otherwise the documents folder is used, and the home folder when no
// documents folder is given or it does not exist.
QString ExportFolder() {
  if (!folderSetting().isEmpty()) return folderSetting();
  QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (docs.isEmpty() || !QDir(docs).exists()) docs = QDir::homePath();
  return docs;
}

void SetExportFolder(const QString& folder) { folderSetting() = folder; }

// Slashes become dashes so the caption cannot add folder levels, and the time uses dashes instead
// of colons; the caption "Přehled zařízení Zorv" gives "Přehled zařízení Zorv <date>
// <HH-mm-ss>.xlsx" in the export folder.
QString ExportPath(const QString& caption) {
  const QString stamp = vb::Clock::now().toString(QStringLiteral("yyyy-MM-dd HH-mm-ss"));
  QString name = caption;
  name.replace(QLatin1Char('/'), QLatin1Char('-'));
  return QDir(ExportFolder()).filePath(name + QLatin1Char(' ') + stamp + QStringLiteral(".xlsx"));
}

// Every grid column except ALARM gives one sheet column: its heading is the text of grid row 0 and
// its width is the pixel width divided by 100. The four name columns read the joined tables' Nazev
// fields; any other column reads the device field of the same name.
ListExport ListExportOf(const tamb::FlgEdit& grid) {
  ListExport out;
  QStringList fields;
  for (int j = 0; j < grid.Cols(); ++j) {
    const tamb::FlgEColumn* c = grid.FlgColumns().Item(j);
    if (!c) continue;
    const QString name = c->Name();
    const QString upper = name.toUpper();
    if (upper == QLatin1String("ALARM")) continue;
    // Columns and fields are appended in the same order, because WriteSheet pairs field k with
    // column k.
    out.columns << SheetColumn{grid.TextMatrix(0, vb::Variant(int32_t(j))), double(c->PixelWidth() / 100), QString()};
    if (upper == QLatin1String("NAZEV"))
      fields << QStringLiteral("Zarizeni.Nazev");
    else if (upper == QLatin1String("VYRNAZEV"))
      fields << QStringLiteral("B.Nazev");
    else if (upper == QLatin1String("DODNAZEV"))
      fields << QStringLiteral("A.Nazev");
    else if (upper == QLatin1String("SERNAZEV"))
      fields << QStringLiteral("C.Nazev");
    else
      // A device column by its table, so that no joined list makes it ambiguous.
      fields << QStringLiteral("Zarizeni.") + db::QuoteIdentifier(name);
  }
  const std::shared_ptr<db::Recordset> rs = grid.Recordset();
  const QString source = rs ? rs->Source() : QString();
  // The search is case-sensitive and finds the first "FROM". Without a match the statement keeps
  // only its SELECT list, with no FROM clause.
  const qsizetype from = source.indexOf(QStringLiteral("FROM"));
  // A list that joins maintenance records or plans shows each device once (its statement
  // selects DISTINCT rows); so does the export, one row per device.
  const bool distinct =
      from >= 0 && source.left(from).simplified().startsWith(QStringLiteral("SELECT DISTINCT"), Qt::CaseInsensitive);
  // For a list source "SELECT DISTINCT ... FROM Zarizeni ..." with columns Nazev and Typ, this
  // gives "SELECT Zarizeni.Nazev,Zarizeni.<quoted Typ> FROM Zarizeni ... GROUP BY Zarizeni.Id
  // ORDER BY Zarizeni.Nazev COLLATE CZ".
  out.statement.sql = QStringLiteral("SELECT ") + fields.join(QLatin1Char(',')) + QLatin1Char(' ') +
                      (from >= 0 ? source.mid(from) : QString()) +
                      (distinct ? QStringLiteral(" GROUP BY Zarizeni.Id") : QString()) +
                      QStringLiteral(" ORDER BY Zarizeni.Nazev COLLATE CZ");
  // The copied FROM and WHERE text can hold parameters, so the list's values go along with it.
  if (rs) out.statement.values = rs->Parameters();
  return out;
}

// The order and count must follow the eleven fields of CostExportByDeviceSql, since the sheet maps
// fields to columns by position.
QList<SheetColumn> CostColumnsByDevice() {
  return {{QStringLiteral("Č.org."), 5, {}},
          {QStringLiteral("Organizace"), 30, {}},
          {QStringLiteral("Název zařízení"), 30, {}},
          {QStringLiteral("Id.číslo"), 20, {}},
          {QStringLiteral("Typ"), 20, {}},
          {QStringLiteral("Skupina"), 10, {}},
          {QStringLiteral("Kód"), 10, {}},
          {QStringLiteral("Výr.číslo"), 40, {}},
          {QStringLiteral("Umístění"), 10, {}},
          {QStringLiteral("Cena zařízení"), 18, kMoneyNumberFormat},
          {QStringLiteral("Servisní náklady"), 18, kMoneyNumberFormat}};
}

// These five columns follow the five fields of CostExportByCentreSql, in the same order.
QList<SheetColumn> CostColumnsByCentre() {
  return {{QStringLiteral("Skupina stř."), 12, {}},
          {QStringLiteral("Středisko"), 12, {}},
          {QStringLiteral("Název střediska"), 40, {}},
          {QStringLiteral("Cena zařízení"), 18, kMoneyNumberFormat},
          {QStringLiteral("Servisní náklady"), 18, kMoneyNumberFormat}};
}

// There is one row per priced maintenance record, so a device with three priced records appears
// three times, each time repeating the device's price. The section's and the list's restriction is
// appended together with its values.
SqlCondition CostExportByDeviceSql(int section, const SqlCondition& listWhere) {
  SqlCondition s{QStringLiteral("SELECT C_SOrgan.KodSap, C_SOrgan.Nazev as NazSOrg, Zarizeni.Nazev, Zarizeni.InvCis, "
                                "Zarizeni.Typ, Zarizeni.Skupina, Zarizeni.Kateg, Zarizeni.VC, Zarizeni.Umisteni, "
                                "Zarizeni.CenaCelkem, Servisy.cena FROM ((Zarizeni left outer join Servisy on "
                                "Zarizeni.id = Servisy.id_z ) left outer join C_sOrgan on Zarizeni.servisorg = "
                                "C_sOrgan.id) WHERE ") +
                     kPriced,
                 {}};
  s += CostRestriction(section, listWhere);
  s.sql += QStringLiteral(" ORDER BY C_SOrgan.nazev COLLATE CZ, Zarizeni.Nazev COLLATE CZ");
  return s;
}

SqlCondition CostExportByCentreSql(int section, const SqlCondition& listWhere) {
  // The columns and the table are probed so the statement still runs on data files without them: a
  // missing column is selected as NULL, and centre names are joined only when both Org and C_Org
  // exist.
  const bool org = HasColumn(QStringLiteral("Zarizeni"), QStringLiteral("Org"));
  const bool skupOrg = HasColumn(QStringLiteral("Zarizeni"), QStringLiteral("SkupOrg"));
  const bool names = org && HasTable(QStringLiteral("C_Org"));
  // Each device once, with the sum of its priced records; then the devices per centre.
  SqlCondition s{QStringLiteral("SELECT d.SkupOrg, d.Org, ") +
                     (names ? QStringLiteral("C_Org.Nazev") : QStringLiteral("NULL")) +
                     QStringLiteral(", sum(d.CenaCelkem), sum(d.Naklady) FROM (SELECT Zarizeni.Id, ") +
                     (skupOrg ? QStringLiteral("Zarizeni.SkupOrg") : QStringLiteral("NULL")) +
                     QStringLiteral(" AS SkupOrg, ") + (org ? QStringLiteral("Zarizeni.Org") : QStringLiteral("NULL")) +
                     QStringLiteral(" AS Org, Zarizeni.CenaCelkem AS CenaCelkem, sum(Servisy.Cena) AS Naklady FROM "
                                    "(Zarizeni left outer join Servisy on Zarizeni.id = Servisy.id_z) WHERE ") +
                     kPriced,
                 {}};
  s += CostRestriction(section, listWhere);
  s.sql += QStringLiteral(" GROUP BY Zarizeni.Id) d");
  // The name join follows the per-device grouping, so it cannot multiply the device rows.
  if (names) s.sql += QStringLiteral(" left outer join C_Org on d.Org = C_Org.Org");
  s.sql += QStringLiteral(" GROUP BY d.SkupOrg, d.Org") + (names ? QStringLiteral(", C_Org.Nazev") : QString()) +
           QStringLiteral(" ORDER BY d.SkupOrg, d.Org");
  return s;
}

bool WriteSheet(const QString& path, const QString& caption, const QList<SheetColumn>& columns,
                const SqlCondition& statement, QString* error) {
  // The reason is stored only when the caller passed a place for it; the result is always false.
  auto fail = [error](const QString& why) {
    if (error) *error = why;
    return false;
  };
  std::shared_ptr<db::Recordset> rs;
  try {
    rs = db::DbGateway::MainConnection()->OpenRecordset(statement.sql, statement.values, db::CursorType::ForwardOnly,
                                                        db::LockType::ReadOnly, db::CursorLocation::Client);
  } catch (const vb::RuntimeError& e) {
    qCWarning(lcReports) << "An export's statement failed:" << vb::describe(e);
    return fail(e.description());
  }
  // The workbook is created only after the statement opened, so a failing statement returns before
  // any book exists.
  xlsx::Workbook book(path, caption);
  if (!book.ok()) return fail(book.error());
  book.setTitle(caption);
  book.setZoom(70);
  for (int k = 0; k < columns.size(); ++k) book.setColumn(k, columns[k].width, columns[k].numberFormat);
  book.setRowBold(0);
  for (int k = 0; k < columns.size(); ++k) book.writeText(0, k, columns[k].heading, true);
  // Record fields beyond the column list are ignored, and columns beyond the record's fields stay
  // empty below their headings. Data rows start at row 1, under the headings.
  const int fields = std::min<int>(rs->fieldCount(), int(columns.size()));
  int row = 1;
  try {
    // The loop also stops as soon as the book reports an error.
    for (; !rs->isEOF() && book.ok(); rs->MoveNext(), ++row)
      for (int k = 0; k < fields; ++k) book.writeValue(row, k, rs->field(k).Value());
  } catch (const vb::RuntimeError& e) {
    qCWarning(lcReports) << "An export's rows could not be read:" << vb::describe(e);
    rs->Close();
    return fail(e.description());  // the book is dropped unfinished: nothing stays
  }
  rs->Close();
  // Success depends on the close, which finishes the file.
  if (!book.close()) return fail(book.error());
  return true;
}

namespace {

// Without the export right this returns false and writes nothing.
bool runExport(const QString& caption, const QString& mainCaption,
               const std::function<bool(const QString& path, QString* error)>& write) {
  if (!reportRightCheck()(Pristupy::ExportExc)) return false;
  const QString path = ExportPath(caption);
  QString error;
  bool written = false;
  {
    ui::Hourglass hourglass;
    try {
      written = write(path, &error);
    } catch (const std::exception& e) {
      qCWarning(lcReports) << "An export failed:" << vb::describe(e);
      // A standard exception from the writer becomes the text of the failure message instead of
      // leaving this function.
      error = QString::fromLocal8Bit(e.what());
    }
  }
  if (!written) {
    Sound::systemBeep();
    ui::MsgBox(QStringLiteral("Sešit se nepodařilo vytvořit.\r\n") + error, ui::vbCritical, mainCaption);
    return false;
  }
  // The workbook is already saved, so a failure to open it only shows where the file is and still
  // counts as success.
  if (!shell::Desktop::current().openFile(path)) {
    Sound::systemBeep();
    ui::MsgBox(QStringLiteral("Sešit byl uložen do souboru ") + QDir::toNativeSeparators(path) +
                   QStringLiteral(", ale v počítači není tabulkový program, který by jej otevřel."),
               ui::vbInformation, mainCaption);
  }
  return true;
}

}  // namespace

// The grid is read inside the writer, only after the right check and under the hourglass.
bool ExportList(const tamb::FlgEdit& grid, const QString& mainCaption) {
  const QString caption = QStringLiteral("Přehled zařízení Zorv");
  return runExport(caption, mainCaption, [&](const QString& path, QString* error) {
    const ListExport e = ListExportOf(grid);
    return WriteSheet(path, caption, e.columns, e.statement, error);
  });
}

// The section and the list condition restrict the costs to the devices the list shows.
bool ExportCostsByDevice(int section, const SqlCondition& listWhere, const QString& mainCaption) {
  const QString caption = QStringLiteral("Náklady na údržbu zařízení");
  return runExport(caption, mainCaption, [&](const QString& path, QString* error) {
    return WriteSheet(path, caption, CostColumnsByDevice(), CostExportByDeviceSql(section, listWhere), error);
  });
}

// This uses the same restriction as the per-device export, with totals per centre.
bool ExportCostsByCentre(int section, const SqlCondition& listWhere, const QString& mainCaption) {
  const QString caption = QStringLiteral("Náklady na údržbu zařízení po střediskách");
  return runExport(caption, mainCaption, [&](const QString& path, QString* error) {
    return WriteSheet(path, caption, CostColumnsByCentre(), CostExportByCentreSql(section, listWhere), error);
  });
}

}  // namespace izorv::reports
