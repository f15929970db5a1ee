#pragma once
// What the order overview and the ordered tasks share: the order document opened from a
// row, the deferred opening from a click into the document cell, the window's size rules.

#include <QDialog>
#include <QString>
#include <QTimer>

namespace tamb {
class FlgEdit;
}
class QMenuBar;

namespace izorv::orders {

// Opens an order's document (the trimmed path) with the desktop's program for it, as a local
// file only; a path where no file is gives the warning tone and "Chybí soubor objednávky. "
// followed by the path, titled "Objednávka".
void OpenOrderDocument(const QString& soubor);

// "<Dokument>" when the order has a document, else "".
QString DocumentCellText(const QString& soubor);

// The base of the order lists: a modal window whose grid and buttons follow its size (the
// smallest size 5500 x 5000 twips), whose column widths and position are stored when it
// closes, and whose document cell opens the row's document 100 ms after the click, once the
// grid has finished with it.
class OrderListDialog : public QDialog {
  Q_OBJECT
 public:
  explicit OrderListDialog(QWidget* parent);
  tamb::FlgEdit* grid() const { return m_flg; }
  QTimer& documentTimer() { return m_tmr; }

 protected:
  // The current row's Soubor, for the deferred opening.
  virtual QString currentDocument() const = 0;
  void storeLayout();
  // The window's menu bar and the frame of its buttons, laid out with the grid by the size rule.
  void setParts(QMenuBar* menu, QWidget* buttonFrame);
  void resizeEvent(QResizeEvent* e) override;
  void showEvent(QShowEvent* e) override;
  tamb::FlgEdit* m_flg = nullptr;
  QTimer m_tmr;

 private:
  void placeParts();
  QMenuBar* m_partsMenu = nullptr;
  QWidget* m_buttonFrame = nullptr;
};

}  // namespace izorv::orders
