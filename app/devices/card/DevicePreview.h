#pragma once
// Preview pictures and assigned files of a device: the main window's "Náhled" commands, the
// preview-picture window frmPriradObr and the file-choice window frmPriradDok.
#include <QDialog>
#include <QString>
#include <functional>
#include <memory>

#include "app/shell/Neighbours.h"

class QLabel;
class QListWidget;

namespace db {
class Recordset;
}  // namespace db

namespace izorv::card {

class DeviceCard;

// frmPriradObr: the preview picture of one record (a device, a document or a maintenance
// record), chosen, cleared and stored. Holds the record's PriNahled lock while it is open.
class frmPriradObr : public QDialog {
  Q_OBJECT
 public:
  explicit frmPriradObr(QWidget* parent = nullptr);
  ~frmPriradObr() override;
  // Checks the right, takes the lock and shows the stored picture; false when refused or
  // the stored picture cannot be read (nothing stays locked then).
  bool Prepare(long id, const QString& caption, const QString& folder);
  // Prepare, then the window modally.
  void LoadForm(long id, const QString& caption, const QString& folder);
  // The record's row in its window's grid (a document or a maintenance record), standing on
  // the record: its assigned file is read there, and once a stored preview replaces the
  // file the row shows what the data file holds, its other pending edits kept.
  void setGridRow(std::shared_ptr<db::Recordset> row) { m_gridRow = std::move(row); }

  void cmdHledat_Click();
  void cmdVymazat_Click();
  // Stores the new picture, or clears the stored one after Vymazat; true when the window
  // may close.
  bool cmdUlozit_Click();
  QString NovySoubor() const { return m_novySoubor; }

 protected:
  void done(int r) override;

 private:
  void showPicture(const QString& path);
  void release();

  QLabel* m_img = nullptr;
  QString m_table;
  QString m_folder;  // the picture folder
  long m_id = 0;
  QString m_novySoubor;
  bool m_hadPicture = false;
  bool m_cleared = false;
  bool m_locked = false;
  std::shared_ptr<db::Recordset> m_gridRow;
};

// frmPriradDok: one file of the data folder's Dokumenty, chosen from a list.
class frmPriradDok : public QDialog {
  Q_OBJECT
 public:
  explicit frmPriradDok(QWidget* parent = nullptr);
  // The chosen file's bare name; empty when none was chosen.
  QString Soubor() const { return m_soubor; }
  QListWidget* flb() const { return m_flb; }
  void cmdOk_Click();

 private:
  QListWidget* m_flb = nullptr;
  QString m_soubor;
};

// The main window's "Náhled" commands for the current device: the open card (loaded and not
// minimised) or the device list's current row.
class DevicePreview : public IPreviewCommands {
 public:
  explicit DevicePreview(DeviceCard& card) : m_card(card) {}
  void mnuZobraz_Click() override;
  void mnuPrirad_Click() override;
  void mnuPriradS_Click() override;
  void mnuDelNahled_Click() override;

  // How a file of Dokumenty is chosen (the file-choice window; tests replace it).
  std::function<QString()> chooseFile;
  // How the preview window is shown (tests replace it).
  std::function<void(long id, const QString& caption)> previewWindow;

 private:
  // The current device; false when there is none, or a new card was not saved.
  bool device(long& id, QString& name);
  QString soubor(long id);
  QString pictureFolder() const;

  DeviceCard& m_card;
};

}  // namespace izorv::card
