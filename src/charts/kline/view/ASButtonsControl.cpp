/*
 * Draws a row of flat clickable caption buttons and lays them out from left to right. Each
 * TASButton paints its own face and caption, and it reports a left click released inside itself
 * through OnClick. The bar passes every such click on to its own OnButtonClick and finds buttons
 * by indicator name. Only visible buttons take a slot in the row, so hiding or showing one repacks
 * the others.
 */
#include "charts/kline/view/ASButtonsControl.h"

#include "shell/frames/QxFonts.h"

#include <QMouseEvent>
#include <QPainter>

namespace {
const QColor kFace(0x21, 0x21, 0x21);   // TColor 0x212121
}

TASButton::TASButton(QWidget* AOwner, const QString& ACaption, const QString& AIndName, int ATabIndex,
                     bool ASelected)
    : QFrame(AOwner), FCaption(ACaption), FIndName(AIndName), FTabIndex(ATabIndex), FSelected(ASelected)
{
    setCursor(Qt::PointingHandCursor);
    setAutoFillBackground(false);
    setObjectName(QStringLiteral("ASButton_") + AIndName);
}

void TASButton::SetSelected(bool AValue)
{
    // An unchanged state returns early, so no repaint is queued.
    if (FSelected == AValue) return;
    FSelected = AValue;
    update();
}

QColor TASButton::CaptionColor() const
{
    if (FTabIndex < 0) return QColor(0xFF, 0x90, 0x00);   // TColor 0x0090FF
    return FSelected ? QColor(0x00, 0x9C, 0xF5) : QColor(0xC3, 0xC3, 0xC3);
}

void TASButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), kFace);
    // A negative tab index marks the special button, drawn bold at a fixed 12 points; the other
    // buttons use the shared size.
    QFont f = qxfont::pointFont(QStringLiteral("宋体"), FTabIndex < 0 ? 12 : qxfont::sharedSize(2));
    f.setBold(FTabIndex < 0);
    p.setFont(f);
    p.setPen(CaptionColor());
    p.drawText(rect(), Qt::AlignCenter, FCaption);
}

void TASButton::mouseReleaseEvent(QMouseEvent* e)
{
    // A press that is dragged off the button before release counts as no click.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && OnClick) OnClick(this);
}

TASButtonsControl::TASButtonsControl(QWidget* AOwner) : QFrame(AOwner)
{
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);
}

void TASButtonsControl::mClear()
{
    qDeleteAll(FButtons);
    FButtons.clear();
}

TASButton* TASButtonsControl::mAddButton(const QString& ACaption, const QString& AName, int AIndex, bool ASelected)
{
    auto* b = new TASButton(this, ACaption, AName, AIndex, ASelected);
    // The lambda reads OnButtonClick at click time, so a handler set after the buttons are added
    // still gets their clicks.
    b->OnClick = [this](TASButton* btn) {
        if (OnButtonClick) OnButtonClick(btn);
    };
    FButtons.append(b);
    b->show();
    mPack();
    return b;
}

void TASButtonsControl::mUpdateAllState(const std::function<bool(const QString&)>& AIsShown)
{
    for (TASButton* b : FButtons)
        if (b->TabIndex() >= 0) b->SetSelected(AIsShown && AIsShown(b->IndName()));
}

TASButton* TASButtonsControl::mButton(const QString& AName) const
{
    for (TASButton* b : FButtons)
        if (b->IndName() == AName) return b;
    return nullptr;
}

bool TASButtonsControl::mGetButtonState(const QString& AName) const
{
    const TASButton* b = mButton(AName);
    return b && b->Selected();
}

void TASButtonsControl::mSelectButton(const QString& AName, bool ASelected)
{
    if (TASButton* b = mButton(AName)) b->SetSelected(ASelected);
}

void TASButtonsControl::mDisVisibleButton(const QString& AName)
{
    if (TASButton* b = mButton(AName)) {
        b->setVisible(false);
        mPack();
    }
}

void TASButtonsControl::mVisibleButton(const QString& AName)
{
    if (TASButton* b = mButton(AName)) {
        b->setVisible(true);
        mPack();
    }
}

void TASButtonsControl::mDoClickBtnByName(const QString& AName)
{
    TASButton* b = mButton(AName);
    // A selected button is never clicked through here, so asking twice for the same indicator does
    // nothing the second time.
    if (b && !b->Selected() && OnButtonClick) OnButtonClick(b);
}

void TASButtonsControl::resizeEvent(QResizeEvent* e)
{
    QFrame::resizeEvent(e);
    mPack();
}

void TASButtonsControl::mPack()
{
    int pos = 0;
    for (TASButton* b : FButtons) {
        // Hidden buttons don't advance pos, so the visible ones close up. Example: with the second
        // button hidden, the third takes pos 1 at x = 1 + 61 = 62, one pixel after the 60-pixel
        // first button.
        if (b->isHidden()) continue;
        b->setGeometry(1 + kButtonPitch * pos, -1, kButtonWidth, height());
        ++pos;
    }
}
