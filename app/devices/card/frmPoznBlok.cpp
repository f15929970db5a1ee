/*
 * Implements the note pad dialog for one device. FindCurrentDevice picks the device from the main
 * window's active child window. Form_Load keeps that device and the window's stored position, and
 * Prepare checks the right, takes the PoznBlok lock unless read-only and reads the note from
 * Poznamky. Run then shows the dialog modally. SaveNote writes the text with an update that falls
 * back to an insert, while the buttons and closeEvent decide whether unsaved edits may be dropped.
 * The lock taken in Prepare is given back by the destructor, and printing builds a report from one
 * shared definition with the device row and the window's current text.
 */
#include "app/devices/card/frmPoznBlok.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/core/Globals.h"
#include "app/core/LayoutRows.h"
#include "app/core/Locks.h"
#include "app/core/SqlUtil.h"
#include "app/devices/card/CardLog.h"
#include "app/devices/card/frmEditE.h"
#include "app/reports/ReportRun.h"
#include "app/shell/frmMdiRiruda.h"
#include "controls/inputbox/FTextBox.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbGateway.h"
#include "platform/db/Recordset.h"
#include "platform/report/Report.h"
#include "platform/report/ReportDefinition.h"
#include "platform/report/RowSource.h"
#include "platform/sound/Sound.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/Twips.h"
#include "platform/vbrt/RuntimeError.h"

namespace izorv::card {

namespace {

// The right tested by Prepare (enabled and read-only) and handed to RunReport for printing.
constexpr int kRightPoznBlok = 9;
const QString kDesignCaption = QStringLiteral("Poznámky k zařízení: ");
// The fixed width: resizeEvent pulls the normal-state window back to it, so only the height can
// change.
constexpr int kWidthTwips = 11290;
constexpr int kMinHeightTwips = 2000;

db::DbConnection& conn() { return *db::DbGateway::MainConnection(); }
// The name under which locks and window positions are stored: the access object's login when it
// exists, else the current user.
QString login() { return oPristupy ? oPristupy->Login() : CurrentUserName(); }
// Every query and lock here passes the device key as a 32-bit integer variant.
vb::Variant idValue(long id) { return vb::Variant(static_cast<int32_t>(id)); }

// The captions "Výrobní číslo", "Inventární číslo" and "Nákl. středisko" are a point smaller
// than the others, and the first reaches to its field: in 9 pt they are wider than their
// boxes.
std::shared_ptr<const report::ReportDefinition> crpBlok() {
  using namespace report;
  // Built on the first call only (static local initialisation) and shared by every printed note
  // pad.
  static const std::shared_ptr<const ReportDefinition> definition = [] {
    auto d = std::make_shared<ReportDefinition>();
    d->name = QStringLiteral("Poznámkový blok");
    d->tables = {QStringLiteral("Zarizeni")};
    d->detail.height = 2200;
    // The detail band prints the device's columns from Zarizeni and, below a horizontal rule,
    // Subreport1, which carries the note.
    d->detail
        .add(ReportItem::label({2632, 252, 5520, 360}, QStringLiteral("Poznámkový blok"), FontSpec::arial(14, true)))
        .add(ReportItem::label({168, 875, 784, 226}, QStringLiteral("Zařízení"), FontSpec::arial(9)))
        .add(ReportItem::field({1428, 868, 5516, 226}, QStringLiteral("Nazev"), FontSpec::arial(9, true)))
        .add(ReportItem::label({7476, 868, 1008, 226}, QStringLiteral("Výrobní číslo"), FontSpec::arial(8)).oneLine())
        .add(ReportItem::field({8484, 868, 2464, 226}, QStringLiteral("VC"), FontSpec::arial(9, true)))
        .add(
            ReportItem::label({168, 1204, 1148, 226}, QStringLiteral("Inventární číslo"), FontSpec::arial(8)).oneLine())
        .add(ReportItem::field({1428, 1204, 2128, 226}, QStringLiteral("InvCis"), FontSpec::arial(9, true)))
        .add(
            ReportItem::label({3668, 1204, 1092, 226}, QStringLiteral("Nákl. středisko"), FontSpec::arial(8)).oneLine())
        .add(ReportItem::field({4788, 1204, 812, 216}, QStringLiteral("Org"), FontSpec::arial(9, true)))
        .add(ReportItem::label({5768, 1204, 728, 226}, QStringLiteral("Umístění"), FontSpec::arial(9)))
        .add(ReportItem::field({6524, 1204, 4368, 226}, QStringLiteral("Umisteni"), FontSpec::arial(9, true)))
        .add(ReportItem::hline(140, 1533, 10808))
        .add(ReportItem::subreport({140, 1757, 10808, 389}, QStringLiteral("Subreport1")));
    d->pageFooter.height = 500;
    d->pageFooter
        .add(ReportItem::label({0, 120, 2280, 226}, QStringLiteral("iZorv - poznámkový blok"), FontSpec::arial(8)))
        .add(ReportItem::special({5040, 120, 820, 228}, Source::PageNumber, FontSpec::arial(10), Align::Center))
        .add(ReportItem::special({9240, 120, 904, 185}, Source::PrintDate, FontSpec::arial(8), Align::Right))
        .add(ReportItem::special({10200, 120, 720, 185}, Source::PrintTime, FontSpec::arial(8)));
    auto note = std::make_shared<ReportDefinition>();
    note->tables = {QStringLiteral("Poznamky")};
    note->detail.height = 228;
    // grow() lets one long note stretch its row instead of being cut to 228.
    note->detail.add(ReportItem::field({0, 0, 11452, 228}, QStringLiteral("Poznamka"), FontSpec::arial(10)).grow());
    d->subreports.insert(QStringLiteral("Subreport1"), note);
    return d;
  }();
  return definition;
}

}  // namespace

// The device source is data source 1 of the main report. The subreport gets a one-row table (Id
// null, Poznamka the given text), so the print shows exactly the text passed in, not what Poznamky
// holds.
std::shared_ptr<report::Report> NotePadReport(std::shared_ptr<report::RowSource> device, const QString& text) {
  auto r = std::make_shared<report::Report>(crpBlok());
  r->setDataSource(1, std::move(device));
  r->openSubreport(QStringLiteral("Subreport1"))
      .setDataSource(1,
                     std::make_shared<report::RowTable>(QStringList{QStringLiteral("Id"), QStringLiteral("Poznamka")},
                                                        QList<QList<vb::Variant>>{{vb::Variant(), vb::Variant(text)}}));
  return r;
}

// ==== the window ===========================================================================

frmPoznBlok::frmPoznBlok(DeviceCard& card, frmMdiRiruda& main) : m_card(card), m_main(main) {
  setWindowModality(Qt::ApplicationModal);
  setObjectName(QStringLiteral("frmPoznBlok"));
  setWindowTitle(kDesignCaption);
  m_txt = new QPlainTextEdit(this);
  m_txt->setObjectName(QStringLiteral("txt"));
  m_txt->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  m_txt->setTabChangesFocus(true);
  // m_filling is set while Prepare loads the stored note, so that loading does not count as a user
  // edit.
  connect(m_txt, &QPlainTextEdit::textChanged, this, [this] {
    if (!m_filling) m_changed = true;
  });
  auto* fra = new QHBoxLayout;
  fra->addStretch(1);
  auto button = [this, fra](const char* name, const char* text) {
    auto* b = new QPushButton(QString::fromUtf8(text), this);
    b->setObjectName(QString::fromLatin1(name));
    // No button becomes the default when focused, so Enter stays with the text instead of clicking
    // a button.
    b->setAutoDefault(false);
    fra->addWidget(b);
    return b;
  };
  connect(button("cmdTisk", "&Tisk"), &QPushButton::clicked, this, &frmPoznBlok::cmdTisk_Click);
  m_cmdUlozit = button("cmdUlozit", "&Uložit");
  m_cmdOk = button("cmdOk", "&Ok");
  connect(m_cmdUlozit, &QPushButton::clicked, this, &frmPoznBlok::cmdUlozit_Click);
  connect(m_cmdOk, &QPushButton::clicked, this, &frmPoznBlok::cmdOk_Click);
  connect(button("cmdStorno", "Storno"), &QPushButton::clicked, this, &frmPoznBlok::cmdStorno_Click);
  auto* v = new QVBoxLayout(this);
  v->addWidget(m_txt, 1);
  v->addLayout(fra);
  resize(ui::twipsToPixels(kWidthTwips), ui::twipsToPixels(6000));
  setMinimumHeight(ui::twipsToPixels(kMinHeightTwips));
}

frmPoznBlok::~frmPoznBlok() { release(); }

// m_locked is cleared before the release, so a second call does nothing. A failure is only logged
// because the destructor calls this and must not throw.
void frmPoznBlok::release() {
  if (!m_locked) return;
  m_locked = false;
  try {
    ReleaseLock(conn(), login(), QStringLiteral("PoznBlok"), idValue(m_idZ));
  } catch (const std::exception& e) {
    qCWarning(lcCard) << "the note pad's lock could not be released:" << vb::describe(e);
  }
}

// The card is tried first, then the device list, and any other active child gets a beep and a
// message. For a new or copied card, a Cancel or a failed save returns false.
bool FindCurrentDevice(DeviceCard& card, frmMdiRiruda& main, long& id, QString& name) {
  QMdiSubWindow* active = main.mdiArea()->currentSubWindow();
  QWidget* child = active ? active->widget() : nullptr;
  IDeviceList* list = Neighbours::deviceList();
  frmEditE* form = card.form();
  if (form && child == form) {
    // A card not saved yet (a new card or a copy) has no device of its own.
    if (card.NovyZaznam() != 0) {
      Sound::systemBeep();
      if (ui::MsgBox(QStringLiteral("Karta nového zařízení musí být nejprve uložena. Uložit ?"),
                     ui::vbOKCancel | ui::vbQuestion) != ui::vbOK ||
          !card.Zapis())
        return false;
    }
    // Read after the possible save, so a card saved just now yields its new id. An id of 0 still
    // counts as no device.
    id = card.IdZarizeni();
    name = form->box(QStringLiteral("ftbNazev"))->Value();
    return id != 0;
  }
  if (list && child && child == list->Window()) {
    if (!Neighbours::currentListDeviceId(id)) return false;
    const vb::Variant n = list->Field(QStringLiteral("Nazev"));
    // A null or empty Nazev gives an empty name, not the text of the variant.
    name = n.isNull() || n.isEmpty() ? QString() : n.toString();
    return true;
  }
  Sound::systemBeep();
  ui::MsgBox(QStringLiteral("Funkce je v tomto kontextu nepoužitelná."), ui::vbExclamation);
  return false;
}

void frmPoznBlok::Form_Load() {
  // Reset first, so a failed lookup leaves the window unloaded and Prepare refuses it.
  m_loaded = false;
  QString name;
  if (!FindCurrentDevice(m_card, m_main, m_idZ, name)) return;
  setWindowTitle(kDesignCaption + QLatin1Char(' ') + name);
  try {
    LoadFormPos(conn(), login(), *this);
  } catch (const std::exception& e) {
    // A position that cannot be read only costs the stored placement; the window still loads.
    qCWarning(lcCard) << "the note pad's position could not be read:" << vb::describe(e);
  }
  m_loaded = true;
}

bool frmPoznBlok::Prepare() {
  if (!m_loaded) return false;
  // Without an access object nothing is checked, and m_readOnly keeps its previous value.
  if (oPristupy) {
    if (!oPristupy->IsEnable(kRightPoznBlok)) return false;
    // The read-only test looks at the device this window works on.
    m_readOnly = oPristupy->IsROnly(kRightPoznBlok, idValue(m_idZ));
  }
  if (!m_readOnly) {
    // A lock held elsewhere refuses the window before anything is read. Once m_locked is set, the
    // destructor gives the lock back even if the read below throws.
    if (!AcquireLock(conn(), login(), QStringLiteral("PoznBlok"), idValue(m_idZ))) return false;
    m_locked = true;
  }
  const auto rs =
      conn().OpenRecordset(QStringLiteral("SELECT Poznamka FROM Poznamky WHERE Id = ?"), {idValue(m_idZ)},
                           db::CursorType::ForwardOnly, db::LockType::ReadOnly, db::CursorLocation::Server, 1);
  m_filling = true;
  // No row, or a null note, shows an empty text.
  m_txt->setPlainText(rs->isEOF() || rs->field(0).Value().isNull() ? QString() : rs->field(0).Value().toString());
  m_filling = false;
  // Cleared after the fill, so the window starts unchanged whatever setPlainText signalled.
  m_changed = false;
  m_txt->setReadOnly(m_readOnly);
  m_cmdUlozit->setEnabled(!m_readOnly);
  m_cmdOk->setEnabled(!m_readOnly);
  return true;
}

bool frmPoznBlok::Run() {
  if (!Prepare()) return false;
  exec();
  return true;
}

bool frmPoznBlok::SaveNote() {
  try {
    const vb::Variant text(m_txt->toPlainText());
    // The first save of a device has no Poznamky row, so the update touches nothing and the insert
    // creates the row.
    conn().Execute(QStringLiteral("UPDATE Poznamky SET Poznamka = ? WHERE Id = ?"), {text, idValue(m_idZ)});
    if (conn().RecordsAffected() == 0)
      conn().Execute(QStringLiteral("INSERT INTO Poznamky(Id, Poznamka) VALUES (?, ?)"), {idValue(m_idZ), text});
  } catch (const std::exception& e) {
    // On failure m_changed stays set, so closing still asks about unsaved changes.
    qCWarning(lcCard) << "the note could not be saved:" << vb::describe(e);
    Sound::systemBeep();
    const auto* r = dynamic_cast<const vb::RuntimeError*>(&e);
    ui::MsgBox(QStringLiteral("Při uložení dat došlo k chybě:\r\n") + (r ? r->description() : vb::describe(e)),
               ui::vbCritical, windowTitle());
    return false;
  }
  m_changed = false;
  return true;
}

void frmPoznBlok::cmdUlozit_Click() { SaveNote(); }

void frmPoznBlok::cmdOk_Click() {
  // Saves only when something changed. A failed save keeps the window open.
  if (m_changed && !SaveNote()) return;
  // Tells closeEvent to skip the question and the position store for this close.
  m_closingFromCode = true;
  accept();
}

void frmPoznBlok::cmdStorno_Click() {
  // m_storno makes closeEvent ask, even if a close from code is under way. closeEvent clears it
  // again, so a refused close does not carry it over.
  m_storno = true;
  close();
}

void frmPoznBlok::cmdTisk_Click() {
  // Printing shows the text in the window, saved or not, and writes nothing.
  const auto rows =
      conn().OpenRecordset(QStringLiteral("SELECT count(*) FROM Poznamky WHERE Id = ?"), {idValue(m_idZ)},
                           db::CursorType::ForwardOnly, db::LockType::ReadOnly, db::CursorLocation::Server, 1);
  // With no stored note, the window is marked changed even if the text is untouched, so closing
  // afterwards asks about saving it.
  if (rows->field(0).Value().toLong() == 0) m_changed = true;
  const QString text = m_txt->toPlainText();
  const long id = m_idZ;
  RunReport(kRightPoznBlok, [id, text](ReportRun& run) {
    // The id is a long put into the statement as a number by arg.
    return NotePadReport(run.open(QStringLiteral("SELECT * FROM Zarizeni WHERE id = %1").arg(id)), text);
  });
}

void frmPoznBlok::closeEvent(QCloseEvent* event) {
  // Every close except OK's goes through here: the X box, Storno, or any other close.
  if (!(m_closingFromCode && !m_storno)) {
    m_storno = false;
    // A read-only window never asks, since nothing in it can be saved.
    if (m_changed && !m_readOnly) {
      Sound::systemBeep();
      if (ui::MsgBox(QStringLiteral("Opravdu ukončit bez uložení provedených změn ?"), ui::vbOKCancel | ui::vbQuestion,
                     windowTitle()) != ui::vbOK) {
        // Cancel keeps the window open and stores no position.
        event->ignore();
        return;
      }
    }
    // Only a normal-state geometry is stored, so a maximised or minimised size is not remembered
    // as the window's place.
    if (windowState() == Qt::WindowNoState) {
      try {
        SaveFormPos(conn(), login(), *this);
      } catch (const std::exception& e) {
        qCWarning(lcCard) << "the note pad's position could not be stored:" << vb::describe(e);
      }
    }
  }
  QDialog::closeEvent(event);
}

void frmPoznBlok::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  const int width = ui::twipsToPixels(kWidthTwips);
  // Width 11290 twips in pixels is enforced after every normal-state resize; a maximised window is
  // left as it is.
  if (windowState() == Qt::WindowNoState && this->width() != width) resize(width, height());
}

}  // namespace izorv::card
