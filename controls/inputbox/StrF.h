#pragma once
// Small text routines of the input box: replacing only between chosen neighbours, keeping
// the characters of a set, splitting part by part, counting. Positions are 1-based.

#include <QString>

namespace tamb {

class StrF {
 public:
  // Replaces the occurrences of sCo by sCim. With sPref given, only where the character
  // before the occurrence is in sPref; with sPost given, only (and instead) where the
  // character at the occurrence's position + 1 is in sPost. The ends of the text always fit.
  QString Nahrad(const QString& sRet, const QString& sCo, const QString& sCim, const QString& sPref = QString(),
                 const QString& sPost = QString()) const;

  // The characters of sRet from the start on that occur in sMaska. The start is the first
  // occurrence of sStartZn when that is at or before nStart, else nStart.
  // Raises the invalid-argument error for a start below 1.
  QString Filter(const QString& sRet, const QString& sMaska, int nStart = 1, const QString& sStartZn = QString()) const;

  // The next part of a text split at byOddel into sCast. nStart above 0 starts a new split of
  // sRet; 0 or below goes on with the stored one. False once the text is used up.
  bool VratCast(QString& sCast, const QString& sRet = QString(), QChar byOddel = QChar(), int nStart = 0);

  // Non-overlapping occurrences of sCo beginning between nOd and nDo (-1: first, last).
  int16_t Pocet(const QString& sRet, const QString& sCo, int nOd = -1, int nDo = -1) const;

 private:
  QString m_text;
  int m_pos = 0;
  QChar m_sep;
};

}  // namespace tamb
