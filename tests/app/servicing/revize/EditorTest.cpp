// The report editor: who may open which report in which mode, what the window shows in each
// mode, the defaults of a new report, the buttons and the closing question, the lock
// released under the number it was taken with, and a re-activation after a save.

#include "tests/app/servicing/revize/RevizeFixture.h"

#include "app/servicing/revize/frmRevize.h"
#include "controls/inputbox/FTextBox.h"
#include "tests/support/BoxList.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QtTest/QTest>

using namespace insptest;
using namespace izorv::inspections;

namespace {

class EditorTest : public InspectionTest {
 protected:
  // An editor of a new report of device 7, or of the stored report id.
  std::unique_ptr<frmRevize> editor(std::optional<long> id = std::nullopt) {
    auto w = std::make_unique<frmRevize>();
    if (id) {
      w->rsRev = rowOf(*id);
    } else {
      w->lNovyZaznam = true;
      w->IdZ = 7;
    }
    return w;
  }
  // Prepares and shows it (its loading runs).
  std::unique_ptr<frmRevize> opened(std::optional<long> id = std::nullopt, bool readOnly = false) {
    auto w = editor(id);
    EXPECT_TRUE(w->Prepare(readOnly));
    w->show();
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    return w;
  }
  static QString value(frmRevize& w, const char* box) { return w.box(QString::fromLatin1(box))->Value(); }
};

TEST_F(EditorTest, OpeningRules) {
  report(1, QString(), QStringLiteral("petr"));  // checked out to petr
  report(2, QString(), QString(), "NULL");
  report(3);                                // checked out to nobody ('')
  report(0, QString(), QString(), "NULL");  // not issued yet
  sql("UPDATE Revize SET Zamek='anna' WHERE Id=2");
  const struct {
    const char* name;
    bool remote;
    long id;
    bool readOnly;
    bool opens;
    const char* message;
  } cases[] = {
      {"central, checked out, view", false, 1, true, false, "Záznam má uzamčen uživatel petr. Nelze aktualizovat."},
      {"central, checked out, edit", false, 1, false, false, "Záznam má uzamčen uživatel petr. Nelze aktualizovat."},
      {"central, free", false, 3, false, true, nullptr},
      {"remote, not checked out", true, 3, false, false, "Záznam musí být uzamčen."},
      {"remote, not checked out, view", true, 3, true, true, nullptr},
      {"remote, checked out to the user", true, 2, false, true, nullptr},
      {"remote, unissued", true, 0, false, true, nullptr},
  };
  std::vector<std::unique_ptr<frmRevize>> kept;  // their locks last as long as they do
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    lInternet = c.remote;
    ui::MsgBoxScript boxes{ui::vbOK};
    auto& w = kept.emplace_back(editor(c.id));
    EXPECT_EQ(w->Prepare(c.readOnly), c.opens);
    if (c.message) {
      ASSERT_EQ(boxes.boxes().size(), 1);
      EXPECT_EQ(boxes.boxes()[0].prompt, u(c.message));
      EXPECT_EQ(boxes.boxes()[0].title, "iZorv");
    } else {
      EXPECT_TRUE(boxes.boxes().isEmpty());
    }
    if (c.opens) {
      EXPECT_EQ(w->ReadOnly(), c.readOnly);
    }
  }
  // An edit takes the record lock, a view takes none.
  EXPECT_EQ(rows("SELECT Id FROM S_Lock ORDER BY Id"), QStringList({"0", "2", "3"}));
}

TEST_F(EditorTest, ANewReportIsRefusedWhileOneIsUnissuedOrWithoutTheFullRight) {
  report(0);
  {
    ui::MsgBoxScript boxes{ui::vbOK};
    EXPECT_FALSE(editor()->Prepare(false));
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.boxes()[0].prompt, u("Poslední revizní zpráva nebyla dosud vystavena. Nelze navést novou."));
    EXPECT_EQ(sound.events(), QList<SoundRecorder::Event>({SoundRecorder::toneEvent(400, 150)}));
  }
  sql("DELETE FROM Revize");
  level("Revize", 1);
  ui::MsgBoxScript boxes{ui::vbOK};
  EXPECT_FALSE(editor()->Prepare(false));
  ASSERT_EQ(boxes.boxes().size(), 1);
  EXPECT_EQ(boxes.boxes()[0].prompt, u("K funkci nemáte přiděleno přístupové právo."));
  EXPECT_EQ(boxes.boxes()[0].title, u("Řízení přístupu"));
}

TEST_F(EditorTest, ANewReportShowsTheDeviceTheClassLimitsAndTheDefaults) {
  vb::Clock::setFixed(QDateTime(QDate(2024, 2, 29), QTime(10, 30)));
  auto w = opened();
  EXPECT_EQ(w->windowTitle(), u("Navedení nové revizní zprávy"));
  EXPECT_EQ(value(*w, "ftbID"), "");
  EXPECT_EQ(value(*w, "ftbDRevize"), "29.02.2024");
  EXPECT_EQ(value(*w, "ftbDPRevize"), "28.02.2025");
  EXPECT_EQ(value(*w, "ftbNio"), ">20");
  EXPECT_EQ(value(*w, "ftbKontrola"), u("Bez závad"));
  for (const char* b : {"ftbProvoz", "ftbRevizak", "ftbVypracoval", "ftbPristroj", "ftbSestra", "ftbNoov"})
    EXPECT_EQ(value(*w, b), "") << b;
  // The device block, the code as stored for the department.
  EXPECT_EQ(value(*w, "ftbNazev"), u("Defibrilátor"));
  EXPECT_EQ(value(*w, "ftbTrida"), u("II - Dvojitá izolace"));
  EXPECT_EQ(value(*w, "ftbVyrobce"), u("Přístroje Čechy a.s."));
  EXPECT_EQ(value(*w, "ftbUmisteni"), "CH");
  EXPECT_EQ(w->txtAdresa()->toPlainText(), u("Servis Žďár s.r.o.\nNádražní 5\nŽďár nad Sázavou\n591 01"));
  // Each limit box shows its own column of the class row.
  const char* limits[][2] = {{"ftbMoov", "0,2"}, {"ftbMpopa", "0,3"}, {"ftbMio", ">7"},
                             {"ftbMdz", "0,05"}, {"ftbMpsc", "0,5"},  {"ftbMplc", "0,1"}};
  for (const auto& l : limits) EXPECT_EQ(value(*w, l[0]), l[1]) << l[0];
  EXPECT_EQ(value(*w, "ftbJio"), u("( Mohmů )"));
  EXPECT_EQ(w->box("ftbNoov")->MaxLength(), 10);
  EXPECT_FALSE(w->FormChanged());

  // Ok with the defaults untouched stores nothing.
  w->cmdOk_Click();
  EXPECT_TRUE(rows("SELECT * FROM Revize").isEmpty());
  EXPECT_FALSE(w->isVisible());
}

TEST_F(EditorTest, ADeviceWithoutAClassRowShowsItsBareCodeAndEmptyLimits) {
  sql("UPDATE Zarizeni SET Trida='BF', Vyrobce=NULL, ServisOrg=99");
  auto w = opened();
  EXPECT_EQ(value(*w, "ftbTrida"), "BF");
  for (const char* b : {"ftbMoov", "ftbMpopa", "ftbMio", "ftbMdz", "ftbMpsc", "ftbMplc", "ftbVyrobce"})
    EXPECT_EQ(value(*w, b), "") << b;
  EXPECT_EQ(w->txtAdresa()->toPlainText(), "");
}

TEST_F(EditorTest, ModesOfAnExistingReport) {
  report(5);
  report(6, QStringLiteral("S"));
  {
    auto w = opened(5);
    EXPECT_EQ(w->windowTitle(), u("Aktualizace revizní zprávy č.5"));
    EXPECT_EQ(value(*w, "ftbID"), "5");
    // The stored technician stands although the list no longer has him; so do the two
    // values the technician's choice would fill.
    EXPECT_EQ(w->box("ftbRevizak")->FormValue(), u("Bývalý technik"));
    EXPECT_EQ(value(*w, "ftbVypracoval"), u("Jana Malá"));
    EXPECT_EQ(value(*w, "ftbProvoz"), "Je");
    EXPECT_EQ(value(*w, "ftbDPRevize"), "01.03.2025");
    EXPECT_EQ(w->txtZavada()->toPlainText(), u("Prasklý kryt"));
    EXPECT_FALSE(w->FormChanged());
    EXPECT_TRUE(w->findChild<QPushButton*>("cmdZapis")->isEnabled());
    EXPECT_EQ(w->LockedId(), 5);
  }
  auto v = opened(5, true);
  EXPECT_EQ(v->windowTitle(), u("Prohlížení revizní zprávy č.5"));
  EXPECT_EQ(v->box("ftbNoov")->DisplayMode(), tamb::dmVisible);
  EXPECT_TRUE(v->txtZavada()->isReadOnly());
  EXPECT_FALSE(v->findChild<QPushButton*>("cmdZapis")->isEnabled());
  EXPECT_FALSE(v->findChild<QPushButton*>("cmdOk")->isEnabled());
  EXPECT_TRUE(v->findChild<QPushButton*>("cmdTisk")->isEnabled());
  EXPECT_EQ(v->LockedId(), -1);

  // A cancelled report opened for editing is only shown, with "Storno" in red.
  auto s = opened(6, false);
  EXPECT_TRUE(s->ReadOnly());
  EXPECT_EQ(s->windowTitle(), u("Prohlížení revizní zprávy č.6"));
  EXPECT_EQ(value(*s, "ftbID"), "Storno");
  EXPECT_EQ(s->box("ftbID")->ForeColor(), 0xFFu);
  EXPECT_EQ(s->LockedId(), -1);
}

TEST_F(EditorTest, SavingANewReportThenChangingItTakesOneNumber) {
  setSeries(20);
  auto w = opened();
  w->box("ftbNoov")->setValue(QStringLiteral("0,15"));
  ASSERT_TRUE(w->FormChanged());
  ui::MsgBoxScript boxes;
  w->cmdZapis_Click();
  EXPECT_EQ(w->IdR, 21);
  EXPECT_EQ(value(*w, "ftbID"), "21");
  EXPECT_FALSE(w->lNovyZaznam);
  EXPECT_FALSE(w->FormChanged());
  // A change in the defect text alone makes Ok save.
  w->txtZavada()->setPlainText(u("Uvolněný konektor"));
  EXPECT_TRUE(w->FormChanged());
  w->cmdOk_Click();
  EXPECT_FALSE(w->isVisible());
  EXPECT_EQ(rows("SELECT Id, Oov, Zavada FROM Revize"), QStringList({u("21|0,15|Uvolněný konektor")}));
  EXPECT_EQ(rows("SELECT Hodnota FROM S_Id WHERE Kod='IdRevize'"), QStringList({"21"}));
  // Closing released the lock on the new number.
  EXPECT_TRUE(rows("SELECT * FROM S_Lock").isEmpty());
}

TEST_F(EditorTest, AMissingSeriesKeepsTheWindowOpenAndTheReportNew) {
  sql("DELETE FROM S_Id WHERE Kod='IdRevize'");
  auto w = opened();
  w->box("ftbNoov")->setValue(QStringLiteral("1"));
  ui::MsgBoxScript boxes{ui::vbOK};
  EXPECT_FALSE(w->Zapis());
  ASSERT_EQ(boxes.boxes().size(), 1);
  EXPECT_EQ(boxes.boxes()[0].prompt, u("Není definována číselná řada 'IdRevize'. Zápis nebude proveden. "));
  EXPECT_EQ(boxes.boxes()[0].title, u("Navedení nové revizní zprávy"));
  EXPECT_TRUE(w->lNovyZaznam);
  EXPECT_TRUE(w->FormChanged());
  EXPECT_TRUE(rows("SELECT * FROM Revize").isEmpty());
}

TEST_F(EditorTest, ClosingAsksOnlyWhenSomethingChanged) {
  report(5);
  auto w = opened(5);
  {
    ui::MsgBoxScript boxes;  // nothing changed: no question
    w->close();
    EXPECT_FALSE(w->isVisible());
  }
  w = opened(5);
  w->box("ftbSestra")->setValue(u("Eva Šťastná"));
  {
    ui::MsgBoxScript boxes{ui::vbCancel};
    w->cmdStorno_Click();
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.boxes()[0].prompt, u("Opravdu ukončit bez uložení provedených změn ?"));
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(rows("SELECT Id FROM S_Lock"), QStringList({"5"}));
  }
  ui::MsgBoxScript boxes{ui::vbOK};
  w->close();
  EXPECT_FALSE(w->isVisible());
  EXPECT_TRUE(rows("SELECT * FROM S_Lock").isEmpty());
  EXPECT_EQ(rows("SELECT coalesce(Sestra,'') FROM Revize"), QStringList({""}));
}

TEST_F(EditorTest, TheLockIsReleasedUnderTheNumberItWasTakenWith) {
  lInternet = true;
  report(0, QString(), QString(), "NULL");
  auto w = opened(0);
  EXPECT_EQ(rows("SELECT Id FROM S_Lock"), QStringList({"0"}));
  // The server issues the number while the report is open, as printing does.
  sql("UPDATE Revize SET Id=55 WHERE Id=0");
  w->IdR = 55;
  w->close();
  EXPECT_TRUE(rows("SELECT * FROM S_Lock").isEmpty());
}

TEST_F(EditorTest, AReactivationAfterASaveShowsWhatWasSaved) {
  report(5);
  auto w = opened(5);
  w->box("ftbNoov")->setValue(QStringLiteral("0,09"));
  ui::MsgBoxScript boxes;
  ASSERT_TRUE(w->Zapis());
  // A window opened from the editor closes and the editor becomes active again.
  w->Form_Activate();
  EXPECT_EQ(value(*w, "ftbNoov"), "0,09");
  ASSERT_TRUE(w->Zapis());
  // The technician who is no longer in the list stays stored.
  EXPECT_EQ(rows("SELECT Oov, Revizak, Provoz FROM Revize WHERE Id=5"), QStringList({u("0,09|Bývalý technik|1")}));
}

TEST_F(EditorTest, FieldBehaviours) {
  auto w = opened();
  // A technician's choice fills who drew up the protocol and the instrument.
  tamb::FTextBox* t = w->box("ftbRevizak");
  t->setValue(u("Alena Bílá"));
  EXPECT_EQ(value(*w, "ftbVypracoval"), "Karel Dub");
  EXPECT_EQ(value(*w, "ftbPristroj"), "Fluke ESA 615");
  // An emptied next-inspection date is refilled from the inspection date on leaving.
  w->box("ftbDRevize")->setValue(QStringLiteral("15.06.2024"));
  w->box("ftbDPRevize")->Clear();
  bool cancel = false;
  emit w->box("ftbDPRevize")->ValidateEx(&cancel);
  EXPECT_EQ(value(*w, "ftbDPRevize"), "15.06.2025");
  EXPECT_FALSE(cancel);
  // The defect text takes at most 255 characters.
  w->txtZavada()->setPlainText(QString(300, QLatin1Char('x')));
  EXPECT_EQ(w->txtZavada()->toPlainText().size(), 255);
}

// The technicians are offered in Czech order of their names, as the reports sort: Č after
// C, Ch after H, Š after S, capitals and small letters together.
TEST_F(EditorTest, TheTechniciansAreListedInCzechOrder) {
  sql("INSERT INTO C_Technici(Technik,RevTechnik) VALUES('A','Šárka Nová'),('B','Zdeněk Malý'),"
      "('C','Čeněk Horák'),('D','Hana Kovářová'),('E','Chrudoš Brabec'),('F','cyril Adam')");
  auto w = opened();
  QApplication::setActiveWindow(w.get());
  QTest::mouseClick(w->box("ftbRevizak")->txtInput(), Qt::LeftButton);
  testenv::settle();
  ASSERT_EQ(QApplication::focusWidget(), w->box("ftbRevizak")->txtInput());
  EXPECT_EQ(testenv::listShown(QStringLiteral("revize-technicians")).join(QStringLiteral(", ")).toStdString(),
            u("Alena Bílá, cyril Adam, Čeněk Horák, Hana Kovářová, Chrudoš Brabec, Petr Říha, Šárka Nová, "
              "Zdeněk Malý")
                .toStdString());
}

TEST_F(EditorTest, AReportLoadedOnlyInPartIsOnlyShown) {
  // The service organisation's lookup fails before the report's own values are shown.
  report(5);
  sql("DROP TABLE C_SOrgan");
  ui::MsgBoxScript boxes{ui::vbOK};
  auto w = opened(5);
  ASSERT_EQ(boxes.boxes().size(), 1);
  EXPECT_TRUE(
      boxes.boxes()[0].prompt.startsWith(u("Revizní zprávu se nepodařilo celou načíst, lze ji jen prohlížet.\r\n")));
  EXPECT_EQ(w->windowTitle(), u("Prohlížení revizní zprávy č.5"));
  EXPECT_FALSE(w->findChild<QPushButton*>("cmdOk")->isEnabled());
  EXPECT_FALSE(w->findChild<QPushButton*>("cmdZapis")->isEnabled());
  w->close();
  EXPECT_EQ(rows("SELECT Revizak, Oov, Zavada FROM Revize"), QStringList({u("Bývalý technik|0,12|Prasklý kryt")}));
  EXPECT_TRUE(rows("SELECT * FROM S_Lock").isEmpty());
}

TEST_F(EditorTest, ASaveFailureTellsItsCauseAndKeepsTheChanges) {
  report(5);
  auto w = opened(5);
  w->box("ftbSestra")->setValue(u("Eva Šťastná"));
  sql("CREATE TRIGGER refuse BEFORE UPDATE ON Revize BEGIN SELECT RAISE(ABORT, 'zápis odmítnut'); END");
  ui::MsgBoxScript boxes{ui::vbOK};
  w->cmdOk_Click();
  ASSERT_EQ(boxes.boxes().size(), 1);
  EXPECT_TRUE(boxes.boxes()[0].prompt.startsWith(u("Při ukládání změn došlo k chybě.\r\n")));
  EXPECT_TRUE(boxes.boxes()[0].prompt.contains(u("zápis odmítnut")));
  EXPECT_TRUE(w->isVisible());
  EXPECT_TRUE(w->FormChanged());
  EXPECT_EQ(rows("SELECT coalesce(Sestra,'') FROM Revize"), QStringList({""}));
}

}  // namespace

namespace {

// What of a tab page the user cannot see whole: a control outside the page, squeezed below
// its own height, a caption cut, or two controls one over the other.
QStringList hiddenOnPage(QWidget& page) {
  QStringList out;
  QList<QWidget*> controls;
  for (QWidget* w : page.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
    if (w->isVisible()) controls << w;
  for (QWidget* w : controls) {
    const QString name =
        w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
    const QString label = qobject_cast<QLabel*>(w) ? qobject_cast<QLabel*>(w)->text() : name;
    if (!page.rect().contains(w->geometry())) out << label + QStringLiteral(" outside");
    if (w->height() < w->minimumSizeHint().height()) out << label + QStringLiteral(" squeezed");
    if (auto* l = qobject_cast<QLabel*>(w); l && l->width() < l->fontMetrics().horizontalAdvance(l->text()))
      out << label + QStringLiteral(" cut");
    for (QWidget* other : controls)
      if (other != w && other->geometry().intersects(w->geometry()) && w < other)
        out << label + QStringLiteral(" overlaps");
  }
  return out;
}

}  // namespace

// The user clicks the tab "Závady": its defect text, the removal term and the last row (who
// removed it and when) are all there, whole and inside the tab's frame, at the window's size
// and at its smallest, also with a larger font.
TEST_F(EditorTest, TheDefectsTabShowsEveryControlWhole) {
  report(5);
  for (const int points : {0, 12}) {
    SCOPED_TRACE(points);
    const QFont before = QApplication::font();
    if (points) {
      QFont bigger = before;
      bigger.setPointSize(points);
      QApplication::setFont(bigger);
    }
    {
      auto w = opened(5);
      QTabBar* bar = w->tabs()->tabBar();
      QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(2).center());
      QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
      ASSERT_EQ(w->tabs()->currentIndex(), 2);
      QWidget* page = w->tabs()->currentWidget();
      EXPECT_EQ(hiddenOnPage(*page), QStringList());
      for (const char* b : {"ftbOdstranil", "ftbDOdstraneni"})
        EXPECT_TRUE(page->rect().contains(w->box(QString::fromLatin1(b))->geometry())) << b;
      w->resize(w->minimumSizeHint());
      QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
      EXPECT_EQ(hiddenOnPage(*page), QStringList()) << "at the smallest size";
      ui::MsgBoxScript none;
      w->close();
    }
    QApplication::setFont(before);
  }
}
