/*
 * Builds and throws the runtime's errors: an error number picks a standard English description
 * unless the caller gives one, and each RuntimeError carries number, source and description, with
 * the same three joined once into the text what() returns.
 */
#include "platform/vbrt/RuntimeError.h"

namespace vb {

// Numbers outside the eight named ones fall to the generic application-defined text.
static QString standardDescription(long number) {
  switch (number) {
    case errInvalidProcedureCall:
      return QStringLiteral("Invalid procedure call or argument");
    case errOverflow:
      return QStringLiteral("Overflow");
    case errOutOfMemory:
      return QStringLiteral("Out of memory");
    case errSubscriptOutOfRange:
      return QStringLiteral("Subscript out of range");
    case errDivisionByZero:
      return QStringLiteral("Division by zero");
    case errTypeMismatch:
      return QStringLiteral("Type mismatch");
    case errInvalidUseOfNull:
      return QStringLiteral("Invalid use of Null");
    case errObjectRequired:
      return QStringLiteral("Object required");
    default:
      return QStringLiteral("Application-defined or object-defined error");
  }
}

RuntimeError::RuntimeError(long number, QString source, QString description)
    : m_number(number), m_source(std::move(source)), m_description(std::move(description)) {
  // Built once here as a std::string member, so the pointer what() returns stays valid as long as
  // the exception lives; for example 11, "Calc", "Division by zero" gives "11 (Calc): Division by
  // zero".
  m_what = QStringLiteral("%1 (%2): %3").arg(m_number).arg(m_source, m_description).toStdString();
}

QString describe(const std::exception& e) {
  if (const auto* re = dynamic_cast<const RuntimeError*>(&e))
    return QStringLiteral("%1 (%2): %3").arg(re->number()).arg(re->source(), re->description());
  return QString::fromLocal8Bit(e.what());
}

RuntimeError RuntimeError::standard(long number, const QString& source) {
  return RuntimeError(number, source, standardDescription(number));
}

void raise(long number, const QString& source, const QString& description) {
  throw RuntimeError(number, source, description.isEmpty() ? standardDescription(number) : description);
}

}  // namespace vb
