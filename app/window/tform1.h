#pragma once

#include "app/widgets/coordinate_label.h"
#include "app/widgets/image_view.h"
#include "app/widgets/panel.h"
#include "colours/colour_panels.h"
#include "core/editor_state.h"
#include "core/qt/dialogs.h"
#include "document/document.h"
#include "document/document_commands.h"
#include "palette/recent_colours.h"
#include "recovery/recorder.h"
#include "surface/surfaces.h"
#include "surface/transforms.h"
#include "tools/tools.h"

#include <QMainWindow>

#include <memory>
#include <optional>
#include <string>

class QAction;
class QButtonGroup;
class QMenu;
class QMenuBar;
class QMimeData;
class QToolButton;

namespace tesmora {

class HistoryWindow;
class PaletteWindow;
class PreviewWindow;
enum class ColourFor;
class ImmediateRepaint;
class KeyboardCursor;

// The editor's one window. It lays out the controls, keeps the editor state
// and forwards each event to the folder that owns the behaviour; the
// handlers are named after the control and the event they serve. tform1.cpp
// holds the window as designed; what the design did not have has files of
// its own: tform1_accessibility.cpp, tform1_keyboard.cpp (with KeyboardCursor), tform1_transfer.cpp
// (the clipboard and drops) and ImmediateRepaint.
class TForm1 final : public QMainWindow, private DocumentListener {
    Q_OBJECT
public:
    // With no dialogs given the window uses the real ones.
    explicit TForm1(Dialogs* dialogs = nullptr, QWidget* parent = nullptr);
    ~TForm1() override;

    static constexpr int kClientWidth = 391;
    static constexpr int kClientHeight = 284;

    // Controls, by the names the rest of the editor uses for them.
    ImageView* buck_bmp = nullptr;
    QFrame* Bevel1 = nullptr;
    CoordinateLabel* pos_x = nullptr;
    CoordinateLabel* pos_y = nullptr;
    QFrame* Bevel2 = nullptr;
    Panel* Panel2 = nullptr;
    ImageView* Image2 = nullptr;
    Panel* Panel3 = nullptr;
    QToolButton* dot = nullptr;
    QToolButton* line = nullptr;
    QToolButton* rects = nullptr;
    QToolButton* fillrects = nullptr;
    QToolButton* en = nullptr;
    QToolButton* fillen = nullptr;
    QToolButton* flood = nullptr;
    QToolButton* spoite = nullptr;
    Panel* Panel1 = nullptr;
    ImageView* Image1 = nullptr;
    Panel* Panel4 = nullptr;
    Panel* pencolor = nullptr;
    Panel* brushcolor = nullptr;
    Panel* transcolor = nullptr;

    QMenuBar* MainMenu1 = nullptr;
    QMenu* File1 = nullptr;
    QAction* New1 = nullptr;
    QAction* Open1 = nullptr;
    QAction* Save1 = nullptr;
    QAction* SaveAs1 = nullptr;
    QAction* Export1 = nullptr;
    QAction* N1 = nullptr;
    QAction* Exit1 = nullptr;
    QMenu* E1 = nullptr;
    QAction* Undo1 = nullptr;
    QMenu* N4 = nullptr;
    QAction* filename1 = nullptr;
    QAction* History1 = nullptr;
    // Added at the end of 編集: the whole-image commands and mirror drawing.
    QMenu* Transform1 = nullptr;
    QAction* FlipH1 = nullptr;
    QAction* FlipV1 = nullptr;
    QAction* RotateRight1 = nullptr;
    QAction* RotateLeft1 = nullptr;
    QAction* Rotate1801 = nullptr;
    QMenu* Shift1 = nullptr;
    QAction* ShiftUp1 = nullptr;
    QAction* ShiftDown1 = nullptr;
    QAction* ShiftLeft1 = nullptr;
    QAction* ShiftRight1 = nullptr;
    QMenu* Mirror1 = nullptr;
    QAction* MirrorH1 = nullptr;
    QAction* MirrorV1 = nullptr;
    QAction* Palette1 = nullptr;
    QAction* Preview1 = nullptr;
    QMenu* N2 = nullptr;
    QAction* N3 = nullptr;
    QAction* About1 = nullptr;
    // Shortcuts without a menu item: the designed menus keep their items.
    QAction* Copy1 = nullptr;
    QAction* Paste1 = nullptr;
    QAction* Redo1 = nullptr;
    QAction* Quit1 = nullptr;

    // The stroke under way, and the document with its file name and
    // modified mark.
    const EditorState& state() const { return m_state; }
    const Document& document() const { return m_document; }
    // The window caption as designed, captured at start-up; the title rule
    // puts the file name after it.
    const std::string& base_title() const { return m_baseTitle; }
    Surfaces& surfaces() { return m_surfaces; }
    Tool currentTool() const;
    // The file-name item's caption as the user reads it.
    QString filename1Caption() const { return m_filename1Caption; }

    // Opens a file given when the program starts, e.g. by "Open with" in a
    // file manager; the path is the command line's bytes, unchanged.
    void openAtStart(const std::string& path) { m_documents.openFile(path); }

    // Handlers.
    void FormCreate();
    void dotClick();
    void Undo1Click();
    void Redo1Click();
    void Image2MouseDown(QMouseEvent* event);
    void Image2MouseMove(QMouseEvent* event);
    void Image2MouseUp(QMouseEvent* event);
    void pencolorClick();
    void brushcolorClick();
    void pencolorMouseDown(QMouseEvent* event);
    void pencolorMouseUp(QMouseEvent* event);
    void brushcolorMouseDown(QMouseEvent* event);
    void brushcolorMouseUp(QMouseEvent* event);
    void transcolorMouseDown(QMouseEvent* event);
    void transcolorMouseUp(QMouseEvent* event);
    void New1Click();
    void Open1Click();
    void Save1Click();
    void SaveAs1Click();
    void Export1Click();
    void Copy1Click();
    void Paste1Click();
    void filename1Click();
    void N3Click();
    void About1Click();
    void pos_yMouseMove(QMouseEvent* event);
    void Image2KeyDown(QKeyEvent* event);
    void pencolorSpace(Qt::KeyboardModifiers modifiers);
    void brushcolorSpace(Qt::KeyboardModifiers modifiers);
    void transcolorSpace(Qt::KeyboardModifiers modifiers);

    // In tform1_steps.cpp: every step kept, for the history and after a crash.
    // From now on each step also goes to a journal in the folder, which
    // must outlive the window. Without a folder, or when the journal cannot
    // be made, the user is told so once and false returned.
    bool startJournal(const recovery::JournalFolder* folder);
    // Brings back the work of a run that died, as its last step left it,
    // with its history; the file name only when the file is still as that
    // run last read or wrote it.
    void restoreFrom(const recovery::History& history);
    const recovery::History& history() const noexcept { return m_recorder.history(); }
    // The program is ending by a signal: the journal is completed and kept
    // when it holds unsaved work.
    void endForSignal() { m_recorder.closeForSignal(); }
    void History1Click();
    // Brings back step index of the history (0 is the newest) as a new step.
    void restoreStep(std::size_t index);

    // In tform1_shape.cpp: the whole-image commands, mirror drawing and
    // replacing a colour.
    void transformClick(Transform transform);
    // Mirror drawing follows the check items.
    void mirrorClick();
    // Shift + click with the flood fill: every pixel of the clicked colour.
    void replaceColourAt(QPoint viewPixel);

    // In tform1_palette.cpp: the palette window and the recent colours.
    void Palette1Click();
    // A colour chosen in the palette window, given as the colour dialog
    // gives it.
    void paletteColourChosen(Colour colour, ColourFor target);
    const palette::RecentColours& recentColours() const { return m_recent; }
    PaletteWindow* paletteWindow() const { return m_paletteWindow; }

    // In tform1_preview.cpp: the preview window.
    void Preview1Click();
    PreviewWindow* previewWindow() const { return m_previewWindow; }

    // The keys that choose the tools, in the buttons' order.
    const QList<QAction*>& toolKeys() const { return m_toolKeys; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // The title rule: base_title and then the file name in the caption, and
    // the file name in the filename1 item.
    void applyTitle();
    void fileNameChanged() override { applyTitle(); }
    // In recovery.cpp: keeps each step of the document in the journal.
    void stepCompleted(DocumentStep step) override;
    enum class Record { Always, IfChanged };
    // Keeps the step that just completed.
    void recordStep(recovery::StepKind kind, std::optional<Tool> tool = std::nullopt, Record when = Record::Always);
    void applyDesignedPalette();
    void buildControls(QWidget* client);
    QToolButton* makeToolButton(Tool tool);
    void buildMenus();
    void buildShapeMenus();
    void buildPaletteMenu();
    void buildPreviewMenu();
    // The preview window shows the image as it now is, when it is open.
    void previewFollows();
    // Another window has opened: the preview window moves if it is in its way.
    void previewStaysClear();
    void connectHandlers();
    void setCommandsEnabled(bool enabled);
    // The pen or the brush colour was set, by whatever means: its panel
    // shows it, and it joins the recent colours.
    void penColourSet(Colour colour);
    void brushColourSet(Colour colour);
    void colourUsed(Colour colour);
    // The palette and preview windows follow the image after each step.
    void imageStepped();
    // In tform1_accessibility.cpp.
    void setUpAccessibility();
    // In tform1_keyboard.cpp: the tool keys, Tab and the keyboard cursor.
    void setUpKeyboard();
    // In tform1_transfer.cpp: the one local file a drag carries, as the file
    // system's bytes; nothing for anything else, or while a stroke is under
    // way.
    std::optional<std::string> droppableFile(const QMimeData* data) const;

    std::unique_ptr<Dialogs> m_ownDialogs;
    Dialogs& m_dialogs;
    EditorState m_state;
    std::string m_baseTitle;
    Surfaces m_surfaces;
    Document m_document{m_surfaces, *this};
    ToolHandlers m_tools{m_state, m_surfaces};
    ColourPanels m_colours{m_state, m_surfaces.Image1, m_dialogs};
    DocumentCommands m_documents{m_document, m_dialogs};
    QButtonGroup* m_toolGroup = nullptr;
    QString m_filename1Caption;
    std::unique_ptr<ImmediateRepaint> m_repaint;
    QList<QAction*> m_toolKeys;
    std::unique_ptr<KeyboardCursor> m_keyCursor;
    recovery::Recorder m_recorder;
    HistoryWindow* m_historyWindow = nullptr;
    PaletteWindow* m_paletteWindow = nullptr;
    PreviewWindow* m_previewWindow = nullptr;
    palette::RecentColours m_recent;
    // Where the recent colours are kept between runs: the journal's folder,
    // once there is one.
    std::string m_stateFolder;
};

} // namespace tesmora
