// The functions of the desktop module (libzirta-desktop.so), the implementations behind the
// module's table: everything of the platform layer that needs GIO or libcurl. Only the module is
// built from these files; the rest of the program reaches them through desktopModule(). Each one
// answers as the public function of the same name does.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "zirta/platform/download.h"
#include "zirta/platform/http.h"
#include "zirta/platform/keychain.h"
#include "zirta/platform/notifications.h"

namespace zirta::platform {
// The local model's types, known only to the files that call or implement it.
struct LocalModelServer;
struct JsonSchemaFormat;
}  // namespace zirta::platform

namespace zirta::platform::desktop {

// The session bus (GDBus); `busAddress` is a D-Bus address.
std::string escapeBusAddressValue(const std::string& value);
uint32_t showNotification(const std::string& busAddress, const DesktopNotification& notification,
                          double timeout);
bool nameHasOwner(const std::string& busAddress, const std::string& name);
bool askToQuit(const std::string& busAddress, const std::string& name);
// Whether the bus at `busAddress` completes a connection within a few seconds.
bool busAnswers(const std::string& busAddress);

// The desktops' Do Not Disturb on the session bus (GDBus); each waits at most `timeout` seconds.
std::optional<std::string> notificationServerName(const std::string& busAddress, double timeout);
std::optional<bool> serverProperty(const std::string& busAddress, const std::string& path,
                                   const std::string& interface, const std::string& property,
                                   double timeout);
bool setServerProperty(const std::string& busAddress, const std::string& path,
                       const std::string& interface, const std::string& property, bool value,
                       double timeout);
std::optional<bool> xfconfBoolean(const std::string& busAddress, const std::string& channel,
                                  const std::string& property, double timeout);
bool setXfconfBoolean(const std::string& busAddress, const std::string& channel,
                      const std::string& property, bool value, double timeout);
std::optional<std::vector<std::string>> makoModes(const std::string& busAddress, double timeout);
bool setMakoModes(const std::string& busAddress, const std::vector<std::string>& modes,
                  double timeout);
bool announceConfigChange(const std::string& busAddress, const std::string& file,
                          const std::string& group, const std::string& key, double timeout);

// Percent escapes (GLib) and launching applications (GAppInfo).
std::optional<std::string> percentDecoded(std::string_view text);
bool openURI(const std::string& address);
bool openApplication(const std::string& identifier);
std::optional<std::string> uriSchemeHandler(const std::string& scheme);
bool applicationInstalled(const std::string& identifier);
bool openFile(const std::filesystem::path& file, const std::string& application);

// The local model server over HTTP (libcurl).
bool isLoopbackAddress(std::string_view base);
std::optional<std::vector<std::string>> listModels(std::string_view base, double timeout);
std::optional<std::string> chatCompletion(const LocalModelServer& server, const std::string& system,
                                          const std::string& user,
                                          const std::optional<JsonSchemaFormat>& format,
                                          double timeout);

// libcurl's one-time set-up, done by the first exchange of any kind.
void initCurl();

// Outside servers over HTTP (libcurl).
HttpResponse httpRequest(const HttpRequest& request);
std::vector<HttpResponse> httpRequests(const std::vector<HttpRequest>& requests);

// Downloads of updates over HTTPS (libcurl).
std::optional<std::string> download(const DownloadRequest& request);

// The keyring of the session bus (libsecret); `busAddress` is the address libsecret's own
// connection reaches.
bool storeSecret(const std::string& busAddress, const std::string& service,
                 const std::string& account, const std::string& secret);
std::optional<std::string> loadSecret(const std::string& busAddress, const std::string& service,
                                      const std::string& account);
bool deleteSecret(const std::string& busAddress, const std::string& service,
                  const std::string& account);
std::set<std::string> secretAccounts(const std::string& busAddress, const std::string& service);
KeyringSecret findKeyringSecret(const std::string& busAddress, const KeyringAttributes& attributes);
bool unlockKeyringSecret(const std::string& busAddress, const KeyringAttributes& attributes);
// KWallet over D-Bus (GIO).
KeyringSecret kwalletSecret(const std::string& busAddress, const std::string& service,
                            const std::string& folder, const std::string& entry);

// The ciphers of an iPhone's encrypted backup (OpenSSL's libcrypto).
std::optional<std::string> pbkdf2Sha256(std::string_view password, std::string_view salt,
                                        uint64_t iterations);
std::optional<std::string> pbkdf2Sha1(std::string_view password, std::string_view salt,
                                      uint64_t iterations);
std::optional<std::string> aesUnwrap(std::string_view kek, std::string_view wrapped);
std::optional<std::string> aesDecryptBackup(std::string_view key, std::string_view data);

}  // namespace zirta::platform::desktop
