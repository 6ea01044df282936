// Evolution's mail accounts as its registry of sources describes them: one GLib key file per
// source under ~/.config/evolution/sources/, a mail account naming its identity, the identity
// naming the user's addresses and the account's Sent folder. Read-only file access; thread-safe.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace zirta {

struct EvolutionAccount {
  std::string uid;                     // the source's file name without ".source"
  std::string name;                    // [Data Source] DisplayName
  std::vector<std::string> addresses;  // the identity's Address and Aliases, lower-cased
  std::string sentFolder;  // the folder name of [Mail Submission] SentFolder; may be empty
};

// Every mail account under the config folder's evolution/sources (home/.config by default), in file
// name order. Sources that are no mail account, or cannot be read, are left out.
std::vector<EvolutionAccount> evolutionAccounts(const std::filesystem::path& home);

// The addresses of an identity's Aliases value: a comma-separated list of addresses, each bare or
// as "Name <address>", lower-cased.
std::vector<std::string> aliasAddresses(std::string_view aliases);

// The address part of a mail header's mailbox, "Name <address>" or a bare address, lower-cased;
// and the name part, without quotes (empty when there is none).
std::string mailboxAddress(std::string_view mailbox);
std::string mailboxName(std::string_view mailbox);

}  // namespace zirta
