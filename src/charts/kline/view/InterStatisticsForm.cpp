/*
 * Shows interval statistics for a run of bars selected in a K-line view. mAssign stores the
 * selection as indices into the drawn bars. mPrePareData picks the exchange index and the first
 * sector to compare with, and it reports whether their bars must be fetched first. mDraw fills the
 * time and count fields, calls mCalcValues and paints the table into mBitmap through a
 * TInterStatisticsGraphic, and the paint box shows that image. The arrow buttons move either end
 * of the selection through mMoveEnd. Closing clears the view's selection and turns its mouse hook
 * back on.
 */
#include "charts/kline/view/InterStatisticsForm.h"

#include "charts/kline/KLineRequestPlan.h"
#include "charts/kline/view/KLineGraphicsFrame.h"
#include "model/Commodity.h"
#include "model/CommodityTypes.h"
#include "model/KLinePeriod.h"
#include "net/DataService.h"
#include "shell/frames/QxFonts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kClientWidth = 720;
constexpr int kTopHeight = 40;
constexpr int kTableHeight = 210;   // seven rows of 30 pixels, the last clear of the edge
constexpr QRgb kBackground = 0xFFF2F2F2;

// The paint box below the top panel: repaints from the window's image.
class TStatPaintBox : public QWidget {
public:
    TStatPaintBox(QWidget* AParent, const QImage& AImage) : QWidget(AParent), FImage(AImage) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        if (FImage.isNull()) p.fillRect(rect(), QColor::fromRgba(kBackground));
        else p.drawImage(0, 0, FImage);
    }

private:
    // This is a reference to the form's mBitmap, so each image that mDraw puts there shows at the
    // next paint without being handed over again.
    const QImage& FImage;
};

}  // namespace

TInterStatisticsForm::TInterStatisticsForm(TKLineGraphicsFrame* AParentFrame)
    : TQxBaseDialogForm(AParentFrame, QStringLiteral("区间统计")), mParentFrame(AParentFrame)
{
    SetCaption(QStringLiteral("区间统计"));
    setClientSize(kClientWidth, 32 + kTopHeight + kTableHeight + 1);
    pnlCenter->setStyleSheet(QStringLiteral("#pnlCenter{background:#F2F2F2;}"));
    auto* v = new QVBoxLayout(pnlCenter);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);

    pnlStat = new QWidget(pnlCenter);
    pnlStat->setFixedHeight(kTopHeight);
    auto* h = new QHBoxLayout(pnlStat);
    h->setContentsMargins(10, 6, 10, 6);
    h->setSpacing(4);
    const QFont font = qxfont::pixelFont(QStringLiteral("宋体"), 12);
    auto label = [&](const char* text) {
        auto* l = new QLabel(QString::fromUtf8(text), pnlStat);
        l->setFont(font);
        l->setStyleSheet(QStringLiteral("color:#5B5B5B;"));
        h->addWidget(l);
    };
    auto edit = [&](int width) {
        auto* e = new QLineEdit(pnlStat);
        e->setReadOnly(true);
        e->setFont(font);
        e->setFixedWidth(width);
        e->setAlignment(Qt::AlignCenter);
        h->addWidget(e);
        return e;
    };
    auto button = [&](Qt::ArrowType AArrow, istat::TMove AMove) {
        auto* b = new QToolButton(pnlStat);
        b->setArrowType(AArrow);
        b->setFixedSize(20, 22);
        b->setCursor(Qt::PointingHandCursor);
        connect(b, &QToolButton::clicked, this, [this, AMove] { mMoveEnd(AMove); });
        h->addWidget(b);
        return b;
    };
    label("开始时间：");
    edtStart = edit(140);
    btnStartLeft = button(Qt::LeftArrow, istat::mvStartLeft);
    btnStartRight = button(Qt::RightArrow, istat::mvStartRight);
    h->addSpacing(12);
    label("终止时间：");
    edtEnd = edit(140);
    btnEndLeft = button(Qt::LeftArrow, istat::mvEndLeft);
    btnEndRight = button(Qt::RightArrow, istat::mvEndRight);
    h->addSpacing(12);
    label("周期个数：");
    edtCycle = edit(60);
    h->addStretch(1);
    v->addWidget(pnlStat);

    pbInfo = new TStatPaintBox(pnlCenter, mBitmap);
    pbInfo->setFixedSize(kClientWidth - 2, kTableHeight);
    v->addWidget(pbInfo);

    mDrawer = std::make_unique<TInterStatisticsGraphic>();
    mDrawer->mParentForm = this;
}

TInterStatisticsForm::~TInterStatisticsForm() = default;

void TInterStatisticsForm::mAssign(TAnalysisGraphics* ALinkASGph, int ABegin, int AEnd)
{
    mLinkASGph = ALinkASGph;
    // Either drag direction gives begin <= end.
    mnSelectBeginIndex = std::min(ABegin, AEnd);
    mnSelectEndIndex = std::max(ABegin, AEnd);
}

bool TInterStatisticsForm::mPrePareData(TCommodity*& ADP, TCommodity*& AHY)
{
    // All outputs are cleared first, so each early return leaves nothing to compare with.
    ADP = AHY = nullptr;
    mDPCommodity = mHYCommodity = nullptr;
    TCommodity* c = mParentFrame ? mParentFrame->mCommodity : nullptr;
    if (!c) return true;
    // Adjusted bars have nothing to compare with.
    if (mParentFrame->mCQTag == ctFront || mParentFrame->mCQTag == ctBack) return true;
    const QString market = c->mstrFullCode().left(2);
    // Only stocks whose full code starts with SH or SZ are compared; anything else returns true.
    if (!isStockType(c->meCommType()) || (market != QLatin1String("SH") && market != QLatin1String("SZ")))
        return true;
    if (!c->mPlanks.isEmpty()) mHYCommodity = c->mPlanks.first();
    if (TDataService* ds = TQxBaseFrame::DataService())
        mDPCommodity = ds->mRegistry().mGetCommByExcAndID(c->miExc(), 0);
    const int period = mParentFrame->mKLineType;
    const kline::TKLineSeriesState main = kline::seriesState(*c, period);
    // A comparison is handed back only when blockNeedsBars finds that its series for this period
    // lacks what the main series needs.
    if (mDPCommodity && kline::blockNeedsBars(main, kline::seriesState(*mDPCommodity, period))) ADP = mDPCommodity;
    if (mHYCommodity && kline::blockNeedsBars(main, kline::seriesState(*mHYCommodity, period))) AHY = mHYCommodity;
    // True means no comparison still needs bars; false means the ones returned in ADP and AHY do.
    return !ADP && !AHY;
}

void TInterStatisticsForm::mCalcValues()
{
    mResult = istat::TResult{};
    msDPRatio = msHYRatio = std::nullopt;
    TCommodity* c = mParentFrame ? mParentFrame->mCommodity : nullptr;
    if (!c) return;
    const std::vector<TKLineInfo>& bars = mParentFrame->mCQKLDataAry;
    // The selection indices count from the first drawn bar. Example: miFirstBar 100 and a
    // selection of 3..7 give bars 103..107.
    const int first = mParentFrame->mGeometry.miFirstBar + mnSelectBeginIndex;
    const int last = mParentFrame->mGeometry.miFirstBar + mnSelectEndIndex;
    // A span that is out of range or reversed leaves mResult empty and both ratios unset.
    if (first < 0 || last >= int(bars.size()) || first > last) return;
    mResult = istat::Calc(bars, first, last, c->mi64TotalIssued());
    const int period = mParentFrame->mKLineType;
    // byDate is set for the day and longer periods and is clear for the minute periods.
    const bool byDate = period >= kline::kPeriodDay;
    const TDateTime from = bars[size_t(first)].mTime, to = bars[size_t(last)].mTime;
    // The whole of the comparison's bars is searched: its own first drawn
    // bar belongs to whatever view showed it last.
    if (mDPCommodity) msDPRatio = istat::CompareRatio(mDPCommodity->mpKLineArys[size_t(period)], 0, from, to, byDate);
    if (mHYCommodity) msHYRatio = istat::CompareRatio(mHYCommodity->mpKLineArys[size_t(period)], 0, from, to, byDate);
}

TInterStatValues TInterStatisticsForm::mValues() const
{
    TInterStatValues v;
    v.mResult = mResult;
    v.msDPRatio = msDPRatio;
    v.msHYRatio = msHYRatio;
    if (mParentFrame && mParentFrame->mCommodity) v.msLastClose = mParentFrame->mCommodity->msLastClose();
    return v;
}

void TInterStatisticsForm::mDraw()
{
    if (!mParentFrame || !mParentFrame->mCommodity) return;
    const std::vector<TKLineInfo>& bars = mParentFrame->mCQKLDataAry;
    const int first = mParentFrame->mGeometry.miFirstBar + mnSelectBeginIndex;
    const int last = mParentFrame->mGeometry.miFirstBar + mnSelectEndIndex;
    // Both ends are counted: a selection of 3..7 gives 5.
    miCycle = mnSelectEndIndex - mnSelectBeginIndex + 1;
    edtCycle->setText(QString::number(miCycle));
    const QString fmt = mParentFrame->mKLineType >= kline::kPeriodDay ? QStringLiteral("yyyy-MM-dd")
                                                                     : QStringLiteral("yyyy-MM-dd hh:mm:ss");
    auto timeText = [&](int i) {
        // An index outside the bars gives an empty field.
        return i >= 0 && i < int(bars.size()) ? dateTimeOfDaySerial(bars[size_t(i)].mTime).toString(fmt) : QString();
    };
    edtStart->setText(timeText(first));
    edtEnd->setText(timeText(last));
    mCalcValues();

    // A fresh image the size of the box is made on every draw and filled with the background
    // before the drawer paints on it.
    mBitmap = QImage(pbInfo->size(), QImage::Format_ARGB32_Premultiplied);
    mBitmap.fill(QColor::fromRgba(kBackground));
    QPainter g(&mBitmap);
    mDrawer->SetGraphics(&g);
    mDrawer->SetRect(pbInfo->rect());
    mDrawer->AssignCommodity(mParentFrame->mCommodity);
    mDrawer->mCQType = mParentFrame->mCQTag;
    mDrawer->mDPCommodity = mDPCommodity;
    mDrawer->mHYCommodity = mHYCommodity;
    mDrawer->Draw();
    // The drawer's painter is reset before the painter ends, so the drawer keeps no pointer to it.
    mDrawer->SetGraphics(nullptr);
    g.end();
    pbInfo->update();
}

void TInterStatisticsForm::mShowModal()
{
    // A call while the dialog is already shown does nothing.
    if (isVisible()) return;
    // Modal without a nested event loop: answers and timers keep running.
    setWindowModality(Qt::ApplicationModal);
    show();
    raise();
    activateWindow();
}

bool TInterStatisticsForm::mMoveEnd(istat::TMove AMove)
{
    if (!mParentFrame) return false;
    // Move gives nothing when the end can't move within 0..miDrawnBars-1; then the selection stays
    // and false is returned.
    const auto moved = istat::Move(AMove, mnSelectBeginIndex, mnSelectEndIndex, mParentFrame->mGeometry.miDrawnBars - 1);
    if (!moved) return false;
    mnSelectBeginIndex = moved->first;
    mnSelectEndIndex = moved->second;
    // The view's highlighted bars follow the dialog's selection.
    mParentFrame->mSelectBars(mnSelectBeginIndex, mnSelectEndIndex);
    mDraw();
    return true;
}

void TInterStatisticsForm::showEvent(QShowEvent* e)
{
    TQxBaseDialogForm::showEvent(e);
    // A place with both coordinates negative keeps the default position; if either is set, the
    // window moves there.
    if (mPlace.x() >= 0 || mPlace.y() >= 0) move(mPlace);
}

void TInterStatisticsForm::done(int r)
{
    TQxBaseDialogForm::done(r);
    // Every close that passes through done restores the view's selection and mouse hook.
    FormClose();
}

void TInterStatisticsForm::FormClose()
{
    if (!mParentFrame) return;
    mParentFrame->mClearAllSelect();
    if (mParentFrame->mActiveMouseHook) mParentFrame->mActiveMouseHook(true);
}
