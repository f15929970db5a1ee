#pragma once
// The common dialog: open and save a file, choose a folder, printer setup.
//
// A file dialog returns the chosen path, or an empty text when the user cancels. Filters
// are written as the runtime writes them: description and pattern separated by "|",
// several patterns by ";" ("Obrázky (*.jpg;*.gif) |*.jpg;*.gif"). Names match the patterns
// without regard to case, and "*.*" means every file. Tests script the dialogs with a
// DialogScript: answers come from its queue, every request is recorded, nothing is shown.

#include <QList>
#include <QPageLayout>
#include <QString>
#include <optional>

class QPrinter;

namespace ui {

QString getOpenFileName(const QString& title, const QString& filter, const QString& initialDir = QString());
QString getSaveFileName(const QString& title, const QString& filter, const QString& initialDir = QString(),
                        const QString& defaultSuffix = QString());
QString getExistingDirectory(const QString& title, const QString& initialDir = QString());

// The printer setup dialog (printer, paper, orientation). True when confirmed, and then
// `printer` holds the choice; false on Cancel, `printer` unchanged.
bool printerSetup(QPrinter& printer, const QString& title = QString());

// A runtime filter as Qt writes it: "Soubor iZorv.mdb |iZorv.mdb" gives
// "Soubor iZorv.mdb (iZorv.mdb)"; several pairs give several lines.
QStringList qtNameFilters(const QString& runtimeFilter);

enum class DialogKind { OpenFile, SaveFile, Folder, Printer };

// One dialog as it was asked for.
struct DialogRecord {
  DialogKind kind = DialogKind::OpenFile;
  QString title;
  QString filter;  // as given
  QString initialDir;
  QString defaultSuffix;
  QPageLayout::Orientation orientation = QPageLayout::Portrait;  // printer: the preset
  bool accepted = false;
  QString path;  // what was answered (file dialogs)
};

// While alive, file, folder and printer dialogs are answered from its queue and recorded.
// Scripts nest: the newest one answers. A dialog with no answer left, or a file answer for
// the printer dialog and the other way round, ends the process with a message.
class DialogScript {
 public:
  DialogScript();
  ~DialogScript();
  DialogScript(const DialogScript&) = delete;
  DialogScript& operator=(const DialogScript&) = delete;

  // The next file or folder dialog returns this path.
  DialogScript& choose(const QString& path);
  // The next printer dialog is confirmed; the printer name and the orientation are set
  // when given.
  DialogScript& choosePrinter(const QString& printerName = QString(),
                              std::optional<QPageLayout::Orientation> orientation = std::nullopt);
  // The next dialog of any kind is cancelled.
  DialogScript& cancel();

  int pendingAnswers() const { return int(m_answers.size()); }
  const QList<DialogRecord>& dialogs() const { return m_dialogs; }
  const DialogRecord& last() const { return m_dialogs.back(); }

  struct Answer {
    enum Kind { File, Printer, Cancel } kind;
    QString text;
    std::optional<QPageLayout::Orientation> orientation;
  };
  // Used by the dialogs: the next answer for this request, recorded.
  Answer respond(DialogRecord record);

 private:
  QList<Answer> m_answers;
  QList<DialogRecord> m_dialogs;
  DialogScript* m_previous;
};

}  // namespace ui
