// The data location dialog over the real session: the user's session leaves the former data
// file and starts on the new one, or stays on the former one when the new one refuses the user.
#include <gtest/gtest.h>

#include <QDir>

#include "app/core/Locks.h"
#include "app/core/frmDataPath.h"
#include "app/shell/DataPathHost.h"
#include "app/shell/Shutdown.h"
#include "controls/inputbox/FTextBox.h"
#include "platform/ui/MsgBox.h"
#include "tests/app/shell/ShellSessionFixture.h"
#include "tests/support/QtPrinters.h"

namespace {

class DataPathHost : public shelltest::ShellSession {
 protected:
  void SetUp() override {
    ShellSession::SetUp();
    if (HasFatalFailure()) return;
    next = makeDataFolder(QStringLiteral("next"));
    cDataPath = m_dir.path();
    db::DbGateway::Connections().Add(m_path);
    host = std::make_unique<izorv::shell::DataPathHost>(*w, programFolder);
    QString refusal;
    ASSERT_TRUE(host->logInToCurrentData(&refusal)) << refusal.toStdString();
  }
  void TearDown() override {
    izorv::shell::Logout();
    host.reset();
    ShellSession::TearDown();
  }

  // OK in the dialog with the intranet data file set to file.
  void switchTo(const QString& file) {
    izorv::frmDataPath d(*host, programFolder);
    d.findChild<tamb::FTextBox*>(QStringLiteral("ftbData"))->setValue(file);
    d.cmdOk_Click();
  }
  // The user's login rows in a data file, and whether a session holds its table there.
  QStringList loginRows(const QString& file) {
    auto conn = db::DbConnection::open(file);
    QStringList out;
    auto rs = conn->OpenRecordset(QStringLiteral("SELECT Uzivatel FROM S_Prihlaseni"));
    for (; !rs->isEOF(); rs->MoveNext()) out << rs->field(0).Value().toString();
    return out;
  }
  bool sessionAlive(const QString& file) {
    auto conn = db::DbConnection::open(file);
    return izorv::TestSessionAlive(*conn, login);
  }

  QString next;
  std::unique_ptr<izorv::shell::DataPathHost> host;
};

TEST_F(DataPathHost, TheSessionMovesToTheNewDataFile) {
  const QString nextFile = QDir(next).filePath(QStringLiteral("iZorv.mdb"));
  ASSERT_EQ(loginRows(m_path), QStringList{login});
  ASSERT_TRUE(sessionAlive(m_path));

  ui::MsgBoxScript boxes;
  switchTo(nextFile);

  EXPECT_TRUE(boxes.boxes().isEmpty());
  EXPECT_EQ(db::DbGateway::MainConnection()->filePath(), nextFile);
  EXPECT_TRUE(loginRows(m_path).isEmpty());
  EXPECT_FALSE(sessionAlive(m_path));
  EXPECT_EQ(loginRows(nextFile), QStringList{login});
  EXPECT_TRUE(sessionAlive(nextFile));
  EXPECT_EQ(cDataPath, next);
  EXPECT_EQ(w->StatusPanel(2), "Intranet");
  EXPECT_EQ(w->windowTitle(), "Zorv [ Všechny záznamy ]");
}

TEST_F(DataPathHost, AUserRefusedByTheNewFileStaysOnTheFormerOne) {
  const QString nextFile = QDir(next).filePath(QStringLiteral("iZorv.mdb"));
  {
    auto conn = db::DbConnection::open(nextFile);
    conn->Execute(QStringLiteral("INSERT INTO Uzivatele(Uzivatel,Jmeno,PocLog) VALUES ('spravce','',0)"));
    conn->Execute(QStringLiteral("INSERT INTO Pristupy(Klic,Uzivatel,Pristup) VALUES ('Admin','spravce',1)"));
  }
  ui::MsgBoxScript boxes{ui::vbOK};
  switchTo(nextFile);

  ASSERT_EQ(boxes.boxes().size(), 1);
  EXPECT_EQ(boxes.last().prompt,
            "Uživatel '" + login + "' nemá povolen přístup.\r\nBude proveden návrat k původnímu datovému souboru.");
  EXPECT_EQ(db::DbGateway::MainConnection()->filePath(), m_path);
  EXPECT_EQ(loginRows(m_path), QStringList{login});
  EXPECT_TRUE(sessionAlive(m_path));
  EXPECT_TRUE(loginRows(nextFile).isEmpty());
  EXPECT_EQ(cDataPath, m_dir.path());
}

}  // namespace
