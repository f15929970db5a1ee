#pragma once
// The attached files of the data folder: preview pictures named by a record's identifier in
// the picture folders (Img, ImgDokumenty, ImgServisy) and assigned files of Dokumenty,
// referenced by their bare names. Folder and file names are found without regard to case;
// missing folders are made under these names.
//
// A new picture is copied to a temporary name in its folder and renamed into place, so a
// failed copy leaves the stored picture as it was, and the stored picture itself may be
// chosen as the source.
#include <QString>
#include <QStringList>

namespace izorv::card {

inline constexpr const char* kDeviceFolder = "Img";
inline constexpr const char* kDocumentFolder = "ImgDokumenty";
inline constexpr const char* kRecordFolder = "ImgServisy";
inline constexpr const char* kFilesFolder = "Dokumenty";

// The subfolder of the data folder as it exists on disk (any case), or its path under the
// given name when there is none.
QString DataSubFolder(const QString& dataPath, const QString& name);

// The files of the folder named by the identifier followed by "." and any extension
// (without regard to case; "70.jpg" is no file of 7).
QStringList PictureFiles(const QString& folder, long id);
// Whether the record has a preview: a ".jpg" or ".gif" file of the identifier.
bool HasPreview(const QString& folder, long id);
// Deletes every file of the identifier; false when one of them could not be deleted.
bool ClearPictures(const QString& folder, long id);

// Whether the file can be a preview picture (".jpg" or ".gif", any case).
bool IsPictureFile(const QString& path);
// Stores the picture as the identifier's preview, with the source's extension as it is
// written ("FOTO.JPG" becomes "7.JPG"); other previews of the identifier go. Makes a missing
// folder. False with a message for the user in error when it failed; the stored preview is
// then unchanged.
bool StorePicture(const QString& folder, long id, const QString& source, QString* error);

// Whether a value of Soubor names a file inside Dokumenty: a bare name of at most 100
// characters, not "." or "..", without a folder separator.
bool IsBareFileName(const QString& name);
// The assigned file's path, or an empty text when the name is empty or not a bare name.
QString AssignedFilePath(const QString& dataPath, const QString& soubor);

// Opens the assigned file with the desktop's program for its type; a file that is not
// there is told (warning tone, the title of the record's family). False when not opened.
bool OpenAssignedFile(const QString& dataPath, const QString& soubor, const QString& title);

}  // namespace izorv::card
