#pragma once
// The code lists as the rest of the program reaches them: the main window's "Číselníky"
// commands open the nine lists through Run, and the device card and the new order open the
// organisation lists and the location contacts in pick mode. While the object lives its
// services are installed in Neighbours.

#include "app/codelists/CodeListConfig.h"

#include <QPointer>
#include <QWidget>
#include <memory>
#include <vector>

class IRunWindow;
class IPickWindow;

namespace izorv::codelists {

class frmCodeList;

// A fresh window of the list (the organisation and contact lists with their own additions).
std::unique_ptr<frmCodeList> makeWindow(ListId id, QWidget* parent);

class CodeLists {
 public:
  // parent: the main window, over which the lists open.
  explicit CodeLists(QWidget* parent);
  ~CodeLists();
  CodeLists(const CodeLists&) = delete;
  CodeLists& operator=(const CodeLists&) = delete;

 private:
  std::vector<std::unique_ptr<IRunWindow>> m_lists;
  std::vector<std::unique_ptr<IPickWindow>> m_picks;
};

}  // namespace izorv::codelists
