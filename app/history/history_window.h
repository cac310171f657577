#pragma once

#include "app/history/history_model.h"
#include "recovery/history.h"

#include <QWidget>

#include <cstddef>

class QLabel;
class QListView;
class QPushButton;

namespace tesmora {

// The history of the image as a list of its steps, newest first, each with
// its image, what made it and when, from which the user picks a step to go
// back to. Each step's name, stepName(), comes with the model.
class HistoryWindow final : public QWidget {
    Q_OBJECT
public:
    // A window of its own beside `parent` (the main window), listing
    // `history` newest first. It keeps a reference: the history outlives it.
    HistoryWindow(const recovery::History& history, QWidget* parent);
    // Called after every step pushed to (or the history cleared/replaced):
    // the list follows the program as it draws.
    void historyChanged();

signals:
    // The user chose step `index` (as in History: 0 = newest) to go back to.
    void restoreRequested(std::size_t index);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // The window's height for as many rows as it opens with, given the
    // height its screen has room for.
    int openingHeight(int room) const;
    void restoreSelected();
    void selectRow(int row);
    int selectedRow() const;
    void updateMergedNote();

    const recovery::History& m_history;
    HistoryModel* m_model;
    QLabel* m_mergedNote;
    QListView* m_list;
    QPushButton* m_restore;
    bool m_placed = false;
    // Set when steps come in at the top of the rows, or the rows start
    // afresh.
    bool m_newestAdded = false;
};

} // namespace tesmora
