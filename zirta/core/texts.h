// Every text of the core that the user sees, in one place: the labels of the alert targets.
// Constants; thread-safe.
#pragma once

namespace zirta::core_texts {

inline constexpr const char* kAlertsAuto = "Trelvo se è aperta, altrimenti il desktop";
inline constexpr const char* kAlertsTrelvo = "Solo Trelvo";
inline constexpr const char* kAlertsMac = "Solo notifiche del desktop";

}  // namespace zirta::core_texts
