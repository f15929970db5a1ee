#pragma once
// A spreadsheet (.xlsx) written row by row, in constant memory, over libxlsxwriter.
//
// The workbook is written to a temporary name beside the target and renamed into place by
// close(), so that a file under the target name is always complete; a writer that is
// destroyed without a successful close() removes what it wrote. Rows must come in order
// (row 0 first): each row is flushed when the next one begins.

#include <QString>
#include <memory>

#include "platform/vbrt/Variant.h"

namespace xlsx {

// The spreadsheet column letters of the n-th column (n from 1): 1 "A", 26 "Z", 27 "AA",
// 52 "AZ", 53 "BA", 702 "ZZ", 703 "AAA". An empty text below 1.
QString ExcelColumnName(int n);

class Workbook {
 public:
  // Begins the workbook for `path` with one sheet named `sheetName`. ok() tells whether
  // the temporary file could be made.
  Workbook(const QString& path, const QString& sheetName);
  ~Workbook();
  Workbook(const Workbook&) = delete;
  Workbook& operator=(const Workbook&) = delete;

  bool ok() const { return m_error.isEmpty(); }
  QString error() const { return m_error; }

  // The document's title (what a spreadsheet program shows as the workbook's title).
  void setTitle(const QString& title);
  // The sheet's zoom in per cent.
  void setZoom(int percent);
  // Column col (from 0): its width in characters and, when given, a number format for the
  // whole column ("### ### ### ##0.00"). Call before the first row is written.
  void setColumn(int col, double width, const QString& numberFormat = QString());
  // Row row (from 0) in bold type; call before its cells are written.
  void setRowBold(int row);

  // A cell: a text, a number, or a value by its type (numbers as numbers, dates as dates in
  // the date format, Boolean as a number 1/0, texts as texts, Null and Empty left blank).
  void writeText(int row, int col, const QString& text, bool bold = false);
  void writeNumber(int row, int col, double value);
  void writeValue(int row, int col, const vb::Variant& value);

  // Writes the file and renames it into place. False with the reason in error() when any
  // step failed; then no file is left under the target name.
  bool close();

 private:
  struct Impl;
  std::unique_ptr<Impl> d;
  QString m_error;
  void fail(const QString& what, int code);
};

}  // namespace xlsx
