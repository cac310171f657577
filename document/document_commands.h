#pragma once

#include "core/qt/dialogs.h"
#include "document/document.h"
#include "formats/picture_encode.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

class QMimeData;

namespace tesmora {

enum class SaveResult { Saved, Cancelled, Failed };

// The file name with its extension (the part from the last "." after the
// last "/") replaced by ".bmp"; a name without one gets ".bmp" appended.
// The path is the file system's bytes: "/" and "." are single bytes there,
// whatever the rest of the name is.
std::string withBmpExtension(const std::string& path);

// The error text for a failed command: a "." follows a message whose last
// character sorts after it, as the application's error box has always done.
QString errorText(const QString& message);

// The question asked before a write replaces a file that is there (a folder
// is never replaced, so it is not asked of one): true when the write may go
// ahead. The path is the file system's bytes.
bool mayReplace(Dialogs& dialogs, const std::string& path);

// The error text for a file that could not be written.
QString cannotCreateText(const std::string& path);

// New, Open, Save and Save As, with the save prompt and the overwrite
// question. Every question and error goes through the dialogs.
class DocumentCommands {
public:
    DocumentCommands(Document& document, Dialogs& dialogs) : m_document(document), m_dialogs(dialogs) { }

    // The save prompt, then a blank image in the transparent colour, with
    // the brush in the brush colour.
    void newDocument(Colour transparent, Colour brush);
    void open();
    // Reads the file into the image, as Open does once a file is chosen. The
    // path is the file system's bytes, as a command line gives it: a name
    // that is not UTF-8 has no QString that finds the file again.
    void openFile(const std::string& path);
    SaveResult save();
    SaveResult saveAs();
    // Asked before the window closes: true when it may close. はい saves and
    // closes only if the image was saved; いいえ closes without saving;
    // ｷｬﾝｾﾙ keeps the window.
    bool confirmClose();

    // Opens a file handed over while the editor runs (dropped on the
    // window) as Open does: the save prompt first, then the read.
    void openGiven(const std::string& path);
    // Writes the image as PNG or ICO under a name the user chooses, a PNG at
    // the size chosen beside the file types. The document stays what it
    // was: name, captions and modified flag.
    void exportImage();
    // Replaces the image with the clipboard's picture, read and fitted as
    // Open reads a file, after taking the checkpoint so Undo takes the paste
    // back. A picture the reader refuses is an error; a clipboard without
    // any picture leaves everything as it was.
    void paste(const QMimeData& clipboard);

    // Save As's file types; Open lists them and then the other pictures it reads.
    static const QList<FileFilter>& filters();
    static const QList<FileFilter>& openFilters();
    static const QList<FileFilter>& exportFilters();
    // The sizes Export offers for a PNG beside the file types, in the order
    // of picture::kPngScales.
    static const ExportChoice& exportSizes();

private:
    // The question before New and Open. Returns false when the command must
    // stop because the save the user asked for did not happen.
    bool savePrompt();
    // The file name followed by "を保存しますか？".
    QString saveQuestion() const;
    bool confirmOverwrite(const std::string& target);
    bool writeImage(const std::string& path);
    bool writeFile(const std::string& path, std::span<const std::uint8_t> bytes);
    void showError(const QString& message);

    Document& m_document;
    Dialogs& m_dialogs;
};

// Converts the picture in inPath (anything Open reads) into outPath, as
// .png, .ico or .bmp by outPath's extension, fitted into the image's size as
// Open fits it; a PNG at pngScale times that size (picture::kPngScales).
// Paths are the file system's bytes. Returns the error text, as the editor
// would show it, or nothing when the file was written.
std::optional<QString> convertFile(const std::string& inPath, const std::string& outPath, int pngScale = 1);

// Writes a whole image, kImageSize x kImageSize pixels row by row, to path
// in the format (a PNG at pngScale times its size), as the command line
// writes every file it makes. Returns the error text, as the editor would
// show it, or nothing when the file was written; pixels that are not a
// whole image are not written.
std::optional<QString> writePictureFile(
    std::span<const Colour> pixels, const std::string& path, picture::Format format, int pngScale = 1);

} // namespace tesmora
