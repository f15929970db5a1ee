#pragma once
// What the main window uses of the windows of the program's other parts.
//
// Each part installs its implementation here when the program starts (a non-owning
// pointer; the part keeps the object alive for the whole run and installs nullptr before
// it goes). While a service is not installed, the menu items whose commands need it are
// disabled and their commands do nothing. Tests install fakes.

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <cstdint>
#include <memory>
#include <utility>

#include "app/core/SqlCondition.h"
#include "platform/vbrt/Variant.h"

class QWidget;
namespace db {
class Recordset;
}
namespace tamb {
class FTextBox;
}

// ----- Ways of opening a window --------------------------------------------------------

// A window that opens through its public Run: it checks the user's right, takes its lock
// when the user may change data and shows itself; false when refused (the window has told
// the user already).
class IRunWindow {
 public:
  virtual ~IRunWindow() = default;
  virtual bool Run() = 0;
};

// A window that the main window shows modal itself, without Run.
class IModalWindow {
 public:
  virtual ~IModalWindow() = default;
  virtual void ShowModal() = 0;
};

// A window that finds its device when it loads: the open device card when that is the
// active child window (a new card is saved first, after a question), else the device
// list's current row. With neither it warns "Funkce je v tomto kontextu nepoužitelná." and
// Loaded stays false; the caller then unloads it again.
class ILoadedGatedWindow {
 public:
  virtual ~ILoadedGatedWindow() = default;
  virtual void Load() = 0;
  virtual bool Loaded() const = 0;
  virtual bool Run() = 0;
  virtual void Unload() = 0;
};

// A child window inside the main window whose state the layout of the device list reads.
class IChildWindow {
 public:
  virtual ~IChildWindow() = default;
  // True while the window is open.
  virtual bool Loaded() const = 0;
  // The window's widget (inside the main window's window area), or nullptr.
  virtual QWidget* Window() const = 0;
};

// ----- Device register list and selection ----------------------------------------------

// frmPrehled, the device list: a child window that stays open for the whole session, and
// its grid flgE. The current row of the grid's recordset is the current device whenever
// no device card is the active child window.
class IDeviceList {
 public:
  virtual ~IDeviceList() = default;
  virtual QWidget* Window() const = 0;

  // flgE.Rows: the number of data rows.
  virtual long Rows() const = 0;
  // A field of the grid recordset's current row (Id, Nazev, Typ, TypUdrzby, Vyrobce,
  // InvCis, zamek); Empty when there is no current row.
  virtual vb::Variant Field(const QString& name) const = 0;
  // Sets a field of the current row and updates the row in the recordset.
  virtual void SetField(const QString& name, const vb::Variant& value) = 0;
  // The list's fields that show a device's own columns: pairs of the field's name and its
  // column of Zarizeni (fields of other tables and computed ones are left out).
  virtual QList<std::pair<QString, QString>> DeviceColumns() const { return {}; }
  // flgE.Refresh: redraws the grid from its recordset; only the current row when true.
  virtual void Refresh(bool lSingleRow) = 0;
  // Sets fields of the row of device `id` wherever the list's current row stands (the
  // current row does not move), updates that row in the recordset and redraws it; false
  // when the list does not show the device. This default handles the current row only.
  virtual bool SetDeviceFields(long id, const QList<std::pair<QString, vb::Variant>>& values) {
    if (Rows() <= 0) return false;
    const vb::Variant current = Field(QStringLiteral("Id"));
    if (current.isEmpty() || current.isNull() || current.toLong() != id) return false;
    for (const auto& [name, value] : values) SetField(name, value);
    Refresh(true);
    return true;
  }
  // flgE.FlgColumns.Count := 0: the next Run builds the columns anew.
  virtual void ClearColumns() = 0;

  // The SELECT ... FROM part of the list's query (ending in a blank), and the condition
  // appended after the section condition (a record selection's filter starting with
  // " AND ", with its bound values; else empty).
  virtual QString cSelect() const = 0;
  virtual void setCSelect(const QString& value) = 0;
  virtual SqlCondition cWhere() const = 0;
  virtual void setCWhere(const SqlCondition& value) = 0;

  // Fills the list from rs; with nullptr it builds the list of the current section itself.
  // The second argument is not read; callers pass false.
  virtual void Run(std::shared_ptr<db::Recordset> rs, bool unused) = 0;
  // Sets the enabled (and some visible) states of the main window's menu items.
  virtual void NastavMenu() = 0;
  // Deletes the current device after confirmation, or every listed device.
  virtual void Delete() = 0;
  virtual void DeleteAll() = 0;
};

// frmVybrat, the record selection window (non-modal).
class IRecordSelection : public IChildWindow {
 public:
  // Shows the window non-modal.
  virtual void ShowNonModal() = 0;
  // Sets its window state back to normal (a minimised window is restored).
  virtual void RestoreNormal() = 0;
  // Unless minimised: closes the window and refreshes the menu states.
  virtual void Deaktivuj() = 0;
};

// ----- Device card and attachments -----------------------------------------------------

// frmEditE, the device card (non-modal, inside the main window).
class IDeviceCard : public IChildWindow {
 public:
  // 0 edit the current device, 1 new card, 2 new card copied from the current one; the
  // card resets it to 0 when it closes.
  virtual void SetNovyZaznam(uint8_t value) = 0;
  // The three parts of the card are read-only (Prohlizeni_1, _2, _3); cleared on close.
  virtual void SetProhlizeni(bool part1, bool part2, bool part3) = 0;
  virtual bool Run() = 0;
  // The device shown on the card (0 for a new card not yet stored).
  virtual long IdZarizeni() const { return 0; }
  // True once the card's handover and accessories tabs (with the country box) are loaded.
  virtual bool ZapisLoaded() const { return false; }
  // The card's input box of that name that lists code-list rows (ftbPremist, ftbZeme,
  // ftbUmisteni, ftbNazev, ftbTrida, ftbDodavatel, ftbVyrobce, ftbServis, ftbKontakt); the
  // code lists refresh it after a save. nullptr when the card has no such box.
  virtual tamb::FTextBox* CodeListBox(const QString& name) {
    (void)name;
    return nullptr;
  }
};

// The main window's "Náhled" handlers, written with the device card.
class IPreviewCommands {
 public:
  virtual ~IPreviewCommands() = default;
  virtual void mnuZobraz_Click() = 0;
  virtual void mnuPrirad_Click() = 0;
  virtual void mnuPriradS_Click() = 0;
  virtual void mnuDelNahled_Click() = 0;
};

// ----- Maintenance records and plans ---------------------------------------------------

// frmInfoServis, the plan-and-orders pop-up: lists the planned and ordered service types of
// the device IdZarizeni under the given caption, non-modal; it closes itself when it loses
// the focus.
class IServiceInfo {
 public:
  virtual ~IServiceInfo() = default;
  virtual void Show(const QString& caption, long IdZarizeni) = 0;
};

// ----- Inspection reports --------------------------------------------------------------

// frmRevize, the inspection report window.
class IInspectionReport {
 public:
  virtual ~IInspectionReport() = default;
  // Set before Run for a new report: lNovyZaznam and the device IdZ.
  virtual void SetNovyZaznam(bool lNovyZaznam) = 0;
  virtual void SetIdZ(long IdZ) = 0;
  virtual bool Run(bool ViewOnly) = 0;
};

// frmPrehledRevizi, the inspection report overview.
class IInspectionOverview {
 public:
  virtual ~IInspectionOverview() = default;
  virtual bool Loaded() const = 0;
  virtual void Unload() = 0;
  // The device whose reports are listed; below 1 every report.
  virtual void SetZarizeni(long Id) = 0;
  virtual void ShowNonModal() = 0;
  virtual void ShowModal() = 0;
};

// ----- Code lists -----------------------------------------------------------------------

// The code-list windows; each Run checks the list's right and opens modal.
enum class CodeListWindow {
  frmCisZarizeni,
  frmCisSOrg,
  frmCisOddeleni,
  frmCisOrg,
  frmCisTrida,
  frmCisServisy,
  frmCisTechnici,
  frmCisPremist,
  frmCisZemePuv,
};
inline constexpr int kCodeListWindowCount = 9;

// The code lists that other windows open to let the user choose a row (pick mode).
enum class PickWindow { frmCisOrg, frmCisSOrg, frmCisSKont };
inline constexpr int kPickWindowCount = 3;

// A code list in pick mode. The opener sets HideMode (the organisation lists also NovyZaznam;
// the contact list the organisation, a recordset standing on it), calls Run and, when Run is
// true, Canceled is false and the list has rows, reads the chosen row; then it unloads the
// window in every case (no question; the lock is released).
class IPickWindow {
 public:
  virtual ~IPickWindow() = default;
  virtual void SetNovyZaznam(bool value) = 0;
  virtual void SetHideMode(bool value) = 0;
  virtual void SetRsOrg(std::shared_ptr<db::Recordset> rs) = 0;
  virtual bool Run() = 0;
  virtual bool Canceled() const = 0;
  // The grid's rows, and a field of the record of its current row.
  virtual long Rows() const = 0;
  virtual vb::Variant Field(const QString& name) = 0;
  virtual void Unload() = 0;
};

// ----- Service orders --------------------------------------------------------------------

// A row of the new order's device grid.
struct OrderDeviceRow {
  long Id_z = 0;
  QString TypUdrzby;  // service type name
  QString Nazev;
  QString Typ;
  QString Vyrobce;  // manufacturer name
  QString InvCis;
};

// frmObjednavka, the new order window (non-modal), with its grid flg.
class IOrderWindow : public IChildWindow {
 public:
  // Window state normal, shown non-modal and brought to the front.
  virtual void ShowNormal() = 0;
  // The grid's rows; a row appended and the grid redrawn.
  virtual QList<OrderDeviceRow> Rows() const = 0;
  virtual void AppendRow(const OrderDeviceRow& row) = 0;
  virtual void Refresh() = 0;
};

// frmAnimace: animates a frame from the device list's current row to the new order window.
class IOrderAnimation {
 public:
  virtual ~IOrderAnimation() = default;
  virtual void Run() = 0;
};

// ----- Printed reports and spreadsheet export -------------------------------------------

// The "Sestavy" handlers; each checks its right first and prints or exports for the device
// list or its current row.
enum class ReportCommand {
  mnuSesPrehled,
  mnuSesPrehledEX,
  mnuSesKarta,
  mnuSesServis,
  mnuSesServisNaklady,
  mnuSesServisNakladyEX,
  mnuSesServisNakladyOrg,
  mnuSesServisNakladyOrgEX,
  mnuSesZapis,
};

class IReports {
 public:
  virtual ~IReports() = default;
  virtual void Run(ReportCommand command) = 0;
};

// ----- Data file import and backup -------------------------------------------------------

// frmZaloha, the backup window, with the safety copy used by the data conversion.
class IBackup : public IRunWindow {
 public:
  virtual bool DataToTemp() = 0;
  virtual bool RestoreFromTemp() = 0;
  virtual void DeleteFromTemp() = 0;
};

// ----- Server link -----------------------------------------------------------------------

// frmKomunikace, the modal server-link window; it reports its own failures.
class IServerLink {
 public:
  virtual ~IServerLink() = default;
  virtual bool Zamkni(long Id) = 0;
  virtual bool Odemkni(long Id) = 0;
  virtual bool Synchronizuj() = 0;
  // Inspection reports: checks report Id out from the server (ZamkniR) or back in (OdemkniR);
  // has the server issue the number of the workstation's report 0, renumbering it there and
  // here (VystavR: the issued number, 0 when the exchange failed). Until the server link
  // does these they fail.
  virtual bool ZamkniR(long Id) {
    (void)Id;
    return false;
  }
  virtual bool OdemkniR(long Id) {
    (void)Id;
    return false;
  }
  virtual long VystavR() { return 0; }
};

// ----- The program's own core -------------------------------------------------------------

// The rights object of the logged-in user (installed by the login).
class IRights {
 public:
  virtual ~IRights() = default;
  virtual bool Administrator() const = 0;
  // False after telling the user (beep and message) when the right is not granted.
  virtual bool IsEnable(int index) const = 0;
};

// ----- The registry ------------------------------------------------------------------------

// The signal source behind Neighbours::notifier().
class NeighboursNotifier : public QObject {
  Q_OBJECT
 signals:
  void changed();
};

class Neighbours {
 public:
  // Device register list and selection.
  static IDeviceList* deviceList();  // frmPrehled
  static void setDeviceList(IDeviceList* p);
  // The Id of the device list's current row; false with no list, no rows or no Id.
  static bool currentListDeviceId(long& id);
  static IRecordSelection* recordSelection();  // frmVybrat
  static void setRecordSelection(IRecordSelection* p);
  static IRunWindow* bulkChange();  // frmHZmeny
  static void setBulkChange(IRunWindow* p);
  static IRunWindow* listColumns();  // frmPrehledPolozky
  static void setListColumns(IRunWindow* p);

  // Device card and attachments.
  static IDeviceCard* deviceCard();  // frmEditE
  static void setDeviceCard(IDeviceCard* p);
  static ILoadedGatedWindow* documents();  // frmDokumenty
  static void setDocuments(ILoadedGatedWindow* p);
  static ILoadedGatedWindow* notePad();  // frmPoznBlok
  static void setNotePad(ILoadedGatedWindow* p);
  static IPreviewCommands* previewCommands();
  static void setPreviewCommands(IPreviewCommands* p);

  // Maintenance records and plans.
  static ILoadedGatedWindow* maintenance();  // frmServisy
  static void setMaintenance(ILoadedGatedWindow* p);
  static IServiceInfo* serviceInfo();  // frmInfoServis
  static void setServiceInfo(IServiceInfo* p);

  // Inspection reports.
  static IInspectionReport* inspectionReport();  // frmRevize
  static void setInspectionReport(IInspectionReport* p);
  static IInspectionOverview* inspectionOverview();  // frmPrehledRevizi
  static void setInspectionOverview(IInspectionOverview* p);

  // Code lists.
  static IRunWindow* codeList(CodeListWindow which);
  static void setCodeList(CodeListWindow which, IRunWindow* p);
  static IPickWindow* pickWindow(PickWindow which);
  static void setPickWindow(PickWindow which, IPickWindow* p);

  // Service orders.
  static IOrderWindow* newOrder();  // frmObjednavka
  static void setNewOrder(IOrderWindow* p);
  static IOrderAnimation* orderAnimation();  // frmAnimace
  static void setOrderAnimation(IOrderAnimation* p);
  static IModalWindow* orderOverview();  // frmPrehledObj
  static void setOrderOverview(IModalWindow* p);
  static IModalWindow* orderedTasks();  // frmPrehledObjServisu
  static void setOrderedTasks(IModalWindow* p);

  // Printed reports and spreadsheet export.
  static IReports* reports();
  static void setReports(IReports* p);

  // Users, rights and sections administration.
  static IRunWindow* users();  // frmPristupy
  static void setUsers(IRunWindow* p);
  static IRunWindow* sectionDefinitions();  // frmDefSkupin
  static void setSectionDefinitions(IRunWindow* p);

  // Data file import and backup.
  static IBackup* backup();  // frmZaloha
  static void setBackup(IBackup* p);
  static IModalWindow* importWindow();  // frmImport
  static void setImportWindow(IModalWindow* p);

  // Server link.
  static IServerLink* serverLink();  // frmKomunikace
  static void setServerLink(IServerLink* p);

  // The program's own core: the rights object and the data location dialog frmDataPath.
  static IRights* rights();
  static void setRights(IRights* p);
  static IModalWindow* dataPathDialog();
  static void setDataPathDialog(IModalWindow* p);

  // Uninstalls every service (tests).
  static void clear();

  // Emits changed() after every installation, so that the main window recomputes which
  // commands are available.
  static NeighboursNotifier* notifier();
};
