/*
 * Keeps at most one top-level help window, held in a static QPointer. The window is created on the
 * first showTopic and deleted when it is closed, so the pointer becomes null and the next request
 * builds a new window.
 */
#include "app/shell/HelpWindow.h"

#include <QFileInfo>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

QPointer<HelpWindow> HelpWindow::s_current;

HelpWindow::HelpWindow() : QWidget(nullptr, Qt::Window) {
  setObjectName(QStringLiteral("frmNapoveda"));
  setWindowTitle(QStringLiteral("Nápověda"));
  setAttribute(Qt::WA_DeleteOnClose);
  m_browser = new QTextBrowser(this);
  m_browser->setObjectName(QStringLiteral("txtNapoveda"));
  m_browser->setOpenExternalLinks(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(m_browser);
  resize(640, 560);
}

bool HelpWindow::showTopic(const QString& helpFile, int context) {
  const QFileInfo info(helpFile);
  // A missing or unreadable file returns false before any window is created or shown.
  if (!info.isFile() || !info.isReadable()) return false;
  if (!s_current) s_current = new HelpWindow();
  QUrl url = QUrl::fromLocalFile(info.absoluteFilePath());
  // Context 5 gives the fragment "ctx5"; context 0 adds no fragment, so the page opens at its
  // start.
  if (context != 0) url.setFragment(QStringLiteral("ctx") + QString::number(context));
  s_current->m_browser->setSource(url);
  if (context != 0) s_current->m_browser->scrollToAnchor(url.fragment());
  s_current->show();
  s_current->raise();
  s_current->activateWindow();
  return true;
}

HelpWindow* HelpWindow::current() { return s_current; }

QUrl HelpWindow::source() const { return m_browser->source(); }
