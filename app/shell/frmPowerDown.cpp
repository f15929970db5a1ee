/*
 * Builds the sleep notice window: a framed panel with a centred, wrapped message and an "Ukončit"
 * button that quits the application through a queued call. The window deletes itself when closed.
 * resizeEvent keeps the fixed-size frame centred, whatever size the window takes.
 */
#include "app/shell/frmPowerDown.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

frmPowerDown::frmPowerDown(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("frmPowerDown"));
  setWindowTitle(QStringLiteral("Režim spánku"));
  setAttribute(Qt::WA_DeleteOnClose);

  m_fra = new QFrame(this);
  m_fra->setObjectName(QStringLiteral("fra"));
  m_fra->setFrameShape(QFrame::StyledPanel);
  auto* layout = new QVBoxLayout(m_fra);
  m_lbl = new QLabel(QStringLiteral("Systém přešel do úsporného režimu. Spusťte znovu aplikaci."), m_fra);
  m_lbl->setObjectName(QStringLiteral("lbl"));
  m_lbl->setAlignment(Qt::AlignCenter);
  m_lbl->setWordWrap(true);
  m_cmd = new QPushButton(QStringLiteral("Ukončit"), m_fra);
  m_cmd->setObjectName(QStringLiteral("cmd"));
  layout->addWidget(m_lbl);
  layout->addWidget(m_cmd, 0, Qt::AlignHCenter);
  m_fra->resize(360, 120);

  // The logout was done by the sleep close: ending is all that is left.
  connect(m_cmd, &QPushButton::clicked, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
  // The window is larger than the 360×120 frame, so the frame has a margin on every side.
  resize(420, 180);
}

void frmPowerDown::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // With the initial 420×180 window, the frame lands at (30, 30).
  m_fra->move((width() - m_fra->width()) / 2, (height() - m_fra->height()) / 2);
}
