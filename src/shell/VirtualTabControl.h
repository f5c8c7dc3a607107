// The page tabs of the main window: one button per page in a strip, the
// page frames in the page area, the "more" menu when the strip is too
// narrow for every tab.
//
// API
//   LayoutTabs(count, selected, width, moreWidth)   which tabs fit, whether
//                                 the "more" picture shows, which tab the
//                                 hidden selected tab swaps with
//   TVirtualTabControl            mAddTab / mSelectTab / mDeleteTab /
//                                 mRebuildTab / mSwapTabs / mLayout; a click
//                                 comes out as tabClicked(i), a click on the
//                                 close glyph as closeClicked(i)
#pragma once

#include "shell/frames/QxBaseFrame.h"

#include <QList>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include <functional>

class QFrame;
class QMenu;
class QToolButton;

// One page tab.
struct TVirtualTab {
    TChildType meFrameType = ctHomePage;
    TQxBaseFrame* mFrame = nullptr;
    QPushButton* mTabBtn = nullptr;
    QFrame* mShape = nullptr;          // the separator right of the button
    bool mbSelected = false;
    int miTabIndex = 0;
    QString mstrURL;                   // information pages: the address shown
};

struct TTabLayout {
    QList<bool> mVisible;
    bool mbMore = false;               // the "more" picture shows
    int miSwapWith = -1;               // the hidden selected tab swaps with this one
};
// Tab i sits at x = i * 101 and shows when its separator lies within
// width - moreWidth - 10; the first tab always shows.
TTabLayout LayoutTabs(int count, int selected, int width, int moreWidth);

class TVirtualTabControl : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTabWidth = 100;
    static constexpr int kTabStep = 101;
    static constexpr int kMaxInfoPages = 30;
    static constexpr int kMoreWidth = 24;

    // The frame for a tab of type t: made new, or one of the shared frames.
    using TFrameSource = std::function<TQxBaseFrame*(TChildType t)>;

    TVirtualTabControl(QWidget* pageArea, TFrameSource source, QWidget* parent = nullptr);
    ~TVirtualTabControl() override;

    TQxBaseFrame::THookSwitch mActiveMouseHook;
    TQxBaseFrame::THookSwitch mActiveKeyHook;
    int miChromium = 0;                // information pages open

    int mCount() const { return int(FTabs.size()); }
    const TVirtualTab& mTab(int i) const { return FTabs.at(i); }
    int ItemIndex() const { return FSelected; }
    TQxBaseFrame* mCurrentFrame() const;

    // 0 on success; non-zero when a 31st information page is refused.
    int mAddTab(TChildType t);
    void mSelectTab(int i);
    // Removes tab i (not the first) and frees its own frame; the caller
    // has moved the selection away when it was selected.
    void mDeleteTab(int i);
    void mRebuildTab(int i, TChildType t);
    void mSwapTabs(int a, int b);
    void mSetURL(int i, const QString& url) { if (i >= 0 && i < FTabs.size()) FTabs[i].mstrURL = url; }
    void mLayout();
    // Frees every frame that belongs to a tab (the owner's teardown).
    void mFreeAll();
    // Frees a frame that has left its tab.
    static void FreeFrame(TQxBaseFrame* f);

    QToolButton* mMoreButton() const { return FMore; }
    // The "more" menu as it would open now (one entry per tab).
    QMenu* mBuildMoreMenu();
    // Chooses entry i of the "more" menu.
    void mChooseFromMore(int i);

signals:
    void tabClicked(int i);
    void closeClicked(int i);

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void styleTab(TVirtualTab& t);
    void placeFrame(TVirtualTab& t);
    void reindex();

    QWidget* FPageArea = nullptr;
    TFrameSource FSource;
    QList<TVirtualTab> FTabs;
    int FSelected = -1;
    QToolButton* FMore = nullptr;
    QList<bool> FVisible;
};
