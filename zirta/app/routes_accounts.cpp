// The routes of the user's accounts at the services: connecting one with a pasted token or, for
// GitHub, with a code typed on GitHub's page; the details shown while connecting; disconnecting.
// Whatever changes the accounts also empties the scene's star memory, so that the next list of
// stars shows the change.
#include "zirta/accounts/account_answers.h"
#include "zirta/accounts/connector.h"
#include "zirta/accounts/github_device.h"
#include "zirta/app/routes.h"

namespace zirta {

namespace {

using nlohmann::json;

const platform::Preferences& storeOf(const SceneContext& context) {
  return context.stars->context().store;
}

}  // namespace

RouteAnswer accountRoute(const QueryMap& parameters, SceneContext& context) {
  const std::string id = parameter(parameters, "id");
  const std::string action = parameter(parameters, "azione");
  const std::vector<Connector> table = makeConnectors(storeOf(context));
  if (action == "collega") {
    auto [beacon, problem] =
        connectAccount(id, parameter(parameters, "token"), table, storeOf(context));
    if (problem) return {{{"errore", *problem}}};
    context.stars->forget();
    return {{{"ok", true}, {"stella", beacon ? beacon->json() : json::object()}}};
  }
  if (action == "scollega") {
    json answer = disconnectAccount(id, storeOf(context));
    context.stars->forget();
    return {std::move(answer)};
  }
  return {accountDetails(id, table)};
}

RouteAnswer githubOAuthRoute(const QueryMap& parameters, SceneContext& context) {
  DeviceContext device;
  device.store = storeOf(context);
  device.hosts = apiHosts(device.store);
  json answer = parameter(parameters, "azione") == "attendi"
                    ? githubWaitConnect(kGithubWaitSeconds, device)
                    : githubStartConnect(device);
  if (answer.is_object() && answer.value("ok", false) == true) context.stars->forget();
  return {std::move(answer)};
}

}  // namespace zirta
