// The view side of a process: the root view it owns, the host's view requests handed to it, and
// the binding of control views to the process's controls whenever the host gives or takes the
// drawing port. A process that shows views plugs one of these in; CViewProcess wires one in.
#pragma once

#include <cstdint>

#include "hostlib/process/process.h"
#include "hostlib/views/plugin_view.h"

namespace hostlib {

// True when the module was opened by the host, or a process asked for suppression.
bool AreViewsSuppressed() noexcept;
void SetViewsSuppressed(bool on) noexcept;
// Lets views yield the group lock and reach the module's resource file (idempotent).
void InstallModuleViewHooks();

class CProcessControlView;

// The views of one process: the root view, the host's view requests handed to it, and the binding
// of control views to the process's controls whenever the host gives or takes the drawing port.
class CProcessViews final : public CProcessViewHalf {
 public:
  explicit CProcessViews(CProcess& process);
  ~CProcessViews();
  CProcessViews(const CProcessViews&) = delete;
  CProcessViews& operator=(const CProcessViews&) = delete;

  // Unless views are suppressed: the process's CreateView becomes the root and is opened; a root
  // whose opening fails is deleted and the error passed on.
  void Open() override;
  void Close() override;
  CPlugInView* Root() const noexcept { return root; }

  std::int32_t DrawView(const Rect* area) override;
  std::int32_t MouseDown(const EventRecord* event) override;
  std::int32_t KeyDown(const EventRecord* event, std::uint8_t* handled) override;
  std::int32_t GetViewRect(Rect* rect) override;
  std::int32_t SetViewPort(OpaqueGrafPtr port) override;
  std::int32_t SetViewOrigin(Point where) override;
  std::int32_t Activate() override;
  std::int32_t Deactivate() override;
  std::int32_t UpdateControlView(std::int32_t index, std::int32_t value) override;
  std::int32_t GetControlAtPoint(Point where, std::int32_t* index) override;
  std::int32_t GetControlHighlight(std::int32_t index, std::int16_t* on, std::int16_t* colour) override;
  std::int32_t SetControlHighlightValue(std::int32_t index, std::int16_t on, std::int16_t value) override;
  std::int32_t SetControlHighlight(std::int32_t index, std::int32_t on, std::int32_t colour, std::int32_t value,
                                   const char* text) override;
  bool FindControlViewID(std::int32_t index, std::uint32_t* id) override;

 private:
  // The process control view bound to the control; null when none.
  CProcessControlView* BoundView(std::int32_t index);

  CProcess& process;
  CPlugInView* root = nullptr;
};

// A process class with views: the root view is a dialog view of `dialogId`, created inside the
// process's Init (after PreInit) unless views are suppressed; the process's own view requests
// reach it, so a derived process's overrides (HandleKey among them) still apply.
template <class Base>
class CViewProcess : public Base {
 public:
  CViewProcess() { this->SetViewHalf(&views); }
  ~CViewProcess() override { this->SetViewHalf(nullptr); }

  CPlugInView* CreateView() override;
  // A value the engine sets (also the answer to an editor's set request) shows in the editors at
  // once, whether or not a shared-data notice follows.
  std::int32_t SetControlValue(std::int32_t index, std::int32_t value) override {
    const std::int32_t result = Base::SetControlValue(index, value);
    if (this->IsValidControlIndex(index)) views.UpdateControlView(index, value);
    return result;
  }

  CPlugInView* RootView() const noexcept { return views.Root(); }
  void SetDialogID(std::int16_t id) noexcept { dialogId = id; }

 private:
  CProcessViews views{*this};
  std::int16_t dialogId = 1;
};

// Makes the dialog view the process's root.
CPlugInView* NewDialogRoot(std::int16_t dialogId);

template <class Base>
CPlugInView* CViewProcess<Base>::CreateView() {
  return AreViewsSuppressed() ? nullptr : NewDialogRoot(dialogId);
}

}  // namespace hostlib
