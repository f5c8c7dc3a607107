#include "shell/frames/QxBaseFrame.h"

#include "net/DataService.h"
#include "net/protocol/WireTypes.h"

#include <QApplication>

namespace {
int64_t gFrameCounter = 0;
TDataService* gDataService = nullptr;
TQxBaseFrame::TNavigator& navigator()
{
    static TQxBaseFrame::TNavigator n;
    return n;
}
}  // namespace

TQxBaseFrame::TQxBaseFrame(QWidget* AOwner) : QFrame(AOwner)
{
    miID = ++gFrameCounter;
    setFocusPolicy(Qt::StrongFocus);
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        connect(app, &QApplication::focusChanged, this, &TQxBaseFrame::onFocusChanged);
}

TQxBaseFrame::~TQxBaseFrame() = default;

void TQxBaseFrame::mFree(TQxBaseFrame* AFrame)
{
    if (!AFrame) return;
    AFrame->mBeforeFree();
    delete AFrame;
}

void TQxBaseFrame::SetDataService(TDataService* ADs) { gDataService = ADs; }
TDataService* TQxBaseFrame::DataService() { return gDataService; }
void TQxBaseFrame::SetNavigator(TNavigator ANavigator) { navigator() = std::move(ANavigator); }

bool TQxBaseFrame::Navigate(const TGotoRequest& ARequest)
{
    if (!navigator()) {
        qWarning("navigation to page type %d asked with no main window", int(ARequest.meNextType));
        return false;
    }
    navigator()(ARequest);
    return true;
}

void TQxBaseFrame::mInitDefaults()
{
    miSetIndex = -1;
    meBaseType = cbtStock;
    meListFieldsType = lftStock;
}

QList<uint16_t> TQxBaseFrame::mStopDataCommands()
{
    return {uint16_t(wire::cmdTypeList), uint16_t(wire::cmdDynaInfo), uint16_t(wire::cmdPlankMemberList)};
}

void TQxBaseFrame::mStopData()
{
    TDataService* ds = gDataService;
    if (!ds || !(ds->miStatus() & dsConnected)) return;
    ds->mAskCancelPush(mStopDataCommands());
}

void TQxBaseFrame::resizeEvent(QResizeEvent* e)
{
    QFrame::resizeEvent(e);
    DoResize();
}

void TQxBaseFrame::showEvent(QShowEvent* e)
{
    QFrame::showEvent(e);
    OnShow();
}

void TQxBaseFrame::hideEvent(QHideEvent* e)
{
    QFrame::hideEvent(e);
    OnHide();
}

void TQxBaseFrame::onFocusChanged(QWidget* old, QWidget* now)
{
    const bool wasIn = old && (old == this || isAncestorOf(old));
    const bool isIn = now && (now == this || isAncestorOf(now));
    if (wasIn && !isIn) OnFrameExit();
    if (isIn && !wasIn) OnFrameEnter();
}

void TCommFrame::mSetComm(TCommodity* comm, int iSetIndex, uint16_t wPos, uint16_t wTotal, TFieldID eSortField,
                          TSortType eSortType, int iPeriod)
{
    mAssignCommodity(comm);
    miSetIndex = iSetIndex;
    mwPos = wPos;
    mwTotal = wTotal;
    meSortField = eSortField;
    meSortType = eSortType;
    miPeriod = iPeriod;
}

void TCommFrame::mChangeCommodity(int AStep)
{
    if (mwTotal == 0) return;
    const int pos = (int(mwPos) + AStep % int(mwTotal) + int(mwTotal)) % int(mwTotal);
    mwPos = uint16_t(pos);
}
