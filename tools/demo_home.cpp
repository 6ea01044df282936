// Builds the demo home: a believable Italian week of one person's messages, missed calls and
// mail, with an address book and a dismissed conversation, dated relative to now. Used by
// `scripts/run` when the user's own home has no messaging databases.
//
//   zirta-demo-home FOLDER
#include <cmath>
#include <cstdio>
#include <string>

#include "testing/fixture_home.h"
#include "zirta/core/clock.h"
#include "zirta/core/debt.h"
#include "zirta/core/stored_lists.h"
#include "zirta/platform/preferences.h"

using zirta::testing::ChatMessage;
using zirta::testing::FixtureHome;

namespace {

// Every date in the demo is now minus a sum of these, counted in seconds; for example, 2 * kDay +
// 3 * kHour is 183600 seconds ago.
constexpr double kMinute = 60, kHour = 3600, kDay = 86400;

// Nine vCards in several forms: 3.0 and 4.0 cards, a plain TEL, a TEL with a type, a tel: URI, and
// an item1 group that ties a number to a custom label. Each phone number, with its spaces and the
// URI prefix taken out, is a chat or call handle used below. For example, "+39 347 112 2334"
// becomes "+393471122334".
const char* kAddressBook =
    "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Bianchi;Giulia;;;\r\nTEL;TYPE=CELL:+39 347 112 2334\r\n"
    "END:VCARD\r\n"
    "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Conti;Marco;;;\r\nTEL;TYPE=CELL:+39 333 445 5667\r\n"
    "END:VCARD\r\n"
    "BEGIN:VCARD\r\nVERSION:3.0\r\nN:;Mamma;;;\r\nTEL;TYPE=CELL:+39 335 778 8990\r\n"
    "END:VCARD\r\n"
    "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Ferraro;Luca;;;\r\nTEL:+39 320 123 4567\r\nEND:VCARD\r\n"
    "BEGIN:VCARD\r\nVERSION:4.0\r\nN:Galli;Elena;;;\r\nTEL;VALUE=uri:tel:+393489876543\r\n"
    "EMAIL:elena.galli@example.it\r\nEND:VCARD\r\n"
    "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Neri;Francesca;;;\r\nTEL:+39 339 555 1212\r\nEND:VCARD\r\n"
    "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Moretti;Chiara;;;\r\nTEL:+39 328 246 8101\r\nEND:VCARD\r\n"
    "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Ferri;Paolo;;;\r\nitem1.TEL:+39 02 4455 6677\r\n"
    "item1.X-ABLabel:Studio\r\nEND:VCARD\r\n"
    "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Rinaldi;Sara;;;\r\nTEL:+39 340 909 1010\r\n"
    "EMAIL:sara.rinaldi@example.it\r\nEND:VCARD\r\n";

}  // namespace

// Takes exactly one argument, the folder to fill. It returns 2 on wrong usage, 1 if the preference
// store cannot be written, and 0 otherwise.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "uso: zirta-demo-home CARTELLA\n");
    return 2;
  }
  // Whole seconds, so that every date survives each database's own clock exactly.
  const double now = std::floor(zirta::nowSeconds());
  // The fixture is rooted at the given folder, and write() takes a path relative to it, so the
  // address book lands under .local/share/contacts inside the demo home.
  FixtureHome home{std::filesystem::path(argv[1])};
  home.write(".local/share/contacts/rubrica.vcf", kAddressBook);

  // Messages.
  home.addChat("+393471122334", {{.text = "Ciao! Sabato sei libera per il compleanno di Marta?",
                                  .date = now - 5 * kHour}});
  // Three messages in one chat. The third is only 40 seconds after the second, so two messages
  // arrive close together.
  home.addChat("+393334455667",
               {{.text = "Sono arrivato, ho parcheggiato in via Roma", .date = now - 26 * kHour},
                {.text = "Mi dici a che ora finisci la riunione?", .date = now - 25 * kHour},
                {.text = "Così passo a prenderti", .date = now - 25 * kHour + 40}});
  // The newest message in the demo, 40 minutes old.
  home.addChat("+393357788990",
               {{.text = "Chiamami appena puoi, è per la nonna", .date = now - 40 * kMinute}});
  home.addChat("+393201234567",
               {{.text = "Grazie mille per ieri sera, tutto perfetto!", .date = now - 20 * kHour}});
  home.addChat("+393489876543", {{.text = "Ti ho mandato le foto della gita al lago",
                                  .date = now - 2 * kDay - 3 * kHour}});
  // Kept in a variable because the dismissed entry at the end must carry this same date.
  const double francesca = now - 3 * kDay;
  home.addChat("+393395551212",
               {{.text = "Hai visto il mio messaggio sul regalo per Paola?", .date = francesca}});
  // This message has no plain text. Its content comes only as a keyed-archive body, so reading it
  // needs the archive to be decoded.
  home.addChat(
      "+393282468101",
      {{.date = now - 7 * kHour,
        .body = FixtureHome::keyedArchiveBody("Ci vediamo domani alle 10 in biblioteca?")}});
  // The sender is a short numeric code rather than a phone number, and none of the address-book
  // cards matches it.
  home.addChat("40916", {{.text = "Il tuo codice di verifica è 482913", .date = now - 2 * kHour}});
  // At 16 days, the oldest message in the demo.
  home.addChat("+393381234000", {{.text = "Ti ricordi di me? Sono Roberto dell'università",
                                  .date = now - 16 * kDay}});

  // WhatsApp: a friend, a group that answers the user's own message, an archived chat.
  home.addWhatsAppChat({.jid = "393409091010@s.whatsapp.net", .name = "Sara Rinaldi", .unread = 2},
                       {{.text = "Domani pranzo insieme?", .date = now - 3 * kHour},
                        {.text = "Porto io il dolce 🍰", .date = now - 3 * kHour + 60}});
  // A group chat: its jid ends in @g.us and sessionType is 1. The first message is the user's own
  // (fromMe), and the two later ones carry member names as senders.
  home.addWhatsAppChat(
      {.jid = "120363025@g.us", .name = "Calcetto del giovedì", .unread = 2, .sessionType = 1},
      {{.text = "Giovedì io ci sono, prenoto il campo?", .date = now - 9 * kHour, .fromMe = true},
       {.text = "Tu che dici, alle 21 va bene?", .date = now - 8 * kHour, .member = "Davide"},
       {.text = "Per me sì", .date = now - 8 * kHour + 300, .member = "Stefano"}});
  // An archived chat. Its jid uses the same number as the first address-book card.
  home.addWhatsAppChat(
      {.jid = "393471122334@s.whatsapp.net", .name = "Giulia", .unread = 1, .archived = true},
      {{.text = "Archiviata", .date = now - kDay}});

  // Mail: somebody the user writes to, and a newsletter.
  home.addSentMail({"elena.galli@example.it"}, now - 10 * kDay, "Preventivo cucina");
  // A reply to the mail sent ten days earlier, with the same subject plus "Re:" and its own
  // Message-ID.
  home.addMail({.from = "elena.galli@example.it",
                .fromName = "Elena Galli",
                .subject = "Re: Preventivo cucina",
                .summary = "Ti allego il preventivo aggiornato: puoi confermarmi entro venerdì?",
                .date = now - 30 * kHour,
                .messageId = "<8f2a1c@example.it>"});
  // A mail with a listIdHash and no messageId, unlike the reply above.
  home.addMail({.from = "noreply@negozio.example",
                .fromName = "Negozio",
                .subject = "Le offerte della settimana",
                .date = now - 4 * kHour,
                .listIdHash = 77});

  // Calls: the doctor's office tried twice this morning.
  home.addCall({.address = "+390244556677", .date = now - 3 * kHour});
  // A second call from the same number, one hour after the first. That number belongs to the card
  // whose TEL sits in an item1 group.
  home.addCall({.address = "+390244556677", .date = now - 2 * kHour});
  // Every fixture write ends here. Only the preference store is written after this point.
  home.close();

  // The user already dismissed Francesca's message from the scene.
  zirta::Debt dismissed{.channel = zirta::kChannelMessages,
                        .who = "Francesca Neri",
                        .text = "",
                        .date = francesca,
                        .asks = true};
  // Stores the dismissed list as a JSON array that holds the single key produced by Debt::key().
  // The entry has empty text and the same date as the message it hides.
  if (!zirta::platform::Preferences(home.path())
           .set(zirta::kDismissedKey, nlohmann::json::array({dismissed.key()}))) {
    std::fprintf(stderr, "cannot write the preference store of %s\n", home.path().c_str());
    return 1;
  }
  return 0;
}
