// The scene's scheme on WebKitGTK. WebKit calls the handler on the main loop and never says that
// it no longer wants an answer: each request is held by a reference of ours until it is finished,
// exactly once, on the main loop. Static files are answered at once; an API call may block for
// minutes, so it runs on a thread of its own and its answer is handed back to the main loop.
#include <algorithm>
#include <cstring>
#include <thread>
#include <utility>

#include "zirta/platform/window/window.h"

namespace zirta::platform::window {

namespace {

// A request body larger than this is not read: the page sends small forms.
constexpr size_t kMaxBody = 16 * 1024 * 1024;

struct Finishing {
  WebKitURISchemeRequest* request;  // our own reference
  WebAnswer answer;
};

void finish(WebKitURISchemeRequest* request, const WebAnswer& answer) {
  GBytes* bytes = g_bytes_new(answer.body.data(), answer.body.size());
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(answer.body.size()));
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(answer.status), nullptr);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : answer.headers) {
    soup_message_headers_append(headers, name.c_str(), value.c_str());
    // With the header alone WebKitGTK takes the body for application/octet-stream and stops
    // loading the page.
    if (g_ascii_strcasecmp(name.c_str(), "Content-Type") == 0) {
      webkit_uri_scheme_response_set_content_type(response, value.c_str());
    }
  }
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

gboolean finishOnMain(gpointer data) {
  auto* finishing = static_cast<Finishing*>(data);
  finish(finishing->request, finishing->answer);
  g_object_unref(finishing->request);
  delete finishing;
  return G_SOURCE_REMOVE;
}

void addHeader(const char* name, const char* value, gpointer data) {
  static_cast<WebRequest*>(data)->headers.emplace_back(name, value);
}

// Everything of the request but its body, read on the main loop.
WebRequest readRequest(WebKitURISchemeRequest* request) {
  WebRequest out;
  if (const char* method = webkit_uri_scheme_request_get_http_method(request)) out.method = method;
  // Encoded: the path and the query stay as the page sent them, for the program to decode.
  // Relaxed: a malformed escape is the router's to judge, not a reason to lose the request.
  if (GUri* uri = g_uri_parse(
          webkit_uri_scheme_request_get_uri(request),
          static_cast<GUriFlags>(G_URI_FLAGS_ENCODED | G_URI_FLAGS_PARSE_RELAXED), nullptr)) {
    if (const char* path = g_uri_get_path(uri)) out.path = path;
    if (const char* query = g_uri_get_query(uri)) out.query = query;
    g_uri_unref(uri);
  }
  if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request)) {
    soup_message_headers_foreach(headers, addHeader, &out);
  }
  return out;
}

// The body of the request, read whole; nothing when it cannot be read or is too large.
std::optional<std::string> readBody(GInputStream* stream) {
  std::string body;
  if (stream == nullptr) return body;
  char buffer[64 * 1024];
  for (;;) {
    gsize got = 0;
    if (!g_input_stream_read_all(stream, buffer, sizeof buffer, &got, nullptr, nullptr)) {
      return std::nullopt;
    }
    if (body.size() + got > kMaxBody) return std::nullopt;
    body.append(buffer, got);
    if (got < sizeof buffer) return body;
  }
}

WebAnswer tooLarge() {
  WebAnswer answer;
  answer.status = 413;
  answer.headers = {{"Content-Type", "text/plain; charset=utf-8"}, {"Cache-Control", "no-store"}};
  return answer;
}

void handle(WebKitURISchemeRequest* request, gpointer data) {
  const auto* table = static_cast<const WindowTable*>(data);
  WebRequest call = readRequest(request);
  if (!call.path.starts_with("/api/")) {
    finish(request, table->answer(call));
    return;
  }
  g_object_ref(request);
  GInputStream* body = webkit_uri_scheme_request_get_http_body(request);
  std::thread([table, request, body, call = std::move(call)]() mutable {
    std::optional<std::string> bytes = readBody(body);
    if (body != nullptr) g_object_unref(body);
    WebAnswer answer = tooLarge();
    if (bytes) {
      call.body = std::move(*bytes);
      answer = table->answer(call);
    }
    g_idle_add(finishOnMain, new Finishing{request, std::move(answer)});
  }).detach();
}

}  // namespace

void registerScheme(WebKitWebContext* context, const WindowTable* table) {
  webkit_web_context_register_uri_scheme(context, "orlea", handle, const_cast<WindowTable*>(table),
                                         nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, "orlea");
}

}  // namespace zirta::platform::window
