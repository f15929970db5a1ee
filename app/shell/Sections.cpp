/*
 * Builds the main window's section submenu from the S_Sekce table and switches the device list to
 * a chosen section. NastavMenuSkupin rebuilds every item after item 0, numbering them 1, 2, … in
 * Id order and storing each section's Id in the item's data; SwitchSection reads that Id back by
 * item index, lets ChooseSection settle the section, reloads the list with the section's WHERE
 * clause and stores the choice in the registry. SectionCondition supplies that clause, with 0
 * meaning all sections and kNoSection none.
 */
#include "app/shell/Sections.h"

#include <QAction>
#include <QMenu>

#include "app/core/Globals.h"
#include "app/core/Settings.h"
#include "app/shell/Login.h"
#include "app/shell/Neighbours.h"
#include "app/shell/ShellLog.h"
#include "app/shell/ShellSql.h"
#include "app/shell/frmMdiRiruda.h"
#include "platform/db/DbGateway.h"
#include "platform/db/Recordset.h"
#include "platform/ui/Hourglass.h"
#include "platform/ui/MsgBox.h"
#include "platform/vbrt/Runtime.h"
#include "platform/vbrt/RuntimeError.h"

namespace izorv::shell {

namespace {

const QString kItemPrefix = QStringLiteral("mnuSekce_");

QString login() { return oPristupy ? oPristupy->Login() : QString(); }

// The items of the submenu in their order, item 0 first.
QList<QAction*> sectionItems(frmMdiRiruda& w) {
  QList<QAction*> items;
  if (QMenu* menu = w.Menu(QStringLiteral("mnuSetSkupina"))) {
    // Items are recognised by the object-name prefix alone; other actions in the submenu are left
    // out.
    for (QAction* a : menu->actions())
      if (a->objectName().startsWith(kItemPrefix)) items << a;
  }
  return items;
}

}  // namespace

// Section 0 gets no name here, though SectionTitle still gives it a display text.
QString SectionName(int id) { return id == 0 ? QString() : SectionTitle(id); }

QString SectionTitle(int id) {
  vb::Variant nazev = vb::Variant::Null();
  // 0 and kNoSection are not queried and keep a Null name, as does an Id with no row;
  // SectionDisplayName then chooses the text.
  if (id != 0 && id != kNoSection) {
    const QList<Row> rows =
        QueryRows(*db::DbGateway::MainConnection(), QStringLiteral("SELECT Nazev FROM S_Sekce WHERE Id = ?"),
                  {vb::Variant(int32_t(id))});
    if (!rows.isEmpty()) nazev = rows.first().value(0);
  }
  return frmMdiRiruda::SectionDisplayName(id, nazev);
}

void NastavMenuSkupin(frmMdiRiruda& w) {
  QMenu* menu = w.Menu(QStringLiteral("mnuSetSkupina"));
  if (!menu) return;
  for (QAction* a : sectionItems(w)) {
    // Every item but 0 is removed and deleted, so repeated builds never pile up items or their
    // connections.
    if (a->objectName() != kItemPrefix + QLatin1Char('0')) {
      menu->removeAction(a);
      delete a;
    }
  }
  QAction* all = w.MenuItem(kItemPrefix + QLatin1Char('0'));
  if (all) {
    all->setText(QStringLiteral("Všechny záznamy"));
    all->setData(QStringLiteral("0"));
  }

  db::DbConnection& conn = *db::DbGateway::MainConnection();
  const QList<Row> rows = QueryRows(conn, QStringLiteral("SELECT Id, Nazev FROM S_Sekce ORDER BY Id"));
  if (oPristupy) {
    // Sections added by another user since the last build get their rights items.
    try {
      oPristupy->LoadSekce();
    } catch (const vb::RuntimeError& e) {
      // A failure is only logged; the menu is still built from the rows already read.
      qCWarning(lcShell) << "loading the sections' rights again failed:" << vb::describe(e);
    }
  }

  int index = 0;
  int allowed = 0;
  bool denied = false;
  for (const Row& row : rows) {
    const int id = vb::CLng(row.value(0));
    const vb::Variant nazev = row.value(1);
    const QString name = nazev.isNull() ? QString() : vb::CStr(nazev);
    // A blank or Null name shows as "Sekce " with the Id, e.g. "Sekce 7".
    auto* item = new QAction(name.isEmpty() ? QStringLiteral("Sekce ") + QString::number(id) : name, menu);
    // Indexes run 1..n in Id order, independent of the Ids themselves; the Id rides in the item's
    // data for SwitchSection.
    item->setObjectName(kItemPrefix + QString::number(++index));
    item->setData(QString::number(id));
    const int itemIndex = index;
    QObject::connect(item, &QAction::triggered, &w, [&w, itemIndex] {
      // Errors never leave the menu's handler.
      try {
        w.mnuSekce_Click(itemIndex);
      } catch (const vb::RuntimeError& e) {
        ui::Hourglass::resetAll();
        ui::MsgBox(e.description(), ui::vbCritical, QStringLiteral("iZorv"));
      }
    });
    menu->addAction(item);
    // Without a rights object every section is open.
    const bool open = oPristupy ? oPristupy->SekceEnable(id) : true;
    item->setEnabled(open);
    if (open)
      ++allowed;
    else
      denied = true;
  }
  // Item 0 follows the rights at every build.
  w.SetItemEnabled(kItemPrefix + QLatin1Char('0'), !denied);
  // Disabled without sections, or when some are denied and fewer than two are open: 3 sections
  // with only 1 allowed gives !(true && 1 < 2), false.
  w.SetItemEnabled(QStringLiteral("mnuSetSkupina"), !rows.isEmpty() && !(denied && allowed < 2));
}

void SwitchSection(frmMdiRiruda& w, int Index) {
  ui::Hourglass hourglass;
  const QList<QAction*> items = sectionItems(w);
  int requested = 0;
  // If no item has that index, requested stays 0; ChooseSection has the final say for the login.
  for (QAction* a : items)
    if (a->objectName() == kItemPrefix + QString::number(Index)) requested = int(vb::Val(a->data().toString()));

  db::DbConnection& conn = *db::DbGateway::MainConnection();
  nSekce = ChooseSection(conn, login(), requested);
  w.SetSectionCaption(SectionTitle(nSekce));

  if (IDeviceList* list = Neighbours::deviceList()) {
    const SqlCondition where = list->cWhere();
    // The clause sits between the SELECT part, which ends in a blank, and a filter starting with "
    // AND ", e.g. "... WHERE  Sekce = 3  AND ...".
    const QString sql = list->cSelect() + SectionCondition(nSekce) + where.sql;
    list->Run(conn.OpenRecordset(sql, where.values, db::CursorType::Static, db::LockType::BatchOptimistic,
                                 db::CursorLocation::Client),
              false);
    list->NastavMenu();
  }
  RegistrySetValue(HKEY_CURRENT_USER, PFieldsKey(), QStringLiteral("Sekce"), REG_SZ,
                   vb::Variant(QString::number(nSekce)));
  hourglass.release();
  IDeviceList* list = Neighbours::deviceList();
  // The count is read after the reload; 0 without a list.
  w.SetStatusPanel(1, QStringLiteral("Počet záznamů: ") + QString::number(list ? list->Rows() : 0));
}

QString SectionCondition(int section) {
  // Sekce = Sekce matches every row whose Sekce is not NULL and still leaves a WHERE that an " AND
  // " filter can follow.
  if (section == 0) return QStringLiteral("WHERE  Sekce = Sekce ");
  // No section open to the user: an empty register, never all records.
  if (section == kNoSection) return QStringLiteral("WHERE  1 = 0 ");
  return QStringLiteral("WHERE  Sekce = ") + QString::number(section) + QLatin1Char(' ');
}

}  // namespace izorv::shell
