#pragma once
// Helpers for the library tests: what a call raised, and readable Variant output.

#include <functional>

#include "platform/vbrt/Runtime.h"
#include "tests/support/QtPrinters.h"

namespace vb {
inline void PrintTo(const Variant& v, std::ostream* os) { *os << v.debugText().toStdString(); }
}  // namespace vb

namespace libtest {

struct Raised {
  long number = 0;
  QString source;
  QString description;
};

inline Raised raisedBy(const std::function<void()>& f) {
  try {
    f();
  } catch (const vb::RuntimeError& e) {
    return {e.number(), e.source(), e.description()};
  }
  return {};
}

inline vb::Variant dateOf(int y, int m, int d) { return vb::Variant(QDate(y, m, d)); }

inline vb::Variant arrayOf(std::initializer_list<vb::Variant> items) {
  return vb::Variant::Array(vb::VariantArray(items));
}

}  // namespace libtest
