#pragma once
// frmDefObj: the order texts, the one row of ObjDefinice: the organisation's own address and
// contact data, the parts of the order number, the header and footer (rich texts edited in
// frmRTFeditor), their font and whether orders open in the internal editor. Opened only
// through Run (right DefObjedn and its function lock). frmObjMsg: the order document dialog.

#include <QDialog>
#include <QMap>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTextEdit;

namespace db {
class Recordset;
}
namespace tamb {
class FTextBox;
}

namespace izorv::orders {

class frmRTFeditor;

class frmDefObj : public QDialog {
  Q_OBJECT
 public:
  explicit frmDefObj(QWidget* parent = nullptr);
  ~frmDefObj() override;

  // True when the window was shown (after it has closed), false when refused.
  bool Run();
  // Run without showing (tests): the right, the read-only flag, the lock; then the first
  // activation.
  bool Open();
  void Form_Activate();

  void cmdOk_Click();
  void cmdStorno_Click();
  // A double click on the header ("H") or the footer ("P").
  void editText(const QString& kind);

  tamb::FTextBox* box(const QString& name) const { return m_boxes.value(name); }
  QComboBox* cmbFont() const { return m_cmbFont; }
  QCheckBox* chkIntEditor() const { return m_chk; }
  QTextEdit* rtbHlava() const { return m_rtbHlava; }
  QTextEdit* rtbPata() const { return m_rtbPata; }
  bool readOnly() const { return m_readOnly; }
  bool changed() const;
  // The editor opened last (kept, as the window keeps it).
  frmRTFeditor* editor() const { return m_editor.get(); }
  // How the editor is shown (tests drive it instead): after DefaultFont and the text are set.
  std::function<void(frmRTFeditor&, const QString& markup, const QString& caption)> runEditor;

 protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void reject() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void frmEdit_Save(QString* rtfText, int16_t* PageWidth, bool* Saved);
  void showText(QTextEdit* box, const QString& markup, long width);
  void openRecordset();
  bool hasRow() const;
  QString stored(const char* column) const;
  void unload();

  QMap<QString, tamb::FTextBox*> m_boxes;
  QComboBox* m_cmbFont = nullptr;
  QCheckBox* m_chk = nullptr;
  QTextEdit* m_rtbHlava = nullptr;
  QTextEdit* m_rtbPata = nullptr;
  QPushButton* m_cmdOk = nullptr;
  QPushButton* m_cmdStorno = nullptr;
  std::shared_ptr<db::Recordset> m_rs;
  std::unique_ptr<frmRTFeditor> m_editor;
  QString m_kind;
  QString m_hlava, m_pata;  // the markup of the texts, kept as read unless edited
  long m_widHlava = 0, m_widPata = 0;
  QString m_storedFont;
  bool m_readOnly = false;
  bool m_locked = false;
  bool m_activated = false;
  bool m_changed = false;
  bool m_storno = false;
  bool m_closingFromSave = false;
  bool m_unloaded = false;
};

// The order document dialog: opens CmdRun with the desktop's program and asks whether the
// order is to be kept in the register. Closing only hides it.
class frmObjMsg : public QDialog {
  Q_OBJECT
 public:
  explicit frmObjMsg(QWidget* parent = nullptr);
  QString CmdRun;
  bool Save = false;
  int32_t hEditor = 0;

 protected:
  void showEvent(QShowEvent* e) override;
};

}  // namespace izorv::orders
