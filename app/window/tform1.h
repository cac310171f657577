#pragma once

#include "app/widgets/coordinate_label.h"
#include "app/widgets/image_view.h"
#include "app/widgets/panel.h"
#include "colours/colour_model.h"
#include "colours/qt/colour_panels.h"
#include "core/editor_state.h"
#include "core/qt/dialogs.h"
#include "document/document.h"
#include "document/document_commands.h"
#include "document/recorded_journal.h"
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

namespace testing {
class FormInternals;
}

class HistoryWindow;
class PaletteWindow;
class PreviewWindow;
enum class ColourFor;
class ImmediateRepaint;
class KeyboardCursor;

// The editor's one window. It lays out the controls, forwards each event to
// the folder that owns the behaviour (every change of the image to the
// document) and shows what comes back; the handlers are named after the
// control and the event they serve. tform1.cpp holds the window as
// designed; what the design did not have has files of its own:
// tform1_accessibility.cpp, tform1_keyboard.cpp (with KeyboardCursor),
// tform1_transfer.cpp (the clipboard and drops), tform1_steps.cpp (the
// journal, recovery and the history), tform1_shape.cpp (変形, 対称 and
// replacing a colour), tform1_palette.cpp (ﾊﾟﾚｯﾄ and the recent colours) and
// ImmediateRepaint.
class TForm1 final : public QMainWindow, private DocumentListener, private ColourListener {
    Q_OBJECT
public:
    // With no dialogs given the window uses the real ones.
    explicit TForm1(Dialogs* dialogs = nullptr, QWidget* parent = nullptr);
    ~TForm1() override;

    static constexpr int kClientWidth = 391;
    // The designed 284 and one row more, for the selection tools' panel.
    static constexpr int kClientHeight = 320;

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
    // The selection tools, in a panel of their own below the designed ones.
    Panel* Panel5 = nullptr;
    QToolButton* rectsel = nullptr;
    QToolButton* colorsel = nullptr;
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
    QAction* Outline1 = nullptr;
    QMenu* Mirror1 = nullptr;
    QAction* MirrorH1 = nullptr;
    QAction* MirrorV1 = nullptr;
    QAction* PixelPerfect1 = nullptr;
    QAction* Palette1 = nullptr;
    QAction* Preview1 = nullptr;
    QMenu* N2 = nullptr;
    QAction* N3 = nullptr;
    QAction* About1 = nullptr;
    // Added last to 編集: Redo, the clipboard and the selection.
    QAction* Redo1 = nullptr;
    QAction* Cut1 = nullptr;
    QAction* Copy1 = nullptr;
    QAction* Paste1 = nullptr;
    QAction* Delete1 = nullptr;
    QAction* SelectAll1 = nullptr;
    QAction* Deselect1 = nullptr;
    // A shortcut without a menu item: 終了 has none of its own.
    QAction* Quit1 = nullptr;

    // The stroke under way, and the document with its file name and
    // modified mark.
    const EditorState& state() const { return m_document.state(); }
    const Document& document() const { return m_document; }
    // The window caption as designed, captured at start-up; the title rule
    // puts the file name after it.
    const std::string& base_title() const { return m_baseTitle; }
    // What the views show; only the document changes it.
    const Surfaces& surfaces() const { return m_surfaces; }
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
    // In tform1_selection.cpp: the selection's commands.
    void Cut1Click();
    void Delete1Click();
    void SelectAll1Click();
    void Deselect1Click();
    // What a screen reader hears of the selection: 「選択 4,4 – 7,7」.
    QString selectionSaid() const;
    // Ctrl + arrows, and Return while a piece floats.
    void nudgeSelection(QPoint step);
    void putDownSelection();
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
    // 縁取り: an outline in the pen colour round what is drawn.
    void outlineClick();
    // Mirror drawing follows the check items.
    void mirrorClick();
    // ﾋﾟｸｾﾙﾊﾟｰﾌｪｸﾄ at the end of 編集: the pen's way of drawing, for this run.
    void buildPenMenu();
    // Shift + click with the flood fill: every pixel of the clicked colour.
    void replaceColourAt(Point pixel);

    // In tform1_palette.cpp: the palette window and the recent colours.
    void Palette1Click();
    // A colour chosen in the palette window, given as the colour dialog
    // gives it.
    void paletteColourChosen(Colour colour, ColourFor target);
    const palette::RecentColours& recentColours() const { return m_colours.recent(); }
    // The pen, brush and recent colours, which everything that sets a
    // colour sets and everything that shows one hears.
    const ColourModel& colours() const { return m_colours; }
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
    // In tform1_steps.cpp: what follows each step the document completed.
    void stepCompleted(StepKind step) override;
    void workRecovered() override;
    void stepShown();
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
    void buildSelectionMenu();
    void selectionChanged() override;
    void connectHandlers();
    void setCommandsEnabled(bool enabled);
    // In tform1_palette.cpp: the colour panels show the colours, and the
    // recent colours are kept between runs.
    void penColourChanged(Colour colour) override;
    void brushColourChanged(Colour colour) override;
    void recentColoursChanged(const palette::RecentColours& recent) override;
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

    // Tests set up their pictures on the surfaces directly.
    friend class testing::FormInternals;

    std::unique_ptr<Dialogs> m_ownDialogs;
    Dialogs& m_dialogs;
    std::string m_baseTitle;
    Surfaces m_surfaces;
    recovery::Recorder m_recorder;
    RecordedJournal m_journal{m_recorder};
    Document m_document{m_surfaces, m_journal, *this};
    ColourModel m_colours;
    ColourPanels m_colourPanels{m_colours, m_dialogs};
    DocumentCommands m_documents{m_document, m_dialogs};
    QButtonGroup* m_toolGroup = nullptr;
    QString m_filename1Caption;
    std::unique_ptr<ImmediateRepaint> m_repaint;
    QList<QAction*> m_toolKeys;
    std::unique_ptr<KeyboardCursor> m_keyCursor;
    HistoryWindow* m_historyWindow = nullptr;
    PaletteWindow* m_paletteWindow = nullptr;
    PreviewWindow* m_previewWindow = nullptr;
    // Where the recent colours are kept between runs: the journal's folder,
    // once there is one.
    std::string m_stateFolder;
};

} // namespace tesmora
