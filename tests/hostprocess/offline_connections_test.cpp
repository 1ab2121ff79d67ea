// The connection rules of a 48-port table and the auxiliary output stems.
#include "hostlib/process/offline_connections.h"

#include <gtest/gtest.h>

#include "hostlib/core/tmx_error.h"

namespace {

using namespace hostlib;

// Fixed pointer tables that the connection table writes into, plus two records to connect.
struct Tables {
  SQemConnection* inputs[kMaxOfflinePorts];
  SQemConnection* outputs[kMaxOfflinePorts];
  SQemConnection a{}, b{};
};

// Each result is taken as the array is built, in order, so the second connection meets the first
// already in place.
TEST(ConnectionRules, ResultCodesOfEveryOperation) {
  Tables t;
  OL_Conn table(kMaxOfflinePorts, kMaxOfflinePorts, t.inputs, t.outputs);
  uint8_t flag = 7;
  struct Case {
    const char* what;
    int32_t result;
    int32_t expected;
  } const cases[] = {
      {"connect input 1", table.ConnectInput(1, &t.a), 0},
      {"connect input 1 again", table.ConnectInput(1, &t.b), kErrInputInUse},
      {"connect output 48", table.ConnectOutput(48, &t.a), 0},
      {"connect output 48 again", table.ConnectOutput(48, &t.b), kErrOutputInUse},
      {"connect input 0", table.ConnectInput(0, &t.a), kErrConnectionIndex},
      {"connect output 49", table.ConnectOutput(49, &t.a), kErrConnectionIndex},
      {"disconnect output 3 never connected", table.DisconnectOutput(3), kErrConnectionMissing},
      {"disconnect input 0", table.DisconnectInput(0), kErrConnectionIndex},
      {"disconnect input 49", table.DisconnectInput(49), kErrConnectionIndex},
      {"is input 49 connected", table.IsInputConnected(49, &flag), kErrConnectionIndex},
      {"is output 49 free", table.IsOutputFree(49, &flag), 0},
  };
  for (const auto& c : cases) EXPECT_EQ(c.result, c.expected) << c.what;
  EXPECT_EQ(t.inputs[0], &t.a);  // the refused second connection left the first in place
  // Asking about a port out of range answers 0 but reports the port as not free.
  EXPECT_EQ(flag, 0);            // output 49 is not free: it does not exist

  // A null connection always succeeds and clears the slot.
  EXPECT_EQ(table.ConnectInput(1, nullptr), 0);
  EXPECT_EQ(t.inputs[0], nullptr);
  EXPECT_EQ(table.IsInputConnected(1, &flag), 0);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(table.IsOutputFree(2, &flag), 0);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(table.IsOutputConnected(48, &flag), 0);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(table.DisconnectOutput(48), 0);
  EXPECT_EQ(table.IsOutputFree(48, &flag), 0);
  EXPECT_EQ(flag, 1);
  int16_t count = 0;
  EXPECT_EQ(table.GetNumInputs(&count), 0);
  // The input count is the table's size, not the number of connected inputs.
  EXPECT_EQ(count, kMaxOfflinePorts);
}

// The constructor nulls every slot, even those holding stale pointers.
TEST(ConnectionRules, TablesAreClearedAtConstruction) {
  SQemConnection stale{};
  SQemConnection* inputs[2] = {&stale, &stale};
  SQemConnection* outputs[1] = {&stale};
  OL_Conn table(2, 1, inputs, outputs);
  EXPECT_EQ(inputs[0], nullptr);
  EXPECT_EQ(inputs[1], nullptr);
  EXPECT_EQ(outputs[0], nullptr);
  // The table was built with one output, so output 2 is out of range.
  EXPECT_EQ(table.ConnectOutput(2, &stale), kErrConnectionIndex);
}

TEST(AuxOutputStems, ChannelsOfAStemAreAuxiliary) {
  CAOSInfoList stems;
  // The stem begins at channel 3, and Add returns its channel count: 6 with format 6, covering
  // channels 3 through 8.
  EXPECT_EQ(stems.Add(std::make_unique<CAOSInfo>(1, 3, 6, "Surround")), 6);
  for (int32_t channel = 3; channel <= 8; ++channel) EXPECT_TRUE(stems.IsAuxChannel(channel)) << channel;
  EXPECT_FALSE(stems.IsAuxChannel(2));
  EXPECT_FALSE(stems.IsAuxChannel(9));
  int32_t stem = 0, offset = 0;
  // Channel 5 is stem index 0 at offset 2, since 5 - 3 = 2.
  stems.FindChannel(5, &stem, &offset);
  EXPECT_EQ(stem, 0);
  EXPECT_EQ(offset, 2);
  // Channel 9 lies outside the stem and answers 1; channels in the stem start at 0 until
  // SetChannelFlag sets them.
  EXPECT_EQ(stems.GetChannelFlag(9), 1);
  stems.SetChannelFlag(4, 1);
  EXPECT_EQ(stems.GetChannelFlag(4), 1);
  EXPECT_EQ(stems.GetChannelFlag(5), 0);

  SQemPlugInStemInfo info{};
  stems.CopyStemInfo(0, &info);
  EXPECT_EQ(info.valid, 1);
  EXPECT_EQ(info.stemFormat, 6);
  EXPECT_STREQ(reinterpret_cast<const char*>(info.name), "Surround");
  SQemPlugInStemInfo untouched{};
  untouched.valid = 9;
  // No stem at index 1, so the record is left alone, while GetStem(1) throws.
  stems.CopyStemInfo(1, &untouched);
  EXPECT_EQ(untouched.valid, 9);
  EXPECT_THROW(stems.GetStem(1), CTMXError);
  // Format 11 is refused when the stem is built.
  EXPECT_THROW(CAOSInfo(1, 1, 11, "x"), CTMXError);
  EXPECT_THROW(stems.Add(nullptr), CTMXError);
}

TEST(AuxOutputStems, StemRecordCarriesFirstChannelAndLongNames) {
  CAOSInfoList stems;
  const std::string longName(300, 'n');
  stems.Add(std::make_unique<CAOSInfo>(2, 5, 1, longName));
  stems.Add(std::make_unique<CAOSInfo>(0, 7, 0, "Unnumbered"));
  SQemPlugInStemInfo info{};
  stems.CopyStemInfo(0, &info);
  EXPECT_EQ(info.valid, 1);
  EXPECT_EQ(info.firstChannel, 5);
  EXPECT_EQ(info.stemFormat, 1);
  // Only the first 255 characters of the name are stored.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(info.name)), longName.substr(0, 255));

  // Stem number 0 is not valid: nothing else is written.
  SQemPlugInStemInfo second{};
  // Seeded with -9 so its survival shows that CopyStemInfo wrote nothing for stem 0 beyond valid.
  second.firstChannel = -9;
  stems.CopyStemInfo(1, &second);
  EXPECT_EQ(second.valid, 0);
  EXPECT_EQ(second.firstChannel, -9);
}

}  // namespace
