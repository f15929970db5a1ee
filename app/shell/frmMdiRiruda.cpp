/*
 * Runs the main MDI window. It builds the menu bar from menuTree and binds items to commands with
 * on(). An item is enabled only when wanted (a property) and available (a test on which Neighbours
 * windows exist). Commands wait in ui::LongWork::whenIdle until long data work ends, then run
 * inside runCommand, which turns thrown errors into message boxes. MDIForm_Load does start-up, the
 * first activation runs the login, and a failed step or closeEvent ends the program through
 * endProgram. A static pointer to the window lets instance() and the status sink reach it.
 */
#include "app/shell/frmMdiRiruda.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QSet>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTimer>
#include <algorithm>

#include "app/core/Globals.h"
#include "app/core/OutsidePrograms.h"
#include "app/core/Schema.h"
#include "app/core/Settings.h"
#include "app/core/WarningTone.h"
#include "app/shell/AddToOrder.h"
#include "app/shell/DataPathHost.h"
#include "app/shell/HelpWindow.h"
#include "app/shell/Login.h"
#include "app/shell/MenuTree.h"
#include "app/shell/Neighbours.h"
#include "app/shell/RemoteCommands.h"
#include "app/shell/Sections.h"
#include "app/shell/ShellLog.h"
#include "app/shell/Shutdown.h"
#include "app/shell/StartUp.h"
#include "app/shell/frmAbout.h"
#include "app/shell/frmConnect.h"
#include "platform/power/PowerService.h"
#include "platform/sound/Sound.h"
#include "platform/ui/LongWork.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/Twips.h"
#include "platform/vbrt/Runtime.h"
#include "platform/vbrt/RuntimeError.h"

namespace {

// Set by the constructor and cleared by the destructor only while it still points to that window;
// the status-sink lambdas read it, so after destruction status text is dropped and reads give an
// empty string.
frmMdiRiruda* s_instance = nullptr;

// Name of the dynamic property on each menu action that holds whether the item is wanted enabled,
// kept apart from whether its command's window is available.
const char* const kWanted = "izWantedEnabled";

// The refusal for want of a right.
void refuseRight() {
  Sound::systemBeep();
  ui::MsgBox(QStringLiteral("K funkci nemáte přiděleno přístupové právo."), ui::vbExclamation,
             QStringLiteral("Řízení přístupu"));
}

// The child window of the window area that holds widget, or nullptr.
QMdiSubWindow* subWindowOf(QWidget* widget) {
  // Walks up the parent chain, so a widget nested anywhere inside a child window finds that frame;
  // a widget outside the window area gives nullptr.
  for (QWidget* w = widget; w; w = w->parentWidget()) {
    if (auto* sub = qobject_cast<QMdiSubWindow*>(w)) return sub;
  }
  return nullptr;
}

// Inspection report right.
constexpr int kRightRevize = 31;

}  // namespace

QString frmMdiRiruda::ProgramVersion() { return QString(izorv::schema::DataVersion); }

frmMdiRiruda::frmMdiRiruda(QWidget* parent) : QMainWindow(parent) {
  setObjectName(QStringLiteral("frmMdiRiruda"));
  setWindowTitle(QStringLiteral("Zorv"));
  s_instance = this;

  m_mdi = new QMdiArea(this);
  m_mdi->setObjectName(QStringLiteral("mdiArea"));
  m_mdi->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  m_mdi->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // The filter lets eventFilter re-lay out the device list after each resize of the window area.
  m_mdi->installEventFilter(this);
  setCentralWidget(m_mdi);

  // The status strip with its two panels.
  QStatusBar* sta = statusBar();
  sta->setObjectName(QStringLiteral("sta"));
  sta->setSizeGripEnabled(true);
  // Panel 1 stretches with at least 220 pixels; panel 2 keeps a 90-pixel minimum. StatusPanel and
  // SetStatusPanel number them 1 and 2.
  for (int i = 0; i < 2; ++i) {
    m_panels[i] = new QLabel(sta);
    m_panels[i]->setObjectName(QStringLiteral("sta_Panel%1").arg(i + 1));
    m_panels[i]->setFrameShape(QFrame::StyledPanel);
    m_panels[i]->setFrameShadow(QFrame::Sunken);
    m_panels[i]->setMinimumWidth(i == 0 ? 220 : 90);
    sta->addWidget(m_panels[i], i == 0 ? 1 : 0);
  }

  // Each timer fires once per start(); starting one that is still pending restarts its interval.
  auto makeTimer = [this](const char* name, int ms) {
    auto* t = new QTimer(this);
    t->setObjectName(QString::fromLatin1(name));
    t->setInterval(ms);
    t->setSingleShot(true);
    return t;
  };
  m_tmrLokalServisy = makeTimer("tmrLokalServisy", 1);
  m_tmrLokalDokumenty = makeTimer("tmrLokalDokumenty", 1);
  m_tmrSplash = makeTimer("tmrSplash", 500);
  m_tmrSetPowerState = makeTimer("tmrSetPowerState", 300);

  m_helpFile = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("help/index.html"));

  // buildMenus must come first: on() looks each action up in m_items and binds nothing when it is
  // missing.
  buildMenus();
  wireCommands();
  // Each change in the set of neighbour windows re-evaluates every item that has an availability
  // test; the direct call sets the initial state.
  connect(Neighbours::notifier(), &NeighboursNotifier::changed, this, &frmMdiRiruda::updateAvailability);
  updateAvailability();
  // The status text of long data work goes to the first panel of the status bar.
  ui::LongWork::setStatusSink(
      [](const QString& text) {
        if (s_instance) s_instance->SetStatusPanel(1, text);
      },
      [] { return s_instance ? s_instance->StatusPanel(1) : QString(); });

  resize(1024, 700);
}

frmMdiRiruda::~frmMdiRiruda() {
  // Neighbours that are children of the window uninstall themselves while it is destroyed.
  disconnect(Neighbours::notifier(), nullptr, this, nullptr);
  // The splash is created without a parent, so the window deletes it if it still exists; once the
  // splash has deleted itself the QPointer is null and nothing happens.
  if (m_splash) delete m_splash.data();
  if (s_instance == this) s_instance = nullptr;
}

frmMdiRiruda* frmMdiRiruda::instance() { return s_instance; }

// ----- Start-up -----------------------------------------------------------------------

void frmMdiRiruda::MDIForm_Load() {
  m_activated = false;
  izorv::shell::InstallTerminationHandlers(*this);
  // A failed start-up ends the program before m_started is set, so closeEvent skips endProgram and
  // MDIForm_Activate skips the login.
  if (izorv::shell::RunStartUp(*this, QCoreApplication::applicationDirPath()) != izorv::shell::StartUpResult::Started) {
    endProgram();
    return;
  }
  m_started = true;
  izorv::shell::InstallDataPathDialog(*this, QCoreApplication::applicationDirPath());
  // The sleep settings act through the system's power manager (or nothing without one).
  auto* service = power::createPowerService(this).release();
  new izorv::shell::PowerControl(*this, service);
  // The login follows on the first activation; a window manager that never activates the
  // window still gets it.
  QTimer::singleShot(0, this, [this] {
    // The zero-delay timer runs after events already queued; if no activation has run the login by
    // then, it runs here, and m_activated stops it from running twice.
    if (!m_activated) runCommand([this] { MDIForm_Activate(); });
  });
}

void frmMdiRiruda::endProgram() {
  // m_ending keeps a later activation from starting the login while the window hides and the
  // queued quit is pending.
  m_ending = true;
  hide();
  if (m_splash) m_splash->hide();
  // Also when the event loop has not started yet.
  QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}

void frmMdiRiruda::closeEvent(QCloseEvent* event) {
  // A new order with unsaved rows asks first; its Cancel keeps the program open.
  if (IOrderWindow* order = Neighbours::newOrder(); order && order->Loaded() && order->Window()) {
    // The close goes to the order's child window when it has one, otherwise to the order widget
    // itself.
    QWidget* frame = subWindowOf(order->Window()) ? subWindowOf(order->Window()) : order->Window();
    if (!frame->close()) {
      event->ignore();
      return;
    }
  }
  // OrderlyExit runs for each accepted close, but endProgram only after a successful start-up;
  // MDIForm_Load ends the program itself when start-up fails.
  izorv::shell::OrderlyExit(*this);
  event->accept();
  if (m_started) endProgram();
}

void frmMdiRiruda::MDIForm_Activate() {
  // The login runs at most once, only after start-up succeeded and while the program is not
  // ending; any result other than LoggedIn ends the program.
  if (!m_activated && m_started && !m_ending) {
    // The first activation: the login runs here.
    m_activated = true;
    if (izorv::shell::LoginUser(*this) != izorv::shell::LoginResult::LoggedIn) {
      endProgram();
      return;
    }
  }
  // After the sleep close the panel is left untouched; otherwise panel 1 shows the device list's
  // row count, e.g. 'Počet záznamů: 42' for 42 rows.
  if (m_sleepClosed) return;
  if (IDeviceList* list = Neighbours::deviceList())
    SetStatusPanel(1, QStringLiteral("Počet záznamů: ") + QString::number(list->Rows()));
}

void frmMdiRiruda::MDIForm_Deactivate() {
  // Deactivation clears panel 1, so the row count shows only while the main window is active.
  if (!m_sleepClosed) SetStatusPanel(1, QString());
}

void frmMdiRiruda::changeEvent(QEvent* event) {
  if (event->type() == QEvent::ActivationChange) {
    // Both branches run through runCommand, so an error from the login or the status update shows
    // as a message box instead of leaving the event handler.
    runCommand([this] {
      if (isActiveWindow())
        MDIForm_Activate();
      else
        MDIForm_Deactivate();
    });
  }
  QMainWindow::changeEvent(event);
}

bool frmMdiRiruda::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_mdi && event->type() == QEvent::Resize) {
    // After the window area has taken its new size.
    QTimer::singleShot(0, this, [this] { runCommand([this] { PrehledResize(); }); });
  }
  // The event is never consumed; the window area still handles its own resize.
  return QMainWindow::eventFilter(watched, event);
}

QMdiSubWindow* frmMdiRiruda::AddChild(QWidget* window) {
  QMdiSubWindow* sub = m_mdi->addSubWindow(window);
  // The frame takes over the widget's delete-on-close setting, so closing a widget that is not
  // deleted on close leaves both frame and widget in existence.
  sub->setAttribute(Qt::WA_DeleteOnClose, window->testAttribute(Qt::WA_DeleteOnClose));
  return sub;
}

// ----- Menus -----------------------------------------------------------------------------

void frmMdiRiruda::buildMenus() {
  const QList<MenuItemDef>& tree = menuTree();
  // Any name that some item names as its parent becomes a submenu; the others become separators
  // (caption '-') or plain actions.
  QSet<QString> parents;
  for (const MenuItemDef& d : tree) parents.insert(d.parent);

  for (const MenuItemDef& d : tree) {
    QAction* action = nullptr;
    if (parents.contains(d.name)) {
      auto* menu = new QMenu(d.caption, this);
      menu->setObjectName(d.name);
      m_menus.insert(d.name, menu);
      action = menu->menuAction();
    } else if (d.caption == QLatin1String("-")) {
      action = new QAction(this);
      action->setSeparator(true);
    } else {
      action = new QAction(d.caption, this);
      // Shortcut text is read in portable form, e.g. 'Ctrl+N', whatever the user's locale.
      if (!d.key.isEmpty()) action->setShortcut(QKeySequence(d.key, QKeySequence::PortableText));
    }
    action->setObjectName(d.name);
    // The wanted flag starts from the tree's disabled setting; tests that on() registers later can
    // only narrow the enabled state.
    action->setProperty(kWanted, !d.disabled);
    action->setEnabled(!d.disabled);
    action->setVisible(!d.hidden);
    if (d.parent.isEmpty())
      menuBar()->addAction(action);
    else
      m_menus.value(d.parent)->addAction(action);
    m_items.insert(d.name, action);
  }

  // The section items carry their section's Id.
  m_items.value(QStringLiteral("mnuSekce_0"))->setData(QStringLiteral("0"));
  m_items.value(QStringLiteral("mnuPowerEndApplication"))->setCheckable(true);
  m_items.value(QStringLiteral("mnuPowerDisableSuspend"))->setCheckable(true);

  // Opening a menu first tells the picture viewer; "Evidence" lists the child windows.
  for (const char* name : {"mnuEvidence", "mnuCisel", "mnuTisk", "mnuNahled", "mnuObjednavky", "mnuLokal"}) {
    // NotifyViewer runs through runCommand before each listed menu opens, so a failure shows as a
    // message box and the menu still opens.
    connect(m_menus.value(QString::fromLatin1(name)), &QMenu::aboutToShow, this,
            [this] { runCommand([] { NotifyViewer(); }); });
  }
  // Connected after the loop, so for Evidence the viewer is told before the window list is
  // rebuilt.
  connect(m_menus.value(QStringLiteral("mnuEvidence")), &QMenu::aboutToShow, this, &frmMdiRiruda::rebuildWindowList);
}

QAction* frmMdiRiruda::MenuItem(const QString& name) const { return m_items.value(name); }

QMenu* frmMdiRiruda::Menu(const QString& name) const { return m_menus.value(name); }

void frmMdiRiruda::SetItemEnabled(const QString& name, bool enabled) {
  QAction* action = m_items.value(name);
  // Unknown names are ignored; the wish is stored even while the item is unavailable, so
  // updateAvailability can enable it once its window appears.
  if (!action) return;
  action->setProperty(kWanted, enabled);
  action->setEnabled(enabled && ItemAvailable(name));
}

bool frmMdiRiruda::ItemWanted(const QString& name) const {
  QAction* action = m_items.value(name);
  return action && action->property(kWanted).toBool();
}

bool frmMdiRiruda::ItemAvailable(const QString& name) const {
  // An item without a test registered by on() counts as always available.
  const auto needs = m_needs.value(name);
  return !needs || needs();
}

void frmMdiRiruda::updateAvailability() {
  // Only items with a test are touched; the others keep whatever SetItemEnabled last set.
  for (auto it = m_needs.cbegin(); it != m_needs.cend(); ++it) {
    QAction* action = m_items.value(it.key());
    if (action) action->setEnabled(action->property(kWanted).toBool() && (!it.value() || it.value()()));
  }
}

void frmMdiRiruda::rebuildWindowList() {
  QMenu* menu = m_menus.value(QStringLiteral("mnuEvidence"));
  for (QAction* a : std::as_const(m_windowList)) {
    menu->removeAction(a);
    a->deleteLater();
  }
  m_windowList.clear();
  const QList<QMdiSubWindow*> windows = m_mdi->subWindowList();
  // With no child windows, not even the separator is added.
  if (windows.isEmpty()) return;
  auto* sep = new QAction(menu);
  sep->setSeparator(true);
  m_windowList.append(sep);
  int n = 0;
  for (QMdiSubWindow* sub : windows) {
    ++n;
    QString title = sub->windowTitle();
    title.replace(QLatin1Char('&'), QStringLiteral("&&"));
    // The first nine windows get a numbered mnemonic: a third window titled 'A&B' becomes '&3
    // A&&B', shown as '3 A&B' with the 3 underlined.
    auto* a = new QAction(n < 10 ? QStringLiteral("&%1 %2").arg(n).arg(title) : title, menu);
    a->setObjectName(QStringLiteral("mnuEvidence_window"));
    a->setCheckable(true);
    a->setChecked(sub == m_mdi->activeSubWindow());
    // The QPointer makes an entry for a window closed since the list was built do nothing.
    QPointer<QMdiSubWindow> target(sub);
    connect(a, &QAction::triggered, this, [this, target] {
      if (target) m_mdi->setActiveSubWindow(target);
    });
    m_windowList.append(a);
  }
  menu->addActions(m_windowList);
}

// Shows the mnuLokal submenu as a pop-up at a screen position and returns once it closes.
void frmMdiRiruda::PopupLokal(const QPoint& globalPos) { m_menus.value(QStringLiteral("mnuLokal"))->exec(globalPos); }

// ----- Status bar and caption -----------------------------------------------------------

QString frmMdiRiruda::StatusPanel(int index) const {
  // Panels are numbered from 1; any other index reads as an empty string, and SetStatusPanel
  // ignores it.
  return index >= 1 && index <= 2 ? m_panels[index - 1]->text() : QString();
}

void frmMdiRiruda::SetStatusPanel(int index, const QString& text) {
  if (index >= 1 && index <= 2) m_panels[index - 1]->setText(text);
}

QString frmMdiRiruda::SectionCaption(const QString& sectionName) {
  return QStringLiteral("Zorv [ ") + sectionName + QStringLiteral(" ]");
}

// Id 0 and kNoSection have fixed names; any other Id uses the trimmed Nazev, or 'Sekce ' plus the
// Id when Nazev is empty, null or blank, e.g. Id 7 with Nazev '  ' gives 'Sekce 7'.
QString frmMdiRiruda::SectionDisplayName(long Id, const vb::Variant& Nazev) {
  if (Id == 0) return QStringLiteral("Všechny záznamy");
  if (Id == kNoSection) return QStringLiteral("Žádná sekce");
  const QString name = (Nazev.isEmpty() || Nazev.isNull()) ? QString() : vb::CStr(Nazev).trimmed();
  return name.isEmpty() ? QStringLiteral("Sekce ") + QString::number(Id) : name;
}

void frmMdiRiruda::SetSectionCaption(const QString& sectionName) { setWindowTitle(SectionCaption(sectionName)); }

void frmMdiRiruda::mnuSekce_Click(int Index) { izorv::shell::SwitchSection(*this, Index); }

// ----- Splash and layout ------------------------------------------------------------------

void frmMdiRiruda::ShowSplash() {
  // The splash is created once and reused; its two texts are rewritten on every call.
  if (!m_splash) m_splash = new frmConnect();
  m_splash->lblVerze()->setText(QStringLiteral("Verze ") + ProgramVersion());
  m_splash->lblKoment()->setText(QStringLiteral("Probíhá připojování na iZorv.mdb..."));
  m_splash->show();
  m_splash->raise();
  ui::LongWork::pump();
}

frmConnect* frmMdiRiruda::Splash() const { return m_splash; }

// Only starts the 500 ms timer; that timer's handler in wireCommands hides and deletes the splash.
void frmMdiRiruda::Zhasni() { m_tmrSplash->start(); }

// Stretches the device list's child window over the whole window area from the top-left corner,
// never below the frame's minimum size hint.
void frmMdiRiruda::PrehledResize() {
  IDeviceList* list = Neighbours::deviceList();
  QMdiSubWindow* sub = list ? subWindowOf(list->Window()) : nullptr;
  if (!sub) return;
  // A minimised or tiny main window: nothing to lay out (the window area keeps the icons of
  // minimised child windows along its bottom by itself).
  if (isMinimized() || ui::pixelsToTwips(height()) <= 1451 || ui::pixelsToTwips(width()) <= 200) return;

  bool minimised = false;
  const IChildWindow* watched[] = {Neighbours::deviceCard(), Neighbours::recordSelection(), Neighbours::newOrder()};
  // The loop stops at the first of card, record selection and new order that is loaded, visible
  // and minimised; windows that are not loaded are skipped.
  for (const IChildWindow* child : watched) {
    if (minimised) break;
    if (child && child->Loaded()) {
      QWidget* w = child->Window();
      QWidget* frame = subWindowOf(w) ? subWindowOf(w) : w;
      minimised = frame && frame->isVisible() && frame->isMinimized();
    }
  }
  if (sub->isMinimized() || sub->isMaximized()) sub->showNormal();
  const QRect area = m_mdi->viewport()->rect();
  // A row at the bottom stays free for the icons of minimised child windows.
  int h = area.height() - (minimised ? ui::twipsToPixels(500) : 0);
  h = std::max(h, sub->minimumSizeHint().height());
  sub->setGeometry(0, 0, std::max(area.width(), sub->minimumSizeHint().width()), h);
}

// ----- Commands ---------------------------------------------------------------------------

void frmMdiRiruda::runCommand(const std::function<void()>& command) {
  // Runtime errors show their description, or their number when the description is empty; any
  // other standard exception shows its what() text. Both are logged, and exceptions of other types
  // pass through.
  try {
    command();
  } catch (const vb::RuntimeError& e) {
    qCWarning(lcShell) << "a command failed:" << vb::describe(e);
    ui::MsgBox(e.description().isEmpty() ? QStringLiteral("Při provádění funkce došlo k chybě č. %1.").arg(e.number())
                                         : e.description(),
               ui::vbCritical, QStringLiteral("iZorv"));
  } catch (const std::exception& e) {
    qCWarning(lcShell) << "a command failed:" << vb::describe(e);
    ui::MsgBox(QStringLiteral("Při provádění funkce došlo k chybě:\r\n") + QString::fromLocal8Bit(e.what()),
               ui::vbCritical, QStringLiteral("iZorv"));
  }
}

void frmMdiRiruda::idleCommand(std::function<void()> command) {
  // The QPointer makes a command queued for idle time skip itself if the main window was destroyed
  // in between.
  QPointer<frmMdiRiruda> self(this);
  ui::LongWork::whenIdle([self, command = std::move(command)] {
    if (self) self->runCommand(command);
  });
}

void frmMdiRiruda::on(const QString& name, std::function<void()> command, std::function<bool()> needs) {
  QAction* action = m_items.value(name);
  Q_ASSERT(action);
  if (!action) return;
  // A given test serves updateAvailability and is checked again just before the command runs.
  if (needs) m_needs.insert(name, needs);
  connect(action, &QAction::triggered, this, [this, name, command = std::move(command)] {
    // A command chosen while long data work runs is carried out once the work has ended.
    QPointer<frmMdiRiruda> self(this);
    ui::LongWork::whenIdle([self, name, command] {
      // A command whose window is missing does nothing, also when reached from code; after
      // the sleep close no command runs (a shortcut reaches its item under a disabled menu).
      if (!self || self->m_sleepClosed || !self->ItemAvailable(name)) return;
      self->runCommand(command);
    });
  });
}

void frmMdiRiruda::closeSelection() {
  IRecordSelection* sel = Neighbours::recordSelection();
  if (sel && sel->Loaded()) sel->Deaktivuj();
}

void frmMdiRiruda::loadedGatedRun(ILoadedGatedWindow* window) {
  // Load may leave the window unloaded; then Run is skipped and Unload is called instead.
  window->Load();
  if (window->Loaded())
    window->Run();
  else
    window->Unload();
}

void frmMdiRiruda::editCard(uint8_t novyZaznam, bool viewOnly, bool closesSelection) {
  // novyZaznam goes straight to the card; in view mode it is ignored and the card is switched to
  // browsing.
  if (closesSelection) closeSelection();
  IDeviceCard* card = Neighbours::deviceCard();
  if (viewOnly)
    card->SetProhlizeni(true, true, true);
  else
    card->SetNovyZaznam(novyZaznam);
  card->Run();
}

void frmMdiRiruda::newInspectionReport() {
  long id = 0;
  // Without a current device in the list only a warning tone sounds; otherwise a new report for
  // that device opens.
  if (!Neighbours::currentListDeviceId(id)) {
    izorv::WarningTone();
    return;
  }
  IInspectionReport* report = Neighbours::inspectionReport();
  report->SetNovyZaznam(true);
  report->SetIdZ(id);
  report->Run(false);
}

void frmMdiRiruda::inspectionReportsOfDevice() {
  NotifyViewer();
  long id = 0;
  if (!Neighbours::currentListDeviceId(id)) {
    izorv::WarningTone();
    return;
  }
  // The right is checked only after a device was found, so without a device the tone sounds even
  // for a user without the right.
  if (!Neighbours::rights()->IsEnable(kRightRevize)) return;
  IInspectionOverview* overview = Neighbours::inspectionOverview();
  // A loaded overview is unloaded before SetZarizeni and ShowNonModal, so each call starts from an
  // unloaded window.
  if (overview->Loaded()) overview->Unload();
  overview->SetZarizeni(id);
  overview->ShowNonModal();
}

void frmMdiRiruda::allInspectionReports() {
  NotifyViewer();
  if (!Neighbours::rights()->IsEnable(kRightRevize)) return;
  IInspectionOverview* overview = Neighbours::inspectionOverview();
  // Unlike the per-device command, it passes 0, needs no current device and opens the overview
  // modally.
  overview->SetZarizeni(0);
  overview->ShowModal();
}

void frmMdiRiruda::planPopup() {
  long id = 0;
  if (!Neighbours::currentListDeviceId(id)) {
    izorv::WarningTone();
    return;
  }
  IDeviceList* list = Neighbours::deviceList();
  // Empty or null fields read as empty strings, so a device with Nazev 'X' and no Typ gives 'Plán
  // údržby a objednávky - X '.
  auto text = [list](const char* field) {
    const vb::Variant v = list->Field(QString::fromLatin1(field));
    return (v.isEmpty() || v.isNull()) ? QString() : vb::CStr(v);
  };
  const QString caption =
      QStringLiteral("Plán údržby a objednávky - ") + text("Nazev") + QLatin1Char(' ') + text("Typ");
  ui::LongWork::pump();
  Neighbours::serviceInfo()->Show(caption, id);
}

void frmMdiRiruda::mnuZamkni_Click() {
  long id = 0;
  if (!Neighbours::currentListDeviceId(id)) {
    izorv::WarningTone();
    return;
  }
  Neighbours::serverLink()->Zamkni(id);
}

void frmMdiRiruda::mnuOdemkni_Click() { izorv::shell::CheckInCommand(*this); }

int frmMdiRiruda::HelpContextID(const QWidget* child) {
  // Uses the HelpContextID property of the nearest widget on the way up from child that has it
  // set, e.g. a child without it inside a frame whose property is 5 gives 5; none at all gives 0.
  for (const QWidget* w = child; w; w = w->parentWidget()) {
    const QVariant v = w->property("HelpContextID");
    if (v.isValid()) return v.toInt();
  }
  return 0;
}

void frmMdiRiruda::showHelp() {
  // A help file that cannot be shown is told with its place; any other failure ends the
  // command silently.
  try {
    QMdiSubWindow* active = m_mdi->currentSubWindow();
    if (!active) return;
    // A frame without a widget is searched from itself; if the widget's chain yields 0, the
    // frame's own chain is tried.
    QWidget* child = active->widget() ? active->widget() : active;
    int context = HelpContextID(child);
    if (context == 0) context = HelpContextID(active);
    if (!HelpWindow::showTopic(m_helpFile, context))
      ui::MsgBox(QStringLiteral("Soubor nápovědy ") + QDir::toNativeSeparators(m_helpFile) +
                     QStringLiteral(" nebyl nalezen nebo jej nelze přečíst."),
                 ui::vbExclamation, windowTitle());
  } catch (const std::exception& e) {
    qCWarning(lcShell) << "showing the help failed:" << vb::describe(e);
  }
}

void frmMdiRiruda::powerClicked(QAction* clicked, QAction* other, const QString& valueName,
                                const QString& otherValueName) {
  // The item has already turned its check mark over.
  if (m_inPowerClick) {
    // A click arriving while another is handled only turns its own check mark back, with signals
    // blocked, and stores nothing.
    QSignalBlocker block(clicked);
    clicked->setChecked(!clicked->isChecked());
    return;
  }
  m_inPowerClick = true;
  // The value goes under the current user's settings key as the string '1' or '0'.
  RegistrySetValue(HKEY_CURRENT_USER, SettingsKey(), valueName, REG_SZ,
                   vb::Variant(clicked->isChecked() ? QStringLiteral("1") : QStringLiteral("0")));
  // The two power options exclude each other: checking one while the other is checked clears the
  // other and stores '0' for it, and in that case no delayed powerSettingsChanged is started.
  if (clicked->isChecked() && other->isChecked()) {
    other->setChecked(false);
    RegistrySetValue(HKEY_CURRENT_USER, SettingsKey(), otherValueName, REG_SZ, vb::Variant(QStringLiteral("0")));
  } else {
    m_tmrSetPowerState->start();
  }
  m_inPowerClick = false;
}

void frmMdiRiruda::wireCommands() {
  using N = Neighbours;
  // Each test checks that the window its command uses exists, so an item is enabled only while
  // that window is there.
  auto list = [] { return N::deviceList() != nullptr; };
  auto card = [] { return N::deviceCard() != nullptr; };

  // Evidence.
  on(
      QStringLiteral("mnuSekce_0"), [this] { mnuSekce_Click(0); }, list);
  auto checkOut = [] { return N::deviceList() && N::serverLink(); };
  on(
      QStringLiteral("mnuZamkni"), [this] { mnuZamkni_Click(); }, checkOut);
  on(
      QStringLiteral("mnuLokalZamkni"), [this] { mnuZamkni_Click(); }, checkOut);
  // Outside remote access an administrator clears another user's check-out without the
  // server link.
  auto checkIn = [] { return N::deviceList() && (lInternet ? N::serverLink() != nullptr : N::rights() != nullptr); };
  on(
      QStringLiteral("mnuOdemkni"), [this] { mnuOdemkni_Click(); }, checkIn);
  on(
      QStringLiteral("mnuLokalOdemkni"), [this] { mnuOdemkni_Click(); }, checkIn);
  // The first argument sets the card's mode: 1 new, 2 copy, 0 edit or view.
  on(
      QStringLiteral("mnuNovy"), [this] { editCard(1, false, true); }, card);
  on(
      QStringLiteral("mnuLokalNovy"), [this] { editCard(1, false, true); }, card);
  on(
      QStringLiteral("mnuKopie"), [this] { editCard(2, false, true); }, card);
  on(
      QStringLiteral("mnuLokalKopie"), [this] { editCard(2, false, true); }, card);
  on(
      QStringLiteral("mnuUpravit"), [this] { editCard(0, false, true); }, card);
  // The pop-up Edit and View keep the record selection open; their main-menu counterparts close it
  // first.
  on(
      QStringLiteral("mnuLokalUpravit"), [this] { editCard(0, false, false); }, card);
  on(
      QStringLiteral("mnuProhlizet"), [this] { editCard(0, true, true); }, card);
  on(
      QStringLiteral("mnuLokalProhlizet"), [this] { editCard(0, true, false); }, card);
  auto deleteOne = [this] {
    closeSelection();
    N::deviceList()->Delete();
  };
  on(QStringLiteral("mnuZrusit"), deleteOne, list);
  on(QStringLiteral("mnuLokalZrusit"), deleteOne, list);
  on(
      QStringLiteral("mnuZrusitVse"),
      [this] {
        closeSelection();
        N::deviceList()->DeleteAll();
      },
      list);
  // The current device into the open new order (both items stay hidden).
  on(QStringLiteral("mnuPridatDoObj"), izorv::shell::AddToOrder, [] { return N::newOrder() != nullptr; });
  on(QStringLiteral("mnuLokalPridatDoObj"), izorv::shell::AddToOrder, [] { return N::newOrder() != nullptr; });
  on(
      QStringLiteral("mnuVyber"),
      [] {
        IRecordSelection* sel = N::recordSelection();
        // A loaded selection is restored to its normal size; otherwise it is opened as a non-modal
        // window.
        if (sel->Loaded())
          sel->RestoreNormal();
        else
          sel->ShowNonModal();
      },
      [] { return N::recordSelection() != nullptr; });
  on(
      QStringLiteral("mnuHZmeny"), [] { N::bulkChange()->Run(); }, [] { return N::bulkChange() != nullptr; });

  auto hasMaintenance = [] { return N::maintenance() != nullptr; };
  auto hasDocuments = [] { return N::documents() != nullptr; };
  auto hasNotePad = [] { return N::notePad() != nullptr; };
  on(
      QStringLiteral("mnuServis"),
      [this] {
        closeSelection();
        loadedGatedRun(N::maintenance());
      },
      hasMaintenance);
  on(
      QStringLiteral("mnuDokumenty"),
      [this] {
        closeSelection();
        loadedGatedRun(N::documents());
      },
      hasDocuments);
  on(
      QStringLiteral("mnuBlok"),
      [this] {
        closeSelection();
        loadedGatedRun(N::notePad());
      },
      hasNotePad);
  on(
      QStringLiteral("mnuLokalBlok"), [this] { loadedGatedRun(N::notePad()); }, hasNotePad);
  // The pop-up's modal windows open once the pop-up menu has closed.
  on(
      QStringLiteral("mnuLokalServis"), [this] { m_tmrLokalServisy->start(); }, hasMaintenance);
  on(
      QStringLiteral("mnuLokalDokumenty"), [this] { m_tmrLokalDokumenty->start(); }, hasDocuments);
  // Each handler stops its timer and defers the work until long data work ends, checking again
  // that the window still exists.
  connect(m_tmrLokalServisy, &QTimer::timeout, this, [this] {
    m_tmrLokalServisy->stop();
    idleCommand([this] {
      if (N::maintenance()) loadedGatedRun(N::maintenance());
    });
  });
  connect(m_tmrLokalDokumenty, &QTimer::timeout, this, [this] {
    m_tmrLokalDokumenty->stop();
    idleCommand([this] {
      if (N::documents()) loadedGatedRun(N::documents());
    });
  });

  auto newReport = [] { return N::deviceList() && N::inspectionReport(); };
  on(
      QStringLiteral("mnuRevize"), [this] { newInspectionReport(); }, newReport);
  on(
      QStringLiteral("mnuLokalRevize"), [this] { newInspectionReport(); }, newReport);
  auto deviceReports = [] { return N::deviceList() && N::inspectionOverview() && N::rights(); };
  on(
      QStringLiteral("mnuRevizeZarizeni"), [this] { inspectionReportsOfDevice(); }, deviceReports);
  on(
      QStringLiteral("mnuLokalRevizeZarizeni"), [this] { inspectionReportsOfDevice(); }, deviceReports);
  on(
      QStringLiteral("mnuPrehledRevizi"), [this] { allInspectionReports(); },
      [] { return N::inspectionOverview() && N::rights(); });
  on(
      QStringLiteral("mnuLokalPlan"), [this] { planPopup(); }, [] { return N::deviceList() && N::serviceInfo(); });

  on(
      QStringLiteral("mnuImportZorv"),
      [] {
        // The item stays enabled for other users; the right is checked when the command runs, and
        // only a warning tone answers.
        if (!N::rights()->Administrator()) {
          izorv::WarningTone();
          return;
        }
        // Errors raised while the import window loads are ignored.
        try {
          N::importWindow()->ShowModal();
        } catch (const std::exception& e) {
          qCWarning(lcShell) << "the import window failed to load:" << vb::describe(e);
        }
      },
      [] { return N::importWindow() && N::rights(); });
  on(
      QStringLiteral("mnuZaloha"), [] { N::backup()->Run(); }, [] { return N::backup() != nullptr; });
  // Goes through close(), so the new-order question and OrderlyExit in closeEvent apply; with no
  // test the item is always available.
  on(QStringLiteral("mnuKonec"), [this] { close(); });

  // Code lists.
  const struct {
    const char* item;
    CodeListWindow window;
  } codeLists[] = {
      {"mnuZariz", CodeListWindow::frmCisZarizeni},       {"mnuSOrg", CodeListWindow::frmCisSOrg},
      {"mnuSOddel", CodeListWindow::frmCisOddeleni},      {"mnuOrg", CodeListWindow::frmCisOrg},
      {"mnuTrida", CodeListWindow::frmCisTrida},          {"mnuCisServisu", CodeListWindow::frmCisServisy},
      {"mnuCisTechnici", CodeListWindow::frmCisTechnici}, {"mnuPremist", CodeListWindow::frmCisPremist},
      {"mnuZemePuv", CodeListWindow::frmCisZemePuv},
  };
  for (const auto& c : codeLists) {
    // The enum value is copied into the lambdas, so they do not depend on the table after this
    // loop.
    const CodeListWindow w = c.window;
    on(
        QString::fromLatin1(c.item), [w] { N::codeList(w)->Run(); }, [w] { return N::codeList(w) != nullptr; });
  }

  // Reports.
  const struct {
    const char* item;
    ReportCommand command;
  } reports[] = {
      {"mnuSesPrehled", ReportCommand::mnuSesPrehled},
      {"mnuSesPrehledEX", ReportCommand::mnuSesPrehledEX},
      {"mnuSesKarta", ReportCommand::mnuSesKarta},
      {"mnuSesServis", ReportCommand::mnuSesServis},
      {"mnuSesServisNaklady", ReportCommand::mnuSesServisNaklady},
      {"mnuSesServisNakladyEX", ReportCommand::mnuSesServisNakladyEX},
      {"mnuSesServisNakladyOrg", ReportCommand::mnuSesServisNakladyOrg},
      {"mnuSesServisNakladyOrgEX", ReportCommand::mnuSesServisNakladyOrgEX},
      {"mnuSesZapis", ReportCommand::mnuSesZapis},
  };
  for (const auto& r : reports) {
    const ReportCommand cmd = r.command;
    on(
        QString::fromLatin1(r.item), [cmd] { N::reports()->Run(cmd); }, [] { return N::reports() != nullptr; });
  }

  // Preview pictures.
  auto preview = [] { return N::previewCommands() != nullptr; };
  on(
      QStringLiteral("mnuZobraz"), [] { N::previewCommands()->mnuZobraz_Click(); }, preview);
  on(
      QStringLiteral("mnuLokalNahled"), [] { N::previewCommands()->mnuZobraz_Click(); }, preview);
  on(
      QStringLiteral("mnuPrirad"), [] { N::previewCommands()->mnuPrirad_Click(); }, preview);
  on(
      QStringLiteral("mnuPriradS"), [] { N::previewCommands()->mnuPriradS_Click(); }, preview);
  on(
      QStringLiteral("mnuDelNahled"), [] { N::previewCommands()->mnuDelNahled_Click(); }, preview);

  // Orders.
  on(
      QStringLiteral("mnuNovaObj"), [] { N::newOrder()->ShowNormal(); }, [] { return N::newOrder() != nullptr; });
  on(
      QStringLiteral("mnuPrehledObj"), [] { N::orderOverview()->ShowModal(); },
      [] { return N::orderOverview() != nullptr; });
  on(
      QStringLiteral("mnuPrehledObjServisu"), [] { N::orderedTasks()->ShowModal(); },
      [] { return N::orderedTasks() != nullptr; });

  // Settings.
  on(
      QStringLiteral("mnuPrehPol"), [] { N::listColumns()->Run(); }, [] { return N::listColumns() != nullptr; });
  on(
      QStringLiteral("mnuUsers"), [] { N::users()->Run(); }, [] { return N::users() != nullptr; });
  on(
      QStringLiteral("mnuServer"),
      [] {
        // Only an administrator moves the data file, whatever the menu state says.
        if (!N::rights()->Administrator()) {
          refuseRight();
          return;
        }
        N::dataPathDialog()->ShowModal();
      },
      [] { return N::dataPathDialog() && N::rights(); });
  on(
      QStringLiteral("mnuDefSkupin"), [] { N::sectionDefinitions()->Run(); },
      [] { return N::sectionDefinitions() != nullptr; });
  // In remote access the reload needs the server link.
  on(
      QStringLiteral("mnuNactiData"), [this] { izorv::shell::ReloadDataCommand(*this); },
      [] { return N::rights() && (!lInternet || N::serverLink()); });

  QAction* powerEnd = m_items.value(QStringLiteral("mnuPowerEndApplication"));
  QAction* powerDisable = m_items.value(QStringLiteral("mnuPowerDisableSuspend"));
  // Both items share powerClicked with the roles swapped: the clicked item and its value name come
  // first.
  on(QStringLiteral("mnuPowerEndApplication"), [this, powerEnd, powerDisable] {
    powerClicked(powerEnd, powerDisable, QStringLiteral("POWEREND"), QStringLiteral("POWERDISABLE"));
  });
  on(QStringLiteral("mnuPowerDisableSuspend"), [this, powerEnd, powerDisable] {
    powerClicked(powerDisable, powerEnd, QStringLiteral("POWERDISABLE"), QStringLiteral("POWEREND"));
  });
  // Fires 300 ms after the last start, so quick successive changes give a single signal.
  connect(m_tmrSetPowerState, &QTimer::timeout, this, [this] {
    m_tmrSetPowerState->stop();
    emit powerSettingsChanged();
  });

  // Help.
  on(QStringLiteral("mnuHelp"), [this] { showHelp(); });
  on(QStringLiteral("mnuAbout"), [this] {
    // The About box lives on the stack and is destroyed when exec returns.
    frmAbout about(this);
    about.exec();
  });

  // The splash goes half a second after the device list first stood.
  connect(m_tmrSplash, &QTimer::timeout, this, [this] {
    m_tmrSplash->stop();
    if (m_splash) {
      m_splash->hide();
      // Once deleteLater has run, the QPointer m_splash is null, so the destructor skips it and
      // ShowSplash builds a new splash.
      m_splash->deleteLater();
    }
  });
}
