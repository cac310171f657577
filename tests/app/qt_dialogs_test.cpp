/*
 * Drives the editor's modal dialogs from inside their own event loops and checks what their
 * callers get back. Every case first queues an action with whenModalOpens, then calls a dialog
 * method that blocks; the action runs during that call, copies what the dialog shows into locals
 * of the case, works its widgets and ends it. The checks after the call then compare those locals
 * and the returned answer. The action has to be queued before the call, since nothing after the
 * call runs until the dialog has ended.
 */
#include "app/window/qt_dialogs.h"
#include "document/document_commands.h"
#include "tests/support/qt_printers.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace tesmora {
namespace {

// Runs act on the modal dialog once it is open; the dialog under test runs
// its own event loop until act ends it.
void whenModalOpens(std::function<void(QWidget*)> act)
{
    // A zero timer fires only when an event loop next runs, which here is the dialog's own,
    // started after this function has returned. The lambda therefore owns act by move; a reference
    // to the parameter would dangle by then.
    QTimer::singleShot(0, [act = std::move(act)] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) {
            ADD_FAILURE() << "no modal dialog is open";
            return;
        }
        act(modal);
    });
}

TEST(CloseQuestion, ReturnSaysYesWhileEscapeAndTheCloseBoxSayCancel)
{
    struct Case {
        const char* name;
        std::function<void(QMessageBox*)> act;
        YesNoCancel expected;
    };
    // Builds an action that clicks the button whose whole text matches, the mnemonic part such as
    // "(&Y)" included. The inner lambda keeps just the pointer, which is enough because the
    // callers pass string literals.
    const auto clickButton = [](const char* text) {
        return [text](QMessageBox* box) {
            for (QAbstractButton* b : box->buttons()) {
                if (b->text() == QString::fromUtf8(text))
                    b->click();
            }
        };
    };
    // Escape and the close box have to come back as Cancel and not as No, so that backing out of
    // the question stays distinct from declining. The last three cases reach each answer through
    // its own button.
    const Case cases[] = {
        {"Return", [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Return); }, YesNoCancel::Yes},
        {"Escape", [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); }, YesNoCancel::Cancel},
        {"close box", [](QMessageBox* box) { box->close(); }, YesNoCancel::Cancel},
        {"はい", clickButton("はい(&Y)"), YesNoCancel::Yes},
        {"いいえ", clickButton("いいえ(&N)"), YesNoCancel::No},
        {"ｷｬﾝｾﾙ", clickButton("ｷｬﾝｾﾙ"), YesNoCancel::Cancel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget parent;
        QtDialogs dialogs(&parent);
        QStringList buttons;
        QString caption;
        QString text;
        // Capturing by reference holds because the action runs while askYesNoCancel below is still
        // blocking, so these locals are alive.
        whenModalOpens([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            // A fatal assertion returns from the enclosing function, here the lambda and not the
            // test, which is why the action must return void.
            ASSERT_NE(box, nullptr);
            caption = box->windowTitle();
            text = box->text();
            for (QAbstractButton* b : box->buttons())
                buttons << b->text();
            // The default button is the one Return presses, so this is the other half of the
            // Return case above.
            EXPECT_EQ(box->defaultButton()->text(), QStringLiteral("はい(&Y)"));
            EXPECT_EQ(box->icon(), QMessageBox::Information);
            c.act(box);
        });
        EXPECT_EQ(dialogs.askYesNoCancel(QStringLiteral("情報"), QStringLiteral("a.bmpを保存しますか？")), c.expected);
        EXPECT_EQ(caption, QStringLiteral("情報"));
        EXPECT_EQ(text, QStringLiteral("a.bmpを保存しますか？"));
        // Both lists are sorted because the check is on which labels are present, not on the order
        // in which the box hands out its buttons.
        buttons.sort();
        QStringList expected{QStringLiteral("はい(&Y)"), QStringLiteral("いいえ(&N)"), QStringLiteral("ｷｬﾝｾﾙ")};
        expected.sort();
        EXPECT_EQ(buttons, expected);
    }
}

TEST(FileDialogs, ShowTheFiveDescriptionsAndFilterByTheirPatterns)
{
    QTemporaryDir dir;
    for (const char* name : {"a.bmp", "b.ico", "c.emf", "d.wmf", "e.png"}) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // Order counts here: descriptions and listed are compared by position with what the combo box
    // yields. The first entry joins four patterns with semicolons, and its row in listed expects
    // them split into four separate name filters.
    const QStringList descriptions{QStringLiteral("すべてのﾌｧｲﾙ (*.bmp;*.ico;*.emf;*.wmf)"),
        QStringLiteral("ﾋﾞｯﾄﾏｯﾌﾟ (*.bmp)"), QStringLiteral("ｱｲｺﾝ (*.ico)"), QStringLiteral("ｴﾝﾊﾝｽ ﾒﾀﾌｧｲﾙ (*.emf)"),
        QStringLiteral("ﾒﾀﾌｧｲﾙ (*.wmf)")};
    // What each filter lets the dialog list, filter by filter.
    const QList<QStringList> listed{
        {QStringLiteral("*.bmp"), QStringLiteral("*.ico"), QStringLiteral("*.emf"), QStringLiteral("*.wmf")},
        {QStringLiteral("*.bmp")}, {QStringLiteral("*.ico")}, {QStringLiteral("*.emf")}, {QStringLiteral("*.wmf")}};

    enum class Which { Open, Save };
    for (const Which which : {Which::Open, Which::Save}) {
        SCOPED_TRACE(which == Which::Open ? "open" : "save");
        QWidget parent;
        QtDialogs dialogs(&parent);
        QStringList shown;
        QList<QStringList> applied;
        whenModalOpens([&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            // fileTypeCombo and the file system model are parts of Qt's own widget dialog, so
            // finding them also shows that a platform's native chooser is not in use.
            auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
            auto* model = dialog->findChild<QFileSystemModel*>();
            ASSERT_NE(types, nullptr);
            ASSERT_NE(model, nullptr);
            EXPECT_EQ(types->currentIndex(), 0) << "the first filter is selected at start";
            for (int i = 0; i < types->count(); ++i) {
                shown << types->itemText(i);
                // Setting the index from code does not emit activated, so both steps are needed:
                // this one moves the selection and the signal stands for the user's pick. The
                // model's filters are read only after both.
                types->setCurrentIndex(i);
                // The combo box reports the user's choice through its activated signal.
                emit types->activated(i);
                applied << model->nameFilters();
            }
            // Rejecting ends the chooser with no file, which the caller must see as an empty
            // optional.
            dialog->reject();
        });
        const std::optional<QString> chosen = which == Which::Open
            ? dialogs.chooseOpenFile(DocumentCommands::openFilters())
            : dialogs.chooseSaveFile(DocumentCommands::filters());
        EXPECT_FALSE(chosen);
        // Open lists the other pictures it reads after the designed five.
        const QStringList more{QStringLiteral("PNG (*.png)"), QStringLiteral("ｶｰｿﾙ (*.cur)")};
        const QList<QStringList> moreListed{{QStringLiteral("*.png")}, {QStringLiteral("*.cur")}};
        // Opening should give seven entries, the five descriptions and then the two extra ones,
        // while saving gives just the five.
        EXPECT_EQ(shown, which == Which::Open ? descriptions + more : descriptions);
        EXPECT_EQ(applied, which == Which::Open ? listed + moreListed : listed);
    }
}

// Dialogs over another of the editor's windows come over it, and the save
// chooser offers the name it is given; the main window's stay its own.
TEST(DialogsOver, ComeOverTheWindowGivenAndOfferTheSuggestedName)
{
    QWidget main;
    // Qt::Window makes the palette a top-level window although main is its parent, so a dialog can
    // stand over either of them.
    QWidget palette(&main, Qt::Window);
    QtDialogs dialogs(&main);
    // The last case goes through dialogs after this call, checking that asking for a second set
    // has not moved the first one off main.
    const std::unique_ptr<Dialogs> over = dialogs.over(palette);
    const QList<FileFilter> gpl{{QStringLiteral("GIMP ﾊﾟﾚｯﾄ (*.gpl)"), QStringLiteral("*.gpl")}};
    struct Case {
        const char* what;
        std::function<void()> show;
        QWidget* parent;
        QString fileName = {}; // what the save chooser's name field holds
    };
    const Case cases[] = {
        {"an error over the palette", [&] { over->showError(QStringLiteral("Tesmora"), QStringLiteral("x")); },
            &palette},
        {"a question over the palette", [&] { (void)over->askOkCancel(QStringLiteral("情報"), QStringLiteral("x")); },
            &palette},
        {"the save chooser over the palette", [&] { (void)over->chooseSaveFile(gpl, QStringLiteral("顔.gpl")); },
            &palette, QStringLiteral("顔.gpl")},
        {"an error over the main window", [&] { dialogs.showError(QStringLiteral("Tesmora"), QStringLiteral("x")); },
            &main},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget* parent = nullptr;
        // Stays empty when the modal is a message box, which matches the default fileName of the
        // cases that give none.
        QString fileName;
        whenModalOpens([&](QWidget* modal) {
            parent = modal->parentWidget();
            if (auto* chooser = qobject_cast<QFileDialog*>(modal)) {
                if (auto* name = chooser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                    fileName = name->text();
            }
            // The cast relies on each case opening a message box or a file chooser, both of which
            // are QDialogs.
            static_cast<QDialog*>(modal)->reject();
        });
        c.show();
        EXPECT_EQ(parent, c.parent);
        EXPECT_EQ(fileName, c.fileName);
    }
}

TEST(FileDialogs, ExportOffersItsChoiceUnderTheTypesAndTellsTheOptionChosen)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("big.png"));
    QWidget parent;
    QtDialogs dialogs(&parent);
    const ExportChoice choice{
        QStringLiteral("大きさ(&Z):"), {QStringLiteral("小"), QStringLiteral("中"), QStringLiteral("大")}};
    // The order of the picks matters, as one QtDialogs serves both rounds. The first round finds
    // the combo at 0 and picks 2; the second finds it at 2 and picks 1. Each pick differs from
    // what was shown, so an option returned unchanged would be noticed.
    for (const int pick : {2, 1}) {
        SCOPED_TRACE(pick);
        QStringList options;
        QString label;
        int shownAt = -1;
        whenModalOpens([&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            auto* combo = dialog->findChild<QComboBox*>(QStringLiteral("exportChoice"));
            ASSERT_NE(combo, nullptr);
            for (int i = 0; i < combo->count(); ++i)
                options << combo->itemText(i);
            shownAt = combo->currentIndex();
            // The label is found through its buddy link to the combo and not by its text, so a
            // label that merely stands beside it would leave the string empty.
            for (const QLabel* l : dialog->findChildren<QLabel*>()) {
                if (l->buddy() == combo)
                    label = l->text();
            }
            combo->setCurrentIndex(pick);
            // The test never creates the target in its temporary directory, so accepting meets no
            // existing file that would raise an overwrite question.
            dialog->selectFile(target);
            // QFileDialog declares accept as protected, while QDialog has it public. The call
            // through the base still dispatches to the file dialog's own override.
            static_cast<QDialog*>(dialog)->accept();
        });
        const std::optional<ChosenFile> chosen =
            dialogs.chooseExportFile({{QStringLiteral("PNG (*.png)"), QStringLiteral("*.png")}}, choice);
        ASSERT_TRUE(chosen);
        EXPECT_EQ(chosen->path, target);
        EXPECT_EQ(chosen->option, pick);
        EXPECT_EQ(options, choice.options);
        EXPECT_EQ(label, choice.label) << "the label names the choice for a screen reader";
        // The dialog is kept, and with it the option chosen last time.
        EXPECT_EQ(shownAt, pick == 2 ? 0 : 2);
    }
}

} // namespace
} // namespace tesmora
