// Stand-in for the DSP-card library: a machine with the cards a test gives it (none unless told).
// Cards, DSPs, shells and clients are host records that descriptors point to; a descriptor this
// library did not hand out is refused like a missing one. Host commands, loaded shells and
// messages are recorded for the tests.
#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <unordered_set>

#include "platform/kova/klp_test.h"

namespace {

constexpr int16_t kNoDsp = -1;

struct CardState {
  std::recursive_mutex guard;
  std::atomic<int16_t> startResult{0};
  std::atomic<int32_t> starts{0};
  std::vector<std::string> printed;

  std::vector<std::unique_ptr<KlpCardRecord>> cards;
  std::vector<std::unique_ptr<KlpDSPRecord>> dsps;
  std::vector<std::unique_ptr<KlpShellRecord>> startShells;  // shells the cards start with
  std::vector<std::unique_ptr<KlpClientRecord>> clients;
  // Every descriptor a module hands back is looked up here: in constant time, so that walking the
  // lists of a machine with many cards stays linear.
  std::unordered_set<const void*> knownCards;
  std::unordered_set<const void*> knownDsps;
  std::unordered_set<const void*> knownStartShells;
  std::map<const KlpClientRecord*, int16_t> clientAnswers;
  KlpShellRecord defaultShell{0x5A656C6C, 1, 0, nullptr, nullptr, nullptr};
  std::set<KlpShellRecord*> liveShells;
  int16_t loadShellResult = 0;
  std::vector<KlpTestCommand> commands;
  std::map<const void*, std::vector<int32_t>> loadedCode;
  std::map<const void*, int32_t> resets;
  std::vector<KlpTestMessage> messages;
};

CardState& State() {
  static CardState state;
  return state;
}

using Lock = std::lock_guard<std::recursive_mutex>;

KlpDSPRecord* FindDsp(intptr_t ref) {
  auto* dsp = reinterpret_cast<KlpDSPRecord*>(ref);
  return State().knownDsps.count(dsp) != 0 ? dsp : nullptr;
}

KlpCardRecord* FindCard(intptr_t ref) {
  auto* card = reinterpret_cast<KlpCardRecord*>(ref);
  return State().knownCards.count(card) != 0 ? card : nullptr;
}

KlpShellRecord* FindShell(intptr_t ref) {
  auto* shell = reinterpret_cast<KlpShellRecord*>(ref);
  const CardState& s = State();
  const bool known = s.liveShells.count(shell) != 0 || shell == &s.defaultShell || s.knownStartShells.count(shell) != 0;
  return known ? shell : nullptr;
}

// The code a card's starting shell holds when a test says it has some: no words.
char g_emptyCode[8] = {};
char* g_emptyCodePointer = g_emptyCode;

template <class T>
int32_t Put(intptr_t out, T value) {
  if (out == 0) return kNoDsp;
  *reinterpret_cast<T*>(out) = value;
  return 0;
}

bool IsHXB2Type(int32_t type) {
  return type == 25 || type == 26 || type == 28 || type == 30 || type == 31;
}

bool IsTalvo(const KlpDSPRecord& dsp) {
  return dsp.cardType == 26 || (dsp.cardType == 28 && dsp.subType < 3) || (dsp.cardType == 31 && dsp.subType <= 3);
}

// Every list answer: the first record or null.
template <class Record>
int16_t First(const std::vector<std::unique_ptr<Record>>& records, KlpRef* first) {
  if (first) *first = records.empty() ? nullptr : records.front().get();
  return 0;
}

int32_t Command(intptr_t dsp, intptr_t vector, std::vector<int32_t> words) {
  Lock lock(State().guard);
  if (!FindDsp(dsp)) return kNoDsp;
  State().commands.push_back({reinterpret_cast<KlpRef>(dsp), int32_t(vector), std::move(words)});
  return 0;
}

// Words sent after a command belong to it.
int32_t SendWord(intptr_t dsp, intptr_t word) {
  Lock lock(State().guard);
  if (!FindDsp(dsp)) return kNoDsp;
  auto& commands = State().commands;
  for (auto it = commands.rbegin(); it != commands.rend(); ++it) {
    if (reinterpret_cast<intptr_t>(it->dsp) == dsp) {
      it->words.push_back(int32_t(word) & 0xFFFFFF);
      return 0;
    }
  }
  return 0;
}

int16_t ChipCall(KlpRef dsp) {
  Lock lock(State().guard);
  return FindDsp(reinterpret_cast<intptr_t>(dsp)) ? 0 : kNoDsp;
}

}  // namespace

std::array<uint8_t, 80> KlpTestInfoRecord(int32_t cycles) {
  std::array<uint8_t, 80> info{};
  std::memcpy(info.data() + kKlpInfoCyclesOffset, &cycles, sizeof cycles);
  return info;
}

extern "C" {

int16_t InitSADriver() {
  ++State().starts;
  return State().startResult.load();
}
int16_t GetCardList(KlpRef* first) {
  Lock lock(State().guard);
  return First(State().cards, first);
}
int16_t GetDSPList(KlpRef* first) {
  Lock lock(State().guard);
  return First(State().dsps, first);
}
int16_t GetShellList(KlpRef* first) {
  if (first) *first = &State().defaultShell;
  return 0;
}
int16_t GetClientList(KlpRef* first) {
  Lock lock(State().guard);
  return First(State().clients, first);
}

int16_t ResetDSP(KlpRef ref) {
  Lock lock(State().guard);
  KlpDSPRecord* dsp = FindDsp(reinterpret_cast<intptr_t>(ref));
  if (!dsp) return kNoDsp;
  if (State().loadShellResult != 0) return State().loadShellResult;
  ++State().resets[dsp];
  dsp->shell = nullptr;
  return 0;
}

int16_t KlpLoadShell(KlpRef ref, KlpRef shellRef) {
  Lock lock(State().guard);
  KlpDSPRecord* dsp = FindDsp(reinterpret_cast<intptr_t>(ref));
  auto* shell = static_cast<KlpShellRecord*>(shellRef);
  if (!dsp || !shell) return kNoDsp;
  if (State().loadShellResult != 0) return State().loadShellResult;
  std::vector<int32_t> words;
  if (shell->code && *shell->code) {
    int32_t header[2];
    std::memcpy(header, *shell->code, sizeof header);
    words.resize(std::size_t(std::max(header[0], 0)));
    std::memcpy(words.data(), *shell->code + sizeof header, words.size() * sizeof(int32_t));
  }
  State().loadedCode[dsp] = std::move(words);
  dsp->shell = shell;
  return 0;
}

int16_t KlpSendMsg(KlpRef ref, int32_t message, int32_t argumentSize, const void* argument) {
  Lock lock(State().guard);
  for (const auto& client : State().clients) {
    if (client.get() != ref) continue;
    KlpTestMessage sent{client->creator, message, {}};
    if (argument && argumentSize > 0) {
      const auto* bytes = static_cast<const uint8_t*>(argument);
      sent.argument.assign(bytes, bytes + argumentSize);
    }
    State().messages.push_back(std::move(sent));
    return State().clientAnswers[client.get()];
  }
  return kNoDsp;
}

int16_t KlpPrintf(const char* format, ...) {
  if (!format) return 0;
  char text[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  Lock lock(State().guard);
  State().printed.emplace_back(text);
  return 0;
}

int16_t SGetXWord(KlpRef dsp, int32_t, int32_t) {
  return ChipCall(dsp);
}
int16_t SGetYWord(KlpRef dsp, int32_t, int32_t) {
  return ChipCall(dsp);
}
int16_t SGetPWord(KlpRef dsp, int32_t, int32_t) {
  return ChipCall(dsp);
}
int16_t SChangeXBits(KlpRef dsp, int32_t, int32_t, int32_t) {
  return ChipCall(dsp);
}
int16_t SChangeYBits(KlpRef dsp, int32_t, int32_t, int32_t) {
  return ChipCall(dsp);
}
int16_t SChangePBits(KlpRef dsp, int32_t, int32_t, int32_t) {
  return ChipCall(dsp);
}
int16_t SExecute(KlpRef dsp, int32_t) {
  return ChipCall(dsp);
}
int16_t SSetLeftRightBit(KlpRef dsp, int32_t) {
  return ChipCall(dsp);
}
int16_t SGetControlLatch(KlpRef dsp, int32_t) {
  return ChipCall(dsp);
}
int16_t SSetControlLatch(KlpRef dsp, int32_t) {
  return ChipCall(dsp);
}
int16_t SInitShell(KlpRef dsp) {
  return ChipCall(dsp);
}
int16_t SStartShell(KlpRef dsp) {
  return ChipCall(dsp);
}
int16_t SPauseShell(KlpRef dsp) {
  return ChipCall(dsp);
}
int16_t SResumeShell(KlpRef dsp) {
  return ChipCall(dsp);
}
int16_t SSetInputDelay(KlpRef dsp, int32_t) {
  return ChipCall(dsp);
}
int16_t SSetOutputDelay(KlpRef dsp, int32_t) {
  return ChipCall(dsp);
}
int16_t SUpdateDSPPeripheral(KlpRef dsp) {
  return ChipCall(dsp);
}
// Request 1 names the DSP: "DSP <card type>.<index on the card>".
int16_t SGetDSPCodeInfo(KlpRef ref, int32_t request, void* out) {
  Lock lock(State().guard);
  KlpDSPRecord* dsp = FindDsp(reinterpret_cast<intptr_t>(ref));
  if (!dsp) return kNoDsp;
  if (request != 1 || !out) return kNoDsp;
  std::snprintf(static_cast<char*>(out), 32, "DSP %d.%d", int(dsp->cardType), int(dsp->indexOnCard + 1));
  return 0;
}

// One bound function on a record of the host: a descriptor this library did not hand out answers
// as a missing one.
#define KLP_ON_RECORD(name, Record, find, record, second, body) \
  KOVA_EXPORT int32_t name(intptr_t ref, intptr_t second) {     \
    Lock lock(State().guard);                                   \
    Record* record = find(ref);                                 \
    if (!record) return kNoDsp;                                 \
    body                                                        \
  }
#define KLP_DSP_QUERY(name, body) KLP_ON_RECORD(name, KlpDSPRecord, FindDsp, dsp, out, body)
#define KLP_CARD_QUERY(name, body) KLP_ON_RECORD(name, KlpCardRecord, FindCard, card, out, body)
#define KLP_SHELL_SET(name, body) KLP_ON_RECORD(name, KlpShellRecord, FindShell, shell, value, body return 0;)

KLP_DSP_QUERY(KlpIsDSP321, (void)out; return (dsp->flags >> 9) & 1;)
KLP_DSP_QUERY(KlpGetDSPCardIndex, return Put<int32_t>(out, dsp->indexOnCard);)
KLP_DSP_QUERY(KlpIsTalvo, (void)out; return IsTalvo(*dsp) ? 1 : 0;)
KLP_DSP_QUERY(KlpIsHXB2, (void)out; return IsHXB2Type(dsp->cardType) ? 1 : 0;)
KLP_DSP_QUERY(KlpGetCardTypeFromDSP, (void)out; return dsp->cardType;)
KLP_DSP_QUERY(KlpDSPToDriverType, return Put<int32_t>(out, dsp->cardType);)
KLP_DSP_QUERY(KlpGetNextDSP, return Put<KlpRef>(out, dsp->next);)
KLP_DSP_QUERY(KlpGetDSPClient, return Put<void*>(out, dsp->owner);)
KLP_DSP_QUERY(KlpGetDSPClientVal, return Put<intptr_t>(out, dsp->ownerValue);)
KLP_DSP_QUERY(KlpSetDSPClientVal, dsp->owner = reinterpret_cast<void*>(out); dsp->ownerValue = out; return 0;)
KLP_DSP_QUERY(KlpGetDSPShell, return Put<KlpRef>(out, dsp->shell);)
KLP_DSP_QUERY(KlpGetDSPInfoRecord, if (out == 0) return kNoDsp;
              std::memcpy(reinterpret_cast<void*>(out), dsp->info, sizeof dsp->info); return 0;)
KLP_DSP_QUERY(KlpGetDSPCoreType, return Put<int32_t>(out, dsp->subType);)
KLP_CARD_QUERY(KlpGetNextCard, return Put<KlpRef>(out, card->next);)
KLP_CARD_QUERY(KlpGetCardClient, return Put<void*>(out, card->client);)
KLP_CARD_QUERY(KlpSetCardClient, card->client = reinterpret_cast<void*>(out); return 0;)
KLP_CARD_QUERY(KlpGetCardClientVal, return Put<intptr_t>(out, card->clientValue);)
KLP_CARD_QUERY(KlpSetCardClientVal, card->clientValue = out; return 0;)
KLP_CARD_QUERY(KlpGetCardType, (void)out; return card->type;)
KLP_CARD_QUERY(KlpGetFirstDSPOnCard, return Put<KlpRef>(out, card->firstDsp);)
KLP_CARD_QUERY(KlpGetNumDSPsOnCard, (void)out; return card->dspCount;)
KLP_CARD_QUERY(KlpIsCardHXB2, (void)out; return IsHXB2Type(card->type) ? 1 : 0;)

KOVA_EXPORT int32_t KlpDoHostCommand(intptr_t dsp, intptr_t vector, intptr_t) {
  return Command(dsp, vector, {});
}
KOVA_EXPORT int32_t KlpDoHostCommandOnEmptyHostPort(intptr_t dsp, intptr_t vector, intptr_t) {
  return Command(dsp, vector, {});
}
// (dsp, vector, arguments first, argument count, arguments, reply count, replies): every reply 0.
KOVA_EXPORT int32_t KlpDoHostCommandWithDataList(intptr_t dsp, intptr_t vector, intptr_t, intptr_t count,
                                                 intptr_t arguments, intptr_t replyCount, intptr_t replies) {
  std::vector<int32_t> words;
  if (arguments != 0 && count > 0) {
    const auto* list = reinterpret_cast<const int32_t*>(arguments);
    for (intptr_t i = 0; i < count; ++i) words.push_back(list[i] & 0xFFFFFF);
  }
  const int32_t result = Command(dsp, vector, std::move(words));
  if (replies != 0) std::fill_n(reinterpret_cast<int32_t*>(replies), std::max<intptr_t>(replyCount, 0), 0);
  return result;
}
KOVA_EXPORT int32_t KlpWaitHostBit(intptr_t dsp, intptr_t, intptr_t, intptr_t) {
  Lock lock(State().guard);
  return FindDsp(dsp) ? 0 : kNoDsp;
}
KOVA_EXPORT int32_t KlpSendLo24of32(intptr_t dsp, intptr_t word, intptr_t) {
  return SendWord(dsp, word);
}
KOVA_EXPORT int32_t KlpSendLo24of32Check(intptr_t dsp, intptr_t word, intptr_t, intptr_t) {
  return SendWord(dsp, word);
}
KOVA_EXPORT int32_t KlpGetLo24ofS32(intptr_t dsp, intptr_t out, intptr_t) {
  Lock lock(State().guard);
  return FindDsp(dsp) ? Put<int32_t>(out, 0) : kNoDsp;
}
KOVA_EXPORT int32_t KlpGetLo24ofS32Check(intptr_t dsp, intptr_t out, intptr_t, intptr_t) {
  return KlpGetLo24ofS32(dsp, out, 0);
}
KOVA_EXPORT int32_t KlpSetHostBit(intptr_t ref, intptr_t n, intptr_t value) {
  Lock lock(State().guard);
  KlpDSPRecord* dsp = FindDsp(ref);
  if (!dsp || n < 0 || n > 31) return kNoDsp;
  const uint32_t bit = 1u << n;
  dsp->hostBits = value ? dsp->hostBits | bit : dsp->hostBits & ~bit;
  return 0;
}
KOVA_EXPORT int32_t KlpGetHostBit(intptr_t ref, intptr_t n, intptr_t) {
  Lock lock(State().guard);
  KlpDSPRecord* dsp = FindDsp(ref);
  if (!dsp || n < 0 || n > 31) return kNoDsp;
  return (dsp->hostBits >> n) & 1;
}
KOVA_EXPORT int32_t KlpCreateShell(intptr_t out) {
  if (out == 0) return kNoDsp;
  auto* shell = new KlpShellRecord{0, 0, 0, nullptr, nullptr, nullptr};
  Lock lock(State().guard);
  State().liveShells.insert(shell);
  return Put<KlpRef>(out, shell);
}
KOVA_EXPORT int32_t KlpDestroyShell(intptr_t ref) {
  Lock lock(State().guard);
  KlpShellRecord* shell = FindShell(ref);
  if (!shell) return kNoDsp;
  State().liveShells.erase(shell);
  delete shell;
  return 0;
}
KOVA_EXPORT int32_t KlpGetShellClient(intptr_t ref, intptr_t out) {
  Lock lock(State().guard);
  return FindShell(ref) ? Put<KlpRef>(out, reinterpret_cast<KlpRef>(ref)) : kNoDsp;
}
KOVA_EXPORT int32_t KlpGetShellClientVal(intptr_t ref, intptr_t out) {
  Lock lock(State().guard);
  KlpShellRecord* shell = FindShell(ref);
  return shell ? Put<intptr_t>(out, intptr_t(shell->id)) : kNoDsp;
}
KOVA_EXPORT int32_t KlpGetShellID(intptr_t ref, intptr_t out) {
  Lock lock(State().guard);
  KlpShellRecord* shell = FindShell(ref);
  return shell ? Put<uint32_t>(out, shell->id) : kNoDsp;
}
KOVA_EXPORT int32_t KlpShellDSPCodeIsNULL(intptr_t ref, intptr_t) {
  Lock lock(State().guard);
  KlpShellRecord* shell = FindShell(ref);
  return shell ? int32_t(shell->code == nullptr) : kNoDsp;
}
KLP_SHELL_SET(KlpSetShellID, shell->id = uint32_t(value);)
KLP_SHELL_SET(KlpSetShellIsStandard, shell->standard = int32_t(value);)
KLP_SHELL_SET(KlpSetShellMaxLocation, shell->maxLocation = int32_t(value);)
KLP_SHELL_SET(KlpSetShellDSPCode, shell->code = reinterpret_cast<KovaHandle>(value);)
KLP_SHELL_SET(KlpSetShellHostCodeHandler, shell->hostCodeHandler = reinterpret_cast<void*>(value);)

#undef KLP_DSP_QUERY
#undef KLP_CARD_QUERY
#undef KLP_SHELL_SET
#undef KLP_ON_RECORD

}  // extern "C"

void KlpTestReset() {
  KlpTestSetCards({});
  KlpTestSetClients({});
  Lock lock(State().guard);
  State().startResult = 0;
  State().starts = 0;
  State().printed.clear();
  State().loadShellResult = 0;
}

void KlpTestSetDriverStartResult(int16_t result) {
  State().startResult = result;
}
int32_t KlpTestDriverStartCount() {
  return State().starts.load();
}

std::vector<std::string> KlpTestPrinted() {
  Lock lock(State().guard);
  return State().printed;
}

void KlpTestSetCards(const std::vector<KlpTestCard>& cards) {
  Lock lock(State().guard);
  auto& s = State();
  s.cards.clear();
  s.dsps.clear();
  s.startShells.clear();
  s.knownCards.clear();
  s.knownDsps.clear();
  s.knownStartShells.clear();
  s.commands.clear();
  s.loadedCode.clear();
  s.resets.clear();
  KlpCardRecord* previousCard = nullptr;
  KlpDSPRecord* previousDsp = nullptr;
  for (const KlpTestCard& given : cards) {
    auto card = std::make_unique<KlpCardRecord>(
        KlpCardRecord{given.type, given.subType, std::max(given.dspCount, 0), nullptr, nullptr, 0, nullptr});
    KlpShellRecord* startShell = &s.defaultShell;
    if (given.shellId != 0) {
      KovaHandle code = given.shellCode != 0 ? &g_emptyCodePointer : nullptr;
      s.startShells.push_back(
          std::make_unique<KlpShellRecord>(KlpShellRecord{given.shellId, 0, 0, code, nullptr, nullptr}));
      startShell = s.startShells.back().get();
      s.knownStartShells.insert(startShell);
    }
    for (int32_t i = 0; i < card->dspCount; ++i) {
      auto dsp = std::make_unique<KlpDSPRecord>();
      *dsp =
          KlpDSPRecord{given.type, given.subType, given.flags, {}, card.get(), i, nullptr, 0, startShell, 0, nullptr};
      std::copy(given.info.begin(), given.info.end(), dsp->info);
      if (i == 0) card->firstDsp = dsp.get();
      if (previousDsp) previousDsp->next = dsp.get();
      previousDsp = dsp.get();
      s.knownDsps.insert(dsp.get());
      s.dsps.push_back(std::move(dsp));
    }
    if (previousCard) previousCard->next = card.get();
    previousCard = card.get();
    s.knownCards.insert(card.get());
    s.cards.push_back(std::move(card));
  }
}

void KlpTestSetClients(const std::vector<KlpTestClient>& clients) {
  Lock lock(State().guard);
  auto& s = State();
  s.clients.clear();
  s.clientAnswers.clear();
  s.messages.clear();
  KlpClientRecord* previous = nullptr;
  for (const KlpTestClient& given : clients) {
    auto client =
        std::make_unique<KlpClientRecord>(KlpClientRecord{given.creator, given.takesMessages ? 1 : 0, nullptr});
    s.clientAnswers[client.get()] = given.answer;
    if (previous) previous->next = client.get();
    previous = client.get();
    s.clients.push_back(std::move(client));
  }
}

KlpRef KlpTestDSP(int32_t n) {
  Lock lock(State().guard);
  return n >= 0 && std::size_t(n) < State().dsps.size() ? State().dsps[std::size_t(n)].get() : nullptr;
}

KlpRef KlpTestDefaultShell() {
  return &State().defaultShell;
}

void KlpTestSetLoadShellResult(int16_t result) {
  Lock lock(State().guard);
  State().loadShellResult = result;
}

std::vector<KlpTestCommand> KlpTestCommands() {
  Lock lock(State().guard);
  return State().commands;
}

std::vector<int32_t> KlpTestLoadedCode(KlpRef dsp) {
  Lock lock(State().guard);
  auto it = State().loadedCode.find(dsp);
  return it == State().loadedCode.end() ? std::vector<int32_t>{} : it->second;
}

int32_t KlpTestResetCount(KlpRef dsp) {
  Lock lock(State().guard);
  auto it = State().resets.find(dsp);
  return it == State().resets.end() ? 0 : it->second;
}

std::vector<KlpTestMessage> KlpTestMessages() {
  Lock lock(State().guard);
  return State().messages;
}

int32_t KlpTestLiveShellCount() {
  Lock lock(State().guard);
  return int32_t(State().liveShells.size());
}
