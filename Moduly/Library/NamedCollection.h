#pragma once
// An ordered collection of named values, reachable by name (without regard to case) or by
// position from 1, and sortable by name in Czech order.

#include <QHash>
#include <QList>
#include <QString>
#include <memory>

#include "platform/vbrt/RuntimeError.h"
#include "platform/vbrt/Variant.h"

namespace tamb {

// A value under a name. Only NamedCollection::Add makes one; the name never changes.
class NamedValue : public vb::Object {
 public:
  const QString& Name() const { return m_name; }
  // A copy of a plain value; an object comes back as the same object reference.
  vb::Variant Value() const { return m_value; }
  void setValue(const vb::Variant& value) { m_value = value; }

 private:
  friend class NamedCollection;
  NamedValue(QString name, vb::Variant value) : m_name(std::move(name)), m_value(std::move(value)) {}

  QString m_name;
  vb::Variant m_value;
};

// The collection raises the errors of the runtime's keyed collection:
//   457 Add with a name that is already a key (also differing in case or outer blanks);
//   5   item/Remove with a name that is not a key;
//   9   item/Remove with a position outside 1 to Count;
//   13  item/Remove with a value that is neither a name nor a number.
// A failed call leaves the collection unchanged.
class NamedCollection : public vb::Object {
 public:
  static constexpr long errDuplicateKey = 457;

  // Adds Value under Name trimmed of outer blanks and returns the new item.
  std::shared_ptr<NamedValue> Add(const vb::Variant& Value, const QString& Name);
  // The item with the name vName (a text) or at the position vName (a number, from 1).
  std::shared_ptr<NamedValue> item(const vb::Variant& vName) const;
  int32_t Count() const { return static_cast<int32_t>(m_items.size()); }
  void Remove(const vb::Variant& vName);
  // The items in collection order (a snapshot: changing the collection while walking it
  // is safe).
  QList<std::shared_ptr<NamedValue>> NewEnum() const { return m_items; }
  // True when item(vName) would find an item; never raises.
  bool ExistItem(const vb::Variant& vName) const;
  // Orders the items by name, Czech collation without regard to case ("ch" after "h",
  // "č" after "c"); names that compare equal keep their order.
  void Sort(bool Descend = false);

 private:
  static QString keyOf(const QString& name) { return name.toCaseFolded(); }
  // The position (0-based) of vName, or raises the collection's error.
  qsizetype indexOf(const vb::Variant& vName) const;

  QList<std::shared_ptr<NamedValue>> m_items;
  QHash<QString, std::shared_ptr<NamedValue>> m_byKey;
};

}  // namespace tamb
