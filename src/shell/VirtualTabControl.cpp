/*
 * Keeps the page tabs of the main window: a strip of fixed-width buttons, each paired with a frame
 * in the page area, and a "more" button with a menu when the strip runs out of room. mAddTab
 * builds a button, a separator and a frame, then selects the tab and lays out the strip.
 * LayoutTabs decides which positions fit, and mLayout swaps a hidden selected tab into the last
 * visible place. Each button finds its tab through its "tabIndex" property, so every delete or
 * swap must call reindex before the next click. Shared frames returned by the frame source are
 * only hidden on removal; other frames are freed.
 */
#include "shell/VirtualTabControl.h"

#include "shell/frames/PageFactory.h"
#include "shell/frames/QxFonts.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QToolButton>

TTabLayout LayoutTabs(int count, int selected, int width, int moreWidth)
{
    TTabLayout l;
    // Worked example: width 500 and moreWidth 24 give a limit of 466; the separator of tab 3 at
    // 403 fits, and that of tab 4 at 504 does not, so tabs 0 to 3 show and the "more" button
    // appears.
    const int limit = width - moreWidth - 10;
    int lastVisible = 0;
    for (int i = 0; i < count; ++i) {
        const int separator = i * TVirtualTabControl::kTabStep + TVirtualTabControl::kTabWidth;
        // Tab 0 shows even when the strip is narrower than one tab.
        const bool shown = i == 0 || separator <= limit;
        l.mVisible.append(shown);
        if (shown) lastVisible = i;
        else l.mbMore = true;
    }
    // The first tab stays where it is: a selected tab that does not fit
    // takes the place of the last one that does, unless that is the first.
    if (selected >= 0 && selected < count && !l.mVisible[selected] && lastVisible >= 1) l.miSwapWith = lastVisible;
    return l;
}

namespace {

const QString kTabStyle = QStringLiteral(
    "QPushButton{color:rgb(195,195,195);background:#212121;border:none;text-align:center;padding-right:10px;}");
const QString kSelectedTabStyle = QStringLiteral(
    "QPushButton{color:white;background:#404040;border:none;text-align:center;padding-right:10px;}");

// A tab button that remembers where it was released, so a click on its
// close glyph (the 10 rightmost pixels) can be told from a plain click.
class TTabButton : public QPushButton {
public:
    TTabButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {}
    // Stays -1 until the first release; the clicked handler reads it to find the close zone.
    int mReleaseX = -1;

protected:
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        // Recorded before the base class runs, because QPushButton emits clicked from inside its
        // release handler, and that handler reads this value.
        mReleaseX = int(e->position().x());
        QPushButton::mouseReleaseEvent(e);
    }
};

}  // namespace

// Frees a tab's own frame. The focus leaves it first: a frame follows the
// focus while it lives, and must not be told about it half destroyed.
void TVirtualTabControl::FreeFrame(TQxBaseFrame* f)
{
    if (!f) return;
    // Clears the focus only when it lies inside this frame; focus elsewhere is left alone.
    if (QWidget* fw = QApplication::focusWidget(); fw && f->isAncestorOf(fw)) fw->clearFocus();
    TQxBaseFrame::mFree(f);
}

TVirtualTabControl::TVirtualTabControl(QWidget* pageArea, TFrameSource source, QWidget* parent)
    : QWidget(parent), FPageArea(pageArea), FSource(std::move(source))
{
    setObjectName(QStringLiteral("TabStrip"));
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("#TabStrip{background:#212121;}"));
    setFixedHeight(26);
    FMore = new QToolButton(this);
    FMore->setObjectName(QStringLiteral("TabMore"));
    FMore->setText(QStringLiteral("»"));
    FMore->setToolTip(QStringLiteral("更多"));
    FMore->setFixedSize(kMoreWidth, 24);
    FMore->setStyleSheet(QStringLiteral("QToolButton{color:#C3C3C3;border:none;}"));
    FMore->hide();
    // A new menu is built on each click, so its entries match the tabs as they are at that moment.
    connect(FMore, &QToolButton::clicked, this, [this] {
        QMenu* m = mBuildMoreMenu();
        // Each popup deletes its menu when it closes, so repeated clicks do not pile up menus
        // under the control.
        m->setAttribute(Qt::WA_DeleteOnClose);
        m->popup(FMore->mapToGlobal(QPoint(0, FMore->height())));
    });
}

TVirtualTabControl::~TVirtualTabControl() = default;

TQxBaseFrame* TVirtualTabControl::mCurrentFrame() const
{
    // Returns nullptr when nothing is selected (-1), for example after the selected tab was
    // deleted.
    return FSelected >= 0 && FSelected < FTabs.size() ? FTabs[FSelected].mFrame : nullptr;
}

void TVirtualTabControl::placeFrame(TVirtualTab& t)
{
    // Moves the frame into the page area and gives it the tab's button and the control's hook
    // switches; only the selected tab's frame stays visible.
    t.mFrame->setParent(FPageArea);
    if (FPageArea->layout()) FPageArea->layout()->addWidget(t.mFrame);
    t.mFrame->mVTabBtn = t.mTabBtn;
    t.mFrame->mActiveMouseHook = mActiveMouseHook;
    t.mFrame->mActiveKeyHook = mActiveKeyHook;
    t.mFrame->setVisible(t.mbSelected);
}

void TVirtualTabControl::styleTab(TVirtualTab& t)
{
    // The style sheet and the checked state are always set together, so a button's look follows
    // mbSelected.
    t.mTabBtn->setStyleSheet(t.mbSelected ? kSelectedTabStyle : kTabStyle);
    t.mTabBtn->setChecked(t.mbSelected);
}

int TVirtualTabControl::mAddTab(TChildType t)
{
    if (t == ctInfo) {
        // With 30 information pages open, a 31st is refused with 1 and nothing is built; the
        // counter rises only once the tab is accepted.
        if (miChromium >= kMaxInfoPages) return 1;
        ++miChromium;
    }
    TVirtualTab tab;
    tab.meFrameType = t;
    // The new tab always goes at the end, so its index is the current count.
    tab.miTabIndex = int(FTabs.size());
    auto* btn = new TTabButton(ChildTypeCaption(t), this);
    tab.mTabBtn = btn;
    btn->setCheckable(true);
    btn->setToolTip(ChildTypeCaption(t));
    btn->setFixedSize(kTabWidth, height() - 1);
    btn->setProperty("tabIndex", tab.miTabIndex);
    btn->setFont(qxfont::pointFont(QStringLiteral("宋体"), qxfont::sharedSize(3)));
    // Tab 0 gets an empty glyph because the first tab can never be closed.
    auto* glyph = new QLabel(tab.miTabIndex == 0 ? QString() : QStringLiteral("×"), btn);
    glyph->setObjectName(QStringLiteral("TabClose"));
    // Clicks pass through the glyph to the button underneath, which tells the close zone apart by
    // mReleaseX.
    glyph->setAttribute(Qt::WA_TransparentForMouseEvents);
    glyph->setStyleSheet(QStringLiteral("color:#808080;background:transparent;"));
    glyph->setGeometry(kTabWidth - 12, 0, 12, btn->height());
    tab.mShape = new QFrame(this);
    tab.mShape->setFixedSize(1, height());
    tab.mShape->setStyleSheet(QStringLiteral("background:#404040;"));
    connect(btn, &QPushButton::clicked, this, [this, btn] {
        // Reads the property rather than capturing the index, because reindex renumbers the tabs
        // after deletes and swaps.
        const int i = btn->property("tabIndex").toInt();
        if (i < 0 || i >= FTabs.size()) return;
        // Undoes the toggle a checkable button makes on its own, so the checked state follows only
        // the selection.
        btn->setChecked(FTabs[i].mbSelected);
        // With a width of 100, a release at x 90 or more counts as a click on the close glyph; tab
        // 0 always counts as a plain click.
        if (i > 0 && btn->mReleaseX >= btn->width() - 10)
            emit closeClicked(i);
        else
            emit tabClicked(i);
    });
    tab.mFrame = FSource(t);
    // placeFrame and styleTab act on the stored copy in FTabs; the local tab is used only for its
    // pointers.
    FTabs.append(tab);
    placeFrame(FTabs.last());
    styleTab(FTabs.last());
    btn->show();
    tab.mShape->show();
    // Selecting the new tab before mLayout lets the layout swap it into view when it lands beyond
    // the visible strip.
    mSelectTab(tab.miTabIndex);
    mLayout();
    return 0;
}

void TVirtualTabControl::mSelectTab(int i)
{
    if (i < 0 || i >= FTabs.size()) return;
    if (FSelected >= 0 && FSelected < FTabs.size() && FSelected != i) {
        TVirtualTab& old = FTabs[FSelected];
        old.mbSelected = false;
        styleTab(old);
        old.mFrame->hide();
        old.mFrame->mUnSelect();
    }
    TVirtualTab& t = FTabs[i];
    // True only when tab i is already the selected tab, so selecting it again refocuses the frame
    // without calling mSelect a second time.
    const bool was = t.mbSelected && FSelected == i;
    t.mbSelected = true;
    styleTab(t);
    t.mFrame->show();
    // Frames share the page area, so raise puts the selected one on top.
    t.mFrame->raise();
    FSelected = i;
    if (!was) t.mFrame->mSelect();
    t.mFrame->setFocus(Qt::OtherFocusReason);
}

void TVirtualTabControl::mDeleteTab(int i)
{
    if (i <= 0 || i >= FTabs.size()) return;   // the first tab stays
    TVirtualTab tab = FTabs.takeAt(i);
    if (tab.meFrameType == ctInfo && miChromium > 0) --miChromium;
    // A shared frame outlives the tab and is only hidden; it gets mUnSelect only if it was the
    // selected one.
    if (pagefactory::IsSharedType(tab.meFrameType)) {
        tab.mFrame->hide();
        if (tab.mbSelected) tab.mFrame->mUnSelect();
    } else {
        FreeFrame(tab.mFrame);
    }
    tab.mTabBtn->hide();
    // Uses deleteLater because this call can come from the button's own clicked handler through
    // closeClicked.
    tab.mTabBtn->deleteLater();
    tab.mShape->deleteLater();
    // Example: deleting tab 2 while tab 5 is selected leaves tab 4 selected; deleting the selected
    // tab leaves none, and the caller must select another.
    if (FSelected > i)
        --FSelected;
    else if (FSelected == i)
        FSelected = -1;
    reindex();
    mLayout();
}

void TVirtualTabControl::mRebuildTab(int i, TChildType t)
{
    if (i < 0 || i >= FTabs.size()) return;
    TVirtualTab& tab = FTabs[i];
    // The information-page count moves from the old type to the new one.
    if (tab.meFrameType == ctInfo && miChromium > 0) --miChromium;
    if (t == ctInfo) ++miChromium;
    TQxBaseFrame* old = tab.mFrame;
    if (pagefactory::IsSharedType(tab.meFrameType)) {
        old->hide();
        if (tab.mbSelected) old->mUnSelect();
    } else {
        FreeFrame(old);
    }
    tab.meFrameType = t;
    // The old address no longer belongs to the new frame.
    tab.mstrURL.clear();
    tab.mFrame = FSource(t);
    placeFrame(tab);
    // placeFrame has already shown the new frame if the tab is selected; raise also puts it above
    // the other frames.
    if (tab.mbSelected) tab.mFrame->raise();
}

void TVirtualTabControl::mSwapTabs(int a, int b)
{
    if (a == b || a < 0 || b < 0 || a >= FTabs.size() || b >= FTabs.size()) return;
    // Only the entries move; the selection index follows the selected tab, and mLayout must be
    // called to reposition the buttons.
    FTabs.swapItemsAt(a, b);
    if (FSelected == a)
        FSelected = b;
    else if (FSelected == b)
        FSelected = a;
    reindex();
}

void TVirtualTabControl::reindex()
{
    for (int k = 0; k < FTabs.size(); ++k) {
        FTabs[k].miTabIndex = k;
        FTabs[k].mTabBtn->setProperty("tabIndex", k);
        if (auto* glyph = FTabs[k].mTabBtn->findChild<QLabel*>(QStringLiteral("TabClose")))
            glyph->setText(k == 0 ? QString() : QStringLiteral("×"));
    }
}

void TVirtualTabControl::mLayout()
{
    TTabLayout l = LayoutTabs(int(FTabs.size()), FSelected, width(), kMoreWidth);
    if (l.miSwapWith >= 0) {
        // After the swap, LayoutTabs runs again; visibility depends only on position, so the
        // second pass gives the same mVisible and no further swap.
        mSwapTabs(FSelected, l.miSwapWith);
        l = LayoutTabs(int(FTabs.size()), FSelected, width(), kMoreWidth);
    }
    FVisible = l.mVisible;
    for (int i = 0; i < FTabs.size(); ++i) {
        TVirtualTab& t = FTabs[i];
        // Hidden buttons are still moved, so they sit in the right place when a wider strip shows
        // them.
        t.mTabBtn->move(i * kTabStep, 1);
        t.mShape->move(i * kTabStep + kTabWidth, 0);
        t.mTabBtn->setVisible(l.mVisible[i]);
        t.mShape->setVisible(l.mVisible[i]);
    }
    FMore->move(width() - kMoreWidth - 5, 1);
    FMore->setVisible(l.mbMore);
    // Raised so it stays above any tab button beneath it.
    FMore->raise();
}

void TVirtualTabControl::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    mLayout();
}

QMenu* TVirtualTabControl::mBuildMoreMenu()
{
    auto* menu = new QMenu(this);
    for (int i = 0; i < FTabs.size(); ++i) {
        const QString caption = FTabs[i].mTabBtn->text();
        // A tab with an empty caption is listed as "-".
        QAction* a = menu->addAction(caption.isEmpty() ? QStringLiteral("-") : caption);
        a->setCheckable(true);
        a->setChecked(i == FSelected);
        // Captures i as it is at build time; the menu is rebuilt on each click, so the index
        // matches the current tab order.
        connect(a, &QAction::triggered, this, [this, i] { mChooseFromMore(i); });
    }
    return menu;
}

void TVirtualTabControl::mChooseFromMore(int i)
{
    if (i < 0 || i >= FTabs.size()) return;
    // A hidden tab is swapped into the last visible place, as mLayout does, and then selected; a
    // visible tab is only reported, and the receiver does the selecting.
    if (i < FVisible.size() && !FVisible[i]) {
        int last = 0;
        for (int k = 0; k < FVisible.size(); ++k)
            if (FVisible[k]) last = k;
        // When only tab 0 is visible, no swap is made, and the chosen tab is selected where it is.
        if (last >= 1) {
            mSwapTabs(i, last);
            i = last;
        }
        mSelectTab(i);
        mLayout();
    }
    emit tabClicked(i);
}

void TVirtualTabControl::mFreeAll()
{
    for (TVirtualTab& t : FTabs)
        if (!pagefactory::IsSharedType(t.meFrameType)) FreeFrame(t.mFrame);
    FTabs.clear();
    FSelected = -1;
}
