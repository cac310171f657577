#pragma once

#include "app/palette/swatch_list.h"
#include "colours/colour_model.h"
#include "core/colour.h"
#include "core/qt/dialogs.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace tesmora {

// The colours at hand, in a window of its own beside the main window: the
// image's colours, most used first; the colours used last; and a palette
// loaded from a file. Choosing a swatch gives its colour to the pen or the
// brush; the window changes neither itself but asks the main window. The
// recent colours it hears from the colour model, for as long as it lives.
class PaletteWindow final : public QWidget, private ColourListener {
    Q_OBJECT
public:
    // The image's file name as the file system's bytes, empty for an image
    // never saved: a palette saved is named after it.
    using ImageFileName = std::function<std::string()>;

    // Its dialogs come over this window, not over parent.
    PaletteWindow(Dialogs& dialogs, ColourModel& colours, QWidget* parent, ImageFileName imageFileName);
    ~PaletteWindow() override;

    // The image as it now is: its colours follow it.
    void imageChanged(std::span<const Colour> pixels);
    // Asks for a palette file and shows its colours: GIMP, JASC, a hex list
    // or any picture Open reads. A file it cannot read is said and changes
    // nothing.
    void loadPalette();
    // Asks for a file name and writes the image's colours there as a GIMP
    // palette, through the writer that never damages the file it replaces.
    // The palette is named after the image's file, without its extension,
    // and so is the file name offered: "face.bmp" gives "face" in
    // "face.gpl"; an image never saved gives 名前なし.
    void savePalette();
    // Shows palette file path, as loadPalette() does once a file is chosen.
    // The path is the file system's bytes.
    void loadPaletteFile(const std::string& path);
    // Another window of the main window's has just opened: when this one
    // is in its way, it moves to where it is in nobody's.
    void stayClear();

    SwatchList* imageList() const { return m_imageList; }
    SwatchList* recentList() const { return m_recentList; }
    SwatchList* loadedList() const { return m_loadedList; }
    QLabel* loadedTitle() const { return m_loadedTitle; }
    QPushButton* loadButton() const { return m_load; }
    QPushButton* saveButton() const { return m_save; }

signals:
    void colourChosen(Colour colour, ColourFor target);

protected:
    void showEvent(QShowEvent* event) override;
    // Escape closes the window, as it closes 履歴.
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The recent colours, newest first.
    void recentColoursChanged(const palette::RecentColours& recent) override;
    SwatchList* addGroup(QVBoxLayout* layout, QLabel* title, SwatchModel* model, int rows);
    // Beside the main window, clear of it and of its other windows shown.
    void place();

    // The title of a loaded palette: its whole name, shown shortened when it
    // is wider than the swatches below it.
    void setLoadedTitle(const QString& name);

    std::unique_ptr<Dialogs> m_dialogs;
    ColourModel& m_colours;
    ImageFileName m_imageFileName;
    SwatchModel* m_imageModel;
    SwatchModel* m_recentModel;
    SwatchModel* m_loadedModel;
    SwatchList* m_imageList = nullptr;
    SwatchList* m_recentList = nullptr;
    SwatchList* m_loadedList = nullptr;
    QLabel* m_loadedTitle;
    QPushButton* m_load;
    QPushButton* m_save;
    bool m_placed = false;
};

} // namespace tesmora
