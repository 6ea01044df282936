#include "zirta/sources/stores.h"

#include <algorithm>

#include "zirta/platform/files.h"
#include "zirta/sources/calls.h"
#include "zirta/sources/chatty.h"
#include "zirta/sources/evolution.h"
#include "zirta/sources/gnome_calls.h"
#include "zirta/sources/iphone_sources.h"
#include "zirta/sources/mail.h"
#include "zirta/sources/messages.h"
#include "zirta/sources/paths.h"
#include "zirta/sources/phone_reports.h"
#include "zirta/sources/signal.h"
#include "zirta/sources/signal_key.h"
#include "zirta/sources/store_reports.h"
#include "zirta/sources/texts.h"
#include "zirta/sources/thunderbird.h"
#include "zirta/sources/whatsapp.h"
#include "zirta/sources/whatsapp_groups.h"

namespace zirta {

namespace {

constexpr StoreFeed kMessagesFeeds[] = {
    {.channel = kChannelMessages,
     .readKey = kChannelMessages,
     .enabled = &Settings::messages,
     .debts = [](ScanContext& c, const SourceStatements& s) { return messagesDebts(c, s); }},
};

constexpr StoreFeed kWhatsAppFeeds[] = {
    {.channel = kChannelWhatsApp,
     .readKey = kChannelWhatsApp,
     .enabled = &Settings::whatsapp,
     .debts = [](ScanContext& c, const SourceStatements& s) { return whatsappDebts(c, s); }},
    {.channel = kChannelGroup,
     .readKey = kReadGroups,
     .enabled = &Settings::groups,
     .debts = [](ScanContext& c, const SourceStatements& s) { return whatsappGroupDebts(c, s); }},
};

constexpr StoreFeed kMailFeeds[] = {
    {.channel = kChannelMail,
     .readKey = kChannelMail,
     .enabled = &Settings::mail,
     .debts = [](ScanContext& c, const SourceStatements& s) { return mailDebts(c, s); }},
};

constexpr StoreFeed kCallsFeeds[] = {
    {.channel = kChannelCalls,
     .readKey = kChannelCalls,
     .enabled = &Settings::calls,
     .debts = [](ScanContext& c, const SourceStatements& s) { return callDebts(c, s); },
     .namedInReport = false},
};

constexpr StoreFeed kIPhoneFeeds[] = {
    {.channel = kChannelMessages,
     .readKey = kChannelMessages,
     .enabled = &Settings::messages,
     .debts = iphoneMessagesDebts},
    {.channel = kChannelWhatsApp,
     .readKey = kChannelWhatsApp,
     .enabled = &Settings::whatsapp,
     .debts = iphoneWhatsAppDebts},
    {.channel = kChannelGroup,
     .readKey = kReadGroups,
     .enabled = &Settings::groups,
     .debts = iphoneGroupDebts},
    {.channel = kChannelCalls,
     .readKey = kChannelCalls,
     .enabled = &Settings::calls,
     .debts = iphoneCallDebts,
     .namedInReport = false},
};

constexpr StoreFeed kChattyFeeds[] = {
    {.channel = kChannelMessages,
     .readKey = kChannelMessages,
     .enabled = &Settings::messages,
     .debts = [](ScanContext& c, const SourceStatements& s) { return chattyDebts(c, s); }},
    {.channel = kChannelGroup,
     .readKey = kReadGroups,
     .enabled = &Settings::groups,
     .debts = [](ScanContext& c, const SourceStatements& s) { return chattyGroupDebts(c, s); }},
};

constexpr StoreFeed kGnomeCallsFeeds[] = {
    {.channel = kChannelCalls,
     .readKey = kChannelCalls,
     .enabled = &Settings::calls,
     .debts = [](ScanContext& c, const SourceStatements& s) { return gnomeCallsDebts(c, s); },
     .namedInReport = false},
};

// A store of another platform is looked at only where it exists.
std::optional<std::filesystem::path> ifPresent(std::filesystem::path path) {
  if (platform::regularFileStatus(path) == platform::FileStatus::kNotFound) return std::nullopt;
  return path;
}

// Thunderbird keeps its profiles in one of three places, each a store of its own.
template <int Root>
std::vector<Debt> thunderbirdRootDebts(ScanContext& c, const SourceStatements& s) {
  return thunderbirdDebts(c, thunderbirdRoots(c.home)[Root], s);
}

template <int Root>
std::optional<std::filesystem::path> thunderbirdIni(ScanContext& c) {
  std::filesystem::path ini = thunderbirdRoots(c.home)[Root] / "profiles.ini";
  std::error_code ec;
  if (!std::filesystem::exists(ini, ec)) return std::nullopt;
  return ini;
}

template <int Root>
constexpr StoreFeed kThunderbirdFeeds[] = {
    {.channel = kChannelMail,
     .readKey = kChannelMail,
     .enabled = &Settings::mail,
     .debts = thunderbirdRootDebts<Root>},
};

// Signal's groups answer to the switch of every store's groups as well as to Signal's own.
constexpr StoreFeed kSignalFeeds[] = {
    {.channel = kChannelSignal,
     .readKey = kChannelSignal,
     .enabled = &Settings::signal,
     .debts = [](ScanContext& c, const SourceStatements& s) { return signalDebts(c, s); }},
    {.channel = kChannelGroup,
     .readKey = kReadGroups,
     .enabled = &Settings::groups,
     .debts = [](ScanContext& c, const SourceStatements& s) { return signalGroupDebts(c, s); },
     .namedInReport = false,
     .alsoEnabled = &Settings::signal},
};

constexpr StoreFeed kEvolutionFeeds[] = {
    {.channel = kChannelMail,
     .readKey = kChannelMail,
     .enabled = &Settings::mail,
     .debts = [](ScanContext& c, const SourceStatements& s) { return evolutionDebts(c, s); }},
};

// Every store, in the scan's order: the order in which their debts are collected.
const MessageStore kStores[] = {
    {.id = "messaggi",
     .name = "Messaggi",
     .feeds = kMessagesFeeds,
     .lookedFor = "~/Library/Messages/chat.db",
     .locate = [](ScanContext& c) -> std::optional<std::filesystem::path> {
       return messagesPath(c.home);
     },
     .watched = withWriteAheadLog,
     .schema = nullptr,
     .freshness = messagesFreshness,
     .macStore = true,
     .application = "Messaggi",
     .uriScheme = "imessage"},
    {.id = "whatsapp",
     .name = "WhatsApp",
     .feeds = kWhatsAppFeeds,
     .lookedFor =
         "~/Library/Group Containers/group.net.whatsapp.WhatsApp.shared/ChatStorage.sqlite",
     .locate = [](ScanContext& c) -> std::optional<std::filesystem::path> {
       return waPath(c.home);
     },
     .watched = withWriteAheadLog,
     .schema = &kWhatsAppSchema,
     .freshness = whatsappFreshness,
     .macStore = true,
     .application = "WhatsApp",
     .uriScheme = "whatsapp"},
    {.id = "email",
     .name = "Mail",
     .feeds = kMailFeeds,
     .lookedFor = "~/Library/Mail/V*/MailData/Envelope Index",
     .locate = mailIndexPath,
     .watched = withWriteAheadLog,
     .schema = &kMailSchema,
     .freshness = mailFreshness,
     .macStore = true,
     .application = "Mail",
     .uriScheme = "message"},
    {.id = "chiamate",
     .name = "Chiamate",
     .feeds = kCallsFeeds,
     .lookedFor = "~/Library/Application Support/CallHistoryDB/CallHistory.storedata",
     .locate = [](ScanContext& c) -> std::optional<std::filesystem::path> {
       return callDBPath(c.home);
     },
     .watched = withWriteAheadLog,
     .schema = &kCallsSchema,
     .freshness = callsFreshness,
     .macStore = true,
     .application = "Messaggi",
     .uriScheme = "imessage"},
    {.id = "iphone",
     .name = "Backup dell'iPhone",
     .feeds = kIPhoneFeeds,
     .lookedFor = "~/iPhone, ~/Backup, ~/Documents o la cartella scelta: <UDID>/Manifest.db",
     .locate = iphoneBackupManifest,
     .watched = iphoneBackupWatched,
     .schema = &kIPhoneReportSection,
     .freshness = iphoneFreshness,
     .macStore = false,
     .application = "iPhone",
     .uriScheme = "",
     // An encrypted backup's Manifest.db opens only with its keys: the readers tell why not.
     .locatesDatabase = false},
    {.id = "chatty",
     .name = "Chatty",
     .feeds = kChattyFeeds,
     .lookedFor = "~/.purple/chatty/db/chatty-history.db",
     .locate = [](ScanContext& c) { return ifPresent(chattyPath(c.home)); },
     .watched = withWriteAheadLog,
     .schema = &kChattyReportSection,
     .freshness = chattyFreshness,
     .macStore = false,
     .application = "Chatty",
     .uriScheme = "sms"},
    {.id = "chiamate-gnome",
     .name = "Chiamate di GNOME",
     .feeds = kGnomeCallsFeeds,
     .lookedFor = "~/.local/share/calls/records.db (o $XDG_DATA_HOME/calls/records.db)",
     .locate = [](ScanContext& c) { return ifPresent(gnomeCallsPath(c.home)); },
     .watched = withWriteAheadLog,
     .schema = &kGnomeCallsReportSection,
     .freshness = gnomeCallsFreshness,
     .macStore = false,
     .application = "Chiamate",
     .uriScheme = "tel"},
    {.id = "thunderbird",
     .name = "Thunderbird",
     .feeds = kThunderbirdFeeds<0>,
     .lookedFor = "~/.thunderbird/profiles.ini (ogni profilo: global-messages-db.sqlite)",
     .locate = thunderbirdIni<0>,
     .watched = thunderbirdWatched,
     .schema = nullptr,
     .freshness = thunderbirdFreshness,
     .macStore = false,
     .application = "Thunderbird",
     .uriScheme = "mid",
     .locatesDatabase = false},
    {.id = "thunderbird-snap",
     .name = "Thunderbird (snap)",
     .feeds = kThunderbirdFeeds<1>,
     .lookedFor = "~/snap/thunderbird/common/.thunderbird/profiles.ini",
     .locate = thunderbirdIni<1>,
     .watched = thunderbirdWatched,
     .schema = nullptr,
     .freshness = thunderbirdFreshness,
     .macStore = false,
     .application = "Thunderbird",
     .uriScheme = "mid",
     .locatesDatabase = false},
    {.id = "thunderbird-flatpak",
     .name = "Thunderbird (flatpak)",
     .feeds = kThunderbirdFeeds<2>,
     .lookedFor = "~/.var/app/org.mozilla.Thunderbird/.thunderbird/profiles.ini",
     .locate = thunderbirdIni<2>,
     .watched = thunderbirdWatched,
     .schema = nullptr,
     .freshness = thunderbirdFreshness,
     .macStore = false,
     .application = "Thunderbird",
     .uriScheme = "mid",
     .locatesDatabase = false},
    {.id = "signal",
     .name = "Signal",
     .feeds = kSignalFeeds,
     .lookedFor = "~/.config/Signal/sql/db.sqlite (anche flatpak, snap e Signal Beta)",
     .locate = [](ScanContext& c) -> std::optional<std::filesystem::path> {
       std::optional<SignalInstall> found = findSignal(c.home);
       if (!found) return std::nullopt;
       return found->database();
     },
     .watched = withWriteAheadLog,
     .schema = nullptr,
     .freshness = signalFreshness,
     .macStore = false,
     .application = "Signal",
     .uriScheme = "sgnl",
     // An encrypted database: only its reader, with the key, can open it.
     .locatesDatabase = false},
    {.id = "evolution",
     .name = "Evolution",
     .feeds = kEvolutionFeeds,
     .lookedFor =
         "~/.cache/evolution/mail/*/folders.db, ~/.local/share/evolution/mail/*/folders.db",
     .locate = [](ScanContext& c) -> std::optional<std::filesystem::path> {
       if (evolutionSummaries(c.home).empty()) return std::nullopt;
       for (const std::filesystem::path& folder : evolutionMailFolders(c.home)) {
         std::error_code ec;
         if (std::filesystem::exists(folder, ec)) return folder;
       }
       return std::nullopt;
     },
     .watched = evolutionWatched,
     .schema = nullptr,
     .freshness = evolutionFreshness,
     .macStore = false,
     .application = "Evolution",
     .uriScheme = "folder",
     // Found as its folder of summaries, one database per account.
     .locatesDatabase = false},
};

}  // namespace

std::span<const MessageStore> messageStores() { return kStores; }

std::vector<const MessageStore*> storesInOrder(std::span<const std::string_view> first) {
  std::vector<const MessageStore*> ordered;
  for (std::string_view id : first) {
    if (const MessageStore* store = storeById(id)) ordered.push_back(store);
  }
  for (const MessageStore& store : kStores) {
    if (std::find(ordered.begin(), ordered.end(), &store) == ordered.end()) {
      ordered.push_back(&store);
    }
  }
  return ordered;
}

const MessageStore* storeById(std::string_view id) {
  for (const MessageStore& store : kStores) {
    if (store.id == id) return &store;
  }
  return nullptr;
}

const MessageStore* storeOfChannel(std::string_view channel) {
  for (const MessageStore& store : kStores) {
    for (const StoreFeed& feed : store.feeds) {
      if (feed.channel == channel) return &store;
    }
  }
  return nullptr;
}

bool feedEnabled(const StoreFeed& feed, const Settings& settings) {
  return settings.*feed.enabled && (feed.alsoEnabled == nullptr || settings.*feed.alsoEnabled);
}

bool storeEnabled(const MessageStore& store, const Settings& settings) {
  return std::any_of(store.feeds.begin(), store.feeds.end(),
                     [&](const StoreFeed& feed) { return feedEnabled(feed, settings); });
}

std::string notLocatedProblem(const MessageStore& store) {
  return source_texts::fill(source_texts::kNoStoreFile, {store.name, store.lookedFor});
}

std::vector<std::filesystem::path> withWriteAheadLog(const std::filesystem::path& database) {
  std::filesystem::path wal = database;
  wal += "-wal";
  return {database, wal};
}

}  // namespace zirta
