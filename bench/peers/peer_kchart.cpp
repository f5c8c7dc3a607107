// The K-line redraw side by side with QCustomPlot: the same 2,000 of 6,000
// candles with the MA lines, a volume pane and a MACD pane, drawn into a
// 1920x1080 image by each, timed interleaved in one process. Ours: the
// view's panes scaled and drawn (indicator values kept), put together in the
// image. Theirs: a plot of three axis rects (candles and MA, volume bars and
// their MA, MACD bars with DIF and DEA), value axes rescaled to the shown
// bars, rendered with toPainter. Antialiasing off on both sides.
#include "KChartScene.h"
#include "PeerTiming.h"

#include <qcustomplot.h>

#include <QApplication>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kWidth = 1920, kHeight = 1080;
constexpr int kTotal = 6000, kDrawn = 2000;

struct Peer {
    QCustomPlot plot;
    QList<QCPAxisRect*> rects;

    // Lines of a result over the shown bars, keyed by the bar index.
    static void addLine(QCPAxisRect* r, const TIndResult& res, int line, int first, QColor c)
    {
        auto* g = new QCPGraph(r->axis(QCPAxis::atBottom), r->axis(QCPAxis::atLeft));
        QVector<double> k, v;
        for (int i = first; i < first + kDrawn; ++i)
            if (res.valid(line, i)) {
                k.push_back(i);
                v.push_back(res.value(line, i));
            }
        g->setData(k, v, true);
        g->setPen(QPen(c));
    }

    explicit Peer(const benchkchart::Scene& s)
    {
        plot.setGeometry(0, 0, kWidth, kHeight);
        plot.setNotAntialiasedElements(QCP::aeAll);
        plot.setNoAntialiasingOnDrag(true);
        plot.plotLayout()->clear();
        const int first = kTotal - kDrawn;
        const std::vector<TKLineInfo>& bars = s.bars;
        TZBInterface& zb = const_cast<TZBInterface&>(s.zb);
        TIndResult ma, vol, macd;
        zb.mGetIndValsEx(QStringLiteral("MA"), 7, bars, ma);
        zb.mGetIndValsEx(QStringLiteral("VOL"), 7, bars, vol);
        zb.mGetIndValsEx(QStringLiteral("MACD"), 7, bars, macd);
        const double stretch[3] = {0.6, 0.2, 0.2};
        for (int p = 0; p < 3; ++p) {
            auto* r = new QCPAxisRect(&plot);
            plot.plotLayout()->addElement(p, 0, r);
            plot.plotLayout()->setRowStretchFactor(p, stretch[p]);
            r->axis(QCPAxis::atBottom)->setRange(first - 0.5, first + kDrawn - 0.5);
            r->axis(QCPAxis::atRight)->setVisible(true);
            rects.push_back(r);
        }
        QVector<double> k, o, h, l, c, v;
        for (int i = first; i < first + kDrawn; ++i) {
            const TKLineInfo& b = bars[size_t(i)];
            k.push_back(i);
            o.push_back(b.msOpen);
            h.push_back(b.msHigh);
            l.push_back(b.msLow);
            c.push_back(b.msClose);
            v.push_back(double(b.mi64Volume));
        }
        auto* candles = new QCPFinancial(rects[0]->axis(QCPAxis::atBottom), rects[0]->axis(QCPAxis::atLeft));
        candles->setChartStyle(QCPFinancial::csCandlestick);
        candles->setData(k, o, h, l, c, true);
        candles->setWidth(0.66);
        candles->setTwoColored(true);
        const QColor colors[6] = {Qt::white, Qt::yellow, Qt::magenta, Qt::green, Qt::cyan, Qt::red};
        for (int j = 0; j < 6; ++j) addLine(rects[0], ma, j, first, colors[j]);
        auto* vbars = new QCPBars(rects[1]->axis(QCPAxis::atBottom), rects[1]->axis(QCPAxis::atLeft));
        vbars->setData(k, v, true);
        vbars->setWidth(0.66);
        for (int j = 1; j < 4; ++j) addLine(rects[1], vol, j, first, colors[j]);
        auto* mbars = new QCPBars(rects[2]->axis(QCPAxis::atBottom), rects[2]->axis(QCPAxis::atLeft));
        QVector<double> mk, mv;
        for (int i = first; i < first + kDrawn; ++i)
            if (macd.valid(2, i)) {
                mk.push_back(i);
                mv.push_back(macd.value(2, i));
            }
        mbars->setData(mk, mv, true);
        mbars->setWidth(0.2);
        addLine(rects[2], macd, 0, first, Qt::white);
        addLine(rects[2], macd, 1, first, Qt::yellow);
    }

    void draw(QImage& into)
    {
        for (QCPAxisRect* r : rects)
            for (QCPAbstractPlottable* p : r->plottables()) p->rescaleValueAxis(false, true);
        QCPPainter painter(&into);
        plot.toPainter(&painter, kWidth, kHeight);
    }
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(3, std::atoi(argv[1])) : 41;
    benchkchart::Scene ours(kTotal, kDrawn, kWidth, kHeight, {QStringLiteral("VOL"), QStringLiteral("MACD")});
    Peer theirs(ours);
    QImage a(kWidth, kHeight, QImage::Format_RGB32), b(kWidth, kHeight, QImage::Format_RGB32);
    const peer::Pair p = peer::interleave(
        [&] {
            ours.draw();
            ours.compose(a);
        },
        [&] { theirs.draw(b); }, rounds, 1);
    std::printf("K-line redraw vs QCustomPlot %s: %d of %d candles, MA, VOL and MACD panes, %dx%d image, "
                "%d interleaved rounds\n",
                QCUSTOMPLOT_VERSION_STR, kDrawn, kTotal, kWidth, kHeight, rounds);
    std::printf("ours %.2f ms, theirs %.2f ms, ratio %.2fx\n", p.ours / 1000, p.theirs / 1000, p.ratio());
    return 0;
}
