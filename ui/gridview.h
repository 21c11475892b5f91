#pragma once

#include "ui/centredcelldelegate.h"

class QAbstractItemModel;
class QTableView;

namespace orvessa {

// Height of every grid row, the header row included.
inline constexpr int kGridRowTwips = 240;

// Sets Grid1 up for a model whose row 0 holds the header texts: that row
// shows as the horizontal header, the data rows below it.
void setUpGridView(QTableView &view, double logicalDpi);

// Puts the model in the view and keeps its row 0 hidden, also across resets.
void attachGridModel(QTableView &view, QAbstractItemModel *model);

void setGridColumnWidth(QTableView &view, int col, int twips, double logicalDpi);

// Scrolls so that model row `row` is the first row below the header; a row
// past the last full page leaves the view at the end of the table.
void scrollGridToTopRow(QTableView &view, int row);

} // namespace orvessa
