#pragma once
// A data file with a logged-in user "anna" (every right at its highest level unless a test
// stores another), scripted message boxes and recorded sounds.

#include <gtest/gtest.h>

#include "app/codelists/CodeListEditor.h"
#include "app/core/Globals.h"
#include "app/core/Locks.h"
#include "app/shell/Neighbours.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbGateway.h"
#include "platform/db/Recordset.h"
#include "platform/sound/Sound.h"
#include "platform/vbrt/Format.h"
#include "tests/app/core/DataFileFixture.h"
#include "tests/support/QtPrinters.h"

#include <QStringList>

namespace cltest {

using namespace izorv::codelists;

inline QString u(const char* s) { return QString::fromUtf8(s); }

// The grid as the editor sees it: the rows of the recordset in its order, the key of
// ZemePuv shown with three digits.
struct FakeGrid : CodeListGrid {
  std::shared_ptr<db::Recordset> rs;
  long row = 1;
  QList<int> errors;
  bool marked = false;
  int deleted = 0;
  bool saved = true;
  QString threeDigitField;

  long Rows() const override { return rs->RecordCount(); }
  long Row() const override { return row; }
  QString TextMatrix(long r, const QString& column) const override {
    auto c = rs->Clone();
    c->MoveFirst();
    for (long i = 1; i < r; ++i) c->MoveNext();
    const vb::Variant v = c->field(column).Value();
    if (v.isNull()) return QString();
    if (column == threeDigitField) return vb::Format(v, QStringLiteral("#000"));
    return v.toString();
  }
  void SetError(int e) override { errors << e; }
  void MarkRow(bool m) override { marked = m; }
  bool DeleteRow() override {
    rs->Delete();
    ++deleted;
    return true;
  }
  bool Saved() const override { return saved; }
  void SetSaved(bool s) override { saved = s; }
  // Makes a row (from 1) the current one.
  void go(long r) {
    row = r;
    rs->MoveFirst();
    for (long i = 1; i < r; ++i) rs->MoveNext();
  }
  // A new row at the end, as the grid appends it.
  void add() {
    rs->AddNew();
    row = rs->RecordCount();
  }
};

class CodeListTest : public testdata::DataFileCopy {
 protected:
  void SetUp() override {
    DataFileCopy::SetUp();
    db::DbGateway::Connections().setBusyTimeout(500);
    db::DbGateway::Connections().Add(m_path);
    lInternet = false;
    oPristupy = std::make_unique<izorv::Pristupy>();
    oPristupy->setLogin(QStringLiteral("anna"));
  }
  void TearDown() override {
    editors.clear();
    oPristupy.reset();
    Neighbours::clear();
    db::DbGateway::Connections().clear();
    DataFileCopy::TearDown();
  }

  void sql(const QString& text) { ASSERT_EQ(exec(text), SQLITE_OK) << text.toStdString(); }
  void sql(const QStringList& texts) {
    for (const QString& t : texts) sql(t);
  }

  // An editor of the list on a fresh recordset, with its fake grid.
  CodeListEditor& editor(ListId id, long owner = 0) {
    auto g = std::make_unique<FakeGrid>();
    auto e = std::make_unique<CodeListEditor>(spec(id), *g);
    e->setOwnerId(owner);
    g->rs = e->open();
    if (id == ListId::ZemePuv) g->threeDigitField = QStringLiteral("Kod");
    if (id == ListId::Org || id == ListId::SOrg) e->setOrganisation(&organisation(id));
    grids.push_back(std::move(g));
    editors.push_back(std::move(e));
    return *editors.back();
  }
  FakeGrid& grid() { return *grids.back(); }

  // This workstation's own session lives.
  void liveAsAnna() {
    auto main = db::DbGateway::MainConnection();
    main->Execute(QStringLiteral("CREATE TABLE ") + izorv::SessionTableSql("anna") +
                  QStringLiteral(" ( Lock char(1) )"));
    main->holdTable(izorv::SessionTableName("anna"));
  }
  // Another workstation: its own connection and login; living while it holds its session table.
  std::shared_ptr<db::DbConnection> session(const QString& login, bool living) {
    auto conn = db::DbConnection::open(m_path, 500);
    conn->Execute(QStringLiteral("CREATE TABLE ") + izorv::SessionTableSql(login) +
                  QStringLiteral(" ( Lock char(1) )"));
    conn->Execute(QStringLiteral("INSERT INTO S_Prihlaseni(Uzivatel) VALUES(?)"), {vb::Variant(login)});
    if (living) conn->holdTable(izorv::SessionTableName(login));
    return conn;
  }

  SoundRecorder sound;
  std::vector<std::unique_ptr<FakeGrid>> grids;
  std::vector<std::unique_ptr<CodeListEditor>> editors;
};

}  // namespace cltest
