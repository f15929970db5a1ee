/*
 * The modal dialog in which the user chooses the device list's columns: one grid row per column,
 * with its position, field, heading, alignment and width. Run opens it only for a user with the
 * right and the lock held, and releases the lock once the dialog is gone. On first show the rows
 * come from the stored columns, after the list has saved its current widths. Grid handlers keep
 * the position numbers in step, refuse duplicate fields and fill a chosen field's defaults from
 * the catalogue. OK writes changed rows and has the list rebuild its columns; any other close asks
 * first when changes are unsaved.
 */
#include "app/devices/list/frmPrehledPolozky.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/codelists/frmCodeList.h"
#include "app/core/LayoutRows.h"
#include "app/core/Locks.h"
#include "app/core/WarningTone.h"
#include "app/devices/list/ColumnSettings.h"
#include "app/devices/list/ListLog.h"
#include "app/devices/list/ListSupport.h"
#include "app/devices/list/frmPrehled.h"
#include "controls/grid/FlgEdit.h"
#include "controls/inputbox/FTextBox.h"
#include "platform/ui/Hourglass.h"
#include "platform/ui/LongWork.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/Twips.h"
#include "platform/vbrt/RuntimeError.h"

namespace izorv::devices {

namespace {

// The user right Run checks; without it the dialog is not opened.
constexpr int kRightColumns = 25;  // NastPrehl
// Taken before the dialog opens and released after it is destroyed; if it cannot be taken, Run
// returns false and shows nothing.
const QString kLock = QStringLiteral("NastPrehl");

// Null and empty variants both become an empty QString; any other value becomes its string form.
QString text(const vb::Variant& v) { return (v.isNull() || v.isEmpty()) ? QString() : v.toString(); }

}  // namespace

const QString frmPrehledPolozky::kCaption = QStringLiteral("Nastavení položek přehledu zařízení");

frmPrehledPolozky::frmPrehledPolozky(frmPrehled* list, QWidget* parent) : QDialog(parent), m_list(list) {
  setObjectName(QStringLiteral("frmPrehledPolozky"));
  setWindowTitle(kCaption);
  setModal(true);

  m_flg = new tamb::FlgEdit(this);
  m_flg->setObjectName(QStringLiteral("flg"));
  m_flg->setEditId(QStringLiteral("PrehPol"));
  m_flg->setWarnDel(true);
  m_flg->setEnableBatchSave(false);
  m_flg->setAutoColumnWidth(true);
  m_flg->setCaption(QStringLiteral(" Položky přehledu"));

  // Sloupec holds the row's position and is kept by the handlers, not the user; Komentář comes
  // from the catalogue; Šířka is hidden but travels with the row so OK writes it back.
  m_flg->AddVirtualColumn(QStringLiteral("Sloupec"), tamb::dtNum, 2, tamb::cmReadOnly);
  m_flg->AddVirtualColumn(QStringLiteral("Položka"), tamb::dtAlfanum, 15, tamb::cmEditable);
  m_flg->AddVirtualColumn(QStringLiteral("Záhlaví"), tamb::dtAlfanum, 15, tamb::cmEditable);
  m_flg->AddVirtualColumn(QStringLiteral("Zarovnání"), tamb::dtAlfanum, 15, tamb::cmEditable);
  m_flg->AddVirtualColumn(QStringLiteral("Komentář"), tamb::dtAlfanum, 30, tamb::cmReadOnly);
  m_flg->AddVirtualColumn(QStringLiteral("Šířka"), tamb::dtAlfanum, 10, tamb::cmReadOnly);
  tamb::FlgEColumns& cols = m_flg->FlgColumns();
  cols(QStringLiteral("Sloupec"))->setAlignment(tamb::caCenter);
  tamb::FlgEColumn* field = cols(QStringLiteral("Položka"));
  field->setEmptyInput(false);
  // Each drop-down entry is the catalogue field, a tab, then its description.
  for (const ListColumn& c : ColumnCatalogue()) field->ListAdd(c.field + QLatin1Char('\t') + c.description);
  tamb::FlgEColumn* align = cols(QStringLiteral("Zarovnání"));
  for (const char* t : {"Vlevo", "Vpravo", "Uprostřed"}) align->ListAdd(QString::fromUtf8(t));
  cols(QStringLiteral("Šířka"))->setVisible(false);
  try {
    codelists::FlgEditWidths widths(*m_flg);
    // Automatic widths stay on only when no stored widths were loaded; if reading throws, the
    // earlier setting (on) stands.
    m_flg->setAutoColumnWidth(!LoadColumnWidths(widths));
  } catch (const std::exception& e) {
    qCWarning(lcList) << "the column widths of the dialog could not be read:" << vb::describe(e);
  }

  // A new row is numbered with the row count after adding, e.g. the fourth row gets 4.
  connect(m_flg, &tamb::FlgEdit::RowAdd, this, [this] {
    m_flg->setValueMatrix(m_flg->Row(), vb::Variant(QStringLiteral("Sloupec")), vb::Variant(int32_t(m_flg->Rows())));
  });
  // Refuses a field that another row already holds; the edited row itself is skipped, so saving
  // its own field again passes.
  connect(m_flg, &tamb::FlgEdit::SaveCell, this,
          [this](bool* enable, vb::Variant* value, tamb::FlgEColumn* column, tamb::FTextBox*) {
            if (!column || column->Name() != QStringLiteral("Položka")) return;
            const QString chosen = text(*value);
            // A field that another row already holds (the edited row may keep its own).
            for (int r = 1; r <= m_flg->Rows(); ++r) {
              if (r == m_flg->Row() || cell(r, "Položka") != chosen) continue;
              WarningTone();
              ui::MsgBox(QStringLiteral("Položka '") + chosen + QStringLiteral("' již je v přehledu zařazena."),
                         ui::vbExclamation, kCaption);
              *enable = false;
              m_flg->setFocus();
              return;
            }
          });
  // Choosing a field resets the row's heading, alignment, width and comment to the catalogue
  // defaults; a field not in the catalogue leaves them as they were.
  connect(m_flg, &tamb::FlgEdit::Edited, this, [this](int*, QString* name) {
    if (!name || *name != QStringLiteral("Položka")) return;
    const int row = m_flg->Row();
    const ListColumn* entry = CatalogueEntry(cell(row, "Položka"));
    if (!entry) return;
    setCell(row, "Záhlaví", entry->title);
    setCell(row, "Zarovnání", AlignmentText(entry->align));
    setCell(row, "Šířka", entry->width);
    setCell(row, "Komentář", entry->description);
  });
  // On a delete, each row after the current one is numbered one lower: with the cursor on row 2 of
  // 4, rows 3 and 4 get 2 and 3.
  connect(m_flg, &tamb::FlgEdit::EditChange, this, [this](int* type, QString*) {
    if (*type != tamb::usDelete) return;
    for (int r = m_flg->Row() + 1; r <= m_flg->Rows(); ++r)
      m_flg->setValueMatrix(r, vb::Variant(QStringLiteral("Sloupec")), vb::Variant(int32_t(r - 1)));
    m_flg->setSaved(false);
  });
  // Delete is allowed only while two or more rows exist, so the last column cannot be removed
  // here.
  connect(m_flg, &tamb::FlgEdit::RowChange, this, [this] { m_flg->setEnableDel(m_flg->Rows() >= 2); });

  auto* cmdUp = new QToolButton(this);
  cmdUp->setObjectName(QStringLiteral("cmdUp"));
  cmdUp->setArrowType(Qt::UpArrow);
  auto* cmdDn = new QToolButton(this);
  cmdDn->setObjectName(QStringLiteral("cmdDn"));
  cmdDn->setArrowType(Qt::DownArrow);
  auto button = [this](const char* name, const QString& caption) { return MakeButton(this, name, caption); };
  QPushButton* cmdReset = button("cmdReset", QStringLiteral("Výchozí nastavení"));
  QPushButton* cmdOk = button("cmdOk", QStringLiteral("OK"));
  QPushButton* cmdStorno = button("cmdStorno", QStringLiteral("Storno"));
  connect(cmdUp, &QToolButton::clicked, this, &frmPrehledPolozky::cmdUp_Click);
  connect(cmdDn, &QToolButton::clicked, this, &frmPrehledPolozky::cmdDn_Click);
  connect(cmdReset, &QPushButton::clicked, this, &frmPrehledPolozky::cmdReset_Click);
  connect(cmdOk, &QPushButton::clicked, this, &frmPrehledPolozky::cmdOk_Click);
  connect(cmdStorno, &QPushButton::clicked, this, &frmPrehledPolozky::cmdStorno_Click);

  auto* arrows = new QVBoxLayout;
  arrows->addStretch();
  arrows->addWidget(cmdUp);
  arrows->addWidget(cmdDn);
  arrows->addStretch();
  auto* top = new QHBoxLayout;
  top->addWidget(m_flg, 1);
  top->addLayout(arrows);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(cmdReset);
  buttons->addStretch();
  buttons->addWidget(cmdOk);
  buttons->addWidget(cmdStorno);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top, 1);
  layout->addLayout(buttons);
  // Sizes come in twips, as the rest of the program's layouts do.
  resize(ui::twipsToPixels(13800), ui::twipsToPixels(5400));
}

frmPrehledPolozky::~frmPrehledPolozky() = default;

// Returns false without showing anything when no rights object exists, the right is missing or the
// lock is busy; otherwise true once the dialog has closed, whether by OK or not.
bool frmPrehledPolozky::Run(frmPrehled* list, QWidget* parent) {
  IRights* rights = Neighbours::rights();
  if (!rights || !rights->IsEnable(kRightColumns)) return false;
  if (!AcquireLock(kLock)) return false;
  {
    frmPrehledPolozky dialog(list, parent);
    dialog.exec();
  }
  try {
    ReleaseLock(kLock);
  } catch (const std::exception& e) {
    qCWarning(lcList) << "the lock of the column settings could not be released:" << vb::describe(e);
  }
  return true;
}

void frmPrehledPolozky::setCell(int row, const char* column, const QString& value) {
  m_flg->setValueMatrix(row, vb::Variant(QString::fromUtf8(column)), vb::Variant(value));
}

// Trimmed, so every comparison and emptiness check ignores surrounding spaces.
QString frmPrehledPolozky::cell(int row, const char* column) const {
  return m_flg->TextMatrix(row, vb::Variant(QString::fromUtf8(column))).trimmed();
}

// Appends a row and fills it; the comment is empty for a field the catalogue does not know, and
// the stored alignment value is turned into its display text.
void frmPrehledPolozky::addRow(const QString& field, const QString& title, const QString& align, const QString& width) {
  m_flg->AddRow();
  const int row = m_flg->Row();
  setCell(row, "Položka", field);
  const ListColumn* entry = CatalogueEntry(field);
  setCell(row, "Komentář", entry ? entry->description : QString());
  setCell(row, "Záhlaví", title);
  setCell(row, "Zarovnání", AlignmentText(align));
  setCell(row, "Šířka", width);
}

// The list stores its current widths first, so the stored columns read next carry the widths the
// user last had.
void frmPrehledPolozky::fillRows() {
  ui::LongWork::pump();
  if (m_list) m_list->SaveColWidth();
  for (const ListColumn& c : StoredColumns()) addRow(c.field, c.title, c.align, c.width);
  if (m_flg->Rows() > 0) m_flg->MoveRowCol(1, 1);
  // Marking the fresh rows saved keeps an unchanged dialog from asking on close and from writing
  // on OK.
  m_flg->setSaved(true);
}

void frmPrehledPolozky::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Filled only on the first show; later shows keep the rows as edited.
  if (m_filled) return;
  m_filled = true;
  try {
    fillRows();
  } catch (const std::exception& e) {
    qCWarning(lcList) << "the stored columns could not be shown:" << vb::describe(e);
    ui::MsgBox(ErrorText(e), ui::vbExclamation, kCaption);
  }
}

// One text per row: position, field, heading, alignment and width joined by '|'.
QStringList frmPrehledPolozky::rowTexts() const {
  QStringList out;
  for (int r = 1; r <= m_flg->Rows(); ++r)
    out << QStringList{cell(r, "Sloupec"), cell(r, "Položka"), cell(r, "Záhlaví"), cell(r, "Zarovnání"),
                       cell(r, "Šířka")}
               .join(QLatin1Char('|'));
  return out;
}

// Exchanges the texts of grid columns 1 to 5 between rows a and b, then puts the cursor on b so
// repeated clicks keep moving the same entry.
void frmPrehledPolozky::swapRows(int a, int b) {
  for (int c = 1; c <= 5; ++c) {
    const vb::Variant upper(m_flg->TextMatrix(a, vb::Variant(int32_t(c))));
    m_flg->setValueMatrix(a, vb::Variant(int32_t(c)), vb::Variant(m_flg->TextMatrix(b, vb::Variant(int32_t(c)))));
    m_flg->setValueMatrix(b, vb::Variant(int32_t(c)), upper);
  }
  m_flg->MoveRowCol(b);
  // Unmarking and marking again refreshes the row highlight at the new place.
  m_flg->MarkRow(false);
  m_flg->MarkRow(true);
  m_flg->setSaved(false);
}

void frmPrehledPolozky::cmdUp_Click() {
  const int row = m_flg->Row();
  if (row > 1) swapRows(row, row - 1);
}

void frmPrehledPolozky::cmdDn_Click() {
  const int row = m_flg->Row();
  // Row 0 (no current row) and the last row cannot move down.
  if (row >= 1 && row < m_flg->Rows()) swapRows(row, row + 1);
}

void frmPrehledPolozky::cmdReset_Click() {
  WarningTone();
  if (ui::MsgBox(QStringLiteral("Bude proveden návrat k výchozímu nastavení položek. Pokračovat ?"),
                 ui::vbOKCancel | ui::vbQuestion) != ui::vbOK)
    return;
  // Warnings are off only while all rows are deleted from the last up, so the user is not asked
  // per row.
  m_flg->setWarnDel(false);
  for (long n = m_flg->Rows(); n > 0; --n) m_flg->DeleteRow();
  m_flg->setWarnDel(true);
  for (const ListColumn& c : DefaultColumns()) addRow(c.field, c.title, c.align, c.width);
  // The defaults count as a change, so OK writes them.
  m_flg->setSaved(false);
  m_flg->setFocus();
}

void frmPrehledPolozky::cmdOk_Click() {
  ui::Hourglass hourglass;
  // Nothing is checked or written when no row changed; the list is still rebuilt below.
  if (!m_flg->Saved()) {
    for (int r = 1; r <= m_flg->Rows(); ++r) {
      if (!cell(r, "Položka").isEmpty()) continue;
      // The hourglass goes before the message, and the cursor is put on the first row with no
      // field.
      hourglass.release();
      WarningTone();
      m_flg->MoveRowCol(r);
      ui::MsgBox(QStringLiteral("Pole 'Položka' musí být vyplněno !"), ui::vbExclamation, kCaption);
      m_flg->setFocus();
      return;
    }
    QList<ListColumn> columns;
    for (int r = 1; r <= m_flg->Rows(); ++r)
      columns << ListColumn{cell(r, "Položka"), cell(r, "Záhlaví"), AlignmentValue(cell(r, "Zarovnání")),
                            cell(r, "Šířka"), QString()};
    WriteColumns(columns);
    m_flg->setSaved(true);
  }
  // The list builds its columns anew (and shows the whole section again).
  if (m_list) {
    try {
      m_list->ClearColumns();
      m_list->Run(nullptr, false);
    } catch (const std::exception& e) {
      qCWarning(lcList) << "the device list could not be rebuilt:" << vb::describe(e);
      ui::MsgBox(ErrorText(e), ui::vbExclamation, kCaption);
    }
  }
  hourglass.release();
  // The flag lets closeEvent accept at once, without the unsaved-changes question, and is reset
  // right after.
  m_fromProgram = true;
  close();
  m_fromProgram = false;
}

void frmPrehledPolozky::cmdStorno_Click() {
  // Forces closeEvent onto the question path even if a close by the program were under way.
  m_lDotaz = true;
  close();
}

// Escape and other rejects go through close, so they meet the same question.
void frmPrehledPolozky::reject() { close(); }

void frmPrehledPolozky::storeWidths() {
  try {
    codelists::FlgEditWidths widths(*m_flg);
    SaveColumnWidths(widths);
  } catch (const std::exception& e) {
    qCWarning(lcList) << "the column widths of the dialog could not be stored:" << vb::describe(e);
  }
}

void frmPrehledPolozky::closeEvent(QCloseEvent* event) {
  // Only a close started by OK, without Storno, skips the question.
  if (m_fromProgram && !m_lDotaz) {
    event->accept();
    done(QDialog::Accepted);
    return;
  }
  m_lDotaz = false;
  bool stay = false;
  if (!m_flg->Saved()) {
    WarningTone();
    stay = ui::MsgBox(QStringLiteral("Ukončit bez uložení provedených změn ?"), ui::vbOKCancel | ui::vbQuestion,
                      kCaption) != ui::vbOK;
  }
  // The dialog's widths are stored on every close that reaches here, even when the user chooses to
  // stay.
  storeWidths();
  if (stay) {
    event->ignore();
    return;
  }
  event->accept();
  done(QDialog::Rejected);
}

}  // namespace izorv::devices
