#pragma once
// A condition handed from one window to another: SQL text with ? placeholders and the values
// bound to them, in order. A value never stands inside the text.

#include <QList>
#include <QString>

#include "platform/vbrt/Variant.h"

struct SqlCondition {
  QString sql;
  QList<vb::Variant> values;
  bool isEmpty() const { return sql.isEmpty(); }
  // Appends another condition's text and values.
  SqlCondition& operator+=(const SqlCondition& other) {
    sql += other.sql;
    values += other.values;
    return *this;
  }
};
