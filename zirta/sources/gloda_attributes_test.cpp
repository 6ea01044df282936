/*
 * Checks that attribute definition rows fill the ids, and that message JSON is read by those ids.
 * The ids used are those of a fresh profile, plus one fromMe row bound to identity 1.
 */
#include "zirta/sources/gloda_attributes.h"

#include <gtest/gtest.h>

namespace zirta {
namespace {

GlodaAttributeIds freshProfileIds() {
  GlodaAttributeIds ids;
  const std::pair<int64_t, const char*> rows[] = {
      {43, "from"},         {44, "to"},  {45, "cc"},   {46, "bcc"}, {54, "fromMe"},
      {56, "mailing-list"}, {57, "tag"}, {58, "star"}, {59, "read"}};
  for (const auto& [id, name] : rows) ids.add(id, name, std::nullopt);
  // A parameterized fromMe row: its parameter 1 becomes the only identity in myIdentities.
  ids.add(76, "fromMe", 1);
  return ids;
}

TEST(GlodaAttributes, AreLookedUpByTheProfilesOwnIds) {
  GlodaAttributeIds ids = freshProfileIds();
  EXPECT_EQ(ids.missing(), std::nullopt);
  EXPECT_EQ(ids.myIdentities, std::vector<int64_t>{1});
  GlodaAttributeIds partial;
  partial.add(43, "from", std::nullopt);
  EXPECT_EQ(partial.missing(), "to");

  const struct {
    const char* json;
    std::optional<GlodaMessage> message;
  } cases[] = {
      {R"({"43":2,"44":[1],"57":[],"58":false,"59":false,"55":[[1,2]]})", GlodaMessage{.from = 2}},
      {R"({"43":1,"59":true,"54":[[1,2]]})", GlodaMessage{.from = 1, .read = true, .fromMe = true}},
      {R"({"43":3,"58":true,"57":["$label2","$label1"],"56":[9]})",
       GlodaMessage{.from = 3, .starred = true, .important = true, .mailingList = true}},
      // Values of other types read as absent; so do empty lists.
      {R"({"43":"2","58":1,"59":"true","57":"$label1","56":[],"54":[]})", GlodaMessage{}},
      {R"({})", GlodaMessage{}},
      {"[1,2]", std::nullopt},
      {"non è JSON", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    std::optional<GlodaMessage> m = readGlodaAttributes(c.json, ids);
    // The assertion ends the case when presence differs, so neither optional is dereferenced while
    // empty. Fields are then compared one by one.
    ASSERT_EQ(m.has_value(), c.message.has_value());
    if (!m) continue;
    EXPECT_EQ(m->from, c.message->from);
    EXPECT_EQ(m->read, c.message->read);
    EXPECT_EQ(m->starred, c.message->starred);
    EXPECT_EQ(m->important, c.message->important);
    EXPECT_EQ(m->mailingList, c.message->mailingList);
    EXPECT_EQ(m->fromMe, c.message->fromMe);
  }
}

}  // namespace
}  // namespace zirta
