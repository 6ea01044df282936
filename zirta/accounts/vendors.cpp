/*
 * Builds the table of API bases: each connector's own, plus GitHub's web host and PostHog's
 * European cloud, then overrides from a JSON object or the stored preference. An override is taken
 * only for a name already in the table whose value is a string that isLoopbackAddress accepts;
 * anything else keeps the default.
 */
#include "zirta/accounts/vendors.h"

#include "zirta/accounts/connector_table.h"
#include "zirta/platform/local_model.h"

namespace zirta {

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
  for (const ConnectorRow& c : connectorRows()) {
    hosts.bases.emplace(std::string(c.id), std::string(c.api));
  }
  hosts.bases.emplace(std::string(kGithubWeb), std::string(kGithubWebBase));
  hosts.bases.emplace(std::string(kPosthogEU), std::string(kPosthogEUBase));
  return hosts;
}

ApiHosts apiHosts(const nlohmann::json& replacements) {
  ApiHosts hosts = defaultApiHosts();
  // A missing preference arrives as null and gives the defaults.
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
