/*
 * Table tests for sceneAddress and probeDelay. Designated initialisers let each case set only the
 * variables it is about. Each row is traced by its expected address or its input, so a failing row
 * names itself.
 */
#include "zirta/app/scene_environment.h"

#include <gtest/gtest.h>

namespace zirta {
namespace {

TEST(SceneEnvironment, AddressFollowsTheEnvironment) {
  struct Case {
    SceneEnvironment environment;
    const char* address;
  } cases[] = {
      {{}, "orlea://app/#x"},
      {{.demo = "1"}, "orlea://app/#demo"},
      {{.demo = "true"}, "orlea://app/#x"},
      {{.demo = ""}, "orlea://app/#x"},
      {{.hour = "21"}, "orlea://app/#x&h=21"},
      {{.hour = "21", .welcome = "1"}, "orlea://app/#x&h=21&benvenuto"},
      {{.demo = "1", .hour = "7 e mezza", .welcome = "1"},
       "orlea://app/#demo&h=7%20e%20mezza&benvenuto"},
      {{.hour = "#9&benvenuto"}, "orlea://app/#x&h=%239%26benvenuto"},
      {{.hour = ""}, "orlea://app/#x&h="},
      {{.welcome = "0"}, "orlea://app/#x"},
      {{.welcome = "1"}, "orlea://app/#x&benvenuto"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    // The "#9&benvenuto" hour shows that, once encoded, a user's value cannot add a welcome flag
    // or a second fragment.
    EXPECT_EQ(sceneAddress(c.environment), c.address);
  }
}

TEST(SceneEnvironment, ProbeWaitsTheGivenSecondsOrNine) {
  struct Case {
    std::optional<std::string> wait;
    double seconds;
  } cases[] = {
      {std::nullopt, 9}, {"0", 0},   {"2.5", 2.5}, {"30", 30},   {"parola", 9},
      {"-1", 9},         {"nan", 9}, {"NaN", 9},   {"inf", 9},   {"-inf", 9},
      {"", 9},           {" 2", 9},  {"2s", 9},    {"1e400", 9}, {"1e2", 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wait.value_or("(assente)"));
    // Exact equality is right here: each expected value is the same double the parse or the
    // default gives.
    EXPECT_EQ(probeDelay(c.wait), c.seconds);
  }
}

}  // namespace
}  // namespace zirta
