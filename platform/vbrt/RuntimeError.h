#pragma once
// A run-time error as the runtime raises it: number, source, description.

#include <QString>
#include <exception>
#include <string>

namespace vb {

// The runtime's own error numbers that callers test.
enum RuntimeErrorNumber : long {
  errInvalidProcedureCall = 5,
  errOverflow = 6,
  errOutOfMemory = 7,
  errSubscriptOutOfRange = 9,
  errDivisionByZero = 11,
  errTypeMismatch = 13,
  errInvalidUseOfNull = 94,
  errObjectRequired = 424,
};

class RuntimeError : public std::exception {
 public:
  RuntimeError(long number, QString source, QString description);
  // The runtime's own error with its standard English description.
  static RuntimeError standard(long number, const QString& source = QString());

  long number() const { return m_number; }
  const QString& source() const { return m_source; }
  const QString& description() const { return m_description; }
  const char* what() const noexcept override { return m_what.c_str(); }

 private:
  long m_number;
  QString m_source;
  QString m_description;
  std::string m_what;
};

// A caught exception in one line for the log: "number (source): description" for a
// run-time error, what() for anything else.
QString describe(const std::exception& e);

[[noreturn]] void raise(long number, const QString& source = QString(), const QString& description = QString());

}  // namespace vb
