// What keeps outside pages away from the scene's API. The web view never leaves orlea://app/, so
// no outside page ever runs in it; and only the page's own scripts can call the API: a user
// script, injected before any script of the page, keeps the per-launch key in a closure and adds
// it to the page's fetch calls to "/api/". Markup (an <img> pointing at the API, a form) never
// carries it.
#include <cstring>
#include <string_view>

#include "zirta/platform/window/window.h"

namespace zirta::platform::window {

namespace {

enum class Destination { kScene, kWeb, kElsewhere };

Destination destinationOf(const char* address) {
  Destination where = Destination::kElsewhere;
  GUri* uri = address != nullptr ? g_uri_parse(address, G_URI_FLAGS_ENCODED, nullptr) : nullptr;
  if (uri == nullptr) return where;
  const std::string_view scheme = g_uri_get_scheme(uri);
  const char* host = g_uri_get_host(uri);
  const std::string_view path = g_uri_get_path(uri);
  if (scheme == "orlea") {
    // A load of an API address as a page would show the answer to whoever made the page go
    // there; the page's own calls use fetch, which is no navigation.
    if (host != nullptr && std::strcmp(host, "app") == 0 && !path.starts_with("/api/")) {
      where = Destination::kScene;
    }
  } else if (scheme == "http" || scheme == "https") {
    where = Destination::kWeb;
  }
  g_uri_unref(uri);
  return where;
}

gboolean decidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                      gpointer data) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  const auto* table = static_cast<const WindowTable*>(data);
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* address = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const Destination where = destinationOf(address);
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && where == Destination::kScene) {
    webkit_policy_decision_use(decision);
    return TRUE;
  }
  webkit_policy_decision_ignore(decision);
  if (where == Destination::kWeb && table->openExternal) table->openExternal(address);
  return TRUE;
}

// window.open asks for a new view directly, without a policy decision first.
GtkWidget* refuseNewView(WebKitWebView*, WebKitNavigationAction* action, gpointer data) {
  const auto* table = static_cast<const WindowTable*>(data);
  const char* address = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (destinationOf(address) == Destination::kWeb && table->openExternal) {
    table->openExternal(address);
  }
  return nullptr;
}

bool onlyOf(std::string_view text, std::string_view allowed) {
  return !text.empty() && text.find_first_not_of(allowed) == std::string_view::npos;
}

// The script that wraps fetch. A Request given as input keeps its own headers unless the call
// replaces them; either way the key is set last.
std::string keyScript(const std::string& key, const std::string& header) {
  return R"JS((() => {
  const key = ')JS" +
         key + R"JS(';
  const send = window.fetch;
  const toApi = (url) =>
    url.protocol === 'orlea:' && url.host === 'app' && url.pathname.startsWith('/api/');
  window.fetch = function fetch(input, init) {
    let url = null;
    try {
      url = new URL(input instanceof Request ? input.url : String(input), document.baseURI);
    } catch (e) {}
    if (url === null || !toApi(url)) return Reflect.apply(send, window, [input, init]);
    const given = init && init.headers !== undefined ? init.headers
      : input instanceof Request ? input.headers : undefined;
    const headers = new Headers(given);
    headers.set(')JS" +
         header + R"JS(', key);
    return Reflect.apply(send, window, [input, { ...init, headers }]);
  };
})();
)JS";
}

}  // namespace

void guardNavigation(WebKitWebView* web, const WindowTable* table) {
  g_signal_connect(web, "decide-policy", G_CALLBACK(decidePolicy), const_cast<WindowTable*>(table));
  g_signal_connect(web, "create", G_CALLBACK(refuseNewView), const_cast<WindowTable*>(table));
}

WebKitUserContentManager* pageKeyContent(const WindowTable* table) {
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  // Both go into the script as they are: only characters that need no quoting are accepted.
  if (!onlyOf(table->pageKey, "0123456789abcdef") ||
      !onlyOf(table->keyHeader, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz-")) {
    return content;
  }
  const char* const sceneOnly[] = {"orlea://app/*", nullptr};
  WebKitUserScript* script = webkit_user_script_new(
      keyScript(table->pageKey, table->keyHeader).c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, sceneOnly, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
  return content;
}

}  // namespace zirta::platform::window
