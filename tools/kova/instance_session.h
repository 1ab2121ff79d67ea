// One instance of a module's type, as the controls, render and chunk commands use it: the module
// loaded and opened, the sample rate broadcast, the instance created, the --set control values
// applied; the instance is deleted and the module closed when the session ends.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tools/kova/commands.h"

namespace kovahostcli {

// "--set N=VALUE": control N (1-based, as the host numbers controls) takes the 32-bit control value
// VALUE: a signed decimal from -2147483648 to 2147483647, or its 32 bits in hexadecimal after 0x
// (0x0 to 0xFFFFFFFF). Anything beyond is refused, naming the value.
struct ControlSetting {
  int32_t index = 0;
  int32_t value = 0;
};
std::optional<ControlSetting> parseControlSetting(std::string_view text, std::string& error);

// Kinds of type: one that renders through the offline selectors only, and one that renders in
// real time through its engine callback.
inline constexpr int32_t kOfflineKind = 1;
inline constexpr int32_t kRealtimeKind = 3;

struct SessionRequest {
  ModuleRequest module;
  std::optional<uint32_t> type;  // the first type unless named
  bool preferOffline = false;    // without a named type, the first offline type
  int32_t rate = 44100;
  std::vector<ControlSetting> settings;
};

// Reads the module request, --type, --rate and --set. Nothing, with the reason in error, when the
// command line names no module or a value cannot be read.
std::optional<SessionRequest> readSessionRequest(const CommandLine& line, std::string& error);
extern const std::string_view kSessionOptions[4];  // open, type, rate, set

// False, after the module's words on err, when the module told the user of a failure since it was
// loaded (the adapters: their plug-in could not be loaded). Such a module still answers every
// request, passing audio through untouched, so nothing its instance does is what was asked for.
bool moduleReportedNoFailure(const kovahost::KovaHost& host, uint32_t type, std::ostream& err);

class InstanceSession {
 public:
  // Nothing, after a message on err, when the module, the type or the instance fails.
  static std::unique_ptr<InstanceSession> open(const SessionRequest& request, std::ostream& err);
  ~InstanceSession();

  kovahost::KovaHost& host() { return *kova; }
  uint32_t type() const { return typeId; }
  int32_t instance() const { return instanceId; }
  int32_t typeKind() const { return kind; }
  int32_t rate() const { return sampleRate; }

  // Deletes the instance and closes the module; false, after a message on err, when the module
  // left resources behind or held the group lock after an entry.
  bool finish(std::ostream& err);

 private:
  InstanceSession() = default;
  std::unique_ptr<kovahost::KovaHost> kova;
  uint32_t typeId = 0;
  int32_t instanceId = 0;
  int32_t kind = 0;
  int32_t sampleRate = 44100;
  bool finished = false;
};

}  // namespace kovahostcli
