/*
 * Tests of the project scan: scanProject against tables of folder contents, the guards of
 * readSmall and envNames against pipes, devices, oversized, non-UTF-8 and cloud-mounted files, the
 * Documents listing of constellations, and the cache and hidden marks of constellationsJSON. Each
 * case builds its own files under a temporary home and compares the whole result, so one extra or
 * missing service fails it. The cache tests pass an explicit clock and move it by single seconds
 * around the six-hour window. The last test runs the built executable against the same home and
 * reads its printed star lines.
 */
#include "zirta/projects/constellations.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <sstream>

#include "testing/bindfs_mount.h"
#include "testing/loopback_server.h"
#include "testing/temp_home.h"
#include "zirta/platform/files.h"

namespace zirta {
namespace {

using nlohmann::json;
using Files = std::map<std::string, std::string>;
using Services = std::vector<std::string>;

// A fixed clock, so cache stamps are checked exactly: a cache written at it stores
// "t":1800000000.0.
constexpr double kNow = 1'800'000'000;

// A package.json whose dependencies and devDependencies are the given members.
std::string package(const std::string& dependencies, const std::string& dev = "{}") {
  // Both members are always present, so a case sets dependencies and devDependencies
  // independently; the default "{}" adds no names.
  return R"({"name": "x", "dependencies": )" + dependencies + R"(, "devDependencies": )" + dev +
         "}";
}

// Each name is taken relative to the folder, so nested names such as ".git/config" place the file
// inside that project.
void writeAll(const testing::TempHome& home, const std::string& folder, const Files& files) {
  for (const auto& [name, content] : files) home.write(folder + "/" + name, content);
}

TEST(ScanProject, RecognisesServicesFromFilesRemotesDependenciesAndVariableNames) {
  struct Case {
    const char* what;
    Files files;
    Services services;
  };
  // Expected lists are sorted ascending, as scanProject returns them. Rules traced here: a .env
  // value that names openai, twilio and resend still yields only stripe, from the name;
  // package.json counts at the top and one folder down, never two; node_modules, hidden and
  // .nosync folders are skipped; 500 kB is past kSmallFileLimit. In the wrong-shape case only d
  // counts: an array, non-object members, the invalid UTF-8 byte \xe9 and 100 000 nested brackets
  // each give nothing.
  const Case cases[] = {
      {"a lone Dockerfile", {{"Dockerfile", "FROM debian"}}, {"docker"}},
      {"Dockerfile and vercel.json",
       {{"Dockerfile", ""}, {"vercel.json", "{}"}},
       {"docker", "vercel"}},
      {"every hosting file",
       {{".netlify/state.json", "{}"},
        {"wrangler.jsonc", ""},
        {"fly.toml", ""},
        {"render.yaml", ""},
        {"firebase.json", ""},
        {"supabase/config.toml", ""},
        {"docker-compose.yml", ""}},
       {"cloudflare", "docker", "firebase", "fly", "netlify", "render", "supabase"}},
      {"a scoped supabase dependency",
       {{"package.json", package(R"({"@supabase/supabase-js": "^2"})")}},
       {"supabase"}},
      {"a scoped vercel development dependency",
       {{"package.json", package("{}", R"({"@vercel/analytics": "1"})")}},
       {"vercel"}},
      {"netlify-cli, and upper-case names matched lower-cased",
       {{"package.json", package(R"({"netlify-cli": "1", "@Sentry/Node": "7", "MONGOOSE": "8"})")}},
       {"mongodb", "netlify", "sentry"}},
      {"the vercel rule takes exact names only",
       {{"package.json", package(R"({"@Vercel/og": "1", "Vercel": "1"})")}},
       {}},
      {"a secret's name, never its value",
       {{".env", "STRIPE_SECRET_KEY=sk_live_openai_twilio_resend\n"}},
       {"stripe"}},
      {"the four environment files",
       {{".env.local", "OPENAI_API_KEY=1"},
        {".env.example", "export GROQ_KEY = 2\n"},
        {".env.production", "\tMIXPANEL_TOKEN\t=3\r\n"}},
       {"groq", "mixpanel", "openai"}},
      {"git remotes",
       {{".git/config",
         "[remote \"origin\"]\n\turl = git@github.com:a/b.git\n"
         "[remote \"backup\"]\n\turl = https://bitbucket.org/a/b.git\n"},
        {"Dockerfile", ""}},
       {"bitbucket", "docker", "github"}},
      {"gitlab", {{".git/config", "url = https://gitlab.com/a/b"}}, {"gitlab"}},
      {"a subfolder's package.json, never one two levels down",
       {{"web/package.json", package(R"({"posthog-js": "1"})")},
        {"apps/web/package.json", package(R"({"stripe": "1"})")}},
       {"posthog"}},
      {"no package.json of node_modules, hidden or .nosync folders",
       {{"node_modules/package.json", package(R"({"stripe": "1"})")},
        {"old_node_modules/package.json", package(R"({"twilio": "1"})")},
        {".next/package.json", package(R"({"openai": "1"})")},
        {"archive.nosync/package.json", package(R"({"resend": "1"})")},
        {"web/node_modules/clerk/package.json", package(R"({"@clerk/x": "1"})")}},
       {}},
      {"a package.json of 500 kB",
       {{"package.json", R"({"dependencies": {"stripe": "1"}, "description": ")" +
                             std::string(500'000, 'x') + "\"}"}},
       {}},
      {"package.json files of the wrong shape give nothing, others still count",
       {{"package.json", R"(["stripe"])"},
        {"a/package.json", R"({"dependencies": ["openai"], "devDependencies": "groq"})"},
        {"b/package.json", "{\"dependencies\": {\"twilio\": \"\xe9\"}}"},
        {"c/package.json", R"({"dependencies": {"resend": "1"}, "x": )" +
                               std::string(100'000, '[') + std::string(100'000, ']') + "}"},
        {"d/package.json", R"({"dependencies": {"mapbox-gl": "3"}})"}},
       {"mapbox"}},
      {"a binary .git/config", {{".git/config", std::string("\x00\xff github.com \xfe", 15)}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh home per case, so no file of one case reaches the next.
    testing::TempHome home;
    writeAll(home, "p", c.files);
    EXPECT_EQ(scanProject(home.path() / "p"), c.services);
  }
}

// Every special file here would block or never end under a plain read: a FIFO with no writer,
// /dev/zero behind a symlink, and a symlink to a FIFO one folder down. Only the link to the
// regular real.env is followed, giving sentry; docker comes from the Dockerfile.
TEST(ScanProject, ReadsOnlyRegularFilesAndNeverBlocksOnAPipe) {
  testing::TempHome home;
  const auto p = home.path() / "p";
  home.write("p/Dockerfile", "");
  home.write("real.env", "SENTRY_DSN=https://x\n");
  std::filesystem::create_symlink(home.path() / "real.env", p / ".env.local");
  // Nobody writes to the pipe: a blocking read would hang the scan for ever.
  ASSERT_EQ(mkfifo((p / ".env").c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/zero", p / ".env.production");
  std::filesystem::create_symlink("/dev/zero", p / "package.json");
  ASSERT_EQ(mkfifo((home.path() / "pipe.json").c_str(), 0600), 0);
  home.write("p/web/.keep", "");
  // The web folder exists only to hold this link, so the one-level-down package.json read meets a
  // pipe too.
  std::filesystem::create_symlink(home.path() / "pipe.json", p / "web/package.json");

  EXPECT_EQ(scanProject(p), (Services{"docker", "sentry"}));
  EXPECT_EQ(readSmall(p / ".env"), std::nullopt);
  EXPECT_EQ(readSmall(p / "package.json"), std::nullopt);
  // A directory is not a regular file, so it gives nothing as well.
  EXPECT_EQ(readSmall(p), std::nullopt);
  EXPECT_EQ(readSmall(p / ".env.local"), "SENTRY_DSN=https://x\n");
}

// The limit is exclusive: 399 999 bytes are read, 400 000 are not. A lone Latin-1 \xe8 and a
// two-byte lead \xc3 with no continuation are both invalid UTF-8.
TEST(ReadSmall, TakesValidUTF8UnderTheLimit) {
  testing::TempHome home;
  struct Case {
    const char* what;
    std::string content;
    bool read;
  };
  const Case cases[] = {
      {"empty", "", true},
      {"one byte under the limit", std::string(kSmallFileLimit - 1, 'a'), true},
      {"at the limit", std::string(kSmallFileLimit, 'a'), false},
      {"accented UTF-8", "caffè", true},
      {"Latin-1", "caff\xe8", false},
      {"a cut sequence", "caff\xc3", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    home.write("f", c.content);
    auto text = readSmall(home.path() / "f");
    EXPECT_EQ(text.has_value(), c.read);
    // The content is compared only when a read was expected, so an unexpected success fails once
    // above rather than twice.
    if (text && c.read) {
      EXPECT_EQ(*text, c.content);
    }
  }
  EXPECT_EQ(readSmall(home.path() / "missing"), std::nullopt);
}

TEST(EnvNames, TakesTheTrimmedLowerCasedNameOfEveryLineWithAnEqualsSign) {
  // 1 << 20 is 1 048 576 bytes, far past any fixed line buffer.
  const std::string megabyte(1 << 20, 'v');
  const std::string longName(5000, 'n');
  struct Case {
    const char* what;
    std::string text;
    Services names;
  };
  // Traced rules: "=value" gives an empty name and "# C=1" gives "# c", so comments are not
  // skipped; NUL bytes stay in the name; a megabyte value still yields "big" and the next line, so
  // an overlong value is drained, while a 5000-byte name yields nothing.
  const Case cases[] = {
      {"plain lines", "A=1\nB_KEY=2", {"a", "b_key"}},
      {"blanks and CR LF", " \tFoo Bar \t= x\r\nBAZ=\r\n", {"foo bar", "baz"}},
      {"lines without =, empty names, comments", "no equals\n\n=value\n# C=1\n", {"", "# c"}},
      {"the first = ends the name", "K=a=b\n", {"k"}},
      {"NUL bytes", std::string("X=\0secret\nY\0Z=1\n", 16), {"x", std::string("y\0z", 3)}},
      {"a line of a megabyte keeps its name", "BIG=" + megabyte + "\nNEXT=1\n", {"big", "next"}},
      {"a megabyte without = is skipped", megabyte + "\nNEXT=1", {"next"}},
      {"a name longer than the buffer gives nothing", longName + "=1\nNEXT=1", {"next"}},
      {"non-ASCII names are lower-cased", "ÀRIA=1", {"ària"}},
  };
  testing::TempHome home;
  // Each case runs through envNamesOfText and through a real file with envNames, so both paths of
  // the shared reader must agree.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(envNamesOfText(c.text), c.names);
    home.write(".env", c.text);
    EXPECT_EQ(envNames(home.path() / ".env"), c.names);
  }
  EXPECT_EQ(envNames(home.path() / "missing"), Services{});
}

TEST(Constellations, ListsDocumentsFoldersWithTwoServicesInByteOrder) {
  testing::TempHome home;
  // The Documents folder comes from XDG_DOCUMENTS_DIR, so Documenti is scanned and
  // Documents/ignored never is.
  home.write(".config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Documenti\"\n");
  const std::string docs = (home.path() / "Documenti").string();
  writeAll(home, "Documenti/beta", {{"Dockerfile", ""}, {"vercel.json", ""}});
  writeAll(home, "Documenti/Zeta", {{".env", "SUPABASE_URL=1\nSTRIPE_KEY=2\n"}});
  writeAll(home, "Documenti/gamma",
           {{".git/config", "url = git@github.com:a/g"}, {"fly.toml", ""}});
  writeAll(home, "Documenti/solo", {{"Dockerfile", ""}});
  writeAll(home, "Documenti/.nascosto", {{"Dockerfile", ""}, {"vercel.json", ""}});
  writeAll(home, "Documenti/lavoro-linked",
           {{".git", "gitdir: ../beta/.git/worktrees/x"}, {"Dockerfile", ""}, {"fly.toml", ""}});
  home.write("Documenti/note.txt", "Dockerfile vercel.json");
  writeAll(home, "Documents/ignored", {{"Dockerfile", ""}, {"vercel.json", ""}});
  std::filesystem::create_directory_symlink(docs + "/beta", docs + "/link-beta");

  // Byte order puts "Zeta" first, since 'Z' is 0x5A and 'b' is 0x62. Left out: solo with one
  // service, the hidden .nascosto, lavoro-linked whose .git is a file, and the plain file
  // note.txt. The symlinked link-beta is listed under its own path.
  EXPECT_EQ(constellations(home.path()),
            (std::vector<Constellation>{
                {"Zeta", docs + "/Zeta", {"stripe", "supabase"}},
                {"beta", docs + "/beta", {"docker", "vercel"}},
                {"gamma", docs + "/gamma", {"fly", "github"}},
                {"link-beta", docs + "/link-beta", {"docker", "vercel"}},
            }));

  testing::TempHome empty;
  // A home with no Documents folder gives an empty list, not an error.
  EXPECT_TRUE(constellations(empty.path()).empty());
}

TEST(Constellations, LeavesOutProjectsOnACloudFileSystemUnread) {
  testing::TempHome home;
  writeAll(home, "Documents/locale", {{"Dockerfile", ""}, {"render.yaml", ""}});
  writeAll(home, "nuvola/remoto", {{"Dockerfile", ""}, {"vercel.json", ""}});
  writeAll(home, "nuvola/pacchetto", {{"package.json", package(R"({"stripe": "1"})")}});
  home.write("nuvola/.env", "OPENAI_KEY=1\n");
  writeAll(home, "Documents/misto", {{"Dockerfile", ""}, {"fly.toml", ""}});
  // Documents/nube mounts nuvola through bindfs; nothing under it may be read, and neither may the
  // web folder mounted inside misto, so misto keeps docker and fly but not stripe.
  testing::BindfsMount cloud(home.path() / "nuvola", home.path() / "Documents/nube");
  // Without a working bindfs the whole test is skipped, with the mount's reason.
  if (!cloud.mounted()) GTEST_SKIP() << cloud.reason();
  // A subfolder of a local project that lies on the cloud is not read either.
  testing::BindfsMount web(home.path() / "nuvola/pacchetto", home.path() / "Documents/misto/web");
  ASSERT_TRUE(web.mounted()) << web.reason();

  const std::string docs = (home.path() / "Documents").string();
  EXPECT_EQ(constellations(home.path()), (std::vector<Constellation>{
                                             {"locale", docs + "/locale", {"docker", "render"}},
                                             {"misto", docs + "/misto", {"docker", "fly"}},
                                         }));
  EXPECT_EQ(readSmall(home.path() / "Documents/nube/remoto/vercel.json"), std::nullopt);
  EXPECT_EQ(envNames(home.path() / "Documents/nube/.env"), Services{});
  // The same .env gives nothing through the mount but openai_key at its local path, so the refusal
  // depends on where the file is reached, not on its content.
  EXPECT_EQ(envNames(home.path() / "nuvola/.env"), Services{"openai_key"});
}

class ConstellationsJSON : public ::testing::Test {
 protected:
  void SetUp() override {
    writeAll(home, "Documents/alfa", {{"Dockerfile", ""}, {"vercel.json", ""}});
    // beta's services come from package.json; its .env also names resend, and kSecret appears only
    // in values, so any leak of a value shows up as that text.
    writeAll(home, "Documents/beta",
             {{"package.json", package(R"({"@sentry/nextjs": "8", "resend": "3"})")},
              {".env", "RESEND_API_KEY=re_" + kSecret + "\nNOTE=" + kSecret + "\n"}});
  }
  std::filesystem::path cacheFile() const {
    return home.path() / ".cache/orlea-zirta/costellazioni.json";
  }
  std::string cache() const { return platform::readFile(cacheFile()).value_or(""); }
  // A third constellation that only a new scan sees.
  void addGamma() const {
    writeAll(home, "Documents/gamma", {{"fly.toml", ""}, {"Dockerfile", ""}});
  }
  std::vector<std::string> names(const json& list) const {
    std::vector<std::string> out;
    for (const json& c : list) out.push_back(c.value("nome", ""));
    return out;
  }

  inline static const std::string kSecret = "Sup3rSegreto-valore-7f3a";
  testing::TempHome home;
  const std::string docs = (home.path() / "Documents").string();
};

TEST_F(ConstellationsJSON, WritesTheCacheCompactlyWithoutHiddenMarks) {
  json list = constellationsJSON(home.path(), false, kNow);
  EXPECT_EQ(list, json::parse(R"([
    {"nome": "alfa", "percorso": ")" +
                              docs + R"(/alfa", "servizi": ["docker", "vercel"],
     "nascosta": false},
    {"nome": "beta", "percorso": ")" +
                              docs + R"(/beta", "servizi": ["resend", "sentry"],
     "nascosta": false}])"));
  // Keys come out sorted and without spaces, "c" before "t"; the stamp is written as a double,
  // hence the trailing ".0".
  EXPECT_EQ(cache(), R"({"c":[{"nome":"alfa","percorso":")" + docs +
                         R"(/alfa","servizi":["docker","vercel"]},{"nome":"beta","percorso":")" +
                         docs + R"(/beta","servizi":["resend","sentry"]}],"t":1800000000.0})");
  // No value of an environment file reaches the file or the answer.
  EXPECT_EQ(cache().find(kSecret), std::string::npos);
  EXPECT_EQ(list.dump().find(kSecret), std::string::npos);
}

TEST_F(ConstellationsJSON, ServesTheCacheForSixHoursUnlessForced) {
  constellationsJSON(home.path(), false, kNow);
  addGamma();
  struct Step {
    const char* what;
    double now;
    bool force;
    std::vector<std::string> names;
  };
  // 21599 seconds is under six hours, so the unforced call still serves the cache without gamma;
  // the forced call rescans, sees gamma and rewrites the stamp to kNow + 21599.
  const Step steps[] = {
      {"a second before six hours", kNow + 21599, false, {"alfa", "beta"}},
      {"forced", kNow + 21599, true, {"alfa", "beta", "gamma"}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    EXPECT_EQ(names(constellationsJSON(home.path(), s.force, s.now)), s.names);
  }
  EXPECT_EQ(json::parse(cache())["t"], kNow + 21599);

  std::filesystem::remove_all(home.path() / "Documents/gamma");
  // Exactly 21600 seconds after the new stamp is not less than six hours, so the cache is stale
  // and the rescan no longer finds the removed gamma.
  EXPECT_EQ(names(constellationsJSON(home.path(), false, kNow + 21599 + 21600)),
            (std::vector<std::string>{"alfa", "beta"}));
  // A scan stamped in the future (a clock that was ahead) is stale, not fresh.
  addGamma();
  // kNow lies before the stored stamp of kNow + 43199, so the cache counts as stale and gamma,
  // added again, is found.
  EXPECT_EQ(names(constellationsJSON(home.path(), false, kNow)),
            (std::vector<std::string>{"alfa", "beta", "gamma"}));
}

TEST_F(ConstellationsJSON, ScansAfreshOverAMalformedCache) {
  const std::string entry = R"({"nome":"vecchia","servizi":["stripe"]})";
  const std::string fresh = std::to_string(kNow - 10);
  // In order: empty, not JSON, a top-level array, "t" as a string, "c" as an object, "c" holding a
  // non-object, no "t", and 600 nested brackets; each must fall back to a scan.
  const std::string malformed[] = {
      "",
      "not json",
      "[" + entry + "]",
      R"({"t":")" + fresh + R"(","c":[)" + entry + "]}",
      R"({"t":)" + fresh + R"(,"c":)" + entry + "}",
      R"({"t":)" + fresh + R"(,"c":[)" + entry + R"(,"x"]})",
      R"({"c":[)" + entry + "]}",
      R"({"t":)" + fresh + R"(,"c":[)" + std::string(600, '[') + std::string(600, ']') + "]}",
  };
  for (const std::string& text : malformed) {
    SCOPED_TRACE(text.substr(0, 80));
    home.write(".cache/orlea-zirta/costellazioni.json", text);
    EXPECT_EQ(names(constellationsJSON(home.path(), false, kNow)),
              (std::vector<std::string>{"alfa", "beta"}));
  }
  // The well-formed form of the same cache is served as it stands, foreign entries included.
  home.write(".cache/orlea-zirta/costellazioni.json",
             R"({"t":)" + fresh + R"(,"c":[)" + entry + R"(,{"nome":7}]})");
  // A served cache gets "nascosta": false added to every entry, even one with no path and a
  // numeric name.
  EXPECT_EQ(constellationsJSON(home.path(), false, kNow),
            json::parse(R"([{"nome":"vecchia","servizi":["stripe"],"nascosta":false},
                            {"nome":7,"nascosta":false}])"));
}

TEST_F(ConstellationsJSON, MarksHiddenConstellationsAndLeavesTheirServicesOutOfTheStars) {
  // The non-string 3 is ignored and "altro" matches no folder, so only beta is hidden.
  home.write(".config/orlea-zirta/preferences.json",
             R"({"costellazioniNascoste": ["beta", 3, "altro"]})");
  json list = constellationsJSON(home.path(), true, kNow);
  ASSERT_EQ(names(list), (std::vector<std::string>{"alfa", "beta"}));
  EXPECT_FALSE(list[0]["nascosta"].get<bool>());
  EXPECT_TRUE(list[1]["nascosta"].get<bool>());
  EXPECT_EQ(cache().find("nascosta"), std::string::npos);
  // Hiding beta drops its resend and sentry from the stars; alfa's docker and vercel remain.
  EXPECT_EQ(projectServices(home.path(), kNow), (std::set<std::string>{"docker", "vercel"}));
}

// The executable's star report draws on the same list: a visible project's services become
// stars, a hidden one's do not. Every feed points at a closed port, so nothing leaves the machine.
TEST_F(ConstellationsJSON, TheStarReportShowsTheServicesOfVisibleProjectsOnly) {
  json refused = json::object();
  for (const char* id : {"claude", "vercel", "sentry", "resend", "docker"}) {
    refused[id] = testing::refusingBase();
  }
  home.write(".config/orlea-zirta/preferences.json",
             json{{"costellazioniNascoste", {"beta"}}, {"stelleFonti", refused}}.dump());
  // PATH is narrowed to the system folders for the child process.
  auto run = testing::runProgram(testing::zirtaExe(), {"--stelle"}, home.path(),
                                 {{"PATH", "/usr/bin:/bin"}});
  EXPECT_EQ(run.status, 0);
  std::vector<std::string> shown;
  std::istringstream lines(run.out);
  // Lines starting with a space are skipped; the text before the first colon is taken as a star's
  // name, so Vercel from the visible alfa must appear while Sentry and Resend from the hidden beta
  // must not.
  for (std::string line; std::getline(lines, line);) {
    if (!line.starts_with(" ")) shown.push_back(line.substr(0, line.find(':')));
  }
  EXPECT_NE(std::find(shown.begin(), shown.end(), "Vercel"), shown.end()) << run.out;
  for (const char* hidden : {"Sentry", "Resend"}) {
    EXPECT_EQ(std::find(shown.begin(), shown.end(), hidden), shown.end()) << run.out;
  }
}

}  // namespace
}  // namespace zirta
