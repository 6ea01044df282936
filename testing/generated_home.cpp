/*
 * Fills a FixtureHome with synthetic data for the Messages, WhatsApp, Mail and call history
 * sources. A seeded Generator builds small, varied homes whose values sit on edge cases: unread
 * counts at the window edges, text found only in archived bodies, and addresses that differ only
 * in case or format. generateLarge adds a bulk home at a chosen scale. addGeneratedSources runs
 * the Generator in a fixed order over one random stream, so the same seed, now and sizes give the
 * same home. ensureLargeHome rebuilds the large home in a folder unless a stamp shows it was made
 * within the last half day, wrapping both generators between beginBulk and endBulk.
 */
#include "testing/generated_home.h"

#include <algorithm>
#include <cstdio>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "zirta/platform/files.h"

namespace zirta::testing {

namespace {

// Seconds in a day; every date here is `now` minus a number of days times kDay.
constexpr double kDay = 86400;

// Every helper draws from the one random_ stream, so the order of calls decides every value, and
// mailDates_ is shared by all mails a Generator adds.
class Generator {
 public:
  Generator(FixtureHome& home, uint64_t seed, double now) : home_(home), random_(seed), now_(now) {}

  void messages(int chats);
  void whatsapp(int chats);
  void groups(int groups);
  void mail(int mails);
  void calls(int calls);

 private:
  double uniform(double lo, double hi) {
    return std::uniform_real_distribution<double>(lo, hi)(random_);
  }
  // Yields 0 to n-1; n must be positive.
  int below(int n) { return static_cast<int>(random_() % static_cast<uint64_t>(n)); }
  bool chance(double p) { return uniform(0, 1) < p; }
  template <typename T>
  const T& pick(const std::vector<T>& from) {
    // `from` must not be empty.
    return from[static_cast<size_t>(below(static_cast<int>(from.size())))];
  }
  // A moment between `lo` and `hi` days ago. Real dates: two never meet.
  double daysAgo(double lo, double hi) { return now_ - uniform(lo, hi) * kDay; }
  // A whole second between `lo` and `hi` days ago that no other mail of the home has: Mail's
  // dates are whole seconds, and statements may break ties between equal dates either way.
  double mailSecond(double lo, double hi) {
    // Retries until the whole second is not yet in mailDates_; a span of 1 to 200 days holds about
    // 17 million seconds to choose from.
    for (;;) {
      double d = std::floor(daysAgo(lo, hi));
      if (mailDates_.insert(d).second) return d;
    }
  }
  std::string text();
  std::string phone(const char* prefix, int n) {
    char out[32];
    // Pads n to seven digits: prefix "+39333" and n 42 give "+393330000042".
    std::snprintf(out, sizeof out, "%s%07d", prefix, n);
    return out;
  }

  FixtureHome& home_;
  std::mt19937_64 random_;
  double now_;
  std::set<double> mailDates_;
};

std::string Generator::text() {
  // Mixes case, accents, an emoji and an empty string.
  static const std::vector<std::string> kTexts = {"Ci sei stasera?",
                                                  "grazie",
                                                  "Ok",
                                                  "Mario, mi richiami?",
                                                  "Ciao Marta",
                                                  "Mariolino!",
                                                  "Hai visto il documento",
                                                  "puoi mandarmi il file",
                                                  "👍",
                                                  "a domani",
                                                  "",
                                                  "Perché no?",
                                                  "Tu che dici?",
                                                  "ti va di venire",
                                                  "Grazie mille!",
                                                  "MARIO ha ragione",
                                                  "ok ciao"};
  std::string t = pick(kTexts);
  // Three texts in ten get a number from 0 to 999 after a space, so the empty text can become "
  // 123".
  if (chance(0.3)) t += " " + std::to_string(below(1000));
  return t;
}

void Generator::messages(int chats) {
  // The chat index c keeps identifiers distinct, both within a kind and across kinds.
  const std::vector<std::string> kinds = {"+39333", "+39347", "mail", "short", "alpha"};
  for (int c = 0; c < chats; ++c) {
    std::string identifier;
    const std::string& kind = pick(kinds);
    if (kind == "mail") {
      identifier = "persona" + std::to_string(c) + "@example.com";
    } else if (kind == "short") {
      identifier = std::to_string(40000 + c);
    } else if (kind == "alpha") {
      identifier = "Banca" + std::to_string(c);
    } else {
      identifier = phone(kind.c_str(), c);
    }
    std::vector<ChatMessage> list;
    // From 0 to 11 messages, so some chats have none.
    const int count = below(12);
    for (int m = 0; m < count; ++m) {
      ChatMessage msg;
      msg.date = daysAgo(0.01, 20);
      msg.fromMe = chance(0.3);
      msg.read = chance(0.4);
      if (chance(0.1)) msg.associatedType = 2000;
      const std::string t = text();
      // Cases 0, 1 and 2, each one in six, put the text only in a body: a keyed archive, a typed
      // stream, or bytes that are no archive. The other three in six set plain text.
      switch (below(6)) {
        case 0:  // the text only in the archived body
          msg.body = FixtureHome::keyedArchiveBody(t);
          break;
        case 1:
          msg.body = FixtureHome::typedStreamBody(t);
          break;
        case 2:
          msg.body = "non un archivio";
          break;
        default:
          msg.text = t;
      }
      list.push_back(std::move(msg));
    }
    home_.addChat(identifier, list, chance(0.2) ? 43 : 45);
  }
}

void Generator::whatsapp(int chats) {
  // Unread counts around the reader's window of 20, negative ones (chats marked unread).
  const std::vector<int64_t> kUnread = {-1, -3, 0, 1, 2, 5, 19, 20, 21, 35};
  const std::vector<int> kKinds = {0, 0, 0, 1, 2, 3, 4, 5, 8, 15, 42};
  for (int c = 0; c < chats; ++c) {
    WhatsAppChat chat;
    chat.jid = phone("39347", c).substr(1) + "@s.whatsapp.net";
    // The status check runs after the broadcast check and wins: c = 76 meets both and ends as
    // "status@broadcast".
    if (c % 7 == 6) chat.jid = "1203630" + std::to_string(c) + "@broadcast";
    if (c % 11 == 10) {
      chat.jid = "status@broadcast";
      chat.sessionType = 3;
    }
    if (chance(0.7)) chat.name = "Contatto " + std::to_string(c);
    // The first two chats pin -1 and 35, so every seed covers a negative count and one above the
    // window.
    chat.unread = c < 2 ? (c == 0 ? -1 : 35) : pick(kUnread);
    chat.archived = chance(0.1);
    std::vector<WhatsAppMessage> list;
    const int count = below(70);
    // Three chats in ten spread their messages over 25 days, the others over 10.
    const double span = chance(0.3) ? 25 : 10;
    for (int m = 0; m < count; ++m) {
      WhatsAppMessage msg;
      msg.date = daysAgo(0.01, span);
      msg.fromMe = chance(0.35);
      msg.kind = pick(kKinds);
      // Kind 0 always has text; other kinds get text three times in ten.
      if (msg.kind == 0 || chance(0.3)) msg.text = text();
      if (chance(0.05)) msg.groupEvent = 2;
      if (chance(0.2)) msg.pushName = "Spinta " + std::to_string(below(5));
      list.push_back(std::move(msg));
    }
    home_.addWhatsAppChat(chat, list);
  }
}

void Generator::groups(int groups) {
  // Around the window of 50 messages, and negative counts.
  const std::vector<int64_t> kUnread = {-1, 0, 1, 3, 8, 49, 50, 51, 120};
  for (int g = 0; g < groups; ++g) {
    WhatsAppChat chat;
    chat.jid = "1203630" + std::to_string(1000 + g) + "@g.us";
    chat.sessionType = 1;
    // The name carries a left-to-right mark (U+200E) before the number.
    if (chance(0.8)) chat.name = "Gruppo \u200e" + std::to_string(g);
    // The first two groups pin -1 and 120, whatever the seed.
    chat.unread = g < 2 ? (g == 0 ? -1 : 120) : pick(kUnread);
    chat.archived = chance(0.1);
    chat.removed = chance(0.1);
    std::vector<WhatsAppMessage> list;
    const int count = below(140);
    const double span = chance(0.3) ? 25 : 8;
    for (int m = 0; m < count; ++m) {
      WhatsAppMessage msg;
      msg.date = daysAgo(0.01, span);
      msg.fromMe = chance(0.25);
      if (chance(0.95)) msg.text = text();
      // Only messages from others name a sender: a member, a first name, a push name, or none,
      // each one in four.
      if (!msg.fromMe) {
        switch (below(4)) {
          case 0:
            msg.member = "Membro " + std::to_string(below(6));
            break;
          case 1:
            msg.memberFirstName = "Nome " + std::to_string(below(6));
            break;
          case 2:
            msg.pushName = "Spinta " + std::to_string(below(6));
            break;
          default:
            break;
        }
      }
      if (chance(0.05)) msg.groupEvent = 1;
      list.push_back(std::move(msg));
    }
    home_.addWhatsAppChat(chat, list);
  }
}

void Generator::mail(int mails) {
  const std::string account = "mario@example.com";
  home_.setMailAccount(account);
  std::vector<std::string> people;
  // Twelve personal addresses, then a no-reply one, a mixed-case shop, the account itself and a
  // mixed-case boss address: sixteen in all.
  for (int p = 0; p < 12; ++p) people.push_back("persona" + std::to_string(p) + "@example.com");
  people.push_back("noreply@example.com");
  people.push_back("Info@Negozio.it");
  people.push_back(account);  // the user's own mail in the inbox
  people.push_back("Capo@Example.com");
  // The user wrote to some of them, from the Italian and the English sent mailbox.
  for (int p = 0; p < 6; ++p) {
    // p from 0 to 5 pairs people 0, 2, … 10 with the no-reply address, one sent mail each.
    home_.addSentMail({people[static_cast<size_t>(p * 2)], "noreply@example.com"},
                      mailSecond(1, 200));
  }
  home_.addMail({.from = account,
                 .date = mailSecond(1, 100),
                 .read = true,
                 .mailboxes = {"Sent Messages"},
                 .to = {"Capo@Example.com"}});

  // INBOX appears twice, so two picks in eight land in INBOX alone. The rest add Gmail and
  // Important boxes, an archive, and a nested "Lavoro/INBOX".
  const std::vector<std::vector<std::string>> kBoxes = {{"INBOX"},
                                                        {"INBOX"},
                                                        {"INBOX", "[Gmail]/Importanti"},
                                                        {"INBOX", "Important"},
                                                        {"[Gmail]/Importanti"},
                                                        {"Archivio"},
                                                        {"Archivio", "INBOX"},
                                                        {"Lavoro/INBOX"}};
  const std::vector<std::string> kSubjects = {"Riunione",     "Fattura", "Ci vediamo?",
                                              "Re: progetto", "Offerta", ""};
  // Holds the value addMail returns for each mail, reused as a conversation so threads can join
  // earlier mails.
  std::vector<int64_t> threads;
  for (int m = 0; m < mails; ++m) {
    MailMessage mail;
    mail.from = pick(people);
    mail.fromName = chance(0.5) ? "" : "Persona " + std::to_string(below(4));
    mail.subject = pick(kSubjects);
    mail.summary = chance(0.4) ? "" : text();
    mail.read = chance(0.4);
    mail.deleted = chance(0.1);
    mail.urgent = chance(0.15);
    mail.date = mailSecond(0.01, 20);
    if (chance(0.8)) mail.messageId = "<" + std::to_string(m) + ".id@example.com>";
    if (chance(0.15)) mail.listIdHash = 99;
    if (chance(0.1)) mail.unsubscribeType = 1;
    if (chance(0.1)) mail.automated = 1;
    mail.mailboxes = pick(kBoxes);
    // Threads run on across mailboxes and senders.
    mail.conversation = !threads.empty() && chance(0.6) ? pick(threads) : 0;
    // One mail in twenty is addressed to one of the first four people.
    if (chance(0.05)) mail.to = {people[static_cast<size_t>(below(4))]};
    threads.push_back(home_.addMail(mail));
  }
}

void Generator::calls(int calls) {
  // The same numbers appear in international, national and spaced forms. The list also has mail
  // addresses differing only in case, an empty string, no address at all, and a foreign number.
  const std::vector<std::optional<std::string>> kAddresses = {
      "+393331234567",     "3331234567", "+39 333 765 4321", "3337654321",    "Mario@Example.com",
      "mario@example.com", "",           std::nullopt,       "+4915112345678"};
  for (int c = 0; c < calls; ++c) {
    Call call;
    call.address = pick(kAddresses);
    // Half the calls get a name, and half of those get an empty one.
    if (chance(0.5)) call.name = chance(0.5) ? "" : "Chiamante " + std::to_string(below(3));
    call.date = daysAgo(0, 1.5);
    call.answered = chance(0.2);
    // A call is marked originated only when it was not answered.
    call.originated = !call.answered && chance(0.2);
    home_.addCall(call);
  }
}

// Name of the file whose content is the `now` the large home was built for.
constexpr const char* kStamp = ".bench-home-made";

// The bulk of the large home, each count times `scale`.
void generateLarge(FixtureHome& home, double now, double scale) {
  // A fixed seed, separate from any Generator seed, so the bulk depends only on now and scale.
  std::mt19937_64 random(42);
  // Rounds to the nearest whole count: scale 0.1 turns 2 000 chats into 200 and 600 into 60.
  auto scaled = [&](int count) { return static_cast<int>(std::lround(count * scale)); };
  auto uniform = [&](double lo, double hi) {
    return std::uniform_real_distribution<double>(lo, hi)(random);
  };

  // Messages: 2 000 chats of 150 messages over a year; 600 chats end with 5 unread messages of
  // the last 14 days.
  for (int c = 0; c < scaled(2000); ++c) {
    std::vector<ChatMessage> messages;
    const bool waiting = c < scaled(600);
    for (int m = 0; m < 150; ++m) {
      ChatMessage msg;
      msg.text = "Messaggio " + std::to_string(m) + " della conversazione " + std::to_string(c);
      // Messages 145 to 149 of a waiting chat fall 0.1 to 13.5 days ago and are never set read or
      // from the user.
      if (waiting && m >= 145) {
        msg.date = now - uniform(0.1, 13.5) * kDay;
      } else {
        msg.date = now - uniform(15, 365) * kDay;
        msg.read = true;
        msg.fromMe = m % 2 == 0;
      }
      messages.push_back(std::move(msg));
    }
    // Every other message is 15 to 365 days old, so after sorting the five recent ones close the
    // chat.
    std::sort(messages.begin(), messages.end(),
              [](const ChatMessage& a, const ChatMessage& b) { return a.date < b.date; });
    char id[32];
    std::snprintf(id, sizeof id, "+39333%07d", c);
    home.addChat(id, messages);
  }

  // WhatsApp: 800 chats and 200 groups of 500 messages; 300 of them have unread messages.
  for (int c = 0; c < scaled(1000); ++c) {
    // The last fifth of the indexes, c ≥ scaled(800), are groups.
    const bool group = c >= scaled(800);
    // Three chats in ten are unread.
    const bool unread = c % 10 < 3;
    std::vector<WhatsAppMessage> messages;
    for (int m = 0; m < 500; ++m) {
      WhatsAppMessage msg;
      msg.text = (m % 7 == 0 ? std::string("Ci sei stasera? ") : std::string("Va bene, ")) +
                 std::to_string(m);
      // The gap grows with distance from the end: m = 499 falls 0.02 to 0.7 days ago, m = 0 falls
      // 10 to 350 days ago. The random factor can reorder messages, hence the sort.
      msg.date = now - (500 - m) * uniform(0.02, 0.7) * kDay;
      // In unread chats messages 490 to 499 are never from the user; elsewhere every third message
      // is.
      msg.fromMe = !unread || m < 490 ? m % 3 == 0 : false;
      if (group && !msg.fromMe) msg.member = "Membro " + std::to_string(m % 17);
      messages.push_back(std::move(msg));
    }
    std::sort(messages.begin(), messages.end(),
              [](const WhatsAppMessage& a, const WhatsAppMessage& b) { return a.date < b.date; });
    WhatsAppChat chat;
    chat.jid = group ? "1203630" + std::to_string(c) + "@g.us"
                     : "39347" + std::to_string(1000000 + c) + "@s.whatsapp.net";
    chat.name = (group ? "Gruppo " : "Contatto ") + std::to_string(c);
    chat.unread = unread ? 10 : 0;
    chat.sessionType = group ? 1 : 0;
    home.addWhatsAppChat(chat, messages);
  }

  // Mail: 150 000 messages in threads of 5 from 3 000 senders, 2 000 unread of the last days;
  // the user wrote to one sender in ten.
  const int senders = scaled(3000);
  // Every tenth sender (0, 10, 20, …) gets one sent mail 20 to 300 days old.
  for (int s = 0; s < senders; s += 10) {
    home.addSentMail({"persona" + std::to_string(s) + "@example.com"},
                     now - uniform(20, 300) * kDay);
  }
  int64_t thread = 0;
  for (int m = 0; m < scaled(150000); ++m) {
    MailMessage mail;
    // senders must be positive.
    const int sender = static_cast<int>(random() % senders);
    // Every fiftieth sender uses a no-reply address.
    mail.from =
        (sender % 50 == 0 ? "noreply" : "persona") + std::to_string(sender) + "@example.com";
    mail.fromName = "Persona " + std::to_string(sender);
    mail.subject = "Oggetto " + std::to_string(m % 9000);
    mail.summary = m % 4 == 0 ? "" : "Riassunto del messaggio " + std::to_string(m);
    mail.messageId = "<" + std::to_string(m) + "@example.com>";
    // One mail in 75 is unread: at full scale 150 000 / 75 = 2 000, each dated 0.1 to 13 days ago.
    const bool unread = m % 75 == 0;
    mail.read = !unread;
    mail.date = unread ? now - uniform(0.1, 13) * kDay : now - uniform(1, 700) * kDay;
    mail.listIdHash = m % 6 == 0 ? 1234 : 0;
    // A mail with m % 5 ≠ 0 joins the value addMail returned for the previous mail, so mails 0 to
    // 4 chain together and mail 5 starts anew with 0.
    mail.conversation = m % 5 == 0 ? 0 : thread;
    thread = home.addMail(mail);
  }

  // Calls: 20 000 over two years, a few dozen in the last day.
  for (int c = 0; c < scaled(20000); ++c) {
    Call call;
    // Only 4 000 distinct numbers, so each repeats across the calls.
    call.address = "+39340" + std::to_string(2000000 + c % 4000);
    // The first 60 calls fall within the last 0.9 days.
    call.date = c < 60 ? now - uniform(0, 0.9) * kDay : now - uniform(1, 730) * kDay;
    // c % 3 cycles unanswered incoming, answered, then originated.
    call.answered = c % 3 == 1;
    call.originated = c % 3 == 2;
    home.addCall(call);
  }
}

}  // namespace

// The five steps share one stream, so their order is part of what a seed produces.
void addGeneratedSources(FixtureHome& home, uint64_t seed, double now, const HomeSize& size) {
  Generator g(home, seed, now);
  g.messages(size.chats);
  g.whatsapp(size.whatsappChats);
  g.groups(size.groups);
  g.mail(size.mails);
  g.calls(size.calls);
}

// Returns the moment the home was built, so callers can date against it.
double ensureLargeHome(const std::filesystem::path& folder, double now, double scale) {
  auto stamp = platform::readFile(folder / kStamp);
  if (stamp) {
    const double made = std::atof(stamp->c_str());
    // A stamp 30 000 seconds old (under 43 200) is reused; a stamp dated after now, or unparsable
    // content read by atof as 0, forces a rebuild.
    if (now - made <= kDay / 2 && made <= now) return made;
  }
  std::printf("preparo la casa di prova in %s...\n", folder.c_str());
  std::fflush(stdout);
  // Clears the old home, stamp included, before anything is written.
  std::filesystem::remove_all(folder);
  FixtureHome home(folder);
  home.beginBulk();
  generateLarge(home, now, scale);
  // A small seeded home on top of the bulk adds the edge cases the bulk lacks.
  addGeneratedSources(home, 7, now,
                      {.chats = 40, .whatsappChats = 40, .groups = 30, .mails = 600, .calls = 80});
  home.endBulk();
  home.close();
  // Written last, after close, so an interrupted build leaves no stamp and the next call rebuilds.
  home.write(kStamp, std::to_string(now));
  return now;
}

}  // namespace zirta::testing
