// The table model behind a data grid: reads the dataset's snapshot lazily, cell by cell.
#pragma once

#include <QAbstractTableModel>
#include <QPointer>
#include <QVector>

#include "widgets/DBControls.h"

class DatasetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    DatasetModel(DataSource* src, const QVector<GridColumn>& columns, bool readOnly,
                 QObject* parent);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;

    Dataset* dataset() const;
    const QVector<GridColumn>& columns() const { return columns_; }
    // Whether the last setData() took its value (a refusal has shown its box already).
    bool lastWriteTaken() const { return lastWriteTaken_; }

private:
    QPointer<DataSource> src_;
    QVector<GridColumn> columns_;
    QVector<int> fieldIndex_;  // dataset column of each grid column, -1 when unknown
    bool readOnly_;
    bool lastWriteTaken_ = true;
    int rows_ = 0;       // row count the view was last told about
    int shownCur_ = -1;  // row that last carried the indicator

    bool writeCell(const QModelIndex& index, const QVariant& value, int role);
    int datasetRows() const;
    void resolveFields();
    void follow(bool allRows);
};
