// Writes the seed corpus of every fuzz target: OUT/<target>/<n>, one input a file. The seeds are
// made here from the fixture builders and small hand-written samples, so the corpora follow the
// code and nothing binary is kept in the repository. scripts/fuzz runs it before the fuzzers.
// Usage: zirta-fuzz-seeds OUT
#include <plist/plist.h>
#include <sodium.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "testing/fixture_home.h"
#include "testing/hostile_bodies.h"
#include "testing/iphone_backup_writer.h"
#include "testing/signal_store.h"
#include "testing/tar_image.h"
#include "testing/temp_home.h"
#include "zirta/core/clock.h"
#include "zirta/update/release_manifest.h"

namespace {

namespace fs = std::filesystem;
using zirta::testing::FixtureHome;

// The keyed archive of `text` as an XML property list.
std::string xmlArchive(const std::string& text) {
  // The fixture builds the archive in binary. libplist then re-encodes that same archive as XML,
  // so the seeds hold one archive in both encodings.
  const std::string binary = FixtureHome::keyedArchiveBody(text);
  plist_t root = nullptr;
  // plist_from_bin parses the binary into a node tree. plist_to_xml then writes a buffer that must
  // be released with plist_to_xml_free, and the tree itself is released with plist_free after the
  // text has been copied.
  plist_from_bin(binary.data(), static_cast<uint32_t>(binary.size()), &root);
  char* xml = nullptr;
  uint32_t length = 0;
  plist_to_xml(root, &xml, &length);
  // Built from the returned length rather than read up to a NUL, so the copy stops exactly at the
  // end of the XML text.
  std::string out(xml, length);
  plist_to_xml_free(xml);
  plist_free(root);
  return out;
}

// One list serves three targets (see seeds()). Each parser therefore gets keyed archives, an XML
// archive and typedstream bodies, and so also sees inputs in formats other than its own.
std::vector<std::string> archivedBodies() {
  using namespace zirta::testing;
  return {
      FixtureHome::keyedArchiveBody("Ci sei?"),
      FixtureHome::keyedArchiveBody("Passi da me domani alle 10? \xF0\x9F\x91\x8D"),
      xmlArchive("Domani?"),
      FixtureHome::typedStreamBody("Ci vediamo?"),
      FixtureHome::typedStreamBody(std::string(300, 'x')),
      // Small samples of what the limits refuse, for the fuzzer to grow.
      expandingBinaryList(3, 3),
      deepBinaryList(40),
      deepXMLList(40),
      cyclicBinaryList(),
      longChainTypedStream(8, 4),
  };
}

// Two cards. The 3.0 card groups its mail under item1. The 2.1 card has a quoted-printable name
// split across lines by a soft line break ("Fran=" then "cesca"), and its TEL is a tel: URI with
// an ;ext parameter.
std::string vcardBook() {
  return "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Rossi;Anna;;;\r\nTEL;TYPE=cell:+39 333 123 4567\r\n"
         "item1.EMAIL:anna@example.it\r\nEND:VCARD\r\n"
         "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:Nicol=C3=B2;Fran="
         "\r\n"
         "cesca;;;\r\nTEL;VALUE=uri:tel:+39-347-000-1111;ext=2\r\nEND:VCARD\r\n";
}

// An encrypted backup's keybag and its two property lists, as the tests' writer makes them,
// with a few broken neighbours for the fuzzers to grow.
std::vector<std::string> backupKeybags() {
  std::map<uint32_t, std::string> keys;
  // Only the bag bytes are kept as seeds; whatever the writer puts into `keys` is discarded.
  const std::string bag = zirta::testing::IPhoneBackupWriter::keybag("segreta", 10, 100, keys);
  std::string greedy = bag;
  // ITER's value follows its tag and length: ask for more rounds than iOS ever does.
  if (auto at = greedy.find("ITER"); at != std::string::npos)
    greedy.replace(at + 8, 4, "\xff\xff\xff\xff");
  // Four seeds: the intact bag, the bag cut in half mid-record, the greedy bag, and a lone UUID
  // tag whose length field is nonzero with no value bytes after it. The explicit size 8 is needed
  // because the literal contains NULs: without it the string would end after "UUID".
  return {bag, bag.substr(0, bag.size() / 2), greedy, std::string("UUID\0\0\0\x10", 8)};
}

std::vector<std::string> backupLists() {
  // The backup is written into a throw-away home that is removed when `home` goes out of scope.
  // Only the bytes read from it survive.
  zirta::testing::TempHome home;
  zirta::testing::IPhoneBackupWriter backup(home.path(), 1.7e9);
  std::vector<std::string> lists;
  // Appends the whole file, read in binary, as one seed.
  auto read = [&](const char* name) {
    std::ifstream in(backup.folder() / name, std::ios::binary);
    lists.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  read("Status.plist");
  read("Manifest.plist");
  // Manifest.plist is read once before encrypt() and once after it. The seeds therefore hold the
  // manifest both as the plain backup has it and as the encrypted backup has it.
  backup.encrypt("segreta");
  read("Manifest.plist");
  // A hand-written status list that carries a date value, in XML rather than the writer's output.
  lists.push_back(
      "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>SnapshotState</key>"
      "<string>finished</string><key>Date</key><date>2026-03-10T12:00:00Z</date></dict></plist>");
  // A deeply nested XML list, for the fuzzer to push against the depth limit.
  lists.push_back(zirta::testing::deepXMLList(40));
  return lists;
}

// The same text in UTF-16 little-endian with its byte-order mark, for ASCII text.
std::string utf16(const std::string& ascii) {
  // The byte-order mark comes first, then each character followed by a zero byte. For example,
  // "Ab" becomes FF FE 41 00 62 00. This holds only for ASCII input.
  std::string out = "\xFF\xFE";
  for (char c : ascii) {
    out += c;
    out += '\0';
  }
  return out;
}

// Inputs of the row readers' target: a stream of tagged values filling, in order, the tables of
// Messages, WhatsApp, Mail and the calls, four rows each (see zirta/main/row_readers_fuzz.cpp).
class RowStream {
 public:
  // Tag 0 with no payload.
  RowStream& null() { return tag(0); }
  // Tag 1 and one byte holding v + 2. For example, small(1) writes 1 then 3, and small(0) writes 1
  // then 2.
  RowStream& small(int v) {
    tag(1);
    bytes_ += static_cast<char>(v + 2);
    return *this;
  }
  // Tag 2 and eight bytes, most significant first. For example, integer(45) writes 2, then seven
  // zero bytes, then 45.
  RowStream& integer(int64_t v) {
    tag(2);
    for (int shift = 56; shift >= 0; shift -= 8) {
      bytes_ += static_cast<char>((static_cast<uint64_t>(v) >> shift) & 0xFF);
    }
    return *this;
  }
  // Tag 4, then a single length byte, then the bytes. The length is the size cast to char, so only
  // texts up to 255 bytes carry their true length; every text in this file is shorter.
  RowStream& text(const std::string& t) {
    tag(4);
    bytes_ += static_cast<char>(t.size());
    bytes_ += t;
    return *this;
  }
  // Tag 5, then a two-byte length with the high byte first, then the bytes. That covers blobs up
  // to 65535 bytes.
  RowStream& blob(const std::string& b) {
    tag(5);
    bytes_ += static_cast<char>(b.size() >> 8);
    bytes_ += static_cast<char>(b.size() & 0xFF);
    bytes_ += b;
    return *this;
  }
  // A moment `tenMinutes` ten-minute steps ago in a clock: 0 Messages, 1 WhatsApp and calls,
  // 2 Mail.
  RowStream& moment(int clock, int tenMinutes) {
    // Tag 6, then the clock byte, then the step count.
    tag(6);
    bytes_ += static_cast<char>(clock);
    bytes_ += static_cast<char>(tenMinutes);
    return *this;
  }
  // Tag 7 and one byte; that byte is interpreted by the fuzz target.
  RowStream& extreme(int which) {
    tag(7);
    bytes_ += static_cast<char>(which);
    return *this;
  }
  // Fills unused columns. The counts below follow from tables written row by row, four rows each.
  RowStream& nulls(int n) {
    for (int i = 0; i < n; ++i) null();
    return *this;
  }
  // The reference is valid only while the stream lives, so rowStreams() copies it into the seed
  // list.
  const std::string& bytes() const { return bytes_; }

 private:
  RowStream& tag(int t) {
    bytes_ += static_cast<char>(t);
    return *this;
  }
  std::string bytes_;
};

// Three seeds, each a complete stream. Each one fills the tables in a fixed order, so a table that
// is meant to stay empty must still be padded with nulls to keep the later tables aligned.
std::vector<std::string> rowStreams() {
  std::vector<std::string> seeds;
  // Messages: one chat with two unread messages, one of them an archived body.
  RowStream messages;
  // The first table has three columns. One filled row plus nine nulls gives 12 values, which is 3
  // × 4.
  messages.small(1).text("+393331234567").integer(45).nulls(9);
  // The second table has two columns. Four values plus four nulls gives 8, which is 2 × 4.
  messages.small(1).small(1).small(1).small(2).nulls(4);
  // The third table has seven columns. This row, the next row and seventeen trailing values add up
  // to 28, which is 7 × 4.
  messages.small(1).text("Ci sei?").null().moment(0, 12).small(0).small(0).small(0);
  messages.small(2).null().blob(FixtureHome::keyedArchiveBody("Domani?")).moment(0, 6);
  messages.small(0).small(0).small(0).nulls(14);
  seeds.push_back(messages.bytes());

  // WhatsApp: a chat and a group, with messages; the Messages tables empty.
  RowStream whatsapp;
  // 12 + 8 + 28 = 48 nulls. They leave the first three tables empty.
  whatsapp.nulls(3 * 4 + 2 * 4 + 7 * 4);
  // A seven-column table. Two rows plus fourteen nulls give its 28 values.
  whatsapp.small(1)
      .small(0)
      .text("Anna")
      .text("393331234567@s.whatsapp.net")
      .small(2)
      .small(0)
      .small(0);
  whatsapp.small(2).small(1).text("Amici").text("1234@g.us").small(3).small(0).small(0);
  whatsapp.nulls(7 * 2);
  // An eight-column table, with four full rows of eight values each.
  whatsapp.small(1).small(0).text("Ci sei?").moment(1, 3).small(0).small(0).null().null();
  whatsapp.small(2)
      .small(0)
      .text("Mario, vieni?")
      .moment(1, 2)
      .small(0)
      .small(0)
      .small(1)
      .text("Luca");
  whatsapp.small(2).small(1).text("ok").moment(1, 4).small(0).small(0).null().null();
  whatsapp.small(1).small(0).null().moment(1, 1).small(1).small(0).null().null();
  // The last table gets one three-value row, and the stream ends there.
  whatsapp.small(1).text("Luca Bianchi").text("Luca");
  seeds.push_back(whatsapp.bytes());

  // Calls and mail with dates at the edges, after empty Messages and WhatsApp tables.
  RowStream edges;
  // 12 + 8 + 28 + 28 + 32 + 12 = 120 nulls. They leave all the Messages and WhatsApp tables empty.
  edges.nulls(3 * 4 + 2 * 4 + 7 * 4 + 7 * 4 + 8 * 4 + 3 * 4);
  // A fifteen-column row with two Mail-clock moments. The next row puts extremes in the same
  // places, and 30 nulls complete 15 × 4.
  edges.small(1)
      .small(1)
      .small(1)
      .small(1)
      .moment(2, 3)
      .moment(2, 3)
      .small(7)
      .small(0)
      .small(0)
      .small(1)
      .small(0)
      .small(0)
      .small(0)
      .small(0)
      .small(1);
  edges.small(2)
      .small(1)
      .small(1)
      .small(1)
      .extreme(5)
      .extreme(2)
      .small(8)
      .small(0)
      .small(0)
      .small(1)
      .small(1)
      .small(0)
      .small(0)
      .small(0)
      .small(1);
  edges.nulls(15 * 2);
  edges.small(1).text("luca@example.com").text("Luca").nulls(9);
  edges.small(1).text("Domani?").nulls(6);
  edges.small(1).text("Ti scrivo per sapere").nulls(6);
  edges.small(1).small(1).small(2).small(1).nulls(4);
  edges.small(1).text("imap://user%40example.com/INBOX").nulls(6);
  edges.small(1).small(1).nulls(6);
  edges.small(1).text("<abc@example.com>").nulls(6);
  // Three five-value rows stamped on clock 1. The third uses an empty name with an extreme date.
  edges.text("+39 333 123 4567").text("Anna").moment(1, 5).small(0).small(0);
  edges.text("+39 333 123 4567").null().extreme(0).small(0).small(0);
  edges.text("anna@example.it").text("").extreme(2).small(1).small(0);
  seeds.push_back(edges.bytes());
  return seeds;
}

// An input of the text rules' target: a sender and a message, separated by a NUL.
std::string whoAndText(const std::string& who, const std::string& text) {
  // The NUL is the separator, so neither the sender nor the text can contain one.
  return who + '\0' + text;
}

// An input of the urgency rules' target: the channel (0 Messaggi, 1 WhatsApp, 2 Gruppo, 3 Email,
// 4 Chiamate), flags, the unread count, the age in seconds, then who, text, handle and the
// important people, each ended by a NUL.
std::string urgencyInput(int channel, int flags, int64_t unread, int64_t age,
                         const std::vector<std::string>& parts) {
  // The channel and flags are one byte each. Then unread and age follow as eight bytes each, in
  // host byte order, then each part ended by a NUL. urgencyInput(1, 0, 1, 600, …) therefore starts
  // with an 18-byte header.
  std::string out{static_cast<char>(channel), static_cast<char>(flags)};
  out.append(reinterpret_cast<const char*>(&unread), sizeof unread);
  out.append(reinterpret_cast<const char*>(&age), sizeof age);
  for (const std::string& p : parts) {
    out += p;
    out += '\0';
  }
  return out;
}

// Manifests signed with the key release_manifest_fuzz trusts (made from 32 bytes of 'o'), and
// pairs of versions.
// Answers for the connector checks, each a status byte (1: 200, 160: 200 from elsewhere, 250:
// 401) and a body, joined by NUL bytes in the order the checks ask: a list, then an entity.
std::string answers(std::initializer_list<std::string> bodies) {
  // Inserts a NUL only between bodies, never after the last one. An empty list gives an empty
  // string.
  std::string out;
  for (const std::string& body : bodies) {
    if (!out.empty()) out += '\0';
    out += body;
  }
  return out;
}

std::vector<std::string> connectorAnswers() {
  // One seed for each connector, with one or two answers in the order the checks ask for them. The
  // last two seeds start with the other two status bytes.
  return {
      answers({"\x01"
               R"({"projects":[{"name":"sito","latestDeployments":[{"readyState":"ERROR",)"
               R"("createdAt":1799990000000,"url":"sito.vercel.app","uid":"dpl_1"}]}]})"}),
      answers({"\x01"
               R"([{"id":"site-1","name":"blog","state":"current","admin_url":"x"}])",
               "\x01"
               R"([{"id":"d1","state":"error","created_at":"2027-01-15T10:00:00Z",)"
               R"("error_message":"build failed"}])"}),
      answers({"\x01"
               R"([{"name":"app","full_name":"anna/app","pushed_at":"2027-01-15T09:00:00Z"}])",
               "\x01"
               R"({"workflow_runs":[{"status":"completed","conclusion":"failure",)"
               R"("name":"CI","created_at":"2027-01-15T09:10:00Z","html_url":"https://x"}]})"}),
      answers({"\x01"
               R"([{"id":"p1","ref":"abc","name":"db","status":"ACTIVE_UNHEALTHY",)"
               R"("region":"eu-west-1"}])"}),
      answers({"\x01"
               R"([{"id":"7","slug":"web","name":"Web","organization":{"slug":"anna"}}])",
               "\x01"
               R"([{"id":"1"},{"id":"2"}])"}),
      answers(
          {"\x01"
           R"({"object":"list","data":[{"created":1799990000,"amount":1250,)"
           R"("status":"succeeded","currency":"eur"},{"created":1799990100,"status":"failed"}]})",
           "\x01"
           R"({"data":[{"status":"disabled","url":"https://hook.example"}]})"}),
      answers({"\x01"
               R"({"result":[{"id":"acc1"}]})",
               "\x01"
               R"({"result":[{"name":"pages","latest_deployment":{"latest_stage":)"
               R"({"status":"failure"}}}]})"}),
      answers({"\x01"
               R"([{"service":{"id":"srv-1","name":"api","suspended":"not_suspended",)"
               R"("dashboardUrl":"https://dash"}}])",
               "\x01"
               R"([{"deploy":{"status":"build_failed"}}])"}),
      answers({"\xfa"
               R"({"detail":"no"})",
               "\x01"
               R"({"results":[["2027-01-14",10],["2027-01-15",4]]})"}),
      answers({"\xa0"
               R"({"projects":[],"results":[]})"}),
  };
}

std::vector<std::string> deviceAnswers() {
  // The device-code reply opens the first three seeds.
  const std::string code = R"({"device_code":"dc-1","user_code":"ABCD-1234","verification_uri":)"
                           R"("https://github.com/login/device","expires_in":900,"interval":5})";
  // Covers a poll that goes pending, then slow_down, then succeeds; a denial; and an expiry. The
  // last seed gives an interval, an expiry and a verification URI out of range, and a token that
  // is a number.
  return {
      answers({code, R"({"error":"authorization_pending"})", R"({"error":"slow_down"})",
               R"({"access_token":"gho_x","token_type":"bearer","scope":"repo"})"}),
      answers({code, R"({"error":"access_denied"})"}),
      answers({code, R"({"error":"expired_token"})"}),
      answers({R"({"device_code":"d","user_code":"U","verification_uri":"javascript:x",)"
               R"("interval":1e-9,"expires_in":1e300})",
               R"({"access_token":7})"}),
  };
}

std::vector<std::string> statusPages() {
  return {
      "\x00"
      R"({"page":{"id":"p","name":"GitHub","url":"https://www.githubstatus.com"},)"
      R"("status":{"indicator":"minor","description":"Minor Service Outage"},)"
      R"("components":[{"name":"Actions","status":"degraded_performance"}],)"
      R"("incidents":[{"name":"Ritardi","status":"investigating","impact":"minor",)"
      R"("created_at":"2027-01-15T10:00:00Z","shortlink":"https://stspg.io/x"}]})",
      "\x01"
      R"({"summary":{"ongoing_incidents":[{"name":"API lente","status":"identified",)"
      R"("current_worst_impact":"degraded_performance"}],"affected_components":[],)"
      R"("in_progress_maintenances":[]}})",
      "\x02"
      R"({"largestatus":"up","message":"","components":[{"name":"API","status":"up"}]})",
      "\x00{}",
  };
}

// A well-formed cache, then ones with members of the wrong types, a huge timestamp, and a string
// where a number belongs.
std::vector<std::string> constellationCaches() {
  return {
      R"({"t":1799990000,"c":[{"nome":"orlea","percorso":"/home/a/orlea",)"
      R"("servizi":["github","vercel","supabase"]},{"nome":"blog","percorso":"/home/a/blog",)"
      R"("servizi":[]}]})",
      R"({"t":1799999999.5,"c":[{"nome":7,"servizi":"x"},{}]})",
      R"({"t":1e300,"c":[]})",
      R"({"t":"ieri","c":{}})",
  };
}

std::vector<std::string> releaseManifests() {
  // crypto_sign_SEEDBYTES is 32, so this is the fixed seed of 32 'o' bytes. The same seed always
  // derives the same key pair, so the target can trust the matching public key.
  unsigned char seed[crypto_sign_SEEDBYTES];
  std::fill(std::begin(seed), std::end(seed), 'o');
  zirta::SigningKey key;
  unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
  // The derived public key is not used here; only the secret half, stored in key.secret, signs the
  // manifests.
  crypto_sign_seed_keypair(publicKey, key.secret.data(), seed);
  const std::string prefix = "https://orlea.example/projects/orlea/download/";
  // Two signed manifests: one with a 64-character digest and release notes, one with a
  // percent-encoded dot segment in its path and a short digest. Then come two plain "a|b" version
  // pairs. In "1.10|1.9", a numeric comparison and a text comparison give opposite answers.
  return {zirta::releaseManifest(
              {"1.1", prefix + "Orlea-1.1.tar.gz", std::string(64, 'A'), "Novit\xC3\xA0"}, key),
          zirta::releaseManifest({"2.0.1", prefix + "a/%2e/b.tar.gz", "00ff", ""}, key), "1.10|1.9",
          "+2|1.99999999999999999999"};
}

// Release images: a plain bundle, and the entries the gate refuses.
std::vector<std::string> releaseImages() {
  using zirta::testing::gzipped;
  using zirta::testing::tarArchive;
  // In the tar standard, type '5' is a directory, '0' a regular file and '2' a symbolic link.
  const std::string app = "Orlea Zirta.app";
  // A plain bundle, a link pointing at /etc, and an entry whose name contains a ".." component.
  return {gzipped(tarArchive({{app + "/", '5'},
                              {app + "/Contents/", '5'},
                              {app + "/Contents/Info.plist", '0', "<plist/>"}})),
          gzipped(tarArchive({{app + "/", '5'}, {app + "/l", '2', "", "/etc"}})),
          gzipped(tarArchive({{"x/../y", '0', "x", "", zirta::testing::kUstarMagic, app}}))};
}

// The bodies are built once and shared by three targets. Because the map is ordered, the targets
// come out in alphabetical order.
std::map<std::string, std::vector<std::string>> seeds() {
  const std::vector<std::string> bodies = archivedBodies();
  return {
      {"attributed_body_fuzz", bodies},
      {"keyed_archive_fuzz", bodies},
      {"typed_stream_fuzz", bodies},
      {"vcard_fuzz",
       {vcardBook(), "\xEF\xBB\xBF" + vcardBook(),
        utf16("BEGIN:VCARD\r\nN:Verdi;Luca;;;\r\nTEL:111222333\r\nEND:VCARD\r\n")}},
      {"text_rules_fuzz",
       {whoAndText("+393331234567", "Ci sei? Fammi sapere"),
        whoAndText("Hotline Banca", "Gentile cliente, il suo ordine"),
        whoAndText("\xE2\x81\xA8"
                   "Anna\xE2\x81\xA9",
                   "Grazie mille! \xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD"),
        whoAndText("INFO1234567", "\x1B]0;t\x07\xFF\xC2\x9B")}},
      {"row_readers_fuzz", rowStreams()},
      {"profiles_ini_fuzz",
       {"[General]\nStartWithLastProfile=1\n\n[Profile0]\nName=default\nIsRelative=1\n"
        "Path=abcd.default\nDefault=1\n\n[Install4F96D1932A9F858E]\nDefault=abcd.default\n",
        "[Profile0]\r\nIsRelative=0\r\nPath=/mnt/p\\s1\r\n",
        "user_pref(\"mail.identity.id1.useremail\", \"me@example.org\");\n"
        "user_pref(\"mailnews.database.global.indexer.enabled\", false);\n"}},
      {"evolution_fields_fuzz",
       {"12345678901234567890 987654321 2 1 2 3 4",
        "Mario Rossi <Mario@Example.org>, \"Rossi, M\" <m@x.it>, altro@example.it",
        "[Mail Identity]\nAddress=me@example.org\nAliases=a@b.it\\s\n[Mail Submission]\n"
        "SentFolder=folder://acc/Sent%20Items\n"}},
      {"gloda_attributes_fuzz",
       {R"({"43":2,"44":[1],"45":[],"46":[],"57":["$label1"],"58":true,"59":false,"55":[[1,2]]})",
        R"({"43":1,"59":true,"54":[[1,2]],"56":[7]})", "[[[[1]]]]", "{\"59\":"}},
      {"signal_config_fuzz",
       {std::string(R"({"key": ")") + zirta::testing::kSignalTestKey + R"("})",
        R"({"encryptedKey": "763131aabbccdd", "safeStorageBackend": "gnome_libsecret"})",
        R"({"key": 64, "encryptedKey": [], "safeStorageBackend": null})", "[[[", "{"}},
      {"signal_key_fuzz",
       {zirta::testing::safeStorageWrap("peanuts", zirta::testing::kSignalTestKey)
            .value_or("v11" + std::string(80, '\x20')),
        "v10" + std::string(32, 'a'), "v11", "v11" + std::string(15, 'x')}},
      {"keybag_fuzz", backupKeybags()},
      {"backup_lists_fuzz", backupLists()},
      {"settings_fuzz",
       {R"({"messages": true, "alerts": "trelvo", "morning": 450, "evening": 1110,
            "importanti": ["Anna", "+39 333 123 4567"], "lasciati": ["x"]})",
        R"({"alerts": 3, "morning": -1, "evening": 1e300, "minutesPer": "dieci"})", "[]", "{"}},
      {"star_history_fuzz",
       {R"([{"t":1799990000.5,"s":{"github":"warn","vercel":"ok"}},)"
        R"({"t":1799990600,"s":{"github":"broken","vercel":"warn"}},)"
        R"({"t":1799991200,"s":{"github":"ok","vercel":"quiet"}}])",
        R"([{"s":{"a":"warn"}},{"t":"ieri","s":[]},7,{"t":1.9e9,"s":{"a":1}}])", "{}", "[{"}},
      {"star_lists_fuzz",
       {R"([{"id":"pagina-status-example-com","nome":"Esempio","indirizzo":"https://status.example.com",)"
        R"("formato":"statuspage"},{"id":"a","luce":"warn"},{"id":"b"}])",
        R"({"stelleSoglia":3,"stelleRipresa":2,"stelleAvvisaGuardare":true,)"
        R"("a":{"giu":2,"da":1799990000,"avvisata":true},"c":{"su":1,"tornata":1.9e9}})",
        R"([{"t":1799990000,"s":{"a":"broken"}},{"t":1.8e9,"s":{"a":"ok"}}])", "[7,{}]"}},
      {"deploy_log_fuzz",
       {std::string(R"({"nome":"Vercel","luce":"broken","riassunto":"1 progetto con un problema",)"
                    R"("voci":[{"titolo":"sito","stato":"deploy fallito","luce":"broken",)"
                    R"("link":"https://x/runs/12","deploy":"dpl_1"}]})") +
            '\0' + R"([{"text":"riga 1"},{"payload":{"text":"riga 2"}},{"type":"x"}])" + '\0' +
            R"({"error_message":"Build failed","summary":{"messages":[{"title":"x"}]}})" + '\0' +
            "log \xff\xfe \xc3",
        std::string(R"({"voci":[{"luce":"warn","titolo":5},{"luce":"broken"}]})") + '\0' + "{}" +
            '\0' + "[]"}},
      {"settings_json_fuzz",
       {R"({"messaggi": true, "avvisi": "auto", "mattina": "07:30", "sera": "18:30"})", "{}"}},
      {"reading_cache_fuzz",
       {R"({"k": {"chiede": true, "urgente": false, "cosa": "un orario", "bozza": "Alle 10"}})",
        R"(Ecco: {"chiede": false, "urgente": true, "cosa": "", "bozza": "Arrivo"} fine)"}},
      {"model_answer_fuzz",
       {R"({"chiedeRisposta": true, "urgente": false, "cosaChiede": " un orario ", "bozza": "Alle 10"})",
        R"(Risposta: {"chiedeRisposta": false, "urgente": true, "cosaChiede": "", "bozza": ""} ok)"}},
      {"apple_script_fuzz",
       {"0:42: execution error: Email non trovata in Mail (-2700)\n",
        "syntax error: Expected end of line (-2741)", "execution error:  (-1728)"}},
      {"addresses_fuzz",
       {"message://%3Cabc.def%40example.com%3E", "message://message://%3C%3E", "%zz", "+39 333 1"}},
      {"shortcuts_fuzz",
       {"Orlea \xC2\xB7 silenzio\nOrlea \xC2\xB7 fine del silenzio\n",
        " Orlea \xC2\xB7 silenzio\t\r\nAltro\n"}},
      {"assertions_fuzz",
       {R"({"data": [{"storeAssertionRecords": [{"assertionDetails": {"assertionDetailsModeIdentifier": "com.apple.donotdisturb.mode.default"}}]}]})",
        R"({"data": [{}]})"}},
      {"kconfig_fuzz",
       {"[Applications][org.kde.kmail2]\nShowPopups=false\n\n[DoNotDisturb]\n"
        "Until=2027,3,1,19,0,0\nWhenScreensMirrored=false\n",
        "# nota\r\n[DoNotDisturb]\r\nUntil=2027-03-01T19:00:00\r\n", "[DoNotDisturb]", "=\n["}},
      {"mako_config_fuzz",
       {"font=monospace 10\n\n[mode=do-not-disturb]\ninvisible=1\n",
        "[app-name=\"a b\" mode=\"do-not-disturb\"]\n[mode=\n"}},
      {"local_model_fuzz",
       {"http://127.0.0.1:11434/v1", "http://[::1]:8080/v1", "https://localhost/",
        "http://127.0.0.1.example.com/", "http://user@127.0.0.1:1@example.com/"}},
      {"local_model_answers_fuzz",
       {R"({"object":"list","data":[{"id":"llama3.2:3b","object":"model"},{"id":"qwen"}]})",
        R"({"id":"c1","object":"chat.completion","choices":[{"index":0,"message":)"
        R"({"role":"assistant","content":"{\"chiede\":true,\"cosa\":\"un orario\"}"},)"
        R"("finish_reason":"stop"}]})",
        R"({"choices":[{"message":{"content":null}}],"data":[1,{"id":""}]})", "[[[", "{}"}},
      {"release_manifest_fuzz", releaseManifests()},
      {"connector_answers_fuzz", connectorAnswers()},
      {"shell_quoting_fuzz",
       {"Vercel", "l'app di Anna", "'; rm -rf ~; echo '", "$(date) `id` \\ \"x\" \n", ""}},
      {"failed_readings_fuzz",
       {R"({"claude|Messaggi|Anna|1799990000|1":1799990000,"apple|Email|Luca|1799900000|2":1.7e9})",
        R"({"claude|x":"ieri","apple|y":1e300,"z":-1})", "[]", "{", ""}},
      {"bundle_info_fuzz",
       {R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict><key>CFBundleIdentifier</key><string>local.orlea.zirta</string>)"
        R"(<key>CFBundleShortVersionString</key><string>1.4</string>)"
        R"(<key>CFBundleVersion</key><string>1799990000</string>)"
        R"(<key>OrleaChannel</key><string>local</string></dict></plist>)",
        R"(<plist version="1.0"><dict><key>CFBundleVersion</key><integer>7</integer>)"
        R"(<key>OrleaChannel</key><array/></dict></plist>)"}},
      {"catalog_fuzz",
       {std::string(R"({"enabledPlugins":{"vercel@claude-plugins":true,"github@x":false,)"
                    R"("supabase@y":true}})") +
            '\0' +
            R"({"mcpServers":{"stripe":{"command":"npx"},"Sentry@remote":{}},"projects":)"
            R"({"/home/a/orlea":{"mcpServers":{"posthog":{},"linear":{}}}}})",
        std::string(R"({"enabledPlugins":[1,2]})") + '\0' + R"({"projects":{"x":7}})"}},
      {"device_answers_fuzz", deviceAnswers()},
      {"status_pages_fuzz", statusPages()},
      {"constellation_cache_fuzz", constellationCaches()},
      {"release_archive_fuzz", releaseImages()},
      {"urgency_fuzz",
       {urgencyInput(1, 0, 1, 600, {"Anna", "Urgente, chiamami!", "+393331234567"}),
        urgencyInput(4, 0, 3, 60, {"+393331234567", "Ti ha chiamato 3 volte", "331234567"}),
        urgencyInput(0, 2, 4, 300, {"Luca", "Entro oggi alle 18?", "+39347", "luca", " "})}},
  };
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUT\n", argv[0]);
    return 2;
  }
  const fs::path out = argv[1];
  // Each target gets its own folder. Its files are named "seed-" followed by the index of the
  // input, starting at 0.
  for (const auto& [target, inputs] : seeds()) {
    fs::create_directories(out / target);
    for (size_t i = 0; i < inputs.size(); ++i) {
      // Opened in binary mode and written through operator<<, so NUL and \r\n bytes reach the file
      // unchanged. A file left from an earlier run is truncated.
      std::ofstream(out / target / ("seed-" + std::to_string(i)), std::ios::binary) << inputs[i];
    }
  }
  return 0;
}
