// Every text of the window itself, in one place: its title and its menus. Constants.
#pragma once

namespace zirta::platform::window_texts {

inline constexpr const char* kTitle = "Orlea";
inline constexpr const char* kReload = "Ricarica la scena";
inline constexpr const char* kQuit = "Esci da Orlea";
inline constexpr const char* kEdit = "Modifica";
inline constexpr const char* kCopy = "Copia";
inline constexpr const char* kPaste = "Incolla";
inline constexpr const char* kSelectAll = "Seleziona tutto";

}  // namespace zirta::platform::window_texts
