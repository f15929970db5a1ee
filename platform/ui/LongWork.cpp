#include "platform/ui/LongWork.h"

#include "platform/ui/UiLog.h"
#include "platform/vbrt/RuntimeError.h"

#include <QCoreApplication>
#include <QList>

namespace ui {
namespace {

int g_depth = 0;
QString g_status;
std::function<void(const QString&)> g_sink;
std::function<QString()> g_shown;
QList<std::function<void()>> g_pending;

void showStatus(const QString& text) {
  g_status = text;
  if (g_sink) g_sink(text);
}

void runPending() {
  while (g_depth == 0 && !g_pending.isEmpty()) {
    auto fn = g_pending.takeFirst();
    try {
      fn();
    } catch (const std::exception& e) {
      qCWarning(lcUi) << "a command deferred during long work failed:" << vb::describe(e);
    }
  }
}

}  // namespace

namespace {
QString shownStatus() { return g_shown ? g_shown() : g_status; }
}  // namespace

LongWork::LongWork(const QString& status) : m_previousStatus(shownStatus()), m_ownStatus(m_previousStatus) {
  ++g_depth;
  if (!status.isNull()) {
    showStatus(status);
    m_ownStatus = status;
  }
  pump();
}

LongWork::~LongWork() {
  --g_depth;
  // A status written by someone else during the work (a list that reloaded, the main window
  // activated or left) stays; only the work's own text gives way to what was there before.
  if (shownStatus() == m_ownStatus && m_ownStatus != m_previousStatus) showStatus(m_previousStatus);
  if (g_depth == 0 && !g_pending.isEmpty()) {
    // Carried out from the event loop, after the code that ran the work has finished.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [] { runPending(); }, Qt::QueuedConnection);
  }
}

void LongWork::setStatus(const QString& status) {
  showStatus(status);
  m_ownStatus = status;
  pump();
}

void LongWork::pump() {
  if (QCoreApplication::instance()) QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

bool LongWork::isActive() { return g_depth > 0; }

void LongWork::whenIdle(std::function<void()> fn) {
  if (g_depth == 0 && g_pending.isEmpty()) {
    fn();
    return;
  }
  g_pending.append(std::move(fn));
}

void LongWork::setStatusSink(std::function<void(const QString&)> sink, std::function<QString()> shown) {
  g_sink = std::move(sink);
  g_shown = std::move(shown);
}

}  // namespace ui
