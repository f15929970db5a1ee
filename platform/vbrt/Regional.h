#pragma once
// The regional profile the runtime formats and parses with. It is fixed and explicit
// (Czech by default): nothing reads the process locale. Tests may replace it.

#include <QChar>
#include <QString>

namespace vb {

struct RegionalProfile {
  QChar decimalSeparator = QLatin1Char(',');
  QChar thousandSeparator = QChar(0x00A0);  // no-break space
  QChar dateSeparator = QLatin1Char('.');
  QChar timeSeparator = QLatin1Char(':');
  // Short date pattern in the runtime's own codes (d, m, y).
  QString shortDatePattern = QStringLiteral("dd.mm.yyyy");
  QString currencySymbol = QStringLiteral("Kč");
  // Two-digit years below the pivot are 20xx, the rest 19xx.
  int twoDigitYearPivot = 30;
  QString trueText = QStringLiteral("True");
  QString falseText = QStringLiteral("False");

  static RegionalProfile czech();
  static const RegionalProfile& current();
  static void setCurrent(const RegionalProfile& p);
};

// Expands a two-digit year with the profile's window; other years stay.
int expandYear(int year);

}  // namespace vb
