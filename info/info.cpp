/*
 * Supplies the wording of the program's captions, notes and information boxes, each built afresh
 * on every call from fixed text and the caller's strings.
 */
#include "info/info.h"

#include "core/application.h"

namespace tesmora::info {

QString fileNameCaption(const QString& fileName) { return QStringLiteral("ﾌｧｲﾙﾈｰﾑ：") + fileName; }

QString unnamedImage() { return QStringLiteral("(名前なし)"); }

QString coordinateHint(const QString& xCaption, const QString& yCaption)
{
    return xCaption + QLatin1Char(',') + yCaption;
}

QString noteText() { return QStringLiteral("機種によってグラフィックをロードした時に色がおかしくなる事があります"); }

// Starts with appTitle(), so the first line matches the box's caption; the version follows on its
// own line.
QString aboutText() { return appTitle() + QStringLiteral("\nﾊﾞｰｼﾞｮﾝ ") + QLatin1String(kApplicationVersion); }

QString appTitle() { return QLatin1String(kApplicationName); }

} // namespace tesmora::info
