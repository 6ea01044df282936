/*
 * Reads Evolution's registry of sources into mail accounts. Every ".source" key file under the
 * config folder's evolution/sources is parsed into groups and stored by file stem. A second pass
 * turns each source that has a "Mail Account" group into an account. It follows IdentityUid to
 * another source, whose "Mail Identity" gives the addresses and whose "Mail Submission" gives the
 * Sent folder. The address helpers reduce "Name <address>" forms to a lower-cased address, and the
 * alias list is split on commas outside double quotes.
 */
#include "zirta/sources/evolution_accounts.h"

#include <algorithm>
#include <map>
#include <optional>

#include "zirta/core/key_file.h"
#include "zirta/core/unicode.h"
#include "zirta/platform/files.h"
#include "zirta/platform/home.h"
#include "zirta/platform/percent_decoding.h"

namespace zirta {

namespace {

// Passed to readFile as the byte limit for each source file.
constexpr size_t kSourceLimit = size_t{1} << 20;
// Caps how many sources are collected: the directory loop stops once the map holds this many.
constexpr size_t kMaxSources = 4096;

// The loop runs to i == size so the last piece is flushed without a trailing comma. Quotes toggle
// a flag so a comma inside a quoted name does not split. For example, "a@x, \"R, M\" <m@x>" gives
// "a@x" and "m@x". Empty pieces such as ",," give an empty address and are dropped.
std::vector<std::string> splitAddresses(std::string_view list) {
  std::vector<std::string> parts;
  bool quoted = false;
  size_t start = 0;
  for (size_t i = 0; i <= list.size(); ++i) {
    if (i < list.size() && list[i] == '"') quoted = !quoted;
    if (i == list.size() || (list[i] == ',' && !quoted)) {
      std::string address = mailboxAddress(list.substr(start, i - start));
      if (!address.empty()) parts.push_back(std::move(address));
      start = i + 1;
    }
  }
  return parts;
}

// "folder://ACCOUNT/PATH" → PATH, percent escapes undone; empty when it is no folder of
// `account`.
std::string folderOf(std::string_view uri, std::string_view account) {
  // The prefix ends in "/" so that account "acc" does not match a folder of "acc2".
  const std::string prefix = "folder://" + std::string(account) + "/";
  if (!uri.starts_with(prefix)) return "";
  std::string_view path = uri.substr(prefix.size());
  // Without a '%' there is nothing to decode, so the path is returned as it stands.
  if (path.find('%') == std::string_view::npos) return std::string(path);
  // When decoding fails, the raw path is kept rather than dropped.
  return platform::percentDecoded(path).value_or(std::string(path));
}

}  // namespace

std::string mailboxAddress(std::string_view mailbox) {
  size_t open = mailbox.rfind('<');
  size_t close = mailbox.rfind('>');
  if (open != std::string_view::npos && close != std::string_view::npos && close > open) {
    mailbox = mailbox.substr(open + 1, close - open - 1);
  }
  return lowerCase(trimWhiteSpace(mailbox));
}

// The name is what precedes the last '<', trimmed, with surrounding quotes removed. A bare address
// has no '<' and so gives an empty name. The size check keeps a lone '"' as it is.
std::string mailboxName(std::string_view mailbox) {
  size_t open = mailbox.rfind('<');
  if (open == std::string_view::npos) return "";
  std::string_view name = trimWhiteSpace(mailbox.substr(0, open));
  if (name.size() >= 2 && name.front() == '"' && name.back() == '"') {
    name = name.substr(1, name.size() - 2);
  }
  return std::string(name);
}

std::vector<std::string> aliasAddresses(std::string_view aliases) {
  return splitAddresses(aliases);
}

std::vector<EvolutionAccount> evolutionAccounts(const std::filesystem::path& home) {
  // The sources folder sits beside this program's own config folder, in their common parent.
  const std::filesystem::path folder =
      platform::ownPlaces(home).config.parent_path() / "evolution/sources";
  // The std::map gives name order to the accounts, and lets any account look up its identity by
  // uid.
  std::map<std::string, std::vector<KeyFileGroup>> sources;
  std::error_code ec;
  // A directory error ends the loop quietly; files that cannot be read are skipped.
  for (std::filesystem::directory_iterator it(folder, ec), end;
       !ec && it != end && sources.size() < kMaxSources; it.increment(ec)) {
    if (it->path().extension() != ".source") continue;
    std::optional<std::string> text = platform::readFile(it->path(), kSourceLimit);
    if (text) sources[it->path().stem().string()] = parseKeyFile(*text);
  }
  std::vector<EvolutionAccount> accounts;
  // The second pass needs every source loaded first, because an identity may be any other file.
  for (const auto& [uid, groups] : sources) {
    const KeyFileGroup* account = findGroup(groups, "Mail Account");
    if (account == nullptr) continue;
    EvolutionAccount a{.uid = uid};
    if (const KeyFileGroup* data = findGroup(groups, "Data Source")) {
      a.name = data->get("DisplayName").value_or("");
    }
    const std::string identityUid = account->get("IdentityUid").value_or("");
    if (auto identity = sources.find(identityUid); identity != sources.end()) {
      if (const KeyFileGroup* id = findGroup(identity->second, "Mail Identity")) {
        std::string address = mailboxAddress(id->get("Address").value_or(""));
        // An identity without an Address still contributes its aliases.
        if (!address.empty()) a.addresses.push_back(std::move(address));
        for (std::string& alias : aliasAddresses(id->get("Aliases").value_or(""))) {
          a.addresses.push_back(std::move(alias));
        }
      }
      if (const KeyFileGroup* submission = findGroup(identity->second, "Mail Submission")) {
        // The Sent folder stays empty when SentFolder is absent or names a folder of another
        // account.
        a.sentFolder = folderOf(submission->get("SentFolder").value_or(""), uid);
      }
    }
    accounts.push_back(std::move(a));
  }
  return accounts;
}

}  // namespace zirta
