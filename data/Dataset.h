// Snapshot datasets over the connection: a cursor over rows held in memory, edit states,
// posting back through bound statements, and the data source that bound controls follow.
#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>

#include "data/Database.h"

enum class DsState { Inactive, Browse, Edit, Insert };

class Dataset;

// A field of the current row, by name (matched without regard to letter case).
class Field {
public:
    Field(Dataset* ds, int index) : ds_(ds), index_(index) {}
    QString AsString() const;  // NULL reads as ""; integers as decimal text
    qint64 AsInteger() const;  // NULL reads as 0; a text that is no number as 0
    bool IsNull() const;
    QVariant Value() const;
    void SetAsString(const QString& v);
    void SetAsInteger(qint64 v);
    void SetValue(const QVariant& v);  // invalid QVariant stores NULL

private:
    Dataset* ds_;
    int index_;
};

class Dataset : public QObject {
    Q_OBJECT
public:
    Dataset(Database* db, const QString& name, QObject* parent = nullptr);
    Database* Connection() const { return db_; }

    void Open();
    void Close();
    bool Active() const { return state_ != DsState::Inactive; }
    DsState State() const { return state_; }
    QString Name() const { return name_; }

    // Cursor. On an empty dataset Eof and Bof are both true.
    void First();
    void Next();
    void Prior();
    void Last();
    bool Eof() const { return eof_; }
    bool Bof() const { return bof_; }
    int RecordCount() const;  // 0 when closed (the only use of a closed set that is no error)
    int RecNo() const { return cur_; }  // 0-based visible row, -1 when none
    void MoveTo(int row);               // posts a pending change first, as any move

    // Fields of the current row (the row being edited or inserted, when there is one).
    Field FieldByName(const QString& name);     // throws DbError for an unknown name
    int FieldIndex(const QString& name) const;  // -1 when unknown
    QStringList FieldNames() const { return columns_; }
    // A cell of any visible row, for grids (the pending edit shows in its row).
    QVariant CellValue(int row, int col) const;
    QString CellText(int row, int col) const;

    // Signals: every move emits recordChanged; a field write emits recordChanged; open,
    // close, refresh, post, delete, and starting or dropping a new row emit dataChanged;
    // every change of State emits stateChanged.
    // Editing. Edit on an empty dataset starts a new row. Post runs BeforePost first
    // (which may throw Abort, leaving the row as it is). Cancel drops the pending change;
    // Delete removes the current row after no question (bound navigators ask first).
    void Edit();
    void Append();
    void Insert();
    void Post();
    void Cancel();
    void Delete();
    void Refresh();
    bool Modified() const { return modified_; }

    std::function<void(Dataset&)> BeforePost;

    // The view over the snapshot: which rows show, and in what order. Changing either posts
    // a pending change first and keeps the current row when it still shows. A row just
    // posted stays in view even when the filter would hide it, so whoever wrote it still
    // stands on it. Sorting compares numbers as numbers and texts without regard to case;
    // empty values come first, ties keep the snapshot's order.
    using RowFilter = std::function<bool(const QVector<QVariant>& row)>;
    void SetFilter(RowFilter filter);  // an empty filter shows every row
    void SetSort(const QString& field, Qt::SortOrder order = Qt::AscendingOrder);  // "" = none
    QString SortField() const { return sortField_; }
    Qt::SortOrder SortOrder() const { return sortOrder_; }
    // True while the signals of a view change are out: the rows are the same, only shown
    // otherwise (a detail view need not re-read its table).
    bool Reshaping() const { return reshaping_; }

Q_SIGNALS:
    void dataChanged();    // rows or the set of columns changed: open, close, refresh, post, delete
    void recordChanged();  // the current row moved, or a field of it changed
    void stateChanged();

protected:
    // The cursor on the first visible row, Bof set (after a new snapshot or master move).
    void resetToFirst();
    // The rows of a fresh snapshot: columns and values, plus each row's key for writes.
    virtual ResultSet load() = 0;
    virtual bool canWrite() const { return false; }
    // Writes a row back; returns the row as the database now holds it.
    virtual QVector<QVariant> writeRow(bool insert, const QVector<QVariant>& before,
                                       const QVector<QVariant>& after,
                                       const QVector<bool>& changed);
    virtual void deleteRow(const QVector<QVariant>& row);
    // Which snapshot rows are visible (all, or those matching a master).
    virtual bool rowVisible(const QVector<QVariant>& row) const;
    // Fills a freshly started row (a detail sets its link field).
    virtual void initNewRow() {}
    const QVector<QVariant>* currentRow() const;  // the shown row, pending edit included
    const QVector<QVariant>* rowAt(int row) const;
    QVariant normalise(int col, const QVariant& v) const;
    void setField(int col, const QVariant& v);
    void startInsert(int at);
    int rowWidth() const { return int(columns_.size()) + (keyCol_ >= 0 ? 1 : 0); }
    void rebuildVisible(qint64 keepKey = -1, bool pinKept = false);
    void checkActive() const;
    void checkMovable();  // posts or drops a pending change before a move

    Database* db_;
    QString name_;
    QStringList columns_;
    QVector<QVector<QVariant>> rows_;  // the snapshot
    QVector<int> visible_;             // indexes into rows_
    int cur_ = -1;
    bool eof_ = true, bof_ = true;
    DsState state_ = DsState::Inactive;
    QStringList types_;         // declared type of each column
    QVector<QVariant> buffer_;  // the row being edited or inserted
    QVector<bool> changed_;
    bool modified_ = false;
    int insertAt_ = -1;  // visible position of an inserted row
    int keyCol_ = -1;
    RowFilter filter_;
    QString sortField_;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
    bool reshaping_ = false;

    friend class Field;
    void reshape();
    void sortVisible();
    void setCursor(int row);
};

// A statement set as text lines plus named parameters.
class Query : public Dataset {
    Q_OBJECT
public:
    Query(Database* db, const QString& name, QObject* parent = nullptr);
    void SetParam(const QString& name, const QVariant& value);  // ":name" in the text
    // Every use sets its own statement: close, replace the whole text, forget old parameters.
    void SetSQL(const QString& sql);
    void ExecSQL();                                     // a statement without rows
    int RowsAffected() const { return rowsAffected_; }  // by the last ExecSQL
    QString sqlText() const { return SQL.join(' '); }

protected:
    ResultSet load() override;

private:
    QStringList SQL;  // the statement's lines, joined with spaces when run
    QVariantMap params_;
    int rowsAffected_ = 0;
};

class DataSource;

// A whole table, written back through parameterised statements on its row key.
class Table : public Dataset {
    Q_OBJECT
public:
    Table(Database* db, const QString& name, const QString& tableName, QObject* parent = nullptr);
    QString TableName;
    // Master–detail: only rows whose `field` equals the master's `masterField` show.
    void SetMaster(DataSource* master, const QString& field, const QString& masterField);

protected:
    ResultSet load() override;
    bool canWrite() const override { return true; }
    QVector<QVariant> writeRow(bool insert, const QVector<QVariant>& before,
                               const QVector<QVariant>& after,
                               const QVector<bool>& changed) override;
    void deleteRow(const QVector<QVariant>& row) override;
    bool rowVisible(const QVector<QVariant>& row) const override;

private:
    QPointer<DataSource> master_;
    QString field_, masterField_;
    QVariant masterValue_;  // the master value the visible rows were chosen by
    bool masterValid_ = false;
    void masterMoved();
    void masterDataChanged();
    bool currentMasterValue(QVariant& v) const;
    void initNewRow() override;
    QVector<QVariant> readRow(qint64 key);
};

// What bound controls follow: it relays its dataset's signals.
class DataSource : public QObject {
    Q_OBJECT
public:
    DataSource(Dataset* ds, const QString& name, QObject* parent = nullptr);
    Dataset* DataSet() const { return ds_; }

Q_SIGNALS:
    void dataChanged();
    void recordChanged();
    void stateChanged();

private:
    Dataset* ds_;
};
