// The printed report: printed from the editor and from the overview through the report
// window, its six tables filled (a blank row for a missing lookup), and the page itself
// read back from a PDF: one page, the texts with their diacritics, a few words where the
// layout puts them, and a long defect text still on one page.

#include "tests/app/servicing/revize/RevizeFixture.h"

#include "app/reports/frmReport.h"
#include "app/servicing/revize/crpRevize.h"
#include "app/servicing/revize/frmPrehledRevizi.h"
#include "app/servicing/revize/frmRevize.h"
#include "controls/grid/FlgEdit.h"
#include "controls/inputbox/FTextBox.h"
#include "platform/report/Document.h"
#include "platform/report/ReportPainter.h"
#include "platform/report/ReportViewer.h"
#include "tests/platform/report/PdfSupport.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTimer>

using namespace insptest;
using namespace izorv::inspections;
using reporttest::pdfPages;
using reporttest::pdfText;
using reporttest::pdfWords;

namespace {

class PrintTest : public InspectionTest {
 protected:
  void SetUp() override {
    InspectionTest::SetUp();
    if (!reporttest::havePoppler()) GTEST_SKIP() << "poppler's tools are missing";
  }

  // While the next report window is shown: writes its page(s) into a PDF and closes it.
  void captureWhenShown() {
    QTimer::singleShot(0, [this] {
      auto* w = qobject_cast<izorv::frmReport*>(QApplication::activeModalWidget());
      if (!w) return;
      ++shown;
      pdf = m_dir.filePath(QStringLiteral("revize-%1.pdf").arg(shown));
      EXPECT_TRUE(report::writePdfFile(w->CRViewer1()->document(), pdf));
      w->accept();
    });
  }
  // Prints report id with device 7 and returns the PDF's text.
  QString printed(long id) {
    captureWhenShown();
    EXPECT_TRUE(PrintReport(id, 7));
    return pdfText(pdf);
  }
  // The first word with that text.
  reporttest::PdfWord word(const QString& text) {
    for (const auto& w : pdfWords(pdf))
      if (w.text == text) return w;
    ADD_FAILURE() << "no word " << text.toStdString();
    return {};
  }

  int shown = 0;
  QString pdf;
};

// Where an item of the detail band stands on the page, in points: the left margin, and
// above the band the top margin and the page header.
QPointF onPage(int left, int top) { return QPointF((360 + left) / 20.0, (283 + 305 + top) / 20.0); }

TEST_F(PrintTest, ThePageHoldsTheReportWhereTheLayoutPutsIt) {
  report(57);
  sql(
      u("UPDATE Revize SET Popa='0,08', Dz='0,02', Psc='0,01', Plc='0,004', Sestra='Eva Šťastná', "
        "ZodpPracovnik='MUDr. Řehoř' WHERE Id=57"));
  const QString text = printed(57);
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(pdfPages(pdf), 1);
  for (const char* expected :
       {"Revizní zpráva", "DLE PROVEDENÉ REVIZE JE PŘÍSTROJ SCHOPEN BEZPEČNÉHO PROVOZU", "Chirurgie – lůžková část",
        "Dvojitá izolace", "Servis Žďár s.r.o.", "Eva Šťastná", "MUDr. Řehoř", "Přístroje Čechy a.s.",
        "Odpor ochranného vodiče", "Naměřené hodnoty", "01.03.2025", "Podpis, razítko:", "Prasklý kryt"})
    EXPECT_TRUE(text.contains(u(expected))) << expected;
  EXPECT_FALSE(text.contains(QStringLiteral("STORNO")));
  // Each measurement's row: its limit, then its value.
  const char* measured[][3] = {{"Odpor ochranného vodiče", "0,2", "0,12"},
                               {"Přechodový odpor PA", "0,3", "0,08"},
                               {"Izolační odpor", ">7", ">20"},
                               {"do země", "0,05", "0,02"},
                               {"přístupná část", "0,5", "0,01"},
                               {"příložná část", "0,1", "0,004"}};
  for (const auto& m : measured) {
    const QRegularExpression line(QRegularExpression::escape(u(m[0])) + QStringLiteral(".*\\s") +
                                      QRegularExpression::escape(QString::fromLatin1(m[1])) + QStringLiteral("\\s+") +
                                      QRegularExpression::escape(QString::fromLatin1(m[2])) + QStringLiteral("\\s*$"),
                                  QRegularExpression::MultilineOption);
    EXPECT_TRUE(line.match(text).hasMatch()) << m[0];
  }
  // The class code beside its name.
  EXPECT_TRUE(QRegularExpression(u("II\\s+Dvojitá izolace")).match(text).hasMatch());

  const struct {
    const char* word;
    int left, top;
  } placed[] = {{"ZPRÁVA", 5529, 969},   {"57", 7980, 969},       {"Měření", 399, 6851}, {"Mezní", 6213, 6851},
                {"Podpis,", 228, 14136}, {"Staniční", 228, 3488}, {"Eva", 2109, 3488}};
  for (const auto& p : placed) {
    const auto w = word(u(p.word));
    const QPointF at = onPage(p.left, p.top);
    EXPECT_NEAR(w.box.left(), at.x(), 2.0) << p.word;
    EXPECT_NEAR(w.box.top(), at.y(), 2.0) << p.word;
  }
}

TEST_F(PrintTest, TitleAndVerdictFollowTheReportRow) {
  report(6, QStringLiteral("S"));
  sql("UPDATE Revize SET Provoz=0 WHERE Id=6");
  const QString text = printed(6);
  EXPECT_TRUE(text.contains(u("Revizní zpráva - STORNO")));
  EXPECT_TRUE(text.contains(u("DLE PROVEDENÉ REVIZE NENÍ PŘÍSTROJ SCHOPEN BEZPEČNÉHO PROVOZU")));
  EXPECT_EQ(TitleText(QString()), u("Revizní zpráva"));
  EXPECT_EQ(TitleText(QStringLiteral("X")), u("Revizní zpráva"));
}

TEST_F(PrintTest, ALongDefectTextGrowsAndStaysOnOnePage) {
  report(7);
  QString defect;
  while (defect.size() < 255) defect += u("ŠŽWM ");
  defect.truncate(255);
  sql(QStringLiteral("UPDATE Revize SET Zavada='%1', Odstranil='Jan Novák' WHERE Id=7").arg(defect));
  printed(7);
  EXPECT_EQ(pdfPages(pdf), 1);
  // What lies below the defect moved down, and nothing of the page was lost.
  EXPECT_GT(word(u("odstranil:")).box.top(), onPage(228, 12312).y() + 5);
  EXPECT_EQ(word(QStringLiteral("razítko:")).page, 0);
}

TEST_F(PrintTest, MissingLookupsPrintEmptyPlacesAndKeysWithApostrophesAreSafe) {
  report(8);
  // A device without manufacturer, service organisation and department, its class code
  // holding an apostrophe.
  sql(QStringList{"INSERT INTO C_Trida(Trida,Nazev,IzolOdpor) VALUES('B''F','Typ BF s apostrofem','>2')",
                  "UPDATE Zarizeni SET Vyrobce=NULL, ServisOrg=NULL, Umisteni='X''', Trida='B''F'"});
  const QString text = printed(8);
  EXPECT_EQ(pdfPages(pdf), 1);
  EXPECT_TRUE(text.contains(u("Typ BF s apostrofem")));
  EXPECT_TRUE(text.contains(u("Defibrilátor")));
  EXPECT_FALSE(text.contains(u("Přístroje Čechy")));
  EXPECT_FALSE(text.contains(u("Chirurgie")));
  // The report's number 0 and an empty code-list table.
  sql(QStringList{"DELETE FROM C_SOddeleni", "UPDATE Revize SET Id=0 WHERE Id=8"});
  EXPECT_TRUE(printed(0).contains(QStringLiteral("REVIZI č.")));
}

TEST_F(PrintTest, TheEditorRefusesUnsavedChangesAndIssuesTheNumberInRemoteAccess) {
  report(5);
  frmRevize w;
  w.rsRev = rowOf(5);
  ASSERT_TRUE(w.Prepare(false));
  w.show();
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  w.box("ftbSestra")->setValue(QStringLiteral("Eva"));
  {
    ui::MsgBoxScript boxes{ui::vbOK};
    w.cmdTisk_Click();
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.boxes()[0].prompt, u("Údaje revizní zprávy byly změněny. Uložte změny a tisk opakujte."));
  }
  EXPECT_EQ(shown, 0);
  {
    ui::MsgBoxScript boxes;
    ASSERT_TRUE(w.Zapis());
    captureWhenShown();
    w.cmdTisk_Click();
  }
  EXPECT_EQ(shown, 1);
  EXPECT_TRUE(pdfText(pdf).contains(QStringLiteral("Eva")));
  w.close();

  // Remote access, the unissued report: Cancel prints nothing; Yes prints the issued number
  // and closes the editor.
  lInternet = true;
  sql("INSERT INTO Revize(Id,Id_Z,Zamek) VALUES(0,7,'')");
  server.issued = 31;
  frmRevize r;
  r.rsRev = rowOf(0);
  ASSERT_TRUE(r.Prepare(false));
  r.show();
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  {
    ui::MsgBoxScript boxes{ui::vbCancel};
    r.cmdTisk_Click();
    EXPECT_EQ(boxes.boxes()[0].title, u("Vystavení revizní zprávy"));
  }
  EXPECT_EQ(shown, 1);
  sql("UPDATE Revize SET Id=31 WHERE Id=0");  // what the server link does
  {
    ui::MsgBoxScript boxes{ui::vbYes};
    captureWhenShown();
    r.cmdTisk_Click();
  }
  EXPECT_EQ(server.log, QStringList({"VystavR"}));
  EXPECT_EQ(shown, 2);
  EXPECT_TRUE(QRegularExpression(u("REVIZI č.\\s+31")).match(pdfText(pdf)).hasMatch());
  EXPECT_FALSE(r.isVisible());
  EXPECT_TRUE(rows("SELECT * FROM S_Lock").isEmpty());
}

TEST_F(PrintTest, TheOverviewPrintsTheCurrentRowWithItsOwnDevice) {
  report(5);
  frmPrehledRevizi w;
  w.show();
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  captureWhenShown();
  w.mnuTisk_Click();
  EXPECT_EQ(shown, 1);
  EXPECT_TRUE(pdfText(pdf).contains(u("Defibrilátor")));
  // Remote access, the unissued report, No: printed with the number 0.
  lInternet = true;
  sql("INSERT INTO Revize(Id,Id_Z,Zamek) VALUES(0,7,'')");
  w.grid()->Requery();
  w.grid()->MoveRowCol(2, 1);
  ui::MsgBoxScript boxes{ui::vbNo};
  captureWhenShown();
  w.mnuTisk_Click();
  EXPECT_EQ(shown, 2);
  EXPECT_TRUE(server.log.isEmpty());
}

}  // namespace
