// Snapshot datasets: rows held in memory, a cursor, edit states, the query kind, and the data
// source that controls follow.
#include "data/Dataset.h"

#include <algorithm>

#include "data/Values.h"

using namespace DataValues;

// ---- Field ---------------------------------------------------------------------------

QVariant Field::Value() const {
    ds_->checkActive();
    if (index_ < 0 || index_ >= ds_->columns_.size())
        throw DbError(QString("Поле больше не существует в наборе данных %1").arg(ds_->name_));
    const QVector<QVariant>* row = ds_->currentRow();
    return row ? row->value(index_) : QVariant();
}

QString Field::AsString() const {
    QVariant v = Value();
    if (isNull(v)) return QString();
    if (v.typeId() == QMetaType::QByteArray) return QString::fromUtf8(v.toByteArray());
    return v.toString();
}

qint64 Field::AsInteger() const {
    QVariant v = Value();
    if (isNull(v)) return 0;
    if (v.typeId() == QMetaType::Double) return qint64(v.toDouble());
    bool ok = false;
    qint64 n = v.toString().trimmed().toLongLong(&ok);
    return ok ? n : 0;
}

bool Field::IsNull() const {
    return isNull(Value());
}

void Field::SetAsString(const QString& v) {
    SetValue(v);
}
void Field::SetAsInteger(qint64 v) {
    SetValue(QVariant(v));
}
void Field::SetValue(const QVariant& v) {
    ds_->setField(index_, v);
}

// ---- Dataset -------------------------------------------------------------------------

Dataset::Dataset(Database* db, const QString& name, QObject* parent)
    : QObject(parent), db_(db), name_(name) {
    setObjectName(name);
}

void Dataset::checkActive() const {
    if (state_ == DsState::Inactive) throw DbError(QString("Набор данных %1 закрыт").arg(name_));
}

const QVector<QVariant>* Dataset::rowAt(int row) const {
    if (state_ == DsState::Insert) {
        if (row == insertAt_) return &buffer_;
        if (row > insertAt_) --row;
    } else if (state_ == DsState::Edit && row == cur_) {
        return &buffer_;
    }
    if (row < 0 || row >= visible_.size()) return nullptr;
    return &rows_[visible_[row]];
}

const QVector<QVariant>* Dataset::currentRow() const {
    return cur_ < 0 ? nullptr : rowAt(cur_);
}

int Dataset::RecordCount() const {
    if (state_ == DsState::Inactive) return 0;
    return int(visible_.size()) + (state_ == DsState::Insert ? 1 : 0);
}

QVariant Dataset::CellValue(int row, int col) const {
    if (state_ == DsState::Inactive || col < 0 || col >= columns_.size()) return QVariant();
    const QVector<QVariant>* r = rowAt(row);
    return r ? r->value(col) : QVariant();
}

QString Dataset::CellText(int row, int col) const {
    QVariant v = CellValue(row, col);
    if (isNull(v)) return QString();
    if (v.typeId() == QMetaType::QByteArray) return QString::fromUtf8(v.toByteArray());
    return v.toString();
}

int Dataset::FieldIndex(const QString& name) const {
    for (int i = 0; i < columns_.size(); ++i)
        if (columns_[i].compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

Field Dataset::FieldByName(const QString& name) {
    checkActive();
    int i = FieldIndex(name);
    if (i < 0) throw DbError(QString("В наборе данных %1 нет поля %2").arg(name_, name));
    return Field(this, i);
}

void Dataset::setCursor(int row) {
    cur_ = row;
    Q_EMIT recordChanged();
}

void Dataset::rebuildVisible(qint64 keepKey, bool pinKept) {
    visible_.clear();
    for (int i = 0; i < rows_.size(); ++i) {
        if (!rowVisible(rows_[i])) continue;
        if (filter_ && !filter_(rows_[i]) &&
            !(pinKept && keyCol_ >= 0 && rows_[i].value(keyCol_).toLongLong() == keepKey))
            continue;
        visible_.append(i);
    }
    sortVisible();
    if (visible_.isEmpty()) {
        cur_ = -1;
        eof_ = bof_ = true;
        return;
    }
    int found = -1;
    if (keepKey != -1 && keyCol_ >= 0) {
        for (int i = 0; i < visible_.size(); ++i)
            if (rows_[visible_[i]].value(keyCol_).toLongLong() == keepKey) {
                found = i;
                break;
            }
    }
    cur_ = found >= 0 ? found : qBound(0, cur_, int(visible_.size()) - 1);
    eof_ = bof_ = false;
}

bool Dataset::rowVisible(const QVector<QVariant>&) const {
    return true;
}

namespace {
// What a sort compares: NULL, then numbers, then texts folded to one case.
struct SortKey {
    int rank = 0;
    double number = 0;
    QString text;
};

SortKey sortKey(const QVariant& v) {
    SortKey k;
    if (isNull(v)) return k;
    switch (v.typeId()) {
        case QMetaType::LongLong:
        case QMetaType::Int:
        case QMetaType::Double:
            k.rank = 1;
            k.number = v.toDouble();
            return k;
        default:
            k.rank = 2;
            k.text = (v.typeId() == QMetaType::QByteArray ? QString::fromUtf8(v.toByteArray())
                                                          : v.toString())
                         .toCaseFolded();
            if (k.text.isEmpty()) k.rank = 0;
            return k;
    }
}

int compareKeys(const SortKey& a, const SortKey& b) {
    if (a.rank != b.rank) return a.rank < b.rank ? -1 : 1;
    if (a.rank == 1) return a.number < b.number ? -1 : (a.number > b.number ? 1 : 0);
    return a.text.compare(b.text);
}
}  // namespace

void Dataset::sortVisible() {
    const int col = sortField_.isEmpty() ? -1 : FieldIndex(sortField_);
    if (col < 0 || visible_.size() < 2) return;
    QVector<SortKey> keys(rows_.size());
    for (int i : visible_) keys[i] = sortKey(rows_[i].value(col));
    const bool desc = sortOrder_ == Qt::DescendingOrder;
    std::stable_sort(visible_.begin(), visible_.end(), [&](int a, int b) {
        const int c = compareKeys(keys[a], keys[b]);
        return desc ? c > 0 : c < 0;
    });
}

void Dataset::reshape() {
    if (!Active()) return;
    checkMovable();
    const QVector<QVariant>* row = currentRow();
    const qint64 key = (row && keyCol_ >= 0) ? row->value(keyCol_).toLongLong() : -1;
    const int before = cur_;
    rebuildVisible(key);
    // A current row the new view hides gives way to the first one shown.
    if (key != -1 && keyCol_ >= 0 && cur_ >= 0 &&
        rows_[visible_[cur_]].value(keyCol_).toLongLong() != key)
        cur_ = 0;
    if (key == -1 && before >= 0 && !visible_.isEmpty()) cur_ = 0;
    bof_ = cur_ <= 0;
    reshaping_ = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{reshaping_};
    Q_EMIT dataChanged();
    Q_EMIT recordChanged();
}

void Dataset::SetFilter(RowFilter filter) {
    filter_ = std::move(filter);
    reshape();
}

void Dataset::SetSort(const QString& field, Qt::SortOrder order) {
    if (!field.isEmpty() && Active() && FieldIndex(field) < 0)
        throw DbError(QString("В наборе данных %1 нет поля %2").arg(name_, field));
    sortField_ = field;
    sortOrder_ = order;
    reshape();
}

void Dataset::Open() {
    if (Active()) return;
    ResultSet rs = load();
    columns_ = rs.columns;
    types_ = rs.declTypes;
    rows_ = std::move(rs.rows);
    buffer_.clear();
    changed_.clear();
    modified_ = false;
    insertAt_ = -1;
    state_ = DsState::Browse;
    resetToFirst();
    Q_EMIT stateChanged();
    Q_EMIT dataChanged();
    Q_EMIT recordChanged();
}

void Dataset::Close() {
    if (!Active()) return;
    state_ = DsState::Inactive;
    columns_.clear();
    types_.clear();
    rows_.clear();
    visible_.clear();
    buffer_.clear();
    changed_.clear();
    modified_ = false;
    insertAt_ = -1;
    cur_ = -1;
    eof_ = bof_ = true;
    Q_EMIT stateChanged();
    Q_EMIT dataChanged();
    Q_EMIT recordChanged();
}

void Dataset::resetToFirst() {
    cur_ = 0;
    rebuildVisible();
    bof_ = true;
}

void Dataset::checkMovable() {
    if (state_ != DsState::Edit && state_ != DsState::Insert) return;
    if (modified_)
        Post();
    else
        Cancel();
}

void Dataset::First() {
    checkActive();
    checkMovable();
    cur_ = visible_.isEmpty() ? -1 : 0;
    bof_ = true;
    eof_ = visible_.isEmpty();
    Q_EMIT recordChanged();
}

void Dataset::Last() {
    checkActive();
    checkMovable();
    cur_ = int(visible_.size()) - 1;
    eof_ = true;
    bof_ = visible_.isEmpty();
    Q_EMIT recordChanged();
}

void Dataset::Next() {
    checkActive();
    checkMovable();
    if (visible_.isEmpty()) {
        eof_ = bof_ = true;
    } else if (cur_ < visible_.size() - 1) {
        ++cur_;
        eof_ = bof_ = false;
    } else {
        eof_ = true;
        bof_ = false;
    }
    Q_EMIT recordChanged();
}

void Dataset::Prior() {
    checkActive();
    checkMovable();
    if (visible_.isEmpty()) {
        eof_ = bof_ = true;
    } else if (cur_ > 0) {
        --cur_;
        eof_ = bof_ = false;
    } else {
        bof_ = true;
        eof_ = false;
    }
    Q_EMIT recordChanged();
}

void Dataset::MoveTo(int row) {
    checkActive();
    // Staying on the row being edited is no move: nothing is posted.
    if (row == cur_ && row >= 0 && row < RecordCount()) return;
    checkMovable();
    if (visible_.isEmpty()) {
        cur_ = -1;
        eof_ = bof_ = true;
    } else {
        int n = int(visible_.size());
        bof_ = row < 0;
        eof_ = row >= n;
        cur_ = qBound(0, row, n - 1);
    }
    Q_EMIT recordChanged();
}

QVariant Dataset::normalise(int col, const QVariant& v) const {
    if (isNull(v)) return QVariant();
    switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::Short:
        case QMetaType::ULong:
        case QMetaType::Bool:
            return QVariant(v.toLongLong());
        default:
            break;
    }
    // Text typed into an integer column: empty means no value, a number is stored as one;
    // anything else goes as it is, for the database to refuse with a plain message.
    if (v.typeId() == QMetaType::QString && isIntegerType(types_.value(col))) {
        QString t = v.toString().trimmed();
        if (t.isEmpty()) return QVariant();
        bool ok = false;
        qint64 n = t.toLongLong(&ok);
        if (ok) return QVariant(n);
    }
    return v;
}

void Dataset::setField(int col, const QVariant& v) {
    checkActive();
    if (col < 0 || col >= columns_.size())
        throw DbError(QString("Поле больше не существует в наборе данных %1").arg(name_));
    if (state_ != DsState::Edit && state_ != DsState::Insert)
        throw DbError(QString("Набор данных %1 не в режиме правки").arg(name_));
    buffer_[col] = normalise(col, v);
    changed_[col] = true;
    modified_ = true;
    Q_EMIT recordChanged();
}

void Dataset::startInsert(int at) {
    buffer_ = QVector<QVariant>(rowWidth());
    changed_ = QVector<bool>(rowWidth(), false);
    modified_ = false;
    state_ = DsState::Insert;
    insertAt_ = at;
    cur_ = at;
    eof_ = bof_ = false;
    initNewRow();
    Q_EMIT stateChanged();
    Q_EMIT dataChanged();
    Q_EMIT recordChanged();
}

void Dataset::Edit() {
    checkActive();
    if (!canWrite())
        throw DbError(QString("Набор данных %1 доступен только для чтения").arg(name_));
    if (state_ != DsState::Browse) return;
    if (visible_.isEmpty()) {
        startInsert(0);
        return;
    }
    buffer_ = rows_[visible_[cur_]];
    changed_ = QVector<bool>(rowWidth(), false);
    modified_ = false;
    state_ = DsState::Edit;
    Q_EMIT stateChanged();
}

void Dataset::Append() {
    checkActive();
    if (!canWrite())
        throw DbError(QString("Набор данных %1 доступен только для чтения").arg(name_));
    checkMovable();
    startInsert(int(visible_.size()));
}

void Dataset::Insert() {
    checkActive();
    if (!canWrite())
        throw DbError(QString("Набор данных %1 доступен только для чтения").arg(name_));
    checkMovable();
    startInsert(cur_ < 0 ? 0 : cur_);
}

void Dataset::Post() {
    checkActive();
    if (state_ != DsState::Edit && state_ != DsState::Insert) return;
    if (BeforePost) BeforePost(*this);  // an Abort or an error leaves the row as typed
    if (state_ == DsState::Edit && !modified_) {
        state_ = DsState::Browse;
        buffer_.clear();
        Q_EMIT stateChanged();
        return;
    }
    const bool insert = state_ == DsState::Insert;
    QVector<QVariant> before = insert ? QVector<QVariant>(rowWidth()) : rows_[visible_[cur_]];
    QVector<QVariant> after = writeRow(insert, before, buffer_, changed_);
    if (insert) {
        int at = insertAt_ < visible_.size() ? visible_[insertAt_] : int(rows_.size());
        rows_.insert(at, after);
        cur_ = insertAt_;
    } else {
        rows_[visible_[cur_]] = after;
    }
    state_ = DsState::Browse;
    buffer_.clear();
    changed_.clear();
    modified_ = false;
    insertAt_ = -1;
    rebuildVisible(keyCol_ >= 0 ? after.value(keyCol_).toLongLong() : -1, true);
    Q_EMIT stateChanged();
    Q_EMIT dataChanged();
    Q_EMIT recordChanged();
}

void Dataset::Cancel() {
    checkActive();
    if (state_ != DsState::Edit && state_ != DsState::Insert) return;
    const bool insert = state_ == DsState::Insert;
    state_ = DsState::Browse;
    buffer_.clear();
    changed_.clear();
    modified_ = false;
    if (insert) {
        cur_ = visible_.isEmpty() ? -1 : qMin(insertAt_, int(visible_.size()) - 1);
        eof_ = bof_ = visible_.isEmpty();
    }
    insertAt_ = -1;
    Q_EMIT stateChanged();
    Q_EMIT dataChanged();
    Q_EMIT recordChanged();
}

void Dataset::Delete() {
    checkActive();
    if (!canWrite())
        throw DbError(QString("Набор данных %1 доступен только для чтения").arg(name_));
    if (state_ == DsState::Insert) {  // a row not yet written: deleting it is dropping it
        Cancel();
        return;
    }
    if (visible_.isEmpty())
        throw DbError(QString("Набор данных %1 пуст: удалять нечего").arg(name_));
    deleteRow(rows_[visible_[cur_]]);
    const bool wasEdit = state_ == DsState::Edit;
    state_ = DsState::Browse;
    buffer_.clear();
    changed_.clear();
    modified_ = false;
    rows_.remove(visible_[cur_]);
    rebuildVisible();
    if (wasEdit) Q_EMIT stateChanged();
    Q_EMIT dataChanged();
    Q_EMIT recordChanged();
}

void Dataset::Refresh() {
    checkActive();
    checkMovable();
    const QVector<QVariant>* row = currentRow();
    qint64 key = (row && keyCol_ >= 0) ? row->value(keyCol_).toLongLong() : -1;
    ResultSet rs = load();
    columns_ = rs.columns;
    types_ = rs.declTypes;
    rows_ = std::move(rs.rows);
    rebuildVisible(key);
    Q_EMIT dataChanged();
    Q_EMIT recordChanged();
}

QVector<QVariant> Dataset::writeRow(bool, const QVector<QVariant>&, const QVector<QVariant>&,
                                    const QVector<bool>&) {
    throw DbError(QString("Набор данных %1 доступен только для чтения").arg(name_));
}

void Dataset::deleteRow(const QVector<QVariant>&) {
    throw DbError(QString("Набор данных %1 доступен только для чтения").arg(name_));
}

// ---- Query ---------------------------------------------------------------------------

Query::Query(Database* db, const QString& name, QObject* parent) : Dataset(db, name, parent) {}

void Query::SetSQL(const QString& sql) {
    Close();
    SQL.clear();
    params_.clear();
    SQL.append(sql);
}

void Query::SetParam(const QString& name, const QVariant& value) {
    params_[name.startsWith(':') ? name.mid(1) : name] = value;
}

ResultSet Query::load() {
    keyCol_ = -1;
    return db_->select(sqlText(), params_);
}

void Query::ExecSQL() {
    rowsAffected_ = 0;
    rowsAffected_ = db_->exec(sqlText(), params_);
}

// ---- DataSource ----------------------------------------------------------------------

DataSource::DataSource(Dataset* ds, const QString& name, QObject* parent)
    : QObject(parent), ds_(ds) {
    setObjectName(name);
    connect(ds, &Dataset::dataChanged, this, &DataSource::dataChanged);
    connect(ds, &Dataset::recordChanged, this, &DataSource::recordChanged);
    connect(ds, &Dataset::stateChanged, this, &DataSource::stateChanged);
}
