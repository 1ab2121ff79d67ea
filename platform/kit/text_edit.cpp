/*
 * Makes a parameter display editable as one line of text. It keeps two strings: text, the
 * committed value shown when idle, and typed, a working copy with a caret byte offset used while
 * editingText is set. A click or Return starts editing through beginEdit and takeFocus, which copy
 * text into typed, and keys then change typed. Return, Escape, loss of focus or removal end
 * editing; commit copies typed back and calls the listener only when the text changed. Lengths are
 * UTF-8 byte counts capped at kMaxLength, cut only at character boundaries.
 */
#include "platform/kit/text_edit.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/kit/frame.h"
#include "platform/kit/utf8.h"

CTextEdit::CTextEdit(const CRect& size, CControlListener* listener, std::int32_t tag, const char* initialText,
                     CBitmap* background, std::int32_t style)
    : CParamDisplay(size, background, style) {
  setListener(listener);
  setTag(tag);
  setWantsFocus(true);
  setText(initialText);
}

void CTextEdit::setText(const char* newText) {
  text = newText ? std::string(newText) : std::string();
  // Text that is too long is cut to the last whole character that fits in kMaxLength bytes.
  if (text.size() > kMaxLength) text.resize(utf8::cutToCharacterBoundary(text.data(), kMaxLength));
  // A new text set during editing replaces what was typed and puts the caret at its end.
  if (editingText) {
    typed = text;
    caret = typed.size();
  }
  setDirty(true);
}

// buffer needs room for kMaxLength + 1 bytes: up to kMaxLength of text plus the terminator.
void CTextEdit::getText(char* buffer) const noexcept {
  if (!buffer) return;
  const std::size_t length = std::min(text.size(), kMaxLength);
  std::memcpy(buffer, text.data(), length);
  buffer[length] = 0;
}

// The left pixel at which the text starts for the current alignment; a field 100 wide at x 0 with
// text 40 wide starts at (100 - 40) / 2 = 30 before snapping.
CCoord CTextEdit::textLeft(std::string_view shown) const {
  const kit::PixelFont& pixels = kit::PixelFont::forSize(font.getSize());
  const int width = pixels.textWidth(shown);
  if (horiAlign == kCenterText) return kit::toPixel(size.left + (size.getWidth() - width) / 2);
  if (horiAlign == kRightText) return kit::toPixel(size.right) - width;
  return kit::toPixel(size.left);
}

// Walks the character edges from left to right and keeps the nearest one. On a tie the earlier
// edge wins, because only a strictly smaller distance replaces it.
std::size_t CTextEdit::caretAt(CCoord x) const {
  const kit::PixelFont& pixels = kit::PixelFont::forSize(font.getSize());
  const CCoord left = textLeft(typed);
  std::size_t best = 0;
  CCoord bestDistance = std::abs(x - left);
  CCoord edge = left;
  for (std::size_t i = 0; i < typed.size(); ++i) {
    edge += pixels.advance(typed[i]);
    // The caret only ever stands between characters.
    if (i + 1 < typed.size() && utf8::isContinuationByte(typed[i + 1])) continue;
    if (std::abs(x - edge) < bestDistance) {
      bestDistance = std::abs(x - edge);
      best = i + 1;
    }
  }
  return best;
}

void CTextEdit::draw(CDrawContext* context) {
  if (!editingText) {
    if (!(style & kNoDrawStyle)) {
      drawBackground(context);
      if (!(style & kNoTextStyle)) drawText(context, text.c_str());
    }
    setDirty(false);
    return;
  }
  context->setFillColor(backColor);
  context->drawRect(size, kDrawFilled);
  if (frameColor.alpha > 0) {
    context->setLineWidth(1);
    context->setFrameColor(frameColor);
    context->drawRect(size, kDrawStroked);
  }
  drawText(context, typed.c_str());
  const kit::PixelFont& pixels = kit::PixelFont::forSize(font.getSize());
  // The caret stands one pixel after the text before it, except at the very start.
  const CCoord x = textLeft(typed) + pixels.textWidth(std::string_view(typed).substr(0, caret)) + (caret > 0 ? 1 : 0);
  // Centres one line of the pixel font vertically in the field.
  const CCoord middle = kit::toPixel(size.top + (size.getHeight() - pixels.lineHeight()) / 2);
  context->setDrawMode(kAliasing);
  context->setLineWidth(1);
  context->setFrameColor(fontColor);
  context->drawLine(CPoint(x, middle), CPoint(x, middle + pixels.lineHeight() - 1));
  setDirty(false);
}

CMouseEventResult CTextEdit::onMouseDown(CPoint& where, const CButtonState& buttons) {
  // Only the left button edits. A click inside an active edit moves the caret to the nearest
  // character edge.
  if (!buttons.isLeftButton()) return kMouseEventNotHandled;
  if (editingText) {
    caret = caretAt(where.x);
    invalid();
  } else {
    beginEdit();
    takeFocus();
  }
  return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

std::int32_t CTextEdit::onKeyDown(VstKeyCode& keyCode) {
  if (!editingText) {
    // An idle field reacts only to Return or Enter, which starts editing the same way a click
    // does.
    if (keyCode.virt != VKEY_RETURN && keyCode.virt != VKEY_ENTER) return kKeyNotHandled;
    beginEdit();
    takeFocus();
    return kKeyHandled;
  }
  switch (keyCode.virt) {
    case VKEY_RETURN:
    case VKEY_ENTER:
      finish();
      return kKeyHandled;
    case VKEY_ESCAPE:
      cancel();
      return kKeyHandled;
    case VKEY_BACK: {
      const std::size_t start = utf8::previousCharacter(typed, caret);
      typed.erase(start, caret - start);
      caret = start;
      break;
    }
    case VKEY_DELETE:
      typed.erase(caret, utf8::nextCharacter(typed, caret) - caret);
      break;
    case VKEY_LEFT:
      caret = utf8::previousCharacter(typed, caret);
      break;
    case VKEY_RIGHT:
      caret = utf8::nextCharacter(typed, caret);
      break;
    case VKEY_HOME:
      caret = 0;
      break;
    case VKEY_END:
      caret = typed.size();
      break;
    default: {
      const std::int32_t c = keyCode.virt == VKEY_SPACE ? ' ' : keyCode.character;
      // Only keys with no virtual code, or space, insert text; any other special key goes back
      // unhandled.
      if ((keyCode.virt != 0 && keyCode.virt != VKEY_SPACE) || !utf8::isTypable(c)) return kKeyNotHandled;
      // Kept as UTF-8; a character that no longer fits is dropped whole.
      const std::string bytes = utf8::encode(c);
      if (typed.size() + bytes.size() <= kMaxLength) {
        typed.insert(caret, bytes);
        caret += bytes.size();
      }
    }
  }
  // Every handled key, caret moves included, redraws the field.
  invalid();
  return kKeyHandled;
}

// Calls made while editing do nothing, so typed is not reset. The frame is asked for focus only
// when its focus view is something else.
void CTextEdit::takeFocus() {
  if (editingText) return;
  editingText = true;
  typed = text;
  caret = typed.size();
  invalid();
  if (CFrame* frame = getFrame(); frame && frame->getFocusView() != this) frame->setFocusView(this);
}

// Losing focus while editing keeps what was typed.
void CTextEdit::looseFocus() {
  if (editingText) commit();
}

void CTextEdit::commit() {
  // The reference keeps this object alive until commit returns, even if valueChanged drops every
  // other reference.
  const SharedPointer<CTextEdit> keep(this);
  // editingText is cleared before the listener runs, so the listener sees an idle field holding
  // the new text.
  editingText = false;
  const bool changed = typed != text;
  text = typed;
  invalid();
  setDirty(true);
  // The listener may remove this field from its container.
  if (changed) valueChanged();
  if (isEditing()) endEdit();
}

void CTextEdit::cancel() {
  // Discards typed: text stays as it was and the listener is not told.
  const SharedPointer<CTextEdit> keep(this);
  editingText = false;
  typed.clear();
  invalid();
  setDirty(true);
  if (isEditing()) endEdit();
  if (CFrame* frame = getFrame(); frame && frame->getFocusView() == this) frame->setFocusView(nullptr);
}

// When this field holds focus, finishing goes through the frame's focus change; otherwise it
// commits here directly.
void CTextEdit::finish() {
  if (CFrame* frame = getFrame(); frame && frame->getFocusView() == this)
    frame->setFocusView(nullptr);
  else
    commit();
}

// Editing stops without a commit when the field leaves its container, so removal never calls the
// listener.
void CTextEdit::removed(CViewContainer* container) {
  editingText = false;
  typed.clear();
  if (isEditing()) endEdit();
  CParamDisplay::removed(container);
}

bool CTextEdit::isTypeOf(const char* type) const {
  return kit::sameType(type, "CTextEdit") || CParamDisplay::isTypeOf(type);
}
