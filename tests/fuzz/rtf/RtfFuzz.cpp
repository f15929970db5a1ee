// Every input is read (as bytes and as text held in a column) and written again; the reader
// must neither crash nor hang, and what it wrote must read back the same.
#include <cstddef>
#include <cstdint>

#include "app/orders/RtfText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace izorv::orders;
  const QByteArray markup(reinterpret_cast<const char*>(data), qsizetype(size));
  RtfLimits limits;
  limits.maxBytes = 1 << 20;
  const RtfText text = ParseRtf(markup, limits);
  if (text.readable) {
    const QByteArray again = WriteRtf(text);
    const RtfText back = ParseRtf(again);
    if (!back.readable || back.plainText() != text.plainText()) __builtin_trap();
  }
  ParseRtf(QString::fromLatin1(markup), limits);
  return 0;
}
