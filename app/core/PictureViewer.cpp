/*
 * Keeps at most one viewer window through the guarded pointer s_current. showPicture decodes the
 * file first, then either reuses the visible viewer or creates a new one. setPicture stores the
 * pixmap and sizes the window, and fit rescales the stored pixmap to the label on every resize.
 * notify closes the window and clears the pointer; WA_DeleteOnClose frees the widget, and the
 * QPointer turns null once it is gone.
 */
#include "app/core/PictureViewer.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

QPointer<PictureViewer> PictureViewer::s_current;

PictureViewer::PictureViewer() : m_label(new QLabel(this)) {
  setObjectName(QStringLiteral("Skevo"));
  // Deleting on close is what lets s_current fall back to null without any explicit bookkeeping.
  setAttribute(Qt::WA_DeleteOnClose);
  m_label->setObjectName(QStringLiteral("imgObrazek"));
  m_label->setAlignment(Qt::AlignCenter);
  // Without this, the label's pixmap would set its minimum size, and the window could not be made
  // smaller than the picture.
  m_label->setMinimumSize(1, 1);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(m_label);
}

bool PictureViewer::showPicture(const QString& file, const QString& caption) {
  QImageReader reader(file);
  // Applies the orientation stored in the image, so rotated photos appear upright.
  reader.setAutoTransform(true);
  const QImage image = reader.read();
  if (image.isNull()) return false;
  // A viewer that is closed or hidden but not yet deleted is not reused; a fresh one replaces it.
  if (!s_current || !s_current->isVisible()) s_current = new PictureViewer();
  s_current->setPicture(file, QPixmap::fromImage(image), caption);
  s_current->showNormal();
  s_current->raise();
  s_current->activateWindow();
  return true;
}

PictureViewer* PictureViewer::current() { return s_current.data(); }

void PictureViewer::notify() {
  // The closed window deletes itself later; the next picture gets a new one.
  if (s_current) s_current->close();
  s_current = nullptr;
}

void PictureViewer::setPicture(const QString& file, const QPixmap& picture, const QString& caption) {
  m_file = file;
  m_picture = picture;
  setWindowTitle(caption.isEmpty() ? QFileInfo(file).fileName() : caption);
  // The picture at its own size, as far as the screen allows.
  QSize size = picture.size();
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    // For example, an available area of 1920x1080 gives room 1536x864, and a 3000x2000 picture
    // then scales to 1296x864.
    const QSize room = screen->availableGeometry().size() * 8 / 10;
    if (size.width() > room.width() || size.height() > room.height()) size.scale(room, Qt::KeepAspectRatio);
  }
  // The window is never smaller than 160x120, even for a tiny picture.
  resize(size.expandedTo(QSize(160, 120)));
  fit();
}

void PictureViewer::fit() {
  // boundedTo keeps a small picture at its own size instead of enlarging it to fill the window.
  m_label->setPixmap(
      m_picture.scaled(m_label->size().boundedTo(m_picture.size()), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void PictureViewer::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  fit();
}
