// The records every subsystem trades in: a Debt is one conversation waiting for the user's
// answer; a Scan is the result of reading all sources once. Plain values; thread-compatible.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "zirta/core/clock.h"

namespace zirta {

// Channel labels of the debts, and the labels of Scan::read.
inline constexpr const char* kChannelMessages = "Messaggi";
inline constexpr const char* kChannelWhatsApp = "WhatsApp";
inline constexpr const char* kChannelGroup = "Gruppo";
inline constexpr const char* kReadGroups = "Gruppi";
inline constexpr const char* kChannelMail = "Email";
inline constexpr const char* kChannelCalls = "Chiamate";
inline constexpr const char* kChannelSignal = "Signal";
// Signal Desktop's own address: the link of its groups' debts, which share the channel "Gruppo"
// with WhatsApp's.
inline constexpr const char* kSignalAddress = "sgnl://";

// How long a conversation may have been waiting and still be a debt: fourteen days. The sources
// read no further back and the scan shows nothing older, urgent or not.
inline constexpr double kDebtWindowSeconds = 14 * 86400;

struct Debt {
  std::string channel;
  std::string who;
  std::string text;
  double date = 0;  // when the waiting began, seconds since 1970
  bool asks = false;
  int64_t unread = 1;
  std::string handle;
  std::string link;
  std::string urgent;  // why it is a wave; empty when not urgent
  bool mailUrgent = false;
  std::string asksWhat;
  std::string draft;

  // "channel|who|whole seconds of date|unread": the identity of a debt across scans.
  std::string key() const;
  // The conversation needs no reply: not asking, and closing or looking like a service.
  bool closed() const;
  // Hours waited at `now` (negative for a date in the future).
  double hours(double now) const { return (now - date) / 3600.0; }
  double hours() const { return hours(nowSeconds()); }
};

// What looking for a message store found, each kind of failure apart: the user does something
// different for each.
enum class StoreState {
  kRead,          // it opened and its readers ran
  kOff,           // every switch of it is off: not read
  kAbsent,        // nothing where it is looked for
  kNoPermission,  // there, but the system refuses to let us read it
  kNotAFile,      // a folder, a device or another special file is there
  kNotADatabase,  // a file, but not a database
  kDamaged,       // a database, damaged
  kFailed,        // any rarer error
};

// What one scan found of one message store.
struct StoreOutcome {
  std::string id;  // the store's id in the store table
  StoreState state = StoreState::kOff;
  bool enabled = false;       // one of its switches is on
  std::string path;           // the database, where it is or would be; empty: no place to look
  bool found = false;         // something is there
  std::string problem;        // why it could not be read, as its problem line; empty when read
  int64_t conversations = 0;  // conversations with messages to read, over its readers
};

struct Scan {
  std::vector<Debt> debts;
  int64_t closed = 0;
  std::map<std::string, int64_t> read;
  std::vector<std::string> problems;
  double date = nowSeconds();
  std::vector<StoreOutcome> stores;  // every store of the table, in its order

  // Number of debts that ask something.
  int64_t questions() const;
};

// What one scan's source readers share: the home folder they read from, the moment they count
// back from, and the problems and read counts they report. One per scan, so scans running at
// once on different threads never mix their reports.
struct ScanContext {
  std::filesystem::path home;
  double now = nowSeconds();
  std::vector<std::string> problems;
  std::map<std::string, int64_t> read;

  ScanContext();
  explicit ScanContext(std::filesystem::path home, double now = nowSeconds());
};

}  // namespace zirta
