#include "app/look/ui_font.h"

#include <QFontDatabase>
#include <QStringList>

namespace tesmora {

QFont uiFont(int pixelHeight)
{
    // The face is asked for by its name; on Linux the metric-compatible IPA
    // P Gothic stands in for it, then Noto Sans CJK JP, so Japanese text
    // never shows as boxes. The first of them that is installed is asked for
    // by name: for a face that is not there the font system searches every
    // installed face for the script before it tries the stand-ins.
    static const QString family = [] {
        const QString designed = QStringLiteral("ＭＳ Ｐゴシック");
        const QStringList standIns{
            QStringLiteral("IPAPGothic"), QStringLiteral("IPA Pゴシック"), QStringLiteral("Noto Sans CJK JP")};
        QFont::insertSubstitutions(designed, standIns);
        const QStringList installed = QFontDatabase::families();
        for (const QString& name : QStringList{designed} + standIns) {
            if (installed.contains(name, Qt::CaseInsensitive))
                return name;
        }
        return designed;
    }();
    QFont f(family);
    f.setPixelSize(pixelHeight);
    return f;
}

} // namespace tesmora
