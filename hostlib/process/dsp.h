// One DSP of the host's DSP-card platform as the library sees it. The DSP process group creates a
// DSP object per card use, DSP processes attach it and count their use, and the host-kind object
// (CProcessDSP) sends the host commands that tell the card where an instance's inputs and outputs
// are connected. All card access goes through the host's DSP-card library (KLP): its imported
// functions, the functions bound at run time by name, and the host's records behind descriptors.
// On a machine without cards every list is empty, no DSP object is ever made, and the queries
// answer that nothing is present. The chip classes drive their DSPs through KLP as well: this
// platform maps no card registers, so their register-level protocol has nothing to talk to.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/kova/klp.h"
#include "platform/kova/tmx.h"

namespace hostlib {

class CDSP {
 public:
  CDSP();
  CDSP(const CDSP&) = delete;
  CDSP& operator=(const CDSP&) = delete;
  virtual ~CDSP();

  virtual void AttachDescriptor(KlpRef descriptor);
  virtual void LoadDefaultShell();
  virtual bool Enter() { return false; }
  virtual void Leave() {}
  virtual KlpRef FindFreeDSP();
  // Loads the module's DSP code resource into the DSP; nothing without a descriptor.
  virtual void LoadDSPCode(void* module, std::int16_t resourceId);
  // Forgets the descriptor; the object no longer answers for that DSP.
  virtual void Detach() { descriptor_ = nullptr; }
  virtual std::int32_t SendHostVector(std::int32_t vector);
  virtual std::int32_t SendHostVectorOnEmptyPort(std::int32_t vector);
  // Sends vector + command base with the arguments, then reads replyCount words into replies.
  virtual std::int32_t DoHostCommandList(std::int32_t vector, int replyCount, std::int32_t* replies, int argumentCount,
                                         const std::int32_t* arguments);
  // The same with the arguments written before the vector.
  virtual std::int32_t DoHostCommandArgsFirstList(std::int32_t vector, int replyCount, std::int32_t* replies,
                                                  int argumentCount, const std::int32_t* arguments);
  template <class... Arguments>
  std::int32_t DoHostCommand(std::int32_t vector, int replyCount, std::int32_t* replies, Arguments... arguments) {
    const std::int32_t list[] = {static_cast<std::int32_t>(arguments)..., 0};
    return DoHostCommandList(vector, replyCount, replies, static_cast<int>(sizeof...(arguments)), list);
  }
  virtual std::int32_t ReadWord();
  virtual void WriteWord(std::int32_t word);
  virtual void WriteWords(const std::int32_t* words, int n);
  virtual void ReadWords(std::int32_t* words, int n);
  virtual std::int32_t GetCardType() const;
  virtual std::int32_t GetKind() const { return 2; }
  KlpRef GetDescriptor() const { return descriptor_; }
  void SetDescriptor(KlpRef descriptor) { descriptor_ = descriptor; }
  KlpRef GetShellClient() const { return shellClient_; }
  std::int32_t GetClientValue() const { return clientValue_; }
  void SetClientValue(std::int32_t value) { clientValue_ = value; }
  // What the host answered to the mask and query-35 steps of the attach.
  void SetMaskValues(std::int32_t a, std::int32_t b) {
    maskValues_[0] = a;
    maskValues_[1] = b;
  }
  std::int32_t MaskValue(int n) const { return maskValues_[n & 1]; }
  void SetQuery35Result(std::int32_t result) { query35Result_ = result; }
  std::int32_t Query35Result() const { return query35Result_; }
  // The information record's words at byte offsets 32, 44 and 56.
  std::int32_t GetInfoValue(int n) const { return infoValues_[n]; }

  // The chip calls: each enters, calls the KLP function of the same name for this DSP and leaves.
  virtual std::int16_t SGetXWord(std::int32_t a, std::int32_t b);
  virtual std::int16_t SGetYWord(std::int32_t a, std::int32_t b);
  virtual std::int16_t SGetPWord(std::int32_t a, std::int32_t b);
  virtual std::int16_t SChangeXBits(std::int32_t a, std::int32_t b, std::int32_t c);
  virtual std::int16_t SChangeYBits(std::int32_t a, std::int32_t b, std::int32_t c);
  virtual std::int16_t SChangePBits(std::int32_t a, std::int32_t b, std::int32_t c);
  virtual std::int16_t SExecute(std::int32_t a);
  virtual std::int16_t SSetLeftRightBit(std::int32_t a);
  virtual std::int16_t SGetControlLatch(std::int32_t a);
  virtual std::int16_t SSetControlLatch(std::int32_t a);
  virtual std::int16_t SInitShell();
  virtual std::int16_t SStartShell();
  virtual std::int16_t SPauseShell();
  virtual std::int16_t SResumeShell();
  virtual std::int16_t SSetInputDelay(std::int32_t a);
  virtual std::int16_t SSetOutputDelay(std::int32_t a);
  virtual std::int16_t SUpdateDSPPeripheral();
  virtual std::int16_t SGetDSPCodeInfo(std::int32_t a, void* b);

  void SetHostFlag(int n);
  void ClearHostFlag(int n);
  bool GetHostFlag(int n) const;

  // The number of processes using this DSP object.
  std::int16_t UseCount() const noexcept { return useCount_; }
  void AddUse() noexcept { ++useCount_; }
  void DropUse() noexcept { --useCount_; }

  // The DSP object that owns a descriptor, for the client callbacks; null when none.
  static CDSP* FindByDescriptor(KlpRef descriptor);

 protected:
  std::int32_t commandBase_ = 18;

 private:
  KlpRef descriptor_ = nullptr;
  KlpRef shellClient_ = nullptr;
  std::int16_t useCount_ = 0;
  bool klpPath_ = true;
  bool hostKind18_ = false;
  bool hostKind18or19_ = false;
  std::int32_t clientValue_ = 0;
  std::int32_t maskValues_[2] = {};
  std::int32_t query35Result_ = 0;
  std::int32_t infoValues_[3] = {};
  std::uint8_t infoRecord_[80] = {};
};

// The constants that tell the DSP kinds apart.
struct DSPConstants {
  std::int32_t portBase;
  std::int32_t commandBase;
  std::int32_t nullInputAddress;
  std::int32_t nullOutputAddress;
};

// The host-kind DSP (card type 18): numbered host commands on a command port, serialised by a
// lock of the host's mutex service.
class CProcessDSP : public CDSP {
 public:
  CProcessDSP();
  ~CProcessDSP() override;

  void AttachDescriptor(KlpRef descriptor) override;
  bool Enter() override;
  void Leave() override;
  std::int16_t SInitShell() override;
  std::int16_t SStartShell() override;
  std::int16_t SGetDSPCodeInfo(std::int32_t a, void* b) override;

  std::int32_t QueryStatus();
  std::int32_t ConnectInput(std::int32_t typeId, std::int16_t dspIndex, std::int32_t input, std::int32_t address);
  std::int32_t ConnectOutput(std::int32_t typeId, std::int16_t dspIndex, std::int32_t output, std::int32_t address);
  std::int32_t DisconnectInput(std::int32_t typeId, std::int16_t dspIndex, std::int32_t input);
  std::int32_t DisconnectOutput(std::int32_t typeId, std::int16_t dspIndex, std::int32_t output);
  std::int32_t HostCommand3(std::int32_t a, std::int32_t b, std::int32_t c);
  std::int32_t HostCommand4(std::int32_t a, std::int32_t b, std::int32_t c);
  std::int32_t SetFlag6(std::int32_t a, std::int32_t b, bool on);
  std::int32_t SetFlag7(std::int32_t a, std::int32_t b, bool on);
  // Sends count words of state and count2 words of a second block; -108 when the state is
  // missing or smaller than count words.
  std::int32_t SetStateData(const std::int32_t* state, std::size_t stateBytes, std::int32_t count,
                            const std::int32_t* second, std::int32_t count2, std::int32_t c, std::int32_t d,
                            std::int32_t e, std::int32_t f, std::int32_t g);
  std::int32_t HostCommand11(std::int32_t a, std::int32_t b, std::int32_t c);
  std::int32_t HostCommand12();
  std::int32_t HostCommand13(std::int32_t a, std::int32_t b);
  std::int32_t HostCommand14();
  std::int32_t HostCommand15(std::int32_t flag);
  std::int32_t ReadCounter(std::int32_t flag, std::int32_t a, std::int32_t b, std::int32_t* out);
  std::int32_t GetCurrentTimeOfDay(std::int32_t* out);
  std::int32_t SetAddress(std::int32_t address);
  std::int32_t SetAddressPair(std::int32_t a, std::int32_t b);
  void GetAddressPair(std::int16_t* a, std::int16_t* b) const;
  std::int32_t GetPortBase() const { return portBase_; }
  void SetCommandPort(std::int32_t port) { commandPort_ = port; }
  void SetShellVector(std::int32_t vector) { shellVector_ = vector; }
  void SetStartVector(std::int32_t vector) { startVector_ = vector; }
  const char* GetLockName() const { return lockName_.c_str(); }
  bool HasLock() const { return lock_ != nullptr; }

 protected:
  explicit CProcessDSP(const DSPConstants& constants);

 private:
  // One host command on the command port: the command number, then the arguments.
  template <class... Arguments>
  std::int32_t Command(std::int32_t command, int replyCount, std::int32_t* replies, Arguments... arguments) {
    Enter();
    const std::int32_t result = DoHostCommand(commandPort_, replyCount, replies, command, arguments...);
    Leave();
    return result;
  }

  TmxMutex* lock_ = nullptr;
  ITmxMutexService* mutexService_ = nullptr;
  std::string lockName_;
  std::int32_t depth_ = 0;
  bool inside_ = false;
  std::int16_t addressA_ = -1;
  std::int16_t addressB_ = -1;
  std::int16_t address_ = -1;
  std::int32_t portBase_ = 0xFFC0;
  std::int32_t commandPort_ = 13;
  std::int32_t nullInputAddress_ = 63;
  std::int32_t nullOutputAddress_ = 63;
  std::int32_t shellVector_ = 0;
  std::int32_t startVector_ = 1;
};

// The chip DSPs: a value of their own, and their kind's constants.
class CGenericDSP : public CProcessDSP {
 public:
  std::int32_t GetValue() const { return value_; }
  void SetValue(std::int32_t value) { value_ = value; }

 protected:
  explicit CGenericDSP(const DSPConstants& constants) : CProcessDSP(constants) {}

 private:
  std::int32_t value_ = 0;
};
class C321ChipDSP : public CGenericDSP {
 public:
  C321ChipDSP();
};
class CQuorzChipDSP : public CGenericDSP {
 public:
  CQuorzChipDSP();

 protected:
  using CGenericDSP::CGenericDSP;
};
class CTalvoChipDSP : public CQuorzChipDSP {
 public:
  CTalvoChipDSP();
};

// A new DSP object for a descriptor by its card type; throws std::runtime_error for a card this
// library does not drive, and for a descriptor whose card type the library cannot tell.
CDSP* GetNewCProcessDSP(KlpRef descriptor);

// Descriptor queries: the card type, sub-type and flag word of a DSP; -1 for a descriptor that is
// not in the host's DSP list.
std::int32_t GetDSPCardType(KlpRef descriptor);
std::int32_t GetDSPSubType(KlpRef descriptor);
std::int32_t GetDSPFlags(KlpRef descriptor);
// The DSP at a 1-based position of the host's DSP list; null past its end. The chip broker names
// the DSP of a registration this way.
KlpRef GetDSPAtPosition(std::int32_t position);
// The DSP's 80-byte information record; false (and zeros) when it cannot be read.
bool GetDSPInfoRecord(KlpRef descriptor, std::uint8_t (&record)[80]);

// Binds the run-time functions of the DSP-card library; -7053 when the library or the last
// function is missing. Unbound functions answer -1.
std::int32_t LoadKlpLibrary();
void FreeKlpLibrary();
// Whether descriptor queries go through the card library for every DSP: set by LoadKlpLibrary on a
// machine without a card of type 18, cleared by FreeKlpLibrary.
bool IsKlpPathForAllDescriptors() noexcept;

// Card queries through the driver's lists. IsCardTypePresent starts the driver first and throws
// its error; type 29 stands for any DSP on an HXB2 card.
bool IsCardTypePresent(std::int32_t cardType);
bool IsHXBCardPresent();        // a card of type 20, 21, 26, 28, 31 or 29
bool IsAnyDSP321Present();
bool IsOlderCardPresent();      // a card of type 22, 15, 28 or 31
bool IsHXB2DSP(KlpRef descriptor);  // card types 25, 26, 28, 30, 31
bool IsCardType21or20(KlpRef descriptor);
bool IsCardType21(KlpRef descriptor);
bool IsCardType18(KlpRef descriptor);
bool HasDSPFlagBit4(KlpRef descriptor);
std::int32_t GetDSPCodeResourceBase(std::int32_t cardType);

// Sends message 1002 with a 4-byte argument to every client of creator 'PrgL' that takes
// messages; -1 from a client counts as success; the first other error ends the round.
std::int32_t SendPrgLMessage(std::int32_t argument);
// Busy-waits n microseconds on the host's microsecond clock.
void WaitMicroseconds(std::uint32_t n);
// A resource read as 24-bit words in a new handle {count, 0, words...} (high byte first, low byte
// first for 'SACD'); null when the resource is missing. ReadResourceRaw gives {length, bytes...}.
KovaHandle ReadResource24(std::uint32_t type, std::int16_t id);
KovaHandle ReadResourceRaw(std::uint32_t type, std::int16_t id);
// The module's "DSPCODE" resource as 24-bit words.
KovaHandle LoadDSPCodeResource(void* module, std::int16_t id);

// The routine of a client-callback selector (256..273) that the host calls for a DSP; selectors
// outside give a routine that answers 0.
using DSPClientRoutine = std::int32_t (*)(KlpRef dsp, std::int32_t a, std::int32_t b, void* c);
DSPClientRoutine DSPClientCallback(std::int32_t selector);

// A number as n places of '1' and '0', most significant first, and back (-7401 for another character).
std::string NumberToBitText(std::uint32_t value, int places);
std::uint32_t BitTextToNumber(const std::string& text);

}  // namespace hostlib
