/*
 * Implements the counting base: objects start with a count of one, an object without an outer
 * unknown is its own outer, and the constructor and destructor keep a process-wide tally of live
 * objects.
 */
#include "hostlib/core/component.h"

namespace KRM {

namespace {
int32_t liveObjects = 0;
}

CUnknown::CUnknown(INondelegatingUnknown* outer) noexcept : outer(outer ? outer : this) {
  ++liveObjects;
}

CUnknown::~CUnknown() {
  --liveObjects;
}

int32_t CUnknown::LiveObjects() noexcept {
  return liveObjects;
}

int32_t CUnknown::NonDelegatingQueryInterface(const GUID& iid, void** out) {
  if (!out) return kE_NOINTERFACE;
  if (SameGUID(iid, IID_IUnknown)) {
    *out = static_cast<INondelegatingUnknown*>(this);
    NonDelegatingAddRef();
    return 0;
  }
  *out = nullptr;
  return kE_NOINTERFACE;
}

int32_t CUnknown::NonDelegatingAddRef() {
  return ++count;
}

int32_t CUnknown::NonDelegatingRelease() {
  // Reaching zero deletes the object, so the caller must not touch it after a 0 result.
  if (--count == 0) {
    delete this;
    return 0;
  }
  return count;
}

}  // namespace KRM
