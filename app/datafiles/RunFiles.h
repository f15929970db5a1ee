#pragma once
// The files one run of a backup or an import makes under a temporary name (the backup's copy
// and marker before they are renamed into place, the import's private copy of its source),
// and the removal of those that an interrupted run left behind.
//
// Such a file is named by its prefix followed by six letters or digits, and the run holds a
// lock on its first byte for as long as it works with it (an open-file-description lock,
// released by the system when the process ends however it ends). A later run removes the
// files of its prefixes whose lock nobody holds; a file of a run still going on, here or on
// another workstation, is locked and stays. A file system without locks keeps its files.

#include <QString>
#include <QStringList>

namespace izorv::datafiles {

class RunFile {
 public:
  // Creates a new empty file, prefix + six letters or digits, in the folder and takes its
  // lock. Raises (runtime error 75, from `source`, with a Czech description) when no file
  // can be made there.
  RunFile(const QString& folder, const QString& prefix, const char* source);
  // Deletes the file unless it was kept, then gives the lock up.
  ~RunFile();
  RunFile(const RunFile&) = delete;
  RunFile& operator=(const RunFile&) = delete;

  const QString& path() const { return m_path; }
  // The file has been renamed into its place: it is not deleted at the end.
  void keep() { m_keep = true; }

 private:
  QString m_path;
  int m_fd = -1;
  bool m_keep = false;
};

// Removes from the folder the files of these prefixes that no run holds, with the journal
// files SQLite may have left beside them. Other names, links and files in use stay; nothing
// is reported (what cannot be removed is logged).
void RemoveLeftovers(const QString& folder, const QStringList& prefixes);

}  // namespace izorv::datafiles
