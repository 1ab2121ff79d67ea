// The view side of a process: the root view it owns, the host's view requests handed to it, and
// the binding of control views to the process's controls whenever the host gives or takes the
// drawing port. A process that shows views keeps one of these; CViewProcess wires one in.
#pragma once

#include <cstdint>
#include <memory>

#include "hostlib/process/process.h"
#include "hostlib/views/plugin_view.h"

namespace hostlib {

// True when the module was opened by the host, or a process asked for suppression.
bool AreViewsSuppressed() noexcept;
void SetViewsSuppressed(bool on) noexcept;
// Lets views yield the group lock and reach the module's resource file (idempotent).
void InstallModuleViewHooks();

class CProcessControlView;

class CProcessViews {
 public:
  explicit CProcessViews(CProcess& process);
  ~CProcessViews();
  CProcessViews(const CProcessViews&) = delete;
  CProcessViews& operator=(const CProcessViews&) = delete;

  // Takes the root and opens it; a root whose opening fails is deleted and the error passed on.
  void Open(CPlugInView* root);
  void Close();
  CPlugInView* Root() const noexcept { return root; }

  std::int32_t DrawView(const Rect* area);
  std::int32_t MouseDown(const EventRecord* event);
  std::int32_t KeyDown(const EventRecord* event, std::uint8_t* handled);
  std::int32_t GetViewRect(Rect* rect);
  std::int32_t SetViewPort(OpaqueGrafPtr port);
  std::int32_t SetViewOrigin(Point where);
  std::int32_t Activate();
  std::int32_t Deactivate();
  std::int32_t UpdateControlView(std::int32_t index, std::int32_t value);
  std::int32_t GetControlAtPoint(Point where, std::int32_t* index);
  std::int32_t GetControlHighlight(std::int32_t index, std::int16_t* on, std::int16_t* colour);
  std::int32_t SetControlHighlightValue(std::int32_t index, std::int16_t on, std::int16_t value);

 private:
  // The process control view bound to the control; null when none.
  CProcessControlView* BoundView(std::int32_t index);

  CProcess& process;
  CPlugInView* root = nullptr;
};

// A process class with views: the root view is a dialog view of `dialogId`, created at Init unless
// views are suppressed, and every view request of the host reaches it.
template <class Base>
class CViewProcess : public Base {
 public:
  void Init() override {
    if (!AreViewsSuppressed()) views.Open(CreateView());
    Base::Init();
  }
  void Uninit() override {
    Base::Uninit();
    views.Close();
  }
  CPlugInView* CreateView() override;
  std::int32_t DrawView(Rect* rect) override { return views.DrawView(rect); }
  std::int32_t ViewMouseDown(EventRecord* event) override { return views.MouseDown(event); }
  std::int32_t ViewKeyDown(EventRecord* event, std::uint8_t* handled) override { return views.KeyDown(event, handled); }
  std::int32_t GetViewRect(Rect* rect) override { return views.GetViewRect(rect); }
  std::int32_t SetViewPort(OpaqueGrafPtr port) override { return views.SetViewPort(port); }
  std::int32_t SetViewOrigin(Point where) override { return views.SetViewOrigin(where); }
  std::int32_t ViewActivate() override { return views.Activate(); }
  std::int32_t ViewDeactivate() override { return views.Deactivate(); }
  std::int32_t UpdateControlView(std::int32_t index, std::int32_t value) override {
    return views.UpdateControlView(index, value);
  }
  // A value the engine sets (also the answer to an editor's set request) shows in the editors at
  // once, whether or not a shared-data notice follows.
  std::int32_t SetControlValue(std::int32_t index, std::int32_t value) override {
    const std::int32_t result = Base::SetControlValue(index, value);
    if (this->IsValidControlIndex(index)) views.UpdateControlView(index, value);
    return result;
  }
  std::int32_t GetControlAtPoint(Point where, std::int32_t* index) override {
    return views.GetControlAtPoint(where, index);
  }

  std::int32_t GetControlHighlight(std::int32_t index, std::int16_t* on, std::int16_t* colour) override {
    return views.GetControlHighlight(index, on, colour);
  }
  std::int32_t SetControlHighlightValue(std::int32_t index, std::int16_t on, std::int16_t value) override {
    return views.SetControlHighlightValue(index, on, value);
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
