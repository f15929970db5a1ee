#pragma once
// frmMdiRiruda, the main window: a window area that holds every other window of the
// program, the menu bar with almost every command, the pop-up menu "Funkce" of the device
// list, and the status bar sta.
//
// Commands that open windows of the program's other parts reach them through Neighbours;
// an item whose window is not installed is disabled, whatever its wanted state.

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <functional>

#include "platform/vbrt/Variant.h"

class QAction;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QTimer;
class frmConnect;
class ILoadedGatedWindow;

class frmMdiRiruda : public QMainWindow {
  Q_OBJECT

 public:
  // The program's version, "1.5.3": the same as the data version it writes.
  static QString ProgramVersion();

  explicit frmMdiRiruda(QWidget* parent = nullptr);
  ~frmMdiRiruda() override;

  // The one main window while it exists, else nullptr.
  static frmMdiRiruda* instance();

  // Start-up: runs once when the program starts and shows the window; a start-up that
  // fails ends the program (Ending()).
  void MDIForm_Load();
  // True once the program is on its way out (a failed start-up or login).
  bool Ending() const { return m_ending; }
  // Every activation of the window (the first one logs the user in) and every
  // deactivation.
  void MDIForm_Activate();
  void MDIForm_Deactivate();
  // After the sleep close the status bar keeps "Návrat z režimu spánku": activations no
  // longer show the record count.
  void SetSleepClosed() { m_sleepClosed = true; }

  // The data version found at start-up, major.minor.revision.
  QString cVerzeProgramu;

  QMdiArea* mdiArea() const { return m_mdi; }
  // Adds a window of the program as a child window of the window area.
  QMdiSubWindow* AddChild(QWidget* window);

  // ----- Menus -----
  // A menu item (a submenu's item is its menu action; separators included) by name.
  QAction* MenuItem(const QString& name) const;
  // A submenu by name (mnuEvidence, mnuLokal, ...).
  QMenu* Menu(const QString& name) const;
  // The wanted enabled state of an item; it is shown enabled only while the windows its
  // command needs are installed.
  void SetItemEnabled(const QString& name, bool enabled);
  bool ItemWanted(const QString& name) const;
  // True while the item's command has every window it needs.
  bool ItemAvailable(const QString& name) const;
  // Pops up "Funkce" at a screen position (the device list's right click).
  void PopupLokal(const QPoint& globalPos);

  // ----- Status bar sta: panel 1 record count and progress, panel 2 the mode -----
  QString StatusPanel(int index) const;
  void SetStatusPanel(int index, const QString& text);

  // ----- Caption -----
  // "Zorv [ " + name + " ]".
  static QString SectionCaption(const QString& sectionName);
  // The name of a section in the caption (the one rule for it): "Všechny záznamy" for 0,
  // "Žádná sekce" for kNoSection, else the trimmed Nazev, or "Sekce " and the Id when that
  // is empty or missing.
  static QString SectionDisplayName(long Id, const vb::Variant& Nazev);
  void SetSectionCaption(const QString& sectionName);

  // ----- Register sections -----
  // Makes the section of item Index of the section menu current.
  void mnuSekce_Click(int Index);

  // ----- Splash and layout -----
  // Fills the splash window with the version and the progress text and shows it.
  void ShowSplash();
  frmConnect* Splash() const;
  // Removes the splash window half a second later (called once the device list stands).
  void Zhasni();
  // Lays out the device list to fill the window area.
  void PrehledResize();

  // ----- Help -----
  // The help file: our help pages' index; the program folder's help/index.html unless set.
  QString HelpFile() const { return m_helpFile; }
  void SetHelpFile(const QString& file) { m_helpFile = file; }
  // The help context of a child window: its "HelpContextID" property (0 when unset).
  static int HelpContextID(const QWidget* child);

 signals:
  // The sleep settings changed and the menu has closed: the power handling applies them.
  void powerSettingsChanged();

 protected:
  void changeEvent(QEvent* event) override;
  // Closing the main window ends the program: the orderly exit logs the user out.
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void buildMenus();
  void wireCommands();
  void on(const QString& name, std::function<void()> command, std::function<bool()> needs = {});
  void runCommand(const std::function<void()>& command);
  // Runs a command through runCommand once no long data work runs (at once when none does).
  void idleCommand(std::function<void()> command);
  void updateAvailability();
  void rebuildWindowList();

  // Steps shared by the commands.
  void closeSelection();
  void loadedGatedRun(ILoadedGatedWindow* window);
  void editCard(uint8_t novyZaznam, bool viewOnly, bool closesSelection);
  void newInspectionReport();
  void inspectionReportsOfDevice();
  void allInspectionReports();
  void planPopup();
  void showHelp();
  void powerClicked(QAction* clicked, QAction* other, const QString& valueName, const QString& otherValueName);

  // Remote-access commands.
  void mnuZamkni_Click();
  void mnuOdemkni_Click();

  QMdiArea* m_mdi = nullptr;
  QHash<QString, QAction*> m_items;
  QHash<QString, QMenu*> m_menus;
  QHash<QString, std::function<bool()>> m_needs;
  QList<QAction*> m_windowList;
  QLabel* m_panels[2] = {nullptr, nullptr};
  QTimer* m_tmrLokalServisy = nullptr;
  QTimer* m_tmrLokalDokumenty = nullptr;
  QTimer* m_tmrSplash = nullptr;
  QTimer* m_tmrSetPowerState = nullptr;
  QPointer<frmConnect> m_splash;
  QString m_helpFile;
  bool m_activated = false;
  bool m_started = false;  // the start-up opened the data: the first activation logs in
  bool m_ending = false;
  bool m_sleepClosed = false;
  void endProgram();
  bool m_inPowerClick = false;
};
