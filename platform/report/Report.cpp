/*
 * Lays out a report definition's data into pages of placed items. Report holds the definition, one
 * row source per table (read into a cached RowTable on first use), parameters and opened
 * subreports. layout() builds a LayoutRun, which walks the first table's rows and emits group
 * footers, group headers, detail and report footer as Blocks. It places them on pages, breaking
 * where items cross the body's bottom. Totals accumulate per row and reset when their group
 * closes, and page-count items are filled only after every page exists; the text helpers wrap,
 * clip and shorten lines by measured width.
 */
#include "platform/report/Report.h"

#include <QPageSize>
#include <QRegularExpression>
#include <QTime>
#include <algorithm>
#include <cmath>
#include <functional>

#include "platform/report/ReportLog.h"
#include "platform/report/TextMeasure.h"
#include "platform/vbrt/Clock.h"
#include "platform/vbrt/Format.h"
#include "platform/vbrt/RuntimeError.h"

namespace report {

namespace {

// Runtime error 9, raised for an unknown table, parameter number or subreport.
constexpr long kSubscriptOutOfRange = 9;

[[noreturn]] void raiseSubscript(const QString& what) {
  throw vb::RuntimeError(kSubscriptOutOfRange, QStringLiteral("Report"), what);
}

// Parameter and subreport keys are trimmed and case-folded, so " Date" and "date" name the same
// entry.
QString folded(const QString& s) { return s.trimmed().toCaseFolded(); }

}  // namespace

QPageLayout Document::pageLayout() const { return QPageLayout(pageSize, orientation, QMarginsF(0, 0, 0, 0)); }

// ----- Report -------------------------------------------------------------------------------

Report::Report(std::shared_ptr<const ReportDefinition> definition) : m_def(std::move(definition)) {
  // One source and one cached row table per table of the definition, indexed from 0 while callers
  // count from 1.
  m_sources.resize(m_def->tables.size());
  m_rows.resize(m_def->tables.size());
}

Report::~Report() = default;

// The 1-based index of the first table whose name matches the trimmed name without regard to case;
// -1 when none matches.
int Report::tableIndex(const QString& name) const {
  for (int i = 0; i < m_def->tables.size(); ++i)
    if (m_def->tables[i].compare(name.trimmed(), Qt::CaseInsensitive) == 0) return i + 1;
  return -1;
}

void Report::setDataSource(int table, std::shared_ptr<RowSource> source) {
  if (table < 1 || table > int(m_sources.size()))
    raiseSubscript(QStringLiteral("The report %1 has no table %2.").arg(m_def->name).arg(table));
  // Replacing a source drops its cached rows, so the next rows() call reads the new source.
  m_sources[table - 1] = std::move(source);
  m_rows[table - 1].reset();
}

void Report::setDataSource(const QString& table, std::shared_ptr<RowSource> source) {
  const int i = tableIndex(table);
  if (i < 0) raiseSubscript(QStringLiteral("The report %1 has no table %2.").arg(m_def->name, table));
  setDataSource(i, std::move(source));
}

Report& Report::openSubreport(const QString& name) {
  // A second call with a name that differs only in case or blanks returns the same Report, so
  // sources and parameters already set on it stay.
  const QString key = folded(name);
  auto it = m_subreports.find(key);
  if (it != m_subreports.end()) return *it->second;
  for (auto s = m_def->subreports.constBegin(); s != m_def->subreports.constEnd(); ++s) {
    // The definition's keys are compared after folding, because they are stored as written.
    if (folded(s.key()) == key) return *m_subreports.emplace(key, std::make_unique<Report>(s.value())).first->second;
  }
  // raiseSubscript never returns, so no return value is needed here.
  raiseSubscript(QStringLiteral("The report %1 has no subreport %2.").arg(m_def->name, name));
}

const Report* Report::subreport(const QString& name) const {
  auto it = m_subreports.find(folded(name));
  return it == m_subreports.end() ? nullptr : it->second.get();
}

void Report::setParameter(int k, const QString& value) {
  if (k < 1 || k > m_def->parameters.size())
    raiseSubscript(QStringLiteral("The report %1 has no parameter %2.").arg(m_def->name).arg(k));
  // A parameter set by number is stored under its declared name, so parameter(name) finds it
  // either way.
  m_parameters.insert(folded(m_def->parameters[k - 1]), value);
}

// Any name is accepted, declared or not.
void Report::setParameter(const QString& name, const QString& value) { m_parameters.insert(folded(name), value); }

QString Report::parameter(const QString& name) const { return m_parameters.value(folded(name)); }

const RowTable& Report::rows(int table) const {
  // A table number out of range reads as one shared empty table instead of raising.
  static const RowTable kNone;
  if (table < 1 || table > int(m_rows.size())) return kNone;
  auto& slot = m_rows[table - 1];
  // Rows are read once and cached; a table without a source reads as empty, and because rows() is
  // const the cache must be mutable.
  if (!slot) {
    const auto& src = m_sources[table - 1];
    slot = src ? RowTable::readAll(*src) : RowTable();
  }
  return *slot;
}

// ----- Values -------------------------------------------------------------------------------

vb::Variant RowContext::value(const QString& field) const {
  if (!m_report) return vb::Variant::Null();
  const ReportDefinition& def = m_report->definition();
  int table = 1;
  QString column = field.trimmed();
  // "Table.Column" picks the named table only when the prefix matches one; a leading dot or an
  // unknown prefix keeps the whole text as a column of table 1.
  const int dot = column.indexOf(QLatin1Char('.'));
  if (dot > 0) {
    const QString name = column.left(dot);
    for (int i = 0; i < def.tables.size(); ++i) {
      if (def.tables[i].compare(name, Qt::CaseInsensitive) == 0) {
        table = i + 1;
        column = column.mid(dot + 1);
        break;
      }
    }
  }
  const RowTable& rows = m_report->rows(table);
  // Only table 1 follows the current row; any other table always gives its first row.
  const int row = table == 1 ? m_row : 0;
  return rows.at(row, rows.columnIndex(column));
}

QString RowContext::parameter(const QString& name) const { return m_report ? m_report->parameter(name) : QString(); }

QString formatValue(const vb::Variant& value, const QString& format) {
  // Null and Empty print as nothing; an explicit format wins over the type's default.
  if (value.isNull() || value.isEmpty()) return QString();
  try {
    // A format error is caught below, logged and printed as nothing, so one bad value does not
    // stop the layout.
    if (!format.isEmpty()) return vb::Format(value, format);
    switch (value.varType()) {
      case vb::vbCurrency:
        return vb::Format(value, kMoneyFormat);
      case vb::vbDate:
        return vb::Format(value, kDateFormat);
      default:
        return value.toString();
    }
  } catch (const vb::RuntimeError& e) {
    qCWarning(lcReport) << "A report value could not be formatted:" << vb::describe(e);
    return QString();
  }
}

// ----- Text ---------------------------------------------------------------------------------

namespace {

// Lines of text in the width; ends[i] tells whether line i ends a paragraph.
QStringList wrapLines(const QString& text, double width, const FontSpec& font, const TextMeasurer& m,
                      QList<bool>* ends) {
  QStringList lines;
  QString t = text;
  // CR LF and lone CR become LF first, so every line-end style splits paragraphs the same way.
  t.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
  const QStringList paragraphs = t.split(QLatin1Char('\n'));
  for (const QString& para : paragraphs) {
    const int first = int(lines.size());
    // A paragraph that fits becomes one line as it stands, including an empty paragraph.
    if (m.width(para, font) <= width) {
      lines << para;
    } else {
      QString current;
      const QStringList words = para.split(QLatin1Char(' '));
      for (const QString& word : words) {
        // A word joins the current line while the joined text fits; otherwise the line so far goes
        // out and the word starts the next one.
        const QString candidate = current.isEmpty() ? word : current + QLatin1Char(' ') + word;
        if (m.width(candidate, font) <= width) {
          current = candidate;
          continue;
        }
        if (!current.isEmpty()) lines << current;
        current = word;
        // A word wider than the box breaks at characters.
        while (!current.isEmpty() && m.width(current, font) > width) {
          // clipText gives nothing when even one character is too wide; taking one character
          // anyway keeps the loop moving.
          QString head = clipText(current, width, font, m);
          if (head.isEmpty()) head = current.left(1);
          lines << head;
          current = current.mid(head.size());
        }
      }
      // Every paragraph yields at least one line, which lets ends->last() below always find an
      // entry.
      if (!current.isEmpty() || int(lines.size()) == first) lines << current;
    }
    // Each new line gets false and the paragraph's last line gets true; e.g. a paragraph wrapped
    // into three lines adds false, false, true.
    if (ends) {
      while (ends->size() < lines.size()) ends->append(false);
      ends->last() = true;
    }
  }
  return lines;
}

}  // namespace

QStringList wrapText(const QString& text, double width, const FontSpec& font, const TextMeasurer& m) {
  return wrapLines(text, width, font, m, nullptr);
}

QString clipText(const QString& text, double width, const FontSpec& font, const TextMeasurer& m) {
  if (m.width(text, font) <= width) return text;
  // Binary search for the longest prefix that fits, assuming the width grows with length; e.g.
  // with 10 characters of which 6 fit: mid 5 fits (lo 5), mid 7 doesn't (hi 7), mid 6 fits (lo 6),
  // and 6 characters come back.
  int lo = 0, hi = int(text.size());  // the answer lies in [lo, hi)
  while (hi - lo > 1) {
    const int mid = (lo + hi) / 2;
    if (m.width(text.left(mid), font) <= width)
      lo = mid;
    else
      hi = mid;
  }
  return text.left(lo);
}

QString shortenText(const QString& text, double width, const FontSpec& font, const TextMeasurer& m, double keepFree) {
  return shortenText(
      text, width, [&](const QString& s) { return m.width(s, font); }, keepFree);
}

QString shortenText(const QString& text, double width, const std::function<double(const QString&)>& widthOf,
                    double keepFree) {
  // Text that fits comes back unchanged; otherwise characters go from the end, with the blanks
  // this uncovers, until the rest plus two dots fits in width minus keepFree. E.g. if "abc def" is
  // too wide and "abc.." fits, f, e, d and the blank go.
  if (widthOf(text) <= width) return text;
  const QString dots = QStringLiteral("..");
  QString t = text;
  auto chopBlanks = [&t] {
    while (!t.isEmpty() && t.back() == QLatin1Char(' ')) t.chop(1);
  };
  chopBlanks();
  // At least one character goes; the shortening stops when nothing is left.
  do {
    // Each pass removes at least one character, so the loop ends.
    t.chop(1);
    chopBlanks();
  } while (!t.isEmpty() && widthOf(t + dots) > width - keepFree);
  if (!t.isEmpty()) return t + dots;
  // When nothing is left, the two dots alone are returned if they fit the full width (keepFree is
  // not applied), else an empty string.
  return widthOf(dots) <= width ? dots : QString();
}

// ----- Layout -------------------------------------------------------------------------------

namespace {

// Placed items of one band (or of a whole subreport), y from the block's top, x on the
// page. keep[i] is where the group that item i belongs to begins: a group goes to the next
// page whole when it does not fit (a row of a subreport), unless it is taller than a page.
struct Block {
  // In twips; it can exceed the band's own height when items grew.
  int height = 0;
  QList<PlacedItem> items;
  // Parallel to items: each entry is the top of the group the item moves with.
  QList<int> keep;
  bool newPageBefore = false;
  bool newPageAfter = false;

  void add(const PlacedItem& p, int keepTop) {
    items << p;
    keep << keepTop;
  }
};

// Sums exactly in scaled integers while only currency and integer types came; the first other
// number turns exact off for good, and the double sum, kept all along, is used instead.
struct Accum {
  int64_t scaled = 0;  // ten-thousandths, while every value was exact
  double sum = 0;
  bool exact = true;
  // Rises once for every detail row, whatever the value, Null included.
  long count = 0;
};

}  // namespace

// One layout pass: m_ctx carries the current row and page and m_totals the running totals, so each
// run and each nested subreport keeps its own.
class LayoutRun {
 public:
  LayoutRun(const Report& report, const TextMeasurer& m) : m_report(report), m_m(m) {
    m_ctx.m_report = &report;
    collectTotals(report.definition());
  }

  Document run(QSize pageTwips, const QMargins& margins, const QPageSize& size, QPageLayout::Orientation o);
  Block whole(int originX);

 private:
  // The bands in print order: report header (when asked), per row the group footers and
  // headers and the detail, the report footer.
  template <class Sink>
  void walk(Sink&& sink, int originX, bool withReportHeader);

  Block band(const Band& b, int originX);
  int placeText(const ReportItem& it, int originX, int top, Block& out);
  vb::Variant valueOf(const ReportItem& it);
  void collectTotals(const ReportDefinition& def);
  void addTotals();
  void resetTotals(int level);
  QString groupKey(const Group& g);

  const Report& m_report;
  const TextMeasurer& m_m;
  RowContext m_ctx;
  std::vector<const ReportItem*> m_totalItems;
  // Keyed by the item's address in the definition, which the Report keeps alive for the run.
  QHash<const ReportItem*, Accum> m_totals;
};

void LayoutRun::collectTotals(const ReportDefinition& def) {
  auto scan = [this](const Band& b) {
    for (const ReportItem& it : b.items)
      if (it.kind == ReportItem::Text && it.source == Source::Total) m_totalItems.push_back(&it);
  };
  scan(def.reportHeader);
  scan(def.pageHeader);
  for (const Group& g : def.groups) {
    scan(g.header);
    scan(g.footer);
  }
  scan(def.detail);
  scan(def.reportFooter);
  scan(def.pageFooter);
  // Only text items whose source is Total are collected; each starts with an empty accumulator.
  for (const ReportItem* it : m_totalItems) m_totals.insert(it, Accum{});
}

// Called once per row, before its detail band and after the previous row's closing footers were
// printed and reset.
void LayoutRun::addTotals() {
  for (const ReportItem* it : m_totalItems) {
    Accum& a = m_totals[it];
    ++a.count;
    if (it->total != TotalKind::Sum) continue;
    // A formula wins over the field named by the item's text.
    const vb::Variant v = it->formula ? it->formula(m_ctx) : m_ctx.value(it->text);
    if (!v.isNumber()) continue;  // Null and texts add nothing
    const int t = v.varType();
    // E.g. currency 1.5 and long 2 stay exact: scaled becomes 15000 + 20000 = 35000
    // ten-thousandths; a double value then turns exact off.
    if (a.exact && (t == vb::vbCurrency || t == vb::vbInteger || t == vb::vbLong || t == vb::vbByte))
      a.scaled += v.toCurrencyScaled();
    else
      a.exact = false;
    a.sum += v.toDouble();
  }
}

// Clears each total whose totalLevel is at least level; walk calls it for each closing group, from
// the innermost out.
void LayoutRun::resetTotals(int level) {
  for (const ReportItem* it : m_totalItems)
    if (it->totalLevel >= level) m_totals[it] = Accum{};
}

QString LayoutRun::groupKey(const Group& g) {
  const vb::Variant v = g.key ? g.key(m_ctx) : m_ctx.value(g.field);
  // Null and Empty share one fixed marker key, so consecutive rows without a value stay in one
  // group.
  if (v.isNull() || v.isEmpty()) return QStringLiteral("\x01");
  // Strings compare by text; other values by their number at 17 significant digits plus their
  // text, so the number 1 ("1#1") and the string "1" fall into different groups.
  return v.isString() ? v.toString() : QString::number(v.toDouble(), 'g', 17) + QLatin1Char('#') + v.toString();
}

vb::Variant LayoutRun::valueOf(const ReportItem& it) {
  switch (it.source) {
    case Source::Literal:
      return vb::Variant(it.text);
    case Source::Field:
      return m_ctx.value(it.text);
    case Source::Formula:
      return it.formula ? it.formula(m_ctx) : vb::Variant::Null();
    case Source::Parameter:
      return vb::Variant(m_ctx.parameter(it.text));
    case Source::PageNumber:
      // The page number is set by startPage in run() and copied into a subreport's run.
      return vb::Variant(int32_t(m_ctx.m_page));
    case Source::PageCount:
      // Left blank here; run() writes the page count into the placed items at the end.
      return vb::Variant(QString());  // filled once every page is laid out
    case Source::PrintDate:
      return vb::Variant(vb::Clock::today());
    case Source::PrintTime:
      return vb::Variant(vb::Clock::now().time().toString(QStringLiteral("HH:mm:ss")));
    case Source::Total: {
      const Accum a = m_totals.value(&it);
      // Count gives the number of rows; Sum gives currency while every value was exact, else the
      // double sum.
      if (it.total == TotalKind::Count) return vb::Variant(int32_t(a.count));
      return a.exact ? vb::Variant::CurrencyScaled(a.scaled) : vb::Variant(a.sum);
    }
  }
  return vb::Variant::Null();
}

int LayoutRun::placeText(const ReportItem& it, int originX, int top, Block& out) {
  const vb::Variant v = valueOf(it);
  // Literal text prints as written; every other source goes through formatValue.
  const QString text = it.source == Source::Literal ? it.text : formatValue(v, it.format);
  Align align = it.align;
  // With the default alignment, numbers from a non-literal source go right and everything else
  // goes left.
  if (align == Align::Default) align = (v.isNumber() && it.source != Source::Literal) ? Align::Right : Align::Left;

  const double width = it.rect.width();
  const double lh = m_m.lineHeight(it.font);
  QStringList lines;
  QList<bool> ends;
  // Wrapped or growing text is broken into lines, and ends marks each paragraph's last line.
  if (it.wordWrap || it.canGrow) {
    lines = wrapLines(text, width, it.font, m_m, &ends);
    if (!it.canGrow) {
      // A fixed box keeps as many lines as fit, counting a line once 0.8 of it fits, and at least
      // one; e.g. a 600-twip box with 240-twip lines keeps floor(2.5 + 0.2) = 2.
      const int capacity = std::max(1, int(std::floor(it.rect.height() / lh + 0.2)));
      while (lines.size() > capacity) lines.removeLast();
    }
  } else {
    QString line = text;
    // Without wrapping, only the text before the first line break prints, either shortened with
    // dots or clipped to the width.
    const int br = line.indexOf(QRegularExpression(QStringLiteral("[\r\n]")));
    if (br >= 0) line.truncate(br);
    lines << (it.shorten ? shortenText(line, width, it.font, m_m) : clipText(line, width, it.font, m_m));
    ends << true;
  }
  for (int i = 0; i < lines.size(); ++i) {
    // An empty line places nothing but still takes its height; a page-count item is kept even when
    // empty because its text is filled in later.
    if (lines[i].isEmpty() && it.source != Source::PageCount) continue;
    PlacedItem p;
    p.kind = PlacedItem::Text;
    // Line i starts at the rounded i × line height; its box is the item's width and one line high.
    p.rect = QRect(originX + it.rect.left(), top + int(std::lround(i * lh)), it.rect.width(), int(std::ceil(lh)));
    p.text = lines[i];
    p.font = it.font;
    // Each paragraph's last line of justified text is drawn left-aligned.
    p.align = (align == Align::Justify && i < ends.size() && ends[i]) ? Align::Left : align;
    p.pageCount = it.source == Source::PageCount;
    out.add(p, p.rect.top());
  }
  // Only CanGrow items report growth: the lines' height beyond the box, e.g. 4 lines of 240 twips
  // in a 600-twip box grow by 360.
  if (!it.canGrow) return 0;
  const int used = int(std::ceil(lines.size() * lh));
  return std::max(0, used - it.rect.height());
}

Block LayoutRun::band(const Band& b, int originX) {
  Block out;
  out.newPageBefore = b.newPageBefore;
  out.newPageAfter = b.newPageAfter;
  // A hidden band keeps its page-break flags but has no items and no height.
  if (b.hidden) return out;
  std::vector<int> order(b.items.size());
  for (int i = 0; i < int(order.size()); ++i) order[i] = i;
  // Items go top to bottom, so every growing item is known before anything below it is placed.
  std::stable_sort(order.begin(), order.end(),
                   [&b](int x, int y) { return b.items[x].rect.top() < b.items[y].rect.top(); });

  struct Mark {
    int bottom;  // the growing item's bottom as drawn
    int shift;   // what lies at or below it moves down by this
  };
  std::vector<Mark> marks;
  int bottom = b.height;
  for (int idx : order) {
    const ReportItem& it = b.items[idx];
    int shift = 0;
    // An item moves down by the largest shift of any grown item whose original bottom is at or
    // above its top; items beside a grown item stay put.
    for (const Mark& mk : marks)
      if (it.rect.top() >= mk.bottom) shift = std::max(shift, mk.shift);
    const int top = it.rect.top() + shift;
    int growth = 0;
    switch (it.kind) {
      case ReportItem::Text:
        growth = placeText(it, originX, top, out);
        break;
      case ReportItem::Line:
      case ReportItem::Box:
      case ReportItem::Picture: {
        PlacedItem p;
        p.kind = it.kind == ReportItem::Line  ? PlacedItem::Line
                 : it.kind == ReportItem::Box ? PlacedItem::Box
                                              : PlacedItem::Picture;
        p.rect = QRect(originX + it.rect.left(), top, it.rect.width(), it.rect.height());
        p.penTwips = it.penTwips;
        p.image = it.image;
        out.add(p, top);
        break;
      }
      case ReportItem::Subreport: {
        const Report* sub = m_report.subreport(it.text);
        if (!sub) break;  // never opened: prints nothing
        // The subreport gets its own run, with its own rows and totals but the current page
        // number, and its whole output is shifted to this item's top.
        LayoutRun inner(*sub, m_m);
        inner.m_ctx.m_page = m_ctx.m_page;
        Block sb = inner.whole(originX + it.rect.left());
        for (int i = 0; i < sb.items.size(); ++i) {
          PlacedItem p = sb.items[i];
          p.rect.translate(0, top);
          // Each item keeps its group from the subreport, shifted by this item's top.
          out.add(p, sb.keep[i] + top);
        }
        // Growth is how far the subreport's output runs past its box.
        growth = std::max(0, sb.height - it.rect.height());
        break;
      }
    }
    // A mark holds the original bottom, so later items are compared with unshifted positions, and
    // the cumulative shift, so growth chains: A at 0–200 grows 100, B at 200–400 grows 50, C at
    // 400 moves 150.
    if (growth > 0) marks.push_back({it.rect.top() + it.rect.height(), shift + growth});
    bottom = std::max(bottom, top + it.rect.height() + growth);
  }
  // The band grows by the largest shift of any mark that lies within it, and at least down to its
  // lowest item; e.g. a 400-twip band with a mark shifting 150 becomes 550 tall.
  int bandShift = 0;
  for (const Mark& mk : marks)
    if (mk.bottom <= b.height) bandShift = std::max(bandShift, mk.shift);
  out.height = std::max(b.height + bandShift, bottom);
  return out;
}

template <class Sink>
void LayoutRun::walk(Sink&& sink, int originX, bool withReportHeader) {
  const ReportDefinition& def = m_report.definition();
  const RowTable& rows = m_report.rows(1);
  const int n = rows.rowCount();
  const int levels = int(def.groups.size());
  // Before the loop, the context points at row 0 (or -1 when there are no rows), so the report
  // header reads the first row's fields.
  m_ctx.m_row = n > 0 ? 0 : -1;
  if (withReportHeader) sink(band(def.reportHeader, originX));

  QStringList previous;
  for (int i = 0; i < n; ++i) {
    m_ctx.m_row = i;
    QStringList keys;
    for (const Group& g : def.groups) keys << groupKey(g);
    // changed becomes the outermost level whose key differs, or levels when none does, so that no
    // group closes. E.g. with two groups, keys (A,x) then (A,y) give changed 1: footer 1 closes
    // and header 1 opens.
    int changed = 0;
    if (i > 0) {
      changed = levels;
      for (int l = 0; l < levels; ++l) {
        if (keys[l] != previous[l]) {
          changed = l;
          break;
        }
      }
      // Footers print while the context still points at the previous row, so their fields and
      // totals describe the group that ends.
      m_ctx.m_row = i - 1;
      for (int l = levels - 1; l >= changed; --l) {
        sink(band(def.groups[l].footer, originX));
        // A group's totals reset only after its footer has printed them.
        resetTotals(l);
      }
      m_ctx.m_row = i;
    }
    // On the first row changed is 0, so every group header opens.
    for (int l = changed; l < levels; ++l) sink(band(def.groups[l].header, originX));
    // Totals add before the detail band, so totals shown in the detail already include the current
    // row.
    addTotals();
    sink(band(def.detail, originX));
    previous = keys;
  }
  // After the last row, every footer closes from the innermost out, with the last row current.
  if (n > 0) {
    m_ctx.m_row = n - 1;
    for (int l = levels - 1; l >= 0; --l) sink(band(def.groups[l].footer, originX));
  }
  // The report footer prints even when there are no rows, with the row at -1.
  sink(band(def.reportFooter, originX));
}

// Stacks a subreport's bands one below another, report header included but no page header or
// footer; each band's items form one group starting at the band's top.
Block LayoutRun::whole(int originX) {
  Block all;
  walk(
      [&all](Block b) {
        // Each band of the subreport is kept together.
        for (int i = 0; i < b.items.size(); ++i) {
          PlacedItem p = b.items[i];
          p.rect.translate(0, all.height);
          all.add(p, all.height);
        }
        all.height += b.height;
      },
      originX, true);
  return all;
}

Document LayoutRun::run(QSize pageTwips, const QMargins& margins, const QPageSize& size, QPageLayout::Orientation o) {
  const ReportDefinition& def = m_report.definition();
  Document doc;
  doc.title = def.name;
  doc.pageSize = size;
  doc.orientation = o;
  doc.pageTwips = pageTwips;
  const int originX = margins.left();

  // y is the next free position on the page, contentTop the first position below the page header,
  // and bodyBottom where the page footer begins.
  int y = 0;
  int contentTop = 0;
  bool pendingBreak = false;
  int footerHeight = 0;
  int bodyBottom = 0;

  // Copies items from..to-1 of a block onto the last page, moved down by offset.
  auto put = [&](const Block& b, int offset, int from, int to) {
    Page& page = doc.pages.last();
    for (int i = from; i < to; ++i) {
      PlacedItem p = b.items[i];
      p.rect.translate(0, offset);
      page.items << p;
    }
  };
  // The page footer is laid out again for each page, so page numbers are the page's own, and it is
  // put where the body ends.
  auto finishPage = [&] {
    Block f = band(def.pageFooter, originX);
    put(f, pageTwips.height() - margins.bottom() - footerHeight, 0, int(f.items.size()));
  };
  // A std::function, because startPage and place call each other.
  std::function<void(const Block&, bool)> place;
  auto startPage = [&](bool first) {
    if (!doc.pages.isEmpty()) finishPage();
    doc.pages.append(Page{});
    m_ctx.m_page = int(doc.pages.size());
    y = margins.top();
    // The report header goes on the first page above the page header and is never broken.
    if (first) place(band(def.reportHeader, originX), false);
    const Block h = band(def.pageHeader, originX);
    put(h, y, 0, int(h.items.size()));
    y += h.height;
    contentTop = y;
  };
  place = [&](const Block& b, bool breakable) {
    // An empty band of zero height adds nothing and leaves a pending break for the next band.
    if (b.items.isEmpty() && b.height == 0) return;
    // A break before the band is skipped while the page body is still empty.
    if (breakable && (pendingBreak || (b.newPageBefore && y > contentTop))) startPage(false);
    pendingBreak = false;
    // A band that does not fit moves whole to a new page, unless the page is still empty or the
    // band is taller than the whole body; such a band is then split item by item below.
    if (breakable && y + b.height > bodyBottom && y > contentTop && b.height <= bodyBottom - contentTop)
      startPage(false);
    // Items in the order of their tops; an item that would cross the page's bottom starts
    // the next page, and what follows it in the band comes after it there. Its group
    // comes along when the group began on this page and fits on one.
    std::vector<int> order(b.items.size());
    for (int i = 0; i < int(order.size()); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&b](int x, int z) { return b.items[x].rect.top() < b.items[z].rect.top(); });
    // For each group, keyed by its top, the lowest bottom of its items; it tells whether the group
    // fits on one page.
    QHash<int, int> groupBottom;
    for (int i = 0; i < b.items.size(); ++i) {
      const int bottom = b.items[i].rect.top() + b.items[i].rect.height();
      groupBottom[b.keep[i]] = std::max(groupBottom.value(b.keep[i], bottom), bottom);
    }
    int offset = y;
    QList<std::pair<int, int>> placedHere;  // item of the page, its group
    for (int i : order) {
      const PlacedItem& p = b.items[i];
      const int top = offset + p.rect.top();
      // Text and pictures break when their bottom would pass the body's bottom; lines and boxes
      // break only when their top reaches it.
      const bool text = p.kind == PlacedItem::Text || p.kind == PlacedItem::Picture;
      const bool crosses = text ? top + p.rect.height() > bodyBottom : top >= bodyBottom;
      // Nothing breaks at the top of a body, so an item taller than the body is placed anyway.
      if (breakable && crosses && top > contentTop) {
        const int group = b.keep[i];
        // The group comes along when it began above this item, begins on this page below the
        // content top, and fits within one page body.
        const bool moveGroup = group < p.rect.top() && offset + group > contentTop &&
                               groupBottom.value(group) - group <= bodyBottom - contentTop;
        QList<PlacedItem> moved;
        if (moveGroup) {
          Page& page = doc.pages.last();
          // Items of the group already placed here are taken back from the last index down, so
          // earlier indices stay valid, and they keep their order.
          for (int k = int(placedHere.size()) - 1; k >= 0; --k) {
            if (placedHere[k].second != group) continue;
            moved.prepend(page.items.takeAt(placedHere[k].first));
          }
        }
        const int oldOffset = offset;
        startPage(false);
        // Puts the group's top (or the item's top) at the new page's y; e.g. y 1000 and an item at
        // 3000 within the block gives offset -2000, so the item lands at 1000.
        offset = y - (moveGroup ? group : p.rect.top());
        placedHere.clear();
        for (PlacedItem m : moved) {
          // Moved items shift by the change of offset.
          m.rect.translate(0, offset - oldOffset);
          placedHere << std::make_pair(int(doc.pages.last().items.size()), group);
          doc.pages.last().items << m;
        }
      }
      placedHere << std::make_pair(int(doc.pages.last().items.size()), b.keep[i]);
      put(b, offset, i, i + 1);
    }
    // y follows from the last offset, so after a split the rest of the band continues on the new
    // page.
    y = offset + b.height;
    // The break is taken before the next breakable band that is not empty.
    if (b.newPageAfter) pendingBreak = true;
  };

  // The page footer is measured once, with the first row current, to fix the body's bottom on
  // every page.
  m_ctx.m_row = m_report.rows(1).rowCount() > 0 ? 0 : -1;
  footerHeight = band(def.pageFooter, originX).height;
  bodyBottom = pageTwips.height() - margins.bottom() - footerHeight;
  startPage(true);
  // Bands from walk may break; the report header was already placed by startPage(true), so walk
  // leaves it out.
  walk([&](const Block& b) { place(b, true); }, originX, false);
  finishPage();

  // Every page-count item gets the final number of pages.
  const QString count = QString::number(doc.pages.size());
  for (Page& page : doc.pages)
    for (PlacedItem& p : page.items)
      if (p.pageCount) p.text = count;
  return doc;
}

// The definition's page size and orientation, or the printer's when the definition follows the
// printer and a printer page is given; the margins always come from the definition.
Document Report::layout(const TextMeasurer& measurer, const std::optional<QPageLayout>& printerPage) const {
  QPageSize size = m_def->pageSize;
  QPageLayout::Orientation o = m_def->orientation;
  if (m_def->followsPrinter && printerPage) {
    size = printerPage->pageSize();
    o = printerPage->orientation();
  }
  LayoutRun run(*this, measurer);
  return run.run(pageTwips(size, o), m_def->margins, size, o);
}

}  // namespace report
