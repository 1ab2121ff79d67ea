// The library's small containers: the owning 1-based control list, an insertion-ordered pointer
// set, a map of pointer-sized values and the word stream that flattens records for the host.
// All are single-threaded; the group lock serialises every host call that reaches them.
// CSet, CVoidPtrMap, LongWordStream and the flat buffer report allocation failures (and a
// reader running past its end) by throwing the bare 16-bit value -1.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "hostlib/core/tmx_error.h"

namespace hostlib {

// Owning vector of controls, 1-based at the interface. Element is the control class; the list
// deletes its elements through their virtual destructors.
template <class Element>
class TControlList {
 public:
  TControlList() = default;
  TControlList(const TControlList&) = delete;
  TControlList& operator=(const TControlList&) = delete;
  ~TControlList() { Destroy(); }

  void Add(Element* control) {
    if (!control) ThrowTMXError(kErrNullPointer);
    elements.push_back(control);
  }
  Element* At(int32_t index) const {
    if (!IsValidIndex(index)) ThrowTMXError(kErrControlIndex);
    return elements[size_t(index - 1)];
  }
  // The element as a pointer-sized integer: the whole address, which 32 bits cannot hold here.
  intptr_t ValueAt(int32_t index) const { return reinterpret_cast<intptr_t>(At(index)); }
  int32_t Count() const noexcept { return int32_t(elements.size()); }
  bool IsValidIndex(int32_t index) const noexcept { return index >= 1 && index <= Count(); }
  void Destroy() noexcept {
    for (Element* element : elements) delete element;
    elements.clear();
    elements.shrink_to_fit();
  }

 private:
  std::vector<Element*> elements;
};

class LongWordStream;

// The highest number of sets alive at once, for diagnostics.
struct SCSetMaxRecord {
  const char* label;
  int32_t maximum;
};
extern SCSetMaxRecord CSetMaxRecord;

// Pointer set with stable insertion order: a linked list for order and an index for lookups.
class CSet {
 public:
  struct Node {
    void* element;
    Node* next;
    Node* previous;
  };

  CSet();
  CSet(const CSet&) = delete;
  CSet& operator=(const CSet&) = delete;
  ~CSet();

  void Add(void* element);
  void Remove(void* element);
  Node* Find(void* element) const;
  bool Contains(void* element) const { return Find(element) != nullptr; }
  void* ElementAt(int32_t position) const;  // 1-based; null past the end
  void Clear() noexcept;
  void AddAll(const CSet& other);
  void Assign(const CSet& other);
  // Deletes every element through its virtual destructor, then clears.
  template <class T>
  void DeleteAll() {
    for (Node* n = head; n; n = n->next) delete static_cast<T*>(n->element);
    Clear();
  }
  // Frees every element's storage without a destructor call, then clears.
  void FreeAll() noexcept;
  void WriteToStream(LongWordStream& stream) const;

  int32_t Count() const noexcept { return count; }
  Node* Head() const noexcept { return head; }
  Node* Tail() const noexcept { return tail; }

  template <class T>
  T* ElementAtTyped(int32_t position) const {
    return static_cast<T*>(ElementAt(position));
  }
  template <class T>
  void AddTyped(T* element) {
    Add(element);
  }
  template <class T>
  bool ContainsTyped(T* element) const {
    return Contains(element);
  }
  template <class T>
  void RemoveTyped(T* element) {
    Remove(element);
  }
  void AddAllTyped(const CSet& other) { AddAll(other); }

  static int32_t LiveCount() noexcept;

 private:
  Node* head = nullptr;
  Node* tail = nullptr;
  int32_t count = 0;
  std::map<void*, Node*>* index = nullptr;
};

class CSetIterator {
 public:
  explicit CSetIterator(const CSet& set) noexcept { Start(set); }
  void Start(const CSet& set) noexcept { current = set.Head(); }
  bool Valid() const noexcept { return current != nullptr; }
  void* Current() const noexcept { return current ? current->element : nullptr; }
  void Next() noexcept {
    if (current) current = current->next;
  }

 private:
  CSet::Node* current = nullptr;
};

// Map of pointer-sized keys to pointer-sized values; an absent key reads as 0.
class CVoidPtrMap {
 public:
  CVoidPtrMap();
  CVoidPtrMap(const CVoidPtrMap&) = delete;
  CVoidPtrMap& operator=(const CVoidPtrMap&) = delete;
  ~CVoidPtrMap();

  intptr_t Find(intptr_t key) const;
  void Erase(intptr_t key);
  void Set(intptr_t key, intptr_t value);
  size_t Size() const noexcept { return map ? map->size() : 0; }
  void Dump() const;

 private:
  std::map<intptr_t, intptr_t>* map = nullptr;
};

class VoidPtrMapFront {
 public:
  explicit VoidPtrMapFront(int32_t tag) : tag(tag) {}
  intptr_t Find(intptr_t key) const { return map.Find(key); }
  void Erase(intptr_t key) { map.Erase(key); }
  // A null value would read back as "absent", so it is refused.
  void Insert(intptr_t key, intptr_t value);
  int32_t Tag() const noexcept { return tag; }

 private:
  CVoidPtrMap map;
  int32_t tag;
};

// A word of the stream is pointer-sized: the records it flattens carry pointers next to 32-bit
// values, and the host reads every field at the width of a pointer.
using StreamWord = uintptr_t;

// A flat buffer of words: owned storage, or borrowed data.
class FlatWordBuffer {
 public:
  explicit FlatWordBuffer(size_t bytes, const void* borrowed = nullptr);
  FlatWordBuffer(const FlatWordBuffer&) = delete;
  FlatWordBuffer& operator=(const FlatWordBuffer&) = delete;
  ~FlatWordBuffer();

  const void* Data() const noexcept { return data; }
  void* MutableData() noexcept { return owned; }
  size_t Size() const noexcept { return size; }

 private:
  const void* data = nullptr;
  uint8_t* owned = nullptr;
  size_t size = 0;
};

class LongWordStream {
 public:
  LongWordStream();
  LongWordStream(const LongWordStream&) = delete;
  LongWordStream& operator=(const LongWordStream&) = delete;
  ~LongWordStream();

  void AppendLong(int32_t value);
  void AppendPointer(const void* pointer);
  int32_t Count() const noexcept { return int32_t(words ? words->size() : 0); }
  // Appends zero words up to the next multiple of boundary/4 words (always at least one group);
  // a boundary that is not a power of two of at least 4 is refused (throws -1).
  void PadTo(int32_t boundary);
  void CopyTo(FlatWordBuffer& buffer) const;
  const FlatWordBuffer* Flatten();
  StreamWord WordAt(int32_t index) const { return (*words)[size_t(index)]; }

 private:
  std::vector<StreamWord>* words = nullptr;
  FlatWordBuffer* flat = nullptr;
};

class LongWordReader {
 public:
  explicit LongWordReader(const FlatWordBuffer& buffer) noexcept;
  // Reads the word at the cursor and advances; throws -1 at the end or without data.
  StreamWord Next();
  int32_t WordsLeft() const noexcept { return int32_t(end - cursor); }

 private:
  int32_t count;
  const StreamWord* cursor;
  const StreamWord* end;
};

}  // namespace hostlib
