#pragma once

#include <QString>

namespace tesmora::info {

// The caption of the file-name menu item: the label and the document's path.
QString fileNameCaption(const QString& fileName);

// The combined tooltip of the two coordinate labels, e.g. "X:5,Y:31".
QString coordinateHint(const QString& xCaption, const QString& yCaption);

// The note shown by 注意.
QString noteText();

// バージョン情報: the program's name and its one version number.
QString aboutText();

// Caption of every information box.
QString appTitle();

} // namespace tesmora::info
