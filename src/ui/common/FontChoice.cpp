#include "ui/common/FontChoice.h"

namespace pw {

FontChoice::FontChoice() : QFont(QStringLiteral("Arial")) {
    setPointSize(10);
}

void FontChoice::SetStyles(const FontStyles& styles) {
    setBold(styles.bold);
    setItalic(styles.italic);
    setUnderline(styles.underline);
    setStrikeOut(styles.strikeOut);
}

FontStyles FontChoice::GetStyles() const {
    return FontStyles{bold(), italic(), underline(), strikeOut()};
}

void FontChoice::SetFromPrefs(const FontPrefs& prefs) {
    // Styles first, built afresh, then face and size, as the preferences describe a font.
    SetStyles(FontStyles{prefs.styles[0], prefs.styles[1], prefs.styles[2], prefs.styles[3]});
    setFamily(QString::fromStdString(prefs.faceName));
    if (prefs.size > 0)
        setPointSize(prefs.size);
}

FontPrefs FontChoice::ToPrefs() const {
    FontPrefs prefs;
    prefs.faceName = family().toStdString();
    prefs.size = pointSize() > 0 ? pointSize() : 10;
    const FontStyles s = GetStyles();
    prefs.styles[0] = s.bold;
    prefs.styles[1] = s.italic;
    prefs.styles[2] = s.underline;
    prefs.styles[3] = s.strikeOut;
    return prefs;
}

}  // namespace pw
