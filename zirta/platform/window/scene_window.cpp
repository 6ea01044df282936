// The window application on GTK 3: one GtkApplication that owns the bus name of the program's
// identifier (a second start presents the first window and ends; a start with "replace" takes the
// name over and the old copy ends), one window with a header bar and its primary menu, holding
// the web view of the scene. The window and the page follow the system's light or dark choice:
// the desktop portal's org.freedesktop.appearance "color-scheme", live, or, where no portal
// answers, GTK's own theme; WebKit hands the choice to the page as prefers-color-scheme.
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

constexpr int kMinWidth = 640;
constexpr int kMinHeight = 480;
// The window's colour under the page, dark and light: the page's own background.
constexpr const char* kDarkBackground = "window { background-color: rgb(8, 13, 20); }";
constexpr const char* kLightBackground = "window { background-color: rgb(246, 243, 236); }";
constexpr const char* kPortal = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kPortalSettings = "org.freedesktop.portal.Settings";
// How long the portal may take to say the colour scheme; the window opens dark meanwhile.
constexpr int kPortalWaitMs = 2000;
// How long another thread waits for the main loop to take the clipboard.
constexpr auto kClipboardWait = std::chrono::seconds(10);

struct Scene {
  const WindowTable* table = nullptr;
  GtkApplication* app = nullptr;
  GtkWindow* window = nullptr;
  WebKitWebView* web = nullptr;
  GtkWidget* menuButton = nullptr;
  GtkCssProvider* background = nullptr;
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

void settingsAction(GSimpleAction*, GVariant*, gpointer) {
  evaluate("window.__orlea && window.__orlea.show && window.__orlea.show('impostazioni')");
}

void menuAction(GSimpleAction*, GVariant*, gpointer) {
  GtkToggleButton* button = GTK_TOGGLE_BUTTON(scene().menuButton);
  gtk_toggle_button_set_active(button, !gtk_toggle_button_get_active(button));
}

void aboutAction(GSimpleAction*, GVariant*, gpointer) {
  const Scene& s = scene();
  GtkWidget* about = gtk_about_dialog_new();
  GtkAboutDialog* dialog = GTK_ABOUT_DIALOG(about);
  gtk_about_dialog_set_program_name(dialog, texts::kTitle);
  gtk_about_dialog_set_version(dialog, s.table->programVersion.c_str());
  gtk_about_dialog_set_comments(dialog, texts::kAboutComments);
  gtk_about_dialog_set_logo_icon_name(dialog, s.table->applicationId.c_str());
  if (s.table->icon) {
    GdkPixbuf* logo = gdk_pixbuf_new_from_file_at_size(s.table->icon->c_str(), 128, 128, nullptr);
    if (logo != nullptr) {
      gtk_about_dialog_set_logo(dialog, logo);
      g_object_unref(logo);
    }
  }
  gtk_window_set_transient_for(GTK_WINDOW(about), s.window);
  gtk_window_set_modal(GTK_WINDOW(about), TRUE);
  g_signal_connect(about, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
  gtk_widget_show(about);
}

// The header bar: the title, the window's buttons, and the primary menu at the end.
GtkWidget* headerBar(GtkApplication* app, GtkApplicationWindow* window) {
  addAction(G_ACTION_MAP(app), "reload", G_CALLBACK(reloadAction), nullptr);
  addAction(G_ACTION_MAP(app), "about", G_CALLBACK(aboutAction), nullptr);
  addAction(G_ACTION_MAP(window), "settings", G_CALLBACK(settingsAction), nullptr);
  addAction(G_ACTION_MAP(window), "menu", G_CALLBACK(menuAction), nullptr);
  addAction(G_ACTION_MAP(window), "copy", G_CALLBACK(editAction),
            const_cast<char*>(WEBKIT_EDITING_COMMAND_COPY));
  addAction(G_ACTION_MAP(window), "paste", G_CALLBACK(editAction),
            const_cast<char*>(WEBKIT_EDITING_COMMAND_PASTE));
  addAction(G_ACTION_MAP(window), "select-all", G_CALLBACK(editAction),
            const_cast<char*>(WEBKIT_EDITING_COMMAND_SELECT_ALL));
  struct {
    const char* action;
    const char* keys;
  } accelerators[] = {{"app.reload", "<Control>r"},       {"app.quit", "<Control>q"},
                      {"win.settings", "<Control>comma"}, {"win.menu", "F10"},
                      {"win.copy", "<Control>c"},         {"win.paste", "<Control>v"},
                      {"win.select-all", "<Control>a"}};
  for (const auto& a : accelerators) {
    const char* keys[] = {a.keys, nullptr};
    gtk_application_set_accels_for_action(app, a.action, keys);
  }

  GMenu* menu = g_menu_new();
  GMenu* views = g_menu_new();
  g_menu_append(views, texts::kSettings, "win.settings");
  g_menu_append(views, texts::kReload, "app.reload");
  g_menu_append_section(menu, nullptr, G_MENU_MODEL(views));
  GMenu* program = g_menu_new();
  g_menu_append(program, texts::kAbout, "app.about");
  g_menu_append(program, texts::kQuit, "app.quit");
  g_menu_append_section(menu, nullptr, G_MENU_MODEL(program));

  GtkWidget* button = gtk_menu_button_new();
  gtk_menu_button_set_menu_model(GTK_MENU_BUTTON(button), G_MENU_MODEL(menu));
  gtk_button_set_image(GTK_BUTTON(button),
                       gtk_image_new_from_icon_name("open-menu-symbolic", GTK_ICON_SIZE_BUTTON));
  gtk_widget_set_tooltip_text(button, texts::kMenu);
  atk_object_set_name(gtk_widget_get_accessible(button), texts::kMenu);
  scene().menuButton = button;
  g_object_unref(program);
  g_object_unref(views);
  g_object_unref(menu);

  GtkWidget* header = gtk_header_bar_new();
  gtk_header_bar_set_title(GTK_HEADER_BAR(header), texts::kTitle);
  gtk_header_bar_set_show_close_button(GTK_HEADER_BAR(header), TRUE);
  gtk_header_bar_pack_end(GTK_HEADER_BAR(header), button);
  return header;
}

// --- Light or dark ----------------------------------------------------------------------------

// GTK's dark variant, which the header bar follows and WebKit hands to the page; the window's
// own colour under the page follows too.
void applyDark(bool dark) {
  Scene& s = scene();
  g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", dark, nullptr);
  gtk_css_provider_load_from_data(s.background, dark ? kDarkBackground : kLightBackground, -1,
                                  nullptr);
}

// The portal's value: 1 dark, 2 light; 0 (no preference) is our own default, dark.
void applyPortalScheme(GVariant* value) {
  while (value != nullptr && g_variant_is_of_type(value, G_VARIANT_TYPE_VARIANT)) {
    GVariant* inner = g_variant_get_variant(value);
    g_variant_unref(value);
    value = inner;
  }
  if (value == nullptr) return;
  if (g_variant_is_of_type(value, G_VARIANT_TYPE_UINT32))
    applyDark(g_variant_get_uint32(value) != 2);
  g_variant_unref(value);
}

// Where no portal answers, GTK's theme decides: a dark variant asked for or a dark theme.
void applyThemeScheme() {
  gboolean preferDark = FALSE;
  gchar* theme = nullptr;
  g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &preferDark,
               "gtk-theme-name", &theme, nullptr);
  const char* variant = g_getenv("GTK_THEME");
  const bool dark = preferDark || (theme != nullptr && g_str_has_suffix(theme, "-dark")) ||
                    (variant != nullptr && g_str_has_suffix(variant, ":dark"));
  g_free(theme);
  applyDark(dark);
}

void schemeRead(GObject* source, GAsyncResult* result, gpointer) {
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
  if (reply == nullptr) {
    applyThemeScheme();
    return;
  }
  GVariant* value = nullptr;
  g_variant_get(reply, "(v)", &value);
  g_variant_unref(reply);
  applyPortalScheme(value);
}

void settingChanged(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                    GVariant* parameters, gpointer) {
  const gchar* space = nullptr;
  const gchar* key = nullptr;
  GVariant* value = nullptr;
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ssv)"))) return;
  g_variant_get(parameters, "(&s&sv)", &space, &key, &value);
  if (g_strcmp0(space, "org.freedesktop.appearance") == 0 && g_strcmp0(key, "color-scheme") == 0) {
    applyPortalScheme(value);
  } else {
    g_variant_unref(value);
  }
}

// A click on one of our notifications (the server's ActionInvoked): the window comes to the front
// at the notification's place.
void actionInvoked(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                   GVariant* parameters, gpointer) {
  Scene& s = scene();
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)")) || s.window == nullptr ||
      !s.table->notificationOpening) {
    return;
  }
  guint32 id = 0;
  const gchar* key = nullptr;
  g_variant_get(parameters, "(u&s)", &id, &key);
  if (g_strcmp0(key, "default") != 0 && g_strcmp0(key, "apri") != 0) return;
  const std::optional<std::string> script = s.table->notificationOpening(id);
  if (!script) return;
  gtk_window_present(s.window);
  if (s.loaded) {
    evaluate(*script);
  } else {
    s.afterLoad.push_back([opening = *script] { evaluate(opening); });
  }
}

void followNotifications(GtkApplication* app) {
  GDBusConnection* bus = g_application_get_dbus_connection(G_APPLICATION(app));
  if (bus == nullptr) return;
  g_dbus_connection_signal_subscribe(bus, "org.freedesktop.Notifications",
                                     "org.freedesktop.Notifications", "ActionInvoked",
                                     "/org/freedesktop/Notifications", nullptr,
                                     G_DBUS_SIGNAL_FLAGS_NONE, actionInvoked, nullptr, nullptr);
}

// Asks the portal once, without waiting for it, and listens to its changes.
void followColorScheme(GtkApplication* app) {
  GDBusConnection* bus = g_application_get_dbus_connection(G_APPLICATION(app));
  if (bus == nullptr) {
    applyThemeScheme();
    return;
  }
  g_dbus_connection_signal_subscribe(bus, kPortal, kPortalSettings, "SettingChanged", kPortalPath,
                                     nullptr, G_DBUS_SIGNAL_FLAGS_NONE, settingChanged, nullptr,
                                     nullptr);
  g_dbus_connection_call(bus, kPortal, kPortalPath, kPortalSettings, "Read",
                         g_variant_new("(ss)", "org.freedesktop.appearance", "color-scheme"),
                         G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, kPortalWaitMs, nullptr,
                         schemeRead, nullptr);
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
  Scene& s = scene();
  s.background = gtk_css_provider_new();
  gtk_css_provider_load_from_data(s.background, kDarkBackground, -1, nullptr);
  gtk_style_context_add_provider(gtk_widget_get_style_context(window),
                                 GTK_STYLE_PROVIDER(s.background),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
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
  gtk_window_set_titlebar(s.window, headerBar(app, GTK_APPLICATION_WINDOW(window)));
  followColorScheme(app);
  followNotifications(app);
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
  // The window's class is the application's identifier, as its desktop entry's StartupWMClass.
  g_set_prgname(table->applicationId.c_str());
  gdk_set_program_class(table->applicationId.c_str());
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
