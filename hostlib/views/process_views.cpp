/*
 * Connects a process to its view tree. A CProcessViews owns the root view that the process
 * creates, hands each host view request to that root, and keeps process control views bound to the
 * process's controls. Open installs the module's view hooks before it creates and opens the root,
 * and Close tells the root it is closing before deleting it. SetViewPort binds or unbinds control
 * views by control ID, and the later update and highlight requests find views through that
 * binding. A module-wide flag, together with the host open mode, suppresses views: while
 * suppressed, Open creates nothing and several requests report nothing found.
 */
#include "hostlib/views/process_views.h"

#include <atomic>

#include "hostlib/core/host_services.h"
#include "hostlib/core/module_state.h"
#include "hostlib/core/process_group_interface.h"
#include "hostlib/core/tmx_error.h"
#include "hostlib/views/control_view.h"
#include "hostlib/views/item_list_view.h"
#include "hostlib/views/view_host.h"

namespace hostlib {
namespace {

// Module-wide flag set through SetViewsSuppressed; AreViewsSuppressed ORs it with the host open
// mode.
std::atomic<bool> suppressedByProcess{false};

void YieldModuleLock() {
  // Without a process group interface there is no lock to yield, so the hook does nothing.
  if (CProcessGroupInterface* group = ModuleGroup()) group->YieldLock();
}

// The host hears of a control view's idle through its callback (selector 16, no record).
void NotifyHostIdle() {
  if (KovaHostCallbackProc proc = HostCallbackProc()) proc(16, nullptr, nullptr);
}

// Every process control view of the tree with the given ID, depth first.
template <class Fn>
void ForEachControlView(CPlugInView* view, Fn&& fn) {
  // Only children are visited, never the starting view itself, and a null view visits nothing.
  // Each child is passed to fn before its own children, so the order is pre-order depth first.
  for (CPlugInView* child = view ? view->GetFirstChild() : nullptr; child; child = child->GetNextSibling()) {
    if (auto* control = dynamic_cast<CProcessControlView*>(child)) fn(*control);
    ForEachControlView(child, fn);
  }
}

}  // namespace

bool AreViewsSuppressed() noexcept {
  return IsHostOpenMode() || suppressedByProcess;
}
void SetViewsSuppressed(bool on) noexcept {
  suppressedByProcess = on;
}

void InstallModuleViewHooks() {
  ViewHostHooks hooks;
  hooks.yieldLock = &YieldModuleLock;
  hooks.idleNotice = &NotifyHostIdle;
  hooks.versionString = &GetOwnVersionString;
  // The resource-file hooks are set only when the plug-in has a resource path; otherwise those two
  // entries stay as the hook record leaves them.
  if (!PlugInResourcePath().empty()) {
    hooks.enterResFile = &EnterPlugInResFile;
    hooks.leaveResFile = &LeavePlugInResFile;
  }
  SetViewHostHooks(hooks);
}

CPlugInView* NewDialogRoot(std::int16_t dialogId) {
  return new CDialogView(dialogId);
}

CProcessViews::CProcessViews(CProcess& process) : process(process) {}

CProcessViews::~CProcessViews() {
  Close();
}

void CProcessViews::Open() {
  if (AreViewsSuppressed()) return;
  InstallModuleViewHooks();
  CPlugInView* view = process.CreateView();
  // CreateView may return null (CViewProcess does so while views are suppressed), and ThrowIfNull
  // turns that into an error.
  ThrowIfNull(view);
  try {
    view->Open();
  } catch (...) {
    delete view;
    throw;
  }
  // root is assigned only after Open succeeds, so Close never sees a view whose opening failed.
  root = view;
}

void CProcessViews::Close() {
  if (!root) return;
  // Closing runs while the tree is still whole. Clearing root makes a second Close, such as the
  // destructor's, do nothing.
  root->Closing();
  delete root;
  root = nullptr;
}

std::int32_t CProcessViews::DrawView(const Rect* area) {
  if (root) root->Update(area);
  return 0;
}

std::int32_t CProcessViews::MouseDown(const EventRecord* event) {
  if (root) root->MouseDown(event);
  return 0;
}

std::int32_t CProcessViews::KeyDown(const EventRecord* event, std::uint8_t* handled) {
  *handled = 0;
  if (root) root->HandleKey(event, handled);
  return 0;
}

std::int32_t CProcessViews::GetViewRect(Rect* rect) {
  if (root) root->GetBounds(rect);
  return 0;
}

std::int32_t CProcessViews::SetViewPort(OpaqueGrafPtr port) {
  if (!root) return 0;
  root->SetPort(port);
  // Control indices are 1-based: a count of 3 binds indices 1, 2 and 3. Controls without a view
  // ID, or whose view is not a process control view, are skipped.
  const std::int32_t count = process.ControlCount();
  for (std::int32_t index = 1; index <= count; ++index) {
    const std::uint32_t id = process.ControlAt(index)->GetID();
    if (id == kNoViewId) continue;
    auto* view = dynamic_cast<CProcessControlView*>(root->FindSubViewByID(id));
    if (!view) continue;
    // A given port binds the view to this process at its index; a null port unbinds it with a null
    // process and index 0.
    if (port)
      view->BindToProcessControl(&process, index, true);
    else
      view->BindToProcessControl(nullptr, 0, true);
  }
  return 0;
}

std::int32_t CProcessViews::SetViewOrigin(Point where) {
  // Origin moves are ignored while views are suppressed.
  if (root && !AreViewsSuppressed()) root->MoveTo(where.h, where.v);
  return 0;
}

std::int32_t CProcessViews::Activate() {
  if (root) root->Activate();
  return 0;
}

std::int32_t CProcessViews::Deactivate() {
  if (root) root->Deactivate();
  return 0;
}

std::int32_t CProcessViews::UpdateControlView(std::int32_t index, std::int32_t value) {
  ForEachControlView(root, [&](CProcessControlView& view) {
    // Every view bound to this index is told of the new value, not only the first one found.
    if (view.BoundProcess() == &process && view.BoundIndex() == index) view.ControlValueChanged(value);
  });
  return 0;
}

std::int32_t CProcessViews::GetControlAtPoint(Point where, std::int32_t* index) {
  *index = 0;
  if (!root || AreViewsSuppressed()) return 0;
  // Walks up from the innermost view under the point to the first view, itself or an ancestor,
  // that reports a nonzero control index. If no view in that chain reports one, index stays 0.
  for (CPlugInView* view = root->FindViewAt(where); view; view = view->GetParent()) {
    std::int32_t found = 0;
    view->GetControlIndex(&found);
    if (found != 0) {
      *index = found;
      break;
    }
  }
  return 0;
}

CProcessControlView* CProcessViews::BoundView(std::int32_t index) {
  CProcessControlView* found = nullptr;
  ForEachControlView(root, [&](CProcessControlView& view) {
    // Keeps the first match in depth-first order and ignores any later ones.
    if (!found && view.BoundProcess() == &process && view.BoundIndex() == index) found = &view;
  });
  return found;
}

std::int32_t CProcessViews::GetControlHighlight(std::int32_t index, std::int16_t* on, std::int16_t* colour) {
  *on = 0;
  *colour = 0;
  if (CProcessControlView* view = BoundView(index)) {
    std::int16_t value = 0;
    char text[256];
    *on = view->IsControlHighlighted() ? 1 : 0;
    // Only the on state and colour are reported; the value and text read alongside are discarded.
    view->GetControlHighlight(colour, &value, text);
  }
  return 0;
}

std::int32_t CProcessViews::SetControlHighlight(std::int32_t index, std::int32_t on, std::int32_t colour,
                                                std::int32_t value, const char* text) {
  if (!root || AreViewsSuppressed() || !process.IsValidControlIndex(index)) return 0;
  const std::uint32_t id = process.ControlAt(index)->GetID();
  // Unlike the other highlight requests, this finds any CControlView carrying the control's view
  // ID, whether or not it is bound.
  auto* view = id == kNoViewId ? nullptr : dynamic_cast<CControlView*>(root->FindSubViewByID(id));
  if (!view) return 0;
  // Only the low byte of on decides, so 0x100 counts as off.
  view->SetControlHighlighted((on & 0xFF) != 0);
  view->SetControlHighlightValues(static_cast<std::int16_t>(colour), static_cast<std::int16_t>(value), text);
  return 0;
}

bool CProcessViews::FindControlViewID(std::int32_t index, std::uint32_t* id) {
  if (!root || AreViewsSuppressed()) return false;
  CProcessControlView* found = BoundView(index);
  // id is written only when a bound view exists and is left untouched otherwise.
  if (found) *id = found->GetID();
  return found != nullptr;
}

std::int32_t CProcessViews::SetControlHighlightValue(std::int32_t index, std::int16_t on, std::int16_t value) {
  CProcessControlView* view = BoundView(index);
  if (!view) return 0;
  std::int16_t colour = 0, oldValue = 0;
  char text[256];
  // Keeps the colour and text the view already had and replaces only the value and the on state.
  // This path does not check suppression; without a root, BoundView finds nothing.
  view->GetControlHighlight(&colour, &oldValue, text);
  view->SetControlHighlighted(on != 0);
  view->SetControlHighlightValues(colour, value, text);
  return 0;
}

}  // namespace hostlib
