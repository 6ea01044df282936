/*
 * Turns the connector rows into callable connectors, carries out a token connection, and provides
 * the helpers the vendor checks share. makeConnectors binds each row's check to real HTTP, to the
 * API hosts read from the store at each call and to the clock, and fills the row's hint;
 * tokenSteps fills step texts the same way. connectAccount finds the connector, trims and checks
 * the token, saves it only after the vendor accepts it, and then drops the cached project check.
 * apiGet, isoDate, summarize and pathSegment are how checks request, parse, judge and address
 * vendor data.
 */
#include "zirta/accounts/connector.h"

#include <sodium.h>

#include "zirta/accounts/texts.h"
#include "zirta/accounts/token_store.h"
#include "zirta/core/clock.h"
#include "zirta/core/percent_encoding.h"
#include "zirta/core/time_forms.h"
#include "zirta/core/unicode.h"
#include "zirta/stars/stars_cycle.h"

namespace zirta {

namespace {

// `text` with every `place` replaced by `value`.
std::string replaced(std::string text, std::string_view place, std::string_view value) {
  // The search resumes after the inserted value, so a value that itself contains `place` is not
  // replaced again.
  for (size_t at = text.find(place); at != std::string::npos;
       at = text.find(place, at + value.size())) {
    text.replace(at, place.size(), value);
  }
  return text;
}

// `text` with the vendor's places filled.
std::string filled(std::string_view text, const ConnectorRow& v) {
  std::string out(text);
  // Places are whole brace-delimited names, so "{pagina}" never matches inside "{pagina_europea}",
  // nor "{prefisso}" inside "{prefisso_segreto}".
  out = replaced(out, "{pagina_europea}", "https://" + std::string(kPosthogEUConsoleHost));
  out = replaced(out, "{pagina}", v.stepsPage);
  out = replaced(out, "{prefisso_segreto}", kStripeSecretPrefix);
  out = replaced(out, "{prefisso}", v.prefix);
  out = replaced(out, "{console_europea}", kPosthogEUConsoleHost);
  return out;
}

// These bytes stay as they are in a path segment. Every other byte, '.' and '~' included, is
// percent-encoded, so a name like "na.me" becomes "na%2Eme".
bool segmentByte(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_';
}

// The token pasted by the user without white space at either end.
std::string trimmedToken(const std::string& token) { return std::string(trimWhiteSpace(token)); }

}  // namespace

std::vector<Connector> makeConnectors(const platform::Preferences& store) {
  std::vector<Connector> table;
  for (const ConnectorRow& v : connectorRows()) {
    // Copied out so the lambda holds the check itself rather than referring to the row.
    AccountCheckFunction check = v.check;
    table.push_back({std::string(v.id), std::string(v.tokenName), std::string(v.tokenPage),
                     filled(v.hint, v), [check, store](const std::string& token) {
                       HttpCall call = [](const HttpJSONRequest& r) { return httpJSON(r); };
                       return check(token, call, apiHosts(store), nowSeconds());
                     }});
  }
  return table;
}

const std::vector<Connector>& connectors() {
  // A function-local static: built on the first call, with the language making that initialisation
  // thread-safe.
  static const std::vector<Connector> table = makeConnectors(platform::Preferences::standard());
  return table;
}

std::optional<Connector> connector(const std::string& id, const std::vector<Connector>& table) {
  for (const Connector& c : table) {
    // Returns a copy of the first connector whose id matches exactly.
    if (c.id == id) return c;
  }
  return std::nullopt;
}

std::vector<std::string> tokenSteps(std::string_view id) {
  const ConnectorRow* v = connectorRow(id);
  std::vector<std::string> steps;
  if (v == nullptr) return steps;
  for (std::string_view step : v->steps) steps.push_back(filled(step, *v));
  return steps;
}

std::pair<std::optional<Beacon>, std::optional<std::string>> connectAccount(
    const std::string& id, const std::string& token, const std::vector<Connector>& table,
    const platform::Preferences& store) {
  auto failed = [](std::string_view message) {
    return std::pair<std::optional<Beacon>, std::optional<std::string>>{std::nullopt,
                                                                        std::string(message)};
  };
  std::optional<Connector> c = connector(id, table);
  if (!c) return failed(account_texts::kCannotConnectYet);
  std::string trimmed = trimmedToken(token);
  // A token of only white space is rejected before any request is made.
  if (trimmed.empty()) return failed(account_texts::kEmptyToken);
  std::optional<Beacon> beacon = c->check ? c->check(trimmed) : std::nullopt;
  if (!beacon) return failed(account_texts::kTokenRefused);
  // Saving comes only after the vendor accepted the token, so a refused token is never stored and
  // the cache is left alone.
  if (!saveToken(id, trimmed)) return failed(account_texts::kTokenNotSaved);
  // A cache entry that cannot be removed only ages out within the hour.
  (void)store.remove(kProjectCheckKeyPrefix + id);
  return {std::move(beacon), std::nullopt};
}

HttpJSONAnswer apiGet(const HttpCall& call, const std::string& url,
                      const std::optional<std::string>& bearer,
                      const std::optional<std::string>& basic, double timeout) {
  std::map<std::string, std::string> headers;
  if (bearer) headers["Authorization"] = "Bearer " + *bearer;
  // When both are given, the basic header overwrites the bearer one because it is set afterwards.
  if (basic) {
    std::string credentials = *basic + ":";
    std::string encoded(
        sodium_base64_encoded_len(credentials.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(encoded.data(), encoded.size(),
                      reinterpret_cast<const unsigned char*>(credentials.data()),
                      credentials.size(), sodium_base64_VARIANT_ORIGINAL);
    // Cuts at the NUL sodium writes, leaving only the Base64 text.
    encoded.resize(encoded.find('\0'));
    headers["Authorization"] = "Basic " + encoded;
  }
  // Without a callable, the result is a default-constructed answer and no request is made.
  if (!call) return {};
  return call(HttpJSONRequest{url, "GET", std::move(headers), std::nullopt, timeout});
}

std::optional<double> isoDate(const nlohmann::json& value) {
  if (!value.is_string()) return std::nullopt;
  const std::string& text = value.get_ref<const std::string&>();
  // "YYYY-MM-DDTHH:MM:SS" is 19 characters; a fraction follows it as "." and digits.
  constexpr size_t kSecondsEnd = 19;
  if (text.size() > kSecondsEnd && text[kSecondsEnd] == '.') {
    size_t end = kSecondsEnd + 1;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
    // A dot with no digits after it rejects the whole text.
    if (end == kSecondsEnd + 1) return std::nullopt;
    // iso parses the text with the fraction cut out, so "…:SS.25Z" becomes "…:SSZ" and 0.25 is
    // added back afterwards.
    std::optional<double> whole = iso(text.substr(0, kSecondsEnd) + text.substr(end));
    if (!whole) return std::nullopt;
    // At most nine digits count; more would only add noise below a nanosecond.
    double fraction = 0, scale = 0.1;
    // The bound of kSecondsEnd + 10 limits the sum to the first nine digits.
    for (size_t i = kSecondsEnd + 1; i < end && i < kSecondsEnd + 10; ++i, scale /= 10) {
      fraction += (text[i] - '0') * scale;
    }
    return *whole + fraction;
  }
  return iso(text);
}

Beacon summarize(const std::string& id, const std::string& name, std::vector<BeaconItem> items,
                 std::string_view noun) {
  // c counts all rows, b the broken ones and w the ones to look at. Rows with any other light, ok
  // or off, count only toward c.
  size_t c = items.size(), b = 0, w = 0;
  for (const BeaconItem& item : items) {
    std::string light = itemText(item, "luce");
    if (light == lightValue(Light::kBroken)) ++b;
    if (light == lightValue(Light::kWarn)) ++w;
  }
  Beacon beacon{id, name, Light::kOk, "", std::move(items), ""};
  auto count = [](size_t n) { return std::to_string(n); };
  // Broken wins over warn, which wins over all-well. For example, 3 rows with 1 broken and 2 warn
  // give kBroken with the one-problem text, and the warn count is not shown.
  if (c == 0) {
    beacon.light = Light::kQuiet;
    beacon.summary = fill(account_texts::kNoEntity, {noun});
  } else if (b == 1) {
    beacon.light = Light::kBroken;
    beacon.summary = fill(account_texts::kOneProblem, {noun});
  } else if (b > 1) {
    beacon.light = Light::kBroken;
    beacon.summary = fill(account_texts::kProblems, {count(b), noun});
  } else if (w == 1) {
    beacon.light = Light::kWarn;
    beacon.summary = fill(account_texts::kOneToLookAt, {noun});
  } else if (w > 1) {
    beacon.light = Light::kWarn;
    beacon.summary = fill(account_texts::kToLookAt, {count(w), noun});
  } else if (c == 1) {
    beacon.summary = fill(account_texts::kOneAllWell, {noun});
  } else {
    beacon.summary = fill(account_texts::kAllWell, {count(c), noun});
  }
  return beacon;
}

std::string pathSegment(std::string_view segment) { return percentEncoded(segment, segmentByte); }

}  // namespace zirta
