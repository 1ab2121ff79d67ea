/*
 * Implements three views: a text view that can become an in-place edit field, an icon view, and a
 * picture view whose pictures come from a module-wide, use-counted cache. The text view creates a
 * text-edit record in BeginFocus, sends keys and clicks to it while it exists, and in EndFocus
 * hands the edited text back through SetText; the record's presence is what marks editing. Icons
 * and pictures are loaded from the plug-in's resource file and detached, so whoever holds a handle
 * disposes of it. Picture views get their pictures from a single manager by ID; picture views
 * create the manager on demand, and it is deleted once it holds no pictures.
 */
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

// A function-local static, so one manager pointer is shared by every picture view and by
// PictureManager. It is null whenever no cache exists.
CCachedPictureManager*& manager() {
  static CCachedPictureManager* instance = nullptr;
  return instance;
}

KovaHandle LoadDetached(std::uint32_t type, std::int16_t id) {
  // The scope keeps the plug-in's resource file current for this lookup. Detaching leaves the
  // caller owning the handle; a missing resource gives null.
  PlugInResFileScope resources;
  KovaHandle handle = ZxGetResource(type, id);
  if (handle) ZxDetachResource(handle);
  return handle;
}

// Saves the port's colours and text settings and puts them back. Without a current port there
// is nothing to save.
class PortTextState {
 public:
  PortTextState() {
    ZX_GetPort(&port);
    if (!port) return;
    ZX_GetForeColor(&fore);
    ZX_GetBackColor(&back);
    font = ZX_GetPortTextFont(port);
    size = ZX_GetPortTextSize(port);
    style = ZX_GetPortTextFace(port);
    mode = ZX_GetPortTextMode(port);
  }
  ~PortTextState() {
    if (!port) return;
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

// The host's edit colours: the predefined colours 33 (text) and 30 (background).
void UseEditColors() {
  ZX_ForeColor(33);
  ZX_BackColor(30);
}

}  // namespace

CStaticTextView::~CStaticTextView() {
  if (record) ZX_TEDispose(record);
}

void CStaticTextView::GetClipboardText(std::uint8_t* out) {
  // Fills a length-prefixed string: out[0] holds the count and the text starts at out[1], so out
  // needs room for 256 bytes. Any scrap failure or empty text leaves an empty string. For example,
  // 300 bytes of text copies and records at most 255.
  if (!out) return;
  out[0] = 0;
  ZScrap* scrap = nullptr;
  std::int32_t size = 0;
  if (ZX_GetCurrentScrap(&scrap) != 0 || ZX_GetScrapFlavorSize(scrap, kZxScrapText, &size) != 0 || size <= 0) return;
  std::int32_t count = std::min<std::int32_t>(size, static_cast<std::int32_t>(kMaxText));
  if (ZX_GetScrapFlavorData(scrap, kZxScrapText, &count, out + 1) != 0) return;
  out[0] = static_cast<std::uint8_t>(std::clamp<std::int32_t>(count, 0, static_cast<std::int32_t>(kMaxText)));
}

void CStaticTextView::BeginFocus() {
  // Does nothing when a record already exists, since that means editing is under way, or when
  // there is no port to draw in.
  if (record || !GetPort()) return;
  DrawingScope drawing(*this, nullptr);
  ZX_TextFont(GetFontID());
  ZX_TextSize(GetFontSize());
  ZX_TextFace(GetFontStyle());
  ZX_TextMode(2);
  Rect r;
  GetEditRect(&r);
  // The colours are saved before the edit colours replace them; EndFocus puts them back.
  ZX_GetForeColor(&savedFore);
  ZX_GetBackColor(&savedBack);
  UseEditColors();
  // The edit rectangle serves as both the record's destination and view rectangle.
  record = ZX_TENew(&r, &r);
  ZX_TESetAlignment(kJustRight, record);
  SetHighlight(true);
  // The view is redrawn highlighted first. The text then goes into the record and is drawn over
  // it, fully selected; 0 to 32767 covers any text within the 255-character limit.
  Update(nullptr);
  ZX_TESetText(text.data(), static_cast<std::int32_t>(text.size()), record);
  ZX_TESetSelect(0, 32767, record);
  ZX_TEUpdate(&r, record);
  ZX_TEActivate(record);
  // modified restarts as false at each focus; a key, or a non-empty record at EndFocus, sets it.
  modified = false;
}

// With commit, a record that holds text becomes the view's text; an emptied record keeps the
// text the view had.
void CStaticTextView::EndFocus(bool commit) {
  if (!GetPort()) {
    // Without a port nothing can be drawn or restored, so the record is dropped and its text is
    // not taken.
    SetHighlight(false);
    if (record) ZX_TEDispose(record);
    record = nullptr;
    return;
  }
  if (!record) return;
  std::int16_t length = 0;
  std::memcpy(&length, reinterpret_cast<const char*>(record) + 60, sizeof length);
  std::string edited;
  const bool take = length > 0 && commit;
  if (length > 0) modified = true;
  // Edited text is cut to 255 characters, the same limit that SetText keeps.
  if (take) edited.assign(*ZX_TEGetText(record), static_cast<std::size_t>(std::min<int>(length, kMaxText)));
  ZX_TEDeactivate(record);
  ZX_TEDispose(record);
  record = nullptr;
  ZX_RGBForeColor(&savedFore);
  ZX_RGBBackColor(&savedBack);
  SetHighlight(false);
  // SetText runs last, after the record is gone and the colours are restored.
  if (take) SetText(edited);
}

// The view has no control whose characters it must filter: every key goes to the record.
void CStaticTextView::KeyDown(char character, std::uint8_t* handled) {
  *handled = 0;
  if (!record) return;
  UseEditColors();
  // Each key is followed by redrawing the visible part from the record. Keys count as handled only
  // while a record exists.
  ZX_TEKey(character, record);
  Rect visible;
  GetVisibleRect(&visible);
  ZX_TEUpdate(&visible, record);
  modified = true;
  *handled = 1;
}

bool CStaticTextView::TrackMouse(const EventRecord* event, bool) {
  // The port's text settings are saved for the whole click and put back on return. A click inside
  // an open record extends the selection when Shift is held. Without a record, the click begins
  // editing only if the view can take focus and the root is active. The click is always reported
  // as handled.
  PortTextState saved;
  ZX_TextFont(3);
  ZX_TextSize(9);
  ZX_TextMode(2);
  if (record)
    ZX_TEClick(event->where, (event->modifiers & kShiftKeyModifier) != 0, record);
  else if (CanFocus() && GetRootView()->IsActive())
    BeginFocus();
  return true;
}

void CStaticTextView::Tick(std::int32_t n) {
  CCustomView::Tick(n);
  // Idle time goes to the record only while editing.
  if (record) ZX_TEIdle(record);
}

void CStaticTextView::Activate() {
  CCustomView::Activate();
  // While editing, a change of activation redraws the view, because DrawSelf shows the record only
  // while the view is active.
  if (record) Update(nullptr);
}

void CStaticTextView::Deactivate() {
  CCustomView::Deactivate();
  if (record) Update(nullptr);
}

void CStaticTextView::SetText(std::string_view newText) {
  // The text is cut to 255 characters before comparing, so a longer string whose first 255
  // characters match changes nothing. Without a port or parent the text is stored but not drawn;
  // otherwise the parent redraws the view's bounds.
  newText = newText.substr(0, kMaxText);
  if (newText == text) return;
  text.assign(newText);
  if (!GetPort() || !GetParent()) return;
  DrawingScope drawing(*this, nullptr);
  GetParent()->Update(&Bounds());
}

void CStaticTextView::GetEditRect(Rect* rect) {
  // Insets the visible rect by 3 at top and bottom, 1 at left and 3 at right. A height above 11
  // moves the rect down by (height - 11)/2 + 1, and then the top rises by 2. Example: visible rows
  // 0 to 30 give 3 to 27, a height of 24 and a shift of 7, so 10 to 34, then a top of 8.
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
  // While the text is being edited, the record shows over it.
  if (record && IsActive()) ZX_TEUpdate(area, record);
}

void CStaticTextView::DrawText(const Rect*) {
  // Text is drawn inside the bounds inset by 3 on every side, in the view's colours and font; the
  // port's own settings return when saved goes out of scope.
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
  // A font with no line height could fit no line, so nothing is drawn.
  if (lineHeight <= 0) return;
  // A box at least one line tall is drawn with ZX_TETextBox. A shorter box is drawn by hand after
  // growing 2 pixels upward, one line per CR or LF.
  if (box->bottom - box->top >= lineHeight) {
    ZX_TETextBox(chars, length, box, just);
    return;
  }
  Rect extended = *box;
  extended.top = static_cast<std::int16_t>(extended.top - 2);
  // Example: with a line height of 12, a 10-pixel box grows to 12 and holds 1 line, while a
  // 9-pixel box grows to 11 and draws nothing.
  const int lines = (extended.bottom - extended.top) / lineHeight;
  Rect line{extended.top, extended.left, static_cast<std::int16_t>(extended.top + lineHeight), extended.right};
  int at = 0;
  for (int i = 0; i < lines && at < length; ++i) {
    int end = at;
    while (end < length && chars[end] != '\r' && chars[end] != '\n') ++end;
    // The break character is stepped over; the last line has none to skip.
    const int next = end < length ? end + 1 : end;
    int count = end - at;
    const int width = line.right - line.left;
    // Characters are dropped from the end of the line until it fits the width.
    while (count > 0 && ZX_TextWidth(chars, static_cast<std::int16_t>(at), static_cast<std::int16_t>(count)) > width)
      --count;
    if (count > 0) {
      const int diff = width - ZX_TextWidth(chars, static_cast<std::int16_t>(at), static_cast<std::int16_t>(count));
      // Right justification puts all spare width on the left, centre puts half of it (rounded
      // down), and any other value puts none. Example: width 100 with text 70 wide gives 30, 15 or
      // 0.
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
  // A view without a parent counts as having a clickable parent. ShadedForeColor gets true only
  // when the parent is clickable and the view is both control-highlighted and highlighted.
  const bool parentClickable = !GetParent() || GetParent()->IsClickable();
  ShadedForeColor(parentClickable && IsControlHighlighted() && IsHighlighted(), color);
}

void CStaticTextView::ReadDescription(DescriptionCursor& cursor) {
  // The next list mixes strings and justification constants in any order. Strings are joined and
  // kept at 255 characters, the last constant decides the justification, and any other constant
  // throws. An empty list gives empty text with default justification.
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
  // The same ID does nothing; -1 leaves no icon, and any other ID loads a detached copy, which is
  // null if the resource is missing.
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
    // A missing resource leaves no picture and id at -1, while cacheId keeps the ID that was asked
    // for.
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
    // A new entry holds only its cache ID; SetPicture loads its picture. Each call adds one use,
    // to be matched by one ReleasePicture.
    found = new CCachedPicture;
    found->cacheId = id;
    pictures.push_back(found);
  }
  found->AddUse();
  return found;
}

void CCachedPictureManager::ReleasePicture(CCachedPicture* picture) {
  const auto it = std::find(pictures.begin(), pictures.end(), picture);
  // A pointer the cache does not hold is ignored; an entry is deleted only when its use count
  // reaches zero.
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
  // Each picture view makes sure the shared manager exists.
  if (!manager()) manager() = new CCachedPictureManager;
}

CPictureView::~CPictureView() {
  CCachedPictureManager* cache = manager();
  // The view releases up to three pictures. The manager is deleted once it holds none, so the
  // cache goes away when no picture is in use.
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
  // Only states 0 to 2 are accepted; GetCurrentPicture treats 1 as highlighted and 2 as not
  // clickable.
  ThrowIfFalse(state >= 0 && state <= 2 ? 1 : 0);
  CCachedPicture*& slot = pictures[state];
  // The slot gives back its picture when cleared with -1 or moved to another ID; keeping the same
  // ID keeps the same shared picture.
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
  // Loads whenever the entry's ID differs from the one asked for, as with an entry whose earlier
  // load failed and left -1.
  if (slot && slot->GetID() != id) slot->Load(id);
  InvalidateBounds();
}

std::int16_t CPictureView::GetPictureID(std::int16_t state) {
  if (state < 0 || state > 2 || !pictures[state]) return -1;
  return pictures[state]->GetID();
}

CCachedPicture* CPictureView::GetCurrentPicture() {
  // The picture for state 2 wins while the view is not clickable, then the state 1 picture while
  // highlighted; otherwise state 0, which may be null.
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
  // Redraws only when clickability actually changes, since that can choose the state 2 picture.
  if (changed) Update(nullptr);
}

void CPictureView::DrawSelf(const Rect*) {
  if (CCachedPicture* picture = GetCurrentPicture()) picture->Draw(&Bounds());
}

void CPictureView::ReadDescription(DescriptionCursor& cursor) {
  // The manager is created first so SetPicture has a cache. Each entry is a state constant
  // followed by a picture ID or a string; a string is skipped and leaves that state unchanged. An
  // empty list or an unknown state throws.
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
