#include "editor/controls/text.h"

#include <array>
#include <utility>

#include "platform/kit/draw_context.h"
#include "platform/kit/frame.h"
#include "platform/kit/view_container.h"

namespace {

constexpr bool isPrintableAscii(std::int32_t c) noexcept {
  return c >= 32 && c <= 126;
}

}  // namespace

CLabel2::CLabel2(const CRect& size, const char* text) : CParamDisplay(size, nullptr, 0), text(text) {
  setDirty(true);
}

void CLabel2::draw(CDrawContext* context) {
  if (text) {
    context->setFont(kNormalFontVerySmall, 0, -1);
    context->setFontColor(kBlackCColor);
    context->drawString(text, size, kLeftText, true);
  }
  setDirty(false);
}

CMyTextEdit::CMyTextEdit(const CRect& size, ValueEditHost* editor, CControlListener* listener, std::int32_t tag,
                         const char* text, CBitmap* background, std::int32_t style)
    : CTextEdit(size, listener, tag, nullptr, background, style), editor(editor) {
  // Here rather than in the base, whose constructor would bypass the filtering.
  setText(text);
}

void CMyTextEdit::setText(const char* newText) {
  std::array<char, kMaxEntryLength + 1> kept{};
  std::size_t length = 0;
  for (const char* c = newText; c && *c && length < kMaxEntryLength; ++c)
    if (isPrintableAscii(static_cast<unsigned char>(*c))) kept[length++] = *c;
  CTextEdit::setText(kept.data());
}

std::int32_t CMyTextEdit::onKeyDown(VstKeyCode& keyCode) {
  const bool typesCharacter = keyCode.virt == 0 || keyCode.virt == VKEY_SPACE;
  if (isEditingText() && typesCharacter) {
    const std::int32_t c = keyCode.virt == VKEY_SPACE ? ' ' : keyCode.character;
    if (!isPrintableAscii(c)) return kKeyNotHandled;
    if (getTypedText().size() >= kMaxEntryLength) return kKeyHandled;
  }
  return CTextEdit::onKeyDown(keyCode);
}

void CMyTextEdit::commitOpenEntry() {
  if (editedTag == -1 && !isEditingText()) return;
  if (CFrame* frame = getFrame(); frame && frame->getFocusView() == this)
    frame->setFocusView(nullptr);
  else
    looseFocus();
}

void CMyTextEdit::openEntry(CViewContainer& page, std::int32_t tag, const char* text) {
  const SharedPointer<CMyTextEdit> keep(this);
  commitOpenEntry();
  if (getParentContainer() != &page) {
    closeEntry();
    // The page takes over a reference of its own; the editor's stays with the editor.
    remember();
    if (!page.addView(this)) forget();
  }
  setText(text);
  beginEdit();
  if (CFrame* frame = getFrame()) frame->setFocusView(this);
  beginEditForTag(tag);
}

void CMyTextEdit::closeEntry() {
  if (CViewContainer* page = getParentContainer()) page->removeView(this, true);
}

void CMyTextEdit::beginEditForTag(std::int32_t tag) {
  // Without this the text typed for the open entry would be reported under the new tag, or lost.
  if (editedTag != -1) commitOpenEntry();
  editedTag = tag;
  CFrame* frame = getFrame();
  if (!frame || frame->getFocusView() != this) beginEdit();
  CTextEdit::takeFocus();
}

void CMyTextEdit::looseFocus() {
  // The editor may take the field off its page, dropping the last reference but ours.
  const SharedPointer<CMyTextEdit> keep(this);
  CTextEdit::looseFocus();
  // A copy: the editor may set a new text while it reads this one.
  std::array<char, kMaxEntryLength + 1> entered{};
  const char* shown = getText();
  for (std::size_t i = 0; i < kMaxEntryLength && shown[i]; ++i) entered[i] = shown[i];
  // Cleared before the editor hears of it, so that an editor opening the next entry from
  // applyValueEdit does not see this one still open.
  const std::int32_t tag = std::exchange(editedTag, -1);
  if (listener && editor) editor->applyValueEdit(tag, entered.data());
}
