#pragma once
// The grid's column model: FlgEColumns holds one FlgEColumn per data column. A column
// knows its name and title, how a cell is shown and edited (Ftyp) and what is stored
// (Dtyp), its format and default for new rows, its list, its access and width rules and
// the recordset field it is bound to; it converts stored values to cell texts
// (FormatCellText) and edited texts back to values (TextToData).
//
// Grid geometry: the column at 0-based position i is grid column i + 1 (its ColumnIndex);
// grid column 0 holds each row's bookmark.

#include "controls/grid/FlgETypes.h"
#include "platform/db/Field.h"
#include "platform/vbrt/Variant.h"

#include <QIcon>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

namespace tamb {

class FlgEdit;
class FlexGrid;
struct StoredColumnSettings;

// What the grid makes of a field's ADO type: numbers (with currency, decimal and the byte
// types), dates and times, yes/no, 8-bit texts, or a type it cannot show.
enum class AdoKind { Number, Date, Boolean, Text, Other };
AdoKind adoKind(int adoType);

class FlgEColumn {
 public:
  FlgEColumn();
  ~FlgEColumn();
  FlgEColumn(const FlgEColumn&) = delete;
  FlgEColumn& operator=(const FlgEColumn&) = delete;

  // ---- published members --------------------------------------------------------------
  bool Nullable() const { return m_nullable; }
  void setNullable(bool on);  // only a virtual column; others raise 10000
  void setImgList(const std::vector<QIcon>& images, const QStringList& keys = {});
  bool PictureText() const { return m_pictureText.value_or(false); }
  void setPictureText(bool on);
  QIcon Picture() const { return m_picture; }
  void setPicture(const QIcon& p) { m_picture = p; }
  bool DispEmpty() const { return m_dispEmpty; }
  void setDispEmpty(bool on) { m_dispEmpty = on; }
  bool Virtual() const { return m_virtual; }
  QString Title() const { return m_title.value_or(m_name); }
  void setTitle(const QString& t);
  int Alignment() const { return m_alignment; }
  void setAlignment(int a);
  // The format in force: a pattern, or for etBool the Yes and No texts.
  vb::Variant Format() const;
  QString FormatStr() const { return m_formatStr; }
  void setFormatStr(const QString& text);
  vb::Variant Predef() const { return m_predef; }
  QString PredefStr() const { return m_predefStr; }
  void setPredefStr(const QString& text);
  int Size() const { return m_size; }
  void setSize(int n);
  int32_t PixelWidth() const;  // twips
  void setPixelWidth(int32_t twips);
  int Width() const { return m_width; }  // characters
  void setWidth(int n);
  int Ftyp() const { return m_ftyp; }
  void setFtyp(int v);
  int Dtyp() const { return m_dtyp.value_or(dtAlfanum); }
  void setDtyp(int v);
  int Acces() const;
  void setAcces(int a);
  bool EmptyEnable() const { return m_emptyEnable; }
  void setEmptyEnable(bool on);
  bool EmptyInput() const;
  void setEmptyInput(bool on);
  vb::Variant Ciselnik() const { return m_listArray; }
  QString Name() const { return m_name; }
  bool TrimColumn() const;
  void setTrimColumn(bool on);
  int ColumnIndex() const { return m_columnIndex; }
  bool Editable() const;
  void setEditable(bool on);
  bool Fixed() const;
  void setFixed(bool on);
  bool Visible() const { return m_visible; }
  void setVisible(bool on);
  vb::Variant ListArray() const { return m_listArray; }
  void setListArray(const vb::Variant& a);
  QString ListSQL() const { return m_listSql; }
  void setListSQL(const QString& sql);
  QString ListDsn();
  void setListDsn(const QString& dsn) { m_listDsn = dsn; }
  void ListAdd(const QString& item);
  void ListClear();
  bool IsList() const;
  bool ListCheck() const { return m_listCheck; }
  void setListCheck(bool on) { m_listCheck = on; }
  int ListValueCol() const { return m_listValueCol; }
  void setListValueCol(int c) { m_listValueCol = c; }
  QString ListHideCol() const { return m_listHideCol; }
  void setListHideCol(const QString& s) { m_listHideCol = s; }
  bool ListEnableNewItem() const { return m_listEnableNewItem; }
  void setListEnableNewItem(bool on) { m_listEnableNewItem = on; }
  // The current row's cell as a typed value (empty on the title row).
  vb::Variant Value() const;
  void setValue(const vb::Variant& v);
  bool SortAscending() const { return m_sortAscending; }
  void setSortAscending(bool on) { m_sortAscending = on; }
  const std::optional<db::Field>& DataField() const { return m_field; }
  vb::Variant TextToData(const QString& cVal) const;

  // ---- the grid's own members ------------------------------------------------------------
  void SetOwner(FlgEdit* grid) { m_owner = grid; }
  FlgEdit* owner() const { return m_owner; }
  void SetColumnIndex(int n);
  void SetName(const QString& name);
  void SetVirtual(bool on) { m_virtual = on; }
  void SetEditableRaw(bool on) { m_editable = on; }
  void BindField(const db::Field& field);
  void UnbindField() { m_field.reset(); }
  vb::Variant FormatCellText(const vb::Variant& v) const;
  QIcon LoadCellPicture(QString& text) const;
  static int VarTypeToDtyp(const vb::Variant& v);
  int PictureAlignment() const { return m_pictureAlignment; }
  void RecalcWidth();
  // Yes and No texts of a yes/no column.
  QString yesText() const { return m_yes; }
  QString noText() const { return m_no; }

 private:
  friend class FlgEdit;
  FlexGrid* grid() const;
  void applySize();
  bool dtypAccepts(int dtyp, int ftyp) const;
  QString formatNumber(double n) const;
  // The date of a typed text; a text that gives no whole date is refused.
  vb::Variant typedDate(const QString& text) const;

  FlgEdit* m_owner = nullptr;
  QString m_name;
  std::optional<QString> m_title;
  int m_ftyp = etAlfanum;
  std::optional<int> m_dtyp;
  int m_acces = itRW;
  bool m_editable = true;
  bool m_visible = true;
  bool m_virtual = false;
  bool m_nullable = false;
  bool m_emptyEnable = true;
  std::optional<bool> m_emptyInput;
  bool m_dispEmpty = true;
  QString m_formatStr;
  QString m_format;  // the pattern in force (not etBool)
  QString m_yes, m_no;
  QString m_predefStr;
  vb::Variant m_predef;
  int m_size = 0;
  int m_maxSize = 0;
  int m_width = 0;
  std::optional<bool> m_trimColumn;
  int m_columnIndex = 0;
  int m_alignment = caDefault;
  int m_pictureAlignment = 0;
  std::optional<bool> m_pictureText;
  std::vector<QIcon> m_images;
  QStringList m_imageKeys;
  QIcon m_picture;
  QIcon m_defaultPicture;
  QString m_listSql;
  QString m_listDsn;
  vb::Variant m_listArray;
  bool m_listCheck = true;
  int m_listValueCol = 0;
  QString m_listHideCol;
  bool m_listEnableNewItem = false;
  bool m_sortAscending = true;
  std::optional<db::Field> m_field;
};

class FlgEColumns {
 public:
  explicit FlgEColumns(FlgEdit* grid);
  ~FlgEColumns();

  // A number (or a numeric text) is the 0-based position; any other text a name (case
  // ignored). No such column raises 9 (subscript out of range).
  FlgEColumn* Item(const vb::Variant& vIndexKey) const;
  FlgEColumn* Item(int position) const;
  FlgEColumn* Item(const QString& key) const;
  FlgEColumn* operator[](int position) const { return Item(position); }
  FlgEColumn* operator()(const QString& key) const { return Item(key); }
  long Count() const { return static_cast<long>(m_cols.size()); }
  void setCount(long n);
  void Remove(const vb::Variant& vIndexKey);

  // The grid's own members.
  void SetGrid(FlexGrid* grid) { m_flg = grid; }
  FlexGrid* grid() const { return m_flg; }
  // A new last column; a name the collection already holds raises 457.
  FlgEColumn* CreateColumn(const QString& name = QString());
  int indexOf(const QString& name) const;  // -1 when there is none

 private:
  FlgEdit* m_grid;
  FlexGrid* m_flg = nullptr;
  std::vector<std::unique_ptr<FlgEColumn>> m_cols;
  // The grid's stored column settings, read once when its first column is made.
  std::shared_ptr<StoredColumnSettings> m_stored;
};

}  // namespace tamb
