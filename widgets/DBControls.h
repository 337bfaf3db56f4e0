// Data-aware controls: each shows a field of the current row of a data source and, unless
// read-only, writes typed text back into it (which puts the row into edit mode).
#pragma once

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTableView>
#include <QToolButton>
#include <QWidget>

#include "data/Dataset.h"

class TDBEdit : public QLineEdit {
    Q_OBJECT
public:
    TDBEdit(const QString& name, DataSource* src, const QString& field, QWidget* parent);
    void refresh();  // re-reads the field

private:
    QPointer<DataSource> src_;
    QString field_;
    bool loading_ = false;
    bool writing_ = false;  // our own write is under way: its echo must not reset the text
    void write(const QString& text);
};

class TDBMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    TDBMemo(const QString& name, DataSource* src, const QString& field, QWidget* parent);
    void refresh();
    QString text() const { return toPlainText(); }

Q_SIGNALS:
    void clicked();  // a left click anywhere in the memo, read-only or not

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;
    bool event(QEvent* e) override;  // a cursor set on the memo applies to its text area too

private:
    QPointer<DataSource> src_;
    QString field_;
    bool loading_ = false;
    bool writing_ = false;  // our own write is under way: its echo must not reset the text
    void write(const QString& text);
};

class TDBComboBox : public QComboBox {
    Q_OBJECT
public:
    TDBComboBox(const QString& name, DataSource* src, const QString& field,
                const QStringList& items, QWidget* parent);
    void refresh();
    QString text() const { return currentText(); }

private:
    QPointer<DataSource> src_;
    QString field_;
    bool loading_ = false;
    bool writing_ = false;  // our own write is under way: its echo must not reset the text
    void write(const QString& text);
};

// A fixed list of captions, each standing for a stored value: shows the caption of the
// field's value (none matching: no caption) and writes the value of the one chosen.
class TDBLookupComboBox : public QComboBox {
    Q_OBJECT
public:
    TDBLookupComboBox(const QString& name, DataSource* src, const QString& field,
                      const QVector<QPair<QString, QString>>& items, QWidget* parent);
    void refresh();

private:
    QPointer<DataSource> src_;
    QString field_;
    bool loading_ = false;
};

struct GridColumn {
    QString field;
    QString title;
    int width;
};

class DatasetModel;

class TDBGrid : public QTableView {
    Q_OBJECT
public:
    struct Options {
        bool titles = true;     // a title row
        bool indicator = true;  // the row indicator column at the left
        bool readOnly = false;  // no editing in place
    };
    TDBGrid(const QString& name, DataSource* src, const QVector<GridColumn>& columns, Options opts,
            QWidget* parent);
    ~TDBGrid() override;
    DatasetModel* datasetModel() const { return model_; }

    // Puts a value typed into a cell and not yet confirmed into its field, as Enter would.
    // False when the field refused it (its box shown): the cell editor then stays open.
    bool commitEdit();
    // The same for every grid of `src`: what a navigator does before each of its actions.
    static bool commitEdits(DataSource* src);
    // After a move or save of `src` was refused, opens the cell last typed into again.
    static void reopenEdits(DataSource* src);
    QWidget* cellEditor() const { return editor_; }  // the open cell editor, if any

protected:
    void keyPressEvent(QKeyEvent* e) override;  // Ctrl+Delete asks "Delete record?" when editable
    // Commits an open editor first, then moves the dataset to the chosen row.
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    bool eventFilter(QObject* o, QEvent* e) override;  // the window closing commits the cell
    void commitData(QWidget* editor) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    // A scroll asks the display server where the pointer is only when it is over the rows.
    void verticalScrollbarValueChanged(int value) override;
    void horizontalScrollbarValueChanged(int value) override;

private:
    friend class GridDelegate;
    QPointer<QWidget> editor_;
    QPersistentModelIndex editIndex_;  // the cell of the open editor
    QPersistentModelIndex lastEdit_;   // the cell last typed into, while its row is edited
    bool refused_ = false;             // the open editor's value was just refused
    QPointer<QWidget> watched_;        // the window whose closing is watched
    void watchWindow();
    void reopenEdit();
    void startRowEdit(QLineEdit* line);
    DatasetModel* model_;
    QPointer<DataSource> src_;
    bool readOnly_ = false;
    bool syncing_ = false;  // the grid is being moved to the dataset's row
    void followDataset();
    void rowChosen(int row);
};

class TDBNavigator : public QWidget {
    Q_OBJECT
public:
    enum Button { First, Prior, Next, Last, Insert, Delete, Edit, Post, Cancel, Refresh };
    Q_ENUM(Button)
    TDBNavigator(const QString& name, DataSource* src, const QVector<Button>& buttons, bool hints,
                 QWidget* parent);
    QToolButton* button(Button b) const;  // nullptr when not shown
    void BtnClick(Button b);              // what a click on that button does
    QSize sizeHint() const override;      // 25 × 25 a button

Q_SIGNALS:
    void clickedButton(TDBNavigator::Button b);  // after the operation succeeded

private:
    QPointer<DataSource> src_;
    QVector<QToolButton*> buttons_;  // by Button, nullptr when not shown
    QVector<Button> shown_;          // in the order shown
    void updateEnabled();

protected:
    void resizeEvent(QResizeEvent* e) override;  // the buttons share the width evenly
};
