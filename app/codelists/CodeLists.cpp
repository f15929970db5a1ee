/*
 * Makes the code-list windows and registers them with Neighbours. Each menu list becomes a
 * ListWindow that builds a fresh window for every Run and destroys it when Run returns. Each pick
 * list becomes a PickList that builds its window on first use and keeps it until Unload.
 * makeWindow chooses the window class by list: organisation and contact lists get their own
 * subclasses, every other list the plain frmCodeList. The constructor installs each table entry,
 * and the destructor clears only the entries that still point at its own objects, so a
 * registration replaced in the meantime is left alone.
 */
#include "app/codelists/CodeLists.h"

#include "app/codelists/frmCisOrganizace.h"
#include "app/codelists/frmCodeList.h"
#include "app/shell/Neighbours.h"
#include "controls/grid/FlgEdit.h"

namespace izorv::codelists {

std::unique_ptr<frmCodeList> makeWindow(ListId id, QWidget* parent) {
  switch (id) {
    case ListId::Org:
    case ListId::SOrg:
      return std::make_unique<frmCisOrganizace>(id, parent);
    case ListId::Kont:
    case ListId::SKont:
      return std::make_unique<frmCisKontakty>(id, parent);
    default:
      return std::make_unique<frmCodeList>(id, parent);
  }
}

namespace {

// A list opened from the menu: a window of its own for each opening.
class ListWindow : public IRunWindow {
 public:
  ListWindow(ListId id, QWidget* parent) : m_id(id), m_parent(parent) {}
  // The temporary window lives only for this call; its unique_ptr frees it as soon as Run returns.
  bool Run() override { return makeWindow(m_id, m_parent)->Run(); }

 private:
  ListId m_id;
  // QPointer becomes null if the parent widget is destroyed, so a later window is then made
  // without a parent.
  QPointer<QWidget> m_parent;
};

// A list in pick mode: the window stays loaded from the opener's first setting until Unload.
class PickList : public IPickWindow {
 public:
  PickList(ListId id, QWidget* parent) : m_id(id), m_parent(parent) {}
  // Only an organisation window has NovyZaznam; for other lists the call still creates the window
  // but sets nothing.
  void SetNovyZaznam(bool value) override {
    if (auto* org = dynamic_cast<frmCisOrganizace*>(&window())) org->NovyZaznam = value;
  }
  void SetHideMode(bool value) override { window().HideMode = value; }
  void SetRsOrg(std::shared_ptr<db::Recordset> rs) override {
    if (auto* contacts = dynamic_cast<frmCisKontakty*>(&window())) contacts->rsOrg = std::move(rs);
  }
  bool Run() override { return window().Run(); }
  // Before the window exists, or after Unload, the pick counts as canceled.
  bool Canceled() const override { return !m_window || m_window->Canceled; }
  // Zero rows while there is no window or its grid has no recordset yet.
  long Rows() const override { return m_window && m_window->grid()->Recordset() ? m_window->grid()->Rows() : 0; }
  vb::Variant Field(const QString& name) override { return m_window ? m_window->PickedField(name) : vb::Variant(); }
  // Unload without a window does nothing; after it, the next setting or Run builds a new window.
  void Unload() override {
    if (!m_window) return;
    m_window->Unload();
    m_window.reset();
  }

 private:
  frmCodeList& window() {
    if (!m_window) m_window = makeWindow(m_id, m_parent);
    return *m_window;
  }
  ListId m_id;
  QPointer<QWidget> m_parent;
  std::unique_ptr<frmCodeList> m_window;
};

struct MenuList {
  CodeListWindow window;
  ListId list;
};
const MenuList kMenuLists[] = {
    {CodeListWindow::frmCisZarizeni, ListId::Zarizeni}, {CodeListWindow::frmCisSOrg, ListId::SOrg},
    {CodeListWindow::frmCisOddeleni, ListId::Oddeleni}, {CodeListWindow::frmCisOrg, ListId::Org},
    {CodeListWindow::frmCisTrida, ListId::Trida},       {CodeListWindow::frmCisServisy, ListId::Servisy},
    {CodeListWindow::frmCisTechnici, ListId::Technici}, {CodeListWindow::frmCisPremist, ListId::Premist},
    {CodeListWindow::frmCisZemePuv, ListId::ZemePuv},
};

struct PickListOf {
  PickWindow window;
  ListId list;
};
const PickListOf kPickLists[] = {
    {PickWindow::frmCisOrg, ListId::Org},
    {PickWindow::frmCisSOrg, ListId::SOrg},
    {PickWindow::frmCisSKont, ListId::SKont},
};

}  // namespace

CodeLists::CodeLists(QWidget* parent) {
  for (const MenuList& m : kMenuLists) {
    m_lists.push_back(std::make_unique<ListWindow>(m.list, parent));
    Neighbours::setCodeList(m.window, m_lists.back().get());
  }
  for (const PickListOf& p : kPickLists) {
    m_picks.push_back(std::make_unique<PickList>(p.list, parent));
    Neighbours::setPickWindow(p.window, m_picks.back().get());
  }
}

CodeLists::~CodeLists() {
  for (const MenuList& m : kMenuLists) {
    // The entry's index in kMenuLists equals its position in m_lists because the constructor
    // pushed in table order, e.g. the third entry (Oddeleni) is m_lists[2].
    if (Neighbours::codeList(m.window) == m_lists[size_t(&m - kMenuLists)].get())
      Neighbours::setCodeList(m.window, nullptr);
  }
  for (const PickListOf& p : kPickLists) {
    if (Neighbours::pickWindow(p.window) == m_picks[size_t(&p - kPickLists)].get())
      Neighbours::setPickWindow(p.window, nullptr);
  }
}

}  // namespace izorv::codelists
