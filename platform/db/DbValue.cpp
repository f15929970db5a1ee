#include "platform/db/DbValue.h"

#include "platform/vbrt/RuntimeError.h"

#include <QRegularExpression>
#include <cmath>
#include <sqlite3.h>

namespace db {

QString isoDateText(double serial) {
  const QDateTime dt = vb::serialToDateTime(serial);
  const QDate d = dt.date();
  QString text = QStringLiteral("%1-%2-%3")
                     .arg(d.year(), 4, 10, QLatin1Char('0'))
                     .arg(d.month(), 2, 10, QLatin1Char('0'))
                     .arg(d.day(), 2, 10, QLatin1Char('0'));
  const QTime t = dt.time();
  if (t.msecsSinceStartOfDay() != 0)
    text += QStringLiteral(" %1:%2:%3")
                .arg(t.hour(), 2, 10, QLatin1Char('0'))
                .arg(t.minute(), 2, 10, QLatin1Char('0'))
                .arg(t.second(), 2, 10, QLatin1Char('0'));
  return text;
}

bool parseIsoDate(const QString& text, double& serialOut) {
  static const QRegularExpression re(QStringLiteral(
      "^\\s*(\\d{4})-(\\d{1,2})-(\\d{1,2})(?:[ T](\\d{1,2}):(\\d{2})(?::(\\d{2})(?:\\.\\d+)?)?)?\\s*$"));
  const auto m = re.match(text);
  if (!m.hasMatch()) return false;
  const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
  if (!d.isValid()) return false;
  QTime t(0, 0);
  if (m.hasCaptured(4) && !m.captured(4).isEmpty()) {
    t = QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).isEmpty() ? 0 : m.captured(6).toInt());
    if (!t.isValid()) return false;
  }
  serialOut = vb::dateTimeToSerial(QDateTime(d, t));
  return true;
}

int bindVariant(sqlite3_stmt* stmt, int index, const vb::Variant& value) {
  if (value.isArray()) {
    const auto& items = value.arrayItems();
    QByteArray bytes;
    bytes.reserve(items.size());
    for (const auto& item : items) {
      if (item.varType() != vb::vbByte) vb::raise(vb::errTypeMismatch, QStringLiteral("DbGateway"));
      bytes.append(static_cast<char>(static_cast<uint8_t>(item.rawDouble())));
    }
    return sqlite3_bind_blob64(stmt, index, bytes.constData(), bytes.size(), SQLITE_TRANSIENT);
  }
  switch (value.varType()) {
    case vb::vbEmpty:
    case vb::vbNull:
      return sqlite3_bind_null(stmt, index);
    case vb::vbBoolean:
      return sqlite3_bind_int(stmt, index, value.rawDouble() != 0 ? 1 : 0);
    case vb::vbInteger:
    case vb::vbLong:
    case vb::vbByte:
      return sqlite3_bind_int64(stmt, index, static_cast<sqlite3_int64>(value.rawDouble()));
    case vb::vbCurrency:
      return sqlite3_bind_double(stmt, index, static_cast<double>(value.currencyScaled()) / 10000.0);
    case vb::vbSingle:
    case vb::vbDouble:
    case vb::vbDecimal:
      return sqlite3_bind_double(stmt, index, value.rawDouble());
    case vb::vbDate: {
      const QByteArray text = isoDateText(value.rawDouble()).toUtf8();
      return sqlite3_bind_text64(stmt, index, text.constData(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    }
    case vb::vbString: {
      const QByteArray text = value.stringRef().toUtf8();
      return sqlite3_bind_text64(stmt, index, text.constData(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    }
    default:
      vb::raise(vb::errTypeMismatch, QStringLiteral("DbGateway"));
  }
}

}  // namespace db
