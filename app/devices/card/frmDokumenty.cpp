/*
 * Edits the documents of one device in a grid bound to a batch recordset of Dokumenty rows; each
 * row has either an assigned file or a preview picture. Form_Load finds the current device. Run
 * calls Prepare, which checks the right, decides read-only, takes the device's Dokumenty lock,
 * binds the rows and builds the columns once, and then shows the window modally. Edits stay
 * pending until SaveList writes them in one transaction. The View column and the Náhled menu read
 * the same two sources: the row's Soubor and the picture named by its Id. The destructor releases
 * the lock.
 */
#include "app/devices/card/frmDokumenty.h"

#include <QCloseEvent>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "app/codelists/frmCodeList.h"
#include "app/core/Globals.h"
#include "app/core/LayoutRows.h"
#include "app/core/Locks.h"
#include "app/core/NumberSeries.h"
#include "app/core/OutsidePrograms.h"
#include "app/core/SqlUtil.h"
#include "app/core/WarningTone.h"
#include "app/devices/card/Attachments.h"
#include "app/devices/card/CardLog.h"
#include "app/devices/card/DevicePreview.h"
#include "app/devices/card/frmPoznBlok.h"
#include "controls/grid/FlgEColumn.h"
#include "controls/grid/FlgEdit.h"
#include "controls/inputbox/FTextBox.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbGateway.h"
#include "platform/db/Recordset.h"
#include "platform/db/TransactionGuard.h"
#include "platform/sound/Sound.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/Twips.h"
#include "platform/vbrt/RuntimeError.h"

namespace izorv::card {

namespace {

// Right numbers handed to the access object; with no access object isEnable grants every right.
constexpr int kRightDokumenty = 8;
constexpr int kRightPriNahled = 24;
const QString kDesignCaption = QStringLiteral("Dokumenty k zařízení: ");
// Texts of the virtual View cell. menuState compares the cell with kFileMark to word the menu, and
// an empty cell means the row has neither a file nor a preview.
const QString kFileMark = QStringLiteral("<Dokument>");
const QString kPreviewMark = QStringLiteral("<Náhled>");

db::DbConnection& conn() { return *db::DbGateway::MainConnection(); }
// Locks and stored column widths are keyed by this name, taken from the access object when there
// is one and from the system user otherwise.
QString login() { return oPristupy ? oPristupy->Login() : CurrentUserName(); }
// Ids go to the database as 32-bit integers.
vb::Variant idValue(long id) { return vb::Variant(static_cast<int32_t>(id)); }
// Null and Empty both read as an empty text, so callers can trim and compare without testing the
// variant's kind.
QString textOf(const vb::Variant& v) { return v.isNull() || v.isEmpty() ? QString() : v.toString(); }
bool isEnable(int right) { return !oPristupy || oPristupy->IsEnable(right); }

}  // namespace

// Only the types P and N get a prefix. Any other type, including the blank of "Ostatní dokumenty",
// returns the name untouched, so a prefix added earlier stays when the type changes to another
// one.
QString DocumentName(const QString& typ, const QString& name) {
  QString prefix;
  if (typ == QLatin1String("P"))
    prefix = QStringLiteral("Prohlášení o shodě ");
  else if (typ == QLatin1String("N"))
    prefix = QStringLiteral("Nežádoucí příhoda ");
  else
    return name;
  // Choosing the type again does not add the prefix a second time.
  if (name.startsWith(prefix)) return name.left(50);
  // The P prefix is 19 characters long, so at most 31 characters of the typed name survive the cut
  // to 50.
  return (prefix + name).left(50);
}

// Builds only the menu, grid and buttons; the grid gets its recordset and columns in Prepare.
frmDokumenty::frmDokumenty(DeviceCard& card, frmMdiRiruda& main) : m_card(card), m_main(main) {
  setObjectName(QStringLiteral("frmDokumenty"));
  setWindowModality(Qt::ApplicationModal);
  setWindowTitle(kDesignCaption);
  auto* bar = new QMenuBar(this);
  m_mnuNahled = bar->addMenu(QStringLiteral("Náhled"));
  m_mnuNahled->setObjectName(QStringLiteral("mnuNahled"));
  m_mnuZobraz = m_mnuNahled->addAction(QStringLiteral("Otevřít"), this, &frmDokumenty::mnuZobraz_Click);
  m_mnuPrirad = m_mnuNahled->addAction(QStringLiteral("Vložit náhled"), this, &frmDokumenty::mnuPrirad_Click);
  m_mnuPriradS = m_mnuNahled->addAction(QStringLiteral("Přiřadit dokument"), this, &frmDokumenty::mnuPriradS_Click);
  m_mnuDelNahled = m_mnuNahled->addAction(QStringLiteral("Vymazat"), this, &frmDokumenty::mnuDelNahled_Click);
  // A menu opened from the bar gets its texts and enabled state for the current row at the moment
  // it opens.
  connect(m_mnuNahled, &QMenu::aboutToShow, this, [this] {
    NotifyViewer();
    menuState();
  });

  m_flg = new tamb::FlgEdit(this);
  m_flg->setObjectName(QStringLiteral("flg"));
  m_flg->setEditId(QStringLiteral("Dokumenty"));
  m_flg->setTitleBar(false);
  m_flg->setWarnDel(false);
  m_flg->setSortOnHeadClick(true);
  // Computed on every read of a row. A Soubor that is not blank after trimming wins; otherwise the
  // picture folder is asked whether a preview exists for the row's Id, so after a Refresh the cell
  // follows pictures added or removed.
  connect(m_flg, &tamb::FlgEdit::ReadVirtualData, this, [this](vb::Variant* v, tamb::FlgEColumn*, int) {
    const auto rs = m_flg->Recordset();
    if (!textOf(rs->field(QStringLiteral("Soubor")).Value()).trimmed().isEmpty()) {
      *v = vb::Variant(kFileMark);
      return;
    }
    const long id = long(vb::Val(textOf(rs->field(QStringLiteral("Id")).Value())));
    *v = vb::Variant(HasPreview(pictureFolder(), id) ? kPreviewMark : QString());
  });
  // Only a saved Typ cell renames the document. The name field is written only when DocumentName
  // changes it, so saving the same type again leaves the row untouched.
  connect(m_flg, &tamb::FlgEdit::SaveCell, this,
          [this](bool*, vb::Variant* value, tamb::FlgEColumn* col, tamb::FTextBox*) {
            if (!col || col->Name() != QLatin1String("Typ")) return;
            auto nazev = m_flg->Recordset()->field(QStringLiteral("Nazev"));
            const QString renamed = DocumentName(textOf(*value), textOf(nazev.Value()));
            if (renamed != textOf(nazev.Value())) nazev.setValue(vb::Variant(renamed));
          });
  // A new row gets its Id from the IdDokument series and its link to the device. When no number
  // comes, because the series gives none or reading it throws, the row is deleted again, so no row
  // without an Id reaches the batch.
  connect(m_flg, &tamb::FlgEdit::RowAdd, this, [this] {
    std::optional<long> id;
    try {
      id = TakeSeriesNumber(conn(), QStringLiteral("IdDokument"));
    } catch (const std::exception& e) {
      qCWarning(lcCard) << "a document number could not be taken:" << vb::describe(e);
    }
    if (!id) {
      Sound::systemBeep();
      ui::MsgBox(SeriesMissingRowMessage(QStringLiteral("IdDokument")), ui::vbCritical, windowTitle());
      m_flg->DeleteRow();
      return;
    }
    m_flg->Recordset()->field(QStringLiteral("Id")).setValue(idValue(*id));
    m_flg->Recordset()->field(QStringLiteral("Id_z")).setValue(idValue(m_idZ));
    // A new document has no file assigned (that is done later from the menu): it holds
    // nothing, not the blank the grid starts a new row's texts with.
    m_flg->Recordset()->field(QStringLiteral("Soubor")).setValue(vb::Variant::Null());
  });
  // Editing the View cell is refused. The open command runs 100 ms later from the event loop,
  // outside the grid's own handling of the edit.
  connect(m_flg, &tamb::FlgEdit::ForceEdit, this, [this](bool* enable, QString* column) {
    if (!column || *column != QLatin1String("View")) return;
    // The marker cell opens the row's document or preview instead of being edited.
    *enable = false;
    QTimer::singleShot(100, this, &frmDokumenty::mnuZobraz_Click);
  });
  connect(m_flg, &tamb::FlgEdit::EnterCell, this, [] { NotifyViewer(); });
  connect(m_flg, &tamb::FlgEdit::RowChange, this, &frmDokumenty::menuState);
  // The right button marks the row the commands act on and shows the menu there.
  connect(m_flg, &tamb::FlgEdit::MouseDown, this, [this](int* button, int*) {
    // The right button is accepted both as 2 and as Qt::RightButton; with no rows nothing happens.
    if (!button || (*button != 2 && *button != Qt::RightButton) || m_flg->Rows() <= 0) return;
    m_flg->setMarkBack(0xFAE881u);
    m_flg->MarkRow();
    menuState();
    if (m_mnuNahled->isEnabled()) m_mnuNahled->popup(QCursor::pos());
  });

  // autoDefault is off, so none of the buttons becomes the dialog's default button and Enter in
  // the grid presses none of them.
  auto button = [this](const char* name, const char* text) {
    auto* b = new QPushButton(QString::fromUtf8(text), this);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
  };
  m_cmdZapis = button("cmdZapis", "&Uložit");
  m_cmdOk = button("cmdOk", "&Ok");
  QPushButton* storno = button("cmdStorno", "Storno");
  connect(m_cmdZapis, &QPushButton::clicked, this, &frmDokumenty::cmdZapis_Click);
  connect(m_cmdOk, &QPushButton::clicked, this, &frmDokumenty::cmdOk_Click);
  connect(storno, &QPushButton::clicked, this, &frmDokumenty::cmdStorno_Click);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(m_cmdZapis);
  buttons->addWidget(m_cmdOk);
  buttons->addWidget(storno);
  auto* v = new QVBoxLayout(this);
  v->setMenuBar(bar);
  v->addWidget(m_flg, 1);
  v->addLayout(buttons);
  resize(ui::twipsToPixels(11000), ui::twipsToPixels(5500));
}

// GatedDialog destroys the window after Run, so this is where the lock taken in Prepare is given
// back on every way out.
frmDokumenty::~frmDokumenty() { release(); }

// The flag is cleared before the call, so a release that throws is only logged and not tried
// again.
void frmDokumenty::release() {
  if (!m_locked) return;
  m_locked = false;
  try {
    ReleaseLock(conn(), login(), QStringLiteral("Dokumenty"), idValue(m_idZ));
  } catch (const std::exception& e) {
    qCWarning(lcCard) << "the documents' lock could not be released:" << vb::describe(e);
  }
}

// Preview pictures of documents lie in this subfolder of the data folder, with the document's Id
// as the file name.
QString frmDokumenty::pictureFolder() const { return DataSubFolder(cDataPath, QString::fromLatin1(kDocumentFolder)); }

// m_loaded is cleared first, so a window whose device is not found reports Loaded() false and
// Prepare refuses it.
void frmDokumenty::Form_Load() {
  m_loaded = false;
  QString name;
  if (!FindCurrentDevice(m_card, m_main, m_idZ, name)) return;
  setWindowTitle(kDesignCaption + name);
  m_loaded = true;
}

// The right and the read-only state come before the lock, and the lock before the rows, so a
// refusal returns with nothing held. Once m_locked is set, anything that fails later still has the
// lock released by the destructor.
bool frmDokumenty::Prepare() {
  if (!m_loaded || !isEnable(kRightDokumenty)) return false;
  // The read-only test looks at the device this window works on.
  m_readOnly = oPristupy && oPristupy->IsROnly(kRightDokumenty, idValue(m_idZ));
  // Only an editable window takes the lock. Without an access object the window is always
  // editable.
  if (!m_readOnly) {
    if (!AcquireLock(conn(), login(), QStringLiteral("Dokumenty"), idValue(m_idZ))) return false;
    m_locked = true;
  }
  // A static client cursor with batch-optimistic locking keeps every edit in the recordset until
  // UpdateBatch in SaveList.
  m_flg->setRecordset(conn().OpenRecordset(QStringLiteral("SELECT * FROM Dokumenty WHERE Id_z = ?"), {idValue(m_idZ)},
                                           db::CursorType::Static, db::LockType::BatchOptimistic,
                                           db::CursorLocation::Client));
  // Columns are added only while the grid has none, so a second Prepare on the same window keeps
  // them.
  if (m_flg->FlgColumns().Count() == 0) {
    tamb::FlgEColumn* typ = m_flg->AddColumn(vb::Variant(QStringLiteral("Typ")));
    typ->setTitle(QStringLiteral("Typ"));
    typ->setEmptyEnable(true);
    typ->ListAdd(QStringLiteral("P\tProhlášení o shodě"));
    typ->ListAdd(QStringLiteral("N\tNežádoucí příhoda"));
    typ->ListAdd(QStringLiteral(" \tOstatní dokumenty"));
    typ->setAlignment(tamb::caCenter);
    tamb::FlgEColumn* nazev = m_flg->AddColumn(vb::Variant(QStringLiteral("Nazev")));
    nazev->setTitle(QStringLiteral("Název dokumentu"));
    nazev->setEmptyEnable(false);
    m_flg->AddColumn(vb::Variant(QStringLiteral("Umisteni")))->setTitle(QStringLiteral("Umístění"));
    // View is a virtual, editable column three characters wide. Its value comes from
    // ReadVirtualData, and because it is editable it reaches ForceEdit.
    m_flg->AddVirtualColumn(QStringLiteral("View"), tamb::dtAlfanum, 3, tamb::cmEditable);
    m_flg->FlgColumns()(QStringLiteral("View"))->setTitle(QStringLiteral("Dokument"));
    m_flg->FlgColumns()(QStringLiteral("View"))->setAlignment(tamb::caCenter);
    m_flg->AddColumn(vb::Variant(QStringLiteral("Poznamka")))->setTitle(QStringLiteral("Poznámka"));
  }
  codelists::FlgEditWidths widths(*m_flg);
  try {
    // Stored widths switch automatic widths off, and no stored widths switch them on. A failing
    // read keeps the grid's current setting.
    m_flg->setAutoColumnWidth(!LoadColumnWidths(conn(), login(), widths));
  } catch (const std::exception& e) {
    qCWarning(lcCard) << "the documents' column widths could not be read:" << vb::describe(e);
  }
  m_flg->Refresh();
  m_flg->setEnableEdit(!m_readOnly);
  m_flg->setEnableAdd(!m_readOnly);
  m_flg->setEnableDel(!m_readOnly);
  m_cmdZapis->setEnabled(!m_readOnly);
  m_cmdOk->setEnabled(!m_readOnly);
  // A read-only window hides the commands that change files or previews, so only opening remains.
  m_mnuPrirad->setVisible(!m_readOnly);
  m_mnuPriradS->setVisible(!m_readOnly);
  m_mnuDelNahled->setVisible(!m_readOnly);
  menuState();
  return true;
}

bool frmDokumenty::Run() {
  if (!Prepare()) return false;
  exec();
  return true;
}

// Without a current row the whole menu is disabled. Otherwise the texts name a file or a preview,
// and opening and removing are disabled when the row has neither.
void frmDokumenty::menuState() {
  const bool rows = m_flg->Rows() > 0 && m_flg->Row() >= 1;
  m_mnuNahled->setEnabled(rows);
  if (!rows) return;
  const QString view = m_flg->TextMatrix(m_flg->Row(), vb::Variant(QStringLiteral("View")));
  const bool file = view == kFileMark;
  m_mnuZobraz->setText(file ? QStringLiteral("Otevřít dokument") : QStringLiteral("Zobrazit náhled"));
  m_mnuDelNahled->setText(file ? QStringLiteral("Odstranit přiřazení dokumentu") : QStringLiteral("Vymazat náhled"));
  m_mnuZobraz->setEnabled(!view.isEmpty());
  m_mnuDelNahled->setEnabled(!view.isEmpty());
}

// UpdateRow commits the row being edited first; a refused row stops the save before the
// transaction starts.
bool frmDokumenty::SaveList() {
  if (!m_flg->UpdateRow()) return false;
  try {
    db::TransactionGuard tx(conn());
    m_flg->Recordset()->UpdateBatch(db::adAffectAll);
    tx.commit();
  } catch (const std::exception& e) {
    // The guard rolled back; the rows stay pending in the grid for another try.
    qCWarning(lcCard) << "the documents could not be saved:" << vb::describe(e);
    Sound::systemBeep();
    ui::MsgBox(QStringLiteral("Při ukládání změn došlo k chybě."), ui::vbCritical, windowTitle());
    return false;
  }
  // The saved flag is set only after the commit, so after a failed save Ok and closing still treat
  // the changes as pending.
  m_flg->setSaved(true);
  return true;
}

void frmDokumenty::cmdZapis_Click() { SaveList(); }

// Saves only when something is pending; a failed save keeps the window open.
void frmDokumenty::cmdOk_Click() {
  if (!m_flg->Saved() && !SaveList()) return;
  m_closingFromCode = true;
  accept();
}

// The flag makes closeEvent treat this close as the user's, with the question about unsaved
// changes.
void frmDokumenty::cmdStorno_Click() {
  m_storno = true;
  close();
}

// The question is skipped only for a close from code that is not Storno, and it is asked only for
// unsaved changes in an editable window. Column widths are stored whatever the answer, once the
// grid has columns; Cancel then keeps the window open.
void frmDokumenty::closeEvent(QCloseEvent* event) {
  if (!(m_closingFromCode && !m_storno)) {
    m_storno = false;
    bool close = true;
    if (!m_flg->Saved() && !m_readOnly) {
      Sound::systemBeep();
      close = ui::MsgBox(QStringLiteral("Opravdu ukončit bez uložení provedených změn ?"),
                         ui::vbOKCancel | ui::vbQuestion, windowTitle()) == ui::vbOK;
    }
    if (m_flg->FlgColumns().Count() > 0) {
      codelists::FlgEditWidths widths(*m_flg);
      try {
        SaveColumnWidths(conn(), login(), widths);
      } catch (const std::exception& e) {
        qCWarning(lcCard) << "the documents' column widths could not be stored:" << vb::describe(e);
      }
    }
    if (!close) {
      event->ignore();
      return;
    }
  }
  QDialog::closeEvent(event);
}

// ---- the row's preview and file ----------------------------------------------------------

QString frmDokumenty::rowSoubor() const {
  // Trimmed, so a Soubor holding only blanks counts as no file, as in the View cell.
  return textOf(m_flg->Recordset()->field(QStringLiteral("Soubor")).Value()).trimmed();
}

// A missing or non-numeric Id reads as 0.
long frmDokumenty::rowId() const {
  return long(vb::Val(textOf(m_flg->Recordset()->field(QStringLiteral("Id")).Value())));
}

// An assigned file takes precedence over a preview picture, as in the View cell.
void frmDokumenty::mnuZobraz_Click() {
  if (m_flg->Rows() <= 0) return;
  const QString file = rowSoubor();
  if (!file.isEmpty()) {
    OpenAssignedFile(cDataPath, file, QStringLiteral("Dokument"));
    return;
  }
  if (!HasPreview(pictureFolder(), rowId())) {
    WarningTone();
    ui::MsgBox(QStringLiteral("Dokument nebo náhled dokumentu není k dispozici"), ui::vbInformation,
               QStringLiteral("Náhled dokumentu"));
    return;
  }
  ShowPicture(QDir(pictureFolder()).filePath(QString::number(rowId())), QStringLiteral("Náhled dokumentu"));
}

// Needs the preview right as well as a row. The grid's recordset goes to the preview window, and
// the Refresh afterwards makes the View cell read the folder again.
void frmDokumenty::mnuPrirad_Click() {
  if (m_flg->Rows() <= 0 || !isEnable(kRightPriNahled)) return;
  if (previewWindow) {
    previewWindow(rowId());
  } else {
    frmPriradObr window(this);
    window.setGridRow(m_flg->Recordset());
    window.LoadForm(rowId(), QStringLiteral("Náhled dokumentu"), QString::fromLatin1(kDocumentFolder));
  }
  m_flg->Refresh(true);
}

// Needs the same right as assigning a preview. A chosen name that is empty or not a bare file name
// changes nothing and shows no message.
void frmDokumenty::mnuPriradS_Click() {
  if (m_flg->Rows() <= 0 || !isEnable(kRightPriNahled)) return;
  QString chosen;
  if (chooseFile) {
    chosen = chooseFile();
  } else {
    frmPriradDok window(this);
    window.exec();
    chosen = window.Soubor();
  }
  // Closing the choice without a file keeps the row's assignment.
  if (chosen.isEmpty() || !IsBareFileName(chosen)) return;
  const long id = rowId();
  // A row holds a file or a preview, not both. Existing pictures are deleted once the user
  // confirms; cancelling keeps both the pictures and the old assignment.
  if (!PictureFiles(pictureFolder(), id).isEmpty()) {
    WarningTone();
    if (ui::MsgBox(
            QStringLiteral("Přiřazením souboru dokumentu bude nahrazen existující náhled dokumentu. Pokračovat ?"),
            ui::vbOKCancel | ui::vbQuestion, QStringLiteral("Přiřadit dokument")) != ui::vbOK)
      return;
    ClearPictures(pictureFolder(), id);
  }
  // The assignment is written only into the batch recordset; setSaved(false) makes Ok and closing
  // treat it as a pending change.
  m_flg->Recordset()->field(QStringLiteral("Soubor")).setValue(vb::Variant(chosen));
  m_flg->Recordset()->Update();
  m_flg->Refresh(true);
  m_flg->setSaved(false);
}

// There are three cases. A file asks before removing the assignment, pictures ask before deleting
// the preview, and neither only shows a notice. Both confirmed cases run the same clearing below.
void frmDokumenty::mnuDelNahled_Click() {
  if (m_flg->Rows() <= 0 || !isEnable(kRightPriNahled)) return;
  const QString file = rowSoubor();
  const long id = rowId();
  const QString title = QStringLiteral("Odstranit dokument");
  WarningTone();
  if (!file.isEmpty()) {
    if (ui::MsgBox(QStringLiteral("Opravdu odstranit přiřazení dokumentu ") + file +
                       QStringLiteral(" ?\r\n(Soubor dokumentu zůstane zachován.)"),
                   ui::vbOKCancel | ui::vbQuestion, title) != ui::vbOK)
      return;
  } else if (!PictureFiles(pictureFolder(), id).isEmpty()) {
    if (ui::MsgBox(QStringLiteral("Opravdu vymazat náhled dokumentu ?"), ui::vbOKCancel | ui::vbQuestion, title) !=
        ui::vbOK)
      return;
  } else {
    ui::MsgBox(QStringLiteral("Není náhled ani přiřazení souboru."), ui::vbExclamation,
               QStringLiteral("Vymazat náhled"));
    return;
  }
  // The pictures of the Id are deleted and the assignment is cleared; the assigned file itself is
  // not deleted here.
  ClearPictures(pictureFolder(), id);
  m_flg->Recordset()->field(QStringLiteral("Soubor")).setValue(vb::Variant(QString()));
  m_flg->Recordset()->Update();
  m_flg->setSaved(false);
  m_flg->Refresh(true);
}

}  // namespace izorv::card
