#pragma once

// The pictures of the six tool buttons, drawn by us at run time.

#include <QPixmap>

namespace pw {

enum class ToolGlyph { Configure, Design, Simulate, Options, Help, Quit };

QPixmap DrawToolGlyph(ToolGlyph glyph, int width = 20, int height = 18);

}  // namespace pw
