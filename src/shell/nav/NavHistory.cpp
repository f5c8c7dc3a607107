/*
 * Keeps the back/forward history as a list plus a current index that is -1 while the list is
 * empty. Adding a step cuts off every step after the current one and evicts the oldest beyond
 * kCapacity. Moving back or forward only shifts the index. mNav reads the neighbouring step
 * without moving, so reading the target and recording the move are separate calls.
 */
#include "shell/nav/NavHistory.h"

namespace {

TFootPrint footPrint(TChildType t, TCommodity* c, int set, TFieldID f, TSortType s, uint16_t pos)
{
    TFootPrint fp;
    fp.meType = t;
    fp.mComm = c;
    fp.miSetIndex = set;
    fp.meSortField = f;
    fp.meSortType = s;
    fp.mwPos = pos;
    return fp;
}

}  // namespace

void TNavHistory::mAddFootPrint(TChildType eFrameType, TCommodity* comm, int iSetIdx, TFieldID eSortField,
                                TSortType eSortType, uint16_t wPos)
{
    mAddFootPrint(footPrint(eFrameType, comm, iSetIdx, eSortField, eSortType, wPos));
}

void TNavHistory::mAddFootPrint(const TFootPrint& fp)
{
    // Truncates to the current step, dropping the forward steps; with an empty history (index -1)
    // this empties the list.
    FItems.resize(miIndex + 1);            // the steps ahead are gone
    FItems.append(fp);
    ++miIndex;
    // At 31 entries the oldest is removed and the index shifts down with it, so it still points at
    // the appended step.
    if (FItems.size() > kCapacity) {
        FItems.removeFirst();
        --miIndex;
    }
}

void TNavHistory::mUpdateFootPrint(TChildType eFrameType, TCommodity* comm, int iSetIdx, TFieldID eSortField,
                                   TSortType eSortType, uint16_t wPos)
{
    mUpdateFootPrint(footPrint(eFrameType, comm, iSetIdx, eSortField, eSortType, wPos));
}

void TNavHistory::mUpdateFootPrint(const TFootPrint& fp)
{
    // An index of -1 (empty history) leaves the list untouched.
    if (miIndex >= 0 && miIndex < FItems.size()) FItems[miIndex] = fp;
}

bool TNavHistory::mMoveForward()
{
    if (miIndex >= mCount() - 1) return false;
    ++miIndex;
    return true;
}

bool TNavHistory::mMoveBackward()
{
    if (miIndex < 1) return false;
    --miIndex;
    return true;
}

bool TNavHistory::mNav(TGotoType gt, TFootPrint& target) const
{
    int to = -1;
    if (gt == gtForward && miIndex + 1 < mCount()) to = miIndex + 1;
    // gtNormal matches neither branch, so `to` stays -1 and false is returned.
    if (gt == gtBackward && miIndex > 0) to = miIndex - 1;
    if (to < 0) return false;
    target = FItems[to];
    return true;
}

void TNavHistory::mRecord(TGotoType gt, const TFootPrint& fp)
{
    switch (gt) {
    case gtNormal: mAddFootPrint(fp); break;
    case gtForward: mMoveForward(); break;
    case gtBackward: mMoveBackward(); break;
    }
}

void TNavHistory::mClear()
{
    FItems.clear();
    miIndex = -1;
}
