#include "info/info.h"

namespace tesmora::info {

QString fileNameCaption(const QString& fileName) { return QStringLiteral("ﾌｧｲﾙﾈｰﾑ：") + fileName; }

QString coordinateHint(const QString& xCaption, const QString& yCaption)
{
    return xCaption + QLatin1Char(',') + yCaption;
}

QString noteText() { return QStringLiteral("機種によってグラフィックをロードした時に色がおかしくなる事があります"); }

QString aboutText() { return QStringLiteral("Tesmora\nﾊﾞｰｼﾞｮﾝ ") + QStringLiteral(TESMORA_VERSION); }

QString appTitle() { return QStringLiteral("Tesmora"); }

} // namespace tesmora::info
