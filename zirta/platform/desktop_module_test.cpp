#include "zirta/platform/desktop_module.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "testing/temp_home.h"
#include "zirta/platform/process.h"

namespace zirta::platform {
namespace {

TEST(DesktopModule, IsFoundBesideTheExecutableAndLoadedOnce) {
  const DesktopTable* table = desktopModule();
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->version, kDesktopTableVersion);
  EXPECT_EQ(desktopModule(), table);
  // The module answers through the table as the public functions document.
  EXPECT_TRUE(table->isLoopbackAddress("http://127.0.0.1:11434/v1"));
  EXPECT_FALSE(table->isLoopbackAddress("http://example.com/v1"));
}

TEST(DesktopModule, AnythingElseThanTheModuleIsRefusedWithTheReason) {
  testing::TempHome folder;
  std::string problem;
  EXPECT_EQ(loadDesktopModule(folder.path() / kDesktopModuleFile, &problem), nullptr);
  EXPECT_NE(problem.find(kDesktopModuleFile), std::string::npos) << problem;

  // A real shared library, already loaded, without the table.
  Dl_info sqlite{};
  ASSERT_NE(dladdr(reinterpret_cast<void*>(&sqlite3_libversion), &sqlite), 0);
  problem.clear();
  EXPECT_EQ(loadDesktopModule(sqlite.dli_fname, &problem), nullptr);
  EXPECT_NE(problem.find("nessuna tabella"), std::string::npos) << problem;
}

TEST(DesktopModule, IsNeverLoadedFromAnywhereButTheExecutablesFolder) {
  // A copy of the executable alone in a folder: the build's module is not taken instead.
  testing::TempHome folder;
  const std::filesystem::path lone = folder.path() / "zirta";
  std::filesystem::copy_file(testing::zirtaExe(), lone);
  std::filesystem::permissions(lone, std::filesystem::perms::owner_all);
  ProcessOptions options;
  // Any bus address makes the source report ask the bus, which needs the module.
  options.environment = {{"HOME", folder.path().string()},
                         {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent"}};
  ProcessResult run = runProcess(lone.string(), {"--fonti"}, 60, options);
  ASSERT_TRUE(run.started);
  EXPECT_NE(run.err.find("modulo libzirta-desktop.so non caricato (" + folder.path().string() +
                         "/libzirta-desktop.so"),
            std::string::npos)
      << run.err;
}

TEST(DesktopModule, TheExecutableLinksNeitherGioNorCurl) {
  ProcessResult ldd = runProcess("/usr/bin/ldd", {testing::zirtaExe()}, 30);
  if (!ldd.started) GTEST_SKIP() << "ldd is not available";
  ASSERT_EQ(ldd.status, 0) << ldd.err;
  for (const char* library : {"libcurl", "libgio", "libgobject", "libglib"}) {
    SCOPED_TRACE(library);
    EXPECT_EQ(ldd.out.find(library), std::string::npos) << ldd.out;
  }
}

}  // namespace
}  // namespace zirta::platform
