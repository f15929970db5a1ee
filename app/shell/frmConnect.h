#pragma once
// frmConnect, the splash window shown while the program starts: the program's name, its
// version (lblVerze), what is being done (lblKoment) and the maker. A thin fixed border,
// no caption, at the centre of the screen; every label in Arial.

#include <QFrame>

class QLabel;

class frmConnect : public QFrame {
  Q_OBJECT

 public:
  explicit frmConnect(QWidget* parent = nullptr);

  QLabel* lblVerze() const { return m_lblVerze; }
  QLabel* lblKoment() const { return m_lblKoment; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QLabel* m_lblVerze;
  QLabel* m_lblKoment;
};
