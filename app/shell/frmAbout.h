#pragma once
// frmAbout, the About window: the program's name and version, the type of its database and
// the maker. A fixed dialog without caption text at the centre of the main window; "&Ok"
// (Command1) closes it.

#include <QDialog>

class QLabel;
class QPushButton;

class frmAbout : public QDialog {
  Q_OBJECT

 public:
  explicit frmAbout(QWidget* parent = nullptr);

  QLabel* lblVer() const { return m_lblVer; }
  QLabel* lblTyp() const { return m_lblTyp; }
  QPushButton* Command1() const { return m_command1; }

 private:
  void Form_Load();

  QLabel* m_lblVer;
  QLabel* m_lblTyp;
  QPushButton* m_command1;
};
