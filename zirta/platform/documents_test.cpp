/*
 * Checks documentsFolderFrom against a table of user-dirs.dirs texts for a fixed home. Then checks
 * documentsFolder on a temporary home whose file is written, made to name the home, and replaced
 * by a named pipe.
 */
#include "zirta/platform/documents.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "testing/temp_home.h"

namespace zirta::platform {
namespace {

TEST(DocumentsFolder, ReadsTheFolderUserDirsNamesAndRefusesMalformedLines) {
  // The home is only parsed, never touched on disk, so it need not exist.
  const std::filesystem::path home = "/home/anna";
  struct Case {
    std::string text;
    std::optional<std::string> folder;
  };
  // The explicit length 29 keeps the NUL inside the literal, which the const char* constructor
  // would cut short. The sixth case shows an unterminated last line leaving the earlier "a" in
  // force. The "\r\n" case shows that text after the quote is ignored.
  const Case cases[] = {
      {"XDG_DESKTOP_DIR=\"$HOME/Scrivania\"\nXDG_DOCUMENTS_DIR=\"$HOME/Documenti\"\n",
       "/home/anna/Documenti"},
      {"XDG_DOCUMENTS_DIR=\"/srv/carte\"", "/srv/carte"},
      {"  XDG_DOCUMENTS_DIR = \"$HOME/Documenti\"\r\n", "/home/anna/Documenti"},
      {"XDG_DOCUMENTS_DIR=\"$HOME/I miei \\\"file\\\"\"", "/home/anna/I miei \"file\""},
      {"XDG_DOCUMENTS_DIR=\"$HOME/a\"\nXDG_DOCUMENTS_DIR=\"$HOME/b\"", "/home/anna/b"},
      {"XDG_DOCUMENTS_DIR=\"$HOME/a\"\nXDG_DOCUMENTS_DIR=\"$HOME/b", "/home/anna/a"},
      // The home itself is no Documents folder.
      {"XDG_DOCUMENTS_DIR=\"$HOME\"", std::nullopt},
      {"XDG_DOCUMENTS_DIR=\"$HOME/\"", std::nullopt},
      {"XDG_DOCUMENTS_DIR=\"$HOME/./\"", std::nullopt},
      {"XDG_DOCUMENTS_DIR=\"/home/anna\"", std::nullopt},
      // Forms the file never takes.
      {"# XDG_DOCUMENTS_DIR=\"$HOME/Documenti\"", std::nullopt},
      {"XDG_DOCUMENTS_DIR=$HOME/Documenti", std::nullopt},
      {"XDG_DOCUMENTS_DIR=\"Documenti\"", std::nullopt},
      {"XDG_DOCUMENTS_DIR=\"$HOMEX/Documenti\"", std::nullopt},
      {"XDG_DOCUMENTS_DIR=\"$HOME/Documenti", std::nullopt},
      {"XDG_DOCUMENTS_DIR=\"$HOME/Docu\\", std::nullopt},
      {std::string("XDG_DOCUMENTS_DIR=\"$HOME/a\0b\"", 29), std::nullopt},
      {"XDG_DOCUMENTS_DIRS=\"$HOME/Documenti\"", std::nullopt},
      {"", std::nullopt},
      {"\xff\xfe\x00garbage", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto folder = documentsFolderFrom(c.text, home);
    // ASSERT ends the test on a mismatch before either optional is dereferenced.
    ASSERT_EQ(folder.has_value(), c.folder.has_value());
    if (folder) {
      EXPECT_EQ(folder->string(), *c.folder);
    }
  }
}

TEST(DocumentsFolder, FallsBackToDocumentsUnlessTheHomeNamesAnother) {
  testing::TempHome home;
  // No user-dirs.dirs exists yet, so the fallback applies.
  EXPECT_EQ(documentsFolder(home.path()), home.path() / "Documents");

  home.write(".config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Documenti\"\n");
  EXPECT_EQ(documentsFolder(home.path()), home.path() / "Documenti");

  home.write(".config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME\"\n");
  EXPECT_EQ(documentsFolder(home.path()), home.path() / "Documents");

  // A named pipe in its place is not read (nobody writes to it: reading would wait for ever).
  std::filesystem::remove(home.path() / ".config/user-dirs.dirs");
  ASSERT_EQ(mkfifo((home.path() / ".config/user-dirs.dirs").c_str(), 0600), 0);
  // Returns at once because the file is opened non-blocking and refused for not being a regular
  // file.
  EXPECT_EQ(documentsFolder(home.path()), home.path() / "Documents");
}

}  // namespace
}  // namespace zirta::platform
