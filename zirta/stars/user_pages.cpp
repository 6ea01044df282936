/*
 * Checks, identifies, stores and removes the status pages a user adds. `identifyPage` validates
 * the address, then probes at most three documents in a fixed order to pick a format, a name and
 * an id. `addUserPage` reads the stored list, identifies the page, and then rewrites the list
 * inside `store.modify`, checking again for a duplicate address and for room against the value it
 * is given. `userPages` is the single reader of the stored value, so every path that rewrites the
 * list drops any entry it rejects. `removeUserPage` also forgets the star history of each id it
 * takes out.
 */
#include "zirta/stars/user_pages.h"

#include <algorithm>

#include "zirta/core/json_text.h"
#include "zirta/core/text_pattern.h"
#include "zirta/core/unicode.h"
#include "zirta/platform/ascii.h"
#include "zirta/platform/loopback_host.h"
#include "zirta/platform/uri.h"
#include "zirta/stars/star_history.h"
#include "zirta/stars/texts.h"

namespace zirta {

using nlohmann::json;
namespace texts = star_texts;

namespace {

// The longest id made from a host, before the suffix that makes it unique.
constexpr size_t kMaxIdStem = 40;

// Ties each kind to the string stored under "formato" and to the word shown when a page is added.
struct Format {
  StatusSource::Kind kind;
  const char* stored;  // "formato"
  std::string_view word;
};
constexpr Format kFormats[] = {
    {StatusSource::Kind::kStatuspage, "statuspage", texts::kFormatStatuspage},
    {StatusSource::Kind::kIncidentio, "incidentio", texts::kFormatIncidentio},
    {StatusSource::Kind::kStripe, "stripe", texts::kFormatStripe},
};

// A kind not in the table falls back to the first entry, statuspage.
const Format& formatOf(StatusSource::Kind kind) {
  for (const Format& f : kFormats) {
    if (f.kind == kind) return f;
  }
  return kFormats[0];
}

// Gives "" when textOf yields nothing for the key.
std::string text(const json& object, const char* key) { return textOf(object, key).value_or(""); }

// A name for the user: valid, printable, one line, at most kMaxPageName characters.
std::string pageName(std::string_view raw) {
  // The name is trimmed before it is cut, so a name made only of white space becomes empty, and
  // userPages then refuses it.
  std::string name(trimWhiteSpace(terminalText(raw)));
  return firstGraphemes(name, kMaxPageName);
}

// `stem`, or `stem` and the first number from 2 that no id of `taken` has.
std::string uniqueId(const std::string& stem, const std::vector<std::string>& taken) {
  std::string id = stem;
  for (int n = 2; std::find(taken.begin(), taken.end(), id) != taken.end(); ++n) {
    id = stem + "-" + std::to_string(n);
  }
  return id;
}

std::string idFor(const std::string& host, const std::vector<std::string>& taken) {
  std::string stem = "pagina-";
  for (char c : platform::asciiLower(host)) {
    bool plain = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    if (plain) {
      stem += c;
    } else if (stem.back() != '-') {
      stem += '-';
    }
    // Stops once the stem reaches 40 characters. userPages allows 8 more characters for the "-n"
    // suffix that uniqueId adds.
    if (stem.size() >= kMaxIdStem) break;
  }
  while (stem.back() == '-') stem.pop_back();
  return uniqueId(stem, taken);
}

}  // namespace

std::optional<std::string> userPageAddressProblem(const std::string& address) {
  // Checks run from cheapest to dearest: length, then bytes that are spaces or controls, then the
  // URI parse. Every check but the scheme check gives the same invalid-address text.
  if (address.empty() || address.size() > kMaxPageAddress) {
    return std::string(texts::kPageAddressInvalid);
  }
  for (unsigned char c : address) {
    if (c <= 0x20 || c == 0x7F) return std::string(texts::kPageAddressInvalid);
  }
  std::optional<platform::URIParts> parts = platform::parseURI(address);
  if (!parts || parts->host.empty()) return std::string(texts::kPageAddressInvalid);
  const std::string scheme = platform::asciiLower(address.substr(0, address.find(':')));
  if (scheme == "https") return std::nullopt;
  if (scheme == "http" && platform::isLoopbackHost(parts->host)) return std::nullopt;
  return std::string(texts::kPageAddressNotHttps);
}

// Entries are read in order and reading stops at kMaxUserPages accepted ones. An entry with an
// unknown format, an id without the "pagina-" prefix or longer than 48 characters, an empty name
// after pageName, or an address with a problem is skipped. Among equal ids the first one wins.
std::vector<UserPage> userPages(const json& stored) {
  std::vector<UserPage> pages;
  if (!stored.is_array()) return pages;
  for (const json& entry : stored) {
    if (pages.size() == kMaxUserPages) break;
    UserPage page{text(entry, "id"), pageName(text(entry, "nome")), text(entry, "indirizzo")};
    const std::string format = text(entry, "formato");
    const Format* known = nullptr;
    for (const Format& f : kFormats) {
      if (format == f.stored) known = &f;
    }
    if (!known || !page.id.starts_with("pagina-") || page.id.size() > kMaxIdStem + 8 ||
        page.name.empty() || userPageAddressProblem(page.address)) {
      continue;
    }
    if (std::any_of(pages.begin(), pages.end(),
                    [&](const UserPage& p) { return p.id == page.id; })) {
      continue;
    }
    page.kind = known->kind;
    pages.push_back(std::move(page));
  }
  return pages;
}

// Writes back the same four keys that userPages reads, with the format as its stored word.
json userPagesValue(const std::vector<UserPage>& pages) {
  json value = json::array();
  for (const UserPage& page : pages) {
    value.push_back({{"id", page.id},
                     {"nome", page.name},
                     {"indirizzo", page.address},
                     {"formato", formatOf(page.kind).stored}});
  }
  return value;
}

std::vector<Service> userPageServices(const std::vector<UserPage>& pages) {
  std::vector<Service> services;
  for (const UserPage& page : pages) {
    // The fields are the id, the name, the category "pagina", the source read from the address, no
    // components, and the address again as the link.
    services.push_back(
        {page.id, page.name, "pagina", StatusSource{page.kind, page.address}, {}, page.address});
  }
  return services;
}

PageFound identifyPage(const std::string& address, const FeedFetch& fetch,
                       const std::vector<std::string>& taken) {
  PageFound found;
  // An address that fails the check is refused before anything is fetched.
  if (auto problem = userPageAddressProblem(address)) {
    found.problem = *problem;
    return found;
  }
  const FeedFetch read =
      fetch ? fetch : FeedFetch([](const std::string& a) { return fetchJSON(a); });
  std::string root = address;
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  // The address check above has already parsed the address with a non-empty host, so this
  // dereference has a value.
  const std::string host = platform::parseURI(address)->host;

  std::optional<StatusSource::Kind> kind;
  std::string name;
  std::string kept = root;
  // The probes form an else-if chain: each one is fetched only when every earlier one failed to
  // match. A Stripe-format document is matched at the address itself and kept whole. The other two
  // formats are kept by their root.
  if (auto doc = read(address);
      doc && doc->contains("UptimeStatus") && (*doc)["UptimeStatus"].is_string()) {
    kind = StatusSource::Kind::kStripe;
    kept = address;
  } else if (auto summary = read(root + "/api/v2/summary.json");
             summary && ((summary->contains("status") && (*summary)["status"].is_object()) ||
                         (summary->contains("page") && (*summary)["page"].is_object()))) {
    kind = StatusSource::Kind::kStatuspage;
    name = pageName(text(summary->value("page", json::object()), "name"));
  } else if (auto incidents = read(root + "/api/v1/summary");
             incidents && incidents->contains("ongoing_incidents") &&
             (*incidents)["ongoing_incidents"].is_array()) {
    kind = StatusSource::Kind::kIncidentio;
  }
  if (!kind) {
    found.problem = fill(texts::kPageUnknownFormat, {terminalText(address)});
    return found;
  }
  // Pages that give no name, including every Stripe and incident.io page, are named after their
  // host.
  if (name.empty()) name = pageName(host);
  found.page = UserPage{idFor(host, taken), name, kept, *kind};
  return found;
}

PageAdded addUserPage(const std::string& address, const platform::Preferences& store,
                      const FeedFetch& fetch) {
  // A list that is already full is refused before any network call.
  std::optional<json> stored = store.get(kUserPagesKey);
  std::vector<UserPage> pages = userPages(stored ? *stored : json());
  if (pages.size() >= kMaxUserPages) {
    return {false, fill(texts::kPagesFull, {std::to_string(kMaxUserPages)})};
  }
  std::vector<std::string> taken;
  for (const UserPage& page : pages) taken.push_back(page.id);
  PageFound found = identifyPage(address, fetch, taken);
  if (!found.page) return {false, found.problem};
  const UserPage& page = *found.page;

  std::string already;
  // The duplicate-address and capacity checks, and the uniqueness of the id, are done again
  // against the value modify passes. The page is added only when they still hold. The list is
  // rewritten either way, as userPages reads it.
  bool written = store.modify(kUserPagesKey, [&](const json& value) {
    std::vector<UserPage> now = userPages(value);
    for (const UserPage& p : now) {
      // Addresses are compared as kept, so "/sp/" and "/sp" match, because both keep the root
      // without the trailing slash.
      if (p.address == page.address) already = p.name;
    }
    if (already.empty() && now.size() < kMaxUserPages) {
      UserPage added = page;
      std::vector<std::string> ids;
      for (const UserPage& p : now) ids.push_back(p.id);
      added.id = uniqueId(page.id, ids);
      now.push_back(std::move(added));
    }
    return userPagesValue(now);
  });
  // A store that cannot be written takes precedence over the already-present message.
  if (!written) return {false, std::string(texts::kPageNotStored)};
  if (!already.empty()) return {false, fill(texts::kPageAlreadyThere, {already})};
  return {true, fill(texts::kPageAdded, {page.name, formatOf(page.kind).word, page.id})};
}

bool removeUserPage(const std::string& id, const platform::Preferences& store,
                    const std::filesystem::path& home) {
  std::vector<std::string> removed;
  bool written = store.modify(kUserPagesKey, [&](const json& value) {
    std::vector<UserPage> pages = userPages(value);
    // A page matches on its exact id, its exact address, or its name compared without case.
    // stable_partition keeps the other pages in order at the front.
    const std::string wanted = lowerCase(id);
    auto end = std::stable_partition(pages.begin(), pages.end(), [&](const UserPage& p) {
      return !(p.id == id || p.address == id || lowerCase(p.name) == wanted);
    });
    // Cleared so that `removed` lists only the ids taken out by the last run of this lambda.
    removed.clear();
    for (auto it = end; it != pages.end(); ++it) removed.push_back(it->id);
    pages.erase(end, pages.end());
    // When no page is left, the stored value becomes null rather than an empty array.
    return pages.empty() ? json() : userPagesValue(pages);
  });
  if (!written || removed.empty()) return false;
  // History is forgotten only after the store has been written and something was removed.
  for (const std::string& gone : removed) forgetStar(gone, home);
  return true;
}

}  // namespace zirta
