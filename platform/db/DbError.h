#pragma once
// Error numbers of the database gateway and the connection's error list.
//
// Numbers are the provider's HRESULTs as the runtime sees them: a signed 32-bit Long
// (&H80040E14 is -2147217900). Compare with these constants, never with a literal.
//
//   number        constant          when
//   &H80040E14    errDbCommand      unique or primary-key violation; DROP TABLE of a
//                                   table that a session holds open (session liveness)
//   &H80040E37    errDbNoTable      the statement names a table that does not exist
//   &H80040E2F    errDbIntegrity    CHECK (text wider than its column), NOT NULL or
//                                   foreign-key violation
//   &H80004005    errDbInUse        the data file is locked by another connection
//                                   (busy/locked after the busy timeout)
//   &H80040E21    errDbFailed       any other failure (syntax, I/O, not a database, a
//                                   statement that is not exactly one statement, ...)
//   &H8004D00E    errDbNoTransaction CommitTrans without an open transaction, or after
//                                   the transaction was rolled back

#include <QList>
#include <QString>
#include <cstdint>

namespace db {

constexpr long hresult(uint32_t v) { return static_cast<int32_t>(v); }

constexpr long errDbCommand = hresult(0x80040E14u);
constexpr long errDbNoTable = hresult(0x80040E37u);
constexpr long errDbIntegrity = hresult(0x80040E2Fu);
constexpr long errDbInUse = hresult(0x80004005u);
constexpr long errDbFailed = hresult(0x80040E21u);
constexpr long errDbNoTransaction = hresult(0x8004D00Eu);

// One entry of a connection's Errors list (ADO's Error object).
struct DbErrorInfo {
  long number = 0;
  QString description;
  QString source;
};

using DbErrors = QList<DbErrorInfo>;

// The source named in the gateway's errors.
inline QString dbErrorSource() { return QStringLiteral("iZorv.DbGateway"); }

}  // namespace db
