// The grid's model: cells come straight from the dataset, so ten thousand rows cost nothing
// until they are scrolled into view.
#include "widgets/DatasetModel.h"

#include "ui/Guard.h"

DatasetModel::DatasetModel(DataSource* src, const QVector<GridColumn>& columns, bool readOnly,
                           QObject* parent)
    : QAbstractTableModel(parent), src_(src), columns_(columns), readOnly_(readOnly) {
    resolveFields();
    rows_ = datasetRows();
    if (src) {
        connect(src, &DataSource::dataChanged, this, guard([this] { follow(true); }));
        connect(src, &DataSource::recordChanged, this, guard([this] { follow(false); }));
        connect(src, &DataSource::stateChanged, this, guard([this] { follow(false); }));
    }
}

Dataset* DatasetModel::dataset() const {
    return src_ ? src_->DataSet() : nullptr;
}

int DatasetModel::datasetRows() const {
    Dataset* ds = dataset();
    return ds && ds->Active() ? ds->RecordCount() : 0;
}

void DatasetModel::resolveFields() {
    Dataset* ds = dataset();
    fieldIndex_.clear();
    for (const GridColumn& c : columns_)
        fieldIndex_.append(ds && ds->Active() ? ds->FieldIndex(c.field) : -1);
}

// Keeps the view in step with the dataset: a changed row count resets the model (the view
// keeps no per-row state worth saving); otherwise only the rows that may differ repaint.
void DatasetModel::follow(bool allRows) {
    const int n = datasetRows();
    Dataset* ds = dataset();
    const int cur = ds && ds->Active() ? ds->RecNo() : -1;
    if (n != rows_ || allRows) {
        QVector<int> before = fieldIndex_;
        resolveFields();
        if (n != rows_ || before != fieldIndex_) {
            beginResetModel();
            rows_ = n;
            endResetModel();
            shownCur_ = cur;
            return;
        }
        if (n > 0) {
            Q_EMIT dataChanged(index(0, 0), index(n - 1, columnCount() - 1));
            Q_EMIT headerDataChanged(Qt::Vertical, 0, n - 1);
        }
    } else {
        // The indicator moves from the old row to the new one; a field write repaints its row.
        for (int r : {shownCur_, cur})
            if (r >= 0 && r < n) {
                Q_EMIT dataChanged(index(r, 0), index(r, columnCount() - 1));
                Q_EMIT headerDataChanged(Qt::Vertical, r, r);
            }
    }
    shownCur_ = cur;
}

int DatasetModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rows_;
}

int DatasetModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(columns_.size());
}

QVariant DatasetModel::data(const QModelIndex& index, int role) const {
    Dataset* ds = dataset();
    if (!ds || !ds->Active() || !index.isValid() || index.row() >= rows_) return {};
    const int f = fieldIndex_.value(index.column(), -1);
    if (f < 0) return {};
    switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            return ds->CellText(index.row(), f);
        case Qt::TextAlignmentRole: {
            // Numbers stand to the right, as in any table of marks.
            const QVariant v = ds->CellValue(index.row(), f);
            const bool number = v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int;
            return int((number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
        }
        default:
            return {};
    }
}

bool DatasetModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    lastWriteTaken_ = writeCell(index, value, role);
    return lastWriteTaken_;
}

bool DatasetModel::writeCell(const QModelIndex& index, const QVariant& value, int role) {
    Dataset* ds = dataset();
    if (role != Qt::EditRole || readOnly_ || !ds || !ds->Active() || !index.isValid()) return false;
    const int f = fieldIndex_.value(index.column(), -1);
    if (f < 0) return false;
    // Called from inside the view's editor machinery: a refusal is shown here rather than
    // thrown through the toolkit's frames.
    try {
        const QString text = value.toString();
        if (ds->RecNo() != index.row()) ds->MoveTo(index.row());
        if (ds->CellText(index.row(), f) == text && ds->State() == DsState::Browse) return true;
        if (ds->State() == DsState::Browse) ds->Edit();
        ds->FieldByName(columns_[index.column()].field).SetAsString(text);
        return true;
    } catch (...) {
        Guard::report(std::current_exception());
        return false;
    }
}

Qt::ItemFlags DatasetModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    if (!readOnly_ && fieldIndex_.value(index.column(), -1) >= 0) f |= Qt::ItemIsEditable;
    return f;
}

QVariant DatasetModel::headerData(int section, Qt::Orientation o, int role) const {
    if (o == Qt::Horizontal) {
        if (role == Qt::DisplayRole && section >= 0 && section < columns_.size())
            return columns_[section].title;
        if (role == Qt::TextAlignmentRole) return int(Qt::AlignCenter);
        return {};
    }
    if (role == Qt::TextAlignmentRole) return int(Qt::AlignCenter);
    if (role != Qt::DisplayRole) return {};
    // The row indicator: an arrow on the current row, a pencil while it is edited, a star
    // on a new row.
    Dataset* ds = dataset();
    if (!ds || !ds->Active() || section != ds->RecNo()) return QString();
    switch (ds->State()) {
        case DsState::Edit:
            return QStringLiteral("✎");
        case DsState::Insert:
            return QStringLiteral("✱");
        default:
            return QStringLiteral("▶");
    }
}
