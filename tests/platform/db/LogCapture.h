/*
 * Installs a static message handler for the capture's lifetime and restores the previous one when
 * it ends. The handler finds the live capture through a static slot and appends under its mutex,
 * so messages from any thread are collected and lines() returns a copy.
 */
#pragma once
// Collects the messages logged while it lives ("category: text" each), passing none on.

#include <QLoggingCategory>
#include <QMutex>
#include <QStringList>

namespace dbtest {

class LogCapture {
 public:
  LogCapture() {
    // Set before installing, so the first routed message already finds this capture.
    current() = this;
    m_previous = qInstallMessageHandler(&LogCapture::handle);
  }
  ~LogCapture() {
    qInstallMessageHandler(m_previous);
    current() = nullptr;
  }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  QStringList lines() const {
    QMutexLocker lock(&m_mutex);
    return m_lines;
  }

 private:
  static LogCapture*& current() {
    static LogCapture* capture = nullptr;
    return capture;
  }
  static void handle(QtMsgType, const QMessageLogContext& context, const QString& text) {
    // Messages with no live capture are dropped.
    if (LogCapture* c = current()) {
      QMutexLocker lock(&c->m_mutex);
      // A message without a category is labelled "default".
      c->m_lines << QString::fromLatin1(context.category ? context.category : "default") + QStringLiteral(": ") + text;
    }
  }

  QtMessageHandler m_previous = nullptr;
  mutable QMutex m_mutex;
  QStringList m_lines;
};

}  // namespace dbtest
