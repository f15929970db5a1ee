/*
 * Passes every read and write to its recordset with its column number. Values therefore follow the
 * recordset's current record and edit state at the moment of the call. Value, OriginalValue and
 * UnderlyingValue differ only in the ValueSource they pass. Properties answers four named
 * properties from the column's FieldInfo.
 */
#include "platform/db/Field.h"

#include "platform/db/Recordset.h"
#include "platform/vbrt/RuntimeError.h"

namespace db {

const FieldInfo& Field::info() const { return m_rs->fieldInfo(m_index); }

vb::Variant Field::Value() const { return m_rs->fieldValue(m_index, Recordset::ValueSource::Current); }

void Field::setValue(const vb::Variant& value) const { m_rs->setFieldValue(m_index, value); }

vb::Variant Field::OriginalValue() const { return m_rs->fieldValue(m_index, Recordset::ValueSource::Original); }

vb::Variant Field::UnderlyingValue() const { return m_rs->fieldValue(m_index, Recordset::ValueSource::Underlying); }

vb::Variant Field::Properties(const QString& name) const {
  const FieldInfo& f = info();
  if (name.compare(QLatin1String("KEYCOLUMN"), Qt::CaseInsensitive) == 0) return vb::Variant(f.keyColumn);
  if (name.compare(QLatin1String("ISAUTOINCREMENT"), Qt::CaseInsensitive) == 0) return vb::Variant(f.autoNumber);
  if (name.compare(QLatin1String("BASETABLENAME"), Qt::CaseInsensitive) == 0)
    return f.baseTable.isEmpty() ? vb::Variant() : vb::Variant(f.baseTable);
  if (name.compare(QLatin1String("BASECOLUMNNAME"), Qt::CaseInsensitive) == 0)
    return f.baseColumn.isEmpty() ? vb::Variant() : vb::Variant(f.baseColumn);
  // Any other name raises item not found and puts the name in the message.
  vb::raise(errItemNotFound, QStringLiteral("iZorv.Recordset"),
            QStringLiteral("Vlastnost '%1' položky neexistuje.").arg(name));
}

}  // namespace db
