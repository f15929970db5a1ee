/*
 * Implements one edit column of the FlgEdit grid and the collection that holds the columns. A
 * column keeps a stored type (Dtyp) and an edited type (Ftyp), plus a format, Yes/No texts and a
 * default value. It converts between record values and cell text: FormatCellText makes the text
 * shown for a record value, TextToData turns typed text back into a value to store, and
 * Value/setValue read and write the current row's cell. Width and alignment are pushed into the
 * inner FlexGrid at the column's grid index, and errors are raised through the runtime under the
 * grid's error number. FlgEColumns creates columns in order and gives the column at position n
 * grid column n + 1, because grid column 0 holds the bookmark.
 */
#include "controls/grid/FlgEColumn.h"

#include "Moduly/Library/SysLib.h"
#include "controls/grid/FlexGrid.h"
#include "controls/grid/FlgEdit.h"
#include "controls/grid/FlgSettings.h"
#include "platform/db/JetType.h"
#include "platform/vbrt/Clock.h"
#include "platform/vbrt/Format.h"
#include "platform/vbrt/Runtime.h"
#include "platform/vbrt/RuntimeError.h"

#include <cmath>

namespace tamb {

namespace {

// Source of errors raised here. TextToData passes on unchanged only the errors that carry this
// source and kGridError.
const QString kSrc = QStringLiteral("FlgEdit");

SysLib& lib() { return implicitSysLib<deliverable::Grid>(); }

// Never returns: it raises a runtime error, so a caller can use it where a value is due (see the
// typeFail and convFail lambdas).
[[noreturn]] void fail(const QString& text, const QString& source = kSrc) { vb::raise(kGridError, source, text); }

bool isBlank(const QString& s) { return vb::Trim(s).isEmpty(); }

// number(t): the text read by the regional profile.
bool readNumber(const QString& t, double& out) { return vb::ParseLocaleNumber(vb::Trim(t), out); }

// Today's date as a variant, used to test date formats and as the value stored when Yes is chosen
// over a date field.
vb::Variant today() { return vb::Date(); }

// These six edit types are the only values setFtyp accepts.
bool isValidFtyp(int v) {
  return v == etAlfanum || v == etNum || v == etDate || v == etBool || v == etPicture || v == etEnum;
}

}  // namespace

FlgEColumn::FlgEColumn() = default;
FlgEColumn::~FlgEColumn() = default;

FlexGrid* FlgEColumn::grid() const { return m_owner ? m_owner->GetGrid() : nullptr; }

// ---- access, names -----------------------------------------------------------------------
void FlgEColumn::setNullable(bool on) {
  // A bound column takes its nullability from the field in BindField, so only a virtual column may
  // set it.
  if (!m_virtual) fail(QStringLiteral("Property lze přiřadit jen virtuálnímu sloupci."));
  m_nullable = on;
}

void FlgEColumn::setImgList(const std::vector<QIcon>& images, const QStringList& keys) {
  m_images = images;
  m_imageKeys = keys;
}

void FlgEColumn::setPictureText(bool on) {
  m_pictureText = on;
  // A picture shown with text puts the picture at the left (alignment 1).
  if (on) m_pictureAlignment = 1;
}

void FlgEColumn::SetName(const QString& name) {
  m_name = name;
  // The name shows as the title (row 0) only while no explicit title is set.
  if (!m_title && grid()) grid()->setTextMatrix(0, m_columnIndex, name);
}

void FlgEColumn::setTitle(const QString& t) {
  m_title = t;
  if (grid()) grid()->setTextMatrix(0, m_columnIndex, t);
  // With trimmed columns the width grows to fit the title's length in characters; it never shrinks
  // here.
  if (TrimColumn() && m_width < t.size()) setWidth(static_cast<int>(t.size()));
}

void FlgEColumn::SetColumnIndex(int n) {
  m_columnIndex = n;
  // Reapplies the alignment so that the grid column at the new index receives it.
  setAlignment(m_alignment);
}

// A column in the fixed area always reads as read-only, whatever was set.
int FlgEColumn::Acces() const { return Fixed() ? itROnly : m_acces; }

void FlgEColumn::setAcces(int a) {
  if (Fixed()) return;
  if (!m_field) {
    m_acces = a;
    return;
  }
  // A bound field whose attributes are 0 cannot be set to itRW; every other value is accepted.
  if (m_field->Attributes() != 0 || a != itRW) m_acces = a;
}

// Editable is reported false in row mode and for fixed columns, even when m_editable is set.
bool FlgEColumn::Editable() const { return m_editable && !(m_owner && m_owner->RowMode()) && !Fixed(); }

void FlgEColumn::setEditable(bool on) {
  if ((m_owner && m_owner->RowMode()) || Fixed()) return;
  // A bound, non-virtual column over a field with attributes 0 stays non-editable.
  if (!m_field || m_virtual)
    m_editable = on;
  else
    m_editable = m_field->Attributes() != 0 ? on : false;
  // Only a change to the current column needs the current cell's look refreshed.
  if (m_owner && grid() && grid()->col() == m_columnIndex) m_owner->RefreshCellLook();
}

// Fixed means the grid index falls inside the fixed area (index < fixedCols).
bool FlgEColumn::Fixed() const { return grid() && m_columnIndex < grid()->fixedCols(); }

void FlgEColumn::setFixed(bool on) {
  if (!grid()) return;
  // Fixing extends the fixed area through this column; unfixing ends it just before this column,
  // which also unfixes every column to its right. Example: index 3 fixed gives fixedCols 4;
  // unfixing it gives fixedCols 3.
  if (on)
    grid()->setFixedCols(m_columnIndex + 1);
  else if (Fixed() && m_columnIndex > 0)
    grid()->setFixedCols(m_columnIndex);
}

void FlgEColumn::setVisible(bool on) {
  m_visible = on;
  // A hidden column is left-aligned in the grid, while m_alignment is kept for when it is shown
  // again. RecalcWidth gives a hidden column width 0.
  if (on)
    setAlignment(m_alignment);
  else if (grid())
    grid()->setColAlignment(m_columnIndex, 1);
  if (m_owner && m_owner->AutoColumnWidth()) RecalcWidth();
}

bool FlgEColumn::TrimColumn() const {
  // When unset per column, the owner's TrimCols applies; true when there is no owner.
  if (m_trimColumn) return *m_trimColumn;
  return m_owner ? m_owner->TrimCols() : true;
}

void FlgEColumn::setTrimColumn(bool on) {
  m_trimColumn = on;
  // Turning trimming off widens the column to its data size when that is larger.
  if (!on && m_size > m_width) {
    m_width = m_size;
    if (m_owner && m_owner->AutoColumnWidth()) RecalcWidth();
  }
}

void FlgEColumn::setEmptyEnable(bool on) {
  m_emptyEnable = on;
  setPredefStr(m_predefStr);
}

bool FlgEColumn::EmptyInput() const {
  if (!m_emptyEnable) return false;
  // Without an explicit setting, empty input is allowed only for non-list columns. Without
  // EmptyEnable it is never allowed.
  if (!m_emptyInput) return !IsList();
  return *m_emptyInput;
}

void FlgEColumn::setEmptyInput(bool on) {
  if (on && !m_emptyEnable) fail(QStringLiteral("Nelze nastavit EmptyInput = True při EmptyEnable = False"));
  m_emptyInput = on;
}

// ---- lists -----------------------------------------------------------------------------
void FlgEColumn::setListArray(const vb::Variant& a) {
  // A value that is not an array is ignored, and the previous list stays.
  if (a.isArray()) m_listArray = a;
}

void FlgEColumn::setListSQL(const QString& sql) { m_listSql = vb::Trim(sql); }

QString FlgEColumn::ListDsn() {
  // The owner's default DSN is taken on the first read while empty, and is then kept.
  if (m_listDsn.isEmpty() && m_owner) m_listDsn = m_owner->DefaultDsn();
  return m_listDsn;
}

void FlgEColumn::ListAdd(const QString& item) {
  if (!m_listArray.isArray()) {
    // The first item creates a one-element array.
    m_listArray = vb::Variant::Array({vb::Variant(item)});
    return;
  }
  m_listArray.arrayItems().push_back(vb::Variant(item));
}

void FlgEColumn::ListClear() {
  m_listSql.clear();
  m_listArray = vb::Variant();
}

// A column counts as a list when it has either an SQL text or an array.
bool FlgEColumn::IsList() const { return !m_listSql.isEmpty() || m_listArray.isArray(); }

// ---- types, formats, defaults ------------------------------------------------------------
bool FlgEColumn::dtypAccepts(int dtyp, int ftyp) const {
  // The edit types each stored type accepts. Stored types not named here, such as dtAlfanum,
  // accept every edit type.
  switch (dtyp) {
    case dtNum:
      return ftyp != etAlfanum;
    case dtDate:
      return ftyp == etDate || ftyp == etBool || ftyp == etPicture || ftyp == etEnum;
    case dtBool:
      return ftyp == etBool || ftyp == etPicture || ftyp == etEnum;
    case dtVariant:
      return ftyp == etAlfanum || ftyp == etNum || ftyp == etBool || ftyp == etEnum;
    default:
      return true;
  }
}

void FlgEColumn::setFtyp(int v) {
  if (!isValidFtyp(v))
    vb::raise(kGridError, QStringLiteral("FlgEdit.Ftyp"), QStringLiteral("FTyp = '%1' není platná hodnota.").arg(v));
  // Checked only once Dtyp is set, so before binding any valid edit type passes.
  if (m_dtyp && !dtypAccepts(*m_dtyp, v))
    vb::raise(kGridError, QStringLiteral("FlgEdit.Ftyp"),
              QStringLiteral("Do dat Dtyp=%1 nelze vkládat údaje typu Ftyp=%2").arg(*m_dtyp).arg(v));
  m_ftyp = v;
  // Format, default value and alignment are parsed again because each depends on Ftyp.
  setFormatStr(m_formatStr);
  setPredefStr(m_predefStr);
  setAlignment(m_alignment);
  if (v == etPicture && m_owner) m_defaultPicture = m_owner->GetDefaultPicture();
}

void FlgEColumn::setDtyp(int v) {
  if (!m_dtyp) {
    m_dtyp = v;
  } else if (*m_dtyp != v) {
    // Once set, the stored type can change only between dtAlfanum and dtVariant. Setting the same
    // type again always passes.
    const bool between = (*m_dtyp == dtAlfanum && v == dtVariant) || (*m_dtyp == dtVariant && v == dtAlfanum);
    if (!between) fail(QStringLiteral("Datový typ sloupce lze redefinovat jen mezi dtAlfanum a dtVariant"));
    m_dtyp = v;
  }
  // An edit type the stored type refuses is replaced by that type's own edit type. setFtyp then
  // checks again against the new Dtyp.
  if (!dtypAccepts(v, m_ftyp)) {
    switch (v) {
      case dtVariant:
        setFtyp(etAlfanum);
        break;
      case dtBool:
        setFtyp(etBool);
        break;
      case dtDate:
        setFtyp(etDate);
        break;
      case dtNum:
        setFtyp(etNum);
        break;
      default:
        break;
    }
  }
}

vb::Variant FlgEColumn::Format() const {
  // For a Bool column the format is the pair of Yes and No texts, as a string array.
  if (m_ftyp == etBool) return vb::Variant::Array({vb::Variant(m_yes), vb::Variant(m_no)}, vb::vbString);
  return vb::Variant(m_format);
}

void FlgEColumn::applySize() {
  // Size is clamped to a positive maximum. With trimming off, the width follows the size.
  if (m_maxSize > 0 && m_size > m_maxSize) m_size = m_maxSize;
  if (!TrimColumn()) {
    m_width = m_size;
    if (m_owner && m_owner->AutoColumnWidth()) RecalcWidth();
  }
}

void FlgEColumn::setFormatStr(const QString& text) {
  m_formatStr = text;
  switch (m_ftyp) {
    case etAlfanum:
      m_format = text;
      break;
    case etBool: {
      // Parses "yes;no". Example: "A;N" gives A/N; ";N" gives " "/N; "x;y;z" gives x/y; a plain
      // "A" leaves No empty, so both fall back to the default pair.
      const int sep = text.indexOf(u';');
      QString yes, no;
      if (sep < 0) {
        yes = text;
      } else {
        yes = sep == 0 ? QStringLiteral(" ") : text.left(sep);
        const QString rest = text.mid(sep + 1);
        const int sep2 = rest.indexOf(u';');
        no = sep2 < 0 ? rest : (sep2 == 0 ? QStringLiteral(" ") : rest.left(sep2));
      }
      if (yes.isEmpty() || no.isEmpty()) {
        yes = QStringLiteral("Ano");
        no = QStringLiteral("Ne");
      }
      m_yes = yes;
      m_no = no;
      // A boolean default is rewritten to the new Yes or No text.
      if (!m_predefStr.isEmpty() && m_predef.isBoolean()) m_predefStr = m_predef.toBool() ? m_yes : m_no;
      // The size is at least the length of the longer of the Yes and No texts.
      m_size = std::max({static_cast<int>(m_yes.size()), static_cast<int>(m_no.size()), m_size});
      applySize();
      break;
    }
    case etDate: {
      bool good = false;
      if (!text.isEmpty()) {
        // A date format is kept only if today, formatted with it, parses back to the same day. An
        // empty or failing format is replaced by the system date format.
        const vb::Variant back = lib().UnformatDate(vb::Format(today(), text), text);
        good = back.isDate() && std::floor(back.toDate()) == std::floor(today().toDate());
      }
      m_format = good ? text : lib().GetSysDateFormat();
      // The size grows to the length of a sample date formatted with the chosen format.
      m_size = std::max(static_cast<int>(vb::Format(vb::Variant(QDate(1999, 12, 31)), m_format).size()), m_size);
      applySize();
      break;
    }
    case etNum:
      m_format = text;
      if (text.isEmpty() && m_field && m_field->Type() == db::adCurrency)
        m_format = QString(std::max(m_size - 3, 0), u'#') + QStringLiteral("0.00");
      break;
    default:
      break;
  }
}

void FlgEColumn::setPredefStr(const QString& text) {
  m_predefStr = text;
  switch (m_ftyp) {
    case etAlfanum:
      m_predef = vb::Variant(text);
      break;
    case etBool:
      // The default is true only when the trimmed text equals the Yes text exactly.
      m_predef = vb::Variant(vb::Trim(text) == m_yes);
      break;
    case etDate:
      // A date default is parsed only when Val reads a nonzero leading number. Text that does not
      // parse gives Null.
      if (vb::Val(text) != 0) {
        m_predef = lib().UnformatDate(text, m_format);
        if (m_predef.isEmpty()) m_predef = vb::Variant::Null();
      } else {
        m_predef = vb::Variant::Null();
      }
      break;
    case etNum:
      // Val reads the leading number of the text.
      m_predef = vb::Variant(vb::Val(text));
      break;
    default:
      break;
  }
}

// ---- widths and alignment ----------------------------------------------------------------
void FlgEColumn::setSize(int n) {
  // The size is clamped to a positive maximum, then raised to at least 1.
  if (m_maxSize > 0 && n > m_maxSize) n = m_maxSize;
  if (n < 1) n = 1;
  m_size = n;
  if (!TrimColumn()) {
    m_width = m_size;
    if (m_owner && m_owner->AutoColumnWidth()) RecalcWidth();
  }
}

void FlgEColumn::setWidth(int n) {
  m_width = n;
  if (m_owner && m_owner->AutoColumnWidth()) RecalcWidth();
}

// Returns the grid's column width, which is in twips like the setter below.
int32_t FlgEColumn::PixelWidth() const { return grid() ? grid()->colWidth(m_columnIndex) : 0; }

void FlgEColumn::setPixelWidth(int32_t twips) {
  if (grid()) grid()->setColWidth(m_columnIndex, twips);
}

void FlgEColumn::RecalcWidth() {
  FlexGrid* g = grid();
  if (!g || !m_owner) return;
  int64_t w = 0;
  if (m_visible) {
    // The width in twips is characters (at most 2000) times the width of "w", plus 100. Example:
    // width 10, unit 120 and title row 300 with room gives 1100 + 250 = 1350, unless the title
    // needs more.
    const int64_t unit = m_owner->MeasureTextWidth(QStringLiteral("w"));
    w = std::min<int64_t>(m_width, 2000) * unit + 100;
    // The title row's height (asked of the header, which measures its titles) only where it counts.
    const bool room = !(TrimColumn() && !IsList() && m_ftyp != etBool);
    if (room || m_ftyp == etPicture) {
      const int rh = g->rowHeight(0);
      if (room) w += (static_cast<int64_t>(rh) * 5) / 6;
      if (m_ftyp == etPicture && w < rh) w = (static_cast<int64_t>(rh) * 4) / 3;
    }
    w = std::max<int64_t>(w, m_owner->MeasureTextWidth(Title()) + 100);
  }
  // Capped at 1,000,000 twips before narrowing to int.
  g->setColWidth(m_columnIndex, static_cast<int>(std::min<int64_t>(w, 1'000'000)));
  // With AutoWidth the owner refits itself after each column width change.
  if (m_owner->AutoWidth()) m_owner->RequestAutoResize();
}

void FlgEColumn::setAlignment(int a) {
  m_alignment = a;
  FlexGrid* g = grid();
  // The grid is written only while attached; m_alignment and m_pictureAlignment are kept either
  // way.
  auto setCol = [&](int v) {
    if (g) g->setColAlignment(m_columnIndex, v);
  };
  if (a != caDefault) {
    // For a picture with text, an explicit alignment is stored but is applied neither to the
    // column nor to the picture.
    if (m_ftyp == etPicture && PictureText()) return;
    m_pictureAlignment = a;
    setCol(a);
    return;
  }
  // The default alignment depends on type: text left (1), Bool and date centre (4), number right
  // (7). A picture with text has right-aligned text and the picture at the left; otherwise the
  // picture is centred.
  switch (m_ftyp) {
    case etPicture:
      if (PictureText()) {
        setCol(7);
        m_pictureAlignment = 1;
      } else {
        setCol(4);
        m_pictureAlignment = 4;
      }
      break;
    case etAlfanum:
      setCol(1);
      break;
    case etBool:
    case etDate:
      setCol(4);
      break;
    case etNum:
      setCol(7);
      break;
    default:
      break;
  }
}

// ---- binding ---------------------------------------------------------------------------
AdoKind adoKind(int t) {
  // Sorts field type codes into four kinds; every other code is Other, which BindField refuses.
  switch (t) {
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 14:
    case 16:
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
    case 128:
    case 131:
    case 204:
    case 205:
      return AdoKind::Number;
    case 7:
    case 133:
    case 134:
    case 135:
      return AdoKind::Date;
    case 11:
      return AdoKind::Boolean;
    case 129:
    case 200:
    case 201:
      return AdoKind::Text;
    default:
      return AdoKind::Other;
  }
}

void FlgEColumn::BindField(const db::Field& field) {
  const int t = field.Type();
  int dtyp = 0;
  bool sized = false;
  switch (adoKind(t)) {
    case AdoKind::Number:
      dtyp = dtNum;
      sized = true;
      break;
    case AdoKind::Date:
      dtyp = dtDate;
      break;
    case AdoKind::Boolean:
      dtyp = dtBool;
      break;
    case AdoKind::Text:
      // A text field keeps a Variant stored type, since setDtyp allows that change only.
      dtyp = (m_dtyp && *m_dtyp == dtVariant) ? dtVariant : dtAlfanum;
      sized = true;
      break;
    default:
      vb::raise(kGridUnknownType, kSrc, QStringLiteral("Neznámý typ dat %1").arg(t));
  }
  // Assigned before setDtyp because its setFtyp path calls setFormatStr, which reads m_field for
  // numeric columns.
  m_field = field;
  // Sizes beyond a 16-bit count (memo) mean no limit.
  const long defined = field.DefinedSize();
  // A size over 32767 or below 0 becomes 0. With a maximum of 0 the clamps in applySize and
  // setSize do nothing. Example: a size of 50 sets both the size and the maximum to 50.
  const int size = sized ? static_cast<int>(defined > 32767 || defined < 0 ? 0 : defined) : 0;
  m_size = size;
  m_maxSize = size;
  setDtyp(dtyp);
  m_nullable = (field.Attributes() & db::adFldIsNullable) != 0;
  // A field that is not updatable makes the column non-editable and turns itRW into read-only.
  if (!(field.Attributes() & (db::adFldUpdatable | db::adFldUnknownUpdatable))) {
    m_editable = false;
    if (m_acces == itRW) m_acces = itROnly;
  }
  if (!TrimColumn()) {
    m_width = m_size;
    if (m_owner && m_owner->AutoColumnWidth()) RecalcWidth();
  }
  // Once bound, the column is not virtual, so setNullable raises from then on.
  m_virtual = false;
  if (m_ftyp == etNum) setFormatStr(m_formatStr);  // a currency field's default pattern needs the field
}

// ---- value <-> text ------------------------------------------------------------------------
QString FlgEColumn::formatNumber(double n) const { return vb::Format(vb::Variant(n), m_format); }

vb::Variant FlgEColumn::FormatCellText(const vb::Variant& v) const {
  // Blankable values (zero, No) show as empty text unless DispEmpty is set or the column is
  // nullable.
  const bool blankable = !m_dispEmpty && !m_nullable;
  const int dtyp = Dtyp();
  auto typeFail = [&]() -> vb::Variant {
    fail(QStringLiteral("Typ dat Dtyp=%1nelze editovat jako data typu Ftyp=%2").arg(dtyp).arg(m_ftyp));
  };
  // A Variant column parses the stored text with SqlToVariant and formats it by the kind it finds,
  // whatever Ftyp is.
  if (m_dtyp && *m_dtyp == dtVariant) {
    if (v.isNull() || v.isEmpty()) return QString();
    const vb::Variant x = lib().SqlToVariant(v.toString());
    if (x.isDate()) return vb::Format(x, lib().GetSysDateFormat());
    if (x.isString()) return vb::Trim(x.toString());
    if (x.isBoolean()) return x.toBool() ? QStringLiteral("Ano") : (blankable ? QString() : QStringLiteral("Ne"));
    if (x.isNumber() && x.toDouble() == 0 && blankable) return QString();
    return x.toString();
  }
  switch (m_ftyp) {
    case etPicture:
      switch (dtyp) {
        case dtAlfanum:
          return v.isNull() ? QString() : v.toString();
        case dtDate:
          return v.isNull() ? QString() : vb::Format(v, m_format);
        case dtNum: {
          // The text for a numeric picture is the whole part, with a leading space when it is not
          // negative: 2.7 gives " 2" and -1.2 gives "-2". Null or blank gives "0".
          if (v.isNull() || v.isEmpty() || (v.isString() && isBlank(v.stringRef()))) return QStringLiteral("0");
          const double d = std::floor(v.toDouble());
          const QString t = QString::number(static_cast<long long>(d));
          return d >= 0 ? QStringLiteral(" ") + t : t;
        }
        case dtBool:
          // The Yes or No text: it picks the picture and reads back as the same value.
          if (v.isNull() || v.isEmpty()) return QString();
          return v.toBool() ? m_yes : m_no;
        default:
          return QString();
      }
    case etEnum:
      return QString();
    case etAlfanum: {
      if (v.isNull()) return QString();
      // A text edit type over a non-text stored type raises an error.
      if (dtyp != dtAlfanum) return typeFail();
      const QString t = vb::Trim(v.toString());
      if (!vb::Trim(m_format).isEmpty()) {
        // If the runtime rejects the format, the trimmed text is shown instead.
        try {
          return vb::Format(v, m_format);
        } catch (const vb::RuntimeError&) {
          return t;
        }
      }
      return t;
    }
    case etBool: {
      if (v.isNull()) return QString();
      bool b = false;
      switch (dtyp) {
        case dtAlfanum:
          try {
            // SQL boolean text is tried first. On failure, text starting with "A" in either case
            // counts as Yes.
            b = lib().SqlToBool(v.toString());
          } catch (const vb::RuntimeError&) {
            const QString t = vb::Trim(v.toString());
            b = !t.isEmpty() && t.at(0).toUpper() == u'A';
          }
          break;
        case dtBool:
          b = v.toBool();
          break;
        case dtDate:
          // Any non-null date counts as Yes.
          b = true;
          break;
        case dtNum:
          b = v.toDouble() != 0;
          break;
        default:
          break;
      }
      return b ? m_yes : (blankable ? QString() : m_no);
    }
    case etDate: {
      vb::Variant d;
      switch (dtyp) {
        case dtAlfanum:
          if (v.isNull() || v.isEmpty()) {
            d = vb::Variant::Null();
          } else {
            try {
              // SQL date text is tried first, then the column's format. Text that still does not
              // parse shows as empty.
              d = lib().SqlToDate(v.toString());
            } catch (const vb::RuntimeError&) {
              d = lib().UnformatDate(v.toString(), m_format);
              if (!d.isDate()) d = vb::Variant::Null();
            }
          }
          break;
        case dtDate:
          d = v;
          break;
        case dtNum:
          // No number is no date (not the zero date of 30.12.1899).
          if (v.isNull() || v.isEmpty() || (v.isString() && isBlank(v.stringRef()))) return QString();
          try {
            d = vb::Variant::Date(v.toDouble());
          } catch (const vb::RuntimeError&) {
            // A number that cannot become a date shows as the zero date.
            d = vb::Variant::Date(0);
          }
          break;
        default:
          return typeFail();
      }
      if (d.isNull() || d.isEmpty()) return QString();
      return vb::Format(d, m_format);
    }
    case etNum: {
      if (v.isNull()) return QString();
      double n = 0;
      switch (dtyp) {
        case dtAlfanum:
          try {
            // SQL number text is tried first, then the regional format, and 0 when neither reads.
            n = lib().SqlToNum(v.toString());
          } catch (const vb::RuntimeError&) {
            if (!readNumber(v.toString(), n)) n = 0;
          }
          break;
        case dtNum:
          n = v.isEmpty() ? 0 : v.toDouble();
          break;
        default:
          return typeFail();
      }
      if (n == 0 && blankable) return QString();
      return formatNumber(n);
    }
    default:
      return QString();
  }
}

// A typed date must be whole: a day, a month and a year. A text without one of them (day 0,
// month 0, a part missing) is refused rather than stored as no date or as the zero date.
vb::Variant FlgEColumn::typedDate(const QString& text) const {
  // Raises for any text the column's format cannot read as a date.
  const vb::Variant d = lib().UnformatDate(text, m_format);
  if (!d.isDate()) fail(QStringLiteral("'%1' není platné datum.").arg(vb::Trim(text)));
  return d;
}

vb::Variant FlgEColumn::TextToData(const QString& text) const {
  const auto convFail = []() -> vb::Variant {
    fail(QStringLiteral("Typ editovaných dat (.FTYP) nelze převést na typ ukládaných dat (.DTYP).   "));
  };
  // Blank text in a nullable column becomes Null before any type is checked. With no Dtyp the
  // result is Empty.
  if (isBlank(text) && m_nullable) return vb::Variant::Null();
  if (!m_dtyp) return vb::Variant();
  // The text is compared untrimmed with the Yes text.
  const bool yes = text == m_yes;
  try {
    switch (*m_dtyp) {
      case dtAlfanum:
      case dtVariant:
        switch (m_ftyp) {
          case etEnum:
            return QString();
          case etBool:
            return lib().BoolToSql(yes);
          case etDate: {
            // Blank dates and numbers are stored in a text field as an empty string.
            if (isBlank(text)) return QString();
            return lib().DateToSql(typedDate(text));
          }
          case etNum: {
            if (isBlank(text)) return QString();
            double n = 0;
            if (!readNumber(text, n)) return convFail();
            return lib().NumToSql(n);
          }
          default:
            return text;
        }
      case dtBool:
        switch (m_ftyp) {
          case etPicture:
            if (yes) return true;
            if (text == m_no) return false;
            // A picture stored as Bool checks the Yes and No texts first. Otherwise any nonzero
            // leading number counts as true.
            return vb::Val(text) != 0;
          case etEnum:
            return false;
          case etBool:
            return yes;
          default:
            return convFail();
        }
      case dtDate:
        switch (m_ftyp) {
          case etEnum:
            return QString();
          case etBool:
            // Yes stores today's date without its time. No stores Null when nullable, else the
            // zero date.
            if (yes) return vb::Variant::Date(std::floor(today().toDate()));
            return m_nullable ? vb::Variant::Null() : vb::Variant::Date(0);
          case etDate: {
            // A blank date reaches here only in a non-nullable column, which stores the zero date.
            if (isBlank(text)) return vb::Variant::Date(0);
            const vb::Variant d = typedDate(text);
            if (vb::Year(d) < 1753)
              fail(QStringLiteral("Do datumové položky nelze uložit datum nižší než 01.01.1753."));
            return d;
          }
          default:
            return convFail();
        }
      case dtNum:
        switch (m_ftyp) {
          case etPicture:
          case etNum: {
            double n = 0;
            // The regional number format is tried first, then Val.
            if (readNumber(text, n)) return n;
            return vb::Val(text);
          }
          case etEnum:
            return 0.0;
          case etBool:
            return yes ? 1.0 : 0.0;
          case etDate: {
            if (isBlank(text)) return 0.0;
            // A typed date is stored in a numeric field as its day number.
            return typedDate(text).toDate();
          }
          default:
            return convFail();
        }
      default:
        return convFail();
    }
  } catch (const vb::RuntimeError& e) {
    // Errors raised by fail in this file pass on with their own text. Any other runtime error,
    // such as one from the library's conversions, becomes the conversion error.
    if (e.number() == kGridError && e.source() == kSrc) throw;
    return convFail();
  }
}

int FlgEColumn::VarTypeToDtyp(const vb::Variant& v) {
  // Strings and Empty give 65, Null and dates 68, numbers 78, Boolean 66. setValue switches on
  // these values as 'A', 'D', 'N' and 'B'. Any other variant type raises.
  switch (v.varType()) {
    case vb::vbEmpty:
    case vb::vbString:
      return 65;
    case vb::vbNull:
    case vb::vbDate:
      return 68;
    case vb::vbInteger:
    case vb::vbLong:
    case vb::vbSingle:
    case vb::vbDouble:
    case vb::vbCurrency:
    case vb::vbDecimal:
    case vb::vbByte:
      return 78;
    case vb::vbBoolean:
      return 66;
    default:
      vb::raise(kGridVariantType, QStringLiteral("flgEdit"),
                QStringLiteral("Variant nelze konvertovat do Dtyp hodnoty"));
  }
}

vb::Variant FlgEColumn::Value() const {
  FlexGrid* g = grid();
  // Empty when detached, or when the current row is the title row.
  if (!g || g->row() < g->fixedRows()) return vb::Variant();
  const QString t = g->textMatrix(g->row(), m_columnIndex);
  if (isBlank(t) && m_nullable) return vb::Variant::Null();
  switch (m_ftyp) {
    case etAlfanum:
      return t;
    case etBool:
      return t == m_yes;
    case etDate:
      // Text the format cannot parse yields whatever UnformatDate returns, which may not be a
      // date.
      return lib().UnformatDate(t, m_format);
    case etNum: {
      double n = 0;
      if (readNumber(t, n)) return n;
      return vb::Val(t);
    }
    default:
      return QString();
  }
}

void FlgEColumn::setValue(const vb::Variant& v) {
  FlexGrid* g = grid();
  if (!g || g->row() < g->fixedRows()) return;
  QString text;
  if (v.isNull()) {
    // Null writes an empty cell, which is allowed only in a nullable column.
    if (!m_nullable) fail(QStringLiteral("Pro sloupec není povolena hodnota NULL"));
  } else {
    const int kind = VarTypeToDtyp(v);
    // A picture column checks the value's kind against Dtyp; every other column checks it against
    // Ftyp.
    if (m_ftyp == etPicture) {
      if (kind != Dtyp()) fail(QStringLiteral("Přiřazená hodnota musí být typu Dtyp=%1").arg(Dtyp()));
    } else if (kind != m_ftyp) {
      fail(QStringLiteral("Přiřazená hodnota musí být typu Ftyp=%1").arg(m_ftyp));
    }
    switch (kind) {
      case 'A':
        text = v.toString();
        break;
      case 'B':
        // False shows as blank under the same rule as FormatCellText.
        text = v.toBool() ? m_yes : ((!m_dispEmpty && !m_nullable) ? QString() : m_no);
        break;
      case 'D':
        text = vb::Format(v, m_format);
        break;
      case 'N':
        text = vb::Format(v, m_format);
        // An empty formatted number shows "0" when DispEmpty is set and the column is not
        // nullable.
        if (text.isEmpty() && m_dispEmpty && !m_nullable) text = QStringLiteral("0");
        break;
      default:
        break;
    }
  }
  // The text goes into the current row's cell first; the owner's WriteCell runs after it.
  g->setTextMatrix(g->row(), m_columnIndex, text);
  if (m_owner) m_owner->WriteCell(g->row(), m_columnIndex);
}

QIcon FlgEColumn::LoadCellPicture(QString& text) const {
  text = vb::Trim(text);
  auto byIndex = [&](int i) -> QIcon {
    // Image indexes start at 1. An index out of range gives an empty icon.
    if (i >= 1 && i <= static_cast<int>(m_images.size())) return m_images[i - 1];
    return {};
  };
  switch (Dtyp()) {
    case dtAlfanum: {
      if (text.isEmpty() && m_dispEmpty) return m_defaultPicture;
      // A text value picks the image at the position of its key in m_imageKeys.
      const int i = m_imageKeys.indexOf(text);
      return i >= 0 && i < static_cast<int>(m_images.size()) ? m_images[i] : QIcon();
    }
    case dtBool:
      // Yes with DispEmpty gives the default picture. Otherwise Yes shows image 1 and anything
      // else image 2.
      if (text == m_yes && m_dispEmpty) return m_defaultPicture;
      return byIndex(text == m_yes ? 1 : 2);
    case dtDate:
      if (text.isEmpty() && m_dispEmpty) return m_defaultPicture;
      // Image 1 marks no date, image 2 any date.
      return byIndex(text.isEmpty() ? 1 : 2);
    case dtNum:
      if (text == QStringLiteral("0") && m_dispEmpty) return m_defaultPicture;
      // The trimmed text gives a 1-based index through Val: " 2" becomes "2", which is image 2.
      // "0" shows the default picture only with DispEmpty.
      return byIndex(static_cast<int>(vb::Val(text)));
    default:
      return {};
  }
}

// ---------------------------------------------------------------------------------------
FlgEColumns::FlgEColumns(FlgEdit* grid) : m_grid(grid) {}
FlgEColumns::~FlgEColumns() = default;

int FlgEColumns::indexOf(const QString& name) const {
  // Names compare case-insensitively, and the first match wins.
  for (size_t i = 0; i < m_cols.size(); ++i)
    if (m_cols[i]->Name().compare(name, Qt::CaseInsensitive) == 0) return static_cast<int>(i);
  return -1;
}

FlgEColumn* FlgEColumns::Item(int position) const {
  if (position < 0 || position >= static_cast<int>(m_cols.size()))
    vb::raise(vb::errSubscriptOutOfRange, QStringLiteral("FlgEColumns"), QStringLiteral("Subscript out of range"));
  return m_cols[position].get();
}

FlgEColumn* FlgEColumns::Item(const QString& key) const {
  bool ok = false;
  // A key that reads as a whole number is taken as a position, before any name is compared.
  const int n = vb::Trim(key).toInt(&ok);
  if (ok) return Item(n);
  const int i = indexOf(key);
  if (i < 0)
    vb::raise(vb::errSubscriptOutOfRange, QStringLiteral("FlgEColumns"), QStringLiteral("Subscript out of range"));
  return m_cols[i].get();
}

FlgEColumn* FlgEColumns::Item(const vb::Variant& key) const {
  // Numeric variants are used as positions.
  if (key.isNumber()) return Item(static_cast<int>(key.toLong()));
  return Item(key.toString());
}

FlgEColumn* FlgEColumns::CreateColumn(const QString& nameIn) {
  auto col = std::make_unique<FlgEColumn>();
  // An unnamed column is named after its position: the third becomes "2".
  const QString name = nameIn.isEmpty() ? QString::number(Count()) : nameIn;
  // A name already held is refused before the inner grid is given a column for it.
  if (indexOf(name) >= 0)
    vb::raise(457, QStringLiteral("FlgEColumns"), QStringLiteral("Klíč je již v kolekci použit."));
  // The owner is marked not ready while the grid column and the stored settings are applied.
  m_grid->SetReady(false);
  const int n = static_cast<int>(Count());
  // Column 0 holds the bookmark, so the first column (n = 0) makes 2 grid columns and gets index
  // 1.
  m_flg->setCols(n + 2);
  col->SetOwner(m_grid);
  col->SetColumnIndex(n + 1);
  if (!m_grid->EditId().isEmpty()) {
    // The grid's stored settings are read once, with its first column.
    if (n == 0 || !m_stored || m_stored->editId != m_grid->EditId()) m_stored = readStoredColumnSettings(*m_grid);
    applyStoredColumnSettings(*m_stored, *col, n);
  }
  m_grid->SetReady(true);
  // The name is set last, so it becomes the title unless the stored settings set one.
  col->SetName(name);
  m_cols.push_back(std::move(col));
  return m_cols.back().get();
}

void FlgEColumns::setCount(long n) {
  // A negative count becomes 0. Columns are added through CreateColumn or dropped from the end,
  // and zero columns leave only the title row.
  n = std::max(n, 0L);
  while (Count() < n) CreateColumn();
  while (Count() > n) m_cols.pop_back();
  if (m_flg) {
    m_flg->setCols(static_cast<int>(n) + 1);
    if (n == 0) m_flg->setRows(1);
  }
}

void FlgEColumns::Remove(const vb::Variant& key) { setCount(Item(key)->ColumnIndex()); }

}  // namespace tamb
