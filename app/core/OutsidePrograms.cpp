/*
 * Opens documents in the desktop's program for their type, shows preview pictures and waits for
 * processes through the desktop layer. OpenDocument calls openChecked, which vets the file and
 * returns a status code (above 32 success, small codes for failures) or 0 together with a refusal
 * text. Any result not above 32 becomes the warning tone and a message box, built from
 * OpenDocumentMessage or from the refusal. ShowPicture finds a file by its base name and hands it
 * to PictureViewer, and NotifyViewer closes that viewer.
 */
#include "app/core/OutsidePrograms.h"

#include <QDir>
#include <QFileInfo>

#include "app/core/Globals.h"
#include "app/core/PictureViewer.h"
#include "app/core/WarningTone.h"
#include "platform/shell/Desktop.h"
#include "platform/shell/PathNoCase.h"
#include "platform/sound/Sound.h"
#include "platform/ui/MsgBox.h"

namespace {

constexpr int32_t kOpened = 33;  // any value above 32 means the document was handed over
constexpr int32_t kFileNotFound = 2;
constexpr int32_t kPathNotFound = 3;
constexpr int32_t kAccessDenied = 5;
constexpr int32_t kNoAssociation = 31;

const QString kOutsideDocuments = QStringLiteral("Soubor neleží ve složce dokumentů a nebude otevřen: ");
const QString kProgramFile = QStringLiteral("Soubor je spustitelný program a nebude otevřen: ");

// True for the folder itself or any path below it. The added '/' keeps a sibling such as
// ".../Dokumenty2/a.pdf" from matching ".../Dokumenty". An empty folder (no data path) contains
// nothing, so with origin Dokumenty every file is refused.
bool isInside(const QString& path, const QString& folder) {
  return !folder.isEmpty() && (path == folder || path.startsWith(folder + QLatin1Char('/')));
}

// Checks the document and hands it to the desktop: the result code, or 0 with a refusal.
int32_t openChecked(const QString& fileName, DocumentOrigin origin, QString* refusal) {
  if (fileName.isEmpty()) return kFileNotFound;
  // The file and the folder are both resolved without regard to case, so that the two can be
  // compared as plain text.
  const QString path = shell::findPathNoCase(fileName);
  const bool documentsOnly = origin == DocumentOrigin::Dokumenty;
  const QString folder =
      cDataPath.isEmpty() ? QString() : shell::findPathNoCase(cDataPath + QStringLiteral("/Dokumenty"));
  // The place is judged before existence, so a missing file outside the folder is refused rather
  // than reported as not found.
  if (documentsOnly && !isInside(path, folder)) {
    *refusal = kOutsideDocuments;
    return 0;
  }
  const QFileInfo info(path);
  // A missing file gives 2 when its folder exists and 3 when the folder is missing too. For
  // example, "Dokumenty/a.pdf" with no "Dokumenty" folder gives 3.
  if (!info.exists()) return QFileInfo(info.absolutePath()).isDir() ? kFileNotFound : kPathNotFound;
  if (!info.isFile()) return kFileNotFound;
  // A link inside the folder may point anywhere: judge where it leads.
  const QString target = info.canonicalFilePath();
  // The folder is made canonical as well, so a data folder that is itself reached through a link
  // still contains its own files.
  if (documentsOnly && !isInside(target, QFileInfo(folder).canonicalFilePath())) {
    *refusal = kOutsideDocuments;
    return 0;
  }
  if (!info.isReadable()) return kAccessDenied;
  // Judged on the link's target, after readability, so a link named like a document cannot run a
  // program.
  if (shell::isProgramFile(target)) {
    *refusal = kProgramFile;
    return 0;
  }
  // Success is always reported as kOpened; a desktop that cannot open the file is reported as "no
  // association".
  return shell::Desktop::current().openFile(target) ? kOpened : kNoAssociation;
}

}  // namespace

QString OpenDocumentMessage(int32_t Result, const QString& FileName) {
  QString text;
  switch (Result) {
    case 2:
      text = QStringLiteral("Soubor nebyl nalezen: ");
      break;
    case 3:
      text = QStringLiteral("Cesta k souboru nebyla nalezena: ");
      break;
    case 5:
      text = QStringLiteral("Přístup zakázán: ");
      break;
    case 8:
      text = QStringLiteral("Nedostatek paměti");
      break;
    case 11:
      text = QStringLiteral("Chybný soubor nebo obraz souboru EXE");
      break;
    case 26:
      text = QStringLiteral("Narušeno sdílení: ");
      break;
    case 27:
      text = QStringLiteral("Neúplné (chybné) přiřazení souboru: ");
      break;
    case 28:
      text = QStringLiteral("Vypršel časový interval DDE");
      break;
    case 29:
      text = QStringLiteral("Chybná DDE transakce");
      break;
    case 30:
      text = QStringLiteral("DDE je zaneprázdněno");
      break;
    case 31:
      text = QStringLiteral("Souboru není přiřazena žádná aplikace: ");
      break;
    case 32:
      text = QStringLiteral("Knihovna DLL nebyla nalezena");
      break;
    default:
      text = QStringLiteral("Nepředvídaná chyba při otevírání souboru: ");
      break;
  }
  // Only texts ending in ": " get the file name. For example, 2 gives "Soubor nebyl nalezen:
  // /x.pdf", while 8 gives its text alone.
  return text.endsWith(QStringLiteral(": ")) ? text + FileName : text;
}

int32_t OpenDocument(const QString& FileName, bool Wait, DocumentOrigin Origin) {
  QString refusal;
  const int32_t result = openChecked(FileName, Origin, &refusal);
  // Codes 0 through 32 all fall through to the message.
  if (result > 32) return result;
  izorv::WarningTone();
  // A refusal comes with result 0, which would otherwise map to the "unforeseen error" text, so
  // the refusal text takes precedence.
  ui::MsgBox(refusal.isEmpty() ? OpenDocumentMessage(result, FileName) : refusal + FileName,
             ui::vbOKOnly | ui::vbExclamation, QStringLiteral("Otevřít soubor"));
  return 0;
}

int32_t WaitForProcess(int64_t ProcessId, bool Blocking) {
  return shell::Desktop::current().waitForProcess(ProcessId, Blocking);
}

void ShowPicture(const QString& BasePath, const QString& Caption) {
  const QFileInfo base(BasePath);
  // A BasePath that is empty or ends in a separator has no file name, and nothing is shown.
  if (base.fileName().isEmpty()) return;
  const QDir folder(shell::findPathNoCase(base.absolutePath()));
  // The dot keeps "img1" from matching "img10.jpg". Names are compared without regard to case, and
  // the first match in name order wins.
  const QString prefix = base.fileName() + QLatin1Char('.');
  QString found;
  for (const QString& name : folder.entryList(QDir::Files, QDir::Name)) {
    if (name.startsWith(prefix, Qt::CaseInsensitive)) {
      found = folder.filePath(name);
      break;
    }
  }
  if (found.isEmpty()) return;
  // Only a file that cannot be decoded as a picture produces the beep and message; a missing file
  // stayed silent above.
  if (!PictureViewer::showPicture(found, Caption)) {
    Sound::systemBeep();
    ui::MsgBox(QStringLiteral("Soubor náhledu nelze zobrazit: ") + found, ui::vbOKOnly | ui::vbCritical,
               QStringLiteral("Zobrazení náhledu"));
  }
}

void NotifyViewer() { PictureViewer::notify(); }
