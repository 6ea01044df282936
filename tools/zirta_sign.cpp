// zirta-sign: the build's signing tool. Keys live outside the repository, in files readable by
// their owner only.
//   zirta-sign keygen FILE            makes a key pair in FILE (never over an existing file) and
//                                     prints its public key in Base64 and its team
//   zirta-sign bundle APP --key FILE  signs the application bundle APP
//   zirta-sign team APP               prints the signing team of APP; status 1 when it has none
//   zirta-sign release IMAGE --key FILE --version V --url URL [--notes TEXT]
//                                     prints the manifest of the release image IMAGE, signed
//                                     with the release key FILE (never the team's key); the key's
//                                     public half goes to standard error
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "zirta/platform/files.h"
#include "zirta/update/code_signature.h"
#include "zirta/update/release_manifest.h"

namespace {

int usage() {
  std::cerr << "uso: zirta-sign keygen FILE\n"
               "     zirta-sign bundle APP --key FILE\n"
               "     zirta-sign team APP\n"
               "     zirta-sign release IMAGE --key FILE --version V --url URL [--notes TEXT]\n";
  return 2;
}

// The value after `option` in args[from...], or empty.
std::string optionValue(const std::vector<std::string>& args, size_t from,
                        const std::string& option) {
  for (size_t i = from; i + 1 < args.size(); ++i) {
    if (args[i] == option) return args[i + 1];
  }
  return {};
}

int keygen(const std::string& file) {
  auto key = zirta::newSigningKey();
  if (!key || !zirta::writeSigningKey(file, *key)) {
    std::cerr << "zirta-sign: " << file << ": chiave non scritta (esiste già?)\n";
    return 1;
  }
  const auto publicKey = key->publicKey();
  std::cout << "chiave pubblica: " << zirta::publicKeyText(publicKey) << "\n"
            << "team: " << zirta::teamOf(publicKey) << "\n";
  return 0;
}

std::optional<zirta::SigningKey> keyFrom(const std::string& file) {
  auto key = file.empty() ? std::nullopt : zirta::readSigningKey(file);
  if (!key) std::cerr << "zirta-sign: chiave non leggibile: " << file << "\n";
  return key;
}

int signBundle(const std::string& app, const std::string& keyFile) {
  auto key = keyFrom(keyFile);
  if (!key) return 1;
  std::string problem;
  if (!zirta::signBundle(app, *key, &problem)) {
    std::cerr << "zirta-sign: " << problem << "\n";
    return 1;
  }
  std::cout << app << ": firmata, team " << zirta::teamOf(key->publicKey()) << "\n";
  return 0;
}

int team(const std::string& app) {
  auto team = zirta::signingTeam(app);
  if (!team) {
    std::cerr << "zirta-sign: " << app << ": nessuna firma valida\n";
    return 1;
  }
  std::cout << *team << "\n";
  return 0;
}

int release(const std::vector<std::string>& args) {
  auto key = keyFrom(optionValue(args, 3, "--key"));
  if (!key) return 1;
  const std::string version = optionValue(args, 3, "--version");
  const std::string url = optionValue(args, 3, "--url");
  if (version.empty() || url.empty()) return usage();
  auto image = zirta::platform::readFile(args[2], zirta::kMaxReleaseImageBytes);
  if (!image) {
    std::cerr << "zirta-sign: " << args[2] << ": immagine non leggibile\n";
    return 1;
  }
  const zirta::Release described{version, url, zirta::sha256Hex(*image),
                                 optionValue(args, 3, "--notes")};
  std::cout << zirta::releaseManifest(described, *key);
  std::cerr << "chiave pubblica: " << zirta::publicKeyText(key->publicKey()) << "\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  if (args.size() < 3) return usage();
  const std::string& command = args[1];
  if (command == "keygen" && args.size() == 3) return keygen(args[2]);
  if (command == "bundle") return signBundle(args[2], optionValue(args, 3, "--key"));
  if (command == "team" && args.size() == 3) return team(args[2]);
  if (command == "release") return release(args);
  return usage();
}
