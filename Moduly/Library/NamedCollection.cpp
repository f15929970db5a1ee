/*
 * Keeps every item twice, in a list in collection order and in a hash from the case-folded name,
 * both holding the same shared NamedValue. Add writes to both and Remove takes from both. Every
 * lookup by name or position goes through indexOf, which raises on failure. Sort reorders only the
 * list; the hash stays valid because it maps to the items themselves.
 */
#include "Moduly/Library/NamedCollection.h"

#include <QCollator>
#include <QLocale>
#include <algorithm>

#include "Moduly/Library/LibraryLog.h"
#include "platform/vbrt/Runtime.h"
#include "platform/vbrt/RuntimeError.h"

namespace tamb {

namespace {
const QString kSource = QStringLiteral("NamedCollection");
}

std::shared_ptr<NamedValue> NamedCollection::Add(const vb::Variant& Value, const QString& Name) {
  const QString name = vb::Trim(Name);
  const QString key = keyOf(name);
  // Checked before anything is stored, so a duplicate leaves both containers unchanged.
  if (m_byKey.contains(key))
    vb::raise(errDuplicateKey, kSource,
              QStringLiteral("This key is already associated with an element of this collection"));
  std::shared_ptr<NamedValue> nv(new NamedValue(name, Value));
  m_items.append(nv);
  m_byKey.insert(key, nv);
  return nv;
}

qsizetype NamedCollection::indexOf(const vb::Variant& vName) const {
  if (vName.isString()) {
    // The name is case-folded but not trimmed here; the hash finds the item, and the list search
    // finds its position.
    const auto found = m_byKey.constFind(keyOf(vName.stringRef()));
    if (found == m_byKey.constEnd()) vb::raise(vb::errInvalidProcedureCall, kSource);
    return m_items.indexOf(found.value());
  }
  if (!vName.isEmpty() && !vName.isNumber() && !vName.isBoolean() && !vName.isDate())
    vb::raise(vb::errTypeMismatch, kSource);
  // Empty counts as position 0 and so raises 9.
  const int32_t position = vName.isEmpty() ? 0 : vName.toLong();
  if (position < 1 || position > Count()) vb::raise(vb::errSubscriptOutOfRange, kSource);
  return position - 1;
}

std::shared_ptr<NamedValue> NamedCollection::item(const vb::Variant& vName) const { return m_items.at(indexOf(vName)); }

void NamedCollection::Remove(const vb::Variant& vName) {
  const qsizetype i = indexOf(vName);
  // The key comes from the stored, already trimmed name, so it is the key Add inserted.
  m_byKey.remove(keyOf(m_items.at(i)->Name()));
  m_items.removeAt(i);
}

bool NamedCollection::ExistItem(const vb::Variant& vName) const {
  try {
    // Any runtime error from indexOf (5, 9 or 13) turns into false.
    indexOf(vName);
    return true;
  } catch (const vb::RuntimeError& e) {
    // the answer "no such item"; the reason only for the debugging log
    qCDebug(lcLib) << "ExistItem: no item for" << vName.debugText() << "-" << vb::describe(e);
    return false;
  }
}

void NamedCollection::Sort(bool Descend) {
  if (m_items.size() < 2) return;
  QCollator collator{QLocale(QLocale::Czech, QLocale::CzechRepublic)};
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  std::stable_sort(m_items.begin(), m_items.end(), [&](const auto& a, const auto& b) {
    const int c = collator.compare(a->Name(), b->Name());
    return Descend ? c > 0 : c < 0;
  });
}

}  // namespace tamb
