#pragma once
// Values in a window's property store: Booleans kept as -1 and 0, colours as 32-bit numbers,
// everything else as it is. Shared by the controls that keep their settings there.

#include <QMetaType>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <type_traits>

namespace tamb::stored {

template <typename T>
T read(const QVariant& v) {
  if constexpr (std::is_same_v<T, bool>) {
    // True is kept as -1; any non-zero number or the text "True" reads as True.
    if (v.typeId() == QMetaType::QString)
      return v.toString().compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 || v.toInt() != 0;
    return v.toInt() != 0 || v.toBool();
  } else if constexpr (std::is_same_v<T, uint32_t>) {
    return static_cast<uint32_t>(v.toLongLong());
  } else if constexpr (std::is_same_v<T, int>) {
    return v.toInt();
  } else {
    return v.toString();
  }
}

template <typename T>
QVariant write(const T& v) {
  if constexpr (std::is_same_v<T, bool>)
    return v ? -1 : 0;
  else if constexpr (std::is_same_v<T, uint32_t>)
    return static_cast<qlonglong>(v);
  else
    return QVariant(v);
}

}  // namespace tamb::stored
