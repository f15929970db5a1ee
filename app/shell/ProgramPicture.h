#pragma once
// The program's picture shown by the splash and the About window: a drawn emblem (a
// device screen with a heartbeat line beside a cross).

#include <QPixmap>

QPixmap ProgramPicture(int size);
