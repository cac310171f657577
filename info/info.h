#pragma once

#include <QString>

namespace tesmora::info {

// The caption of the file-name menu item: the label and the document's path.
QString fileNameCaption(const QString& fileName);

// How an image that never had a file is named where a name must be shown:
// the recovery question and the command line's list of unsaved images.
QString unnamedImage();

// The combined tooltip of the two coordinate labels, e.g. "X:5,Y:31".
QString coordinateHint(const QString& xCaption, const QString& yCaption);

// The note shown by 注意.
QString noteText();

// バージョン情報: the program's name and its one version number.
QString aboutText();

// Caption of every information box.
QString appTitle();

} // namespace tesmora::info
