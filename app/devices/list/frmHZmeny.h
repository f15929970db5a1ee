#pragma once
// frmHZmeny, the bulk change ("Hromadná změna vybraných záznamů"): section, manufacturer,
// supplier, service organisation and requirement letters written into every listed device
// at once, after one question, all or nothing.

#include <QCheckBox>
#include <QDialog>
#include <QMap>

#include "app/devices/list/BulkChange.h"

class QPushButton;

namespace tamb {
class FTextBox;
}

namespace izorv::devices {

class IListedDevices;

class frmHZmeny : public QDialog {
  Q_OBJECT

 public:
  static const QString kCaption;

  explicit frmHZmeny(IListedDevices& list, QWidget* parent = nullptr);

  // Checks right 26 and shows the window modal; false in every case.
  static bool Run(IListedDevices& list, QWidget* parent);

  tamb::FTextBox* box(const QString& name) const { return m_boxes.value(name); }
  QCheckBox* check(const QString& name) const { return m_checks.value(name); }

  // The values as chosen (identifiers of the list boxes, the letters of enabled pairs).
  BulkValues values();

  void cmdZapsat_Click();
  void cmdCls_Click();
  void cmdStorno_Click();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  void prepareLists();
  std::optional<int> idOf(const char* name);
  void closeFromProgram();

  IListedDevices& m_list;
  QMap<QString, tamb::FTextBox*> m_boxes;
  QMap<QString, QCheckBox*> m_checks;
  bool m_listsReady = false;
  bool m_cancelled = false;
  bool m_fromProgram = false;
};

}  // namespace izorv::devices
