// A page destroyed while it holds the keyboard focus: the focus moves away
// during its destruction and the application reports that move.
#include "shell/frames/PageFactory.h"

#include <QApplication>
#include <QWidget>

#include <gtest/gtest.h>

TEST(FrameLifetime, AFocusedPageIsDestroyedWithoutHearingItsOwnFocusLoss)
{
    QWidget top;
    top.resize(400, 300);
    top.show();
    top.activateWindow();
    for (TChildType t : {ctHomePage, ctTrend}) {
        TQxBaseFrame* page = pagefactory::CreatePage(t, &top);
        page->resize(200, 200);
        page->show();
        page->setFocus();
        QApplication::processEvents();
        ASSERT_TRUE(page->hasFocus() || QApplication::focusWidget() == page);
        const QWidget* gone = page;
        TQxBaseFrame::mFree(page);
        QApplication::processEvents();
        EXPECT_NE(QApplication::focusWidget(), gone);
    }
}
