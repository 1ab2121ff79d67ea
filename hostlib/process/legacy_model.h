// The rest of the older plug-in object model: a group of legacy types, the types that make
// plug-ins with default ports, controls and user interfaces, and those default objects. No module
// of ours builds on it (the real-time engine only meets CAdaptorPlugIn); it stays the library's
// surface for a module written against the older model.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "hostlib/process/legacy_plugin.h"

namespace hostlib {

class CPlugInGroup;

// A numbered 32-bit value of a plug-in. The base supports nothing (-9007); the default control
// keeps its value.
class CSNPlugInControl {
 public:
  // Number 0 takes the plug-in's control count + 1; the control joins the plug-in's control set.
  CSNPlugInControl(CPlugIn* plugIn, int32_t number);
  CSNPlugInControl(const CSNPlugInControl&) = delete;
  CSNPlugInControl& operator=(const CSNPlugInControl&) = delete;
  virtual ~CSNPlugInControl();
  // Value 0 written, -9007.
  virtual int32_t GetValue(int32_t* value) const;
  virtual int32_t SetValue(int32_t value) { return kErrBadSelector; }
  virtual void GetName(uint8_t* text) const;
  int32_t Number() const { return number; }
  CPlugIn* PlugIn() const { return plugIn; }

 private:
  CPlugIn* plugIn;
  int32_t number;
};

class CDefaultPlugInControl : public CSNPlugInControl {
 public:
  using CSNPlugInControl::CSNPlugInControl;
  int32_t GetValue(int32_t* out) const override;
  int32_t SetValue(int32_t newValue) override {
    value = newValue;
    return 0;
  }

 private:
  int32_t value = 0;
};

// The editor of a legacy plug-in. The base has none to open (-9007).
class CPlugInUserInterface {
 public:
  explicit CPlugInUserInterface(CPlugIn* plugIn) : plugIn(plugIn) {}
  CPlugInUserInterface(const CPlugInUserInterface&) = delete;
  CPlugInUserInterface& operator=(const CPlugInUserInterface&) = delete;
  virtual ~CPlugInUserInterface() = default;
  virtual int32_t Open(void* window) { return kErrBadSelector; }
  virtual int32_t Close() { return 0; }
  virtual void Idle() {}
  // Both outputs 0, -9007.
  virtual int32_t GetSize(int16_t* width, int16_t* height) const;
  CPlugIn* PlugIn() const { return plugIn; }

 private:
  CPlugIn* plugIn;
};

// An empty editor that opens and closes without drawing anything.
class CDefaultPlugInUserInterface : public CPlugInUserInterface {
 public:
  using CPlugInUserInterface::CPlugInUserInterface;
  int32_t Open(void* window) override;
  int32_t Close() override;
  int32_t GetSize(int16_t* width, int16_t* height) const override;
  bool IsOpen() const { return open; }

 private:
  bool open = false;
};

// A port that is active from the start.
class CDefaultPlugInPort : public CPlugInPort {
 public:
  CDefaultPlugInPort(CPlugIn* plugIn, int32_t number, bool output);
};

// A legacy type: its IDs, name and channel counts, and the default objects of its plug-ins. The
// base type makes plain ports and controls, no user interface and no plug-in.
class CPlugInType {
 public:
  CPlugInType(CPlugInGroup* group, uint32_t typeId, uint32_t productId, std::string name, int32_t inputs,
              int32_t outputs);
  CPlugInType(const CPlugInType&) = delete;
  CPlugInType& operator=(const CPlugInType&) = delete;
  virtual ~CPlugInType() = default;

  // The new, published plug-in of this type, or null.
  virtual CPlugIn* NewPlugIn(uintptr_t instanceId) { return nullptr; }
  virtual CPlugInPort* NewDefaultPort(CPlugIn* plugIn, int32_t number, bool output);
  virtual CSNPlugInControl* NewDefaultControl(CPlugIn* plugIn, int32_t number);
  virtual CPlugInUserInterface* NewDefaultUserInterface(CPlugIn* plugIn) { return nullptr; }
  virtual int32_t GetControlCount() const { return 0; }

  SPlugInSpecification SpecificationFor(uintptr_t instanceId) const;
  uint32_t TypeId() const { return typeId; }
  uint32_t ProductId() const { return productId; }
  const std::string& Name() const { return name; }
  int32_t InputCount() const { return inputs; }
  int32_t OutputCount() const { return outputs; }
  CPlugInGroup* Group() const { return group; }

 private:
  CPlugInGroup* group;
  uint32_t typeId;
  uint32_t productId;
  std::string name;
  int32_t inputs;
  int32_t outputs;
};

// A plug-in whose ports, controls and user interface are its type's defaults. Its port counts
// may change.
class CDefaultPlugIn : public CPlugIn {
 public:
  CDefaultPlugIn(CPlugInType* type, uintptr_t instanceId);
  // Deletes its ports and controls.
  ~CDefaultPlugIn() override;
  // Ports and controls as the type gives them, its user interface, then the notice. Raises the
  // first failure as CTMXError.
  void Build();

  bool CanChangeInputCount() const override { return true; }
  CPlugInPort* NewInputPort(int32_t number) override { return GetDefaultPort(number, false); }
  bool CanChangeOutputCount() const override { return true; }
  CPlugInPort* NewOutputPort(int32_t number) override { return GetDefaultPort(number, true); }
};

class CDefaultPlugInType : public CPlugInType {
 public:
  CDefaultPlugInType(CPlugInGroup* group, uint32_t typeId, uint32_t productId, std::string name, int32_t inputs,
                     int32_t outputs, int32_t controls);
  CPlugIn* NewPlugIn(uintptr_t instanceId) override;
  CPlugInPort* NewDefaultPort(CPlugIn* plugIn, int32_t number, bool output) override;
  CSNPlugInControl* NewDefaultControl(CPlugIn* plugIn, int32_t number) override;
  CPlugInUserInterface* NewDefaultUserInterface(CPlugIn* plugIn) override;
  int32_t GetControlCount() const override { return controls; }

 private:
  int32_t controls;
};

// The legacy types of one maker.
class CPlugInGroup {
 public:
  CPlugInGroup();
  CPlugInGroup(const CPlugInGroup&) = delete;
  CPlugInGroup& operator=(const CPlugInGroup&) = delete;
  virtual ~CPlugInGroup() = default;

  virtual uint32_t GetManufacturerID() const { return manufacturerId; }
  // Length-prefixed, cut to 255 characters.
  virtual void GetManufacturerName(uint8_t* text) const;
  virtual void GetShortManufacturerName(uint8_t* text) const;

  void SetManufacturerNames(std::string_view name, std::string_view shortName);
  // Takes ownership.
  void AddType(std::unique_ptr<CPlugInType> type);
  int32_t GetTypeCount() const { return static_cast<int32_t>(types.size()); }
  // 1-based; null outside.
  CPlugInType* GetType(int32_t index) const;
  CPlugInType* FindType(uint32_t typeId) const;

 private:
  uint32_t manufacturerId;
  std::string manufacturerName;
  std::string shortManufacturerName;
  std::vector<std::unique_ptr<CPlugInType>> types;
};

}  // namespace hostlib
