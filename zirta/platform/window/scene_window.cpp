// The window application on GTK 3: one GtkApplication that owns the bus name of the program's
// identifier (a second start presents the first window and ends; a start with "replace" takes the
// name over and the old copy ends), one window holding nothing but the web view of the scene.
// Everything here runs on the main loop, except where the services say otherwise.
#include <glib-unix.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <future>
#include <memory>
#include <vector>

#include "zirta/platform/window/texts.h"
#include "zirta/platform/window/window.h"

namespace zirta::platform::window {

namespace {

namespace texts = window_texts;

constexpr int kMinWidth = 900;
constexpr int kMinHeight = 600;
// How long another thread waits for the main loop to take the clipboard.
constexpr auto kClipboardWait = std::chrono::seconds(10);

struct Scene {
  const WindowTable* table = nullptr;
  GtkApplication* app = nullptr;
  GtkWindow* window = nullptr;
  WebKitWebView* web = nullptr;
  WindowGeometry geometry;
  bool mapped = false;
  bool iconified = false;
  bool loaded = false;
  std::vector<std::function<void()>> afterLoad;
};

Scene& scene() {
  static Scene one;
  return one;
}

void evaluate(const std::string& script) {
  if (scene().web == nullptr) return;
  webkit_web_view_evaluate_javascript(scene().web, script.c_str(), -1, nullptr, nullptr, nullptr,
                                      nullptr, nullptr);
}

void focusScene() {
  gtk_widget_grab_focus(GTK_WIDGET(scene().web));
  evaluate(
      "document.activeElement === document.body || document.activeElement === null ? "
      "document.body.focus() : 0");
}

void tellVisible() {
  const Scene& s = scene();
  const bool visible = s.table->alwaysVisible || (s.mapped && !s.iconified);
  evaluate(std::string("window.__orlea && window.__orlea.visible(") + (visible ? "true" : "false") +
           ")");
}

// Runs the main loop's work handed over by runOnMain.
gboolean runWork(gpointer data) {
  auto* work = static_cast<std::function<void()>*>(data);
  (*work)();
  return G_SOURCE_REMOVE;
}

void deleteWork(gpointer data) { delete static_cast<std::function<void()>*>(data); }

void runOnMain(std::function<void()> work, double delay) {
  auto* held = new std::function<void()>(std::move(work));
  if (!(delay > 0)) {
    g_idle_add_full(G_PRIORITY_DEFAULT, runWork, held, deleteWork);
    return;
  }
  const double ms = std::min(delay * 1000, 24.0 * 24 * 3600 * 1000);
  g_timeout_add_full(G_PRIORITY_DEFAULT, static_cast<guint>(ms), runWork, held, deleteWork);
}

// A script's value as text: a text as it is, undefined as empty text, anything else as its JSON
// text (a function, which has none, as empty text).
std::string valueText(JSCValue* value) {
  if (jsc_value_is_undefined(value)) return {};
  char* text =
      jsc_value_is_string(value) ? jsc_value_to_string(value) : jsc_value_to_json(value, 0);
  if (text == nullptr) return {};
  std::string out = text;
  g_free(text);
  return out;
}

void scriptFinished(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<std::function<void(const ScriptResult&)>> done(
      static_cast<std::function<void(const ScriptResult&)>*>(data));
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source),
                                                                          result, &error);
  ScriptResult out;
  if (value != nullptr) {
    out.ok = true;
    out.text = valueText(value);
    g_object_unref(value);
  } else {
    out.text = error != nullptr && error->message != nullptr ? error->message : "";
  }
  g_clear_error(&error);
  (*done)(out);
}

void runScript(const std::string& body, std::function<void(const ScriptResult&)> done) {
  Scene& s = scene();
  // Before the scene has loaded, the script would run in an empty document that the scene
  // then replaces.
  if (!s.loaded) {
    s.afterLoad.push_back([body, done] { runScript(body, done); });
    return;
  }
  webkit_web_view_call_async_javascript_function(
      s.web, body.c_str(), -1, nullptr, nullptr, nullptr, nullptr, scriptFinished,
      new std::function<void(const ScriptResult&)>(std::move(done)));
}

bool putText(const std::string& text) {
  GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
  if (clipboard == nullptr) return false;
  gtk_clipboard_set_text(clipboard, text.data(), static_cast<gint>(text.size()));
  return true;
}

bool writeClipboard(const std::string& text) {
  if (g_main_context_is_owner(g_main_context_default())) return putText(text);
  auto done = std::make_shared<std::promise<bool>>();
  std::future<bool> answer = done->get_future();
  runOnMain([text, done] { done->set_value(putText(text)); }, 0);
  if (answer.wait_for(kClipboardWait) != std::future_status::ready) return false;
  return answer.get();
}

void quit() {
  runOnMain([] { g_application_quit(G_APPLICATION(scene().app)); }, 0);
}

void loadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer) {
  if (event != WEBKIT_LOAD_FINISHED) return;
  Scene& s = scene();
  focusScene();
  tellVisible();
  if (s.loaded) return;
  s.loaded = true;
  std::vector<std::function<void()>> waiting;
  waiting.swap(s.afterLoad);
  for (auto& work : waiting) work();
}

void activeChanged(GObject*, GParamSpec*, gpointer) {
  if (gtk_window_is_active(scene().window)) {
    focusScene();
    evaluate("window.__orlea && window.__orlea.focus(true)");
  } else {
    evaluate("window.__orlea && window.__orlea.focus(false)");
  }
}

gboolean stateChanged(GtkWidget*, GdkEventWindowState* event, gpointer) {
  Scene& s = scene();
  s.geometry.maximised = (event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
  const bool iconified = (event->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0;
  if (iconified != s.iconified) {
    s.iconified = iconified;
    tellVisible();
  }
  return FALSE;
}

gboolean mapChanged(GtkWidget*, GdkEvent* event, gpointer) {
  scene().mapped = event->type == GDK_MAP;
  tellVisible();
  return FALSE;
}

gboolean configured(GtkWidget*, GdkEvent*, gpointer) {
  Scene& s = scene();
  // A maximised window keeps the size it will come back to.
  if (!gtk_window_is_maximized(s.window)) {
    gtk_window_get_size(s.window, &s.geometry.width, &s.geometry.height);
  }
  return FALSE;
}

void editAction(GSimpleAction*, GVariant*, gpointer command) {
  webkit_web_view_execute_editing_command(scene().web, static_cast<const char*>(command));
}

void reloadAction(GSimpleAction*, GVariant*, gpointer) { webkit_web_view_reload(scene().web); }

void quitAction(GSimpleAction*, GVariant*, gpointer) {
  g_application_quit(G_APPLICATION(scene().app));
}

void addAction(GActionMap* map, const char* name, GCallback activate, gpointer data) {
  GSimpleAction* action = g_simple_action_new(name, nullptr);
  g_signal_connect(action, "activate", activate, data);
  g_action_map_add_action(map, G_ACTION(action));
  g_object_unref(action);
}

void installMenus(GtkApplication* app, GtkApplicationWindow* window) {
  addAction(G_ACTION_MAP(app), "reload", G_CALLBACK(reloadAction), nullptr);
  addAction(G_ACTION_MAP(window), "copy", G_CALLBACK(editAction),
            const_cast<char*>(WEBKIT_EDITING_COMMAND_COPY));
  addAction(G_ACTION_MAP(window), "paste", G_CALLBACK(editAction),
            const_cast<char*>(WEBKIT_EDITING_COMMAND_PASTE));
  addAction(G_ACTION_MAP(window), "select-all", G_CALLBACK(editAction),
            const_cast<char*>(WEBKIT_EDITING_COMMAND_SELECT_ALL));
  struct {
    const char* action;
    const char* keys;
  } accelerators[] = {{"app.reload", "<Control>r"},
                      {"app.quit", "<Control>q"},
                      {"win.copy", "<Control>c"},
                      {"win.paste", "<Control>v"},
                      {"win.select-all", "<Control>a"}};
  for (const auto& a : accelerators) {
    const char* keys[] = {a.keys, nullptr};
    gtk_application_set_accels_for_action(app, a.action, keys);
  }

  GMenu* bar = g_menu_new();
  GMenu* application = g_menu_new();
  g_menu_append(application, texts::kReload, "app.reload");
  GMenu* ending = g_menu_new();
  g_menu_append(ending, texts::kQuit, "app.quit");
  g_menu_append_section(application, nullptr, G_MENU_MODEL(ending));
  g_menu_append_submenu(bar, texts::kTitle, G_MENU_MODEL(application));
  GMenu* edit = g_menu_new();
  g_menu_append(edit, texts::kCopy, "win.copy");
  g_menu_append(edit, texts::kPaste, "win.paste");
  g_menu_append(edit, texts::kSelectAll, "win.select-all");
  g_menu_append_submenu(bar, texts::kEdit, G_MENU_MODEL(edit));
  gtk_application_set_menubar(app, G_MENU_MODEL(bar));
  g_object_unref(edit);
  g_object_unref(ending);
  g_object_unref(application);
  g_object_unref(bar);
}

WebKitWebView* makeWebView(const WindowTable* table) {
  // Ephemeral: nothing of the page (caches, storage) is kept on disk between launches.
  WebKitWebContext* context = webkit_web_context_new_ephemeral();
  // Under LANG=C.UTF-8 the page's language would be "C", which Intl refuses.
  const char* const languages[] = {"it-IT", nullptr};
  webkit_web_context_set_preferred_languages(context, languages);
  registerScheme(context, table);
  WebKitUserContentManager* content = pageKeyContent(table);
  auto* web = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                           "user-content-manager", content, nullptr));
  g_object_unref(content);
  g_object_unref(context);
  WebKitSettings* settings = webkit_web_view_get_settings(web);
  webkit_settings_set_enable_developer_extras(settings, TRUE);
  // A new window is never made: the request only reaches decide-policy, which hands web
  // addresses to the browser.
  webkit_settings_set_javascript_can_open_windows_automatically(settings, TRUE);
  // The window's colour shows through until the page draws.
  const GdkRGBA clear = {0, 0, 0, 0};
  webkit_web_view_set_background_color(web, &clear);
  guardNavigation(web, table);
  g_signal_connect(web, "load-changed", G_CALLBACK(loadChanged), nullptr);
  return web;
}

void paintBackground(GtkWidget* window) {
  GtkCssProvider* css = gtk_css_provider_new();
  gtk_css_provider_load_from_data(css, "window { background-color: rgb(8, 13, 20); }", -1, nullptr);
  gtk_style_context_add_provider(gtk_widget_get_style_context(window), GTK_STYLE_PROVIDER(css),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(css);
}

void activate(GtkApplication* app, gpointer) {
  Scene& s = scene();
  if (s.window != nullptr) {
    gtk_window_present(s.window);
    return;
  }
  const WindowTable* table = s.table;
  if (table->icon) gtk_window_set_default_icon_from_file(table->icon->c_str(), nullptr);
  s.web = makeWebView(table);
  GtkWidget* window = gtk_application_window_new(app);
  s.window = GTK_WINDOW(window);
  gtk_window_set_title(s.window, texts::kTitle);
  gtk_widget_set_size_request(window, kMinWidth, kMinHeight);
  gtk_window_set_default_size(s.window, std::max(s.geometry.width, kMinWidth),
                              std::max(s.geometry.height, kMinHeight));
  gtk_window_set_position(s.window, GTK_WIN_POS_CENTER);
  if (s.geometry.maximised) gtk_window_maximize(s.window);
  paintBackground(window);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(s.web));
  installMenus(app, GTK_APPLICATION_WINDOW(window));
  g_signal_connect(window, "notify::is-active", G_CALLBACK(activeChanged), nullptr);
  g_signal_connect(window, "window-state-event", G_CALLBACK(stateChanged), nullptr);
  g_signal_connect(window, "map-event", G_CALLBACK(mapChanged), nullptr);
  g_signal_connect(window, "unmap-event", G_CALLBACK(mapChanged), nullptr);
  g_signal_connect(window, "configure-event", G_CALLBACK(configured), nullptr);
  gtk_widget_show_all(window);
  gtk_window_present(s.window);

  if (table->started) {
    WindowServices services;
    services.runOnMain = runOnMain;
    services.quit = quit;
    services.runScript = runScript;
    services.writeClipboard = writeClipboard;
    table->started(services);
  }
  webkit_web_view_load_uri(s.web, table->address.c_str());
}

void shutdown(GApplication*, gpointer) {
  const Scene& s = scene();
  if (s.window != nullptr && s.table->saveGeometry) s.table->saveGeometry(s.geometry);
}

gboolean terminate(gpointer) {
  g_application_quit(G_APPLICATION(scene().app));
  return G_SOURCE_CONTINUE;
}

}  // namespace

}  // namespace zirta::platform::window

extern "C" int zirtaRunWindow(const zirta::platform::WindowTable* table) {
  using zirta::platform::WindowOutcome;
  namespace w = zirta::platform::window;
  if (table == nullptr || table->version != zirta::platform::kWindowTableVersion ||
      table->size != sizeof(zirta::platform::WindowTable)) {
    return static_cast<int>(WindowOutcome::kWrongTable);
  }
  if (!gtk_init_check(nullptr, nullptr)) return static_cast<int>(WindowOutcome::kNoDisplay);
  w::Scene& s = w::scene();
  s.table = table;
  s.geometry = table->geometry;
  s.app = gtk_application_new(table->applicationId.c_str(), G_APPLICATION_ALLOW_REPLACEMENT);
  g_signal_connect(s.app, "activate", G_CALLBACK(w::activate), nullptr);
  g_signal_connect(s.app, "shutdown", G_CALLBACK(w::shutdown), nullptr);
  w::addAction(G_ACTION_MAP(s.app), "quit", G_CALLBACK(w::quitAction), nullptr);
  g_unix_signal_add(SIGTERM, w::terminate, nullptr);
  g_unix_signal_add(SIGINT, w::terminate, nullptr);
  // Only the option GApplication itself should see: whatever else the command line held has
  // already been judged by the program.
  std::vector<char*> argv = {const_cast<char*>("zirta")};
  if (table->replace) argv.push_back(const_cast<char*>("--gapplication-replace"));
  g_application_run(G_APPLICATION(s.app), static_cast<int>(argv.size()), argv.data());
  // The application is not released: threads of the scheme may still answer into it, and the
  // program ends the process next.
  return static_cast<int>(WindowOutcome::kRan);
}
