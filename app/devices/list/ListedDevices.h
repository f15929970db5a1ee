#pragma once
// The device list as the windows that work on every listed device see it, and the list's
// own query.

#include <QList>
#include <QString>

namespace izorv::devices {

// Every column of Zarizeni and the names of supplier, manufacturer and service
// organisation; ends in a blank.
const QString& DeviceListSelect();

// What the windows working on every listed device need of the list.
class IListedDevices {
 public:
  virtual ~IListedDevices() = default;
  // The identifiers of the listed devices, in the list's order of records.
  virtual QList<long> ListedIds() const = 0;
  // Reads the list's rows again with its query.
  virtual void Requery() = 0;
  // Adds the device just saved as one row read from the data file (the list's columns) and
  // puts the cursor on it; the other rows are not read again.
  virtual void AddDevice(long id) = 0;
  virtual long Rows() const = 0;
};

}  // namespace izorv::devices
