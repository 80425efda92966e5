#pragma once

// PHASEWRIGHT_VERSION is the version given to project() in the top CMakeLists.txt, handed to
// the UI library as a compile definition, so that the number is written in one place only.
#ifndef PHASEWRIGHT_VERSION
#error "PHASEWRIGHT_VERSION comes from the build (src/ui/CMakeLists.txt)"
#endif

namespace pw {

// Shown in the About panel.
inline constexpr const char* kVersionText = PHASEWRIGHT_VERSION;

}  // namespace pw
