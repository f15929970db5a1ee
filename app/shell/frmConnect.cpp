/*
 * Builds the start-up splash as a frameless, always-on-top frame of fixed 440 by 220 pixels. It
 * shows a logo beside a column of title and version labels, with a comment line and the maker line
 * below. The frame deletes itself when closed. Each time it is shown, showEvent re-centres it on
 * the primary screen. The version and comment labels are exposed so the caller can rewrite them
 * during start-up.
 */
#include "app/shell/frmConnect.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

#include "app/shell/ProgramPicture.h"

namespace {

// Gives each label an explicit Arial font of the given size, so the application's default font
// does not apply; the object name makes the label findable by name.
QLabel* label(QWidget* parent, const char* name, const QString& text, int pointSize, bool bold) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(QString::fromLatin1(name));
  QFont f(QStringLiteral("Arial"), pointSize);
  f.setBold(bold);
  l->setFont(f);
  return l;
}

}  // namespace

frmConnect::frmConnect(QWidget* parent)
    : QFrame(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setObjectName(QStringLiteral("frmConnect"));
  setFrameShape(QFrame::Box);
  setLineWidth(1);
  setAutoFillBackground(true);
  setAttribute(Qt::WA_DeleteOnClose);

  auto* picture = new QLabel(this);
  picture->setObjectName(QStringLiteral("imgLogo"));
  picture->setPixmap(ProgramPicture(96));

  auto* lblNazev1 = label(this, "lblNazev1", QStringLiteral("ZORV"), 26, true);
  auto* lblNazev2 = label(this, "lblNazev2", QStringLiteral("EVIDENCE ZDRAVOTNICKÉ TECHNIKY"), 11, true);
  m_lblVerze = label(this, "lblVerze", QStringLiteral("Verze 1.1.8"), 9, false);
  m_lblKoment = label(this, "lblKoment", QString(), 9, false);
  auto* lblVyrobce = label(this, "lblVyrobce", QStringLiteral("Tamb, 2001–2026"), 8, false);

  auto* texts = new QVBoxLayout;
  texts->addWidget(lblNazev1);
  texts->addWidget(lblNazev2);
  texts->addSpacing(8);
  texts->addWidget(m_lblVerze);
  texts->addStretch(1);

  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(18, 18, 18, 12);
  grid->setHorizontalSpacing(18);
  grid->addWidget(picture, 0, 0, Qt::AlignTop);
  grid->addLayout(texts, 0, 1);
  grid->addWidget(m_lblKoment, 1, 0, 1, 2);
  grid->addWidget(lblVyrobce, 2, 0, 1, 2, Qt::AlignRight);
  setFixedSize(440, 220);
}

void frmConnect::showEvent(QShowEvent* event) {
  // frameGeometry includes the border, so the whole frame is centred; with no primary screen the
  // frame keeps its position.
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect r = frameGeometry();
    r.moveCenter(screen->geometry().center());
    move(r.topLeft());
  }
  QFrame::showEvent(event);
}
