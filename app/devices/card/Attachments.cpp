/*
 * Stores and finds the files attached to records in subfolders of the data folder. A record's
 * preview pictures are files named by its identifier followed by a dot and an extension. An
 * assigned file is a bare name looked up in Dokumenty. StorePicture, ClearPictures and HasPreview
 * all work from the list that PictureFiles gives.
 */
#include "app/devices/card/Attachments.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <filesystem>
#include <system_error>

#include "app/core/OutsidePrograms.h"
#include "app/core/WarningTone.h"
#include "app/devices/card/CardLog.h"
#include "platform/shell/PathNoCase.h"
#include "platform/ui/MsgBox.h"

namespace izorv::card {

QString DataSubFolder(const QString& dataPath, const QString& name) {
  // The subfolder's name is looked up on disk without regard to case.
  return shell::findPathNoCase(QDir(dataPath).filePath(name));
}

QStringList PictureFiles(const QString& folder, long id) {
  // Matching on "7." rather than "7" keeps "70.jpg" out. The length test below keeps out a file
  // named just "7.".
  const QString prefix = QString::number(id) + QLatin1Char('.');
  QStringList out;
  const QDir dir(folder);
  // Hidden files are included, and the list is sorted by name.
  for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden, QDir::Name))
    if (name.startsWith(prefix, Qt::CaseInsensitive) && name.size() > prefix.size()) out << dir.filePath(name);
  return out;
}

bool IsPictureFile(const QString& path) {
  const QString suffix = QFileInfo(path).suffix();
  return suffix.compare(QLatin1String("jpg"), Qt::CaseInsensitive) == 0 ||
         suffix.compare(QLatin1String("gif"), Qt::CaseInsensitive) == 0;
}

bool HasPreview(const QString& folder, long id) {
  for (const QString& f : PictureFiles(folder, id))
    if (IsPictureFile(f) && QFileInfo(f).completeBaseName() == QString::number(id)) return true;
  return false;
}

bool ClearPictures(const QString& folder, long id) {
  bool ok = true;
  // Every file is tried even after a failure. With no files the result is true.
  for (const QString& f : PictureFiles(folder, id)) {
    if (!QFile::remove(f)) {
      qCWarning(lcCard) << "a preview picture could not be deleted:" << f;
      ok = false;
    }
  }
  return ok;
}

bool StorePicture(const QString& folder, long id, const QString& source, QString* error) {
  auto fail = [error](const QString& text) {
    if (error) *error = text;
    return false;
  };
  if (!IsPictureFile(source)) return fail(QStringLiteral("Náhled musí být obrázek typu JPG nebo GIF."));
  if (!QFileInfo(source).isFile()) return fail(QStringLiteral("Soubor nebyl nalezen: ") + source);
  if (!QDir().mkpath(folder)) return fail(QStringLiteral("Nelze vytvořit složku ") + folder);
  // The extension keeps the source's case: "FOTO.JPG" becomes "7.JPG".
  const QString target = QDir(folder).filePath(QString::number(id) + QLatin1Char('.') + QFileInfo(source).suffix());

  // The copy goes to a temporary name first: the stored picture stays until it is complete.
  QTemporaryFile temp(QDir(folder).filePath(QStringLiteral(".nahled-XXXXXX")));
  QFile in(source);
  if (!temp.open() || !in.open(QIODevice::ReadOnly)) return fail(QStringLiteral("Obrázek nelze zkopírovat: ") + source);
  while (!in.atEnd()) {
    const QByteArray chunk = in.read(1 << 16);
    // A read error ends the loop; the check after the loop turns it into a failure.
    if (chunk.isEmpty() && in.error() != QFileDevice::NoError) break;
    if (temp.write(chunk) != chunk.size()) return fail(QStringLiteral("Obrázek nelze zkopírovat: ") + source);
  }
  if (in.error() != QFileDevice::NoError || !temp.flush())
    return fail(QStringLiteral("Obrázek nelze zkopírovat: ") + source);
  temp.close();

  std::error_code ec;
  std::filesystem::rename(QFile::encodeName(temp.fileName()).toStdString(), QFile::encodeName(target).toStdString(),
                          ec);
  // The rename replaces an existing file of the same name. After a failure the temporary file is
  // still auto-removed, so the stored picture is unchanged.
  if (ec) return fail(QStringLiteral("Obrázek nelze uložit: ") + QString::fromLocal8Bit(ec.message().c_str()));
  // The temporary name no longer exists after the rename, so it must not be removed.
  temp.setAutoRemove(false);
  QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
  // One preview per record: the others of the identifier go.
  for (const QString& f : PictureFiles(folder, id))
    if (f != target && IsPictureFile(f) && !QFile::remove(f))
      qCWarning(lcCard) << "an older preview picture could not be deleted:" << f;
  return true;
}

bool IsBareFileName(const QString& name) {
  // Without separators, "." or "..", a name cannot point outside Dokumenty.
  return !name.isEmpty() && name.size() <= 100 && name != QLatin1String(".") && name != QLatin1String("..") &&
         !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'));
}

QString AssignedFilePath(const QString& dataPath, const QString& soubor) {
  const QString name = soubor.trimmed();
  // Leading and trailing blanks are trimmed before the test.
  if (!IsBareFileName(name)) return QString();
  return shell::findPathNoCase(QDir(DataSubFolder(dataPath, QString::fromLatin1(kFilesFolder))).filePath(name));
}

bool OpenAssignedFile(const QString& dataPath, const QString& soubor, const QString& title) {
  const QString path = AssignedFilePath(dataPath, soubor);
  if (path.isEmpty() || !QFileInfo(path).isFile()) {
    WarningTone();
    // The message shows the path that was looked for, built from the trimmed value even when it is
    // not a bare name.
    ui::MsgBox(QStringLiteral("Přiřazený soubor nebyl nalezen. ") +
                   QDir(DataSubFolder(dataPath, QString::fromLatin1(kFilesFolder))).filePath(soubor.trimmed()),
               ui::vbExclamation, title);
    return false;
  }
  // A result above 32 counts as opened.
  return OpenDocument(path, false) > 32;
}

}  // namespace izorv::card
