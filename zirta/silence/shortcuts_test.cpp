/*
 * Tests the shortcut files and the installation check in a temporary home with a FakeShortcuts
 * tool, whose calls are recorded as "verb|arg|…" strings and whose list output can be set. Each
 * test builds a ShortcutsHome, whose context points at that tool. It then checks the bytes
 * written, the sign calls recorded, the files returned or the answer of shortcutsInstalled. The
 * written property lists are parsed back with libplist and compared as JSON with expectedShortcut,
 * so any change to shortcutTree must be mirrored there.
 */
#include "zirta/silence/shortcuts.h"

#include <gtest/gtest.h>
#include <plist/plist.h>

#include "testing/fake_shortcuts.h"
#include "testing/temp_home.h"
#include "zirta/core/json_text.h"
#include "zirta/platform/files.h"

namespace zirta {
namespace {

namespace fs = std::filesystem;

// A property-list tree as JSON, keeping the types apart: integers as numbers, texts as strings,
// booleans as booleans; any other node type becomes the text "?".
json asJSON(plist_t node) {
  // Recurses through dictionaries and arrays. Unsigned integers become JSON numbers and booleans
  // stay booleans, so an "Enabled" stored as a boolean would not equal the expected 1. Keys,
  // strings and the iterator that libplist allocates are freed after use.
  switch (plist_get_node_type(node)) {
    case PLIST_DICT: {
      json object = json::object();
      plist_dict_iter it = nullptr;
      plist_dict_new_iter(node, &it);
      for (;;) {
        char* key = nullptr;
        plist_t value = nullptr;
        plist_dict_next_item(node, it, &key, &value);
        // plist_dict_next_item leaves the key null once the dictionary is exhausted.
        if (key == nullptr) break;
        object[key] = asJSON(value);
        free(key);
      }
      free(it);
      return object;
    }
    case PLIST_ARRAY: {
      json array = json::array();
      for (uint32_t i = 0; i < plist_array_get_size(node); ++i) {
        array.push_back(asJSON(plist_array_get_item(node, i)));
      }
      return array;
    }
    case PLIST_STRING: {
      char* text = nullptr;
      plist_get_string_val(node, &text);
      json value = std::string(text);
      free(text);
      return value;
    }
    case PLIST_UINT: {
      uint64_t n = 0;
      plist_get_uint_val(node, &n);
      return n;
    }
    case PLIST_BOOLEAN: {
      uint8_t b = 0;
      plist_get_bool_val(node, &b);
      return b != 0;
    }
    default:
      return "?";
  }
}

// Bytes that libplist cannot parse give JSON null, which never equals an expected object, so the
// comparison fails.
json readPlist(const std::string& bytes) {
  plist_t root = nullptr;
  plist_from_bin(bytes.data(), static_cast<uint32_t>(bytes.size()), &root);
  if (root == nullptr) return nullptr;
  json result = asJSON(root);
  plist_free(root);
  return result;
}

// Mirrors shortcutTree field by field. "DisplayString" holds the value expected of
// texts::kFocusModeName.
json expectedShortcut(bool on) {
  return {
      {"WFWorkflowActions",
       json::array({{{"WFWorkflowActionIdentifier", "is.workflow.actions.dnd.set"},
                     {"WFWorkflowActionParameters",
                      {{"Enabled", on ? 1 : 0},
                       {"Operation", "Turn"},
                       {"FocusModes",
                        {{"Identifier", "com.apple.donotdisturb.mode.default"},
                         {"DisplayString", "Non disturbare"}}}}}}})},
      {"WFWorkflowClientVersion", "2607.0.2"},
      {"WFWorkflowMinimumClientVersion", 900},
      {"WFWorkflowMinimumClientVersionString", "900"},
      {"WFWorkflowIcon",
       {{"WFWorkflowIconStartColor", on ? 463140863ULL : 4282601983ULL},
        {"WFWorkflowIconGlyphNumber", 59511}}},
      {"WFWorkflowImportQuestions", json::array()},
      {"WFWorkflowInputContentItemClasses", json::array()},
      {"WFWorkflowOutputContentItemClasses", json::array()},
      {"WFWorkflowTypes", json::array()},
      {"WFQuickActionSurfaces", json::array()},
      {"WFWorkflowHasShortcutInputVariables", false},
  };
}

// Members are built in declaration order, so the tool and the context can use home.path(). The
// context fixes the shortcuts switch, so the tests take the same path on every platform.
struct ShortcutsHome {
  testing::TempHome home;
  testing::FakeShortcuts tool{home.path() / "tool"};
  SilenceContext context{home.path(), tool.path(), SilenceSwitch::kShortcuts};
};

// Checks the two signed paths in on-then-off order, the bplist00 header, the decoded tree, the
// identity with shortcutPlist and the exact sign arguments.
TEST(ShortcutFiles, AreTheTwoBinaryPropertyListsSignedUnderTheirNames) {
  ShortcutsHome h;
  const fs::path folder = h.home.path() / ".local/share/orlea-zirta";
  const std::vector<fs::path> files = makeShortcutFiles(h.context);
  EXPECT_EQ(files, (std::vector<fs::path>{folder / "Orlea · silenzio.shortcut",
                                          folder / "Orlea · fine del silenzio.shortcut"}));
  struct Case {
    const char* unsignedName;
    bool on;
  } cases[] = {{"silenzio-non-firmato.shortcut", true}, {"fine-non-firmato.shortcut", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.unsignedName);
    auto bytes = platform::readFile(folder / c.unsignedName);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->substr(0, 8), "bplist00");
    EXPECT_EQ(readPlist(*bytes), expectedShortcut(c.on));
    EXPECT_EQ(bytes, shortcutPlist(c.on));
  }
  EXPECT_EQ(
      h.tool.calls("sign"),
      (std::vector<std::string>{
          "sign|--mode|anyone|--input|" + (folder / "silenzio-non-firmato.shortcut").string() +
              "|--output|" + (folder / "Orlea · silenzio.shortcut").string(),
          "sign|--mode|anyone|--input|" + (folder / "fine-non-firmato.shortcut").string() +
              "|--output|" + (folder / "Orlea · fine del silenzio.shortcut").string()}));
}

// A second run with unchanged files signs nothing, so the count stays 2. One stale unsigned file
// and one deleted signed file then add one signing each, making 2 + 2 = 4, and the stale file is
// rewritten with the current list.
TEST(ShortcutFiles, AreSignedAgainOnlyWhenMissingOrChanged) {
  ShortcutsHome h;
  ASSERT_EQ(makeShortcutFiles(h.context).size(), 2u);
  ASSERT_EQ(makeShortcutFiles(h.context).size(), 2u);
  EXPECT_EQ(h.tool.calls("sign").size(), 2u);

  // A stale unsigned file and a deleted signed file each bring one signing back.
  platform::writeFileAtomically(unsignedShortcutFile(h.home.path(), true), "vecchio");
  fs::remove(signedShortcutFile(h.home.path(), false));
  ASSERT_EQ(makeShortcutFiles(h.context).size(), 2u);
  EXPECT_EQ(h.tool.calls("sign").size(), 4u);
  EXPECT_EQ(platform::readFile(unsignedShortcutFile(h.home.path(), true)), shortcutPlist(true));
}

TEST(ShortcutFiles, ASigningFailureLeavesTheShortcutOut) {
  ShortcutsHome h;
  ASSERT_EQ(makeShortcutFiles(h.context).size(), 2u);
  // While signing fails, the on shortcut is still returned because its files are current and it is
  // skipped. The off shortcut, whose unsigned file was made stale, has its signed file removed and
  // not re-created.
  h.tool.failSigning(true);
  platform::writeFileAtomically(unsignedShortcutFile(h.home.path(), false), "vecchio");
  EXPECT_EQ(makeShortcutFiles(h.context),
            std::vector<fs::path>{signedShortcutFile(h.home.path(), true)});
  EXPECT_FALSE(fs::exists(signedShortcutFile(h.home.path(), false)));
  EXPECT_EQ(offerShortcuts(h.context, 0), 1);

  // Without the tool nothing can be signed, and nothing is offered.
  ShortcutsHome bare;
  // A tool path that does not exist makes every sign run fail, so no file is returned or offered.
  bare.context.shortcutsTool = (bare.home.path() / "nessuno").string();
  EXPECT_TRUE(makeShortcutFiles(bare.context).empty());
  EXPECT_EQ(offerShortcuts(bare.context, 0), 0);
}

TEST(ShortcutFiles, OfferingCountsTheFilesHandedToShortcuts) {
  ShortcutsHome h;
  // A pause of 0 keeps the test from sleeping between the two files.
  EXPECT_EQ(offerShortcuts(h.context, 0), 2);
  EXPECT_EQ(h.tool.calls("sign").size(), 2u);
}

// The cases cover trimming, whole-line matching, empty output and a tool path that does not exist,
// which makes the list run fail.
TEST(ShortcutsInstalled, NeedsBothNamesAmongTheListedLines) {
  struct Case {
    const char* name;
    std::optional<std::string> list;  // nothing: the tool fails
    bool expected;
  } cases[] = {
      {"both", "Orlea · silenzio\nOrlea · fine del silenzio\n", true},
      {"both among others, with spaces and tabs",
       "Altro\n  Orlea · fine del silenzio\t\n\tOrlea · silenzio ", true},
      {"only one", "Orlea · silenzio\n", false},
      {"a longer name", "Orlea · silenzio\nOrlea · fine del silenzio (1)\n", false},
      {"nothing listed", "", false},
      {"the tool fails", std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ShortcutsHome h;
    if (c.list) {
      h.tool.setList(*c.list);
    } else {
      h.context.shortcutsTool = (h.home.path() / "nessuno").string();
    }
    EXPECT_EQ(shortcutsInstalled(h.context), c.expected);
  }
}

}  // namespace
}  // namespace zirta
