// The interval statistics window (区间统计): the bars the user selected on
// the K-line view, their start and end times and count, buttons that move
// either end by one bar, and the table of figures with the change of the
// market index and the industry plate over the same bars.
//
// The K-line view creates it on first use and keeps it; opening asks the
// comparison securities' bars first when they are missing (mPrePareData).
// Closing clears the view's selection block and switches the page's mouse
// hook back on.
#pragma once

#include "charts/kline/IntervalStats.h"
#include "charts/kline/view/InterStatisticsGraphic.h"
#include "shell/dialogs/QxDialogs.h"

#include <QImage>
#include <QPoint>

#include <memory>
#include <optional>

class QLineEdit;
class QToolButton;
class TAnalysisGraphics;
class TCommodity;
class TKLineGraphicsFrame;

class TInterStatisticsForm : public TQxBaseDialogForm {
    Q_OBJECT
public:
    explicit TInterStatisticsForm(TKLineGraphicsFrame* AParentFrame);
    ~TInterStatisticsForm() override;

    // The view's main pane, the view and the selection (relative to the
    // view's first drawn bar).
    void mAssign(TAnalysisGraphics* ALinkASGph, int ABegin, int AEnd);
    // Chooses the comparison securities; true when their bars are ready.
    // Otherwise ADP / AHY name those whose bars must be asked first.
    bool mPrePareData(TCommodity*& ADP, TCommodity*& AHY);
    void mCalcValues();
    // Fills the edit boxes, computes and draws the table.
    void mDraw();
    // Shown modally unless it is visible already.
    void mShowModal();
    // Where the window goes when it is shown (top-left, screen coordinates).
    void mSetPlace(const QPoint& APlace) { mPlace = APlace; }
    // One of the four end buttons; false when the move is refused (the
    // range stays).
    bool mMoveEnd(istat::TMove AMove);
    TInterStatValues mValues() const;

    // --- controls -----------------------------------------------------------------
    QWidget* pnlStat = nullptr;          // the top panel
    QLineEdit* edtStart = nullptr;
    QLineEdit* edtEnd = nullptr;
    QLineEdit* edtCycle = nullptr;
    QToolButton* btnStartLeft = nullptr;
    QToolButton* btnStartRight = nullptr;
    QToolButton* btnEndLeft = nullptr;
    QToolButton* btnEndRight = nullptr;
    QWidget* pbInfo = nullptr;

    // --- state --------------------------------------------------------------------
    QImage mBitmap;
    int miCycle = 0;
    TCommodity* mDPCommodity = nullptr;
    TCommodity* mHYCommodity = nullptr;
    std::unique_ptr<TInterStatisticsGraphic> mDrawer;
    istat::TResult mResult;              // start, end, high, low, average, change, volume, amount, turnover
    std::optional<double> msDPRatio;
    std::optional<double> msHYRatio;
    int mnSelectBeginIndex = -1;
    int mnSelectEndIndex = -1;
    TAnalysisGraphics* mLinkASGph = nullptr;
    TKLineGraphicsFrame* mParentFrame = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
    void done(int r) override;

private:
    void FormClose();

    QPoint mPlace{-1, -1};
};
