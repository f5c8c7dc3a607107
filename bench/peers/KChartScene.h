// A K-line chart as the view builds it, for the benchmarks: the real panes
// (TAnalysisGraphics) and date axis over one security's day bars, sized as
// the view lays them out (main pane with candles and MA, assistant panes
// below), `drawn` bars of `total` shown over the centre width.
#pragma once

#include "charts/kline/chart/ASTimeGraphics.h"
#include "charts/kline/chart/AnalysisGraphics.h"
#include "BenchBars.h"
#include "charts/kline/indicators/ZBInterface.h"
#include "charts/kline/view/KLineViewLogic.h"
#include "model/Commodity.h"

#include <QImage>
#include <QPainter>

#include <cmath>
#include <memory>
#include <vector>

namespace benchkchart {

constexpr int kAxisHeight = 20;        // the date axis under the panes

struct Scene {
    TZBInterface zb{QStringLiteral(INDICATOR_XML)};
    TCommodity cmdt;
    std::vector<TKLineInfo> bars;
    TASBarGeometry geo;
    TASViewData view;
    std::vector<std::unique_ptr<TAnalysisGraphics>> panes;   // 0 main
    std::vector<int> tops;                                     // pane tops in the centre
    TASTimeGraphics axis;
    int width = 0;

    // A centre of width x height; sub: the assistant panes' indicators (one
    // or two), laid out with the view's default fractions.
    Scene(int total, int drawn, int w, int h, const std::vector<QString>& sub) : bars(benchbars::waveBars(total)), width(w)
    {
        cmdt.set_mstrName(QStringLiteral("浦发银行"));
        cmdt.set_meCommType(ctSTOCK);
        cmdt.set_mbyPrec(2);
        cmdt.set_msNew(10);
        cmdt.set_msLastClose(10);
        // The view's geometry for `drawn` bars over the centre width.
        const double pitch = (w - 69.0) / drawn;
        if (pitch <= 1.5) {
            geo.msBarSpace = 1;
            geo.msBarOffset = float(pitch);
        } else {
            geo.msBarSpace = float(pitch * 2 / 3);
            geo.msBarOffset = float(pitch / 3);
        }
        geo.miFirstBar = total - drawn;
        geo.miDrawnBars = drawn;
        view.mBars = &bars;
        view.mGeometry = &geo;
        view.miPeriod = 7;
        const kview::TPaneLayout L = kview::layoutPanes(h - kAxisHeight, sub.size() > 0, sub.size() > 1,
                                                        kview::kDefaultPaneFraction, kview::kDefaultPaneFraction);
        for (size_t i = 0; i <= sub.size(); ++i) {
            auto g = std::make_unique<TAnalysisGraphics>(i == 0);
            g->mSetIndEngine(&zb);
            g->mSetViewData(&view);
            g->AssignCommodity(&cmdt);
            if (i == 0) {
                g->mAddIndInGph(ditKline, QString());
                g->mAddIndInGph(ditComm, QStringLiteral("MA"));
            } else {
                g->mAddIndInGph(ditComm, sub[i - 1]);
            }
            g->SetSize(w, std::max(1, L.height[i]));
            tops.push_back(L.top[i]);
            panes.push_back(std::move(g));
        }
        axis.SetSize(w, kAxisHeight);
        axis.AssignCommodity(&cmdt);
        axis.mSetViewData(&view);
        axis.mLinkGph = panes[0].get();
        for (auto& g : panes) g->mCalcBeforeDraw();
    }

    // Scale and draw every pane and the axis (indicator values as they are).
    void draw()
    {
        for (auto& g : panes) {
            g->mScaleBeforeDraw();
            g->mDraw();
        }
        axis.mDraw();
    }
    // The panes and the axis put together as the view's widgets show them.
    void compose(QImage& into) const
    {
        QPainter p(&into);
        int bottom = 0;
        for (size_t i = 0; i < panes.size(); ++i) {
            p.drawImage(0, tops[i], panes[i]->mBitmap);
            bottom = std::max(bottom, tops[i] + panes[i]->Height());
        }
        p.drawImage(0, bottom, axis.mBitmap);
    }
};

} // namespace benchkchart
