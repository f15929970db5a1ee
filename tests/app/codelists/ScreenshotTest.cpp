// Pictures of a few lists with data, for looking at them as a user does. Run on a display:
//   IZORV_SHOTS=<folder> test_izcodelists --gtest_also_run_disabled_tests --gtest_filter='*Screenshots*'
#include "tests/app/codelists/CodeListFixture.h"

#include "app/codelists/frmCisOrganizace.h"
#include "app/codelists/frmCodeList.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QTimer>

using namespace cltest;

namespace {

class Screenshots : public CodeListTest {};

TEST_F(Screenshots, DISABLED_OfSeveralLists) {
  // The pictures go to the folder named by IZORV_SHOTS, or to the system's temporary folder when
  // the variable is unset.
  const QString dir = qEnvironmentVariable("IZORV_SHOTS", QDir::tempPath());
  sql(QStringList{
      "INSERT INTO C_Trida VALUES('I','Třída I - základní izolace','0,3','0,2','2','0,5','0,1','0,5')",
      "INSERT INTO C_Trida VALUES('II','Třída II - dvojitá izolace',NULL,NULL,'7','0,5','0,1','0,5')",
      "INSERT INTO C_Trida VALUES('BF','Příložná část typu BF','0,3','0,2','>20','0,5','0,1','0,1')",
      "INSERT INTO C_Organ(ID,Nazev,Adr1,Adr2,Adr3) VALUES(1,'Zdravotnická technika Morava s.r.o.','Šumperská "
      "12','Olomouc','779 00')",
      "INSERT INTO C_Organ(ID,Nazev) VALUES(2,'Přístroje Čechy a.s.')",
      "INSERT INTO C_Kontakty(ID,ID_Organ,Jmeno,Kontakt) VALUES(1,1,'Ing. Jiří Dvořák','585 123 456')",
      "INSERT INTO C_Kontakty(ID,ID_Organ,Jmeno,Kontakt) VALUES(2,1,'Věra Nováková','vera.novakova@ztm.cz')",
      "INSERT INTO C_Zarizeni VALUES(1,'Defibrilátor','Lifepak 20','DEF','0012',230,150,'I')",
      "INSERT INTO C_Zarizeni VALUES(2,'Infuzní pumpa','Volumat Agilia','INF','0031',230,25,'II')"});
  // Each pair is a list to open and the object name that goes into its picture's file name.
  const std::pair<ListId, const char*> lists[] = {{ListId::Trida, "frmCisTrida"},
                                                  {ListId::Org, "frmCisOrg"},
                                                  {ListId::Zarizeni, "frmCisZarizeni"},
                                                  {ListId::Servisy, "frmCisServisy"}};
  for (const auto& [id, name] : lists) {
    // Only the organisation list gets its own window class; each other list here opens as a plain
    // frmCodeList.
    auto w =
        id == ListId::Org ? std::unique_ptr<frmCodeList>(new frmCisOrganizace(id)) : std::make_unique<frmCodeList>(id);
    // The shot is queued before Run, which blocks in the window's own loop; the timer fires 300 ms
    // later inside that loop, takes the picture and clicks Storno so that Run returns. Capturing w
    // by reference is sound because w lives until the end of this loop pass.
    QTimer::singleShot(300, [&w, name = QString::fromLatin1(name), dir] {
      // The organisation window's timer step is called at once, so its detail boxes already show
      // the current row in the picture.
      if (auto* org = dynamic_cast<frmCisOrganizace*>(w.get())) org->tmr_Timer();
      // Pending layout and paint events run, with user input left out, so that the grab shows the
      // filled window.
      QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
      w->grab().save(dir + QStringLiteral("/codelists-") + name + QStringLiteral(".png"));
      w->cmdStorno()->click();
    });
    ASSERT_TRUE(w->Run());
  }
  frmCisKontakty contacts(ListId::Kont);
  // Giving the contacts window organisation 1's record before Run makes it list that
  // organisation's two contacts.
  contacts.rsOrg = db::DbGateway::MainConnection()->OpenRecordset("SELECT * FROM C_Organ WHERE ID = 1");
  QTimer::singleShot(300, [&contacts, dir] {
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    contacts.grab().save(dir + QStringLiteral("/codelists-frmCisKont.png"));
    contacts.cmdStorno()->click();
  });
  ASSERT_TRUE(contacts.Run());
}

}  // namespace
