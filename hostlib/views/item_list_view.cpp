/*
 * Builds a view tree from item-list resources and loads dialog views. Load reads a detached item
 * list and creates one view per item by its masked type. It nests each view inside an earlier item
 * that contains it and opens it, then shifts all items by the list's own top-left. Opened links
 * the list to scroll control views found by ID through its ancestors, Closing unlinks them, and
 * Scroll moves pixels and child views together. CDialogView first sizes itself from a dialog
 * resource and sets the item-list ID, then runs the item-list load.
 */
#include "hostlib/views/item_list_view.h"

#include <memory>
#include <span>

#include "hostlib/core/tmx_error.h"
#include "hostlib/views/static_text_view.h"
#include "hostlib/views/view_factory.h"
#include "hostlib/views/view_host.h"
#include "platform/kova/zellext.h"

namespace hostlib {
namespace {

constexpr std::uint32_t kItemListType = 0x4449544C;  // 'DITL'
constexpr std::uint32_t kDialogType = 0x444C4F47;    // 'DLOG'

// A resource detached from the module's file, owned here, disposed on the way out.
class DetachedResource {
 public:
  // The resource file scope covers only the lookup. Once detached, the handle belongs to this
  // object and is freed in the destructor, so callers must check get() before calling bytes().
  DetachedResource(std::uint32_t type, std::int16_t id) {
    PlugInResFileScope resources;
    handle = ZxGetResource(type, id);
    if (handle) ZxDetachResource(handle);
  }
  ~DetachedResource() {
    if (handle) ZxDisposeHandle(handle);
  }
  DetachedResource(const DetachedResource&) = delete;
  DetachedResource& operator=(const DetachedResource&) = delete;

  KovaHandle get() const noexcept { return handle; }
  std::span<const std::uint8_t> bytes() const {
    return {reinterpret_cast<const std::uint8_t*>(*handle), static_cast<std::size_t>(ZxGetHandleSize(handle))};
  }

 private:
  KovaHandle handle = nullptr;
};

CPlugInView* CreateItemView(const ItemListEntry& item) {
  // Only the masked bits pick the view: 0x88, a disabled static text, maps to kStaticTextItem. Any
  // other unlisted type raises kErrAssertion.
  switch (item.MaskedType()) {
    case kUserItem: return CreateUserItemView(item);
    case kControlItem: return CreateControlItemView(item);
    case kStaticTextItem:
    case kEditTextItem: return CreateTextItemView(item);
    case kIconItem: return CreateIconItemView(item);
    case kPictureItem: return CreatePictureItemView(item);
    default: ThrowTMXError(kErrAssertion);
  }
}

}  // namespace

CPlugInView* CreateUserItemView(const ItemListEntry&) {
  return new CPlugInView;
}

// A description in the item takes precedence. Otherwise the low two bits choose the control, so
// type 5 gives a check box, and low bits 3 give a resource control that takes its ID from the item
// data instead of a title.
CPlugInView* CreateControlItemView(const ItemListEntry& item) {
  bool recognised = false;
  if (CPlugInView* described = CreateViewFromDescription(item, &recognised)) return described;
  CMacControlView* view = nullptr;
  switch (item.type & 3) {
    case kPushButtonItem: view = new CButtonView; break;
    case kCheckBoxItem: view = new CCheckBoxView; break;
    case kRadioButtonItem: view = new CRadioButtonView; break;
    default: {
      auto* resource = new CResControlView;
      resource->SetResourceID(item.ResourceId());
      return resource;
    }
  }
  view->SetTitle(item.data);
  return view;
}

CPlugInView* CreateTextItemView(const ItemListEntry& item) {
  bool recognised = false;
  if (CPlugInView* described = CreateViewFromDescription(item, &recognised)) return described;
  auto* view = new CStaticTextView;
  view->SetText(item.data);
  return view;
}

CPlugInView* CreateIconItemView(const ItemListEntry& item) {
  auto* view = new CIconView;
  view->SetIconID(item.ResourceId());
  return view;
}

CPlugInView* CreatePictureItemView(const ItemListEntry& item) {
  auto* view = new CPictureView;
  view->SetPicture(0, item.ResourceId());
  return view;
}

CItemListView::~CItemListView() = default;

void CItemListView::Load() {
  // The item-list ID must have been set away from its starting value of -1 before Load.
  ThrowIfNull(itemListId != -1 ? 1 : 0);
  DetachedResource resource(kItemListType, itemListId);
  ThrowIfNull(resource.get());
  const auto items = ReadItemList(resource.bytes());
  // A list that announces more than it holds is refused like a missing one.
  ThrowIfNull(items ? &*items : nullptr);
  for (const ItemListEntry& item : *items) {
    // The view is held in a unique_ptr until AddSubView takes it over, so a failing check deletes
    // it. After that the tree's destructor owns it.
    std::unique_ptr<CPlugInView> view(CreateItemView(item));
    ThrowIfNull(view.get());
    view->SetClickable(item.IsEnabled());
    view->SetBounds(&item.rect);
    CPlugInView* added = view.release();
    // Nesting puts an item inside the first earlier item whose rect fully contains it.
    AddSubView(added, true);
    added->Open();
  }
  // Item rects are list-relative, so once all items are added, each top-level child is moved by
  // the list's top-left. MoveBy offsets nested children along with their parent.
  for (CPlugInView* child = GetFirstChild(); child; child = child->GetNextSibling())
    child->MoveBy(Bounds().left, Bounds().top);
  CCustomView::Load();
}

void CItemListView::Opened() {
  // Searches each ancestor's whole subtree, nearest ancestor first, so the closest matching ID
  // wins. kNoViewId never matches, so unset IDs stay unlinked.
  const auto find = [&](std::uint32_t code) -> CScrollControlView* {
    for (CPlugInView* ancestor = GetParent(); ancestor; ancestor = ancestor->GetParent())
      if (CPlugInView* found = ancestor->FindSubViewByID(code))
        // An ID that names another kind of view is left unlinked.
        return dynamic_cast<CScrollControlView*>(found);
    return nullptr;
  };
  horizontal = find(horizontalId);
  vertical = find(verticalId);
  // Orientation 1 is horizontal and 2 is vertical, the same numbers LinkedScrollView reads.
  if (horizontal) horizontal->LinkTarget(this, 1);
  if (vertical) vertical->LinkTarget(this, 2);
  CCustomView::Opened();
}

// Unlinks before the base call, so the scroll views keep no pointer to this view after it closes.
void CItemListView::Closing() {
  if (horizontal) horizontal->LinkTarget(nullptr, 1);
  if (vertical) vertical->LinkTarget(nullptr, 2);
  horizontal = vertical = nullptr;
  CCustomView::Closing();
}

void CItemListView::Draw(const Rect* area) {
  DrawingScope drawing(*this, area);
  CCustomView::Draw(area);
}

// The background colour and pattern are set before ZX_ScrollRect so the exposed strip is filled
// with them. Children are shifted by the same amount, and only the bounds of the uncovered region
// are redrawn.
void CItemListView::Scroll(std::int16_t dh, std::int16_t dv) {
  Rect r;
  GetVisibleRect(&r);
  ZRegion* uncovered = ZX_NewRgn();
  RGBColor back;
  GetBackColor(&back);
  ZX_RGBBackColor(&back);
  BeginPattern();
  ZX_ScrollRect(&r, dh, dv, uncovered);
  Rect exposed;
  ZX_GetRegionBounds(uncovered, &exposed);
  ZX_DisposeRgn(uncovered);
  for (CPlugInView* child = GetFirstChild(); child; child = child->GetNextSibling()) child->Offset(dh, dv);
  Draw(&exposed);
  EndPattern();
}

// Returns the union of the direct children's bounds, or an all-zero rect when there are none.
// Children {0,0,20,40} and {30,10,50,60} give {0,0,50,60}.
void CItemListView::GetContentBounds(Rect* out) {
  Rect content{};
  bool any = false;
  for (CPlugInView* child = GetFirstChild(); child; child = child->GetNextSibling()) {
    if (!any)
      content = child->Bounds();
    else
      ZX_UnionRect(&content, &child->Bounds(), &content);
    any = true;
  }
  *out = content;
}

// After the base lists comes one list: the item-list ID, then either nothing or both scroll IDs. A
// lone four-char code raises when the second is taken, and any extra element raises at ExpectEnd.
void CItemListView::ReadDescription(DescriptionCursor& cursor) {
  CCustomView::ReadDescription(cursor);
  DescriptionList list = cursor.NextList();
  itemListId = static_cast<std::int16_t>(list.TakeInteger());
  if (!list.AtEnd()) {
    horizontalId = list.TakeFourChar();
    verticalId = list.TakeFourChar();
  }
  list.ExpectEnd();
}

CDialogView::~CDialogView() {
  if (pattern) ZX_DisposePixPat(pattern);
}

void CDialogView::SetPort(OpaqueGrafPtr newPort) {
  // Loads the background pattern once, on the first non-null port, with that port current and the
  // module resources in scope, then restores the previous port. A null result is retried on the
  // next SetPort.
  if (newPort && !pattern) {
    OpaqueGrafPort* saved = nullptr;
    ZX_GetPort(&saved);
    ZX_SetPort(newPort);
    {
      PlugInResFileScope resources;
      pattern = LoadPattern(patternId);
    }
    ZX_SetPort(saved);
  }
  CCustomView::SetPort(newPort);
}

// The inner scope frees the dialog resource before the item list is read. Only the size of the
// bounds is kept: {40,40,240,340} becomes {0,0,200,300}.
void CDialogView::Load() {
  {
    DetachedResource resource(kDialogType, dialogId);
    ThrowIfNull(resource.get());
    const auto dialog = ReadDialogResource(resource.bytes());
    ThrowIfNull(dialog ? &*dialog : nullptr);
    const Rect bounds{0, 0, static_cast<std::int16_t>(dialog->bounds.bottom - dialog->bounds.top),
                      static_cast<std::int16_t>(dialog->bounds.right - dialog->bounds.left)};
    SetBounds(&bounds);
    SetClickable(false);
    SetItemListID(dialog->itemListId);
  }
  CItemListView::Load();
}

}  // namespace hostlib
