#pragma once

// The font of the tick labels and of the printed protocol: a QFont with a colour and the
// style set as one value, as the preferences store it.

#include <QColor>
#include <QFont>

#include "core/params/ParamFile.h"

namespace pw {

struct FontStyles {
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    bool operator==(const FontStyles&) const = default;
};

class FontChoice : public QFont {
  public:
    FontChoice();

    void SetStyles(const FontStyles& styles);
    FontStyles GetStyles() const;

    QColor Color() const { return color_; }
    void SetColor(const QColor& color) { color_ = color; }

    // Face name, size in points and styles as PLLParams keeps them.
    void SetFromPrefs(const FontPrefs& prefs);
    FontPrefs ToPrefs() const;

  private:
    QColor color_{Qt::black};
};

}  // namespace pw
