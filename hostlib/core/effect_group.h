// The effect plug-in on the library's generic group and DSP type: the group knows its
// manufacturer and product, stamps them into chunk headers and finds sibling types by channel
// layout; an effect type knows its IDs, channel layout, options and how to create instances.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "hostlib/core/containers.h"
#include "hostlib/core/dsp_process_group.h"
#include "hostlib/core/dsp_process_type.h"

namespace hostlib {

class CEffectType;

class CEffectGroup : public CDSPProcessGroup {
 public:
  CEffectGroup();
  ~CEffectGroup() override;

  int32_t Init() override;
  virtual int32_t GetProductIndex() const { return productIndex; }
  int32_t GetGroupName(int16_t n, uint8_t* name) override;
  int32_t GetTypeIDs(uint32_t t, uint32_t* manufacturer, uint32_t* product, uint32_t* type) override;
  int32_t Selector75() override { return 3; }
  int32_t GetChunk(uint32_t t, int32_t i, uint32_t chunkId, SQemPlugInChunk* chunk) override;
  int32_t SetChunk(uint32_t t, int32_t i, uint32_t chunkId, SQemPlugInChunk* chunk) override;
  int32_t CompareChunk(uint32_t t, int32_t i, SQemPlugInChunk* chunk, uint8_t* equal) override;
  int32_t Selector68(SQemPlugInSpec* spec, int32_t a, int32_t b) override;
  int32_t Selector138(SQemPlugInSpec* spec, int32_t kind, int32_t in, int32_t out, int32_t format0,
                      int32_t format1) override;
  int32_t QueryCapability(uint32_t t, int32_t query, int32_t* answer) override;
  void CreateProcessTypes() override { CreateEffectTypes(); }
  int32_t GetGroupNameC(uint8_t* out, int16_t n) override;
  virtual void CreateEffectTypes() = 0;

  void SetManufacturer(const std::string& name, uint32_t id);
  void SetProduct(const std::string& name, int32_t index);
  void AddHandledSelector(int32_t selector);
  // Real-time types (kind 3) learn the address of the group's host token.
  void AddEffectType(CEffectType* type);
  // "Plug-Ins/" + manufacturer + "/" + product + "/" + product index; built once.
  void GetBaseName(uint8_t* out);

  uint32_t ManufacturerId() const noexcept { return manufacturerId; }

 private:
  std::string manufacturerName;
  uint32_t manufacturerId = 0;
  std::string productName;
  int32_t productIndex = 0;
  CSet handledSelectors;
  std::string baseName;
};

using EffectCreateCallback = CDSPProcess* (*)();

class CEffectType : public CDSPProcessType {
 public:
  CEffectType(uint32_t typeId, uint32_t productId, int32_t processKind, int32_t query21Value);
  ~CEffectType() override;

  void SetName(const std::string& text) { name = text; }
  virtual void AddOption(int32_t option);
  void SetGeneralOption(int32_t value) { generalOption = value; }
  void SetCardOption(int32_t value, int32_t family);
  int32_t GetCardOption(int32_t family) const;
  // A type whose processes run on a DSP card answers query 32 with its general option.
  void SetDSPFlag(bool on) { dspFlag = on; }
  bool HasDSPFlag() const noexcept { return dspFlag; }
  // Query 32's answer: the general option for a DSP type, else the option of the first card family
  // present among 29 (whose 1 defers to 26), 26 and 21; nothing without such a card.
  std::optional<int32_t> DSPCardOption() const;
  void SetFormatSelectors(int32_t input, int32_t output, int32_t third);
  void SetCreateCallback(EffectCreateCallback callback) { createCallback = callback; }
  void SetTypeCodeText(const std::string& text) { typeCodeText = text; }
  void SetGroupTokenAddress(const KovaToken* address) { groupTokenAddress = address; }
  bool HasOption(int32_t option) const;

  int32_t GetName(int16_t n, uint8_t* out) override;
  int32_t GetTypeCode(uint32_t* code) override;
  int32_t GetTypeCodeString(uint8_t* out) override;
  int32_t GetStemFormats(SQemPlugInStemFormats* formats) override;
  int32_t GetInputChannelCount(int32_t instanceId, int16_t* count) override;
  int32_t GetOutputChannelCount(int32_t instanceId, int16_t* count) override;
  int32_t QueryCapability(int32_t query, int32_t* answer) override;
  int32_t Selector15(int32_t instanceId, EventRecord* event) override;
  int32_t GetChunk(int32_t instanceId, uint32_t chunkId, SQemPlugInChunk* chunk) override;
  int32_t SetChunk(int32_t instanceId, uint32_t chunkId, SQemPlugInChunk* chunk) override;
  int32_t CompareChunk(int32_t instanceId, SQemPlugInChunk* chunk, uint8_t* equal) override;
  CDSPProcess* CreateProcessObject() override;

  uint32_t TypeId() const noexcept { return typeId; }
  uint32_t ProductId() const noexcept { return productId; }
  uint32_t FamilyCode() const noexcept { return familyCode; }
  int32_t StemFormat(int index) const noexcept { return stemFormats[index]; }
  int32_t InputCount() const noexcept { return inputCount; }
  int32_t OutputCount() const noexcept { return outputCount; }

 protected:
  const KovaToken* groupTokenAddress = nullptr;

 private:
  CSet options;
  std::string name;
  uint32_t typeId;
  uint32_t productId;
  uint32_t familyCode;
  int32_t query21Value;
  int32_t inputCount = 0;
  int32_t outputCount = 0;
  int32_t stemFormats[3] = {0, 0, 0};
  EffectCreateCallback createCallback = nullptr;
  std::string typeCodeText;
  int32_t generalOption = 1;
  int32_t cardOptions[4] = {1, 1, 1, 1};  // families 18, 21, 26, 29
  int32_t extra[3] = {0, 0, -1};
  bool dspFlag = false;
};

// The host's offline format.
class CEffectTypeOL : public CEffectType {
 public:
  CEffectTypeOL(uint32_t typeId, uint32_t productId, int32_t query21Value = 2)
      : CProcessType(), CEffectType(typeId, productId, 1, query21Value) {}
};

// The host's real-time format: every instance also gets its legacy plug-in object.
class CEffectTypeKOVA : public CEffectType {
 public:
  CEffectTypeKOVA(uint32_t typeId, uint32_t productId, int32_t query21Value = 2)
      : CProcessType(), CEffectType(typeId, productId, 3, query21Value) {}
  void AddOption(int32_t option) override;
  int32_t CreateInstance(int32_t* instanceId) override;
};

}  // namespace hostlib
