/*
 * Keeps the host side of the module's object registry. Through the Interface face, the module
 * registers objects by kind, describes them in word-array notices and unregisters them; every call
 * is logged under one mutex. Notices for workers, custom data and plug-ins are parsed into
 * records, and a plug-in record takes its render callback from a worker and its data from the
 * host-owned block that worker names. Engine calls read custom-data blocks without the lock, so
 * unregistering an object withdraws its block and waits until no call is inside it.
 */
#include "platform/kovahost/object_registry.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <thread>

#include "platform/kova/object_registry.h"

namespace kovahost {

namespace {

constexpr uintptr_t kDescription = 1;
constexpr uintptr_t kBeginNotice = 2;
constexpr uintptr_t kEndNotice = 3;
constexpr uintptr_t kWorkerSetCount = 4;
// A custom-data block larger than this is not something a module describes honestly.
constexpr uintptr_t kMaxBlockLength = 1 << 20;
constexpr int32_t kRefused = -9013;

// Reads a notice word by word; a notice that ends early leaves the reader failed.
class NoticeReader {
 public:
  explicit NoticeReader(std::span<const uintptr_t> words) : words(words) {}
  std::optional<uintptr_t> next() {
    // Past the end, the reader answers nothing and stays at the end, so every later read fails
    // too.
    if (position >= words.size()) return std::nullopt;
    return words[position++];
  }
  // A set: its element count, then its elements.
  std::optional<std::vector<uintptr_t>> set() {
    const auto count = next();
    // The count is compared with the words remaining, so a huge count cannot overflow position.
    // For words [2, a, b], the set is {a, b} and the reader ends after b.
    if (!count || *count > words.size() - position) return std::nullopt;
    std::vector<uintptr_t> elements(words.begin() + static_cast<std::ptrdiff_t>(position),
                                    words.begin() + static_cast<std::ptrdiff_t>(position + *count));
    position += *count;
    return elements;
  }

 private:
  std::span<const uintptr_t> words;
  std::size_t position = 0;
};

}  // namespace

CustomDataBlock::CustomDataBlock(std::size_t length)
    : data(std::make_unique<uint8_t[]>(length)), size(static_cast<int32_t>(length)) {}

bool CustomDataBlock::enter() noexcept {
  // The count goes up before the withdrawn flag is read. With sequentially consistent order,
  // either withdraw sees this call inside, or this call sees the flag and backs out.
  callsInside.fetch_add(1, std::memory_order_seq_cst);
  if (!withdrawn.load(std::memory_order_seq_cst)) return true;
  callsInside.fetch_sub(1, std::memory_order_seq_cst);
  return false;
}

void CustomDataBlock::leave() noexcept {
  callsInside.fetch_sub(1, std::memory_order_seq_cst);
}

void CustomDataBlock::withdraw() noexcept {
  // The flag is set first, then the wait begins: a call that enters after the flag is set backs
  // out, and a call already inside is waited for.
  withdrawn.store(true, std::memory_order_seq_cst);
  // An engine call reads the block without any lock and may be about to enter the module for it.
  while (callsInside.load(std::memory_order_seq_cst) != 0) std::this_thread::yield();
}

// The face the module sees; it forwards to the registry that owns it.
struct ObjectRegistry::Interface final : IKovaObjectRegistry {
  explicit Interface(ObjectRegistry& owner) : owner(owner) {}
  int32_t Register(void* object, int32_t kind) override { return owner.registerObject(object, kind); }
  int32_t Unregister(void* object) override { return owner.unregisterObject(object); }
  int32_t Notify(void* object, const uintptr_t* words, int32_t count) override {
    // A null array or a count of 0 or less becomes an empty notice, which noticeLocked refuses
    // because it has no head word.
    const bool readable = words != nullptr && count > 0;
    return owner.notice(object, readable ? std::span<const uintptr_t>(words, static_cast<std::size_t>(count))
                                         : std::span<const uintptr_t>());
  }
  ObjectRegistry& owner;
};

ObjectRegistry::ObjectRegistry() : face(std::make_unique<Interface>(*this)) {}
ObjectRegistry::~ObjectRegistry() = default;

void* ObjectRegistry::hostInterface() { return static_cast<IKovaObjectRegistry*>(face.get()); }

int32_t ObjectRegistry::registerObject(const void* object, int32_t kind) {
  const std::lock_guard guard(mutex);
  // Every attempt is logged, including a refused null; registering the same object again replaces
  // its kind.
  log.push_back({RegistryEvent::What::Register, object, kind, {}});
  if (object == nullptr) return kRefused;
  kinds[object] = kind;
  return 0;
}

int32_t ObjectRegistry::unregisterObject(const void* object) {
  std::shared_ptr<CustomDataBlock> block;
  {
    const std::lock_guard guard(mutex);
    const auto found = kinds.find(object);
    // The log records the kind the object had, or 0 for an object that was never registered, which
    // is refused.
    log.push_back({RegistryEvent::What::Unregister, object, found != kinds.end() ? found->second : 0, {}});
    if (found == kinds.end()) return kRefused;
    kinds.erase(found);
    workers.erase(object);
    if (const auto held = blocks.find(object); held != blocks.end()) {
      // The block is taken out under the lock but withdrawn after the lock is released, so waiting
      // on engine calls never holds the registry mutex.
      block = std::move(held->second);
      blocks.erase(held);
    }
    published.erase(object);
  }
  // The module goes on to free what the block names (its process) once this returns. The wait
  // needs no registry lock: engine calls never take it.
  if (block) block->withdraw();
  return 0;
}

int32_t ObjectRegistry::notice(const void* object, std::span<const uintptr_t> words) {
  const std::lock_guard guard(mutex);
  const auto found = kinds.find(object);
  // An object that was never registered is taken as kind 0 for logging and parsing.
  const int32_t kind = found != kinds.end() ? found->second : 0;
  log.push_back({RegistryEvent::What::Notice, object, kind, {words.begin(), words.end()}});
  const int32_t result = noticeLocked(object, kind, words);
  // Every refused notice counts as malformed, whatever the reason.
  if (result != 0) ++malformed;
  return result;
}

int32_t ObjectRegistry::noticeLocked(const void* object, int32_t kind, std::span<const uintptr_t> words) {
  NoticeReader reader(words);
  const auto head = reader.next();
  if (!head) return kRefused;
  // Begin and end notices carry nothing further and are accepted only from a plug-in object.
  if (*head == kBeginNotice || *head == kEndNotice) return kind == kKovaObjectPlugIn ? 0 : kRefused;
  if (*head != kDescription) return kRefused;
  switch (kind) {
    case kKovaObjectInputPort:
    case kKovaObjectOutputPort: {
      const auto plugIn = reader.next();
      const auto number = reader.next();
      return plugIn && number ? 0 : kRefused;
    }
    case kKovaObjectWorker: {
      Worker worker;
      const auto callback = reader.next();
      const auto setCount = reader.next();
      // A worker description is its callback, then the number 4, then four sets. Only the first
      // set, its custom-data objects, is kept, but all four must be whole.
      if (!callback || !setCount || *setCount != kWorkerSetCount) return kRefused;
      worker.callback = *callback;
      auto customData = reader.set();
      if (!customData || !reader.set() || !reader.set() || !reader.set()) return kRefused;
      worker.customData = std::move(*customData);
      workers[object] = std::move(worker);
      return 0;
    }
    case kKovaObjectCustomData: {
      const auto dataKind = reader.next();
      const auto length = reader.next();
      const auto hostBlockSlot = reader.next();
      // The slot is a module address that receives the block's address. A zero slot, a zero length
      // or a length over kMaxBlockLength is refused before anything is written.
      if (!dataKind || !length || !hostBlockSlot || *hostBlockSlot == 0 || *length == 0 ||
          *length > kMaxBlockLength)
        return kRefused;
      // The host owns the block; the module copies its local block into it once it sees the
      // block's address in the slot it named.
      // A data object that publishes again keeps its block, so an engine that already holds the
      // block's address never reads freed memory.
      std::shared_ptr<CustomDataBlock>& block = blocks[object];
      // A block of a different length is replaced; the old block lives on while any
      // PublishedPlugIn still holds its shared pointer.
      if (!block || block->length() != static_cast<int32_t>(*length))
        block = std::make_shared<CustomDataBlock>(static_cast<std::size_t>(*length));
      *reinterpret_cast<void**>(*hostBlockSlot) = block->bytes();
      return 0;
    }
    case kKovaObjectPlugIn: {
      PublishedPlugIn plugIn;
      plugIn.object = object;
      const auto manufacturer = reader.next();
      const auto product = reader.next();
      const auto type = reader.next();
      const auto token = reader.next();
      const auto instance = reader.next();
      const auto inputs = reader.set();
      const auto outputs = reader.set();
      const auto customData = reader.set();
      if (!manufacturer || !product || !type || !token || !instance || !inputs || !outputs || !customData)
        return kRefused;
      plugIn.manufacturer = static_cast<uint32_t>(*manufacturer);
      plugIn.product = static_cast<uint32_t>(*product);
      plugIn.type = static_cast<uint32_t>(*type);
      plugIn.groupToken = *token;
      plugIn.instance = static_cast<intptr_t>(*instance);
      // Ports are counted from the sizes of the input and output sets; the set elements themselves
      // are not kept.
      plugIn.inputPorts = static_cast<int32_t>(inputs->size());
      plugIn.outputPorts = static_cast<int32_t>(outputs->size());
      completePlugIn(plugIn, *customData);
      // Publishing again for the same object replaces its earlier record.
      published[object] = plugIn;
      return 0;
    }
    default: return kRefused;
  }
}

void ObjectRegistry::completePlugIn(PublishedPlugIn& plugIn, const std::vector<uintptr_t>& customDataSet) const {
  for (const uintptr_t element : customDataSet) {
    const auto worker = workers.find(reinterpret_cast<const void*>(element));
    if (worker == workers.end()) continue;
    // Each registered worker among the plug-in's custom-data elements sets the render callback,
    // and each of that worker's blocks that is found sets the data fields, so a later match
    // overwrites an earlier one. Elements that are not registered workers are ignored.
    plugIn.renderCallback = worker->second.callback;
    for (const uintptr_t data : worker->second.customData) {
      const auto block = blocks.find(reinterpret_cast<const void*>(data));
      if (block == blocks.end()) continue;
      plugIn.customData = block->second->bytes();
      plugIn.customDataLength = block->second->length();
      plugIn.customDataBlock = block->second;
    }
  }
}

std::vector<PublishedPlugIn> ObjectRegistry::plugIns() const {
  const std::lock_guard guard(mutex);
  std::vector<PublishedPlugIn> all;
  // The records are copied, so callers keep no reference into the map once the lock is released.
  for (const auto& [object, plugIn] : published) all.push_back(plugIn);
  return all;
}

bool ObjectRegistry::findPlugIn(uint32_t type, intptr_t instance, PublishedPlugIn& out) const {
  const std::lock_guard guard(mutex);
  for (const auto& [object, plugIn] : published) {
    // The first record matching both type and instance is returned; out is left untouched when
    // none matches.
    if (plugIn.type == type && plugIn.instance == instance) {
      out = plugIn;
      return true;
    }
  }
  return false;
}

std::vector<RegistryEvent> ObjectRegistry::events() const {
  const std::lock_guard guard(mutex);
  return log;
}

int32_t ObjectRegistry::liveObjectCount() const {
  const std::lock_guard guard(mutex);
  // Counts registered objects, not published plug-ins or blocks.
  return static_cast<int32_t>(kinds.size());
}

int32_t ObjectRegistry::malformedNotices() const {
  const std::lock_guard guard(mutex);
  return malformed;
}

}  // namespace kovahost
