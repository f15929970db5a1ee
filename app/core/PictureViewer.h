#pragma once
// The picture viewer `Skevo`: a window of the program that shows one picture with a caption.
// There is at most one; showing another picture reuses it. The program's notice
// (NotifyViewer) closes it.

#include <QPixmap>
#include <QPointer>
#include <QWidget>

class QLabel;

class PictureViewer : public QWidget {
  Q_OBJECT

 public:
  // Shows the picture in the viewer (opened when needed) as a normal window with the focus.
  // False when the file cannot be read as a picture; the viewer is not opened then.
  static bool showPicture(const QString& file, const QString& caption);
  // The open viewer, or nullptr.
  static PictureViewer* current();
  // The program's notice: an open viewer closes.
  static void notify();

  QString file() const { return m_file; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  PictureViewer();
  void setPicture(const QString& file, const QPixmap& picture, const QString& caption);
  void fit();

  static QPointer<PictureViewer> s_current;
  QLabel* m_label;
  QPixmap m_picture;
  QString m_file;
};
