#pragma once
// frmEditE, the device card: one device (a row of Zarizeni) created, copied, edited or
// viewed on four tabs, with its service plans, handover participants and accessories.
//
// DeviceCard is the card as the rest of the program knows it (installed for the whole run);
// it checks the rights, check-out and locks in Run and creates a frmEditE window inside the
// main window for each opening. The window fills itself on its first activation and builds
// what lies on the other tabs when it is first needed: the plan grid (its rows are read at the
// activation) when its tab is first entered, the handover and accessories tabs with their
// rows when one of them is first entered. It saves through SaveDeviceCard: one transaction,
// and never over a newer save of the same device.
#include <QHash>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <array>
#include <memory>

#include "app/devices/card/CardSave.h"
#include "app/shell/Neighbours.h"

class QCheckBox;
class QMdiSubWindow;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class frmMdiRiruda;

namespace db {
class Recordset;
}

namespace tamb {
class FlgEdit;
class FTextBox;
}  // namespace tamb

namespace izorv::card {

struct BoxSpec;
class frmEditE;
class DevicePreview;
class frmPoznBlok;
class frmDokumenty;
template <class Window>
class GatedDialog;
using NotePad = GatedDialog<frmPoznBlok>;
using Documents = GatedDialog<frmDokumenty>;

class DeviceCard : public QObject, public IDeviceCard {
  Q_OBJECT
 public:
  explicit DeviceCard(frmMdiRiruda& main);
  ~DeviceCard() override;

  // ----- IDeviceCard -----
  bool Loaded() const override;
  QWidget* Window() const override;
  void SetNovyZaznam(uint8_t value) override { m_novyZaznam = value; }
  void SetProhlizeni(bool p1, bool p2, bool p3) override { m_prohlizeni = {p1, p2, p3}; }
  bool Run() override;
  long IdZarizeni() const override { return m_idZarizeni; }
  bool ZapisLoaded() const override { return m_zapisLoaded; }
  tamb::FTextBox* CodeListBox(const QString& name) override;

  // Saves the open card (the list check first); false when refused or nothing is open.
  bool Zapis();
  // The open card's window, nullptr while none is open.
  frmEditE* form() const { return m_form; }
  uint8_t NovyZaznam() const { return m_novyZaznam; }
  bool Prohlizeni(int part) const { return m_prohlizeni[part - 1]; }
  // The main window's preview commands for the current device.
  DevicePreview* preview() const { return m_preview.get(); }
  // The note pad of the current device.
  NotePad* notePad() const { return m_notePad.get(); }
  // The documents of the current device.
  Documents* documents() const { return m_documents.get(); }

 private:
  friend class frmEditE;
  bool refuse();  // unloads a window that Run refused; false

  frmMdiRiruda& m_main;
  QPointer<frmEditE> m_form;
  uint8_t m_novyZaznam = 0;
  std::array<bool, 3> m_prohlizeni{false, false, false};
  long m_idZarizeni = 0;
  bool m_zapisLoaded = false;
  std::unique_ptr<DevicePreview> m_preview;
  std::unique_ptr<NotePad> m_notePad;
  std::unique_ptr<Documents> m_documents;
};

class frmEditE : public QWidget {
  Q_OBJECT
 public:
  frmEditE(DeviceCard& host, frmMdiRiruda& main);
  ~frmEditE() override;

  // The window's life: loaded by Run, filled at its first activation, unloaded by its
  // buttons, its close box or the program's end.
  void Form_Load();
  // Shows the loaded window inside the main window (centred, or maximised on a small screen).
  void Show();
  void Form_Activate();
  // Closes the window; from code it asks nothing (ok: a save by OK; false: a refused Run).
  void Unload();
  bool Loaded() const { return m_loaded; }

  bool Zapis();
  bool CheckListFields();
  // Whether the card has changes not yet saved.
  bool HasChanges();

  // Buttons.
  void cmdUlozit_Click();
  void cmdOk_Click();
  void cmdStorno_Click();

  // Next maintenance from the plan grid into ftbDUdrzby and ftbTypUdrzby.
  void UpdateNextMaintenance();
  // A window opened over this card (the device's maintenance records) has written these
  // columns of the device row: the stored values become the card's own, so that its next
  // save does not take them for another user's change, and the next maintenance boxes show
  // them. The plans are read again when the card holds no plan edit; the user's other
  // unsaved edits stay as they are.
  void DeviceColumnsWritten(const QStringList& columns);

  // Controls, by name (tests and the code-list windows); nullptr for a control of a tab
  // that has not been built yet (the plan grid until its tab is entered, the handover and
  // accessories tabs until one of them is entered).
  tamb::FTextBox* box(const QString& name) const { return m_boxes.value(name); }
  QCheckBox* check(QChar letter) const { return m_checks.value(letter); }
  QPlainTextEdit* text(const QString& name) const { return m_texts.value(name); }
  tamb::FlgEdit* flgPlan() const { return m_flgPlan; }
  tamb::FlgEdit* flgU() const { return m_flgU; }
  tamb::FlgEdit* flgP() const { return m_flgP; }
  QTabWidget* SSTab() const { return m_tabs; }
  QPushButton* button(const QString& name) const;
  QMdiSubWindow* subWindow() const { return m_sub; }
  // The section and maintenance type kept beside their boxes.
  long SekceId() const { return m_sekceId; }
  QString TypUdrzbyKod() const { return m_typUdrzbyKod; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void buildControls();
  tamb::FTextBox* makeBox(const BoxSpec& spec, QWidget* parent);
  QPlainTextEdit* makeText(const char* name, bool editable, const char* hint, QWidget* parent);
  tamb::FlgEdit* makeGrid(const char* name, const char* editId, const char* title, bool titleBar, bool sort,
                          QWidget* parent);
  QWidget* buildTab0();
  QWidget* buildTab1();
  void buildTab2(QWidget* page);
  void buildTab3(QWidget* page);
  // The plan grid on its tab, bound to the plans read at the activation.
  void ensurePlanGrid();
  // The handover tab's controls (its rows and boxes are loaded by LoadHandoverTabs).
  void ensureHandoverTabs();
  // The accessories grid on its tab, bound to the rows LoadHandoverTabs read.
  void ensureAccessoriesGrid();
  void bindAccessoriesGrid();
  std::shared_ptr<db::Recordset> openChildRows(const char* table);
  void setupChildGrid(tamb::FlgEdit* grid, const std::shared_ptr<db::Recordset>& rows);
  void wireHandlers();
  void wirePlanGrid();
  void wireHandoverTabs();
  void bindPlanGrid();
  void setupPlanGrid();
  void fillFromRow();
  void loadBox(const QString& name, const vb::Variant& value);
  void applyReadOnlyParts();
  void applyReadOnlyPlanGrid();
  void applyReadOnlyHandover();
  // The plan rows: the grid's while it exists, else those read at the activation.
  std::shared_ptr<db::Recordset> planRows() const;
  bool plansSaved() const;
  void setPlansSaved(bool saved);
  // The accessories: the grid's rows while it exists, else those read with the handover tab.
  std::shared_ptr<db::Recordset> accessoryRows() const;
  bool accessoriesSaved() const;
  void setAccessoriesSaved(bool saved);
  void LoadHandoverTabs();
  void SSTab_Click(int now);
  bool QueryUnload();
  void saveWidths();
  void setAddress(QPlainTextEdit* target, const QString& table, const vb::Variant& id);
  void pickNewItem(tamb::FTextBox* target, PickWindow which, QString* item);
  void kontaktList(long servisOrg);
  void deviceTypePicked();
  void planEdited(int typUpdate, const QString& column);
  void numberNewRow(tamb::FlgEdit* grid);
  ColumnValues firstGroup();
  ColumnValues secondGroup();
  vb::Variant storedValue(const QString& name);
  void afterSave(const CardSaveResult& r, bool wroteSecond);
  void markChanged(int group);
  QString caption() const;

  DeviceCard& m_host;
  frmMdiRiruda& m_main;
  QMdiSubWindow* m_sub = nullptr;
  QTabWidget* m_tabs = nullptr;
  QHash<QString, tamb::FTextBox*> m_boxes;
  QHash<QChar, QCheckBox*> m_checks;
  QHash<QString, QPlainTextEdit*> m_texts;
  QHash<QString, QPushButton*> m_buttons;
  tamb::FlgEdit* m_flgPlan = nullptr;
  bool m_minimising = false;  // the card is being minimised for another child window
  // The screen is wide enough for the card's own size (else it is maximised).
  bool wideScreen() const;
  // The card's place and size in the normal state.
  void placeNormal();
  tamb::FlgEdit* m_flgU = nullptr;
  tamb::FlgEdit* m_flgP = nullptr;
  std::array<QWidget*, 4> m_pages{};             // the tab pages
  std::shared_ptr<db::Recordset> m_plans;        // read at the activation, shown by the plan grid
  bool m_plansSaved = true;                      // the plans' state while their grid is not built
  std::shared_ptr<db::Recordset> m_accessories;  // read with the handover tab
  bool m_accessoriesSaved = true;

  bool m_loaded = false;
  bool m_filling = false;
  bool m_storno = false;
  bool m_closingFromCode = false;
  bool m_unloaded = false;
  int m_lastTab = 0;
  bool m_switchingTab = false;
  bool m_planTypRefused = false;
  DeviceRow m_row;                      // the device row as loaded or last saved
  long m_sekceId = 0;                   // the section shown in ftbSekce
  QString m_typUdrzbyKod;               // the type shown in ftbTypUdrzby
  QHash<QString, QString> m_typeNames;  // service types: code -> name
};

// Creates the device card service and installs it (with the main window's preview
// commands) for the rest of the run.
DeviceCard* InstallDeviceCard(frmMdiRiruda& main);

}  // namespace izorv::card
