/*
 * Checks how CommandLine::parse sorts arguments into options, which take the next argument as
 * their value, flags, which take none, and positionals. Here set and block are the options and
 * double is the flag.
 */
#include "tools/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

using vsthostcli::CommandLine;

constexpr std::string_view kOptions[] = {"set", "block"};
constexpr std::string_view kFlags[] = {"double"};

std::optional<CommandLine> parse(std::vector<std::string_view> arguments, std::string& error) {
  return CommandLine::parse(arguments, kOptions, kFlags, error);
}

TEST(CommandLine, FlagsTakeNoValueWhereverTheyStand) {
  std::string error;
  // A flag placed before an option must not swallow the option's name as its value.
  const auto flagFirst = parse({"--double", "--block", "64", "a.so"}, error);
  ASSERT_TRUE(flagFirst) << error;
  EXPECT_TRUE(flagFirst->flag("double"));
  EXPECT_EQ(flagFirst->option("block"), "64");
  EXPECT_EQ(flagFirst->positional(), std::vector<std::string_view>{"a.so"});

  const auto flagLast = parse({"a.so", "--block", "64", "--double"}, error);
  ASSERT_TRUE(flagLast) << error;
  EXPECT_TRUE(flagLast->flag("double"));

  const auto noFlag = parse({"a.so"}, error);
  ASSERT_TRUE(noFlag) << error;
  EXPECT_FALSE(noFlag->flag("double"));
}

TEST(CommandLine, RepeatedOptionsKeepEveryValueInOrder) {
  std::string error;
  const auto line = parse({"--set", "0=1", "x.so", "--set", "3=0.5", "--block", "8", "--block", "16"}, error);
  ASSERT_TRUE(line) << error;
  // options() keeps every value in order, while option() gives the last one, here 16. An option
  // never given yields an empty list.
  EXPECT_EQ(line->options("set"), (std::vector<std::string_view>{"0=1", "3=0.5"}));
  EXPECT_EQ(line->option("block"), "16");
  EXPECT_TRUE(line->options("rate").empty());
}

TEST(CommandLine, AFlagIsNotAnOptionWithAValue) {
  std::string error;
  EXPECT_FALSE(parse({"--double=1"}, error));
  EXPECT_EQ(error, "unknown option --double=1");
  // Without flags declared, the old form still refuses an option it does not know.
  const std::vector<std::string_view> arguments{"--double"};
  // This overload takes no flag list, so double is not known at all.
  EXPECT_FALSE(CommandLine::parse(arguments, kOptions, error));
  EXPECT_EQ(error, "unknown option --double");
}

}  // namespace
