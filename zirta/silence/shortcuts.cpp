/*
 * Builds the on and off Do Not Disturb shortcuts as binary property lists, writes them into the
 * Orlea folder, has the `shortcuts` tool sign them, opens the signed files in the Shortcuts
 * application and checks the tool's list for both names. shortcutTree puts the single action from
 * focusAction into a libplist tree, and shortcutPlist serialises that tree. makeShortcutFiles
 * compares the serialised bytes with the stored unsigned file to decide whether to sign again.
 * offerShortcuts opens whatever makeShortcutFiles returns, and shortcutsInstalled reads the tool's
 * list through listsBothShortcuts, or asks the desktop code when the context's switcher is the
 * desktop.
 */
#include "zirta/silence/shortcuts.h"

#include <plist/plist.h>

#include <chrono>
#include <memory>
#include <set>
#include <string_view>
#include <system_error>
#include <thread>

#include "zirta/platform/command_runner.h"
#include "zirta/platform/files.h"
#include "zirta/platform/open_file.h"
#include "zirta/silence/desktop_silence.h"
#include "zirta/silence/texts.h"
#include "zirta/sources/plist.h"

namespace zirta {

namespace texts = silence_texts;

namespace {

namespace fs = std::filesystem;

// plist_dict_set_item makes `dict` the owner of `value`, so every node built below is freed along
// with its root.
void set(plist_t dict, const char* key, plist_t value) { plist_dict_set_item(dict, key, value); }

plist_t emptyArray() { return plist_new_array(); }

// The one action: set the default Do Not Disturb focus on or off.
plist_t focusAction(bool on) {
  // Each node is attached to its parent as soon as it is built, so the caller owns the whole
  // subtree through the returned `action` alone.
  plist_t focus = plist_new_dict();
  set(focus, "Identifier", plist_new_string("com.apple.donotdisturb.mode.default"));
  set(focus, "DisplayString", plist_new_string(texts::kFocusModeName));

  plist_t parameters = plist_new_dict();
  set(parameters, "Enabled", plist_new_uint(on ? 1 : 0));
  set(parameters, "Operation", plist_new_string("Turn"));
  set(parameters, "FocusModes", focus);

  plist_t action = plist_new_dict();
  set(action, "WFWorkflowActionIdentifier", plist_new_string("is.workflow.actions.dnd.set"));
  set(action, "WFWorkflowActionParameters", parameters);
  return action;
}

// The root owns every node appended beneath it, and the returned Plist holds only that root.
Plist shortcutTree(bool on) {
  plist_t root = plist_new_dict();
  plist_t actions = plist_new_array();
  plist_array_append_item(actions, focusAction(on));
  set(root, "WFWorkflowActions", actions);
  set(root, "WFWorkflowClientVersion", plist_new_string("2607.0.2"));
  set(root, "WFWorkflowMinimumClientVersion", plist_new_uint(900));
  set(root, "WFWorkflowMinimumClientVersionString", plist_new_string("900"));

  // Only the start colour differs between the on and off shortcut; the tests' expected tree
  // repeats both constants exactly.
  plist_t icon = plist_new_dict();
  set(icon, "WFWorkflowIconStartColor", plist_new_uint(on ? 463140863ULL : 4282601983ULL));
  set(icon, "WFWorkflowIconGlyphNumber", plist_new_uint(59511));
  set(root, "WFWorkflowIcon", icon);

  set(root, "WFWorkflowImportQuestions", emptyArray());
  set(root, "WFWorkflowInputContentItemClasses", emptyArray());
  set(root, "WFWorkflowOutputContentItemClasses", emptyArray());
  set(root, "WFWorkflowTypes", emptyArray());
  set(root, "WFQuickActionSurfaces", emptyArray());
  set(root, "WFWorkflowHasShortcutInputVariables", plist_new_bool(0));
  return Plist(root);
}

// Strips leading and trailing spaces and tabs. For example, " ab\t" gives begin 1 and last 2, so
// the result is "ab". A line made only of spaces and tabs gives an empty view.
std::string_view trimSpacesAndTabs(std::string_view s) {
  const size_t begin = s.find_first_not_of(" \t");
  if (begin == std::string_view::npos) return {};
  return s.substr(begin, s.find_last_not_of(" \t") - begin + 1);
}

// The error_code overload keeps fs::exists from throwing, so a path that cannot be checked counts
// as absent.
bool fileExists(const fs::path& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

}  // namespace

// plist_to_bin allocates the output buffer. Its bytes are copied with an explicit length, so
// embedded zero bytes survive, and the buffer is freed before returning. A null buffer means
// serialisation failed.
std::optional<std::string> shortcutPlist(bool on) {
  Plist tree = shortcutTree(on);
  char* bytes = nullptr;
  uint32_t length = 0;
  plist_to_bin(tree.get(), &bytes, &length);
  if (bytes == nullptr) return std::nullopt;
  std::string result(bytes, length);
  plist_to_bin_free(bytes);
  return result;
}

fs::path unsignedShortcutFile(const fs::path& home, bool on) {
  return platform::orleaFolder(home) /
         (std::string(on ? "silenzio" : "fine") + "-non-firmato.shortcut");
}

// These names come from the same texts that listsBothShortcuts looks for and that applySilence
// runs, so all three stay in step.
fs::path signedShortcutFile(const fs::path& home, bool on) {
  return platform::orleaFolder(home) /
         (std::string(on ? texts::kSilenceOnName : texts::kSilenceOffName) + ".shortcut");
}

// The set holds views into `output`, which outlives it. Matching is per whole trimmed line, so "…
// (1)" does not count as a listed name.
bool listsBothShortcuts(std::string_view output) {
  std::set<std::string_view> names;
  std::string_view rest = output;
  while (!rest.empty()) {
    const size_t end = rest.find('\n');
    names.insert(trimSpacesAndTabs(rest.substr(0, end)));
    // With no newline left, the remainder was the last line and the loop ends. A trailing newline
    // leaves `rest` empty and adds no extra line.
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  }
  return names.contains(texts::kSilenceOnName) && names.contains(texts::kSilenceOffName);
}

bool shortcutsInstalled(const SilenceContext& context) {
  if (context.switcher == SilenceSwitch::kDesktop) return desktopSilenceReady(context.home);
  // A run that fails or times out gives no output and reads as not installed.
  auto output = platform::run(context.shortcutsTool, {"list"}, kListTimeout);
  return output && listsBothShortcuts(*output);
}

std::vector<fs::path> makeShortcutFiles(const SilenceContext& context) {
  std::vector<fs::path> ready;
  // The order on-then-off fixes the order of the returned paths.
  for (bool on : {true, false}) {
    auto plist = shortcutPlist(on);
    if (!plist) continue;
    const fs::path unsignedFile = unsignedShortcutFile(context.home, on);
    const fs::path signedFile = signedShortcutFile(context.home, on);
    // Signing is skipped only when the signed file exists and the unsigned bytes match the current
    // tree. A missing or unreadable unsigned file fails the comparison, so the shortcut is signed
    // again.
    if (fileExists(signedFile) && platform::readFile(unsignedFile) == *plist) {
      ready.push_back(signedFile);
      continue;
    }
    platform::writeFileAtomically(unsignedFile, *plist);
    std::error_code ec;
    // The old signed file is removed first, so the fileExists check below reflects this signing
    // alone, and a failed signing leaves no stale file to report.
    fs::remove(signedFile, ec);
    // The run's result is ignored; success is judged only by the output file appearing.
    platform::run(context.shortcutsTool,
                  {"sign", "--mode", "anyone", "--input", unsignedFile.string(), "--output",
                   signedFile.string()},
                  kSignTimeout);
    if (fileExists(signedFile)) ready.push_back(signedFile);
  }
  return ready;
}

// The pause comes only between files: two files with a pause of 1.5 sleep once, for 1.5 seconds.
// The count is of files handed to openFile.
int offerShortcuts(const SilenceContext& context, double pause) {
  const std::vector<fs::path> files = makeShortcutFiles(context);
  for (size_t i = 0; i < files.size(); ++i) {
    if (i > 0) std::this_thread::sleep_for(std::chrono::duration<double>(pause));
    platform::openFile(files[i], kShortcutsApp);
  }
  return static_cast<int>(files.size());
}

}  // namespace zirta
