#include "zirta/silence/desktop_silence.h"

#include "zirta/platform/do_not_disturb.h"
#include "zirta/silence/texts.h"

namespace zirta {

namespace texts = silence_texts;

namespace {

bool ready(const platform::DoNotDisturbServer& server, const platform::DesktopSession& session) {
  return server.ready == nullptr || server.ready(session);
}

}  // namespace

DesktopFound desktopFound(const std::filesystem::path& home) {
  const platform::DesktopSession session = platform::desktopSession(home);
  const platform::FoundDesktop found = platform::findDesktop(session);
  DesktopFound result;
  result.desktop = found.server ? found.server->desktop : texts::kDesktopUnsupported;
  result.serverName = found.serverName.value_or("");
  if (found.server) {
    result.switchable = ready(*found.server, session);
    result.modeUndefined = !result.switchable;
    result.criticalShown = found.server->criticalShown;
  }
  return result;
}

bool desktopSilenceReady(const std::filesystem::path& home) {
  const platform::DesktopSession session = platform::desktopSession(home);
  const platform::FoundDesktop found = platform::findDesktop(session);
  return found.server && ready(*found.server, session);
}

std::optional<bool> desktopDoNotDisturbOn(const std::filesystem::path& home) {
  const platform::DesktopSession session = platform::desktopSession(home);
  const platform::FoundDesktop found = platform::findDesktop(session);
  if (!found.server) return std::nullopt;
  return found.server->readBack(session);
}

DesktopSwitched switchDesktopSilence(bool on, double end, bool keepUsersOwn,
                                     const std::filesystem::path& home) {
  const platform::DesktopSession session = platform::desktopSession(home);
  const platform::FoundDesktop found = platform::findDesktop(session);
  DesktopSwitched result;
  if (!found.server || !ready(*found.server, session)) return result;
  const platform::DoNotDisturbServer& server = *found.server;
  if (on && keepUsersOwn && server.sharesUserState && server.readBack(session) == true) {
    result.ok = result.foundOn = true;
    return result;
  }
  result.ok = on ? server.switchOn(session, end) : server.switchOff(session, end);
  return result;
}

}  // namespace zirta
