#pragma once
// One painter routine for every output: the preview, the printer and PDF.
//
// paintPage draws a laid-out page on a painter whose units are twips (a QPdfWriter at
// 1440 dots per inch is; other devices are scaled to it). Text is drawn in the fonts the
// layout measured with.

#include <QImage>
#include <QString>

#include "platform/report/Document.h"

class QIODevice;
class QPainter;
class QPrinter;

namespace report {

// Draws page `index` of doc; the painter's units must be twips.
void paintPage(QPainter& painter, const Document& doc, int index);

// The page as an image at `pixelsPerTwip` (1/15 is 96 dots per inch), white paper.
QImage renderPage(const Document& doc, int index, double pixelsPerTwip);

// Writes every page to a PDF file on device (opened for writing). False, with the reason
// in *error, when the device cannot be written.
bool writePdf(const Document& doc, QIODevice& device, QString* error = nullptr);

// Writes the PDF to a file: to a temporary name beside it, then renamed into place; an
// existing file is replaced only when the new one is complete.
bool writePdfFile(const Document& doc, const QString& path, QString* error = nullptr);

// Prints every page on the printer (its paper and orientation as they are set). False,
// with the reason in *error, when the printer fails.
bool printDocument(const Document& doc, QPrinter& printer, QString* error = nullptr);

}  // namespace report
