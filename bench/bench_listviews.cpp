// The owner-drawn list: repainting a screen of 60 rows x 20 columns into the
// off-screen image, taking rows and repainting them, and the same with texts
// never drawn before.
#include "lists/widgets/QxListView.h"

#include <QApplication>

#include <benchmark/benchmark.h>

namespace {

// The offscreen platform is set before the single QApplication is built, unless a platform is
// already given; every benchmark calls this before making its view.
QApplication& app()
{
    static int argc = 1;
    static char name[] = "bench_listviews";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication instance(argc, argv);
    return instance;
}

// Each cell is 100/ACols wide (5 for 20 columns). Columns 0 and 1 align near and the rest far.
// Column 1 holds a fixed name, column 5 a currency value of 10 + (r+seed)/100, and the others a
// number from r·31 + c·7 + seed with two decimals, so the seed changes both texts and colours.
QList<TItemContent> screen(int ARows, int ACols, int ASeed)
{
    QList<TItemContent> rows;
    for (int r = 0; r < ARows; ++r) {
        TItemContent item;
        for (int c = 0; c < ACols; ++c) {
            TSubItem cell;
            cell.miWidth = 100 / ACols;
            cell.mAlign = c < 2 ? saNear : saFar;
            // The colour follows (r+c+seed) mod 3; for example, r=0, c=0, seed 0 gives 0, the
            // first of the three colours.
            cell.mColor = (r + c + ASeed) % 3 == 0 ? 0xFFFF5555 : (r + c + ASeed) % 3 == 1 ? 0xFF38E364 : 0xFFC5C5C5;
            if (c == 1) cell.mstrText = QStringLiteral("浦发银行");
            else if (c == 5) { cell.mSubItemType = stCurrency; cell.msCurrency = 10.0f + float(r + ASeed) / 100; }
            else cell.mstrText = QString::number(r * 31 + c * 7 + ASeed, 'f', 2);
            item.mSubItems.append(cell);
        }
        item.miSubItemCount = ACols;
        rows.append(item);
    }
    return rows;
}

void BM_RepaintScreen(benchmark::State& state)
{
    app();
    TQxListView view(nullptr);
    // The height works out as 2 + 60·22 + 4 = 1,326 pixels; the rows counter reports how many rows
    // the view shows at that size.
    view.resize(1600, 2 + 60 * 22 + 4);
    view.SetShowScrollbar(false);
    view.mSetListItems(screen(60, 20, 0));
    // The items never change here, so only the drawing is timed.
    for (auto _ : state) view.mDrawListItems();
    state.counters["rows"] = view.ListRowCount();
}
BENCHMARK(BM_RepaintScreen)->Unit(benchmark::kMillisecond);

void BM_SetRowsAndRepaint(benchmark::State& state)
{
    app();
    TQxListView view(nullptr);
    view.resize(1600, 2 + 60 * 22 + 4);
    view.SetShowScrollbar(false);
    // Seeds 0 and 1 give different texts and colours, so the alternation hands the view changed
    // content on every iteration.
    const QList<TItemContent> a = screen(180, 20, 0), b = screen(180, 20, 1);
    bool flip = false;
    for (auto _ : state) {
        view.mSetListItems(flip ? a : b);   // draws the visible rows
        flip = !flip;
    }
}
BENCHMARK(BM_SetRowsAndRepaint)->Unit(benchmark::kMillisecond);

// Every screen with texts not drawn before: the worst case of a pushed window.
void BM_NewTextsRepaint(benchmark::State& state)
{
    app();
    TQxListView view(nullptr);
    view.resize(1600, 2 + 60 * 22 + 4);
    view.SetShowScrollbar(false);
    QList<QList<TItemContent>> screens;
    // Seeds 100,000 to 1,600,000: a cell number r·31 + c·7 is at most 1,962, so no two screens
    // share a numeric text.
    for (int i = 0; i < 16; ++i) screens.append(screen(60, 20, (i + 1) * 100000));
    int next = 0;
    for (auto _ : state) {
        view.mSetListItems(screens[next]);
        // Wraps after the 16th screen and starts again from the first.
        next = (next + 1) % int(screens.size());
    }
}
BENCHMARK(BM_NewTextsRepaint)->Unit(benchmark::kMillisecond);

}  // namespace
