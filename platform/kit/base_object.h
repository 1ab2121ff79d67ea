// Reference counting of kit objects (views, bitmaps, timers, menu items). An object starts with one
// reference, held by whoever created it; remember() adds one, forget() drops one and deletes the
// object with the last. Containers take over the creator's reference when a view is added.
// Counted objects live on the heap: create them with new (or makeOwned), never on the stack.
#pragma once

#include <cstdint>
#include <utility>

class CBaseObject {
 public:
  CBaseObject() = default;
  virtual ~CBaseObject() = default;
  // A copy is a new object with its own single reference.
  CBaseObject(const CBaseObject&) noexcept {}
  CBaseObject& operator=(const CBaseObject&) noexcept { return *this; }

  void remember() noexcept { ++references; }
  void forget() noexcept {
    if (--references == 0) delete this;
  }
  std::int32_t getNbReference() const noexcept { return references; }

 private:
  std::int32_t references = 1;
};

// Holds one reference to a counted object for as long as it lives.
template <class T>
class SharedPointer {
 public:
  SharedPointer() noexcept = default;
  SharedPointer(std::nullptr_t) noexcept {}
  // Shares: takes a reference of its own.
  explicit SharedPointer(T* object) noexcept : object(object) {
    if (object) object->remember();
  }
  SharedPointer(const SharedPointer& other) noexcept : SharedPointer(other.object) {}
  SharedPointer(SharedPointer&& other) noexcept : object(std::exchange(other.object, nullptr)) {}
  template <class U>
  SharedPointer(const SharedPointer<U>& other) noexcept : SharedPointer(other.get()) {}
  ~SharedPointer() { reset(); }

  SharedPointer& operator=(SharedPointer other) noexcept {
    std::swap(object, other.object);
    return *this;
  }
  SharedPointer& operator=(std::nullptr_t) noexcept {
    reset();
    return *this;
  }

  // Takes over a reference the caller already holds (the creation reference of a new object).
  static SharedPointer adopt(T* object) noexcept {
    SharedPointer pointer;
    pointer.object = object;
    return pointer;
  }

  void reset() noexcept {
    if (T* old = std::exchange(object, nullptr)) old->forget();
  }
  T* get() const noexcept { return object; }
  T* operator->() const noexcept { return object; }
  T& operator*() const noexcept { return *object; }
  explicit operator bool() const noexcept { return object != nullptr; }
  friend bool operator==(const SharedPointer& a, const SharedPointer& b) noexcept { return a.object == b.object; }
  friend bool operator==(const SharedPointer& a, const T* b) noexcept { return a.object == b; }

 private:
  T* object = nullptr;
};

// Adopts the creation reference of a freshly made object.
template <class T>
SharedPointer<T> owned(T* object) noexcept {
  return SharedPointer<T>::adopt(object);
}

template <class T, class... Args>
SharedPointer<T> makeOwned(Args&&... args) {
  return owned(new T(std::forward<Args>(args)...));
}
