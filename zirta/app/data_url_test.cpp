#include "zirta/app/data_url.h"

#include <gtest/gtest.h>

namespace zirta {
namespace {

TEST(DataURL, DecodesOnlyWholeBase64DataURLs) {
  struct Case {
    const char* text;
    std::optional<std::string> bytes;
  } cases[] = {
      {"data:image/png;base64,iVBORw0=", std::string("\x89PNG\r", 5)},
      {"DATA:image/png;BASE64,T3JsZWE=", "Orlea"},
      {"data:;base64,T3JsZWE=", "Orlea"},
      // libsodium would stop at the bad character and keep what came before.
      {"data:image/png;base64,T3Js*ZWE=", std::nullopt},
      {"data:image/png;base64,T3JsZWE= ", std::nullopt},
      // libsodium alone takes these two bytes for letters.
      {"data:image/png;base64,iV\377\377Rw0=", std::nullopt},
      {"data:image/png;base64,T3JsZWE", std::nullopt},
      {"data:image/png;base64,T3JsZWE=,T3Js", std::nullopt},
      {"data:image/png;base64,", std::nullopt},
      {"data:image/png,T3JsZWE=", std::nullopt},
      {"image/png;base64,T3JsZWE=", std::nullopt},
      {"T3JsZWE=", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(dataURLBytes(c.text), c.bytes);
  }
}

}  // namespace
}  // namespace zirta
