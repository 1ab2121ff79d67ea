// A port and a scripted mouse for view tests, and a view that records what reaches it.
#pragma once

#include <unistd.h>

#include <string>
#include <vector>

#include "hostlib/views/plugin_view.h"
#include "platform/kova/zellext_draw_world.h"

namespace viewtest {

// Takes the corners in left, top, right, bottom order, but Rect stores top, left, bottom, right.
// Each value is narrowed to 16 bits.
inline Rect R(int left, int top, int right, int bottom) {
  return {static_cast<std::int16_t>(top), static_cast<std::int16_t>(left), static_cast<std::int16_t>(bottom),
          static_cast<std::int16_t>(right)};
}
// Takes h first, although Point stores v first.
inline Point P(int h, int v) {
  return {static_cast<std::int16_t>(v), static_cast<std::int16_t>(h)};
}

// what = 1 is the kind the event tests also expect from a prepared mouse-down. Modifiers and
// message pass through unchanged.
inline EventRecord MouseDownAt(Point where, std::uint16_t modifiers = 0, std::uint32_t message = 0) {
  EventRecord event{};
  event.what = 1;
  event.message = message;
  event.where = where;
  event.modifiers = modifiers;
  return event;
}

// Casting through unsigned char keeps a character of 128 or above in the low byte instead of
// sign-extending it into the higher bits of message.
inline EventRecord KeyEvent(char character, std::uint16_t modifiers = 0) {
  EventRecord event{};
  event.what = 3;
  event.message = static_cast<unsigned char>(character);
  event.modifiers = modifiers;
  return event;
}

// A fresh drawing world with one window port of the given size at the screen's top-left.
class PortFixture {
 public:
  // Resetting before creating the port means every fixture starts from an empty drawing world. The
  // destructor resets again after disposing, so queued mouse samples cannot reach the next test.
  explicit PortFixture(int width = 200, int height = 150) {
    zellext::ResetDrawWorld();
    port = zellext::NewOffscreenPort(width, height);
  }
  ~PortFixture() {
    zellext::DisposeOffscreenPort(port);
    zellext::ResetDrawWorld();
  }
  // Press at `where` and release there.
  void Click(Point where) {
    // A press followed by a release at the same point.
    const zellext::MouseSample samples[] = {{where, true}, {where, false}};
    // Sets the position with the button down, so a read made before the queue is consumed already
    // sees the press at `where`.
    zellext::SetMousePosition(where, true);
    zellext::QueueMouse(samples);
  }

  OpaqueGrafPtr port = nullptr;
};

class RecordingView : public hostlib::CPlugInView {
 public:
  // Each entry in `log` is "name:event". A null log turns recording off.
  explicit RecordingView(std::vector<std::string>* log = nullptr, const char* name = "") : log(log), name(name) {}

  bool CanFocus() override { return focusable; }
  void BeginFocus() override { Note("begin"); }
  void EndFocus(bool commit) override { Note(commit ? "end+" : "end-"); }
  // Marks every key as handled so the key stops at this view.
  void KeyDown(char c, std::uint8_t* handled) override {
    Note(std::string("key ") + c);
    *handled = 1;
  }
  void Click(const EventRecord* event) override {
    Note("click");
    // Calls the base after logging so the view's normal click handling still runs.
    CPlugInView::Click(event);
  }
  void SetHighlight(bool on) override {
    // Only switching the highlight on is logged, while both on and off reach the base.
    if (on) Note("highlight");
    CPlugInView::SetHighlight(on);
  }
  void DrawSelf(const Rect* area) override {
    Note("draw");
    CPlugInView::DrawSelf(area);
  }

  // CanFocus returns this value, so a test sets it to true to make the view take focus.
  bool focusable = false;

 private:
  void Note(const std::string& what) {
    if (log) log->push_back(name + ":" + what);
  }
  std::vector<std::string>* log;
  std::string name;
};

inline RecordingView* AddChild(hostlib::CPlugInView& parent, Rect bounds, std::vector<std::string>* log = nullptr,
                               const char* name = "", bool clickable = true) {
  // Created with new and handed to the parent through AddSubView. The raw pointer is returned so
  // the test can set fields such as `focusable`.
  auto* view = new RecordingView(log, name);
  view->SetBounds(&bounds);
  view->SetClickable(clickable);
  parent.AddSubView(view, false);
  return view;
}

}  // namespace viewtest

#include <cstring>
#include <filesystem>
#include <map>

#include "hostlib/process/process.h"
#include "hostlib/views/control_view.h"
#include "platform/kova/rsr_format.h"
#include "platform/kova/zellext.h"

namespace viewtest {

// Item lists and dialogs in the resource layout the views read.
class ItemListBuilder {
 public:
  // Appends one item and returns the builder so calls can be chained.
  ItemListBuilder& Item(Rect rect, std::uint8_t type, const std::string& text) {
    items.push_back({rect, type, text});
    return *this;
  }
  // Stores the 16-bit ID as two bytes in host byte order.
  ItemListBuilder& ResourceItem(Rect rect, std::uint8_t type, std::int16_t id) {
    std::string data(2, '\0');
    std::memcpy(data.data(), &id, 2);
    return Item(rect, type, data);
  }
  // Layout: a 16-bit count stored as the number of items minus one. Then, for each item, two zero
  // words, the rect as top, left, bottom, right, a type byte, a length byte and the text, plus a
  // pad byte when the text length is odd. For example, one item with text "ab" gives 2 + 4 + 8 + 1
  // + 1 + 2 = 18 bytes.
  std::vector<std::uint8_t> Bytes() const {
    std::vector<std::uint8_t> out;
    Put(out, static_cast<std::int16_t>(items.size() - 1));
    for (const auto& item : items) {
      Put(out, 0);
      Put(out, 0);
      for (std::int16_t v : {item.rect.top, item.rect.left, item.rect.bottom, item.rect.right}) Put(out, v);
      out.push_back(item.type);
      out.push_back(static_cast<std::uint8_t>(item.text.size()));
      out.insert(out.end(), item.text.begin(), item.text.end());
      if (item.text.size() % 2) out.push_back(0);
    }
    return out;
  }
  // Appends the value's two bytes in host byte order.
  static void Put(std::vector<std::uint8_t>& out, std::int16_t value) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&value);
    out.insert(out.end(), bytes, bytes + 2);
  }

 private:
  struct Entry {
    Rect rect;
    std::uint8_t type;
    std::string text;
  };
  std::vector<Entry> items;
};

// Produces 20 bytes: the bounds as top, left, bottom, right, then five zero words, then the ID of
// the item list.
inline std::vector<std::uint8_t> DialogBytes(Rect bounds, std::int16_t itemListId) {
  std::vector<std::uint8_t> out;
  for (std::int16_t v : {bounds.top, bounds.left, bounds.bottom, bounds.right}) ItemListBuilder::Put(out, v);
  for (int i = 0; i < 5; ++i) ItemListBuilder::Put(out, 0);
  ItemListBuilder::Put(out, itemListId);
  return out;
}

// A resource file written for one test and open (current) while it lives.
class ResourceFile {
 public:
  explicit ResourceFile(const std::vector<RsrResource>& resources) {
    // The process ID keeps tests that ctest runs side by side apart: their fixtures' addresses
    // are often the same.
    static int made = 0;
    // The counter makes each name unique within the process, and the process ID separates
    // processes.
    path = std::filesystem::temp_directory_path() /
           ("views-test-" + std::to_string(::getpid()) + "-" + std::to_string(++made) + ".rsr");
    RsrWriteFile(path, resources);
    // If the open fails, `file` stays at zero or below, which IsOpen reports as closed.
    file = ZxOpenResFileByPath(path.c_str(), nullptr);
  }
  ~ResourceFile() {
    // The file is closed only if it was opened, but the path is removed either way.
    if (file > 0) ZxCloseResFileByPath(file);
    std::filesystem::remove(path);
  }
  bool IsOpen() const { return file > 0; }

 private:
  std::filesystem::path path;
  std::int16_t file = -1;
};

// A process with a few controls; setting a value from the views updates the bound control views as
// the process does for the host.
class FakeProcess : public hostlib::CProcess {
 public:
  std::int32_t GetNumInputs(std::int16_t* count) override {
    *count = 1;
    return 0;
  }
  std::int32_t GetNumOutputs(std::int16_t* count) override {
    *count = 1;
    return 0;
  }
  // A control defaults to 101 steps with value and default value both 0.
  struct Control {
    std::int32_t steps = 101;
    std::int32_t value = 0;
    std::int32_t defaultValue = 0;
  };

  // Control indexes start at 1 and select controls[index - 1]. An index out of range reads as 0,
  // and the call still returns 0.
  std::int32_t GetControlNumSteps(std::int32_t index, std::int32_t* steps) override {
    *steps = Valid(index) ? controls[static_cast<std::size_t>(index - 1)].steps : 0;
    return 0;
  }
  // Answers with the control's default value, not its current value.
  std::int32_t GetControlObjectValue(std::int32_t index, std::int32_t* value) override {
    *value = Valid(index) ? controls[static_cast<std::size_t>(index - 1)].defaultValue : 0;
    return 0;
  }
  std::int32_t GetControlValue(std::int32_t index, std::int32_t* value) override {
    *value = Valid(index) ? controls[static_cast<std::size_t>(index - 1)].value : 0;
    return 0;
  }
  // Logs every call, including calls with an invalid index. It then stores the value and notifies
  // each registered view whose BoundIndex matches, so bound views see the change.
  std::int32_t SetControlValueFromHost(std::int32_t index, std::int32_t value) override {
    log.push_back("set " + std::to_string(index) + "=" + std::to_string(value));
    if (!Valid(index)) return 0;
    controls[static_cast<std::size_t>(index - 1)].value = value;
    for (auto* view : views)
      if (view->BoundIndex() == index) view->ControlValueChanged(value);
    return 0;
  }
  std::int32_t ControlValueToText(std::int32_t index, std::int32_t value, std::uint8_t* text,
                                  std::int32_t length) override {
    // The text is "v" followed by the value converted to an index in 0..100. It is written as a
    // length-prefixed string cut to `length` characters, and a negative length gives empty text.
    const std::string shown = "v" + std::to_string(hostlib::ControlToIndex(value, 0, 100));
    const std::size_t n =
        std::min<std::size_t>(shown.size(), static_cast<std::size_t>(std::max<std::int32_t>(0, length)));
    text[0] = static_cast<std::uint8_t>(n);
    std::memcpy(text + 1, shown.data(), n);
    return 0;
  }
  std::int32_t TextToControlValue(std::int32_t index, std::int32_t* value, const char* text) override {
    log.push_back(std::string("parse ") + text);
    char* end = nullptr;
    // Parses a decimal number and ignores anything after the digits, so "12x" reads as 12. With no
    // digits at all, the call returns an error and leaves *value unwritten.
    const long number = std::strtol(text, &end, 10);
    if (end == text) return -7401;
    *value = hostlib::IndexToControl(static_cast<std::int32_t>(number), 0, 100);
    return 0;
  }
  std::int32_t IsValidControlChar(std::int32_t, char c, std::uint8_t* ok) override {
    *ok = (c >= '0' && c <= '9') || c == 8 ? 1 : 0;
    return 0;
  }
  std::int32_t TouchControl(std::int32_t index) override {
    log.push_back("touch " + std::to_string(index));
    return 0;
  }
  std::int32_t ReleaseControl(std::int32_t index) override {
    log.push_back("release " + std::to_string(index));
    return 0;
  }
  void Idle() override {}

  // Registers the view for change notification before binding it, so SetControlValueFromHost can
  // reach it.
  void Bind(hostlib::CProcessControlView* view, std::int32_t index) {
    views.push_back(view);
    view->BindToProcessControl(this, index, true);
  }

  std::vector<Control> controls;
  std::vector<hostlib::CProcessControlView*> views;
  std::vector<std::string> log;

 private:
  // Valid indexes run from 1 to the number of controls. With no controls, every index is invalid.
  bool Valid(std::int32_t index) const { return index >= 1 && index <= static_cast<std::int32_t>(controls.size()); }
};

}  // namespace viewtest
