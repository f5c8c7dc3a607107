/*
 * Implements the widgets that make up the K-line view's centre. Pane and date-axis widgets paint
 * the images held by the frame's graphics objects, or black when there is none. Panes pass mouse
 * input to the frame in parent coordinates unless the frame's mbHookInput is set, while the axis
 * passes it straight to its graphics object. Splitters report the vertical drag distance to the
 * frame on release, and the information panel turns one bar into caption and value rows that it
 * paints itself.
 */
#include "charts/kline/view/KLineViewParts.h"

#include "model/KLinePeriod.h"
#include "charts/kline/chart/ASTimeGraphics.h"
#include "charts/kline/chart/AnalysisGraphics.h"
#include "charts/kline/view/KLineGraphicsFrame.h"
#include "charts/kline/view/KLineViewLogic.h"
#include "model/Commodity.h"
#include "shell/frames/QxFonts.h"

#include <QMouseEvent>
#include <QTimer>
#include <QPainter>

#include <cmath>

// --- pane ---------------------------------------------------------------------------

TASPaneWidget::TASPaneWidget(QWidget* AOwner, TKLineGraphicsFrame* AView, int AIndex)
    : QWidget(AOwner), FView(AView), FIndex(AIndex)
{
    // Tracking delivers moves with no button held to onPaneMouseMove. The opaque flag stops Qt
    // clearing the background, so paintEvent must fill black itself when there is no image.
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setObjectName(QStringLiteral("ASPane%1").arg(AIndex));
}

void TASPaneWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // FIndex selects this pane's object in the frame's mASGraphics; a missing object or an empty
    // image paints black.
    const auto& pane = FView->mASGraphics[size_t(FIndex)];
    if (pane && !pane->mBitmap.isNull()) pane->Paint(p);
    else p.fillRect(rect(), Qt::black);
    // The drawing object that follows the pointer, over the image.
    if (FIndex == 0) FView->mDOTool.mDrawActive(p);
}

// Adds the widget's position, giving the point in the parent's coordinates so the frame can handle
// all panes alike.
QPoint TASPaneWidget::centrePos(QMouseEvent* e) const { return e->position().toPoint() + pos(); }

void TASPaneWidget::mouseMoveEvent(QMouseEvent* e)
{
    // While mbHookInput is set, the frame receives no pointer input from any pane.
    if (!FView->mbHookInput) FView->onPaneMouseMove(FIndex, centrePos(e), e->buttons());
}

void TASPaneWidget::mousePressEvent(QMouseEvent* e)
{
    if (!FView->mbHookInput) FView->onPaneMouseDown(FIndex, centrePos(e), e->button());
}

void TASPaneWidget::mouseReleaseEvent(QMouseEvent* e)
{
    if (!FView->mbHookInput) FView->onPaneMouseUp(FIndex, centrePos(e), e->button());
}

void TASPaneWidget::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (!FView->mbHookInput && e->button() == Qt::LeftButton) FView->onPaneDoubleClick(FIndex, centrePos(e));
}

void TASPaneWidget::leaveEvent(QEvent*)
{
    // Leaving a pane hides the bar hint regardless of mbHookInput.
    FView->hideBarHint();
}

// --- splitter -------------------------------------------------------------------------

TASSplitter::TASSplitter(QWidget* AOwner, TKLineGraphicsFrame* AView, int AIndex)
    : QWidget(AOwner), FView(AView), FIndex(AIndex)
{
    setCursor(Qt::SizeVerCursor);
}

void TASSplitter::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(0x41, 0x41, 0x41));
}

// Global positions keep the splitter's own movement out of the distance. The frame is told once,
// on release, and not at all for a zero drag.
void TASSplitter::mousePressEvent(QMouseEvent* e) { FPressY = int(e->globalPosition().y()); }

void TASSplitter::mouseReleaseEvent(QMouseEvent* e)
{
    const int dy = int(e->globalPosition().y()) - FPressY;
    if (dy != 0) FView->onSplitterDrag(FIndex, dy);
}

// --- date axis ------------------------------------------------------------------------

TASTimeWidget::TASTimeWidget(QWidget* AOwner, TKLineGraphicsFrame* AView) : QWidget(AOwner), FView(AView)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TASTimeWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const auto& t = FView->mASTimeGraphics;
    if (t && !t->mBitmap.isNull()) t->Paint(p);
    else p.fillRect(rect(), Qt::black);
}

void TASTimeWidget::mousePressEvent(QMouseEvent* e)
{
    if (FView->mASTimeGraphics) FView->mASTimeGraphics->mMouseDown(e->position().toPoint());
}

void TASTimeWidget::mouseMoveEvent(QMouseEvent* e)
{
    // Moves reach the axis only while the left button is held; positions stay local to this
    // widget.
    if (FView->mASTimeGraphics && (e->buttons() & Qt::LeftButton))
        FView->mASTimeGraphics->mMouseMove(e->position().toPoint());
}

void TASTimeWidget::mouseReleaseEvent(QMouseEvent* e)
{
    if (FView->mASTimeGraphics) FView->mASTimeGraphics->mMouseUp(e->position().toPoint());
}

// --- information panel ----------------------------------------------------------------

namespace {
constexpr int kRowHeight = 16;
const QColor kUp(0xFF, 0x55, 0x55);
const QColor kDown(0x00, 0xFF, 0xFF);
const QColor kFlat(0xC0, 0xC0, 0xC0);
}  // namespace

TQxStkASInfoGraphic::TQxStkASInfoGraphic(QWidget* AOwner, TKLineGraphicsFrame*) : QWidget(AOwner)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The starting height fits 11 rows plus 6 px; mSetBar resizes the panel to the rows it
    // actually builds.
    resize(132, 11 * kRowHeight + 6);
}

QString TQxStkASInfoGraphic::mVolText(int64_t AValue)
{
    const double v = double(AValue);
    // Values from 1e8 are shown in units of 1e8 and values from 1e5 in units of 1e4, so 123456
    // gives "12.35万". Values below 1e5 are printed whole.
    if (std::fabs(v) >= 1e8) return QString::number(v / 1e8, 'f', 2) + QStringLiteral("亿");
    if (std::fabs(v) >= 1e5) return QString::number(v / 1e4, 'f', 2) + QStringLiteral("万");
    return QString::number(AValue);
}

void TQxStkASInfoGraphic::mSetBar(const TCommodity* ACommodity, const std::vector<TKLineInfo>& ABars, int ABar,
                                  int APeriod)
{
    // FRows and FColours are rebuilt together and stay parallel, one colour per row.
    FRows.clear();
    FColours.clear();
    const bool has = ABar >= 0 && ABar < int(ABars.size());
    const TKLineInfo* b = has ? &ABars[size_t(ABar)] : nullptr;
    // The reference is the previous bar's close, or the bar's own open for the first bar, or 0
    // without a bar.
    const double prev = has && ABar > 0 ? ABars[size_t(ABar - 1)].msClose : (b ? b->msOpen : 0);
    const int prec = ACommodity ? ACommodity->mbyPrec() : 2;
    // The 1e-6 tolerance keeps a price equal to the reference coloured flat despite float
    // rounding.
    auto colourOf = [&](double v) { return v > prev + 1e-6 ? kUp : v < prev - 1e-6 ? kDown : kFlat; };
    auto price = [&](const QString& cap, float v) {
        FRows.append({cap, b ? QString::number(v, 'f', prec) : QStringLiteral("--")});
        FColours.append(b ? colourOf(v) : kFlat);
    };
    auto plain = [&](const QString& cap, const QString& v) {
        FRows.append({cap, b ? v : QStringLiteral("--")});
        FColours.append(kFlat);
    };
    plain(QStringLiteral("时间"), kview::barTimeText(b, APeriod));
    price(QStringLiteral("开盘"), b ? b->msOpen : 0);
    price(QStringLiteral("最高"), b ? b->msHigh : 0);
    price(QStringLiteral("最低"), b ? b->msLow : 0);
    price(QStringLiteral("收盘"), b ? b->msClose : 0);
    const double rise = b ? b->msClose - prev : 0;
    FRows.append({QStringLiteral("涨跌"), b ? QString::number(rise, 'f', prec) : QStringLiteral("--")});
    FColours.append(rise > 0 ? kUp : rise < 0 ? kDown : kFlat);
    // Percentages need a positive reference price; otherwise they show "--".
    FRows.append({QStringLiteral("涨跌幅"),
                  b && prev > 0 ? QString::number(rise / prev * 100, 'f', 2) + QLatin1Char('%') : QStringLiteral("--")});
    FColours.append(rise > 0 ? kUp : rise < 0 ? kDown : kFlat);
    // Instruments with open interest get open interest and settlement price (10 rows). Others get
    // amount, amplitude and turnover against the float share count (11 rows).
    const bool futures = ACommodity && ACommodity->HasMarketOpenInterest();
    // An empty value is passed without a bar, because plain shows "--" in that case anyway.
    plain(QStringLiteral("成交量"), b ? mVolText(b->mi64Volume) : QString());
    if (futures) {
        plain(QStringLiteral("持仓"), b ? QString::number(b->mcOpenInterest) : QString());
        plain(QStringLiteral("结算价"), b ? QString::number(b->msSettlePrice, 'f', prec) : QString());
    } else {
        plain(QStringLiteral("金额"), b ? mVolText(b->mi64Amount) : QString());
        plain(QStringLiteral("振幅"),
              b && prev > 0 ? QString::number((b->msHigh - b->msLow) / prev * 100, 'f', 2) + QLatin1Char('%') : QString());
        const int64_t floatShares = ACommodity ? ACommodity->mi64FloatIssued() : 0;
        plain(QStringLiteral("换手率"), b && floatShares > 0
                                            ? QString::number(double(b->mi64Volume) / double(floatShares) * 100, 'f', 2) +
                                                  QLatin1Char('%')
                                            : QStringLiteral("--"));
    }
    // The height follows the row count: 11 rows give 182 px.
    resize(132, int(FRows.size()) * kRowHeight + 6);
    update();
}

void TQxStkASInfoGraphic::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(0x10, 0x10, 0x10));
    p.setPen(QColor(0x41, 0x41, 0x41));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    p.setFont(qxfont::pointFont(QStringLiteral("宋体"), qxfont::sharedSize(3)));
    for (int i = 0; i < FRows.size(); ++i) {
        // Rows start 3 px from the top with 4 px side margins. The caption is drawn left in grey
        // and the value right in its own colour.
        const QRect r(4, 3 + i * kRowHeight, width() - 8, kRowHeight);
        p.setPen(kFlat);
        p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, FRows[i].first);
        p.setPen(FColours[i]);
        p.drawText(r, Qt::AlignRight | Qt::AlignVCenter, FRows[i].second);
    }
}
