// Where the connected accounts' APIs live: the base address of every API by name (each
// connector's own, from the connectors' table, and the few beside them), which the preference
// "indirizziServizi" (object from API name to base address) can replace, but only by loopback
// addresses, so that no setting sends a token off the machine. Constants and pure functions;
// thread-safe.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "zirta/platform/preferences.h"

namespace zirta {

// API names beside the connector ids: GitHub's web host (device sign-in) and PostHog's European
// cloud.
inline constexpr std::string_view kGithubWeb = "github-web";
inline constexpr std::string_view kPosthogEU = "posthog-eu";
inline constexpr std::string_view kGithubWebBase = "https://github.com";
inline constexpr std::string_view kPosthogEUBase = "https://eu.posthog.com";
// PostHog's European console as the hint names it, and its home.
inline constexpr std::string_view kPosthogEUConsoleHost = "eu.posthog.com";
// Stripe's full secret keys, which the user must not paste.
inline constexpr std::string_view kStripeSecretPrefix = "sk_live_";
// Sentry's organisation consoles: the organisation's slug, then this.
inline constexpr std::string_view kSentryOrgConsoleSuffix = ".sentry.io";

// The preference key of the replaced API bases.
inline constexpr const char* kServiceAddressesKey = "indirizziServizi";

// The base address of every API by name (the connector ids, "github-web", "posthog-eu").
struct ApiHosts {
  std::map<std::string, std::string, std::less<>> bases;
  // The base of `api` without a trailing "/"; empty for an unknown name.
  std::string base(std::string_view api) const;
  // Whether `api`'s base was replaced by a loopback address.
  bool replaced(std::string_view api) const;
};

// The vendors' own bases.
ApiHosts defaultApiHosts();
// The defaults with the replacements of `replacements` (the value of "indirizziServizi") whose
// name is known and whose value is a loopback http or https address; every other entry is
// ignored.
ApiHosts apiHosts(const nlohmann::json& replacements);
// The same with the "indirizziServizi" of `store`.
ApiHosts apiHosts(const platform::Preferences& store = platform::Preferences::standard());

}  // namespace zirta
