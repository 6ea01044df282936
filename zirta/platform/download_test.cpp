/*
 * Runs download against a loopback server whose handler maps request targets to bodies, statuses
 * and redirects, and compares each result with a table. It then checks the headers that every
 * recorded request carried and how many times the redirect loop was followed.
 */
#include "zirta/platform/download.h"

#include <gtest/gtest.h>

#include "testing/loopback_server.h"

namespace zirta::platform {
namespace {

using testing::Reply;

// A 302 reply whose only header is Location: `to`.
Reply redirect(const std::string& to) { return {302, "", 0, {{"Location", to}}}; }

TEST(Download, GivesOnlyAWholeBodyAnsweredWith200WithinItsSize) {
  testing::LoopbackServer server([](const testing::Request& request) -> Reply {
    if (request.target == "/ok") return {200, "immagine"};
    if (request.target == "/missing") return {404, "immagine"};
    if (request.target == "/cut") return {200, std::string(5000, 'x'), 0, {}, 100};
    if (request.target == "/big") return {200, std::string(2000, 'x')};
    if (request.target == "/hop") return redirect("/hop2");
    if (request.target == "/hop2") return redirect("/ok");
    if (request.target == "/loop") return redirect("/loop");
    if (request.target == "/away") return redirect("http://10.11.12.13/ok");
    if (request.target == "/file") return redirect("file:///etc/passwd");
    return {404, ""};
  });
  const std::string root = server.root();
  // The two /big rows show that the cap is inclusive: a 2000-byte body fails at 1999 and passes at
  // 2000. /cut fails although 10000 bytes are allowed, and /hop follows two redirects to /ok.
  struct Case {
    std::string url;
    size_t maxBytes;
    std::optional<std::string> body;
  } cases[] = {
      {root + "/ok", 1000, "immagine"},
      {root + "/missing", 1000, std::nullopt},
      {root + "/cut", 10000, std::nullopt},
      {root + "/big", 1999, std::nullopt},
      {root + "/big", 2000, std::string(2000, 'x')},
      {root + "/hop", 1000, "immagine"},
      {root + "/loop", 1000, std::nullopt},
      // Plain http is spoken with loopback hosts only, and only https otherwise.
      {root + "/away", 1000, std::nullopt},
      {"http://10.11.12.13/ok", 1000, std::nullopt},
      {root + "/file", 1000, std::nullopt},
      {"file:///etc/passwd", 1000, std::nullopt},
      {"ftp://127.0.0.1/ok", 1000, std::nullopt},
      {"", 1000, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url + " max " + std::to_string(c.maxBytes));
    // The fields, in order: url, a 5-second timeout, the size cap and the user agent.
    EXPECT_EQ(download({c.url, 5, c.maxBytes, "Orlea/1.0"}), c.body);
  }
  // A redirect loop ends after five redirects.
  size_t loops = 0;
  // Requests made by following redirects are recorded too, so they must carry both headers as
  // well.
  for (const testing::Request& request : server.requests()) {
    EXPECT_EQ(request.headers.at("user-agent"), "Orlea/1.0");
    EXPECT_EQ(request.headers.at("cache-control"), "no-cache");
    loops += request.target == "/loop";
  }
  // Six requests: the first one plus the five redirects download follows before failing.
  EXPECT_EQ(loops, 6u);
}

TEST(Download, SendsNothingWithAUserAgentThatWouldAddHeaders) {
  testing::LoopbackServer server([](const testing::Request&) { return Reply{200, "x"}; });
  for (const std::string& agent : {std::string("Orlea/1.0\r\nX-Altro: 1"),
                                   std::string("Orlea\0/1", 8), std::string("Orlea/1.0\n")}) {
    EXPECT_EQ(download({server.root() + "/", 5, 100, agent}), std::nullopt);
  }
  // Each agent is refused before the desktop module is reached, so the server saw no request at
  // all.
  EXPECT_TRUE(server.requests().empty());
}

}  // namespace
}  // namespace zirta::platform
