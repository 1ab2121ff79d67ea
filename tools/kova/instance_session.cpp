/*
 * Turns the command line into a SessionRequest and carries an InstanceSession through its life.
 * readSessionRequest reads the module, --type, --rate and each --set through parseControlSetting
 * and parseInteger. open loads the module, picks the type, sends the rate, creates the instance
 * and checks the module's messages; it then checks every --set index against the control count
 * before applying any. finish deletes the instance and closes the module once; the destructor
 * calls it when no caller did.
 */
#include "tools/kova/instance_session.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <utility>

#include "tools/kova/key_value.h"

namespace kovahostcli {

const std::string_view kSessionOptions[4] = {kOpenOption, "type", "rate", "set"};

namespace {

constexpr int32_t kMaxRate = 1'000'000;

// A whole number as --set gives it: decimal with an optional minus, or hexadecimal after 0x without
// one. Nothing for any other text or beyond 32 bits.
std::optional<int64_t> parseInteger(std::string_view text) {
  int base = 10;
  bool negative = false;
  if (text.starts_with('-')) {
    negative = true;
    text.remove_prefix(1);
  } else if (text.starts_with("0x") || text.starts_with("0X")) {
    base = 16;
    text.remove_prefix(2);
  }
  uint64_t magnitude = 0;
  const char* end = text.data() + text.size();
  // Neither a sign nor '+' is accepted here: "-0x10" parses as decimal "0" and stops at 'x', so
  // ptr != end refuses it.
  const auto [ptr, error] = std::from_chars(text.data(), end, magnitude, base);
  // The empty check refuses "-" and "0x" alone. Magnitudes up to 0xFFFFFFFF pass, so "-4294967295"
  // comes back as a negative int64 for the caller to range-check.
  if (text.empty() || error != std::errc() || ptr != end || magnitude > 0xFFFFFFFFull) return std::nullopt;
  return negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
}

// The control's 32-bit value: a signed decimal, or the 32 bits themselves in hexadecimal. A decimal
// past INT32_MAX is no control value; wrapped, it would name the other end of the range.
std::optional<int32_t> parseControlValue(std::string_view text) {
  const bool hexadecimal = text.starts_with("0x") || text.starts_with("0X");
  const auto value = parseInteger(text);
  if (!value) return std::nullopt;
  // Hexadecimal keeps the bits: 0xFFFFFFFF gives 4294967295 here and -1 as int32.
  if (hexadecimal) return static_cast<int32_t>(static_cast<uint32_t>(*value));
  if (*value < INT32_MIN || *value > INT32_MAX) return std::nullopt;
  return static_cast<int32_t>(*value);
}

}  // namespace

std::optional<ControlSetting> parseControlSetting(std::string_view text, std::string& error) {
  const auto equals = text.find('=');
  // Text without '=' and an empty index ("=5") both fail. The index may also be written in
  // hexadecimal ("0x3=1").
  const auto index = equals == std::string_view::npos ? std::nullopt : parseInteger(text.substr(0, equals));
  if (!index || *index < 1 || *index > INT32_MAX) {
    error = "--set wants N=VALUE, a control number from 1 and a 32-bit control value, not " + std::string(text);
    return std::nullopt;
  }
  const std::string_view valueText = text.substr(equals + 1);
  const auto value = parseControlValue(valueText);
  if (!value) {
    error = "--set " + std::string(text) + ": " + std::string(valueText) +
            " is no 32-bit control value (a whole number from -2147483648 to 2147483647, or 0x0 to 0xFFFFFFFF)";
    return std::nullopt;
  }
  return ControlSetting{static_cast<int32_t>(*index), *value};
}

std::optional<SessionRequest> readSessionRequest(const CommandLine& line, std::string& error) {
  SessionRequest request;
  auto module = readModuleRequest(line, error);
  if (!module) return std::nullopt;
  request.module = std::move(*module);
  if (const auto text = line.option("type")) {
    request.type = parseFourCharacterCode(*text);
    if (!request.type) {
      error = "--type wants a four-character type ID, not " + std::string(*text);
      return std::nullopt;
    }
  }
  if (const auto text = line.option("rate")) {
    const auto rate = vsthostcli::parseNumber<int32_t>(*text);
    if (!rate || *rate <= 0 || *rate > kMaxRate) {
      error = "--rate wants a whole number of Hz from 1 to " + std::to_string(kMaxRate) + ", not " + std::string(*text);
      return std::nullopt;
    }
    request.rate = *rate;
  }
  // Settings keep their command-line order; the first unreadable one ends the request, its error
  // kept.
  for (const std::string_view text : line.options("set")) {
    const auto setting = parseControlSetting(text, error);
    if (!setting) return std::nullopt;
    request.settings.push_back(*setting);
  }
  return request;
}

bool moduleReportedNoFailure(const kovahost::KovaHost& host, uint32_t type, std::ostream& err) {
  // True only when the module showed no message; every shown message is printed first.
  const std::vector<std::string> shown = host.shownMessages();
  for (const std::string& message : shown)
    err << "the instance of " << fourCharacterText(type) << " cannot be used: the module reported: " << message
        << '\n';
  return shown.empty();
}

std::unique_ptr<InstanceSession> InstanceSession::open(const SessionRequest& request, std::ostream& err) {
  std::unique_ptr<InstanceSession> session(new InstanceSession());
  session->kova = loadModule(request.module, err);
  if (!session->kova) return nullptr;
  kovahost::KovaHost& host = *session->kova;
  const auto types = host.types();
  // A named type must be one of the module's types; the error lists the IDs that are.
  if (request.type && std::none_of(types.begin(), types.end(),
                                   [&](const kovahost::TypeInfo& type) { return type.id == *request.type; })) {
    err << "the module has no type " << fourCharacterText(*request.type) << "; its types:";
    for (const kovahost::TypeInfo& type : types) err << ' ' << fourCharacterText(type.id);
    err << '\n';
    return nullptr;
  }
  std::optional<uint32_t> chosen = request.type;
  // With a named type the loop breaks at once. Without one, the first type is taken unless
  // preferOffline asks for the first of kind kOfflineKind.
  for (const kovahost::TypeInfo& type : types) {
    if (chosen) break;
    int32_t kind = 0;
    host.call<92>(type.id, &kind);
    if (!request.preferOffline || kind == kOfflineKind) chosen = type.id;
  }
  // Without a named type and with no offline type found, the first type is used; only an empty
  // type list fails.
  if (!chosen && !types.empty()) chosen = types.front().id;
  if (!chosen) {
    err << "the module offers no type\n";
    return nullptr;
  }
  session->typeId = *chosen;
  session->sampleRate = request.rate;
  host.call<92>(session->typeId, &session->kind);
  // The rate is sent before the instance is created.
  host.call<7>(request.rate);
  const int32_t created = host.createInstance(session->typeId, session->instanceId);
  if (created != 0) {
    err << "creating an instance of " << fourCharacterText(session->typeId) << " answered " << created << '\n';
    return nullptr;
  }
  if (!moduleReportedNoFailure(host, session->typeId, err)) return nullptr;
  int16_t controls = 0;
  host.call<40>(session->typeId, session->instanceId, &controls);
  // All indices are checked before any value is set, so no control changes when one index is out
  // of range. Returning drops the session, and its destructor deletes the instance and closes the
  // module.
  for (const ControlSetting& setting : request.settings) {
    if (setting.index > controls) {
      err << "--set " << setting.index << "=...: type " << fourCharacterText(session->typeId) << " has controls 1 to "
          << controls << '\n';
      return nullptr;
    }
  }
  for (const ControlSetting& setting : request.settings) {
    const int32_t result = host.call<46>(session->typeId, session->instanceId, setting.index, setting.value);
    // A nonzero answer is reported but does not fail the session.
    if (result != 0) err << "setting control " << setting.index << " answered " << result << '\n';
  }
  return session;
}

bool InstanceSession::finish(std::ostream& err) {
  // A second call does nothing and returns true, which keeps the destructor from closing the
  // module twice.
  if (finished) return true;
  finished = true;
  kova->deleteInstance(typeId, instanceId);
  return closeModule(*kova, err);
}

InstanceSession::~InstanceSession() {
  if (kova && !finished) {
    // A stream without a buffer discards what finish writes, since a destructor has nowhere to
    // report.
    std::ostream discard(nullptr);
    finish(discard);
  }
}

}  // namespace kovahostcli
