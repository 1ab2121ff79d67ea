// An editable text field drawn by the kit. Taking the focus opens it for typing (caret at the end);
// printable keys insert (any character, kept as UTF-8), Backspace and Delete remove a character, the
// arrows, Home and End move the caret between characters. Return or Enter commits and gives up the
// focus, Escape cancels, and losing the focus any other way commits too. A commit that changed the text tells the listener. While editing the field shows the back
// colour and the frame colour; otherwise it draws like a display of its text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/kit/param_display.h"

class CTextEdit : public CParamDisplay {
 public:
  static constexpr std::size_t kMaxLength = kParamDisplayTextSize - 1;

  CTextEdit(const CRect& size, CControlListener* listener, std::int32_t tag, const char* text = nullptr,
            CBitmap* background = nullptr, std::int32_t style = 0);

  // Cut to kMaxLength bytes, never inside a character; while editing, replaces what is being typed as well.
  virtual void setText(const char* newText);
  const char* getText() const noexcept { return text.c_str(); }
  // Copies the text into a buffer of kParamDisplayTextSize bytes.
  void getText(char* buffer) const noexcept;

  bool isEditingText() const noexcept { return editingText; }
  std::string_view getTypedText() const noexcept { return typed; }
  std::size_t getCaretPosition() const noexcept { return caret; }

  void draw(CDrawContext* context) override;
  CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
  std::int32_t onKeyDown(VstKeyCode& keyCode) override;
  void takeFocus() override;
  void looseFocus() override;
  // Removed from its container while typing (the frame closing, say): the typing is dropped silently.
  void removed(CViewContainer* container) override;

  bool isTypeOf(const char* type) const override;
  CView* newCopy() const override { return new CTextEdit(*this); }

 private:
  void commit();
  void cancel();
  void finish();
  std::size_t caretAt(CCoord x) const;
  CCoord textLeft(std::string_view shown) const;

  std::string text;
  std::string typed;
  std::size_t caret = 0;
  bool editingText = false;
};
