/*
 * Draws the program's emblem into a transparent square pixmap of the requested size, painting on a
 * 100-unit grid so the same shapes serve every size.
 */
#include "app/shell/ProgramPicture.h"

#include <QPainter>
#include <QPainterPath>

QPixmap ProgramPicture(int size) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  // Every coordinate below is on that 100-unit grid; with size 48 the factor is 0.48, so the case
  // spanning x 6..86 lands at about 2.9..41.3 pixels.
  p.scale(size / 100.0, size / 100.0);

  // The device: a rounded case with a dark screen.
  p.setPen(QPen(QColor(0x1f, 0x3a, 0x5f), 3));
  p.setBrush(QColor(0xdd, 0xe6, 0xf0));
  p.drawRoundedRect(QRectF(6, 18, 80, 62), 8, 8);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x12, 0x24, 0x3a));
  p.drawRoundedRect(QRectF(13, 25, 66, 40), 4, 4);
  p.setBrush(QColor(0x1f, 0x3a, 0x5f));
  p.drawRect(QRectF(36, 80, 20, 8));
  p.drawRoundedRect(QRectF(24, 86, 44, 6), 3, 3);

  // The heartbeat line on the screen.
  QPainterPath beat;
  beat.moveTo(16, 47);
  beat.lineTo(32, 47);
  beat.lineTo(38, 33);
  beat.lineTo(45, 60);
  beat.lineTo(51, 40);
  beat.lineTo(55, 47);
  beat.lineTo(76, 47);
  p.setPen(QPen(QColor(0x4c, 0xe0, 0x7a), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  p.drawPath(beat);

  // The cross.
  p.setPen(QPen(Qt::white, 2));
  p.setBrush(QColor(0xc6, 0x28, 0x28));
  QPainterPath upright, bar;
  upright.addRect(QRectF(74, 4, 10, 30));
  bar.addRect(QRectF(64, 14, 30, 10));
  // The two rectangles are merged first so the white outline follows the cross's outer edge
  // instead of running through the middle where they overlap.
  p.drawPath(upright.united(bar));
  return pixmap;
}
