// The navigation history behind the back and forward buttons: the last 30
// pages visited, each with its security and list context.
//
// API
//   mAddFootPrint(...)     a new step: drops the steps ahead, keeps 30
//   mUpdateFootPrint(...)  the current step gets the page's present state
//   mMoveForward/Backward  move the current step; false at either end
//   mNav(gt, target)       the step back or forward to navigate to
//   mRecord(gt, step)      what a navigation does to the history: a normal
//                          one adds the step, back/forward only move
#pragma once

#include "model/FieldDefs.h"
#include "shell/frames/ShellTypes.h"

#include <QList>

#include <cstdint>

class TCommodity;

// One step: a page and what it showed.
struct TFootPrint {
    TChildType meType = ctHomePage;
    TCommodity* mComm = nullptr;       // not owned; securities outlive the history
    int miSetIndex = -1;
    TFieldID meSortField = fidXH;
    TSortType meSortType = stNoSort;
    uint16_t mwPos = 0;
    bool operator==(const TFootPrint&) const = default;
};

class TNavHistory {
public:
    static constexpr int kCapacity = 30;

    void mAddFootPrint(TChildType eFrameType, TCommodity* comm, int iSetIdx, TFieldID eSortField,
                       TSortType eSortType, uint16_t wPos);
    void mAddFootPrint(const TFootPrint& fp);
    // Overwrites the current step; nothing when the history is empty.
    void mUpdateFootPrint(TChildType eFrameType, TCommodity* comm, int iSetIdx, TFieldID eSortField,
                          TSortType eSortType, uint16_t wPos);
    void mUpdateFootPrint(const TFootPrint& fp);
    bool mMoveForward();
    bool mMoveBackward();
    // The neighbouring step in direction gt (gtForward / gtBackward), which
    // the main window navigates to with that direction; false when there is
    // none (or gt is gtNormal). The history itself is not moved.
    bool mNav(TGotoType gt, TFootPrint& target) const;
    // The history part of a navigation: gtNormal adds fp (position 0 is
    // the caller's choice), gtForward / gtBackward move one step.
    void mRecord(TGotoType gt, const TFootPrint& fp);
    void mClear();

    int ItemIndex() const { return miIndex; }
    int mCount() const { return int(FItems.size()); }
    const TFootPrint& mItem(int i) const { return FItems[i]; }
    // The current step; nullptr when empty.
    const TFootPrint* mCurrent() const { return miIndex >= 0 ? &FItems[miIndex] : nullptr; }

private:
    QList<TFootPrint> FItems;
    int miIndex = -1;
};
