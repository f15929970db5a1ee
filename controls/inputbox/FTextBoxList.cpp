// The drop-down list of the input box core: loading, rows added one by one, the new-item
// row, the layout and the choice of a row.
#include <QDateTime>
#include <cmath>

#include "controls/inputbox/FTextBoxCore.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbGateway.h"
#include "platform/db/Field.h"
#include "platform/db/Recordset.h"
#include "platform/vbrt/Clock.h"
#include "platform/vbrt/Runtime.h"

namespace tamb {

namespace {

const QString kNewItemText = QStringLiteral("<NOVÝ>");

// Whole minutes since the epoch. Because it counts from the epoch and not from midnight, the
// refresh age in PrepareListWindow stays right across days.
qint64 currentMinute() { return vb::Clock::now().toSecsSinceEpoch() / 60; }

// A field's value as the list shows it: the runtime's text, "" for Null.
QString cellText(const vb::Variant& v) {
  // Null and Empty both show as an empty cell, not the runtime's text for them.
  if (v.isNull() || v.isEmpty()) return QString();
  return vb::CStr(v);
}

}  // namespace

// Replaces the rows directly and clears the current and last choice. An empty set marks the list
// as having no rows.
void FTextBoxCore::setListRows(const QVector<QStringList>& rows) {
  m_listWindow = true;
  m_rows = rows;
  m_nListIndex = -1;
  m_nLastListIndex = -1;
  m_lNoRows = rows.isEmpty();
}

QString FTextBoxCore::GetSelectedElem(int col) const {
  // Empty when no list window exists or no row has been chosen yet.
  if (!m_listWindow || m_nListIndex < 0) return QString();
  return listCell(m_nListIndex, col);
}

bool FTextBoxCore::ListItemSelected() const {
  // Row 0 counts only when it is not the new-item row. A yes/no box never reports a chosen list
  // item.
  return m_p.SetList && m_p.InputType != itBool && (m_nListIndex >= 1 || (m_nListIndex == 0 && !m_p.ListAddNewItem));
}

void FTextBoxCore::fillFromRecordset(db::Recordset& rs) {
  // A recordset that is both EOF and BOF is empty and adds nothing. Otherwise each row gets one
  // formatted cell per column up to the column upper bound.
  if (rs.isEOF() && rs.isBOF()) return;
  rs.MoveFirst();
  while (!rs.isEOF()) {
    QStringList row;
    for (int c = 0; c <= m_columns.UpperBound(); ++c) row << FormatListCell(cellText(rs.field(c).Value()), c);
    m_rows.append(row);
    rs.MoveNext();
  }
}

void FTextBoxCore::InitList(const std::shared_ptr<db::Recordset>& rs) {
  // A load that fails (a refused query, a format beyond the fields) leaves the list as it
  // was: its rows, columns and current row.
  const QVector<QStringList> formerRows = m_rows;
  const clsLCP formerColumns = m_columns;
  const QVector<bool> formerHidden = m_hiddenCols;
  const int formerIndex = m_nListIndex;
  const bool formerNoRows = m_lNoRows;
  const bool formerWindow = m_listWindow;
  try {
    m_nListIndex = -1;
    m_listWindow = true;
    m_rows.clear();
    std::shared_ptr<db::Recordset> source = rs;
    std::shared_ptr<db::DbConnection> ownConnection;
    const bool yesNo = m_p.InputType == itBool;
    if (yesNo) {
      // Yes/no lists are built from the format texts, with a third empty row when empty is
      // allowed; they use one column that is both matched, shown and stored.
      m_pendingRows = {{m_tBoolFormat.cTrue}, {m_tBoolFormat.cFalse}};
      if (m_p.EnableEmpty) m_pendingRows.append({QString()});
      m_pendingColumns = 1;
      const int w = std::max(host()->textWidth(m_tBoolFormat.cTrue), host()->textWidth(m_tBoolFormat.cFalse));
      m_columns.setLength(0, w);
      setMatchCol(1);
      setTextCol(0);
      setValueCol(0);
      m_lNoRows = false;
    } else {
      // With no recordset given, the SQL is run on the box's own connection when one is set,
      // otherwise on the main one. An own connection is closed before returning.
      if (!source && !m_p.SQLList.isEmpty()) {
        std::shared_ptr<db::DbConnection> conn;
        if (!m_p.SQLConnect.isEmpty())
          conn = ownConnection = db::DbConnection::open(m_p.SQLConnect);
        else
          conn = db::DbGateway::MainConnection();
        source = conn->OpenRecordset(m_p.SQLList, db::CursorType::Static);
      }
      if (source) {
        // Without a source, the no-rows flag keeps the value AddItem left, which is false once any
        // item was added.
        m_lNoRows = source->isEOF() && source->isBOF();
        m_columns.setUpperBound(source->fieldCount() - 1);
      }
      ParseListFormatString();
    }
    // Empty and without a new-item row: the rows stay cleared, the list window stays on, and no
    // layout is computed.
    if (m_lNoRows && !m_p.ListAddNewItem) {
      if (ownConnection) ownConnection->Close();
      return;
    }
    // At least one hidden-column flag exists even when no columns are known.
    m_hiddenCols = QVector<bool>(std::max(m_columns.UpperBound() + 1, 1), false);
    ParseHideCol();
    if (!m_lNoRows) {
      if (source) {
        fillFromRecordset(*source);
      } else {
        for (const QStringList& pending : m_pendingRows) {
          QStringList row;
          for (int c = 0; c < pending.size(); ++c) {
            const QString shown = FormatListCell(pending[c], c);
            // Yes/no rows keep their texts as given; other pending rows are formatted per column.
            row << (yesNo ? pending[c] : shown);
          }
          m_rows.append(row);
        }
      }
    }
    // Only a recordset opened here is closed; one passed in by the caller stays open.
    if (source && source != rs) source->Close();
    if (ownConnection) ownConnection->Close();
    // The new-item row goes first, with its text in column 0 and the other columns empty. Column 0
    // is widened to fit that text.
    if (m_p.ListAddNewItem && !yesNo) {
      const QString text = m_p.ListNewItemText.isEmpty() ? kNewItemText : m_p.ListNewItemText;
      m_columns.setLength(0, std::max(m_columns.Length(0), host()->textWidth(text)));
      QStringList row{text};
      for (int c = 1; c <= m_columns.UpperBound(); ++c) row << QString();
      m_rows.prepend(row);
    }
    ComputeListLayout();
    m_pendingRows.clear();
    // Setting the flag back to true makes the next AddItem start a fresh pending set instead of
    // adding to the loaded one.
    m_lNoRows = true;
    // Load time for the refresh check in PrepareListWindow.
    m_loadMinute = currentMinute();
    m_nLastListIndex = -1;
  } catch (...) {
    m_rows = formerRows;
    m_columns = formerColumns;
    m_hiddenCols = formerHidden;
    m_nListIndex = formerIndex;
    m_lNoRows = formerNoRows;
    m_listWindow = formerWindow;
    throw;
  }
}

// The first item after a load fixes the column count from its tab-split parts. Later items are cut
// or padded to it: after "a\tb", "x\ty\tz" becomes [x, y] and "q" becomes [q, ""]. Pending rows
// become list rows at the next InitList without a source.
void FTextBoxCore::AddItem(const QString& sRet) {
  if (!m_p.SetList) return;
  const QStringList parts = sRet.split(QLatin1Char('\t'));
  if (m_lNoRows) {
    m_pendingColumns = static_cast<int>(parts.size());
    m_pendingRows.clear();
    m_columns.setUpperBound(m_pendingColumns - 1);
    m_lNoRows = false;
  }
  QStringList row = parts.mid(0, m_pendingColumns);
  while (row.size() < m_pendingColumns) row << QString();
  m_pendingRows.append(row);
}

void FTextBoxCore::InitListAll() {
  // Reloads every box in the group that has a list.
  for (FTextBoxCore* m : group())
    if (m->SetList()) m->InitList();
}

void FTextBoxCore::ChangeConnectAll(const QString& sConnect) {
  setSQLConnect(sConnect);
  // Only group members without a connection of their own take the new one.
  for (FTextBoxCore* m : group())
    if (m->SQLConnect().isEmpty()) m->setSQLConnect(sConnect);
}

void FTextBoxCore::ComputeListLayout() {
  if (!m_listWindow) return;
  const QSize screen = host()->screenSizeTwips();
  const int maxW = static_cast<int>(vb::RoundHalfEven(screen.width() / 3.0));
  const int maxH = static_cast<int>(vb::RoundHalfEven(screen.height() / 3.0));
  QStringList widths;
  int total = 0;
  // Each shown column gets its length plus 200 twips. Its width in points is rounded up, so length
  // 1000 gives 1200 twips and 60 points. A hidden column gets 0 and adds nothing. The total stops
  // growing once it reaches 32000.
  for (int c = 0; c <= m_columns.UpperBound(); ++c) {
    int points = 0;
    if (!isHiddenColumn(c)) {
      if (total < 32000) total += m_columns.Length(c) + 200;
      points = static_cast<int>(std::ceil((m_columns.Length(c) + 200) / 20.0));
    }
    widths << QLatin1Char(' ') + QString::number(points);
  }
  m_cColumnWidths = widths.join(QLatin1Char(';'));
  m_nListWidth = total + 100;
  const int rows = static_cast<int>(m_rows.size());
  // All rows are assumed as high as the first cell's text, and more than 100 rows count as 32000.
  m_nListHeight = rows > 100 ? 32000 : host()->textHeight(listCell(0, 0)) * rows + 100;
  // The width is at least the box's own width and at most a third of the screen plus 100. With a
  // 19200-twip screen, a total of 7000 gives 7100, which is cut to 6500.
  if (m_nListWidth < host()->boxWidthTwips())
    m_nListWidth = host()->boxWidthTwips();
  else if (m_nListWidth > maxW)
    m_nListWidth = maxW + 100;
  // A list taller than a third of the screen is cut to that height and made 320 wider.
  if (m_nListHeight > maxH) {
    m_nListHeight = maxH;
    m_nListWidth += 320;
  }
  m_lLayoutChanged = true;
}

void FTextBoxCore::PrepareListWindow() {
  if (!m_listWindow) return;
  // Minutes counted on the clock with its date, so a load before midnight still ages.
  const qint64 passed = currentMinute() - m_loadMinute;
  // Only SQL lists reload: RefreshInt -1 reloads at every showing, a positive value once more than
  // that many minutes have passed, and 0 never.
  if (!m_p.SQLList.isEmpty() && (m_p.RefreshInt == -1 || (m_p.RefreshInt > 0 && passed > m_p.RefreshInt))) InitList();
  // Sized for this showing: the box may have changed its width (or not been laid out at all)
  // since the rows were loaded.
  ComputeListLayout();
  m_lLayoutChanged = false;
}

bool FTextBoxCore::AddNewListItem(const QString& sItem) {
  // When only one row exists, the item is loaded as a pending row with the SQL cleared. That makes
  // InitList rebuild the list from it instead of querying. The SQL is put back even if the load
  // throws.
  if (m_rows.size() == 1) {
    const QString sql = m_p.SQLList;
    m_p.SQLList.clear();
    AddItem(sItem);
    try {
      InitList();
    } catch (...) {
      m_p.SQLList = sql;
      throw;
    }
    m_p.SQLList = sql;
    return true;
  }
  const QStringList parts = sItem.split(QLatin1Char('\t'));
  QStringList row;
  int k = 0;
  // Extra parts past the last column are ignored. Fewer parts than columns are refused: with three
  // columns, "a\tb" fills up to index 1, not 2, and shows the message.
  for (; k < parts.size() && k <= m_columns.UpperBound(); ++k) row << FormatListCell(parts[k], k);
  const int lastFilled = k - 1;
  if (lastFilled == m_columns.UpperBound()) {
    m_rows.append(row);
    ComputeListLayout();
    return true;
  }
  host()->showMessage(QStringLiteral("Chybný počet sloupců při vkládání nových hodnot do seznamu povolených údajů."),
                      m_p.Label);
  return false;
}

void FTextBoxCore::ShowList() {
  QString sItem;
  // The loop shows the window again after a new-item attempt that gives no text or is refused.
  for (;;) {
    if (!m_listWindow) return;
    if (m_rows.isEmpty()) return ErrorBeep();
    PrepareListWindow();
    if (m_rows.isEmpty()) return ErrorBeep();
    // The window opens on the current row, or on row 0 when none is chosen. A result outside the
    // rows leaves the choice unchanged.
    const int chosen = host()->runListWindow(m_nListIndex == -1 ? 0 : m_nListIndex);
    host()->focusInput();
    if (chosen < 0 || chosen >= m_rows.size()) return;
    m_nListIndex = chosen;
    if (chosen == 0 && isNewItemRow(0)) {
      host()->onListNewItem(sItem);
      if (!sItem.isEmpty() && AddNewListItem(sItem)) {
        // The added item is the last row, in both the rebuilt and the appended case.
        m_nListIndex = static_cast<int>(m_rows.size()) - 1;
        break;
      }
      continue;
    }
    break;
  }
  // The stored value comes from the value column and the shown text from the text column of the
  // chosen row.
  m_cListValue = TextToStoredValue(listCell(m_nListIndex, m_p.ValueCol), m_p.ValueCol, 1);
  m_cEditText = listCell(m_nListIndex, m_p.TextCol);
  setFieldText(m_cEditText);
  setSelection(0, 0);
  RaiseListChanged();
  host()->onListSel();
}

}  // namespace tamb
