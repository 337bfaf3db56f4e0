// The table dataset: writes back through bound statements on the row key, and master–detail.
#include "data/Database.h"
#include "data/Dataset.h"
#include "data/Errors.h"
#include "data/LoginKey.h"
#include "data/Values.h"

using namespace DataValues;

// ---- Table ---------------------------------------------------------------------------

Table::Table(Database* db, const QString& name, const QString& tableName, QObject* parent)
    : Dataset(db, name, parent), TableName(tableName) {}

namespace {
// The row key travels as a hidden last value of each row.
void moveKeyToEnd(ResultSet& rs) {
    rs.columns.removeFirst();
    rs.declTypes.removeFirst();
    for (auto& r : rs.rows) {
        QVariant k = r.takeFirst();
        r.append(k);
    }
}
// A row written and returned by the same statement ("RETURNING key AS rowid, *"): a table's
// own hidden key column comes along in `*`, where a select leaves it out.
void dropHiddenKeys(ResultSet& rs) {
    for (int c = int(rs.columns.size()) - 1; c > 0; --c) {
        if (rs.columns[c].compare("rowid", Qt::CaseInsensitive) != 0) continue;
        rs.columns.removeAt(c);
        rs.declTypes.removeAt(c);
        for (auto& r : rs.rows) r.removeAt(c);
    }
}
}  // namespace

ResultSet Table::load() {
    // In key order, which the file gives anyway and the server only when asked.
    ResultSet rs = db_->select("SELECT " + db_->rowKey(TableName) + " AS \"rowid\", * FROM " +
                               quoted(TableName) + " ORDER BY 1");
    moveKeyToEnd(rs);
    keyCol_ = int(rs.columns.size());
    return rs;
}

QVector<QVariant> Table::readRow(qint64 key) {
    ResultSet rs =
        db_->select("SELECT " + db_->rowKey(TableName) + " AS \"rowid\", * FROM " +
                        quoted(TableName) + " WHERE " + db_->rowKey(TableName) + " = :key",
                    {{"key", key}});
    if (rs.rows.isEmpty())
        throw DbError(
            QString("Запись таблицы %1 не найдена: её удалили, обновите данные").arg(TableName));
    moveKeyToEnd(rs);
    return rs.rows.first();
}

QVector<QVariant> Table::writeRow(bool insert, const QVector<QVariant>& before,
                                  const QVector<QVariant>& after, const QVector<bool>& changed) {
    QStringList cols, marks;
    QVariantMap params;
    // Logins are unique on their case-folded copy, which goes with every write of Login.
    QVector<QVariant> values = after;
    QVector<bool> write = changed;
    const int login = FieldIndex("Login"), loginKey = FieldIndex("login_key");
    if (login >= 0 && loginKey >= 0 && write.value(login)) {
        values[loginKey] = LoginKey::of(values[login]);
        write[loginKey] = true;
    }
    for (int i = 0; i < columns_.size(); ++i) {
        if (!write.value(i)) continue;
        QString p = QString("p%1").arg(i);
        cols << quoted(columns_[i]);
        marks << ":" + p;
        params[p] = values[i];
    }
    const QString rowKey = db_->rowKey(TableName);
    // The statement returns the row as written, defaults and the new key too, so that it is
    // written and read back at once, in one round trip to a server.
    const QString returning = " RETURNING " + rowKey + " AS \"rowid\", *";
    QString sql;
    if (insert) {
        sql = cols.isEmpty() ? "INSERT INTO " + quoted(TableName) + " DEFAULT VALUES" + returning
                             : "INSERT INTO " + quoted(TableName) + " (" + cols.join(", ") +
                                   ") VALUES (" + marks.join(", ") + ")" + returning;
    } else {
        if (cols.isEmpty()) return readRow(before.value(keyCol_).toLongLong());
        QStringList sets;
        for (int i = 0; i < cols.size(); ++i) sets << cols[i] + " = " + marks[i];
        params["key"] = before.value(keyCol_).toLongLong();
        sql = "UPDATE " + quoted(TableName) + " SET " + sets.join(", ") + " WHERE " + rowKey +
              " = :key" + returning;
    }
    ResultSet rs = db_->select(sql, params);
    if (rs.rows.isEmpty())
        throw DbError(
            QString("Запись таблицы %1 не найдена: её удалили, обновите данные").arg(TableName));
    rs.rows.resize(1);
    dropHiddenKeys(rs);
    moveKeyToEnd(rs);
    return rs.rows.first();
}

void Table::deleteRow(const QVector<QVariant>& row) {
    Transaction tr(*db_);
    db_->exec("DELETE FROM " + quoted(TableName) + " WHERE " + db_->rowKey(TableName) + " = :key",
              {{"key", row.value(keyCol_)}});
    tr.commit();
}

bool Table::currentMasterValue(QVariant& v) const {
    if (!master_) return false;
    Dataset* m = master_->DataSet();
    if (!m || !m->Active()) return false;
    if (m->FieldIndex(masterField_) < 0) return false;
    v = m->FieldByName(masterField_).Value();
    return !isNull(v);
}

bool Table::rowVisible(const QVector<QVariant>& row) const {
    if (!master_) return true;
    if (!masterValid_) return false;
    int i = FieldIndex(field_);
    return i >= 0 && sameValue(row.value(i), masterValue_);
}

void Table::SetMaster(DataSource* master, const QString& field, const QString& masterField) {
    if (master_) disconnect(master_, nullptr, this, nullptr);
    master_ = master;
    field_ = field;
    masterField_ = masterField;
    masterValid_ = currentMasterValue(masterValue_);
    if (master_) {
        connect(master_, &DataSource::recordChanged, this, &Table::masterMoved);
        connect(master_, &DataSource::dataChanged, this, &Table::masterDataChanged);
    }
    if (Active()) {
        resetToFirst();
        Q_EMIT dataChanged();
        Q_EMIT recordChanged();
    }
}

void Table::masterMoved() {
    QVariant v;
    bool valid = currentMasterValue(v);
    if (valid == masterValid_ && (!valid || sameValue(v, masterValue_))) return;
    if (!Active()) {
        masterValid_ = valid;
        masterValue_ = v;
        return;
    }
    checkMovable();
    masterValid_ = valid;
    masterValue_ = v;
    resetToFirst();
    Q_EMIT dataChanged();
    Q_EMIT recordChanged();
}

void Table::masterDataChanged() {
    // The master only shows its rows otherwise: the move that follows picks this view's rows.
    if (master_ && master_->DataSet() && master_->DataSet()->Reshaping()) return;
    // The master was opened, refreshed or written: re-read this view too, so it shows
    // what the table holds now, and choose its rows by the master's current value.
    masterValid_ = currentMasterValue(masterValue_);
    if (!Active()) return;
    checkMovable();
    // A closed master or one starting a new row shows no detail rows: nothing to re-read.
    Dataset* m = master_ ? master_->DataSet() : nullptr;
    if (m && m->Active() && m->State() != DsState::Insert) {
        ResultSet rs = load();
        columns_ = rs.columns;
        types_ = rs.declTypes;
        rows_ = std::move(rs.rows);
    }
    resetToFirst();
    Q_EMIT dataChanged();
    Q_EMIT recordChanged();
}

void Table::initNewRow() {
    QVariant v;
    int i = FieldIndex(field_);
    if (master_ && i >= 0 && currentMasterValue(v)) {
        buffer_[i] = v;
        changed_[i] = true;  // written with the row, but not a change by itself
    }
}
