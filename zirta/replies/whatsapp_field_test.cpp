/*
 * Tests waitForWhatsAppField and axValue against FakeAccessibility. Each test builds a small tree
 * of fake elements, links the focused element and window to WhatsApp's application element, and
 * controls how many tries another application stays in front. The cases cover the search order,
 * the roles that count, the 20-character needle, the cap on visited elements, the timing of
 * retries, and the immediate answer without permission.
 */
#include "zirta/replies/whatsapp_field.h"

#include <gtest/gtest.h>

#include <chrono>

#include "testing/fake_accessibility.h"

namespace zirta {
namespace {

using testing::FakeAccessibility;
using testing::FakeElement;
using testing::fakeElement;

const std::string kText = "Ci vediamo domani alle nove in ufficio";
// What WhatsApp shows: the same text, rewrapped.
const std::string kShown = "Ci vediamo domani\nalle nove in ufficio";

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Both elements hold the text, so getting the focused one back proves the window was not searched
// first.
TEST(WhatsAppField, TheFocusedElementHoldingTheTextIsFoundWithoutWalkingTheWindow) {
  FakeAccessibility ax;
  auto focused = fakeElement("AXTextArea", kShown);
  auto other = fakeElement("AXTextArea", kShown);
  ax.app->links["AXFocusedUIElement"] = focused;
  ax.app->links["AXFocusedWindow"] = fakeElement("AXWindow", std::nullopt, {other});

  auto field = waitForWhatsAppField(kText, 1, ax);
  ASSERT_TRUE(field);
  EXPECT_EQ(field->pid, ax.frontPid);
  EXPECT_EQ(FakeAccessibility::node(field->element), focused.get());
  EXPECT_TRUE(focused->focused);
  EXPECT_EQ(axValue(field->element, ax), kShown);
}

TEST(WhatsAppField, TheWindowIsSearchedForATextFieldHoldingTheText) {
  const struct {
    const char* name;
    std::string role;
    std::string value;
    bool found;
  } cases[] = {
      {"text area", "AXTextArea", kShown, true},
      {"text field", "AXTextField", "«" + kShown + "»", true},
      {"only the first 20 characters count", "AXTextArea", "Ci vediamo domani alle nove e mezza",
       true},
      {"a label holding the text", "AXStaticText", kShown, false},
      {"another text", "AXTextArea", "Ci vediamo domani a pranzo", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeAccessibility ax;
    // A focused button forces the window walk. The older draft ahead in the tree holds another
    // text, so the walk has to go on down to the target.
    ax.app->links["AXFocusedUIElement"] = fakeElement("AXButton");
    auto target = fakeElement(c.role, c.value);
    auto window = fakeElement(
        "AXWindow", std::nullopt,
        {fakeElement("AXGroup", std::nullopt, {fakeElement("AXTextArea", "bozza vecchia")}),
         fakeElement("AXGroup", std::nullopt, {fakeElement("AXGroup", std::nullopt, {target})})});
    ax.app->links["AXFocusedWindow"] = window;
    // Twenty characters reach into "alle". A value that goes on differently after that point still
    // matches, while one that turns off at "a pranzo" does not.
    auto field = waitForWhatsAppField(kText, 0.2, ax);
    ASSERT_EQ(field.has_value(), c.found);
    if (c.found) {
      EXPECT_EQ(FakeAccessibility::node(field->element), target.get());
      EXPECT_TRUE(target->focused);
    }
  }
}

TEST(WhatsAppField, EachTryVisitsAtMost3000Elements) {
  for (size_t before : {2998u, 2999u}) {
    SCOPED_TRACE(before);
    FakeAccessibility ax;
    auto window = fakeElement("AXWindow");
    for (size_t i = 0; i < before; ++i) window->children.push_back(fakeElement("AXStaticText"));
    window->children.push_back(fakeElement("AXTextArea", kShown));
    ax.app->links["AXFocusedWindow"] = window;
    // The window itself is the first element visited.
    EXPECT_EQ(waitForWhatsAppField(kText, 0.2, ax).has_value(), before + 2 <= 3000);
  }
}

TEST(WhatsAppField, WaitsForWhatsAppToComeToTheFront) {
  FakeAccessibility ax;
  ax.app->links["AXFocusedUIElement"] = fakeElement("AXTextArea", kShown);
  // Another application stays in front for two tries, so the field is found on the third try,
  // after two 0.3-second pauses.
  ax.otherInFrontFor = 2;
  auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(waitForWhatsAppField(kText, 5, ax));
  EXPECT_GE(secondsSince(start), 0.55);  // two retries of 0.3 seconds

  ax.otherInFrontFor = 1000;
  start = std::chrono::steady_clock::now();
  EXPECT_FALSE(waitForWhatsAppField(kText, 0.7, ax));
  // The call returns at the 0.7-second deadline, not at the next 0.3-second step after it.
  EXPECT_GE(secondsSince(start), 0.69);
  EXPECT_LT(secondsSince(start), 1.2);
}

TEST(WhatsAppField, AnswersNothingAtOnceWithoutAccessibility) {
  FakeAccessibility refused;
  refused.allowed = false;
  refused.app->links["AXFocusedUIElement"] = fakeElement("AXTextArea", kShown);
  for (platform::Accessibility* ax :
       {static_cast<platform::Accessibility*>(&refused), &platform::systemAccessibility()}) {
    auto start = std::chrono::steady_clock::now();
    // An 8-second timeout that ends within half a second shows the wait is skipped entirely
    // without permission.
    EXPECT_FALSE(waitForWhatsAppField(kText, 8, *ax));
    EXPECT_LT(secondsSince(start), 0.5);
  }
  // A default-constructed element reads as no value.
  EXPECT_FALSE(axValue(platform::AXElement(), platform::systemAccessibility()));
}

}  // namespace
}  // namespace zirta
