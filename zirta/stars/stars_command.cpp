/*
 * Handles the stars' command-line side. It prints each beacon with its rows, prints the fortnight
 * strip and incident count of every shown service, adds and removes follows and user status pages,
 * and lists the followed stars with their last light. Each command writes one line to `out` on
 * success or to `err` on failure, and returns 0 or 2. Every user or feed text goes through
 * terminalText before it is printed. The follow list is changed through the store's modify call
 * and read with followedStars.
 */
#include "zirta/stars/stars_command.h"

#include "zirta/core/settings.h"
#include "zirta/core/text_pattern.h"
#include "zirta/core/unicode.h"
#include "zirta/stars/star_history.h"
#include "zirta/stars/star_watch.h"
#include "zirta/stars/texts.h"
#include "zirta/stars/user_pages.h"

namespace zirta {

namespace {

// A row value in its plain textual form; a missing key or null is empty.
std::string plain(const BeaconItem& item, const char* key) {
  if (!item.is_object()) return "";
  auto it = item.find(key);
  if (it == item.end() || it->is_null()) return "";
  if (it->is_string()) return it->get<std::string>();
  // Non-string values print as compact JSON; for example a number 3 prints as "3". Invalid UTF-8
  // in strings is replaced rather than thrown on.
  return it->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

void printStars(std::ostream& out, const std::vector<Beacon>& beacons) {
  for (const Beacon& beacon : beacons) {
    // One line per beacon, then one indented line per row with its title, state and time.
    out << terminalText(beacon.name) << ": " << lightValue(beacon.light) << " — "
        << terminalText(beacon.summary) << "\n";
    for (const BeaconItem& item : beacon.items) {
      out << "   " << terminalText(plain(item, "titolo")) << " · "
          << terminalText(plain(item, "stato")) << " · " << terminalText(plain(item, "quando"))
          << "\n";
    }
  }
}

namespace {

// The services the sky shows for the stored settings, without reading any of them.
std::vector<Service> shownServices(const StarContext& context) {
  return skyServices(Settings::current(context.store), context);
}

}  // namespace

void printFortnight(std::ostream& out, const StarContext& context, double now) {
  // The history is loaded once and reused for every shown service.
  const nlohmann::json snapshots = loadHistory(context.home);
  out << star_texts::kFortnightLegend << "\n";
  for (const Service& service : shownServices(context)) {
    int count = fortnightIncidents(snapshots, service.id, now);
    out << terminalText(service.name) << ": " << fortnightStrip(snapshots, service.id, now) << " · "
        << (count == 0   ? std::string(star_texts::kNoIncident)
            : count == 1 ? std::string(star_texts::kOneIncident)
                         : fill(star_texts::kIncidents, {std::to_string(count)}))
        << "\n";
  }
}

FollowDone followStar(const std::string& star, bool on, const StarContext& context) {
  const std::vector<Service> shown = shownServices(context);
  const std::string wanted = lowerCase(star);
  // Matches the lower-cased input exactly against a service id or against the lower-cased service
  // name.
  auto it = std::find_if(shown.begin(), shown.end(), [&](const Service& s) {
    return s.id == wanted || lowerCase(s.name) == wanted;
  });
  if (wanted.empty() || it == shown.end()) {
    return {false, fill(star_texts::kNotInTheSky, {terminalText(star)})};
  }
  bool already = false;
  // The read and the write happen inside one modify call, and `already` is set inside the lambda.
  bool stored = context.store.modify(kFollowedStarsKey, [&](const nlohmann::json& value) {
    std::vector<FollowedStar> followed = followedStars(value);
    auto same = [&](const FollowedStar& f) { return f.id == it->id; };
    already = std::any_of(followed.begin(), followed.end(), same);
    // A new follow starts with an empty light, so the first cycle only records it.
    if (on && !already) followed.push_back({it->id, ""});
    if (!on) followed.erase(std::remove_if(followed.begin(), followed.end(), same), followed.end());
    // An empty list is handed back as a null value instead of an empty array.
    return followed.empty() ? nlohmann::json() : followedStarsValue(followed);
  });
  if (!stored) return {false, std::string(star_texts::kFollowNotStored)};
  if (!on) return {true, fill(star_texts::kNoLongerFollowing, {it->name})};
  return {true, fill(already ? star_texts::kAlreadyFollowing : star_texts::kFollowing, {it->name})};
}

int followCommand(std::ostream& out, std::ostream& err, const std::string& star,
                  const StarContext& context) {
  FollowDone done = followStar(star, true, context);
  (done.done ? out : err) << done.line << "\n";
  // Exit status 2 marks a star that is not in the sky or could not be stored.
  return done.done ? 0 : 2;
}

void printFollowed(std::ostream& out, const StarContext& context) {
  std::optional<nlohmann::json> stored = context.store.get(kFollowedStarsKey);
  // A missing stored value reads as null and gives the "none followed" line.
  std::vector<FollowedStar> followed = followedStars(stored ? *stored : nlohmann::json());
  if (followed.empty()) {
    out << star_texts::kNoneFollowed << "\n";
    return;
  }
  out << star_texts::kFollowedHead << "\n";
  const std::vector<Service> shown = shownServices(context);
  for (const FollowedStar& star : followed) {
    std::string name = star.id;
    for (const Service& service : shown) {
      // If more than one shown service has this id, the last match names it; a star not in the sky
      // shows its bare id.
      if (service.id == star.id) name = service.name;
    }
    std::optional<Light> light = lightFrom(star.light);
    out << "   " << terminalText(name) << ": "
        << (light ? lightWord(*light) : star_texts::kNotSeenYet) << "\n";
  }
}

int addPageCommand(std::ostream& out, std::ostream& err, const std::string& address,
                   const StarContext& context, const FeedFetch& fetch) {
  PageAdded added = addUserPage(address, context.store, fetch);
  (added.added ? out : err) << added.line << "\n";
  return added.added ? 0 : 2;
}

int removePageCommand(std::ostream& out, std::ostream& err, const std::string& id,
                      const StarContext& context) {
  if (!removeUserPage(id, context.store, context.home)) {
    err << fill(star_texts::kNoSuchPage, {terminalText(id)}) << "\n";
    return 2;
  }
  out << star_texts::kPageRemoved << "\n";
  return 0;
}

int starsCommand(std::ostream& out, const StarContext& context) {
  printStars(out, stars(Settings::current(), context));
  // Flushed so the whole list is out before the command returns.
  out.flush();
  return 0;
}

}  // namespace zirta
