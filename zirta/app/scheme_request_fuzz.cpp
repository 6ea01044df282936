// Sends requests made from the input to the scene's server on a throw-away home: a static path
// (which must answer one of the scene's own files or not found), and the settings route with a
// query and a form body (which must answer a JSON object, as must any other API path).
#include <fuzzer/FuzzedDataProvider.h>
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "zirta/app/scheme_router.h"
#include "zirta/platform/files.h"

namespace {

namespace fs = std::filesystem;

struct Home {
  fs::path path;
  std::set<std::string> files;  // the contents of the Web folder's files
};

const Home& home() {
  static const Home made = [] {
    Home h;
    char folder[] = "/tmp/zirta-scheme-fuzz-XXXXXX";
    h.path = mkdtemp(folder);
    for (const char* name : {"Web/index.html", "Web/app.js", "Web/img/onda.png"}) {
      zirta::platform::writeFileAtomically(h.path / name, std::string("file ") + name);
      h.files.insert(std::string("file ") + name);
    }
    zirta::platform::writeFileAtomically(h.path / "segreto.txt", "segreto");
    fs::create_symlink(h.path / "segreto.txt", h.path / "Web/fuori.html");
    return h;
  }();
  return made;
}

bool isObject(const zirta::WebAnswer& answer) {
  return nlohmann::json::parse(answer.body, nullptr, false).is_object();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  zirta::SceneContext context = zirta::SceneContext::forHome(home().path);
  context.webFolder = home().path / "Web";
  context.pageKey = "k";

  zirta::WebRequest file;
  file.path = input.ConsumeRandomLengthString(128);
  if (!file.path.starts_with("/api/")) {
    zirta::WebAnswer answer = zirta::answerScheme(file, context);
    if (answer.status == 200 && !home().files.contains(answer.body)) __builtin_trap();
    if (answer.status != 200 && answer.status != 404) __builtin_trap();
  }

  zirta::WebRequest settings;
  settings.method = "POST";
  settings.path = input.ConsumeBool() ? "/api/settings" : "/api/" + file.path;
  settings.headers = {{zirta::kPageKeyHeader, "k"}};
  settings.query = input.ConsumeRandomLengthString(128);
  settings.body = input.ConsumeRemainingBytesAsString();
  if (settings.path == "/api/settings" || settings.path.find('/', 5) != std::string::npos) {
    if (!isObject(zirta::answerScheme(settings, context))) __builtin_trap();
  }
  return 0;
}
