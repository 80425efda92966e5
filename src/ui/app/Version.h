#pragma once

namespace pw {

// Shown in the About panel; kept in step with the project version in CMakeLists.txt.
inline constexpr const char* kVersionText = "1.0.0";

}  // namespace pw
