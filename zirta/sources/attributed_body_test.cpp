#include "zirta/sources/attributed_body.h"

#include <gtest/gtest.h>
#include <plist/plist.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>
#include <vector>

#include "testing/fixture_home.h"
#include "testing/temp_home.h"

namespace zirta {
namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Blob {
  std::string name;
  std::string bytes;
  std::string text;
  bool damaged;  // only a prefix of the text is known
};

// The reference archives, written by the system itself. They live beside the repository, not in
// it: a clone without them skips the tests that need them.
fs::path blobsDir() { return testing::fixturesDir() / "blobs"; }

// Every archived body of the reference fixtures that comes with its expected text.
std::vector<Blob> fixtureBlobs() {
  std::vector<Blob> blobs;
  if (!fs::is_directory(blobsDir())) return blobs;
  for (const auto& entry : fs::directory_iterator(testing::fixturesDir() / "blobs")) {
    fs::path text = entry.path();
    text.replace_extension(".txt");
    if (entry.path().extension() != ".bin" || !fs::exists(text)) continue;
    std::string name = entry.path().stem().string();
    blobs.push_back({name, readFile(entry.path()), readFile(text),
                     name.find("MALFORMED") != std::string::npos});
  }
  return blobs;
}

// A string literal with its embedded NULs.
template <size_t N>
std::string raw(const char (&literal)[N]) {
  return std::string(literal, N - 1);
}

// The standard typed-stream header, little-endian.
const std::string kHeader = raw("\x04\x0Bstreamtyped\x81\xE8\x03");

// A typed stream of a root object of class `cls` (a direct subclass of NSObject) whose only
// value is an NSString made of `values` (type strings and their values).
std::string typedStream(const std::string& header, const std::string& cls,
                        const std::string& values) {
  return header + raw("\x84\x01@\x84\x84\x84") + char(cls.size()) + cls +
         raw("\x00\x84\x84\x08NSObject\x00\x85\x92\x84\x84\x84\x08NSString\x01\x94") + values +
         raw("\x86\x86");
}

// The values of an NSString holding `payload` as counted bytes, `length` being the encoded count.
std::string countedBytes(const std::string& length, const std::string& payload) {
  return raw("\x84\x01+") + length + payload;
}

plist_t dict(std::initializer_list<std::pair<const char*, plist_t>> items) {
  plist_t d = plist_new_dict();
  for (const auto& [key, value] : items) plist_dict_set_item(d, key, value);
  return d;
}

plist_t cls(const char* name) { return dict({{"$classname", plist_new_string(name)}}); }

// The property list `root` in binary or XML form; takes ownership of `root`.
std::string serialize(plist_t root, bool xml = false) {
  char* out = nullptr;
  uint32_t length = 0;
  std::string bytes;
  if (xml) {
    plist_to_xml(root, &out, &length);
    bytes.assign(out, length);
    plist_to_xml_free(out);
  } else {
    plist_to_bin(root, &out, &length);
    bytes.assign(out, length);
    plist_to_bin_free(out);
  }
  plist_free(root);
  return bytes;
}

// A keyed archive with `objects` after the "$null" marker, its root at UID 1.
std::string keyedArchive(std::initializer_list<plist_t> objects, bool xml = false) {
  plist_t array = plist_new_array();
  plist_array_append_item(array, plist_new_string("$null"));
  for (plist_t o : objects) plist_array_append_item(array, o);
  return serialize(dict({{"$archiver", plist_new_string("NSKeyedArchiver")},
                         {"$version", plist_new_uint(100000)},
                         {"$top", dict({{"root", plist_new_uid(1)}})},
                         {"$objects", array}}),
                   xml);
}

TEST(AttributedBody, DecodesEveryFixtureToItsText) {
  if (!fs::is_directory(blobsDir())) GTEST_SKIP() << "no reference archives in " << blobsDir();
  std::vector<Blob> blobs = fixtureBlobs();
  ASSERT_FALSE(blobs.empty());
  for (const Blob& blob : blobs) {
    SCOPED_TRACE(blob.name);
    std::optional<std::string> text = decodeAttributed(blob.bytes);
    if (blob.damaged) {
      // The string's length runs past the end: nothing, or at most the text that can be recovered.
      if (text) {
        EXPECT_TRUE(text->starts_with(blob.text)) << *text;
      }
    } else {
      EXPECT_EQ(text, blob.text);
    }
  }
}

TEST(AttributedBody, NeverMisreadsTruncatedArchives) {
  if (!fs::is_directory(blobsDir())) GTEST_SKIP() << "no reference archives in " << blobsDir();
  for (const Blob& blob : fixtureBlobs()) {
    SCOPED_TRACE(blob.name);
    for (size_t n = 0; n < blob.bytes.size(); ++n) {
      std::optional<std::string> text = decodeAttributed(std::string_view(blob.bytes).substr(0, n));
      // A cut after the string still gives the whole text; a cut before gives nothing.
      if (text && !blob.damaged) {
        EXPECT_EQ(*text, blob.text) << "length " << n;
      }
    }
  }
}

// The archives the fixture builder writes, in both forms: the decoders stay covered on a clone
// without the reference archives, including the longer forms of the byte count.
TEST(AttributedBody, DecodesTheArchivesTheFixtureBuilderWrites) {
  const std::string texts[] = {"Ci vediamo alle 9?", "Perché 🙂 «così»", "riga uno\nriga due",
                               std::string(200, 'a'), std::string(40000, 'b')};
  for (const std::string& text : texts) {
    const std::pair<const char*, std::string> bodies[] = {
        {"keyed archive", testing::FixtureHome::keyedArchiveBody(text)},
        {"typed stream", testing::FixtureHome::typedStreamBody(text)}};
    for (const auto& [form, body] : bodies) {
      SCOPED_TRACE(std::string(form) + ", " + std::to_string(text.size()) + " bytes");
      EXPECT_EQ(decodeAttributed(body), text);
      // A cut gives nothing, or the whole text once the cut falls after it; never a part.
      const size_t step = body.size() > 1000 ? body.size() / 97 : 1;
      for (size_t n = 0; n < body.size(); n += step) {
        std::optional<std::string> cut = decodeAttributed(std::string_view(body).substr(0, n));
        if (cut) {
          EXPECT_EQ(*cut, text) << "length " << n;
        }
      }
    }
  }
}

TEST(AttributedBody, ReadsKeyedArchivesWrittenAsXML) {
  for (bool mutableString : {false, true}) {
    SCOPED_TRACE(mutableString);
    plist_t string =
        mutableString
            ? dict({{"NS.string", plist_new_string("Ci sei?")}, {"$class", plist_new_uid(3)}})
            : plist_new_string("Ci sei?");
    std::string xml =
        keyedArchive({dict({{"NSString", plist_new_uid(2)}, {"$class", plist_new_uid(4)}}), string,
                      cls("NSMutableString"), cls("NSMutableAttributedString")},
                     /*xml=*/true);
    ASSERT_TRUE(xml.starts_with("<?xml"));
    EXPECT_EQ(decodeAttributed(xml), "Ci sei?");
  }
}

TEST(AttributedBody, ReadsUTF16AndBigEndianTypedStreams) {
  const std::string bigEndianHeader = raw("\x04\x0Btypedstream\x81\x03\xE8");
  const std::string longText(300, 'a');
  struct Case {
    const char* name;
    std::string bytes;
    std::string text;
  } cases[] = {
      {"UTF-16 with byte-order mark",
       typedStream(kHeader, "NSAttributedString",
                   countedBytes("\x0A", raw("\xFF\xFE"
                                            "C\0i\0\x3D\xD8\x4B\xDE"))),
       "Ci\U0001F64B"},
      {"big-endian 16-bit length",
       typedStream(bigEndianHeader, "NSAttributedString", countedBytes("\x81\x01\x2C", longText)),
       longText},
      {"array of UTF-16 units",
       typedStream(kHeader, "NSAttributedString", raw("\x84\x04[3S]C\x81\xE8\x00?")), "C\u00E8?"},
      {"little-endian 16-bit length",
       typedStream(kHeader, "NSMutableAttributedString", countedBytes("\x81\x2C\x01", longText)),
       longText},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(decodeAttributed(c.bytes), c.text);
  }
}

TEST(AttributedBody, GivesNothingForWhatIsNotAnAttributedString) {
  std::string random;
  for (unsigned i = 0, x = 12345; i < 4096; ++i) {
    x = x * 1103515245 + 12345;
    random.push_back(char(x >> 16));
  }
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"random bytes", random},
      {"header only", kHeader},
      {"typed stream of a plain string",
       kHeader + raw("\x84\x01@\x84\x84\x84\x08NSString\x01\x84\x84\x08NSObject\x00\x85") +
           raw("\x84\x01+\x04"
               "ciao\x86")},
      {"typed stream of another object holding a string",
       typedStream(kHeader, "NSMutableArray", countedBytes("\x04", "ciao"))},
      {"typed stream with a string length past the end",
       typedStream(kHeader, "NSAttributedString", countedBytes("\x7F", "ciao"))},
      {"typed stream with an unknown signature",
       typedStream(raw("\x04\x0Bstreamtypeq\x81\xE8\x03"), "NSAttributedString",
                   countedBytes("\x04", "ciao"))},
      {"property list of a plain dictionary",
       serialize(dict({{"NSString", plist_new_string("ciao")}}))},
      {"message summary property list",
       readFile(testing::fixturesDir() / "blobs" / "misc_message_summary_info_edited.plist")},
      {"keyed archive whose root UID is out of range", keyedArchive({})},
      {"keyed archive whose root is a string alone",
       keyedArchive({dict({{"NS.string", plist_new_string("ciao")}, {"$class", plist_new_uid(2)}}),
                     cls("NSMutableString")})},
      {"keyed archive whose string UID is out of range",
       keyedArchive({dict({{"NSString", plist_new_uid(99)}, {"$class", plist_new_uid(2)}}),
                     cls("NSAttributedString")})},
      {"keyed archive whose class is itself",
       keyedArchive({dict({{"NSString", plist_new_uid(2)}, {"$class", plist_new_uid(1)}}),
                     plist_new_string("ciao")})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(decodeAttributed(c.bytes), std::nullopt);
  }
}

}  // namespace
}  // namespace zirta
