// The rich-text editor and the order texts window with its document dialog.

#include <QComboBox>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QTextBlock>
#include <QTextEdit>
#include <QToolBar>

#include <QCheckBox>
#include "app/core/Locks.h"
#include "app/core/SqlUtil.h"
#include "app/orders/RtfDocument.h"
#include "app/orders/frmDefObj.h"
#include "app/orders/frmRTFeditor.h"
#include "platform/shell/Desktop.h"
#include "platform/ui/Twips.h"
#include "tests/app/orders/OrdersFixture.h"
#include "tests/platform/report/PdfSupport.h"

namespace ordertest {
namespace {

using izorv::orders::frmDefObj;
using izorv::orders::frmRTFeditor;

// Every printer the editor asks for is a high-resolution A4 PDF printer writing to the test
// folder's tisk.pdf. The printing tests then read that file back.
class TextsTest : public OrdersTest {
 protected:
  void SetUp() override {
    OrdersTest::SetUp();
    pdf = m_dir.filePath(QStringLiteral("tisk.pdf"));
    frmRTFeditor::printerFactory() = [this] {
      auto p = std::make_unique<QPrinter>(QPrinter::HighResolution);
      p->setOutputFormat(QPrinter::PdfFormat);
      p->setOutputFileName(pdf);
      p->setPageSize(QPageSize(QPageSize::A4));
      return p;
    };
  }
  void TearDown() override {
    // Restores a factory that captures nothing, so no later editor calls a lambda holding this
    // fixture's pointer.
    frmRTFeditor::printerFactory() = [] { return std::make_unique<QPrinter>(QPrinter::HighResolution); };
    OrdersTest::TearDown();
  }
  // Typed as a keyboard with the Czech layout sends it: each character a key press.
  static void typeInto(QWidget* w, const QString& text) {
    for (QChar c : text) {
      // Key code 0 with only the text, as a layout without a matching key code sends it. The
      // editor must insert the text itself.
      QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
      QApplication::sendEvent(w, &press);
      QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
      QApplication::sendEvent(w, &release);
    }
    settle();
  }
  // The Save signal's calls: the Saved value each arrived with; accepted when `accept`.
  struct SaveLog {
    QList<bool> arrived;
    QString text;
    int width = 0;
    bool accept = true;
  };
  static void listen(frmRTFeditor& e, SaveLog& log) {
    // The handler captures the log by reference, so the log must stay alive as long as the editor
    // can emit Save.
    QObject::connect(&e, &frmRTFeditor::Save, [&log](QString* rtf, int16_t* width, bool* saved) {
      log.arrived << *saved;
      log.text = *rtf;
      log.width = *width;
      if (log.accept) *saved = true;
    });
  }
  QString pdf;
};

TEST_F(TextsTest, AnEditorWithoutSaveButtonHandsTheTextBackOnClosing) {
  frmRTFeditor e(w);
  SaveLog log;
  listen(e, log);
  e.Prepare(QString(), std::nullopt, false, false, false);
  e.show();
  settle();
  EXPECT_EQ(e.windowTitle(), QStringLiteral("Editor"));
  // Without a width the margin defaults to 8700 twips, and the window is 280 twips wider: 8980.
  EXPECT_EQ(e.RightMargin(), 8700);
  EXPECT_EQ(e.width(), ui::twipsToPixels(8980));
  e.close();
  // With no edits and no Save button, closing still emits Save once, and Saved already arrives
  // true.
  EXPECT_EQ(log.arrived, QList<bool>({true}));
  EXPECT_FALSE(e.isVisible());

  frmRTFeditor f(w);
  SaveLog log2;
  log2.accept = false;
  listen(f, log2);
  // The last argument sets the width to 6000 twips, and Save hands that width back.
  f.Prepare(QString(), u("Hlava objednávky"), false, false, false, 6000.0f);
  f.show();
  settle();
  typeInto(f.rtb(), u("Žádost"));
  f.close();
  // After typing, Saved arrives false. Because the handler does not accept, the close is refused
  // and the window stays.
  EXPECT_EQ(log2.arrived, QList<bool>({false}));
  EXPECT_TRUE(f.isVisible());  // not accepted: the window stays
  log2.accept = true;
  f.close();
  EXPECT_FALSE(f.isVisible());
  EXPECT_EQ(log2.width, 6000);
  EXPECT_EQ(izorv::orders::ParseRtf(log2.text).plainText(), u("Žádost"));
}

TEST_F(TextsTest, TheSaveButtonAndTheClosingQuestion) {
  frmRTFeditor e(w);
  SaveLog log;
  log.accept = false;
  listen(e, log);
  // The third and fifth flags give the editor its save button and the closing question.
  e.Prepare(QString(), QStringLiteral("T"), true, false, true);
  e.show();
  settle();
  typeInto(e.rtb(), QStringLiteral("x"));
  e.button(QStringLiteral("save"))->trigger();
  EXPECT_EQ(log.arrived, QList<bool>({false}));
  // An unaccepted save leaves the editor's own flag false, so closing asks next.
  EXPECT_FALSE(e.savedFlag());
  {
    ui::MsgBoxScript script({ui::vbCancel});
    e.close();
    // Cancel on the question keeps the window open. The box title is the caption passed to
    // Prepare.
    ASSERT_EQ(script.boxes().size(), 1);
    EXPECT_EQ(script.last().prompt, u("Ukončit bez uložení provedených změn ?"));
    EXPECT_EQ(script.last().title, QStringLiteral("T"));
  }
  EXPECT_TRUE(e.isVisible());
  // "new" on a changed text asks first; on an unchanged one it empties at once.
  {
    ui::MsgBoxScript script({ui::vbOK});
    e.button(QStringLiteral("new"))->trigger();
    EXPECT_EQ(script.last().prompt, u("Vymazat text bez uložení provedených změn ?"));
  }
  // OK on the "new" question empties the text.
  EXPECT_TRUE(e.rtb()->toPlainText().isEmpty());
  log.accept = true;
  e.button(QStringLiteral("save"))->trigger();
  // Only an accepted save sets the flag. After that, "new" empties the text without asking.
  EXPECT_TRUE(e.savedFlag());
  {
    ui::MsgBoxScript none;
    e.button(QStringLiteral("new"))->trigger();
    EXPECT_TRUE(none.boxes().isEmpty());
  }
  // The emptying is a change like any other.
  ui::MsgBoxScript script({ui::vbOK});
  e.close();
  // The text was empty before "new" and is empty after, yet the editor counts the emptying as a
  // change and asks again on close.
  EXPECT_EQ(script.boxes().size(), 1);
  EXPECT_FALSE(e.isVisible());
}

// "new" on an unchanged text empties it and goes back to the default font, found among the
// screen fonts without regard to case and surrounding blanks; what is typed next is in it.
TEST_F(TextsTest, NewOnAnUnchangedTextSelectsTheDefaultFont) {
  const QStringList families = QFontDatabase::families();
  // Three families are needed so the test can pick one that is neither the first nor, after
  // Key_Down, the current one.
  ASSERT_GE(families.size(), 3);
  const QString wanted = families[2];
  frmRTFeditor e(w);
  // Upper case and surrounding blanks check that the default font is matched without regard to
  // case or spaces.
  e.DefaultFont = QStringLiteral("  ") + wanted.toUpper() + QStringLiteral(" ");
  SaveLog log;
  listen(e, log);
  e.Prepare(QStringLiteral("{\\rtf1 Text}"), std::nullopt, true, false, true);
  e.show();
  settle();
  // The user picks another font, then saves the text.
  clickWidget(e.cmbFont());
  press(Qt::Key_Down);
  // The combo must show a different font here. Otherwise the check after "new" would prove
  // nothing.
  ASSERT_NE(e.cmbFont()->currentText(), wanted);
  auto* toolbar = e.findChild<QToolBar*>(QStringLiteral("tlb"));
  clickWidget(toolbar->widgetForAction(e.button(QStringLiteral("save"))));
  ASSERT_TRUE(e.savedFlag());
  {
    ui::MsgBoxScript none;
    clickWidget(toolbar->widgetForAction(e.button(QStringLiteral("new"))));
    EXPECT_TRUE(none.boxes().isEmpty());
  }
  EXPECT_TRUE(e.rtb()->toPlainText().isEmpty());
  EXPECT_EQ(e.cmbFont()->currentText().toStdString(), wanted.toStdString());
  clickWidget(e.rtb()->viewport());
  typeInto(e.rtb(), QStringLiteral("x"));
  // The format of the first fragment is the format the typed character got, not only what the
  // combo shows.
  const QTextCharFormat typed = e.rtb()->document()->firstBlock().begin().fragment().charFormat();
  EXPECT_EQ(typed.fontFamilies().toStringList().value(0).toStdString(), wanted.toStdString());
}

TEST_F(TextsTest, WithPrintingTheLinesWrapAtThePrintersWidth) {
  frmRTFeditor e(w);
  e.Prepare(QString(), std::nullopt, true, true, true);
  // A4 is 11906 twips wide; one inch off either side.
  EXPECT_NEAR(e.RightMargin(), 11906 - 2880, 10);
  EXPECT_EQ(e.width(), ui::twipsToPixels(e.RightMargin() + 280));
}

TEST_F(TextsTest, TheButtonsFollowTheSelectionAndAlignmentButtonsReleaseEachOther) {
  frmRTFeditor e(w);
  izorv::orders::RtfText t;
  izorv::orders::RtfParagraph a, b;
  izorv::orders::RtfRun plain, bold;
  plain.text = QStringLiteral("aaa");
  bold.text = QStringLiteral("bbb");
  bold.bold = true;
  a.runs = {plain, bold};
  b.align = izorv::orders::RtfAlign::Center;
  b.runs = {bold};
  t.paragraphs = {a, b};
  e.Prepare(QString::fromLatin1(izorv::orders::WriteRtf(t)), std::nullopt, true, false, true);
  e.show();
  settle();
  auto down = [&e](const char* key) { return e.button(QString::fromLatin1(key))->isChecked(); };
  QTextCursor c = e.rtb()->textCursor();
  c.setPosition(0);
  // characterCount() includes the final paragraph separator, so subtracting 1 selects exactly all
  // the text.
  c.setPosition(e.rtb()->document()->characterCount() - 1, QTextCursor::KeepAnchor);
  e.rtb()->setTextCursor(c);
  settle();
  // Partly bold, two alignments: all up.
  EXPECT_FALSE(down("bold"));
  EXPECT_FALSE(down("alignL") || down("alignC") || down("alignR"));
  // The first block is "aaabbb". Positions 4 to 6 select "bb" of its bold run, inside a single
  // left-aligned paragraph.
  c.setPosition(4);
  c.setPosition(6, QTextCursor::KeepAnchor);
  e.rtb()->setTextCursor(c);
  settle();
  EXPECT_TRUE(down("bold"));
  EXPECT_TRUE(down("alignL"));
  // A click on the alignment that is down releases it and still applies it.
  e.button(QStringLiteral("alignL"))->trigger();
  // Triggering the checked alignL unchecks every alignment button, yet the block is still set to
  // left.
  EXPECT_FALSE(down("alignL") || down("alignC") || down("alignR"));
  EXPECT_EQ(e.rtb()->document()->firstBlock().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
  e.button(QStringLiteral("alignR"))->trigger();
  EXPECT_TRUE(down("alignR"));
  EXPECT_EQ(e.rtb()->document()->firstBlock().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
  // The new alignment must also reach the markup returned by text(), not only the document.
  EXPECT_EQ(izorv::orders::ParseRtf(e.text()).paragraphs[0].align, izorv::orders::RtfAlign::Right);
  // The sizes, and a default font found without regard to case and blanks.
  EXPECT_EQ(e.cmbFontSize()->count(), 16);
  EXPECT_EQ(e.cmbFontSize()->itemText(2), QStringLiteral("10"));
}

TEST_F(TextsTest, ALongTextPrintsPageByPage) {
  frmRTFeditor e(w);
  QStringList lines;
  for (int i = 1; i <= 120; ++i) lines << u("Řádek číslo %1 záhlaví objednávky").arg(i);
  izorv::orders::RtfText t;
  for (const QString& l : lines) {
    izorv::orders::RtfParagraph p;
    izorv::orders::RtfRun r;
    r.text = l;
    r.halfPoints = 24;
    p.runs = {r};
    t.paragraphs << p;
  }
  e.Prepare(QString::fromLatin1(izorv::orders::WriteRtf(t)), std::nullopt, true, true, true);
  // 1440 twips, one inch, on every side, given directly to PrintRTF rather than through the
  // toolbar.
  ASSERT_TRUE(e.PrintRTF(1440, 1440, 1440, 1440));
  QProcess info;
  info.start(QStringLiteral("pdfinfo"), {pdf});
  ASSERT_TRUE(info.waitForFinished());
  const QString meta = QString::fromUtf8(info.readAllStandardOutput());
  // The count is taken from the line after "Pages:" in pdfinfo's output. An unparsable value gives
  // 0 and fails the check.
  const int pages = meta.section(QStringLiteral("Pages:"), 1).trimmed().section(QLatin1Char('\n'), 0, 0).toInt();
  EXPECT_GE(pages, 2) << meta.toStdString();
  QProcess text;
  text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
  ASSERT_TRUE(text.waitForFinished());
  const QString printed = QString::fromUtf8(text.readAllStandardOutput());
  // Every line once, none cut at a page's end, in order.
  int at = -1;
  for (const QString& l : lines) {
    const int next = printed.indexOf(l + QLatin1Char('\n'), at + 1);
    ASSERT_GT(next, at) << l.toStdString();
    at = next;
  }
}

// Long texts printed with the toolbar's button: each word once and in order, no line drawn
// into the bottom margin (nor again at the next page's top), every page with the same margins.
TEST_F(TextsTest, EveryLinePrintsOnceWithinTheSameMarginsOnEveryPage) {
  ASSERT_TRUE(reporttest::havePoppler());
  using izorv::orders::RtfParagraph;
  using izorv::orders::RtfRun;
  // Zero-padding to four digits makes the QMap order equal the number order: "W0002" sorts before
  // "W0010".
  auto token = [](int i) { return QStringLiteral("W%1").arg(i, 4, 10, QLatin1Char('0')); };
  auto paragraph = [](const QString& text, int halfPoints = 0) {
    RtfRun r;
    r.text = text;
    r.halfPoints = halfPoints;
    RtfParagraph p;
    p.runs = {r};
    return p;
  };
  struct Case {
    const char* what;
    QList<RtfParagraph> paragraphs;
    int words;
    // false only for the case of mixed sizes, where a page may begin with a larger line.
    bool sameFirstLine;  // every page begins with a line of the same size
  };
  QList<Case> cases;
  {
    Case c{"150 one-line paragraphs", {}, 150, true};
    for (int i = 1; i <= 150; ++i) c.paragraphs << paragraph(u("Řádek %1 textu").arg(token(i)));
    cases << c;
  }
  {
    // One paragraph wrapping over the page breaks.
    Case c{"one paragraph of many lines", {}, 1500, true};
    QStringList words;
    for (int i = 1; i <= 1500; ++i) words << token(i);
    c.paragraphs << paragraph(words.join(QLatin1Char(' ')));
    cases << c;
  }
  {
    Case c{"lines of several sizes", {}, 120, false};
    // Every seventh paragraph is 18 pt (36 half-points), the rest 10 pt, so the line heights vary
    // across page breaks.
    for (int i = 1; i <= 120; ++i) c.paragraphs << paragraph(u("Řádek %1").arg(token(i)), i % 7 == 0 ? 36 : 20);
    cases << c;
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QFile::remove(pdf);
    frmRTFeditor e(w);
    izorv::orders::RtfText t;
    t.paragraphs = c.paragraphs;
    e.Prepare(QString::fromLatin1(izorv::orders::WriteRtf(t)), std::nullopt, true, true, true);
    e.show();
    settle();
    auto* toolbar = e.findChild<QToolBar*>(QStringLiteral("tlb"));
    ASSERT_NE(toolbar, nullptr);
    QTest::mouseClick(toolbar->widgetForAction(e.button(QStringLiteral("print"))), Qt::LeftButton);
    settle();

    const QSizeF page = reporttest::pdfPageSize(pdf);
    ASSERT_TRUE(page.isValid());
    const int pages = reporttest::pdfPages(pdf);
    ASSERT_GE(pages, 2);
    // One inch (72 points) on every side; half a point for the rounding of the positions.
    const QRectF inside(72 - 0.5, 72 - 0.5, page.width() - 144 + 1, page.height() - 144 + 1);
    QMap<QString, QList<reporttest::PdfWord>> printed;
    QMap<int, double> firstTop, leftmost;
    for (const reporttest::PdfWord& word : reporttest::pdfWords(pdf)) {
      EXPECT_TRUE(inside.contains(word.box)) << word.text.toStdString() << " on page " << word.page + 1 << " at "
                                             << word.box.top() << ".." << word.box.bottom();
      // The first word met on a page gives that page's first line top. Only the first is kept.
      if (!firstTop.contains(word.page)) firstTop[word.page] = word.box.top();
      leftmost[word.page] = std::min(leftmost.value(word.page, page.width()), word.box.left());
      // Only the W tokens are counted. The "Řádek" and "textu" words take part in the margin
      // checks alone.
      if (word.text.startsWith(QLatin1Char('W'))) printed[word.text] << word;
    }
    ASSERT_EQ(printed.size(), c.words);
    const reporttest::PdfWord* former = nullptr;
    for (auto it = printed.cbegin(); it != printed.cend(); ++it) {
      ASSERT_EQ(it.value().size(), 1) << it.key().toStdString() << " printed " << it.value().size() << " times";
      const reporttest::PdfWord& word = it.value().first();
      // In order: page by page, line by line, along the line.
      if (former) {
        // Words on a later page come after. On the same page, a bottom lower by more than half a
        // point means a later line. Otherwise the word must lie further right.
        const bool after = word.page != former->page ? word.page > former->page
                           : qAbs(word.box.bottom() - former->box.bottom()) > 0.5
                               ? word.box.bottom() > former->box.bottom()
                               : word.box.left() > former->box.left();
        EXPECT_TRUE(after) << it.key().toStdString();
      }
      former = &word;
    }
    // Every page must hold at least one word, or its first top would be compared as missing.
    ASSERT_EQ(firstTop.size(), pages);
    for (int p = 1; p < pages; ++p) {
      if (c.sameFirstLine) {
        EXPECT_NEAR(firstTop[p], firstTop[0], 0.5) << "page " << p + 1;
      }
      EXPECT_NEAR(leftmost[p], leftmost[0], 0.5) << "page " << p + 1;
    }
  }
}

// ----- the order texts ------------------------------------------------------------------

TEST_F(TextsTest, AnEmptyTableGetsItsRowOnlyAfterAChange) {
  {
    frmDefObj d(w);
    ASSERT_TRUE(d.Open());
    d.show();
    settle();
    EXPECT_FALSE(d.cmbFont()->currentText().isEmpty());
    ui::MsgBoxScript none;
    // OK on an untouched form over an empty table writes no row and raises no box.
    d.cmdOk_Click();
    EXPECT_TRUE(none.boxes().isEmpty());
  }
  EXPECT_EQ(rows("SELECT count(*) FROM ObjDefinice"), QStringList({"0"}));
  // The function's lock row is removed again once the form is closed.
  EXPECT_EQ(rows("SELECT count(*) FROM S_Lock WHERE Funkce='DefObjedn'"), QStringList({"0"}));

  frmDefObj d(w);
  ASSERT_TRUE(d.Open());
  d.show();
  settle();
  // Opening the form takes the lock row for the function.
  EXPECT_EQ(rows("SELECT count(*) FROM S_Lock WHERE Funkce='DefObjedn'"), QStringList({"1"}));
  typeInto(d.box(QStringLiteral("ftbNazev"))->txtInput(), u("Nemocnice Třebíč"));
  typeInto(d.box(QStringLiteral("ftbCisloObj"))->txtInput(), QStringLiteral("12"));
  QTest::mouseClick(d.chkIntEditor(), Qt::LeftButton);
  d.cmdOk_Click();
  EXPECT_EQ(rows("SELECT Uzivatel, Nazev, CisloObj, IntEditor, DefFont IS NOT NULL FROM ObjDefinice"),
            QStringList({izorv::CurrentUserName() + u("|Nemocnice Třebíč|12|1|1")}));
  EXPECT_EQ(rows("SELECT count(*) FROM S_Lock WHERE Funkce='DefObjedn'"), QStringList({"0"}));
}

TEST_F(TextsTest, ChangingTheJoinedNumberAsksFirst) {
  ASSERT_EQ(exec("INSERT INTO ObjDefinice(Uzivatel,PrefixObj,CisloObj,PostfixObj,DefFont,ObjHlava,WidHlava) "
                 "VALUES ('x','A',12,'/26','Arial','',0)"),
            SQLITE_OK);
  frmDefObj d(w);
  ASSERT_TRUE(d.Open());
  d.show();
  settle();
  typeInto(d.box(QStringLiteral("ftbVyrizuje"))->txtInput(), QStringLiteral("Novak"));
  // The parts join to "A1" + "2" + "/27", which differs from the stored "A" + "12" + "/26", so OK
  // must ask first.
  d.box(QStringLiteral("ftbPrefixObj"))->setValue(QStringLiteral("A1"));
  d.box(QStringLiteral("ftbCisloObj"))->setValue(QStringLiteral("2"));
  d.box(QStringLiteral("ftbPostfixObj"))->setValue(QStringLiteral("/27"));
  {
    ui::MsgBoxScript script({ui::vbCancel});
    d.cmdOk_Click();
    ASSERT_EQ(script.boxes().size(), 1);
    EXPECT_EQ(script.last().prompt, u("Bude změněna číselná řada objednávek. Pokračovat ?"));
    EXPECT_EQ(script.last().title, u("Číselná řada objednávek"));
  }
  EXPECT_TRUE(d.isVisible());
  // Cancel keeps the form open and leaves the stored parts untouched.
  EXPECT_EQ(rows("SELECT PrefixObj, CisloObj, PostfixObj FROM ObjDefinice"), QStringList({"A|12|/26"}));
  // A1 + 2 is still "A12": no question.
  d.box(QStringLiteral("ftbPostfixObj"))->setValue(QStringLiteral("/26"));
  {
    ui::MsgBoxScript none;
    d.cmdOk_Click();
    EXPECT_TRUE(none.boxes().isEmpty());
  }
  EXPECT_EQ(rows("SELECT PrefixObj, CisloObj, PostfixObj FROM ObjDefinice"), QStringList({"A1|2|/26"}));
}

TEST_F(TextsTest, TheHeaderComesBackFromTheEditorAndAFailedSaveKeepsTheEdits) {
  // The footer is wrapped in 500 nested braces, deeper than the reader accepts.
  ASSERT_EQ(exec("INSERT INTO ObjDefinice(Uzivatel,Nazev,ObjHlava,WidHlava,ObjPata,WidPata,DefFont) VALUES "
                 "('x','Stará','{\\rtf1 Hlava}',7000,'{\\rtf1 " +
                 QString(500, QLatin1Char('{')) + "}',7000,'Arial')"),
            SQLITE_OK);
  frmDefObj d(w);
  ASSERT_TRUE(d.Open());
  d.show();
  settle();
  EXPECT_EQ(d.rtbHlava()->toPlainText(), QStringLiteral("Hlava"));
  // The footer's markup is nested too deep: shown empty, kept as it is.
  EXPECT_TRUE(d.rtbPata()->toPlainText().isEmpty());
  // The user edits the header in the editor and closes it.
  d.runEditor = [](frmRTFeditor& e, const QString& markup, const QString& caption) {
    e.Prepare(markup, caption, false, false, false);
    e.show();
    settle();
    e.rtb()->moveCursor(QTextCursor::End);
    typeInto(e.rtb(), u(" č. 1"));
    e.close();
  };
  QTest::mouseDClick(d.rtbHlava()->viewport(), Qt::LeftButton);
  settle();
  ASSERT_NE(d.editor(), nullptr);
  EXPECT_EQ(d.editor()->windowTitle(), u("Hlava objednávky"));
  EXPECT_EQ(d.rtbHlava()->toPlainText(), u("Hlava č. 1"));
  EXPECT_TRUE(d.changed());

  // A trigger that aborts every update makes the next save fail inside the database.
  ASSERT_EQ(exec("CREATE TRIGGER nogo BEFORE UPDATE ON ObjDefinice BEGIN SELECT RAISE(ABORT,'x'); END"), SQLITE_OK);
  {
    ui::MsgBoxScript script({ui::vbOK});
    d.cmdOk_Click();
    ASSERT_EQ(script.boxes().size(), 1);
    EXPECT_TRUE(script.last().prompt.startsWith(u("Během zápisu došlo k chybě:\r\n")));
    EXPECT_EQ(script.last().icon, ui::vbCritical);
  }
  // After the failed save the form stays open and changed with the edits in place, while the table
  // still holds the old header.
  EXPECT_TRUE(d.isVisible());
  EXPECT_TRUE(d.changed());
  EXPECT_EQ(d.rtbHlava()->toPlainText(), u("Hlava č. 1"));
  EXPECT_EQ(rows("SELECT ObjHlava FROM ObjDefinice"), QStringList({"{\\rtf1 Hlava}"}));
  ASSERT_EQ(exec("DROP TRIGGER nogo"), SQLITE_OK);
  d.cmdOk_Click();
  EXPECT_FALSE(d.isVisible());
  const QStringList saved = rows("SELECT ObjHlava, WidHlava, substr(ObjPata,1,8), length(ObjPata) FROM ObjDefinice");
  ASSERT_EQ(saved.size(), 1);
  const QStringList f = saved[0].split(QLatin1Char('|'));
  EXPECT_EQ(izorv::orders::ParseRtf(f[0]).plainText(), u("Hlava č. 1"));
  // WidHlava becomes 8700, the editor's default right margin, because the editor was prepared
  // without a width.
  EXPECT_EQ(f[1].toDouble(), 8700.0);
  EXPECT_EQ(f[3].toInt(), 7 + 500 + 1);
}

TEST_F(TextsTest, TheStornoQuestionAndTheDocumentDialog) {
  frmDefObj d(w);
  ASSERT_TRUE(d.Open());
  d.show();
  settle();
  typeInto(d.box(QStringLiteral("ftbTel"))->txtInput(), QStringLiteral("123"));
  {
    ui::MsgBoxScript script({ui::vbCancel});
    d.cmdStorno_Click();
    // The question uses the form's title, and Cancel leaves the form open so that the next OK can
    // save the phone number.
    EXPECT_EQ(script.last().prompt, u("Opravdu ukončit bez uložení provedených změn ?"));
    EXPECT_EQ(script.last().title, u("Adresa organizace"));
  }
  EXPECT_TRUE(d.isVisible());
  d.cmdOk_Click();
  EXPECT_EQ(rows("SELECT Tel FROM ObjDefinice"), QStringList({"123"}));

  // The scripted desktop records the documents it is asked to open instead of starting a program.
  shell::ScriptedDesktop desktop;
  const QString doc = m_dir.filePath(QStringLiteral("obj.odt"));
  QFile(doc).open(QIODevice::WriteOnly);
  izorv::orders::frmObjMsg msg(w);
  msg.CmdRun = doc;
  // The click is queued before exec starts its own event loop, so it lands on the open dialog.
  QTimer::singleShot(100, &msg, [&msg] { QTest::mouseClick(msg.findChild<QPushButton*>("cmdAno"), Qt::LeftButton); });
  msg.exec();
  EXPECT_TRUE(msg.Save);
  // hEditor above 32 and one recorded open show that the Yes button opened the document.
  EXPECT_GT(msg.hEditor, 32);
  EXPECT_EQ(desktop.opened.size(), 1);
  QTimer::singleShot(100, &msg, [&msg] { QTest::mouseClick(msg.findChild<QPushButton*>("cmdNe"), Qt::LeftButton); });
  msg.exec();
  EXPECT_FALSE(msg.Save);
}

}  // namespace
}  // namespace ordertest

namespace ordertest {
namespace {

TEST_F(TextsTest, ReadOnlyUsersSeeTheTextsAndAnotherUsersLockRefuses) {
  // An access row for the function with level 1 makes the current user read-only.
  ASSERT_EQ(exec("INSERT INTO Pristupy(Klic,Uzivatel,Pristup) VALUES ('DefObjedn','anna',1)"), SQLITE_OK);
  ASSERT_EQ(exec("INSERT INTO ObjDefinice(Uzivatel,Nazev,ObjHlava,WidHlava) VALUES ('x','Stará','{\\rtf1 H}',8700)"),
            SQLITE_OK);
  {
    frmDefObj d(w);
    ASSERT_TRUE(d.Open());
    d.show();
    settle();
    EXPECT_TRUE(d.readOnly());
    // In read-only mode the boxes only display, OK and the font combo are disabled, the header has
    // no tooltip, and a double-click opens no editor.
    EXPECT_EQ(d.box(QStringLiteral("ftbNazev"))->DisplayMode(), tamb::dmVisible);
    EXPECT_FALSE(d.findChild<QPushButton*>(QStringLiteral("cmdOk"))->isEnabled());
    EXPECT_FALSE(d.cmbFont()->isEnabled());
    EXPECT_TRUE(d.rtbHlava()->toolTip().isEmpty());
    QTest::mouseDClick(d.rtbHlava()->viewport(), Qt::LeftButton);
    EXPECT_EQ(d.editor(), nullptr);
    // A read-only session takes no lock.
    EXPECT_EQ(rows("SELECT count(*) FROM S_Lock"), QStringList({"0"}));
    // The check box still works, and closing then asks.
    QTest::mouseClick(d.chkIntEditor(), Qt::LeftButton);
    ui::MsgBoxScript script({ui::vbOK});
    d.close();
    EXPECT_EQ(script.boxes().size(), 1);
  }
  ASSERT_EQ(exec("DELETE FROM Pristupy"), SQLITE_OK);
  // Another living user holds the function.
  auto other = db::DbConnection::open(m_path, 500);
  other->Execute(QStringLiteral("CREATE TABLE ") + izorv::SessionTableSql(QStringLiteral("petr")) +
                 QStringLiteral(" ( Lock char(1) )"));
  other->holdTable(izorv::SessionTableName(QStringLiteral("petr")));
  ASSERT_EQ(exec("INSERT INTO S_Lock(Funkce,Id,Uzivatel) VALUES ('DefObjedn',NULL,'petr')"), SQLITE_OK);
  frmDefObj d(w);
  ui::MsgBoxScript script({ui::vbOK});
  // Open fails while another living user holds the function, and the message names the holder.
  EXPECT_FALSE(d.Open());
  ASSERT_EQ(script.boxes().size(), 1);
  EXPECT_EQ(script.last().prompt, u("Funkce je uzamčena - je využívána uživatelem 'petr'"));
}

TEST_F(OrdersTest, ClosingTheProgramWithAnUnsavedOrderAsksFirst) {
  orderWith({1});
  {
    ui::MsgBoxScript script({ui::vbCancel});
    // Cancel on the question keeps the program open, so close() returns false and the order form
    // stays loaded.
    EXPECT_FALSE(w->close());
    EXPECT_EQ(script.last().prompt, u("Ukončit bez uložení objednávky ?"));
  }
  EXPECT_TRUE(w->isVisible());
  EXPECT_TRUE(form()->Loaded());
}

}  // namespace
}  // namespace ordertest
