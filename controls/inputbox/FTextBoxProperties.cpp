/*
 * Converts the box's property set to and from a key/value bag named after its members. One key
 * list in eachKey drives loading, saving and the key names, so all three share one order and one
 * set. Saving writes only values that differ from the loaded defaults, and loading keeps the
 * default for every absent key. So a saved set reads back equal, with stored::read and
 * stored::write doing the value conversion.
 */
#include "controls/inputbox/FTextBoxTypes.h"

#include "controls/inputbox/StoredValue.h"

#include <QStringList>

namespace tamb {

namespace {

// Calls f(key, member of a, member of b) for every stored property, in reading order.
template <typename P, typename Q, typename F>
void eachKey(P& a, Q& b, F f) {
// Stringizing makes each key exactly the member's name, so renaming a member changes its stored
// key.
#define IZ_KEY(name) f(#name, a.name, b.name)
  IZ_KEY(ListNewItemText);
  IZ_KEY(ListAddNewItem);
  IZ_KEY(CheckValues);
  IZ_KEY(Nullable);
  IZ_KEY(InsMode);
  IZ_KEY(VisibleByLbl);
  IZ_KEY(ListCheckValue);
  IZ_KEY(Alignment);
  IZ_KEY(InputType);
  IZ_KEY(EnterAction);
  IZ_KEY(ArrowAction);
  IZ_KEY(AutoTab);
  IZ_KEY(MaxLength);
  IZ_KEY(ControlLength);
  IZ_KEY(SetList);
  IZ_KEY(SQLList);
  IZ_KEY(SQLConnect);
  IZ_KEY(ListFormatString);
  IZ_KEY(Group);
  IZ_KEY(EnableEmpty);
  IZ_KEY(SpecialEffect);
  IZ_KEY(MatchCol);
  IZ_KEY(HideCol);
  IZ_KEY(ValueCol);
  IZ_KEY(TextCol);
  IZ_KEY(Crrr);
  IZ_KEY(AlfaNumTrim);
  IZ_KEY(RefreshInt);
  IZ_KEY(SelectText);
  IZ_KEY(FormatDesOddel);
  IZ_KEY(FormatTisOddel);
  IZ_KEY(FormatDatOddel);
  IZ_KEY(Font);
  IZ_KEY(ListFont);
  IZ_KEY(BackColor);
  IZ_KEY(OriBC);
  IZ_KEY(ListBackColor);
  IZ_KEY(ForeColor);
  IZ_KEY(ListForeColor);
  IZ_KEY(Label);
  IZ_KEY(Messages);
  IZ_KEY(DisplayMode);
  IZ_KEY(FormatStr);
#undef IZ_KEY
}

}  // namespace

FTextBoxProperties FTextBoxProperties::newBox() {
  FTextBoxProperties p;
  p.EnableEmpty = false;
  p.VisibleByLbl = true;
  return p;
}

FTextBoxProperties FTextBoxProperties::load(const QVariantMap& bag) {
  FTextBoxProperties p;
  const FTextBoxProperties defaults;
  // The default object only fills the second slot here; absent keys simply keep the member's
  // initial value.
  eachKey(p, defaults, [&](const char* key, auto& member, const auto&) {
    const auto it = bag.constFind(QLatin1String(key));
    if (it != bag.constEnd()) member = stored::read<std::decay_t<decltype(member)>>(it.value());
  });
  return p;
}

QVariantMap FTextBoxProperties::save() const {
  QVariantMap bag;
  const FTextBoxProperties defaults;
  eachKey(*this, defaults, [&](const char* key, const auto& member, const auto& def) {
    // Comparison uses only ==, so each property type needs that operator.
    if (!(member == def)) bag.insert(QLatin1String(key), stored::write(member));
  });
  return bag;
}

const QStringList& FTextBoxProperties::keys() {
  // Built once on first use as a function-local static, from a throwaway object whose values are
  // never read.
  static const QStringList list = [] {
    QStringList l;
    FTextBoxProperties a;
    eachKey(a, a, [&](const char* key, auto&, auto&) { l << QLatin1String(key); });
    return l;
  }();
  return list;
}

}  // namespace tamb
