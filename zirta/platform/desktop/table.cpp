#include "zirta/platform/desktop/desktop.h"
#include "zirta/platform/desktop_module.h"

extern "C" const zirta::platform::DesktopTable* zirtaDesktopTable() {
  namespace d = zirta::platform::desktop;
  static const zirta::platform::DesktopTable table = {
      .version = zirta::platform::kDesktopTableVersion,
      .size = sizeof(zirta::platform::DesktopTable),
      .escapeBusAddressValue = d::escapeBusAddressValue,
      .showNotification = d::showNotification,
      .nameHasOwner = d::nameHasOwner,
      .askToQuit = d::askToQuit,
      .percentDecoded = d::percentDecoded,
      .openURI = d::openURI,
      .openApplication = d::openApplication,
      .openFile = d::openFile,
      .isLoopbackAddress = d::isLoopbackAddress,
      .listModels = d::listModels,
      .chatCompletion = d::chatCompletion,
      .httpRequest = d::httpRequest,
      .httpRequests = d::httpRequests,
      .download = d::download,
      .storeSecret = d::storeSecret,
      .loadSecret = d::loadSecret,
      .deleteSecret = d::deleteSecret,
      .secretAccounts = d::secretAccounts,
      .findKeyringSecret = d::findKeyringSecret,
      .unlockKeyringSecret = d::unlockKeyringSecret,
      .kwalletSecret = d::kwalletSecret,
      .pbkdf2Sha256 = d::pbkdf2Sha256,
      .pbkdf2Sha1 = d::pbkdf2Sha1,
      .aesUnwrap = d::aesUnwrap,
      .aesDecryptBackup = d::aesDecryptBackup,
      .notificationServerName = d::notificationServerName,
      .serverProperty = d::serverProperty,
      .setServerProperty = d::setServerProperty,
      .xfconfBoolean = d::xfconfBoolean,
      .setXfconfBoolean = d::setXfconfBoolean,
      .makoModes = d::makoModes,
      .setMakoModes = d::setMakoModes,
      .announceConfigChange = d::announceConfigChange,
      .uriSchemeHandler = d::uriSchemeHandler,
      .applicationInstalled = d::applicationInstalled,
  };
  return &table;
}
