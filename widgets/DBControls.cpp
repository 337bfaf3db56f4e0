// The data-aware edit, memo and combo box: each shows one field of the current row and
// writes what the user types back into it.
#include "widgets/DBControls.h"

#include <QMouseEvent>

#include "ui/Guard.h"
#include "widgets/DataBinding.h"

namespace Binding {

QString fieldText(DataSource* src, const QString& field) {
    Dataset* ds = src ? src->DataSet() : nullptr;
    if (!ds || !ds->Active() || ds->FieldIndex(field) < 0) return {};
    if (ds->Bof() && ds->Eof() && ds->State() == DsState::Browse) return {};
    try {
        return ds->FieldByName(field).AsString();
    } catch (...) {
        return {};  // a row that is not there reads as nothing
    }
}

bool writeField(DataSource* src, const QString& field, const QString& text) {
    Dataset* ds = src ? src->DataSet() : nullptr;
    if (!ds || !ds->Active()) return false;
    try {
        if (ds->State() == DsState::Browse) ds->Edit();
        ds->FieldByName(field).SetAsString(text);
        return true;
    } catch (...) {
        // Raised from inside the toolkit's text handling: shown here, not thrown through it.
        Guard::report(std::current_exception());
        return false;
    }
}

void follow(DataSource* src, QObject* control, const std::function<void()>& refresh) {
    if (!src) return;
    QObject::connect(src, &DataSource::dataChanged, control, guard(refresh));
    QObject::connect(src, &DataSource::recordChanged, control, guard(refresh));
    QObject::connect(src, &DataSource::stateChanged, control, guard(refresh));
}

}  // namespace Binding

// ---- TDBEdit

TDBEdit::TDBEdit(const QString& name, DataSource* src, const QString& field, QWidget* parent)
    : QLineEdit(parent), src_(src), field_(field) {
    setObjectName(name);
    Binding::follow(src, this, [this] { refresh(); });
    // textEdited comes from the user alone, never from setText.
    connect(this, &QLineEdit::textEdited, this, guard([this](const QString& t) { write(t); }));
    refresh();
}

void TDBEdit::refresh() {
    if (writing_) return;
    const QString v = Binding::fieldText(src_, field_);
    if (v == QLineEdit::text()) return;  // keeps the caret where it is
    loading_ = true;
    setText(v);
    setCursorPosition(0);
    loading_ = false;
}

void TDBEdit::write(const QString& text) {
    if (loading_ || isReadOnly()) return;
    writing_ = true;
    const bool ok = Binding::writeField(src_, field_, text);
    writing_ = false;
    if (!ok) refresh();  // what the field holds is what shows
}

// ---- TDBMemo

TDBMemo::TDBMemo(const QString& name, DataSource* src, const QString& field, QWidget* parent)
    : QPlainTextEdit(parent), src_(src), field_(field) {
    setObjectName(name);
    Binding::follow(src, this, [this] { refresh(); });
    connect(this, &QPlainTextEdit::textChanged, this, guard([this] {
                if (!loading_) write(toPlainText());
            }));
    refresh();
}

void TDBMemo::refresh() {
    if (writing_) return;
    const QString v = Binding::fieldText(src_, field_);
    if (v == toPlainText()) return;
    loading_ = true;
    setPlainText(v);
    loading_ = false;
}

void TDBMemo::write(const QString& text) {
    if (isReadOnly()) return;
    writing_ = true;
    const bool ok = Binding::writeField(src_, field_, text);
    writing_ = false;
    if (!ok) refresh();
}

void TDBMemo::mouseReleaseEvent(QMouseEvent* e) {
    QPlainTextEdit::mouseReleaseEvent(e);
    if (e->button() == Qt::LeftButton && viewport()->rect().contains(e->position().toPoint()))
        Q_EMIT clicked();
}

bool TDBMemo::event(QEvent* e) {
    if (e->type() == QEvent::CursorChange) viewport()->setCursor(cursor());
    return QPlainTextEdit::event(e);
}

// ---- TDBComboBox

TDBComboBox::TDBComboBox(const QString& name, DataSource* src, const QString& field,
                         const QStringList& items, QWidget* parent)
    : QComboBox(parent), src_(src), field_(field) {
    setObjectName(name);
    setEditable(true);
    addItems(items);
    // The list is fixed: Enter must not add what was typed to it, and a single letter
    // must not be completed into another item.
    setInsertPolicy(QComboBox::NoInsert);
    setCompleter(nullptr);
    setMaxVisibleItems(qMax(1, int(items.size())));
    Binding::follow(src, this, [this] { refresh(); });
    connect(this, &QComboBox::activated, this, guard([this](int i) { write(itemText(i)); }));
    connect(lineEdit(), &QLineEdit::textEdited, this,
            guard([this](const QString& t) { write(t); }));
    refresh();
}

void TDBComboBox::refresh() {
    if (writing_) return;
    const QString v = Binding::fieldText(src_, field_);
    if (v == currentText() && (currentIndex() < 0 || itemText(currentIndex()) == v)) return;
    loading_ = true;
    const int i = findText(v, Qt::MatchExactly | Qt::MatchCaseSensitive);
    setCurrentIndex(i);
    if (i < 0) setEditText(v);
    loading_ = false;
}

void TDBComboBox::write(const QString& text) {
    if (loading_) return;
    writing_ = true;
    const bool ok = Binding::writeField(src_, field_, text);
    writing_ = false;
    if (!ok) refresh();
}

// ---- TDBLookupComboBox

TDBLookupComboBox::TDBLookupComboBox(const QString& name, DataSource* src, const QString& field,
                                     const QVector<QPair<QString, QString>>& items, QWidget* parent)
    : QComboBox(parent), src_(src), field_(field) {
    setObjectName(name);
    for (const auto& [caption, value] : items) addItem(caption, value);
    Binding::follow(src, this, [this] { refresh(); });
    connect(this, &QComboBox::activated, this, guard([this](int i) {
                if (loading_) return;
                if (!Binding::writeField(src_, field_, itemData(i).toString())) refresh();
            }));
    refresh();
}

void TDBLookupComboBox::refresh() {
    const int i = findData(Binding::fieldText(src_, field_));
    if (i == currentIndex()) return;
    loading_ = true;
    setCurrentIndex(i);
    loading_ = false;
}
