// Status pages the user adds to the sky beside the catalog's services: a hosted status page or an
// incident.io page (by its root) or a Stripe-format uptime document (by its address). Each is
// told apart once, when it is added, by the document it answers, and kept in the preference
// store under "stellePersonali" as {"id", "nome", "indirizzo", "formato"}; it is then read like a
// catalog service's feed. Pure functions apart from the fetch and the store they are given;
// thread-safe.
#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "zirta/platform/preferences.h"
#include "zirta/stars/catalog.h"
#include "zirta/stars/status_pages.h"

namespace zirta {

inline constexpr const char* kUserPagesKey = "stellePersonali";
// At most this many pages are kept, and read back from the store.
inline constexpr size_t kMaxUserPages = 50;
// Longer addresses and names are refused (addresses) or cut (names).
inline constexpr size_t kMaxPageAddress = 2048;
inline constexpr size_t kMaxPageName = 80;

struct UserPage {
  std::string id;  // "pagina-" and the host's letters and digits, made unique
  std::string name;
  std::string address;  // the root, or the Stripe-format document
  StatusSource::Kind kind = StatusSource::Kind::kStatuspage;

  bool operator==(const UserPage&) const = default;
};

// The pages of a stored value: entry by entry, those with an id, a name, an address that may be
// read (userPageAddress) and a known format, each id once, at most kMaxUserPages; anything else
// is left out.
std::vector<UserPage> userPages(const nlohmann::json& stored);
nlohmann::json userPagesValue(const std::vector<UserPage>& pages);

// The pages as services of the sky, of category "pagina", their link the address.
std::vector<Service> userPageServices(const std::vector<UserPage>& pages);

// Whether `address` may be added: an absolute https address with a host, or plain http with a
// loopback host (mirrors and tests), at most kMaxPageAddress bytes, holding no space or control
// character. Gives the Italian reason when it may not.
std::optional<std::string> userPageAddressProblem(const std::string& address);

// What adding a page found: the page, or the Italian reason it cannot be added.
struct PageFound {
  std::optional<UserPage> page;
  std::string problem;
};

// Tells the format of the page at `address` by what `fetch` answers: a Stripe-format document at
// the address itself, else a hosted status page's summary below it, else an incident.io summary;
// the page's own name when its document gives one, else its host. `taken` are the ids already in
// use. Nothing is kept.
PageFound identifyPage(const std::string& address, const FeedFetch& fetch,
                       const std::vector<std::string>& taken = {});

// Adds the page at `address` to the store's pages, as identifyPage tells it (fetchJSON when no
// fetch is given). The Italian line to show: what was added, or why nothing was.
struct PageAdded {
  bool added = false;
  std::string line;
};
PageAdded addUserPage(const std::string& address, const platform::Preferences& store,
                      const FeedFetch& fetch = {});

// Removes page `id` (its id, its address or its name in any case) from the store's pages and its
// snapshots from the star history of `home`. False when there is no such page or the store cannot
// be written.
bool removeUserPage(const std::string& id, const platform::Preferences& store,
                    const std::filesystem::path& home);

}  // namespace zirta
