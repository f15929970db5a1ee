/*
 * Maps each column type to its SQLite declaration and its ADO type code and size.
 * parseDeclaredType reads the text from declaredTypeName back to the same type, so a column keeps
 * its type through the schema. adoTypeCode and adoDefinedSize give the numbers that recordsets
 * report. Decimal is written as DECIMAL(28,6) but read back without precision or scale.
 */
#include "platform/db/JetType.h"

#include <QRegularExpression>

namespace db {

QString declaredTypeName(const JetColumnType& t) {
  switch (t.type) {
    case JetType::Text:
      return QStringLiteral("VARCHAR(%1)").arg(t.size);
    case JetType::Memo:
      return QStringLiteral("LONGTEXT");
    case JetType::Long:
      return QStringLiteral("INTEGER");
    case JetType::Short:
      return QStringLiteral("SMALLINT");
    case JetType::Byte:
      return QStringLiteral("TINYINT");
    case JetType::Single:
      return QStringLiteral("REAL");
    case JetType::Double:
      return QStringLiteral("DOUBLE");
    case JetType::Currency:
      return QStringLiteral("MONEY");
    case JetType::Decimal:
      return QStringLiteral("DECIMAL(28,6)");
    case JetType::DateTime:
      return QStringLiteral("DATETIME");
    case JetType::Bit:
      return QStringLiteral("BIT");
    case JetType::Binary:
      return QStringLiteral("BLOB");
  }
  return QString();
}

bool parseDeclaredType(const QString& declared, JetColumnType& out) {
  // Captures a name of letters and spaces, matched lazily so that trailing blanks stay out, plus
  // an optional first number in parentheses. A second number, as in DECIMAL(28,6), is matched and
  // ignored; "varchar ( 50 )" gives name "varchar" and size 50.
  static const QRegularExpression re(
      QStringLiteral("^\\s*([A-Za-z ]+?)\\s*(?:\\(\\s*(\\d+)\\s*(?:,\\s*\\d+\\s*)?\\))?\\s*$"));
  const auto m = re.match(declared);
  if (!m.hasMatch()) return false;
  const QString name = m.captured(1).toUpper();
  // Without a parenthesized number the size is 255, so "TEXT" reads as Text(255).
  const int size = m.captured(2).isEmpty() ? 255 : m.captured(2).toInt();
  struct Name {
    const char* text;
    JetType type;
  };
  static const Name names[] = {
      {"VARCHAR", JetType::Text},    {"CHAR", JetType::Text},       {"TEXT", JetType::Text},
      {"LONGTEXT", JetType::Memo},   {"MEMO", JetType::Memo},       {"INTEGER", JetType::Long},
      {"INT", JetType::Long},        {"LONG", JetType::Long},       {"SMALLINT", JetType::Short},
      {"SHORT", JetType::Short},     {"TINYINT", JetType::Byte},    {"BYTE", JetType::Byte},
      {"REAL", JetType::Single},     {"SINGLE", JetType::Single},   {"DOUBLE", JetType::Double},
      {"FLOAT", JetType::Double},    {"MONEY", JetType::Currency},  {"CURRENCY", JetType::Currency},
      {"DECIMAL", JetType::Decimal}, {"NUMERIC", JetType::Decimal}, {"DATETIME", JetType::DateTime},
      {"DATE", JetType::DateTime},   {"BIT", JetType::Bit},         {"YESNO", JetType::Bit},
      {"BLOB", JetType::Binary},
  };
  // The upper-cased name must equal an entry exactly; a name such as "DOUBLE PRECISION" finds none
  // and returns false.
  for (const auto& n : names) {
    if (name == QLatin1String(n.text)) {
      out.type = n.type;
      // The size is kept only for Text; every other type stores 0.
      out.size = n.type == JetType::Text ? size : 0;
      return true;
    }
  }
  return false;
}

int adoTypeCode(JetType t) {
  switch (t) {
    case JetType::Text:
      return adVarChar;
    case JetType::Memo:
      return adLongVarChar;
    case JetType::Long:
      return adInteger;
    case JetType::Short:
      return adSmallInt;
    case JetType::Byte:
      return adUnsignedTinyInt;
    case JetType::Single:
      return adSingle;
    case JetType::Double:
      return adDouble;
    case JetType::Currency:
      return adCurrency;
    case JetType::Decimal:
      return adNumeric;
    case JetType::DateTime:
      return adDate;
    case JetType::Bit:
      return adBoolean;
    case JetType::Binary:
      return adLongVarBinary;
  }
  // Reached only by a value outside the enum; it falls back to the Text code.
  return adVarChar;
}

int adoDefinedSize(const JetColumnType& t) {
  switch (t.type) {
    case JetType::Text:
      return t.size;
    case JetType::Memo:
      return 0;
    case JetType::Long:
      return 4;
    case JetType::Short:
      return 2;
    case JetType::Byte:
      return 1;
    case JetType::Single:
      return 4;
    case JetType::Double:
      return 8;
    case JetType::Currency:
      return 8;
    case JetType::Decimal:
      return 16;
    case JetType::DateTime:
      return 8;
    case JetType::Bit:
      return 2;
    case JetType::Binary:
      return 0;
  }
  return 0;
}

}  // namespace db
