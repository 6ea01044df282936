/*
 * Tests conversationHere against a desktop built inside a temporary home. A .desktop file and
 * mimeapps.list register one application for imessage: addresses, and bin/osascript is a script
 * that only exits 0. Each case pairs a channel, handle and tool set with three expectations:
 * whether the conversation opens, the sentence shown about opening, and whether a reply goes out
 * from here. The XDG variables are set before the first conversationHere call.
 */
#include "zirta/replies/conversation_here.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "testing/temp_home.h"
#include "zirta/core/debt.h"
#include "zirta/platform/open_uri.h"

namespace zirta {
namespace {

namespace fs = std::filesystem;

// A desktop whose only application takes imessage: addresses, in this test's own XDG folders,
// and reply tools whose osascript is a stand-in or missing.
TEST(ConversationHere, SaysItOpensOnlyWhereAnApplicationTakesTheAddress) {
  // Opening depends on a display, so without one the test is skipped rather than failed.
  if (!platform::hasDisplay()) GTEST_SKIP() << "no display";
  testing::TempHome home;
  home.write("share/applications/messaggi-prova.desktop",
             "[Desktop Entry]\nType=Application\nName=Messaggi di prova\nExec=/bin/true %u\n"
             "MimeType=x-scheme-handler/imessage;\n");
  home.write("config/mimeapps.list",
             "[Default Applications]\nx-scheme-handler/imessage=messaggi-prova.desktop\n");
  home.write("bin/osascript", "#!/bin/sh\nexit 0\n");
  // owner_all makes the script executable; the `missing` tools point at bin/nessuno, which is
  // never written.
  fs::permissions(home.path() / "bin/osascript", fs::perms::owner_all);
  // GIO reads these once, at its first use in this process.
  setenv("XDG_DATA_HOME", (home.path() / "share").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home.path() / "config").c_str(), 1);
  // XDG_DATA_DIRS names a folder that is never created, so no system-wide application can claim an
  // address and only the test's own desktop file counts.
  setenv("XDG_DATA_DIRS", (home.path() / "none").c_str(), 1);

  ReplyTools missing;
  missing.osascript = (home.path() / "bin/nessuno").string();
  ReplyTools standIn;
  standIn.osascript = (home.path() / "bin/osascript").string();
  const struct {
    const char* channel;
    const char* handle;
    const ReplyTools& tools;
    bool opens;
    const char* opening;
    bool sends;
  } cases[] = {
      {kChannelMessages, "+393331234567", standIn, true, "Aperta in Messaggi di prova.", true},
      {kChannelMessages, "+393331234567", missing, true, "Aperta in Messaggi di prova.", false},
      {kChannelWhatsApp, "393331234567", standIn, false,
       "WhatsApp non c'è su questo computer: nessuna applicazione apre gli indirizzi "
       "«whatsapp:». Copia il testo e rispondi da dove usi WhatsApp.",
       false},
      {kChannelGroup, "", standIn, false,
       "WhatsApp non c'è su questo computer: nessuna applicazione apre gli indirizzi "
       "«whatsapp:». Copia il testo e rispondi da dove usi WhatsApp.",
       true},
      {kChannelMail, "", missing, false,
       "Mail non c'è su questo computer. Copia il testo e rispondi da dove usi Mail.", false},
      {"Fax", "", standIn, false, "Questa conversazione non si apre in un'altra applicazione.",
       false},
  };
  for (const auto& c : cases) {
    // The struct holds tools by reference, so the case without osascript is recognised by
    // comparing addresses with `missing`.
    SCOPED_TRACE(std::string(c.channel) + (&c.tools == &missing ? ", no osascript" : ""));
    ConversationHere here = conversationHere(c.channel, c.handle, "", c.tools);
    EXPECT_EQ(here.opens, c.opens);
    EXPECT_EQ(here.opening, c.opening);
    EXPECT_EQ(here.sends, c.sends);
    // A reply sends exactly when `sending` is empty; streaming it shows the explanation when that
    // fails.
    EXPECT_EQ(here.sending.empty(), c.sends) << here.sending;
  }
  // With Mail and no osascript, `sending` carries the full reason the reply cannot leave from
  // here.
  EXPECT_EQ(conversationHere(kChannelMail, "", "", missing).sending,
            "Da qui la risposta non parte: Mail non c'è su questo computer. Scrivila e copiala, "
            "poi mandala da dove usi Mail.");
}

}  // namespace
}  // namespace zirta
