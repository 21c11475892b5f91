// Appends a million List2-like lines to three list views, a batch of a
// thousand every screen tick, and prints the processor time each view took
// to keep up: QListView re-lays out every row after each batch, a one-column
// QTableView keeps a header section per row, LineListView does neither.
//
//   listview_bench [--items N] [--batch B]
#include "bench/benchsupport.h"
#include "common/screentick.h"
#include "lists/itemarena.h"
#include "sim/traffic.h"
#include "ui/linelistview.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QListView>
#include <QTableView>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

using namespace orvessa;

namespace {

// Lines kept compactly, announced a batch at a time.
class BatchModel final : public QAbstractListModel {
public:
    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_items.count());
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role != Qt::DisplayRole || !index.isValid())
            return {};
        const std::string_view text = m_items.at(size_t(index.row()));
        return QString::fromLatin1(text.data(), qsizetype(text.size()));
    }
    void append(int first, int count)
    {
        beginInsertRows({}, rowCount(), rowCount() + count - 1);
        char stamp[24];
        for (int n = first; n < first + count; ++n) {
            std::snprintf(stamp, sizeof stamp, "   %d.%06d", int(n / bench::kLineRateFrames), n % 1000000);
            const std::string line = sim::formatFrameLine(sim::CountingTraffic::frame(uint64_t(n))) + stamp;
            if (m_items.makeRoomBack(line.size()).ok())
                m_items.pushBack(line);
        }
        endInsertRows();
    }

private:
    ItemDeque m_items{SpillSpace(QDir::tempPath())};
};

void runTick()
{
    bench::runEventsFor(kScreenTickMs);
}

// Processor seconds the view and its model used, the model's own appends included.
double cpuSecondsToFollow(QAbstractItemView &view, int items, int batch)
{
    BatchModel model;
    view.setModel(&model);
    view.resize(250, 134);
    view.show();
    runTick();
    const double before = bench::threadCpuSeconds();
    for (int first = 0; first < items; first += batch) {
        model.append(first, std::min(batch, items - first));
        runTick();
    }
    view.scrollToBottom();
    runTick();
    const double seconds = bench::threadCpuSeconds() - before;
    view.hide();
    view.setModel(nullptr);
    return seconds;
}

} // namespace

int main(int argc, char *argv[])
{
    int items = 1'000'000;
    int batch = 1000;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--items") == 0)
            items = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--batch") == 0)
            batch = std::max(1, std::atoi(argv[++i]));
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    ScreenTicker ticker;
    LineListView lineList(ticker);
    const double ours = cpuSecondsToFollow(lineList, items, batch);
    std::printf("LineListView: %.2f s of processor time\n", ours);
    QTableView table;
    table.horizontalHeader()->hide();
    table.verticalHeader()->hide();
    table.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table.horizontalHeader()->setStretchLastSection(true);
    const double oneColumnTable = cpuSecondsToFollow(table, items, batch);
    std::printf("one-column QTableView: %.2f s of processor time\n", oneColumnTable);
    QListView list;
    list.setUniformItemSizes(true);
    const double plainList = cpuSecondsToFollow(list, items, batch);
    std::printf("QListView with uniform item sizes: %.2f s of processor time\n", plainList);
    std::printf("items: %d batch: %d LineListView-s: %.2f QTableView-s: %.2f QListView-s: %.2f\n", items, batch, ours,
                oneColumnTable, plainList);
    return 0;
}
