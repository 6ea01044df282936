// Every text of the window itself, in one place: its title, its primary menu and the dialog
// about the program. Constants.
#pragma once

namespace zirta::platform::window_texts {

inline constexpr const char* kTitle = "Orlea Zirta";
inline constexpr const char* kMenu = "Menu principale";
inline constexpr const char* kSettings = "Impostazioni";
inline constexpr const char* kReload = "Ricarica la scena";
inline constexpr const char* kAbout = "Informazioni";
inline constexpr const char* kQuit = "Esci";
inline constexpr const char* kAboutComments =
    "Chi aspetta una tua risposta, i servizi che segui e la tua settimana, due volte al giorno.";

}  // namespace zirta::platform::window_texts
