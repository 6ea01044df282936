// zirta-sign: the build's signing tool. Keys live outside the repository, in files readable by
// their owner only.
//   zirta-sign keygen FILE            makes a key pair in FILE (never over an existing file) and
//                                     prints its public key in Base64 and its team
//   zirta-sign bundle APP --key FILE  signs the application bundle APP
//   zirta-sign team APP               prints the signing team of APP; status 1 when it has none
#include <sodium.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "zirta/update/code_signature.h"

namespace {

int usage() {
  std::cerr << "uso: zirta-sign keygen FILE\n"
               "     zirta-sign bundle APP --key FILE\n"
               "     zirta-sign team APP\n";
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

std::string base64(const unsigned char* bytes, size_t length) {
  std::string out(sodium_base64_ENCODED_LEN(length, sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), bytes, length, sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);
  return out;
}

int keygen(const std::string& file) {
  auto key = zirta::newSigningKey();
  if (!key || !zirta::writeSigningKey(file, *key)) {
    std::cerr << "zirta-sign: " << file << ": chiave non scritta (esiste già?)\n";
    return 1;
  }
  const auto publicKey = key->publicKey();
  std::cout << "chiave pubblica: " << base64(publicKey.data(), publicKey.size()) << "\n"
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

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  if (args.size() < 3) return usage();
  const std::string& command = args[1];
  if (command == "keygen" && args.size() == 3) return keygen(args[2]);
  if (command == "bundle") return signBundle(args[2], optionValue(args, 3, "--key"));
  if (command == "team" && args.size() == 3) return team(args[2]);
  return usage();
}
