#pragma once
// The rich-text model of RtfText.h in a QTextDocument and back.

#include <QByteArray>
#include <QString>

#include "app/orders/RtfText.h"

class QTextDocument;

namespace izorv::orders {

// Fills the document (emptied first); false, and the document left empty, when the model
// is not readable.
bool ToDocument(const RtfText& text, QTextDocument& doc);
RtfText FromDocument(const QTextDocument& doc);

// Markup to document and back in one step.
bool SetRtf(QTextDocument& doc, const QString& markup);
QString GetRtf(const QTextDocument& doc);

}  // namespace izorv::orders
