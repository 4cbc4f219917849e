#pragma once

namespace ui {

// The program's name and version as every window and box shows it.
inline constexpr const char* AppTitle = "ZORVEX 1.4.1";

} // namespace ui
