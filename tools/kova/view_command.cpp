// kova-host view: draws an instance's editor through the host's view requests onto an offscreen
// port and saves it as a PNG; mouse and key events given on the command line go through the same
// requests first, and the controls' values are printed after them.
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/kova/zellext_draw_world.h"
#include "tools/kova/commands.h"
#include "tools/kova/instance_session.h"
#include "tools/kova/key_value.h"
#include "tools/kova/view_events.h"
#include "tools/png_writer.h"

namespace kovahostcli {

const std::string_view kViewOptions[7] = {kOpenOption, "type", "rate", "set", "click", "drag", "key"};

namespace {

constexpr std::string_view kName = "kova-host view";

}  // namespace

int runView(const CommandLine& line, std::ostream& out, std::ostream& err) {
  std::string error;
  auto request = readSessionRequest(line, error);
  const auto events = request ? readViewEvents(line, error) : std::nullopt;
  if (events && line.positional().size() == 2) {
    const std::filesystem::path output(line.positional()[1]);
    auto refusal = vsthostcli::outputFolderRefusal(output, "view");
    if (!refusal) refusal = vsthostcli::inputOverwriteRefusal(output, moduleFiles(request->module), "view");
    error = refusal.value_or("");
  }
  if (!request || !events || line.positional().size() != 2 || !error.empty()) {
    err << kName << ": " << (error.empty() ? "wants MODULE.so OUT.png" : error) << '\n';
    return kExitUsage;
  }
  // The view selectors get the module opened as a registered plug-in: opened by the host's own
  // open procedure, a module suppresses its views.
  if (!line.option(kOpenOption)) request->module.way = kovahost::OpenWay::Registered;
  const std::string output(line.positional()[1]);
  auto session = InstanceSession::open(*request, err);
  if (!session) return kExitFailure;
  if (const auto refusal = loadedLibraryRefusal(output, "view")) {
    err << kName << ": " << *refusal << '\n';
    return kExitUsage;
  }
  kovahost::KovaHost& host = session->host();
  const uint32_t t = session->type();
  const int32_t i = session->instance();

  Rect bounds{};
  host.call<4>(t, i, &bounds);
  // The port covers the view from the port's origin, so event points are the view's own.
  const int width = bounds.right;
  const int height = bounds.bottom;
  if (width <= 0 || height <= 0 || width > 4096 || height > 4096) {
    err << kName << ": type " << fourCharacterText(t) << " has no view (its rectangle is " << width << " x " << height
        << "); " << output << " not written\n";
    session->finish(err);
    return kExitFailure;
  }
  zellext::ResetDrawWorld();
  OpaqueGrafPtr port = zellext::NewOffscreenPort(width, height);
  host.call<47>(t, i, port);
  host.call<8>(t, i);
  Rect all = bounds;
  host.call<0>(t, i, &all);
  // A type whose views are off (the adapters' types are such: their plug-in's editor stands in,
  // which `kova-host editor` shows) reports a rectangle but draws nothing into the port.
  if (zellext::DrawOps().empty()) {
    err << kName << ": type " << fourCharacterText(t) << " has no view (it draws nothing through the view requests); "
        << output << " not written\n";
    host.call<47>(t, i, static_cast<OpaqueGrafPtr>(nullptr));
    zellext::DisposeOffscreenPort(port);
    session->finish(err);
    return kExitFailure;
  }
  for (const ViewEvent& event : *events) {
    EventRecord record = PrepareViewEvent(event);
    if (event.kind == ViewEvent::Kind::Key) {
      uint8_t handled = 0;
      host.call<2>(t, i, &record, &handled);
    } else {
      host.call<1>(t, i, &record);
    }
    // Control changes travel as shared-data tokens that the instance takes up at idle.
    EventRecord idle{};
    host.call<3>(t, i, &idle);
    host.call<0>(t, i, &all);
  }
  const bool written = tools::writePng(output, zellext::PortImage(port));

  KeyValueWriter writer(out);
  writer.number("view.width", width);
  writer.number("view.height", height);
  writer.number("view.operations", static_cast<int64_t>(zellext::DrawOps().size()));
  if (!events->empty()) {
    int16_t count = 0;
    host.call<40>(t, i, &count);
    for (int32_t index = 1; index <= count; ++index) {
      int32_t value = 0;
      host.call<45>(t, i, index, &value);
      writer.number("control." + std::to_string(index) + ".value", value);
    }
  }
  host.call<47>(t, i, static_cast<OpaqueGrafPtr>(nullptr));
  zellext::DisposeOffscreenPort(port);
  const bool finished = session->finish(err);
  if (!written) {
    err << kName << ": cannot write " << output << '\n';
    return kExitFailure;
  }
  writer.text("file", output);
  return finished ? kExitOk : kExitFailure;
}

}  // namespace kovahostcli
