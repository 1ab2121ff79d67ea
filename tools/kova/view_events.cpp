/*
 * Turns the --click, --drag and --key options into ViewEvent values, and each event into a host
 * event record plus a scripted mouse. readViewEvents reads the options group by group and stops at
 * the first malformed value. PrepareViewEvent builds the record and, for mouse events, queues the
 * press, moves and release through zellext, so it runs before the record goes to the instance.
 */
#include "tools/kova/view_events.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "platform/kova/zellext_draw_world.h"

namespace kovahostcli {
namespace {

constexpr int16_t kMouseDown = 1;
constexpr int16_t kKeyDown = 3;
constexpr int kDragStepPixels = 2;

// Comma-separated 16-bit integers, exactly `count` of them.
std::optional<std::vector<int16_t>> numbers(std::string_view text, std::size_t count) {
  std::vector<int16_t> values;
  while (true) {
    // Takes the piece up to each comma until no comma is left, so "3,4" gives {3, 4}.
    const std::size_t comma = text.find(',');
    const auto value = vsthostcli::parseNumber<int16_t>(text.substr(0, comma));
    if (!value) return std::nullopt;
    values.push_back(*value);
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  // A wrong count is refused only once every piece has parsed: "3,4,5" given to --click reads
  // three values, then fails here.
  if (values.size() != count) return std::nullopt;
  return values;
}

}  // namespace

std::optional<std::vector<ViewEvent>> readViewEvents(const vsthostcli::CommandLine& line, std::string& error) {
  std::vector<ViewEvent> events;
  // Clicks, drags and keys are gathered group by group, so a key given first on the command line
  // is still sent after every click and drag.
  for (std::string_view text : line.options("click")) {
    const auto v = numbers(text, 2);
    if (!v) {
      error = "--click wants X,Y, not " + std::string(text);
      return std::nullopt;
    }
    events.push_back({ViewEvent::Kind::Click, (*v)[0], (*v)[1]});
  }
  for (std::string_view text : line.options("drag")) {
    const auto v = numbers(text, 4);
    if (!v) {
      error = "--drag wants X,Y,DX,DY, not " + std::string(text);
      return std::nullopt;
    }
    events.push_back({ViewEvent::Kind::Drag, (*v)[0], (*v)[1], (*v)[2], (*v)[3]});
  }
  for (std::string_view text : line.options("key")) {
    const auto code = vsthostcli::parseNumber<int>(text);
    // The range is checked on the int before narrowing, so 256 is refused instead of wrapping to
    // 0.
    if (!code || *code < 0 || *code > 255) {
      error = "--key wants a character code 0..255, not " + std::string(text);
      return std::nullopt;
    }
    ViewEvent key;
    key.kind = ViewEvent::Kind::Key;
    key.code = static_cast<uint8_t>(*code);
    events.push_back(key);
  }
  return events;
}

EventRecord PrepareViewEvent(const ViewEvent& event) {
  EventRecord record{};
  // The Point is filled y first, x second, the same order the drag's end point uses below.
  const Point at{event.y, event.x};
  if (event.kind == ViewEvent::Kind::Key) {
    record.what = kKeyDown;
    record.message = event.code;
    return record;
  }
  record.what = kMouseDown;
  record.where = at;
  record.modifiers = 0;
  if (event.kind == ViewEvent::Kind::Click) {
    // A click is one pressed sample and one released sample at the same point, with the mouse
    // already down there when the instance gets the record.
    const zellext::MouseSample samples[] = {{at, true}, {at, false}};
    zellext::SetMousePosition(at, true);
    zellext::QueueMouse(samples);
  } else {
    // One step per 2 pixels along the longer axis, at least one: a drag by 10,-3 takes max(10, 3)
    // / 2 = 5 steps, and a drag by 1,1 takes 1.
    const int steps = std::max(1, std::max(std::abs(event.dx), std::abs(event.dy)) / kDragStepPixels);
    zellext::QueueDrag(at, Point{static_cast<int16_t>(event.y + event.dy), static_cast<int16_t>(event.x + event.dx)},
                       steps);
  }
  return record;
}

}  // namespace kovahostcli
