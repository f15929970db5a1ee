#pragma once
// A modal window of a device (documents, note pad) as the main window opens it: Load finds
// the device, Run shows the window when one was found, and every way out drops the window
// with whatever it holds (its lock goes with it).
#include <memory>

#include "app/shell/Neighbours.h"

class frmMdiRiruda;

namespace izorv::card {

class DeviceCard;

template <class Window>
class GatedDialog : public ILoadedGatedWindow {
 public:
  GatedDialog(DeviceCard& card, frmMdiRiruda& main) : m_card(card), m_main(main) {}
  void Load() override {
    m_window = std::make_unique<Window>(m_card, m_main);
    m_window->Form_Load();
  }
  bool Loaded() const override { return m_window && m_window->Loaded(); }
  bool Run() override {
    const bool shown = m_window && m_window->Run();
    m_window.reset();
    return shown;
  }
  void Unload() override { m_window.reset(); }
  Window* window() const { return m_window.get(); }

 private:
  DeviceCard& m_card;
  frmMdiRiruda& m_main;
  std::unique_ptr<Window> m_window;
};

}  // namespace izorv::card
