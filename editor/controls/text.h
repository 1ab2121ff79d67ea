// Text controls of the product editors: a fixed label, the value display that draws the page image
// under its text, and the numeric value entry field.
#pragma once

#include <cstddef>
#include <cstdint>

#include "editor/controls/value_edit_host.h"
#include "platform/kit/param_display.h"
#include "platform/kit/text_edit.h"

// A black label in the very small font, left-aligned, over whatever lies beneath it. The text is the
// caller's and must outlive the label; it is read on every draw.
class CLabel2 : public CParamDisplay {
 public:
  CLabel2(const CRect& size, const char* text);

  const char* getText() const noexcept { return text; }
  void draw(CDrawContext* context) override;

 private:
  const char* text;
};

// A value display configured entirely by its creator (background, back offset, font, colours and
// string converter). Its value is in display units and is written with setValueUnbounded.
class CBackDisplay : public CParamDisplay {
 public:
  using CParamDisplay::CParamDisplay;
};

// The numeric entry field. It remembers which parameter it edits and, whenever it loses the focus,
// hands the field's text to the editor with that tag (-1 when no entry was open), then forgets it.
// Only printable ASCII is accepted, at most kMaxEntryLength characters.
//
// The editor owns the field and shows it only while an entry is open: openEntry() puts it on a page
// (once) and takes the focus, closeEntry() takes it off the page again; the page holds a reference
// of its own in between. Opening a new entry while one is open first commits the open one.
class CMyTextEdit : public CTextEdit {
 public:
  static constexpr std::size_t kMaxEntryLength = 63;

  // Without a listener the editor is not told; the listener is meant to be the editor's.
  CMyTextEdit(const CRect& size, ValueEditHost* editor, CControlListener* listener, std::int32_t tag,
              const char* text = nullptr, CBitmap* background = nullptr, std::int32_t style = 0);

  // Adds the field to page on top (unless it is there already), sets the text and opens the entry
  // for tag with the focus on the field.
  void openEntry(CViewContainer& page, std::int32_t tag, const char* text);
  // Takes the field off its page, dropping the page's reference. Safe from applyValueEdit.
  void closeEntry();

  void beginEditForTag(std::int32_t tag);
  std::int32_t getEditedTag() const noexcept { return editedTag; }
  ValueEditHost* getEditor() const noexcept { return editor; }

  // Characters outside printable ASCII are dropped and the text is cut to kMaxEntryLength.
  void setText(const char* newText) override;
  // Refuses characters outside printable ASCII and drops those that would overfill the field.
  std::int32_t onKeyDown(VstKeyCode& keyCode) override;
  void looseFocus() override;

 private:
  // Reports the open entry, through the frame when the field holds the focus.
  void commitOpenEntry();

  ValueEditHost* editor;
  std::int32_t editedTag = -1;
};
