// Generated homes for comparing ways of reading the sources: seeded, random within the shapes
// the real databases take, and seeded with the cases the readers treat apart (negative unread
// counts, the 20- and 50-message windows, mentions and questions in groups, mail threads across
// mailboxes, the Important mailbox, missed calls cleared by later calls, texts only in archived
// bodies). The same seed and moment give the same home.
#pragma once

#include <cstdint>
#include <filesystem>

#include "testing/fixture_home.h"

namespace zirta::testing {

// How many of each thing a generated home holds.
struct HomeSize {
  int chats = 12;          // Messages conversations
  int whatsappChats = 14;  // WhatsApp one-to-one and special chats
  int groups = 10;         // WhatsApp groups
  int mails = 160;
  int calls = 40;
};

// The first name of the user the generated groups mention (and sometimes almost mention).
inline constexpr const char* kGeneratedUserName = "Mario";

// Adds a generated set of conversations, dated around `now`, to the four databases of `home`.
void addGeneratedSources(FixtureHome& home, uint64_t seed, double now, const HomeSize& size = {});

// The large home of the scan benchmark: 300 000 Messages in 2 000 chats, 500 000 WhatsApp
// messages in 800 chats and 200 groups, 150 000 mails, 20 000 calls, plus a small generated set
// of the special cases. Made once into `folder` and kept; made again when it is older than half
// a day (its unread messages are dated from the day it was made). Gives the moment it was made
// for. With a `scale`, the bulk's counts are that many times these (the special cases stay as
// they are); a folder holds one scale.
double ensureLargeHome(const std::filesystem::path& folder, double now, double scale = 1);

}  // namespace zirta::testing
