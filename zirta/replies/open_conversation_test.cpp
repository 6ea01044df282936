/*
 * Checks conversationTarget case by case for each channel, then checks what openConversation puts
 * on the clipboard, using a clipboard writer that records what it is given.
 */
#include "zirta/replies/open_conversation.h"

#include <gtest/gtest.h>

#include <vector>

#include "zirta/platform/clipboard.h"

namespace zirta {
namespace {

TEST(OpenConversation, EachChannelOpensItsOwnAddress) {
  const struct {
    const char* channel;
    const char* handle;
    const char* link;
    const char* draft;
    std::optional<ConversationTarget> target;
  } cases[] = {
      {"WhatsApp", "+39 333-123 4567", "", "", {{"whatsapp://send?phone=393331234567", ""}}},
      {"WhatsApp",
       "393331234567@s.whatsapp.net",
       "",
       "Sì, a dopo",
       {{"whatsapp://send?phone=393331234567&text=S%C3%AC%2C%20a%20dopo", ""}}},
      {"Chiamate", "333123456", "", "x", {{"imessage://+39333123456", ""}}},
      {"Chiamate", "3331234567", "", "", {{"imessage://3331234567", ""}}},
      {"Messaggi", "333123456", "", "", {{"imessage://333123456", ""}}},
      {"Messaggi", "anna@example.com", "", "", {{"imessage://anna%40example.com", ""}}},
      {"Gruppo", "120363@g.us", "", "Ciao a tutti", {{"whatsapp://", ""}}},
      {"Email", "anna@example.com", "message://%3Ca%40b%3E", "", {{"message://%3Ca%40b%3E", ""}}},
      {"Email", "anna@example.com", "", "", {{"", "com.apple.mail"}}},
      {"Email", "anna@example.com", "non un indirizzo", "", {{"", "com.apple.mail"}}},
      {"Signal", "+39 333 123-4567", "", "Arrivo", {{"sgnl://signal.me/#p/+393331234567", ""}}},
      {"Signal", "", "", "", {{"sgnl://", ""}}},
      {"Signal", "393331234567", "", "", {{"sgnl://", ""}}},
      {"Signal", "+39#333", "", "", {{"sgnl://", ""}}},
      {"Gruppo", "", "sgnl://", "Ciao", {{"sgnl://", ""}}},
      {"Telegram", "anna", "", "", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.channel) + " " + c.handle + " " + c.link);
    auto target = conversationTarget(c.channel, c.handle, c.link, c.draft);
    // ASSERT rather than EXPECT, because the lines below dereference the target.
    ASSERT_EQ(target.has_value(), c.target.has_value());
    if (!target) continue;
    EXPECT_EQ(target->address, c.target->address);
    EXPECT_EQ(target->application, c.target->application);
  }
}

TEST(OpenConversation, LeavesANonEmptyDraftOnTheClipboard) {
  std::vector<std::string> clipboard;
  // The writer returns true to report success; it captures `clipboard` by reference, so it is
  // reset to nullptr before the vector goes away.
  platform::setClipboardWriter([&](const std::string& text) {
    clipboard.push_back(text);
    return true;
  });
  openConversation("WhatsApp", "+39 333 1234567", "", "Arrivo tra dieci minuti, è ok?");
  // An empty draft leaves the clipboard alone, so only two texts are recorded.
  openConversation("Messaggi", "333123456", "", "");
  openConversation("Gruppo", "", "", "Porto io la torta");
  platform::setClipboardWriter(nullptr);
  EXPECT_EQ(clipboard,
            (std::vector<std::string>{"Arrivo tra dieci minuti, è ok?", "Porto io la torta"}));
}

}  // namespace
}  // namespace zirta
