/*
 * Writes one sheet of an .xlsx file through libxlsxwriter in constant-memory mode, into a reserved
 * temporary file beside the target that close() renames into place. Every public method switches
 * this thread's numbers to the C locale for its duration and does nothing once an error is
 * recorded. Cell writes take the bold format for bold rows and otherwise the column's number
 * format remembered by setColumn().
 */
#include "platform/xlsx/Xlsx.h"

#include <xlsxwriter.h>

#include <locale.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryFile>
#include <clocale>
#include <cmath>
#include <cstdio>

namespace xlsx {

namespace {

// libxlsxwriter writes numbers (cell values, widths, zoom) with the C library's printf,
// which follows the desktop's locale: under cs_CZ it would write "1500,5" and the file would
// not open. Every call into it runs with the C locale's numbers, on this thread only.
class CNumbers {
 public:
  CNumbers() {
    // Made once per process and reused. uselocale returns the thread's previous locale, which the
    // destructor puts back. When newlocale fails, nothing is changed or restored.
    static const locale_t c = newlocale(LC_NUMERIC_MASK, "C", locale_t(nullptr));
    m_previous = c ? uselocale(c) : locale_t(nullptr);
  }
  ~CNumbers() {
    if (m_previous) uselocale(m_previous);
  }
  CNumbers(const CNumbers&) = delete;
  CNumbers& operator=(const CNumbers&) = delete;

 private:
  locale_t m_previous = nullptr;
};

}  // namespace

QString ExcelColumnName(int n) {
  if (n < 1) return QString();
  QString out;
  // Digits run from 1 to 26, not from 0 to 25: for 27, (27-1)%26 gives the last letter A, then k
  // becomes 1 and gives the first A, so the result is "AA".
  for (int k = n; k > 0; k = (k - 1) / 26) out.prepend(QChar(u'A' + (k - 1) % 26));
  return out;
}

struct Workbook::Impl {
  QString target;
  QString temp;
  QByteArray tempName;
  lxw_workbook* wb = nullptr;
  lxw_worksheet* ws = nullptr;
  lxw_format* bold = nullptr;
  lxw_format* date = nullptr;
  QHash<int, lxw_format*> columnFormats;  // number format per column
  QHash<int, bool> boldRows;
  QByteArray title;
  bool closed = false;
};

Workbook::Workbook(const QString& path, const QString& sheetName) : d(std::make_unique<Impl>()) {
  CNumbers cNumbers;
  d->target = QFileInfo(path).absoluteFilePath();
  // A unique name beside the target: the rename stays on one file system.
  QTemporaryFile probe(d->target + QStringLiteral(".XXXXXX.part"));
  if (!probe.open()) {
    m_error = QStringLiteral("Soubor %1 nelze vytvořit: %2").arg(QDir::toNativeSeparators(path), probe.errorString());
    return;
  }
  // The probe's empty file stays and reserves the unique name; closing it lets libxlsxwriter write
  // under that same name.
  probe.setAutoRemove(false);
  d->temp = probe.fileName();
  probe.close();
  d->tempName = QFile::encodeName(d->temp);
  lxw_workbook_options options{};
  options.constant_memory = LXW_TRUE;
  const QByteArray tmpdir = QFile::encodeName(QDir::tempPath());
  options.tmpdir = const_cast<char*>(tmpdir.constData());
  d->wb = workbook_new_opt(d->tempName.constData(), &options);
  if (!d->wb) {
    QFile::remove(d->temp);
    m_error = QStringLiteral("Soubor %1 nelze vytvořit.").arg(QDir::toNativeSeparators(path));
    return;
  }
  // The sheet name is cut to 31 UTF-16 characters before encoding; an empty name lets the library
  // choose its default.
  const QByteArray sheet = sheetName.left(31).toUtf8();
  d->ws = workbook_add_worksheet(d->wb, sheet.isEmpty() ? nullptr : sheet.constData());
  if (!d->ws) d->ws = workbook_add_worksheet(d->wb, nullptr);
  d->bold = workbook_add_format(d->wb);
  format_set_bold(d->bold);
  d->date = workbook_add_format(d->wb);
  format_set_num_format(d->date, "dd.mm.yyyy");
}

Workbook::~Workbook() {
  CNumbers cNumbers;
  if (!d->closed && d->wb) {
    // Never finished: nothing of it stays.
    workbook_close(d->wb);
    d->wb = nullptr;
  }
  if (!d->closed && !d->temp.isEmpty()) QFile::remove(d->temp);
}

void Workbook::fail(const QString& what, int code) {
  if (!m_error.isEmpty()) return;
  // Only the first failure is kept, so later errors never hide its cause; the text is the step
  // name, a colon and the library's message.
  m_error = what + QStringLiteral(": ") + QString::fromUtf8(lxw_strerror(lxw_error(code)));
}

void Workbook::setTitle(const QString& title) {
  CNumbers cNumbers;
  if (!ok()) return;
  // The UTF-8 bytes live in Impl, so the title pointer handed to the library stays valid as long
  // as the workbook.
  d->title = title.toUtf8();
  lxw_doc_properties props{};
  props.title = d->title.data();
  if (const lxw_error e = workbook_set_properties(d->wb, &props)) fail(QStringLiteral("Vlastnosti sešitu"), e);
}

void Workbook::setZoom(int percent) {
  CNumbers cNumbers;
  if (ok()) worksheet_set_zoom(d->ws, uint16_t(percent));
}

void Workbook::setColumn(int col, double width, const QString& numberFormat) {
  CNumbers cNumbers;
  if (!ok()) return;
  lxw_format* f = nullptr;
  if (!numberFormat.isEmpty()) {
    f = workbook_add_format(d->wb);
    format_set_num_format(f, numberFormat.toUtf8().constData());
    // Each call with a format adds a new library format; it is remembered so that cell writes in
    // that column pass it explicitly.
    d->columnFormats.insert(col, f);
  }
  if (const lxw_error e = worksheet_set_column(d->ws, lxw_col_t(col), lxw_col_t(col), width, f))
    fail(QStringLiteral("Šířka sloupce"), e);
}

void Workbook::setRowBold(int row) {
  CNumbers cNumbers;
  if (!ok()) return;
  d->boldRows.insert(row, true);
  if (const lxw_error e = worksheet_set_row(d->ws, lxw_row_t(row), LXW_DEF_ROW_HEIGHT, d->bold))
    fail(QStringLiteral("Řádek"), e);
}

void Workbook::writeText(int row, int col, const QString& text, bool bold) {
  CNumbers cNumbers;
  if (!ok()) return;
  // Bold, whether asked for or set on the row, wins over the column's number format; a column
  // without one gives nullptr, the default format.
  lxw_format* f = (bold || d->boldRows.contains(row)) ? d->bold : d->columnFormats.value(col);
  // An empty text leaves the cell blank rather than writing an empty string.
  if (text.isEmpty()) return;
  if (const lxw_error e = worksheet_write_string(d->ws, lxw_row_t(row), lxw_col_t(col), text.toUtf8().constData(), f))
    fail(QStringLiteral("Zápis buňky %1%2").arg(ExcelColumnName(col + 1)).arg(row + 1), e);
}

void Workbook::writeNumber(int row, int col, double value) {
  CNumbers cNumbers;
  if (!ok()) return;
  // NaN and infinities are skipped, leaving the cell blank.
  if (!std::isfinite(value)) return;
  lxw_format* f = d->boldRows.contains(row) ? d->bold : d->columnFormats.value(col);
  if (const lxw_error e = worksheet_write_number(d->ws, lxw_row_t(row), lxw_col_t(col), value, f))
    fail(QStringLiteral("Zápis buňky %1%2").arg(ExcelColumnName(col + 1)).arg(row + 1), e);
}

void Workbook::writeValue(int row, int col, const vb::Variant& value) {
  CNumbers cNumbers;
  if (!ok() || value.isNull() || value.isEmpty()) return;
  switch (value.varType()) {
    case vb::vbDate: {
      // Dates take the column's number format when one was set, else dd.mm.yyyy, and are written
      // as their serial day number; a bold row does not apply here.
      lxw_format* f = d->columnFormats.value(col, d->date);
      if (const lxw_error e = worksheet_write_number(d->ws, lxw_row_t(row), lxw_col_t(col), value.rawDouble(), f))
        fail(QStringLiteral("Zápis buňky %1%2").arg(ExcelColumnName(col + 1)).arg(row + 1), e);
      return;
    }
    case vb::vbBoolean:
      writeNumber(row, col, value.toBool() ? 1 : 0);
      return;
    case vb::vbString:
      writeText(row, col, value.stringRef());
      return;
    default:
      if (value.isNumber()) {
        writeNumber(row, col, value.toDouble());
        return;
      }
      // Everything else is written as CStr text, arrays and objects included: their varType()
      // matches no case, and isNumber() is false for them.
      writeText(row, col, value.toString());
  }
}

bool Workbook::close() {
  CNumbers cNumbers;
  // No workbook means the constructor failed or close() already ran; both end with false.
  if (!d->wb) return false;
  const lxw_error e = workbook_close(d->wb);
  d->wb = nullptr;
  if (e != LXW_NO_ERROR) fail(QStringLiteral("Zápis sešitu"), e);
  // Any earlier error, not only the closing one, discards the file, so a sheet with a failed cell
  // never reaches the target name.
  if (!ok()) {
    QFile::remove(d->temp);
    d->closed = true;
    return false;
  }
  // rename() replaces an existing file in one step.
  if (std::rename(d->tempName.constData(), QFile::encodeName(d->target).constData()) != 0) {
    m_error = QStringLiteral("Soubor %1 nelze uložit.").arg(QDir::toNativeSeparators(d->target));
    QFile::remove(d->temp);
    d->closed = true;
    return false;
  }
  d->closed = true;
  return true;
}

}  // namespace xlsx
