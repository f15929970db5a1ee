/*
 * Three of the routines are stateless and one splits text over several calls. Nahrad, Filter and
 * Pocet scan their arguments with indexOf and keep nothing. VratCast stores the text, the
 * separator and the next 1-based position in m_text, m_sep and m_pos, so repeated calls with
 * nStart 0 walk through the same text. A first VratCast call needs nStart above 0; without one, a
 * call that goes on raises.
 */
#include "controls/inputbox/StrF.h"

#include "platform/vbrt/RuntimeError.h"

namespace tamb {

namespace {

// An empty neighbour (before the start, after the end) occurs in any non-empty set.
bool neighbourFits(const QString& text, int index, const QString& set) {
  if (index < 0 || index >= text.size()) return true;
  return set.contains(text[index]);
}

}  // namespace

QString StrF::Nahrad(const QString& sRet, const QString& sCo, const QString& sCim, const QString& sPref,
                     const QString& sPost) const {
  // An empty sCo would match at every position, so the text comes back unchanged.
  if (sCo.isEmpty()) return sRet;
  QString out;
  int from = 0;
  for (;;) {
    const int p = sRet.indexOf(sCo, from);
    if (p < 0) {
      out += sRet.mid(from);
      return out;
    }
    // When sPost is given, its test replaces the sPref result. Index p + 1 is the character after
    // a one-character sCo. Example: Nahrad("a.b", ".", ",", "a") gives "a,b".
    bool fits = sPref.isEmpty() || neighbourFits(sRet, p - 1, sPref);
    if (!sPost.isEmpty()) fits = neighbourFits(sRet, p + 1, sPost);
    out += sRet.mid(from, p - from);
    out += fits ? sCim : sCo;
    // Jumping past the whole occurrence keeps matches from overlapping and keeps a replacement
    // from being searched again.
    from = p + sCo.size();
  }
}

QString StrF::Filter(const QString& sRet, const QString& sMaska, int nStart, const QString& sStartZn) const {
  if (nStart < 1) vb::raise(vb::errInvalidProcedureCall, QStringLiteral("StrF.Filter"));
  int start = nStart;
  if (!sStartZn.isEmpty()) {
    // q is the 1-based position of sStartZn, 0 when it is absent. Example: sRet "ab-12", sStartZn
    // "-", nStart 5, mask "0123456789": q is 3, so the scan starts at index 2 and yields "12".
    const int q = sRet.indexOf(sStartZn) + 1;
    if (q > 0 && q <= nStart) start = q;
  }
  QString out;
  for (int i = start - 1; i < sRet.size(); ++i)
    if (sMaska.contains(sRet[i])) out += sRet[i];
  return out;
}

bool StrF::VratCast(QString& sCast, const QString& sRet, QChar byOddel, int nStart) {
  if (nStart > 0) {
    m_pos = nStart;
    m_text = sRet;
    m_sep = byOddel;
  } else if (m_pos < 1) {
    vb::raise(vb::errInvalidProcedureCall, QStringLiteral("StrF.VratCast"));
  }
  if (m_pos > m_text.size()) {
    sCast.clear();
    return false;
  }
  // m_pos is 1-based, so the search starts at index m_pos - 1 and the next part starts just past
  // the separator (q + 2). Example: "a;b" with ';' gives "a", then "b", then false. A trailing
  // separator yields no empty last part.
  const int q = m_text.indexOf(m_sep, m_pos - 1);
  if (q >= 0) {
    sCast = m_text.mid(m_pos - 1, q - (m_pos - 1));
    m_pos = q + 2;
  } else {
    sCast = m_text.mid(m_pos - 1);
    m_pos = m_text.size() + 1;
  }
  return true;
}

int16_t StrF::Pocet(const QString& sRet, const QString& sCo, int nOd, int nDo) const {
  if (nOd == -1) nOd = 1;
  if (nDo == -1) nDo = sRet.size();
  if (nOd < 1) vb::raise(vb::errInvalidProcedureCall, QStringLiteral("StrF.Pocet"));
  if (sCo.isEmpty()) return 0;
  int count = 0;
  int from = nOd - 1;
  for (;;) {
    const int p = sRet.indexOf(sCo, from);
    // p + 1 is the occurrence's 1-based start. An occurrence that begins at or before nDo counts
    // even when it runs past nDo.
    if (p < 0 || p + 1 > nDo) break;
    // The result is a 16-bit count, so a count above 32767 raises the overflow error.
    if (++count > 32767) vb::raise(vb::errOverflow, QStringLiteral("StrF.Pocet"));
    from = p + sCo.size();
  }
  return static_cast<int16_t>(count);
}

}  // namespace tamb
