// The reference-counting base of the library's component objects. Outward interfaces forward
// QueryInterface, AddRef and Release to the object's outer unknown, so all interfaces of one
// object (or of an aggregate) share one count. The count is a plain integer: every call arrives
// under the group lock.
#pragma once

#include <cstdint>

#include "platform/kova/kova_com.h"

namespace KRM {

class INondelegatingUnknown {
 public:
  virtual int32_t NonDelegatingQueryInterface(const GUID& iid, void** out) = 0;
  virtual int32_t NonDelegatingAddRef() = 0;
  virtual int32_t NonDelegatingRelease() = 0;
  virtual ~INondelegatingUnknown() = default;
};

class CUnknown : public INondelegatingUnknown {
 public:
  explicit CUnknown(INondelegatingUnknown* outer = nullptr) noexcept;
  CUnknown(const CUnknown&) = delete;
  CUnknown& operator=(const CUnknown&) = delete;
  ~CUnknown() override;

  int32_t NonDelegatingQueryInterface(const GUID& iid, void** out) override;
  int32_t NonDelegatingAddRef() override;
  int32_t NonDelegatingRelease() override;

  INondelegatingUnknown* Outer() const noexcept { return outer; }
  int32_t ReferenceCount() const noexcept { return count; }

  // Objects alive in the process.
  static int32_t LiveObjects() noexcept;

 private:
  int32_t count = 1;
  INondelegatingUnknown* outer;
};

// Forwards the three IUnknown operations of an outward interface to the outer unknown.
#define KRM_DELEGATE_IUNKNOWN(outerExpression)                        \
  int32_t QueryInterface(const KRM::GUID& iid, void** out) override { \
    return (outerExpression)->NonDelegatingQueryInterface(iid, out);  \
  }                                                                   \
  int32_t AddRef() override {                                         \
    return (outerExpression)->NonDelegatingAddRef();                  \
  }                                                                   \
  int32_t Release() override {                                        \
    return (outerExpression)->NonDelegatingRelease();                 \
  }

}  // namespace KRM
