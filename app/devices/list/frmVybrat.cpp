/*
 * Builds and runs the record-selection child window and the neighbour object that opens it. The
 * constructor makes one FTextBox per SelectionBoxes() entry, lays them out in a grid, disables
 * some main-window commands and watches the main window for its Close. The first activation fills
 * the boxes' lists from the database. cmdVybrat compiles the boxes into a query, opens it and
 * hands the rows to the device list. closeEvent chooses between accepting, minimising and asking,
 * using m_fromProgram, m_programEnding and whether the list has a WHERE in force. RecordSelection
 * creates the window on demand, tracks it through a QPointer and reacts to MDI activation.
 */
#include "app/devices/list/frmVybrat.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "app/core/Globals.h"
#include "app/core/WarningTone.h"
#include "app/devices/list/ListLog.h"
#include "app/devices/list/ListSupport.h"
#include "app/shell/frmMdiRiruda.h"
#include "controls/inputbox/FTextBox.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbGateway.h"
#include "platform/db/Recordset.h"
#include "platform/ui/Hourglass.h"
#include "platform/ui/LongWork.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/Twips.h"
#include "platform/vbrt/RuntimeError.h"

namespace izorv::devices {

namespace {

// These commands are disabled in the constructor. closeEvent re-enables only mnuVyber itself.
const char* const kMenusOffWhileLoaded[] = {"mnuVyber", "mnuSet", "mnuPrehledRevizi"};

// For these boxes the list's column 1 holds the organisation Id from the "SELECT Nazev,Id" lists.
// It is hidden, and the box's value is read from it.
bool organisationBox(const QString& name) {
  return name == QLatin1String("ftbVyrobce") || name == QLatin1String("ftbDodavatel") ||
         name == QLatin1String("ftbServisOrg");
}

}  // namespace

const QString frmVybrat::kCaption = QStringLiteral("Výběr záznamů");

frmVybrat::frmVybrat(frmMdiRiruda& main) : m_main(main) {
  setObjectName(QStringLiteral("frmVybrat"));
  setWindowTitle(kCaption);

  // The boxes in control order (which is also their tab order).
  for (const SelectionBoxDef& d : SelectionBoxes()) {
    const QString name = QString::fromLatin1(d.name);
    auto* b = new tamb::FTextBox(this);
    b->setObjectName(name);
    tamb::FTextBoxProperties p;
    // Empty input is allowed in every box. Date boxes also take a null date, so an empty date
    // range limit is accepted.
    p.Group = name == QLatin1String("ftbSekce") ? 1 : 0;
    p.EnableEmpty = true;
    if (d.date) {
      p.InputType = tamb::itDate;
      p.FormatStr = QStringLiteral("dd/mm/yyyy");
      p.Nullable = true;
    }
    static const QStringList kFreeLists = {"ftbKateg", "ftbUmisteni", "ftbSkupina", "ftbRokVyroby",
                                           "ftbTypU",  "ftbTrida",    "ftbPodminky"};
    if (kFreeLists.contains(name)) p.ListCheckValue = false;
    if (organisationBox(name)) {
      p.SetList = true;
      p.ValueCol = 1;
      p.HideCol = QStringLiteral("1");
    }
    // ftbTrida is not listed here: prepareBoxes makes it a set list only when C_Trida has rows.
    if (name == QLatin1String("ftbTypP") || name == QLatin1String("ftbTypU") || name == QLatin1String("ftbPodminky") ||
        name == QLatin1String("ftbSekce"))
      p.SetList = true;
    b->configure(p);
    m_boxes.insert(name, b);
    m_order << b;
  }
  // Stays None unless prepareBoxes finds sections and no fixed nSekce. values() hands this kind on
  // for the section box.
  m_sectionKind = BoxKind::None;

  // Labels get this window as parent, so they are deleted with it.
  auto label = [this](const QString& text) {
    auto* l = new QLabel(text, this);
    return l;
  };
  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(ui::twipsToPixels(90));
  grid->setVerticalSpacing(ui::twipsToPixels(45));
  // The device's own columns on the left, the ranges on the right.
  const char* left[] = {"ftbNazev",     "ftbKateg",     "ftbServisOrg", "ftbInvCis", "ftbUmisteni",
                        "ftbVyrobce",   "ftbDodavatel", "ftbSkupina",   "ftbVC",     "ftbTyp",
                        "ftbRokVyroby", "ftbTrida",     "ftbPodminky",  "ftbSekce"};
  int row = 0;
  for (const char* name : left) {
    const QString n = QString::fromLatin1(name);
    // Each left-hand name is looked up in SelectionBoxes() to find its label text. The box itself
    // comes from m_boxes by the same name.
    for (const SelectionBoxDef& d : SelectionBoxes())
      if (n == QLatin1String(d.name)) grid->addWidget(label(QString::fromUtf8(d.label)), row, 0);
    grid->addWidget(m_boxes[n], row++, 1);
  }
  struct Range {
    const char* caption;
    const char* from;
    const char* to;
    const char* type;
  };
  // Each range row gets caption, "Od:" box, "Do:" box, and a "Typ:" box in columns 8–9 only when
  // type is set.
  const Range ranges[] = {
      {"Zprovozněno", "ftbZprovozneniOd", "ftbZprovozneniDo", nullptr},
      {"Plán údržby", "ftbPlanOd", "ftbPlanDo", "ftbTypP"},
      {"Údržba", "ftbServisOd", "ftbServisDo", "ftbTypU"},
      {"Vyřazeno", "ftbDVyrazeniOd", "ftbDVyrazeniDo", nullptr},
      {"Poř.cena", "ftbPCOd", "ftbPCDo", nullptr},
      {"Cena údržby", "ftbCenaServisuOd", "ftbCenaServisuDo", nullptr},
      {"Použitelnost", "ftbDExspirOd", "ftbDexspirDo", nullptr},
      {"Zařazeno", "ftbZarazeniOd", "ftbZarazeniDo", nullptr},
      {"Pořízeno", "ftbPorizeniOd", "ftbPorizeniDo", nullptr},
  };
  row = 0;
  // Column 2 holds nothing. Its minimum width separates the two halves of the grid.
  grid->setColumnMinimumWidth(2, ui::twipsToPixels(300));
  for (const Range& r : ranges) {
    grid->addWidget(label(QString::fromUtf8(r.caption)), row, 3);
    grid->addWidget(label(QStringLiteral("Od:")), row, 4);
    grid->addWidget(m_boxes[QString::fromLatin1(r.from)], row, 5);
    grid->addWidget(label(QStringLiteral("Do:")), row, 6);
    grid->addWidget(m_boxes[QString::fromLatin1(r.to)], row, 7);
    if (r.type) {
      grid->addWidget(label(QStringLiteral("Typ:")), row, 8);
      grid->addWidget(m_boxes[QString::fromLatin1(r.type)], row, 9);
    }
    ++row;
  }
  // Base widths come first: 1300 twips for dates, 2600 for the rest. The loops below then narrow
  // the price and type boxes, so this order must stay.
  for (tamb::FTextBox* b : m_order) {
    const bool date = b->InputType() == tamb::itDate;
    b->setMinimumWidth(ui::twipsToPixels(date ? 1300 : 2600));
  }
  for (const char* n : {"ftbPCOd", "ftbPCDo", "ftbCenaServisuOd", "ftbCenaServisuDo"})
    m_boxes[QString::fromLatin1(n)]->setMinimumWidth(ui::twipsToPixels(1300));
  for (const char* n : {"ftbTypP", "ftbTypU"})
    m_boxes[QString::fromLatin1(n)]->setMinimumWidth(ui::twipsToPixels(1800));

  auto button = [this](const char* name, const QString& caption) { return MakeButton(this, name, caption); };
  m_cmdVybrat = button("cmdVybrat", QStringLiteral("&Vybrat"));
  m_cmdCls = button("cmdCls", QStringLiteral("Vy&mazat"));
  m_cmdStorno = button("cmdStorno", QStringLiteral("&Storno"));
  connect(m_cmdVybrat, &QPushButton::clicked, this, &frmVybrat::cmdVybrat_Click);
  connect(m_cmdCls, &QPushButton::clicked, this, &frmVybrat::cmdCls_Click);
  connect(m_cmdStorno, &QPushButton::clicked, this, &frmVybrat::cmdStorno_Click);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(m_cmdVybrat);
  buttons->addWidget(m_cmdCls);
  buttons->addWidget(m_cmdStorno);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addStretch();
  layout->addLayout(buttons);

  // Chains the tab order through the boxes in control order, then the three buttons. Each call
  // links the previous widget to the next.
  QWidget* previous = nullptr;
  for (QWidget* w :
       QList<QWidget*>(m_order.begin(), m_order.end()) + QList<QWidget*>{m_cmdVybrat, m_cmdCls, m_cmdStorno}) {
    if (previous) setTabOrder(previous, w);
    previous = w;
  }

  // Loading the window takes the commands that must wait until it has gone.
  for (const char* item : kMenusOffWhileLoaded) m_main.SetItemEnabled(QString::fromLatin1(item), false);
  // An event filter sees an event before its target handles it. So m_programEnding is set before
  // the main window itself processes its Close.
  m_main.installEventFilter(this);
}

frmVybrat::~frmVybrat() { m_main.removeEventFilter(this); }

// Null when the widget is not inside an MDI subwindow. Callers then act on the widget itself.
QMdiSubWindow* frmVybrat::subWindow() const { return qobject_cast<QMdiSubWindow*>(parentWidget()); }

// A selection counts as in force only while a device list exists and its WHERE condition is not
// empty.
bool frmVybrat::selectionInForce() const {
  const IDeviceList* list = Neighbours::deviceList();
  return list && !list->cWhere().isEmpty();
}

bool frmVybrat::eventFilter(QObject* watched, QEvent* event) {
  // The main window closing ends the program: the window then goes without a question.
  if (watched == &m_main && event->type() == QEvent::Close) m_programEnding = true;
  // The event is never consumed here; it only sets the flag.
  return QWidget::eventFilter(watched, event);
}

// Fills every box's list from the database. The section box has three outcomes: no S_Sekce rows
// leaves it unfocusable with kind None. A fixed nSekce shows that section, unfocusable, with kind
// None. Otherwise it is changeable with kind Text.
void frmVybrat::prepareBoxes() {
  db::DbConnection& conn = *db::DbGateway::MainConnection();
  tamb::FTextBox* sekce = m_boxes[QStringLiteral("ftbSekce")];
  auto sections = conn.OpenRecordset(QStringLiteral("SELECT * FROM S_Sekce"));
  if (sections->isEOF()) {
    sekce->setDisplayMode(tamb::dmVisible);
    sekce->setFocusPolicy(Qt::NoFocus);
    m_sectionKind = BoxKind::None;
  } else {
    AddSectionRows(*sekce, *sections);
    sekce->setHideCol(QStringLiteral("1"));
    sekce->InitList();
    if (nSekce != 0) {
      sekce->setDisplayMode(tamb::dmVisible);
      sekce->setFocusPolicy(Qt::NoFocus);
      sekce->setValueCol(1);
      // The row is selected by its hidden column 1 through ValueCol 1. ValueCol goes back to 0 so
      // the box shows and returns the first column.
      sekce->setVarValue(vb::Variant(int32_t(nSekce)));
      sekce->setValueCol(0);
      m_sectionKind = BoxKind::None;
    } else {
      sekce->setDisplayMode(tamb::dmChangeable);
      m_sectionKind = BoxKind::Text;
    }
  }
  tamb::FTextBox* podminky = m_boxes[QStringLiteral("ftbPodminky")];
  // Each item is the letter, a tab, then its text.
  for (const RequirementLetter& l : SelectionRequirementLetters())
    podminky->AddItem(QString(l.letter) + QLatin1Char('\t') + QString::fromUtf8(l.text));
  for (const char* n : {"ftbTypP", "ftbTypU"}) {
    tamb::FTextBox* b = m_boxes[QString::fromLatin1(n)];
    b->setSQLList(QStringLiteral("SELECT Nazev, Kod FROM C_Servisy ORDER BY Nazev COLLATE CZ"));
    b->setHideCol(QStringLiteral("1"));
  }
  // With zero classes ftbTrida stays a free-text list, as set in the constructor.
  auto count = conn.OpenRecordset(QStringLiteral("SELECT count(Trida) FROM C_Trida"));
  if (!count->isEOF() && count->field(0).Value().toLong() > 0) {
    tamb::FTextBox* trida = m_boxes[QStringLiteral("ftbTrida")];
    trida->setSetList(true);
    trida->setSQLList(QStringLiteral("SELECT Trida, Nazev FROM C_Trida order by Trida"));
  }
  for (const char* n : {"ftbVyrobce", "ftbDodavatel"})
    m_boxes[QString::fromLatin1(n)]->setSQLList(
        QStringLiteral("SELECT Nazev,Id FROM C_Organ order by nazev COLLATE CZ"));
  m_boxes[QStringLiteral("ftbServisOrg")]->setSQLList(
      QStringLiteral("SELECT Nazev,Id FROM C_SOrgan order by nazev COLLATE CZ"));
  // The hourglass lasts to the end of the function. The pump lets pending events run before the
  // category list is filled.
  ui::Hourglass hourglass;
  ui::LongWork::pump();
  m_boxes[QStringLiteral("ftbKateg")]->InitListAll();
}

// m_prepared is set before prepareBoxes. A failed load is therefore reported once and not retried
// on later activations, and m_loaded still becomes true. Each activation resets the hourglass.
void frmVybrat::Form_Activate() {
  if (!m_prepared) {
    m_prepared = true;
    try {
      prepareBoxes();
    } catch (const std::exception& e) {
      qCWarning(lcList) << "the lists of the selection could not be loaded:" << vb::describe(e);
      ui::MsgBox(QStringLiteral("Seznamy výběru nelze načíst.\r\n") + ErrorText(e), ui::vbExclamation, kCaption);
    }
    m_loaded = true;
    if (IDeviceList* list = Neighbours::deviceList()) list->NastavMenu();
  }
  ui::Hourglass::resetAll();
}

// Gives one value per SelectionBoxes() entry, in that order. The date is set only when the box
// holds a real date, so an empty date box leaves it unset. The section box reports m_sectionKind,
// and its value comes from hidden column 1 when the box is not empty.
QList<SelectionBoxValue> frmVybrat::values() {
  QList<SelectionBoxValue> out;
  for (const SelectionBoxDef& d : SelectionBoxes()) {
    const QString name = QString::fromLatin1(d.name);
    tamb::FTextBox* b = m_boxes[name];
    SelectionBoxValue v{name, d.kind, b->Value(), {}};
    if (d.date) {
      const vb::Variant date = b->varValue();
      if (date.isDate()) v.date = date.toDateTime().date();
    }
    if (name == QLatin1String("ftbSekce")) {
      v.kind = m_sectionKind;
      if (!b->Value().isEmpty()) {
        b->setValueCol(1);
        v.value = b->Value();
        b->setValueCol(0);
      }
    }
    out << v;
  }
  return out;
}

// A failed compile shows its message and returns. BadConvention gets an information icon, the
// others an exclamation, and only BadValue plays the tone. Focus goes to the named box when
// m_boxes has it; value() gives null for any other name.
void frmVybrat::cmdVybrat_Click() {
  ui::Hourglass hourglass;
  const SelectionQuery q = CompileSelection(values());
  if (q.status != SelectionQuery::Ok) {
    ui::Hourglass::resetAll();
    if (q.status == SelectionQuery::BadValue) WarningTone();
    ui::MsgBox(q.message, q.status == SelectionQuery::BadConvention ? ui::vbInformation : ui::vbExclamation, kCaption);
    if (tamb::FTextBox* b = m_boxes.value(q.box)) b->setFocus();
    return;
  }
  IDeviceList* list = Neighbours::deviceList();
  if (!list) return;
  // The statement includes nSekce, so a fixed section also narrows the rows.
  const SqlCondition statement = q.statement(nSekce);
  std::shared_ptr<db::Recordset> rs;
  try {
    // Opened as a static client-side recordset. Its RecordCount is checked next, before the list
    // sees it.
    rs = db::DbGateway::MainConnection()->OpenRecordset(statement.sql, statement.values, db::CursorType::Static,
                                                        db::LockType::BatchOptimistic, db::CursorLocation::Client);
  } catch (const std::exception& e) {
    qCWarning(lcList) << "the selection could not be opened:" << vb::describe(e);
    WarningTone();
    ui::Hourglass::resetAll();
    ui::MsgBox(QStringLiteral("Chybně zadaná hodnota pro výběr."), ui::vbExclamation, kCaption);
    return;
  }
  ui::LongWork::pump();
  // With no matching rows the list keeps what it showed; only the recordset is closed.
  if (rs->RecordCount() == 0) {
    WarningTone();
    ui::Hourglass::resetAll();
    ui::MsgBox(QStringLiteral("Výběru neodpovídá žádný záznam."), ui::vbInformation, kCaption);
    rs->Close();
    return;
  }
  // Saved so that a failure inside Run puts the list back on its former selection.
  const QString formerSelect = list->cSelect();
  const SqlCondition formerWhere = list->cWhere();
  try {
    list->setCSelect(q.select);
    list->setCWhere(q.where);
    list->Run(rs, false);
  } catch (const std::exception& e) {
    // The list keeps the selection it had; the window stays open for another try.
    qCWarning(lcList) << "the list could not show the selection:" << vb::describe(e);
    list->setCSelect(formerSelect);
    list->setCWhere(formerWhere);
    ui::Hourglass::resetAll();
    ui::MsgBox(QStringLiteral("Vybrané záznamy se nepodařilo zobrazit.\r\n") + ErrorText(e), ui::vbCritical, kCaption);
    return;
  }
  // With conditions the window is minimised and keeps its values. Without any, the list now shows
  // everything, so the window is unloaded. selectionInForce() is then false, and closeEvent
  // accepts.
  if (!q.where.isEmpty()) {
    if (QMdiSubWindow* sub = subWindow()) sub->showMinimized();
  } else {
    UnloadFromProgram();
  }
  ui::Hourglass::resetAll();
}

void frmVybrat::cmdCls_Click() { m_boxes[QStringLiteral("ftbNazev")]->ClearAll(); }

// Goes through UnloadFromProgram, so while a selection is in force Storno only minimises the
// window.
void frmVybrat::cmdStorno_Click() {
  if (QMdiSubWindow* sub = subWindow()) sub->raise();
  UnloadFromProgram();
}

// m_fromProgram is true only for the duration of the close call. The close event therefore arrives
// with it set, and the close box is told apart by the flag being false.
void frmVybrat::UnloadFromProgram() {
  m_fromProgram = true;
  if (QMdiSubWindow* sub = subWindow())
    sub->close();
  else
    close();
  m_fromProgram = false;
}

// Does nothing while minimised. The pump can run a deferred delete of this window, hence the
// QPointer check. After the second pump only the static Neighbours lookup is used, not this.
void frmVybrat::Deaktivuj() {
  QMdiSubWindow* sub = subWindow();
  if (sub && sub->isMinimized()) return;
  QPointer<frmVybrat> self(this);
  ui::LongWork::pump();
  if (!self) return;
  UnloadFromProgram();
  ui::LongWork::pump();
  if (IDeviceList* list = Neighbours::deviceList()) list->NastavMenu();
}

// Program end accepts at once. A program request with a selection in force minimises instead. The
// close box with a selection in force asks, then reloads the list. Every branch that reaches the
// end re-enables mnuVyber and schedules PrehledResize.
void frmVybrat::closeEvent(QCloseEvent* event) {
  const bool inForce = selectionInForce();
  if (m_programEnding || m_main.Ending()) {
    event->accept();
  } else if (m_fromProgram) {
    if (inForce) {
      event->ignore();
      if (QMdiSubWindow* sub = subWindow()) sub->showMinimized();
      return;
    }
    event->accept();
  } else if (inForce) {
    // The close box ends the selection after a question.
    QMdiSubWindow* sub = subWindow();
    if (sub && sub->isMinimized()) {
      // Restored first, so the question appears over a visible window.
      sub->showNormal();
      ui::LongWork::pump();
    }
    WarningTone();
    if (ui::MsgBox(QStringLiteral("Opravdu ukončit výběr ?"), ui::vbYesNo | ui::vbQuestion, kCaption) != ui::vbYes) {
      event->ignore();
      return;
    }
    try {
      ui::Hourglass hourglass;
      // Run with no recordset reloads the list without the selection. A failure is reported, but
      // the window still closes.
      if (IDeviceList* list = Neighbours::deviceList()) list->Run(nullptr, false);
    } catch (const std::exception& e) {
      qCWarning(lcList) << "the device list could not be reloaded:" << vb::describe(e);
      ui::MsgBox(ErrorText(e), ui::vbExclamation, kCaption);
    }
    event->accept();
  } else {
    event->accept();
  }
  // Unloading gives the commands back.
  m_loaded = false;
  m_main.SetItemEnabled(QStringLiteral("mnuVyber"), true);
  // Deferred until the close has finished. The main window is both the context and the target.
  QTimer::singleShot(0, &m_main, [main = &m_main] { main->PrehledResize(); });
}

// ----- The neighbour -------------------------------------------------------------------

RecordSelection::RecordSelection(frmMdiRiruda& main) : QObject(&main), m_main(main) {
  // Activation of its own subwindow runs Form_Activate, which loads only once. Another window
  // becoming active, while its own is not minimised, queues Deaktivuj after the signal. The queued
  // call checks again because the window may be gone by then. A null active window changes
  // nothing.
  connect(main.mdiArea(), &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* active) {
    if (!m_window) return;
    QMdiSubWindow* own = m_window->subWindow();
    if (active && active == own) {
      try {
        m_window->Form_Activate();
      } catch (const std::exception& e) {
        qCWarning(lcList) << "activation of the selection failed:" << vb::describe(e);
      }
    } else if (active && own && !own->isMinimized()) {
      // Another window became active: the selection steps aside.
      QTimer::singleShot(0, this, [this] {
        if (m_window && m_window->Loaded()) m_window->Deaktivuj();
      });
    }
  });
  // The destructor clears the registration only if it still points at this object.
  Neighbours::setRecordSelection(this);
}

RecordSelection::~RecordSelection() {
  if (Neighbours::recordSelection() == this) Neighbours::setRecordSelection(nullptr);
}

bool RecordSelection::Loaded() const { return m_window && m_window->Loaded(); }

QWidget* RecordSelection::Window() const { return m_window; }

// A second call restores the existing window instead of making another. m_window turns null when
// WA_DeleteOnClose deletes the window, and the next call builds a new one.
void RecordSelection::ShowNonModal() {
  if (m_window) {
    RestoreNormal();
    return;
  }
  m_window = new frmVybrat(m_main);
  QMdiSubWindow* sub = m_main.AddChild(m_window);
  sub->setWindowFlags(Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                      Qt::WindowSystemMenuHint);
  sub->setAttribute(Qt::WA_DeleteOnClose);
  sub->adjustSize();
  // Centred over the window area, a little above the middle.
  const QRect area = m_main.mdiArea()->viewport()->rect();
  // Example with area 1000×700, subwindow 600×300 and twipsToPixels(400) = p: x = 200, y = 200 −
  // p. Both are clamped to 0 on small areas.
  sub->move(std::max(0, (area.width() - sub->width()) / 2),
            std::max(0, (area.height() - sub->height()) / 2 - ui::twipsToPixels(400)));
  // Every minimise or restore queues a PrehledResize of the main window.
  connect(sub, &QMdiSubWindow::windowStateChanged, &m_main,
          [main = &m_main] { QTimer::singleShot(0, main, [main] { main->PrehledResize(); }); });
  sub->show();
  m_main.mdiArea()->setActiveSubWindow(sub);
  // setActiveSubWindow may already have run Form_Activate through the activation signal. A second
  // call only resets the hourglass, because m_prepared guards the loading.
  m_window->Form_Activate();
}

void RecordSelection::RestoreNormal() {
  if (!m_window) return;
  if (QMdiSubWindow* sub = m_window->subWindow()) {
    sub->showNormal();
    m_main.mdiArea()->setActiveSubWindow(sub);
  }
}

void RecordSelection::Deaktivuj() {
  if (m_window) m_window->Deaktivuj();
}

}  // namespace izorv::devices
