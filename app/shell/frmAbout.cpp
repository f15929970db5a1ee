/*
 * Builds the modal About dialog as a four-row grid: the logo beside the title, the description and
 * a small form with the program version and the database type; then a separator, the maker details
 * and a right-aligned OK button. The constructor creates and lays out every widget and only then
 * calls Form_Load. Form_Load fills the version from frmMdiRiruda::ProgramVersion and overwrites
 * the database-type label. The grid's fixed-size constraint makes the dialog exactly as large as
 * its content.
 */
#include "app/shell/frmAbout.h"

#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/shell/ProgramPicture.h"
#include "app/shell/frmMdiRiruda.h"

// Qt::MSWindowsFixedSizeDialogHint asks Windows for a thin, non-resizable frame; the layout
// constraint at the end fixes the size on every platform.
frmAbout::frmAbout(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint) {
  setObjectName(QStringLiteral("frmAbout"));
  setWindowTitle(QString());
  setModal(true);

  auto* picture = new QLabel(this);
  picture->setObjectName(QStringLiteral("imgLogo"));
  picture->setPixmap(ProgramPicture(72));

  auto* lblNazev = new QLabel(QStringLiteral("Zorv"), this);
  lblNazev->setObjectName(QStringLiteral("lblNazev"));
  QFont big = lblNazev->font();
  // The title grows by ten points over the inherited font, so a 9-point default becomes 19-point
  // bold.
  big.setPointSize(big.pointSize() + 10);
  big.setBold(true);
  lblNazev->setFont(big);
  auto* lblPopis = new QLabel(QStringLiteral("Evidence zdravotnické techniky, její údržby a revizí"), this);
  lblPopis->setObjectName(QStringLiteral("lblPopis"));

  m_lblVer = new QLabel(this);
  m_lblVer->setObjectName(QStringLiteral("lblVer"));
  m_lblTyp = new QLabel(QStringLiteral("MDB"), this);
  m_lblTyp->setObjectName(QStringLiteral("lblTyp"));
  auto* program = new QFormLayout;
  program->setHorizontalSpacing(10);
  program->addRow(QStringLiteral("Verze programu:"), m_lblVer);
  program->addRow(QStringLiteral("Typ databáze:"), m_lblTyp);

  auto* line = new QFrame(this);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);

  auto* maker = new QFormLayout;
  maker->setHorizontalSpacing(10);
  maker->addRow(QStringLiteral("Výrobce:"), new QLabel(QStringLiteral("Tamb\nPraha\nČeská republika"), this));
  maker->addRow(QStringLiteral("Tel./fax:"), new QLabel(QStringLiteral("—"), this));
  maker->addRow(QStringLiteral("E-mail:"), new QLabel(QStringLiteral("—"), this));
  maker->addRow(QStringLiteral("Www:"), new QLabel(QStringLiteral("—"), this));

  m_command1 = new QPushButton(QStringLiteral("&Ok"), this);
  m_command1->setObjectName(QStringLiteral("Command1"));
  m_command1->setDefault(true);
  // Setting the button as default means Enter also clicks it, so both end exec() with Accepted.
  connect(m_command1, &QPushButton::clicked, this, &QDialog::accept);

  auto* head = new QVBoxLayout;
  head->addWidget(lblNazev);
  head->addWidget(lblPopis);
  head->addSpacing(6);
  head->addLayout(program);

  auto* grid = new QGridLayout(this);
  grid->setHorizontalSpacing(16);
  grid->addWidget(picture, 0, 0, Qt::AlignTop);
  grid->addLayout(head, 0, 1);
  // The separator spans both columns, under the logo as well; the maker form sits only in the text
  // column.
  grid->addWidget(line, 1, 0, 1, 2);
  grid->addLayout(maker, 2, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(m_command1);
  grid->addLayout(buttons, 3, 0, 1, 2);
  grid->setSizeConstraint(QLayout::SetFixedSize);

  // Form_Load writes into m_lblVer and m_lblTyp, so it must run after both labels exist.
  Form_Load();
}

void frmAbout::Form_Load() {
  m_lblVer->setText(frmMdiRiruda::ProgramVersion());
  // The data file is an SQLite database.
  m_lblTyp->setText(QStringLiteral("SQLite"));
}
