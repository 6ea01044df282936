// The pieces of the window module (libzirta-window.so), shared between its files: the scheme
// that serves the page and the guard that keeps the web view on it. Main loop only, unless said.
#pragma once

#include <webkit2/webkit2.h>

#include <string>

#include "zirta/platform/window_module.h"

namespace zirta::platform::window {

// Registers the scheme "orlea" on `context`: each request goes to `table->answer`, those under
// "/api/" on a thread of their own, and is finished exactly once on the main loop. `table`
// outlives the context.
void registerScheme(WebKitWebContext* context, const WindowTable* table);

// Keeps `web` on the scene: every navigation and new window away from orlea://app/, and every
// load of an "/api/" address as a page, is refused, in every frame; http and https addresses go
// to `table->openExternal`. No new view is ever made.
void guardNavigation(WebKitWebView* web, const WindowTable* table);

// A user content manager whose document-start script, for the scene's pages only, makes the
// page's fetch calls to "/api/" carry `table->pageKey` in `table->keyHeader`. Without a valid
// key (lower-case hexadecimal) or header name, no script: every API call is then refused.
WebKitUserContentManager* pageKeyContent(const WindowTable* table);

}  // namespace zirta::platform::window
