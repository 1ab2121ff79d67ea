/*
 * A minimal plug-in object model: a group holds types by value ID, a type makes plug-ins with
 * their default ports, controls and interface, and a plug-in's sets hold its inputs, outputs and
 * controls. A default type's NewPlugIn builds the plug-in by setting the port counts its type
 * declares, making one default control per declared control, attaching a default interface and
 * publishing it. Controls add themselves to their plug-in's control set when constructed and
 * remove themselves when destroyed, and the default plug-in deletes whatever is left in its sets.
 */
#include "hostlib/process/legacy_model.h"

#include <new>

#include "hostlib/core/pstring.h"
#include "hostlib/core/tmx_error.h"

namespace hostlib {

CSNPlugInControl::CSNPlugInControl(CPlugIn* plugIn, int32_t number) : plugIn(plugIn), number(number) {
  ThrowIfNull(plugIn);
  // Number 0 means "next": with 3 controls already in the set, the new control becomes number 4.
  if (this->number == 0) this->number = plugIn->controls.Count() + 1;
  plugIn->controls.Add(this);
}

CSNPlugInControl::~CSNPlugInControl() {
  // Keeps the plug-in's set in step, which the default plug-in's destructor relies on.
  plugIn->controls.Remove(this);
}

int32_t CSNPlugInControl::GetValue(int32_t* value) const {
  // The base control has no value: it zeroes the out argument and answers the selector error.
  if (value != nullptr) *value = 0;
  return kErrBadSelector;
}

void CSNPlugInControl::GetName(uint8_t* text) const {
  if (text != nullptr) text[0] = 0;
}

int32_t CDefaultPlugInControl::GetValue(int32_t* out) const {
  // Unlike the base control, a null out argument here is an error.
  if (out == nullptr) return kErrNullOutArgument;
  *out = value;
  return 0;
}

int32_t CPlugInUserInterface::GetSize(int16_t* width, int16_t* height) const {
  if (width != nullptr) *width = 0;
  if (height != nullptr) *height = 0;
  return kErrBadSelector;
}

int32_t CDefaultPlugInUserInterface::Open(void*) {
  open = true;
  return 0;
}

int32_t CDefaultPlugInUserInterface::Close() {
  open = false;
  return 0;
}

int32_t CDefaultPlugInUserInterface::GetSize(int16_t* width, int16_t* height) const {
  // Reuses the base zeroing but answers success instead of the selector error.
  CPlugInUserInterface::GetSize(width, height);
  return 0;
}

CDefaultPlugInPort::CDefaultPlugInPort(CPlugIn* plugIn, int32_t number, bool output)
    : CPlugInPort(plugIn, number, output) {
  // Default ports start active.
  SetActive(1);
}

CPlugInType::CPlugInType(CPlugInGroup* group, uint32_t typeId, uint32_t productId, std::string name, int32_t inputs,
                         int32_t outputs)
    : group(group), typeId(typeId), productId(productId), name(std::move(name)), inputs(inputs), outputs(outputs) {}

CPlugInPort* CPlugInType::NewDefaultPort(CPlugIn* plugIn, int32_t number, bool output) {
  if (output) return new CPlugInOutput(plugIn, number);
  return new CPlugInInput(plugIn, number);
}

CSNPlugInControl* CPlugInType::NewDefaultControl(CPlugIn* plugIn, int32_t number) {
  return new CSNPlugInControl(plugIn, number);
}

SPlugInSpecification CPlugInType::SpecificationFor(uintptr_t instanceId) const {
  SPlugInSpecification spec;
  // Without a group the manufacturer word is 0.
  spec.manufacturerId = group != nullptr ? group->GetManufacturerID() : 0;
  spec.productId = productId;
  spec.typeId = typeId;
  spec.instanceId = instanceId;
  return spec;
}

CDefaultPlugIn::CDefaultPlugIn(CPlugInType* type, uintptr_t instanceId)
    : CPlugIn(type->SpecificationFor(instanceId), type) {}

CDefaultPlugIn::~CDefaultPlugIn() {
  // Each pass deletes the set's tail; a control's destructor removes it from controls, which
  // shrinks the set so the loop moves on.
  for (CSet* set : {&inputs, &outputs, &controls}) {
    while (set->Count() > 0) {
      void* last = set->Tail()->element;
      if (set == &controls) {
        delete static_cast<CSNPlugInControl*>(last);
      } else {
        delete static_cast<CPlugInPort*>(last);
      }
    }
  }
}

void CDefaultPlugIn::Build() {
  ThrowIfError(SetInputCount(type->InputCount()));
  ThrowIfError(SetOutputCount(type->OutputCount()));
  // Passing 0 gives each control the next free number, so they come out 1, 2, 3 in order.
  for (int32_t i = 0; i < type->GetControlCount(); ++i) ThrowIfNull(GetDefaultControl(0));
  SetUserInterface(GetDefaultUserInterface());
  // Published last, after its ports, controls and interface exist.
  Publish();
}

CDefaultPlugInType::CDefaultPlugInType(CPlugInGroup* group, uint32_t typeId, uint32_t productId, std::string name,
                                       int32_t inputs, int32_t outputs, int32_t controls)
    : CPlugInType(group, typeId, productId, std::move(name), inputs, outputs), controls(controls) {}

CPlugIn* CDefaultPlugInType::NewPlugIn(uintptr_t instanceId) {
  // Held in a unique_ptr so a throw from Build deletes the half-built plug-in.
  auto plugIn = std::make_unique<CDefaultPlugIn>(this, instanceId);
  plugIn->Build();
  return plugIn.release();
}

CPlugInPort* CDefaultPlugInType::NewDefaultPort(CPlugIn* plugIn, int32_t number, bool output) {
  return new CDefaultPlugInPort(plugIn, number, output);
}

CSNPlugInControl* CDefaultPlugInType::NewDefaultControl(CPlugIn* plugIn, int32_t number) {
  return new CDefaultPlugInControl(plugIn, number);
}

CPlugInUserInterface* CDefaultPlugInType::NewDefaultUserInterface(CPlugIn* plugIn) {
  return new CDefaultPlugInUserInterface(plugIn);
}

// Made only by a module written against the older model; ours never make one.
CPlugInGroup::CPlugInGroup() : manufacturerId(KovaFourCC("Zell")) {}

void CPlugInGroup::GetManufacturerName(uint8_t* text) const {
  if (text != nullptr) PStrAssign(text, manufacturerName);
}

void CPlugInGroup::GetShortManufacturerName(uint8_t* text) const {
  if (text != nullptr) PStrAssign(text, shortManufacturerName);
}

void CPlugInGroup::SetManufacturerNames(std::string_view name, std::string_view shortName) {
  // Each name is cut to 255 characters so it fits the Pascal strings written by the getters above.
  manufacturerName.assign(name.substr(0, 255));
  shortManufacturerName.assign(shortName.substr(0, 255));
}

void CPlugInGroup::AddType(std::unique_ptr<CPlugInType> type) {
  ThrowIfNull(type.get());
  types.push_back(std::move(type));
}

CPlugInType* CPlugInGroup::GetType(int32_t index) const {
  // Types are numbered from 1; 0 or anything past the count gives null.
  if (index < 1 || index > GetTypeCount()) return nullptr;
  return types[static_cast<size_t>(index - 1)].get();
}

CPlugInType* CPlugInGroup::FindType(uint32_t typeId) const {
  for (const auto& type : types)
    if (type->TypeId() == typeId) return type.get();
  return nullptr;
}

}  // namespace hostlib
