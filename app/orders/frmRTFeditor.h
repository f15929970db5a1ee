#pragma once
// frmRTFeditor: a small modal editor of one rich text, bound to no table. The owner hands
// the text to Run and takes it back through the signal Save; with printing allowed the lines
// wrap as the default printer will print them with one-inch margins.

#include <QDialog>
#include <QMap>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QComboBox;
class QLabel;
class QPrinter;
class QTextEdit;
class QToolBar;

namespace izorv::orders {

class frmRTFeditor : public QDialog {
  Q_OBJECT
 public:
  explicit frmRTFeditor(QWidget* parent = nullptr);
  ~frmRTFeditor() override;

  // The font to preselect (compared without surrounding blanks and case).
  QString DefaultFont;

  // Shows the editor modally with the text; returns when it has been closed. A missing
  // argument means: caption "Editor", every button on, page width 8700 twips.
  void Run(const QString& rtfText, const std::optional<QString>& Caption = std::nullopt,
           std::optional<bool> EnableNew = std::nullopt, std::optional<bool> EnablePrint = std::nullopt,
           std::optional<bool> EnableSave = std::nullopt, std::optional<float> PageWidth = std::nullopt);
  // Run's preparation without showing (tests, and Run itself).
  void Prepare(const QString& rtfText, const std::optional<QString>& Caption = std::nullopt,
               std::optional<bool> EnableNew = std::nullopt, std::optional<bool> EnablePrint = std::nullopt,
               std::optional<bool> EnableSave = std::nullopt, std::optional<float> PageWidth = std::nullopt);
  void Form_Activate();

  // Lays the box out for the printer: margins in twips; the printable line width comes back.
  void WYSIWYG_RTF(long LeftMarginWidth, long RightMarginWidth, long& PrintableWidth);
  // Prints the text page by page with the four margins in twips. False (after telling the
  // user) when there is no printer or printing fails.
  bool PrintRTF(long LeftMarginWidth, long TopMarginHeight, long RightMarginWidth, long BottomMarginHeight);

  // The printer used for the layout and for printing (tests give a PDF printer).
  static std::function<std::unique_ptr<QPrinter>()>& printerFactory();

  // The wrap width (the box's right margin) in twips.
  long RightMargin() const { return m_rightMargin; }
  bool savedFlag() const { return m_saved; }
  QTextEdit* rtb() const { return m_rtb; }
  QAction* button(const QString& key) const { return m_buttons.value(key); }
  QComboBox* cmbFont() const { return m_cmbFont; }
  QComboBox* cmbFontSize() const { return m_cmbFontSize; }
  // The whole text as markup.
  QString text() const;

 signals:
  // The owner accepts the text by setting *Saved true.
  void Save(QString* rtfText, int16_t* PageWidth, bool* Saved);

 protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void reject() override;

 private:
  void raiseSave();
  void newText();
  void followSelection();
  void align(const QString& key);
  void setRightMargin(long twips);

  QToolBar* m_tlb = nullptr;
  QLabel* m_label = nullptr;
  QComboBox* m_cmbFont = nullptr;
  QComboBox* m_cmbFontSize = nullptr;
  QTextEdit* m_rtb = nullptr;
  QMap<QString, QAction*> m_buttons;
  long m_rightMargin = 8700;
  int m_defaultFontIndex = -1;
  bool m_saved = false;
  bool m_activated = false;
  bool m_enableSave = true;
  bool m_following = false;
};

}  // namespace izorv::orders
