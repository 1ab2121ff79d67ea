#include "hostlib/views/static_text_view.h"

#include <algorithm>
#include <cstring>

#include "hostlib/core/tmx_error.h"
#include "hostlib/views/view_host.h"
#include "platform/kova/zellext.h"

namespace hostlib {
namespace {

constexpr std::uint32_t kIconType = 0x49434F4E;     // 'ICON'
constexpr std::uint32_t kPictureType = 0x50494354;  // 'PICT'
constexpr std::size_t kMaxText = 255;

CCachedPictureManager*& manager() {
  static CCachedPictureManager* instance = nullptr;
  return instance;
}

KovaHandle LoadDetached(std::uint32_t type, std::int16_t id) {
  PlugInResFileScope resources;
  KovaHandle handle = ZxGetResource(type, id);
  if (handle) ZxDetachResource(handle);
  return handle;
}

// Saves the port's colours and text settings and puts them back.
class PortTextState {
 public:
  PortTextState() {
    ZX_GetPort(&port);
    ZX_GetForeColor(&fore);
    ZX_GetBackColor(&back);
    font = ZX_GetPortTextFont(port);
    size = ZX_GetPortTextSize(port);
    style = ZX_GetPortTextFace(port);
    mode = ZX_GetPortTextMode(port);
  }
  ~PortTextState() {
    ZX_RGBForeColor(&fore);
    ZX_RGBBackColor(&back);
    ZX_TextFont(font);
    ZX_TextSize(size);
    ZX_TextFace(style);
    ZX_TextMode(mode);
  }

 private:
  OpaqueGrafPort* port = nullptr;
  RGBColor fore{}, back{};
  std::int16_t font = 0, size = 0, style = 0, mode = 0;
};

}  // namespace

void CStaticTextView::SetText(std::string_view newText) {
  newText = newText.substr(0, kMaxText);
  if (newText == text) return;
  text.assign(newText);
  if (!GetPort() || !GetParent()) return;
  DrawingScope drawing(*this, nullptr);
  GetParent()->Update(&Bounds());
}

void CStaticTextView::GetEditRect(Rect* rect) {
  GetVisibleRect(rect);
  rect->top = static_cast<std::int16_t>(rect->top + 3);
  rect->bottom = static_cast<std::int16_t>(rect->bottom - 3);
  rect->left = static_cast<std::int16_t>(rect->left + 1);
  rect->right = static_cast<std::int16_t>(rect->right - 3);
  const int height = rect->bottom - rect->top;
  if (height > 11) ZX_OffsetRect(rect, 0, static_cast<std::int16_t>((height - 11) / 2 + 1));
  rect->top = static_cast<std::int16_t>(rect->top - 2);
}

void CStaticTextView::DrawSelf(const Rect* area) {
  DrawBackground(area);
  DrawText(area);
}

void CStaticTextView::DrawText(const Rect*) {
  Rect r = Bounds();
  ZX_InsetRect(&r, 3, 3);
  PortTextState saved;
  RGBColor fore, back;
  GetForeColor(&fore);
  GetBackColor(&back);
  ZX_RGBForeColor(&fore);
  ZX_RGBBackColor(&back);
  ZX_TextFont(GetFontID());
  ZX_TextSize(GetFontSize());
  ZX_TextFace(GetFontStyle());
  ZX_TextMode(1);
  DrawTextBox(text.data(), static_cast<std::int16_t>(text.size()), &r, justification);
}

void CStaticTextView::DrawTextBox(const char* chars, std::int16_t length, const Rect* box, std::int16_t just) {
  FontInfo info;
  ZX_GetFontInfo(&info);
  const int lineHeight = info.ascent + info.descent + info.leading;
  if (lineHeight <= 0) return;
  if (box->bottom - box->top >= lineHeight) {
    ZX_TETextBox(chars, length, box, just);
    return;
  }
  Rect extended = *box;
  extended.top = static_cast<std::int16_t>(extended.top - 2);
  const int lines = (extended.bottom - extended.top) / lineHeight;
  Rect line{extended.top, extended.left, static_cast<std::int16_t>(extended.top + lineHeight), extended.right};
  int at = 0;
  for (int i = 0; i < lines && at < length; ++i) {
    int end = at;
    while (end < length && chars[end] != '\r' && chars[end] != '\n') ++end;
    const int next = end < length ? end + 1 : end;
    int count = end - at;
    const int width = line.right - line.left;
    while (count > 0 && ZX_TextWidth(chars, static_cast<std::int16_t>(at), static_cast<std::int16_t>(count)) > width)
      --count;
    if (count > 0) {
      const int diff = width - ZX_TextWidth(chars, static_cast<std::int16_t>(at), static_cast<std::int16_t>(count));
      const int leftSpace = just == kJustRight ? diff : just == kJustCenter ? diff / 2 : 0;
      ZX_EraseRect(&line);
      ZX_MoveTo(static_cast<std::int16_t>(line.left + leftSpace),
                static_cast<std::int16_t>(line.bottom - info.descent));
      ZX_DrawText(chars, static_cast<std::int16_t>(at), static_cast<std::int16_t>(count));
    }
    ZX_OffsetRect(&line, 0, static_cast<std::int16_t>(lineHeight));
    at = next;
  }
}

void CStaticTextView::GetForeColor(RGBColor* color) {
  const bool parentClickable = !GetParent() || GetParent()->IsClickable();
  ShadedForeColor(parentClickable && IsControlHighlighted() && IsHighlighted(), color);
}

void CStaticTextView::ReadDescription(DescriptionCursor& cursor) {
  CCustomView::ReadDescription(cursor);
  DescriptionList list = cursor.NextList();
  std::string built;
  std::int16_t just = kJustDefault;
  while (!list.AtEnd()) {
    if (list.PeekKind() == kNodeString) {
      built += list.TakeString();
      built.resize(std::min(built.size(), kMaxText));
      continue;
    }
    switch (list.TakeConstant()) {
      case kConstLeft: just = kJustLeft; break;
      case kConstRight: just = kJustRight; break;
      case kConstCenter: just = kJustCenter; break;
      case kConstDefault: just = kJustDefault; break;
      default: ThrowTMXError(kErrAssertion);
    }
  }
  text = built;
  justification = just;
}

CIconView::~CIconView() {
  if (icon) ZxDisposeHandle(icon);
}

void CIconView::SetIconID(std::int16_t id) {
  if (id == iconId) return;
  iconId = id;
  if (icon) ZxDisposeHandle(icon);
  icon = nullptr;
  if (id != -1) icon = LoadDetached(kIconType, id);
}

void CIconView::DrawSelf(const Rect*) {
  if (icon) ZX_PlotIcon(&Bounds(), icon);
}

CCachedPicture::~CCachedPicture() {
  if (picture) ZxDisposeHandle(picture);
}

void CCachedPicture::Draw(const Rect* rect) {
  if (picture) ZX_DrawPicture(picture, rect);
}

void CCachedPicture::Load(std::int16_t newId) {
  if (picture) ZxDisposeHandle(picture);
  picture = LoadDetached(kPictureType, newId);
  if (picture) {
    id = newId;
  } else {
    ZxResError();
    id = -1;
  }
}

CCachedPictureManager::~CCachedPictureManager() {
  for (CCachedPicture* picture : pictures) delete picture;
}

// Pictures are shared by the ID they were asked for, also while their resource is missing.
CCachedPicture* CCachedPictureManager::GetPicture(std::int16_t id) {
  CCachedPicture* found = nullptr;
  for (CCachedPicture* picture : pictures)
    if (picture->cacheId == id) found = picture;
  if (!found) {
    found = new CCachedPicture;
    found->cacheId = id;
    pictures.push_back(found);
  }
  found->AddUse();
  return found;
}

void CCachedPictureManager::ReleasePicture(CCachedPicture* picture) {
  const auto it = std::find(pictures.begin(), pictures.end(), picture);
  if (it == pictures.end()) return;
  picture->RemoveUse();
  if (picture->GetUseCount() > 0) return;
  pictures.erase(it);
  delete picture;
}

std::int32_t CCachedPictureManager::GetCount() const {
  return static_cast<std::int32_t>(pictures.size());
}

CCachedPictureManager* PictureManager() {
  return manager();
}

CPictureView::CPictureView() {
  if (!manager()) manager() = new CCachedPictureManager;
}

CPictureView::~CPictureView() {
  CCachedPictureManager* cache = manager();
  for (CCachedPicture*& picture : pictures)
    if (picture && cache) cache->ReleasePicture(picture);
  if (cache && cache->GetCount() == 0) {
    delete cache;
    manager() = nullptr;
  }
}

// A state that gets a different ID gives back its shared picture and takes the one for the new
// ID, so views that share the old picture keep showing it.
void CPictureView::SetPicture(std::int16_t state, std::int16_t id) {
  ThrowIfFalse(state >= 0 && state <= 2 ? 1 : 0);
  CCachedPicture*& slot = pictures[state];
  if (slot && (id == -1 || slot->cacheId != id)) {
    if (manager()) manager()->ReleasePicture(slot);
    slot = nullptr;
  }
  if (!slot && id != -1) {
    // The cache goes when the last picture is released, even while picture views without a
    // picture remain; the next picture starts a new one.
    if (!manager()) manager() = new CCachedPictureManager;
    slot = manager()->GetPicture(id);
    ThrowIfNull(slot);
  }
  if (slot && slot->GetID() != id) slot->Load(id);
  InvalidateBounds();
}

std::int16_t CPictureView::GetPictureID(std::int16_t state) {
  if (state < 0 || state > 2 || !pictures[state]) return -1;
  return pictures[state]->GetID();
}

CCachedPicture* CPictureView::GetCurrentPicture() {
  if (!IsClickable() && pictures[2]) return pictures[2];
  if (IsHighlighted() && pictures[1]) return pictures[1];
  return pictures[0];
}

void CPictureView::SetHighlight(bool on) {
  CCustomView::SetHighlight(on);
}

void CPictureView::SetClickable(bool on) {
  const bool changed = on != IsClickable();
  CCustomView::SetClickable(on);
  if (changed) Update(nullptr);
}

void CPictureView::DrawSelf(const Rect*) {
  if (CCachedPicture* picture = GetCurrentPicture()) picture->Draw(&Bounds());
}

void CPictureView::ReadDescription(DescriptionCursor& cursor) {
  if (!manager()) manager() = new CCachedPictureManager;
  CCustomView::ReadDescription(cursor);
  DescriptionList list = cursor.NextList();
  if (list.AtEnd()) ThrowTMXError(kErrAssertion);
  while (!list.AtEnd()) {
    const std::int32_t state = list.TakeConstant();
    if (state != kConstNormal && state != kConstClicked && state != kConstDisabled) ThrowTMXError(kErrAssertion);
    if (list.PeekKind() == kNodeString) {
      list.Skip();
      continue;
    }
    SetPicture(static_cast<std::int16_t>(state - kConstNormal), static_cast<std::int16_t>(list.TakeInteger()));
  }
}

}  // namespace hostlib
