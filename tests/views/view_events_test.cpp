// The events of kova-host view: what the options accept, and the mouse script each event leaves
// for the view's tracking loops.
#include "tools/kova/view_events.h"

#include <gtest/gtest.h>

#include "platform/kova/zellext_draw.h"
#include "platform/kova/zellext_draw_world.h"

namespace {

using kovahostcli::ViewEvent;

// Parses the arguments with click, drag and key as the only options, then turns the parsed line
// into events. On a parse error it returns nullopt with `error` filled in.
std::optional<std::vector<ViewEvent>> Read(std::vector<std::string_view> arguments, std::string& error) {
  static constexpr std::string_view kOptions[] = {"click", "drag", "key"};
  const auto line = vsthostcli::CommandLine::parse(arguments, kOptions, error);
  if (!line) return std::nullopt;
  return kovahostcli::readViewEvents(*line, error);
}

TEST(ViewEventsTest, OptionsGiveClicksDragsAndKeys) {
  std::string error;
  // The expected order is clicks first (10,20 then 5,6), then the drag, then the key, even though
  // --key was given first.
  const auto events = Read({"--key", "9", "--click", "10,20", "--drag", "1,2,-3,40", "--click", "5,6"}, error);
  ASSERT_TRUE(events) << error;
  ASSERT_EQ(events->size(), 4u);
  EXPECT_EQ((*events)[0].kind, ViewEvent::Kind::Click);
  EXPECT_EQ((*events)[1].x, 5);
  EXPECT_EQ((*events)[2].kind, ViewEvent::Kind::Drag);
  EXPECT_EQ((*events)[2].dx, -3);
  EXPECT_EQ((*events)[2].dy, 40);
  EXPECT_EQ((*events)[3].code, 9);
}

TEST(ViewEventsTest, MalformedValuesAreRefused) {
  // Each of these is refused with a message: a wrong number of comma-separated values, non-numeric
  // values, a key outside 0..255, and a coordinate of 40000, which is too large for a 16-bit
  // point.
  for (std::vector<std::string_view> arguments : {std::vector<std::string_view>{"--click", "10"},
                                                  {"--click", "10,20,30"},
                                                  {"--click", "a,b"},
                                                  {"--drag", "1,2,3"},
                                                  {"--key", "256"},
                                                  {"--key", "-1"},
                                                  {"--click", "40000,1"}}) {
    std::string error;
    EXPECT_FALSE(Read(arguments, error)) << arguments[0] << ' ' << arguments[1];
    EXPECT_FALSE(error.empty());
  }
}

TEST(ViewEventsTest, EventsScriptTheMouse) {
  zellext::ResetDrawWorld();
  ViewEvent drag;
  drag.kind = ViewEvent::Kind::Drag;
  drag.x = 10;
  drag.y = 50;
  drag.dy = -20;
  // Returns a mouse-down record at the drag's start and queues mouse samples for the view's
  // tracking loop to consume.
  const EventRecord record = kovahostcli::PrepareViewEvent(drag);
  // The fields are copied into locals before they are compared, for the reason given at the key
  // case below.
  const std::uint16_t what = record.what;
  const Point where = record.where;
  EXPECT_EQ(what, 1);
  EXPECT_EQ(where.h, 10);
  EXPECT_EQ(where.v, 50);
  // Two pixels a step, then the release where the drag ends.
  EXPECT_EQ(zellext::PendingMouseSamples(), 11u);
  // The first ten samples report the button held. The eleventh is the release, after which
  // ZX_Button returns false.
  int held = 0;
  while (ZX_Button()) ++held;
  EXPECT_EQ(held, 10);
  // ZX_GetMouse reports in the current port's coordinates, so a port must be set first. The final
  // position is 50 - 20 = 30.
  OpaqueGrafPtr port = zellext::NewOffscreenPort(10, 10);
  ZX_SetPort(port);
  Point mouse;
  ZX_GetMouse(&mouse);
  EXPECT_EQ(mouse.v, 30);
  ZX_SetPort(nullptr);
  zellext::DisposeOffscreenPort(port);
  ViewEvent key;
  key.kind = ViewEvent::Kind::Key;
  key.code = 13;
  const std::uint32_t message = kovahostcli::PrepareViewEvent(key).message;  // packed record: copy first
  EXPECT_EQ(message, 13u);
  // A key event queues no samples, and the drag's samples were all consumed above, so nothing is
  // left pending.
  EXPECT_EQ(zellext::PendingMouseSamples(), 0u);
  zellext::ResetDrawWorld();
}

}  // namespace
