// Leaf views that show resource content: a text in the view's colours with the library's fixed
// font, an icon, and a picture per state drawn from the module's shared picture cache.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "hostlib/views/custom_view.h"

namespace hostlib {

inline constexpr std::int16_t kJustLeft = -2;
inline constexpr std::int16_t kJustRight = -1;
inline constexpr std::int16_t kJustDefault = 0;
inline constexpr std::int16_t kJustCenter = 1;

// A text drawn in the view's colours. It never takes the focus itself (CanFocus is false); a
// subclass that answers true edits the text in place: the focus opens an edit record on the edit
// rectangle holding the text, keys and clicks go to it, and ending the focus with commit takes
// the record's text as the view's text.
class CStaticTextView : public CCustomView {
 public:
  ~CStaticTextView() override;

  virtual std::int16_t GetFontID() { return 3; }
  virtual std::int16_t GetFontSize() { return 9; }
  virtual std::int16_t GetFontStyle() { return 0; }
  virtual void GetEditRect(Rect* rect);
  // The clipboard's text, length-prefixed, at most 255 characters; empty when it holds none.
  virtual void GetClipboardText(std::uint8_t* text);
  virtual void DrawText(const Rect* area);
  virtual void DrawTextBox(const char* text, std::int16_t length, const Rect* box, std::int16_t justification);

  void DrawSelf(const Rect* area) override;
  void GetForeColor(RGBColor* color) override;
  void ReadDescription(DescriptionCursor& cursor) override;
  bool CanFocus() override { return false; }
  void BeginFocus() override;
  void EndFocus(bool commit) override;
  void KeyDown(char character, std::uint8_t* handled) override;
  bool TrackMouse(const EventRecord* event, bool synthesized) override;
  void Tick(std::int32_t n) override;
  void Activate() override;
  void Deactivate() override;

  bool IsEditing() const noexcept { return record != nullptr; }
  bool IsModified() const noexcept { return modified; }

  void SetText(std::string_view text);
  const std::string& GetText() const noexcept { return text; }
  std::int16_t Justification() const noexcept { return justification; }
  void SetJustification(std::int16_t value) noexcept { justification = value; }

 private:
  bool modified = false;
  ZTERecord* record = nullptr;
  std::string text;
  std::int16_t justification = kJustDefault;
  RGBColor savedFore{};
  RGBColor savedBack{};
};

class CIconView : public CCustomView {
 public:
  ~CIconView() override;
  void SetIconID(std::int16_t id);
  std::int16_t GetIconID() const noexcept { return static_cast<std::int16_t>(iconId); }
  void DrawSelf(const Rect* area) override;

 private:
  std::int32_t iconId = -1;
  KovaHandle icon = nullptr;
};

class CCachedPicture {
 public:
  virtual ~CCachedPicture();
  virtual void Draw(const Rect* rect);
  void Load(std::int16_t id);
  std::int16_t GetID() const noexcept { return id; }
  void AddUse() noexcept { ++uses; }
  void RemoveUse() noexcept {
    if (uses > 0) --uses;
  }
  std::int16_t GetUseCount() const noexcept { return uses; }

  // The ID the picture is cached under, kept even when its resource is missing.
  std::int16_t cacheId = -1;

 private:
  KovaHandle picture = nullptr;
  std::int16_t id = -1;
  std::int16_t uses = 0;
};

class CCachedPictureManager {
 public:
  virtual ~CCachedPictureManager();
  virtual CCachedPicture* GetPicture(std::int16_t id);
  virtual void ReleasePicture(CCachedPicture* picture);
  virtual std::int32_t GetCount() const;

 private:
  std::vector<CCachedPicture*> pictures;
};

// The module's picture cache; null until the first picture view needs it.
CCachedPictureManager* PictureManager();

class CPictureView : public CCustomView {
 public:
  CPictureView();
  ~CPictureView() override;

  virtual void SetPicture(std::int16_t state, std::int16_t id);
  virtual std::int16_t GetPictureID(std::int16_t state);
  virtual CCachedPicture* GetCurrentPicture();

  void SetHighlight(bool on) override;
  void SetClickable(bool on) override;
  void DrawSelf(const Rect* area) override;
  void ReadDescription(DescriptionCursor& cursor) override;

 private:
  CCachedPicture* pictures[3] = {};
};

}  // namespace hostlib
