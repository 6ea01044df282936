#include "zirta/accounts/vendors.h"

#include "zirta/platform/local_model.h"

namespace zirta {

const Vendor kVendors[9] = {
    {"vercel", "https://api.vercel.com", "https://vercel.com", "https://vercel.com/account/tokens",
     "https://vercel.com/account/tokens", ""},
    {"netlify", "https://api.netlify.com", "https://app.netlify.com",
     "https://app.netlify.com/user/applications#personal-access-tokens", "https://app.netlify.com",
     ""},
    {"github", "https://api.github.com", "https://github.com",
     "https://github.com/settings/personal-access-tokens/new",
     "https://github.com/settings/personal-access-tokens/new", "github_pat_"},
    {"supabase", "https://api.supabase.com", "https://supabase.com",
     "https://supabase.com/dashboard/account/tokens",
     "https://supabase.com/dashboard/account/tokens", "sbp_"},
    {"sentry", "https://sentry.io", "https://sentry.io",
     "https://sentry.io/settings/account/api/auth-tokens/", "https://sentry.io", ""},
    {"stripe", "https://api.stripe.com", "https://dashboard.stripe.com",
     "https://dashboard.stripe.com/apikeys/create", "https://dashboard.stripe.com/apikeys",
     "rk_live_"},
    {"cloudflare", "https://api.cloudflare.com", "https://dash.cloudflare.com",
     "https://dash.cloudflare.com/profile/api-tokens",
     "https://dash.cloudflare.com/profile/api-tokens", ""},
    {"render", "https://api.render.com", "https://dashboard.render.com",
     "https://dashboard.render.com/u/settings#api-keys", "https://dashboard.render.com", "rnd_"},
    {"posthog", "https://us.posthog.com", "https://us.posthog.com",
     "https://us.posthog.com/settings/user-api-keys", "https://us.posthog.com", "phx_"},
};

const Vendor* vendor(std::string_view id) {
  for (const Vendor& v : kVendors) {
    if (v.id == id) return &v;
  }
  return nullptr;
}

std::string ApiHosts::base(std::string_view api) const {
  auto it = bases.find(api);
  if (it == bases.end()) return "";
  std::string base = it->second;
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base;
}

bool ApiHosts::replaced(std::string_view api) const {
  return base(api) != defaultApiHosts().base(api);
}

ApiHosts defaultApiHosts() {
  ApiHosts hosts;
  for (const Vendor& v : kVendors) hosts.bases.emplace(std::string(v.id), std::string(v.api));
  hosts.bases.emplace(std::string(kGithubWeb), std::string(kGithubWebBase));
  hosts.bases.emplace(std::string(kPosthogEU), std::string(kPosthogEUBase));
  return hosts;
}

ApiHosts apiHosts(const nlohmann::json& replacements) {
  ApiHosts hosts = defaultApiHosts();
  if (!replacements.is_object()) return hosts;
  for (const auto& [name, value] : replacements.items()) {
    auto it = hosts.bases.find(name);
    if (it == hosts.bases.end() || !value.is_string()) continue;
    const std::string& address = value.get_ref<const std::string&>();
    if (platform::isLoopbackAddress(address)) it->second = address;
  }
  return hosts;
}

ApiHosts apiHosts(const platform::Preferences& store) {
  std::optional<nlohmann::json> value = store.get(kServiceAddressesKey);
  return apiHosts(value ? *value : nlohmann::json());
}

}  // namespace zirta
