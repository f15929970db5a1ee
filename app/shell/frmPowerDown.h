#pragma once
// frmPowerDown: shown after the sleep close; tells the user to start the program again and
// ends it with "Ukončit" (the user has been logged out already).

#include <QWidget>

class QFrame;
class QLabel;
class QPushButton;

class frmPowerDown : public QWidget {
  Q_OBJECT

 public:
  explicit frmPowerDown(QWidget* parent = nullptr);

  QFrame* fra() const { return m_fra; }
  QPushButton* cmd() const { return m_cmd; }

 protected:
  // Keeps the frame in the middle of the window.
  void resizeEvent(QResizeEvent* event) override;

 private:
  QFrame* m_fra;
  QLabel* m_lbl;
  QPushButton* m_cmd;
};
