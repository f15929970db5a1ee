#pragma once
// Module modExecCmd: documents open in the desktop's default program for their type, a
// started program is waited for, preview pictures are shown in the picture viewer.

#include <QString>
#include <cstdint>

// Where a document comes from, and so where it may lie.
enum class DocumentOrigin {
  Dokumenty,      // attached to a record: only files inside the data folder's "Dokumenty"
  OrderDocument,  // an order's document, a file the user chose anywhere
};

// Opens the file with the desktop's default program and returns at once (Wait changes
// nothing: the desktop gives no program to wait for). Returns a value above 32 on success,
// 0 on failure after the warning tone and a message titled "Otevřít soubor". A file outside
// the place its origin allows, and a file the desktop would run as a program, are refused
// with a message of their own.
int32_t OpenDocument(const QString& FileName, bool Wait, DocumentOrigin Origin = DocumentOrigin::Dokumenty);

// The message text of OpenDocument for a failure code (2 file not found, 3 path not found,
// 5 access denied, 31 no program for the type, ...); the file name follows a text that ends
// in ": ".
QString OpenDocumentMessage(int32_t Result, const QString& FileName);

// Waits until a process started through the desktop (platform/shell) has ended, letting the
// windows work meanwhile unless Blocking, and returns its exit code; 0 for a process that
// cannot be found.
int32_t WaitForProcess(int64_t ProcessId, bool Blocking);

// Shows the first file (by sorted name) whose name is BasePath's last name followed by "."
// and any extension, in BasePath's folder (folder names matched without regard to case),
// in the picture viewer with Caption as its title. No such file: nothing happens.
void ShowPicture(const QString& BasePath, const QString& Caption);

// Tells the picture viewer that the program has moved on: an open viewer closes, so that it
// does not keep showing another record's picture. Silent when no viewer is open.
void NotifyViewer();
