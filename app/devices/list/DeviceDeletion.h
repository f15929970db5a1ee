#pragma once
// Deleting a device with everything that hangs on it: documents, spare parts, the note
// pad, plans, handover, accessories, maintenance records, inspection reports, the orders
// on which it is the only device (with their document files), its order items, and its
// pictures in the data folder's picture folders.
//
// The rows go in one transaction; the files are deleted only after it has committed, and
// only files inside the data folder: the pictures in its own folders "img", "imgServisy"
// and "imgDokumenty" (names looked up without regard to case), an order's document only
// when its path leads into the data folder. A failure rolls every row back and leaves
// every file in place.

#include <QString>
#include <QStringList>

namespace db {
class DbConnection;
}

namespace izorv::devices {

// Deletes the device's rows and then its files; raises (vb::RuntimeError) when the database
// refuses, with nothing changed. Returns the files deleted.
QStringList DeleteDeviceData(db::DbConnection& conn, const QString& dataPath, long id);

// True when the device has an item pending on an order that is neither done nor cancelled.
bool HasOpenOrder(db::DbConnection& conn, long id);

// The user other than login whose living session holds a lock on the device (its card,
// maintenance records, documents or note pad); empty when there is none.
QString DeviceLockedBy(db::DbConnection& conn, const QString& login, long id);

}  // namespace izorv::devices
