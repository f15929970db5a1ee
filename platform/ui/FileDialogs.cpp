/*
 * Each public dialog function fills a DialogRecord and hands it either to the innermost
 * DialogScript, which answers from its queue and records the request, or to a real QFileDialog or
 * QPrintDialog after the headless check. Runtime filters of alternating descriptions and patterns
 * separated by "|" are turned into Qt name filters. Scripts chain through m_previous, so they must
 * end in the reverse order of their creation. The arrow pointer is forced while a real dialog is
 * open.
 */
#include "platform/ui/FileDialogs.h"

#include <QFileDialog>
#include <QPrintDialog>
#include <QPrinter>

#include "platform/ui/DialogGuard.h"
#include "platform/ui/Hourglass.h"

namespace ui {

namespace {

// The newest live script; null means that real dialogs are shown.
DialogScript* s_script = nullptr;

const char* kindName(DialogKind kind) {
  switch (kind) {
    case DialogKind::OpenFile:
      return "open-file dialog";
    case DialogKind::SaveFile:
      return "save-file dialog";
    case DialogKind::Folder:
      return "folder dialog";
    case DialogKind::Printer:
      return "printer dialog";
  }
  // Reached only for a value outside the four enumerators.
  return "dialog";
}

QString describeForFailure(const DialogRecord& r) {
  return QStringLiteral("%1 \"%2\"").arg(QLatin1String(kindName(r.kind)), r.title);
}

QString patternsOf(const QString& runtimePatterns) {
  QStringList out;
  // " *.jpg; *.gif " gives "*.jpg *.gif", and "*.*" becomes "*" so that names without a dot are
  // matched as well.
  for (QString p : runtimePatterns.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
    p = p.trimmed();
    if (p.isEmpty()) continue;
    out << (p == QLatin1String("*.*") ? QStringLiteral("*") : p);
  }
  return out.join(QLatin1Char(' '));
}

QString runFileDialog(const DialogRecord& r) {
  detail::ensureRealDialogPossible(describeForFailure(r));
  QFileDialog dlg(detail::dialogParent(), r.title, r.initialDir);
  if (r.kind == DialogKind::Folder) {
    dlg.setFileMode(QFileDialog::Directory);
    dlg.setOption(QFileDialog::ShowDirsOnly);
  } else {
    dlg.setFileMode(r.kind == DialogKind::OpenFile ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dlg.setAcceptMode(r.kind == DialogKind::OpenFile ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    const QStringList filters = qtNameFilters(r.filter);
    if (!filters.isEmpty()) dlg.setNameFilters(filters);
    // Only the descriptions are shown in the list; the patterns still filter.
    dlg.setOption(QFileDialog::HideNameFilterDetails);
    // Clearing CaseSensitive lets "*.jpg" match "FOTO.JPG".
    dlg.setFilter(dlg.filter() & ~QDir::CaseSensitive);
    if (!r.defaultSuffix.isEmpty()) dlg.setDefaultSuffix(r.defaultSuffix);
  }
  // Declared after the setup and just before exec, so the arrow is shown only while the dialog is
  // open.
  detail::ArrowWhileDialog arrow;
  if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return QString();
  return dlg.selectedFiles().constFirst();
}

QString fileDialog(DialogRecord r) {
  if (!s_script) return runFileDialog(r);
  const DialogScript::Answer a = s_script->respond(std::move(r));
  // A scripted Cancel gives an empty path, the same as a user who cancels.
  return a.kind == DialogScript::Answer::File ? a.text : QString();
}

}  // namespace

QStringList qtNameFilters(const QString& runtimeFilter) {
  const QStringList parts = runtimeFilter.split(QLatin1Char('|'));
  QStringList out;
  // An empty or blank filter gives no filters, and the dialog then keeps Qt's default of showing
  // every file.
  if (runtimeFilter.trimmed().isEmpty()) return out;
  // The pattern text doubles as the description: "*.*" gives "*.* (*)".
  if (parts.size() == 1) {  // a pattern alone ("*.*")
    const QString patterns = patternsOf(parts[0]);
    if (!patterns.isEmpty()) out << QStringLiteral("%1 (%2)").arg(parts[0].trimmed(), patterns);
    return out;
  }
  // The parts are taken in pairs, and a trailing description with no pattern is dropped: "Obrázky
  // (*.jpg;*.gif) |*.jpg;*.gif" gives "Obrázky (*.jpg;*.gif) (*.jpg *.gif)".
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    const QString patterns = patternsOf(parts[i + 1]);
    if (patterns.isEmpty()) continue;
    out << QStringLiteral("%1 (%2)").arg(parts[i].trimmed(), patterns);
  }
  return out;
}

QString getOpenFileName(const QString& title, const QString& filter, const QString& initialDir) {
  DialogRecord r;
  r.kind = DialogKind::OpenFile;
  r.title = title;
  r.filter = filter;
  r.initialDir = initialDir;
  return fileDialog(std::move(r));
}

QString getSaveFileName(const QString& title, const QString& filter, const QString& initialDir,
                        const QString& defaultSuffix) {
  DialogRecord r;
  r.kind = DialogKind::SaveFile;
  r.title = title;
  r.filter = filter;
  r.initialDir = initialDir;
  r.defaultSuffix = defaultSuffix;
  return fileDialog(std::move(r));
}

QString getExistingDirectory(const QString& title, const QString& initialDir) {
  DialogRecord r;
  r.kind = DialogKind::Folder;
  r.title = title;
  r.initialDir = initialDir;
  return fileDialog(std::move(r));
}

bool printerSetup(QPrinter& printer, const QString& title) {
  DialogRecord r;
  r.kind = DialogKind::Printer;
  r.title = title;
  // Records the printer's current orientation, so that tests can check the preset the dialog would
  // have shown.
  r.orientation = printer.pageLayout().orientation();
  if (s_script) {
    const DialogScript::Answer a = s_script->respond(std::move(r));
    if (a.kind != DialogScript::Answer::Printer) return false;
    // An empty name keeps the printer that was already chosen.
    if (!a.text.isEmpty()) printer.setPrinterName(a.text);
    if (a.orientation) printer.setPageOrientation(*a.orientation);
    return true;
  }
  detail::ensureRealDialogPossible(describeForFailure(r));
  QPrintDialog dlg(&printer, detail::dialogParent());
  if (!title.isEmpty()) dlg.setWindowTitle(title);
  // Printer, paper and orientation, and printing into a PDF file (the only way to print on a
  // computer without a printer).
  dlg.setOptions(QAbstractPrintDialog::PrintToFile);
  detail::ArrowWhileDialog arrow;
  return dlg.exec() == QDialog::Accepted;
}

// Becomes the answering script, keeping the previous one to restore.
DialogScript::DialogScript() : m_previous(s_script) { s_script = this; }
DialogScript::~DialogScript() { s_script = m_previous; }

DialogScript& DialogScript::choose(const QString& path) {
  m_answers.append({Answer::File, path, std::nullopt});
  return *this;
}

DialogScript& DialogScript::choosePrinter(const QString& printerName,
                                          std::optional<QPageLayout::Orientation> orientation) {
  m_answers.append({Answer::Printer, printerName, orientation});
  return *this;
}

DialogScript& DialogScript::cancel() {
  m_answers.append({Answer::Cancel, QString(), std::nullopt});
  return *this;
}

DialogScript::Answer DialogScript::respond(DialogRecord record) {
  if (m_answers.isEmpty()) qFatal("No scripted answer left for the %s", qUtf8Printable(describeForFailure(record)));
  const Answer a = m_answers.takeFirst();
  const bool printer = record.kind == DialogKind::Printer;
  // Cancel fits any dialog; a file answer for the printer dialog, or a printer answer for a file
  // or folder dialog, ends the process.
  if ((a.kind == Answer::File && printer) || (a.kind == Answer::Printer && !printer))
    qFatal("Scripted answer of the wrong kind for the %s", qUtf8Printable(describeForFailure(record)));
  // The record keeps the outcome, and a path only for file answers, so tests can read what each
  // dialog returned.
  record.accepted = a.kind != Answer::Cancel;
  if (a.kind == Answer::File) record.path = a.text;
  m_dialogs.append(record);
  return a;
}

}  // namespace ui
