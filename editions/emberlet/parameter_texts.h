// What the host and the editor are shown for each of the reduced edition's indices: name, label,
// value display, the value in display units and the switch properties. Hosts and the KOVA adapter
// build their controls from these texts, so every space matters.
#pragma once

#include "editions/emberlet/working_values.h"
#include "platform/vst2/aeffect.h"

namespace emberlet {

// Empty texts for indices without a name, and for every index outside 0..28.
const char* parameterName(int index) noexcept;
const char* parameterLabel(int index) noexcept;

// Writes the display of an index into text (a host text buffer). Switch states come from the kept
// values, laws from the working values.
void formatParameterDisplay(int index, const KeptValues& kept, const WorkingValues& working, char* text) noexcept;

// The value the editor's readouts and text entry show; 0 where there is none.
float parameterValueForDisplay(int index, const KeptValues& kept, const WorkingValues& working) noexcept;

// Fills the properties of the switch-like indices and answers true; false, untouched, for all others.
bool parameterProperties(int index, VstParameterProperties* properties) noexcept;

}  // namespace emberlet
