/*
 * Implements the containers declared alongside. CSet pairs a doubly linked list, which keeps
 * insertion order, with a map from element to node for lookups; add, remove and clear update both
 * so they stay in step. Allocation failures, whether a null from nothrow new or a caught
 * std::bad_alloc, become the container error thrown by ThrowBare. LongWordStream gathers
 * pointer-sized words in a vector, Flatten copies them into an owned FlatWordBuffer, and
 * LongWordReader walks such a buffer word by word.
 */
#include "hostlib/core/containers.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace hostlib {

// Raised by the constructor whenever more sets are alive than ever before.
SCSetMaxRecord CSetMaxRecord{"Maximum # of CSet<T>", 0};

namespace {

int32_t liveSets = 0;

[[noreturn]] void ThrowBare() {
  throw kContainerError;
}

template <class T, class... A>
T* MakeOrThrow(A&&... args) {
  T* made = new (std::nothrow) T(std::forward<A>(args)...);
  if (!made) ThrowBare();
  return made;
}

}  // namespace

CSet::CSet() {
  ++liveSets;
  if (liveSets > CSetMaxRecord.maximum) CSetMaxRecord.maximum = liveSets;
  index = new (std::nothrow) std::map<void*, Node*>;
  if (!index) {
    // A constructor that throws never reaches the destructor, so the failed set is uncounted here.
    --liveSets;
    ThrowBare();
  }
}

CSet::~CSet() {
  --liveSets;
  Clear();
  delete index;
}

int32_t CSet::LiveCount() noexcept {
  return liveSets;
}

void CSet::Add(void* element) {
  // An element already present is ignored, so the list never holds duplicates.
  if (Find(element)) return;
  // The new node links back to the old tail and has no next, as it becomes the last.
  Node* node = MakeOrThrow<Node>(Node{element, nullptr, tail});
  try {
    index->emplace(element, node);
  } catch (const std::bad_alloc&) {
    // The node is freed when the index cannot take it, so the list and the index never disagree.
    delete node;
    ThrowBare();
  }
  if (tail) {
    tail->next = node;
  } else {
    head = node;
  }
  tail = node;
  ++count;
}

void CSet::Remove(void* element) {
  auto it = index->find(element);
  if (it == index->end()) return;
  Node* node = it->second;
  if (node->previous) {
    node->previous->next = node->next;
  } else {
    head = node->next;
  }
  if (node->next) {
    node->next->previous = node->previous;
  } else {
    // Removing the only node leaves both head and tail null.
    tail = node->previous;
  }
  --count;
  index->erase(it);
  delete node;
}

CSet::Node* CSet::Find(void* element) const {
  auto it = index->find(element);
  return it == index->end() ? nullptr : it->second;
}

void* CSet::ElementAt(int32_t position) const {
  if (position < 1) return nullptr;
  Node* node = head;
  // Walks from the head: position 3 follows next twice; a position past the end runs out of nodes
  // and gives null.
  for (int32_t i = 1; node && i < position; ++i) node = node->next;
  return node ? node->element : nullptr;
}

void CSet::Clear() noexcept {
  while (head) {
    Node* next = head->next;
    // Each element leaves the index before its node is deleted, keeping both structures matched.
    index->erase(head->element);
    delete head;
    head = next;
  }
  tail = nullptr;
  count = 0;
}

void CSet::AddAll(const CSet& other) {
  for (Node* n = other.head; n; n = n->next) Add(n->element);
}

void CSet::Assign(const CSet& other) {
  // Without this early return, Clear would empty the source before AddAll could copy it.
  if (&other == this) return;
  Clear();
  AddAll(other);
}

void CSet::FreeAll() noexcept {
  for (Node* n = head; n; n = n->next) std::free(n->element);
  Clear();
}

void CSet::WriteToStream(LongWordStream& stream) const {
  // The count goes first, then each element in list order, so a reader knows how many pointers
  // follow.
  stream.AppendLong(count);
  for (Node* n = head; n; n = n->next) stream.AppendPointer(n->element);
}

CVoidPtrMap::CVoidPtrMap() : map(new (std::nothrow) std::map<intptr_t, intptr_t>) {
  if (!map) ThrowBare();
}

CVoidPtrMap::~CVoidPtrMap() {
  delete map;
}

intptr_t CVoidPtrMap::Find(intptr_t key) const {
  auto it = map->find(key);
  return it == map->end() ? 0 : it->second;
}

void CVoidPtrMap::Erase(intptr_t key) {
  map->erase(key);
}

void CVoidPtrMap::Set(intptr_t key, intptr_t value) {
  try {
    (*map)[key] = value;
  } catch (const std::bad_alloc&) {
    ThrowBare();
  }
}

void CVoidPtrMap::Dump() const {
  if (!map) return;
  std::printf("Dumping CVoidPtrMap  0x%08llX\n", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(this)));
  for (const auto& [key, value] : *map) {
    std::printf(" item:  key: %lld (0x%llx)  value: %lld (0x%llx)\n", static_cast<long long>(key),
                static_cast<unsigned long long>(key), static_cast<long long>(value),
                static_cast<unsigned long long>(value));
  }
}

void VoidPtrMapFront::Insert(intptr_t key, intptr_t value) {
  if (value == 0) ThrowBare();
  map.Set(key, value);
}

FlatWordBuffer::FlatWordBuffer(size_t bytes, const void* borrowed) : size(bytes) {
  if (borrowed) {
    // Borrowed data is never owned: MutableData stays null and the destructor frees nothing.
    data = borrowed;
    return;
  }
  // A zero-byte request still allocates one byte, and the storage starts zeroed.
  owned = new (std::nothrow) uint8_t[bytes ? bytes : 1]();
  if (!owned) ThrowBare();
  data = owned;
}

FlatWordBuffer::~FlatWordBuffer() {
  delete[] owned;
  owned = nullptr;
  data = nullptr;
  size = 0;
}

LongWordStream::LongWordStream() : words(new (std::nothrow) std::vector<StreamWord>) {
  if (!words) ThrowBare();
}

LongWordStream::~LongWordStream() {
  delete flat;
  delete words;
}

void LongWordStream::AppendLong(int32_t value) {
  try {
    words->push_back(StreamWord(intptr_t(value)));
  } catch (const std::bad_alloc&) {
    ThrowBare();
  }
}

void LongWordStream::AppendPointer(const void* pointer) {
  try {
    words->push_back(reinterpret_cast<StreamWord>(pointer));
  } catch (const std::bad_alloc&) {
    ThrowBare();
  }
}

void LongWordStream::PadTo(int32_t boundary) {
  // A boundary below 4 or not a power of two has no whole number of words per group.
  if (boundary < 4 || (boundary & (boundary - 1)) != 0) ThrowBare();
  const int32_t group = boundary / 4;
  // Always adds at least one word: boundary 16 gives groups of 4, so 8 words get 4 more, giving
  // 12.
  const int32_t add = group - Count() % group;
  for (int32_t i = 0; i < add; ++i) AppendLong(0);
}

void LongWordStream::CopyTo(FlatWordBuffer& buffer) const {
  const size_t bytes = words->size() * sizeof(StreamWord);
  // A borrowed buffer has no mutable data, so copying into it throws, as does one too small.
  if (buffer.Size() < bytes || !buffer.MutableData()) ThrowBare();
  if (bytes) std::memcpy(buffer.MutableData(), words->data(), bytes);
}

const FlatWordBuffer* LongWordStream::Flatten() {
  // Each flatten replaces the earlier buffer, so a pointer returned before no longer holds.
  delete flat;
  // Nulled before allocating so a failed allocation leaves no freed pointer for the destructor.
  flat = nullptr;
  flat = new (std::nothrow) FlatWordBuffer(words->size() * sizeof(StreamWord));
  if (!flat) ThrowBare();
  CopyTo(*flat);
  return flat;
}

// Only whole words count, so trailing bytes are ignored; a buffer without data gives null cursor
// and end, and Next then throws.
LongWordReader::LongWordReader(const FlatWordBuffer& buffer) noexcept
    : count(int32_t(buffer.Size() / sizeof(StreamWord))),
      cursor(static_cast<const StreamWord*>(buffer.Data())),
      end(cursor ? cursor + count : nullptr) {}

StreamWord LongWordReader::Next() {
  if (!cursor || cursor >= end) ThrowBare();
  StreamWord word;
  // Copied out rather than dereferenced in place, so the buffer's alignment does not matter.
  std::memcpy(&word, cursor, sizeof word);
  ++cursor;
  return word;
}

}  // namespace hostlib
