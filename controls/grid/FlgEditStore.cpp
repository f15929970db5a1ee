// The grid's settings in its window's property store: a control placed on a window for the
// first time, a stored control read back, and the keys written for it.

#include <QHash>
#include <QLabel>
#include <QPushButton>
#include <functional>
#include <optional>
#include <vector>

#include "controls/grid/FlexGrid.h"
#include "controls/grid/FlgETypes.h"
#include "controls/grid/FlgEdit.h"
#include "controls/inputbox/FTextBox.h"
#include "controls/inputbox/StoredValue.h"

namespace tamb {

namespace {

// The colours of a title bar with the focus and of its caption (system colour codes).
constexpr uint32_t kActiveTitle = 0x80000002;
// System colour codes used as the first-placement title colours.
constexpr uint32_t kActiveTitleText = 0x80000009;
// The background of the control's surface in its design.
constexpr uint32_t kSurfaceBack = 0x00C0C000;
// Read-only cell background, used both when the control is first placed and as the RdOnlyCellBack
// read default, so the two agree.
constexpr uint32_t kRdOnlyBack = 0xE1E1E1;

// Packs a colour with red in the lowest byte, green in the next and blue in the third, leaving the
// top byte zero: red 255, green 128, blue 0 gives 0x0080FF.
uint32_t oleColor(const QColor& c) { return uint32_t(c.red()) | uint32_t(c.green()) << 8 | uint32_t(c.blue()) << 16; }

}  // namespace

// One stored key: how its value is read into the control (absent: the read default, which
// for some keys is what the control shows now) and taken from it, and its write default.
struct StoredKey {
  // Key name in the store; ReadProperties matches it without regard to case.
  const char* key;
  // Called with the stored value, or with nothing when the store lacks the key.
  std::function<void(FlgEdit&, const std::optional<QVariant>&)> read;
  std::function<QVariant(const FlgEdit&)> value;
  // When set, a value equal to it is left out of the store; without it the key is always written.
  std::optional<QVariant> writeDefault;
};

// Sets every setting for a control placed on a window for the first time. Some values differ from
// the read defaults in storedKeys: BorderWidth is 50 here but 80 for a stored control lacking the
// key, and EnableBatchSave and SortOnHeadClick are false here but true there.
void FlgEdit::InitProperties() {
  m_titleBar = m_enableButtons = m_enableAdd = m_enableDel = m_enableModify = m_enableEdit = m_trimCols = true;
  m_borderWidth = 50;
  m_titleBack = kActiveTitle;
  m_titleFore = kActiveTitleText;
  m_backColor = m_inactiveBack = kSurfaceBack;
  // The mark colours follow the grid's current palette, packed by oleColor.
  m_markBack = oleColor(m_flg->palette().color(QPalette::Base));
  m_markFore = oleColor(m_flg->palette().color(QPalette::Text));
  m_rdOnlyBack = kRdOnlyBack;
  m_rdOnlyFore = 0;
  m_defaultDsn = QStringLiteral("VoktSQL");
  m_enableBatchSave = m_sortOnHeadClick = m_autoWidth = m_warnDel = m_rowMode = m_autoRefresh = false;
  m_transparent = m_autoInvisible = false;
  m_maxRows = 0;
  m_curSkipMode = smNextWCol;
  m_editId.clear();
  m_lbl->setText(QStringLiteral("Edit"));
  m_borderStyle = EditBorderNone;
  m_borderEffect = flgESunken;
  // Layout and colours come last so they see every value set above.
  layoutControls();
  ApplyEnabledColors();
}

namespace {

// A key whose value is a member of the control, read and written as type T.
template <typename T>
StoredKey member(const char* key, T FlgEdit::*field, std::optional<T> readDefault, std::optional<T> writeDefault) {
  return StoredKey{key,
                   [field, readDefault](FlgEdit& g, const std::optional<QVariant>& v) {
                     // A stored value is converted to T; without one the read default is used, and
                     // with neither the field keeps what it holds.
                     if (v)
                       g.*field = stored::read<T>(*v);
                     else if (readDefault)
                       g.*field = *readDefault;
                   },
                   [field](const FlgEdit& g) { return stored::write(g.*field); },
                   writeDefault ? std::optional<QVariant>(stored::write(*writeDefault)) : std::nullopt};
}

}  // namespace

// Built once on first call and shared by reading and writing; the list order is the reading order,
// which matters where two keys set one field.
const std::vector<StoredKey>& FlgEdit::storedKeys() {
  using B = std::optional<bool>;
  using I = std::optional<int>;
  using C = std::optional<uint32_t>;
  using S = std::optional<QString>;
  // In reading order; a colour without a read default keeps what the control shows.
  static const std::vector<StoredKey> keys = {
      {"Appearance",
       [](FlgEdit& g, const std::optional<QVariant>& v) {
         // A stored 0 gives flat; any other value, or a missing key read as 1, gives raised.
         // BorderEffect is read next and sets the same field again, so it decides what the field
         // keeps.
         g.m_borderEffect = stored::read<int>(v.value_or(1)) == 0 ? flgEFlat : flgERaised;
       },
       [](const FlgEdit& g) { return QVariant(g.Appearance()); }, std::nullopt},
      member<int>("BorderStyle", &FlgEdit::m_borderStyle, I(EditBorderSingle), std::nullopt),
      member<int>("BorderEffect", &FlgEdit::m_borderEffect, I(flgERaised), std::nullopt),
      member<bool>("EnableButtons", &FlgEdit::m_enableButtons, B(true), B(true)),
      member<QString>("EditId", &FlgEdit::m_editId, S(QString()), S(QString())),
      member<bool>("TrimCols", &FlgEdit::m_trimCols, B(true), B(true)),
      member<bool>("EnableBatchSave", &FlgEdit::m_enableBatchSave, B(true), B(true)),
      member<bool>("Transparent", &FlgEdit::m_transparent, B(false), B(false)),
      member<bool>("AutoInvisible", &FlgEdit::m_autoInvisible, B(false), B(false)),
      {"Caption",
       [](FlgEdit& g, const std::optional<QVariant>& v) {
         // A missing caption gives " Edit" with its leading space, equal to the write default, so
         // such a caption is not written back.
         g.m_lbl->setText(v ? stored::read<QString>(*v) : QStringLiteral(" Edit"));
       },
       [](const FlgEdit& g) { return QVariant(g.Caption()); }, QVariant(QStringLiteral(" Edit"))},
      member<bool>("TitleBar", &FlgEdit::m_titleBar, B(true), B(true)),
      member<bool>("EnableDel", &FlgEdit::m_enableDel, B(true), B(true)),
      member<bool>("EnableAdd", &FlgEdit::m_enableAdd, B(true), B(true)),
      member<bool>("EnableModify", &FlgEdit::m_enableModify, B(true), B(true)),
      member<bool>("EnableEdit", &FlgEdit::m_enableEdit, B(true), B(true)),
      member<int>("BorderWidth", &FlgEdit::m_borderWidth, I(80), std::nullopt),
      {"Font",
       [](FlgEdit& g, const std::optional<QVariant>& v) {
         QFont f = g.font();
         // The font changes only when the key is present and its text parses; otherwise the
         // current font stays.
         if (v && f.fromString(stored::read<QString>(*v))) g.setFont(f);
       },
       [](const FlgEdit& g) { return QVariant(g.font().toString()); }, std::nullopt},
      member<uint32_t>("BackColor", &FlgEdit::m_backColor, C(), std::nullopt),
      member<uint32_t>("InactiveBack", &FlgEdit::m_inactiveBack, C(), std::nullopt),
      member<uint32_t>("TitleBack", &FlgEdit::m_titleBack, C(), std::nullopt),
      member<uint32_t>("TitleFore", &FlgEdit::m_titleFore, C(), std::nullopt),
      member<uint32_t>("MarkBack", &FlgEdit::m_markBack, C(), std::nullopt),
      member<uint32_t>("MarkFore", &FlgEdit::m_markFore, C(), std::nullopt),
      member<uint32_t>("RdOnlyCellBack", &FlgEdit::m_rdOnlyBack, C(kRdOnlyBack), std::nullopt),
      member<uint32_t>("RdOnlyCellFore", &FlgEdit::m_rdOnlyFore, C(0), std::nullopt),
      member<bool>("WarnDel", &FlgEdit::m_warnDel, B(false), std::nullopt),
      member<int>("CurSkipMode", &FlgEdit::m_curSkipMode, I(smNextWCol), std::nullopt),
      member<QString>("DefaultDsn", &FlgEdit::m_defaultDsn, S(QString()), std::nullopt),
      member<bool>("AutoWidth", &FlgEdit::m_autoWidth, B(false), std::nullopt),
      {"Enabled", [](FlgEdit& g, const std::optional<QVariant>& v) { g.setEnabled(v ? stored::read<bool>(*v) : true); },
       [](const FlgEdit& g) { return stored::write(g.isEnabled()); }, std::nullopt},
      member<bool>("RowMode", &FlgEdit::m_rowMode, B(false), std::nullopt),
      member<int>("MaxRows", &FlgEdit::m_maxRows, I(0), std::nullopt),
      member<bool>("SortOnHeadClick", &FlgEdit::m_sortOnHeadClick, B(true), std::nullopt),
      member<bool>("AutoRefresh", &FlgEdit::m_autoRefresh, B(false), std::nullopt),
      member<bool>("AutoColumnWidth", &FlgEdit::m_autoColumnWidth, B(true), std::nullopt),
  };
  return keys;
}

void FlgEdit::ReadProperties(const QVariantMap& bag) {
  QHash<QString, QVariant> byKey;
  // Lowered keys let "caption" or "CAPTION" reach the Caption key; of two spellings of one key,
  // the one later in the map's order replaces the other.
  for (auto it = bag.constBegin(); it != bag.constEnd(); ++it) byKey.insert(it.key().toLower(), it.value());
  for (const StoredKey& k : storedKeys()) {
    const auto it = byKey.constFind(QString::fromLatin1(k.key).toLower());
    // Every key is read even when absent, so its read default, or the current value, is applied.
    k.read(*this, it == byKey.constEnd() ? std::nullopt : std::optional<QVariant>(it.value()));
  }
  // After all keys: the row status is reset, the font is applied again, and the list gets a bold
  // copy of it.
  setRowStatus(usNone);
  setFont_(font());
  QFont list = font();
  list.setBold(true);
  m_ftb->setListFont(list.toString());
  // The edit button shows only with buttons enabled and row mode on.
  m_cmdEdit->setVisible(m_enableButtons && m_rowMode);
  layoutControls();
  ApplyEnabledColors();
}

QVariantMap FlgEdit::WriteProperties() const {
  QVariantMap bag;
  for (const StoredKey& k : storedKeys()) {
    const QVariant v = k.value(*this);
    // With EnableButtons true the key is left out; with false it is written.
    if (k.writeDefault && *k.writeDefault == v) continue;
    bag.insert(QString::fromLatin1(k.key), v);
  }
  return bag;
}

}  // namespace tamb
