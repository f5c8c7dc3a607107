/*
 * Draws a black bar of kGroups equal groups, each with a prime index's short name and four value
 * texts, and emits indexClicked with a group's code on a left click. mDispPrimIndex fills FCodes
 * and FTexts from the data service's registry, and paintEvent and mousePressEvent read them. Group
 * areas come from mGroupRect, which divides the bar width minus an optional trailing widget.
 * resizeEvent keeps that widget at the right end.
 */
#include "shell/forms/IndexBar.h"

#include "model/Commodity.h"
#include "net/DataService.h"
#include "shell/frames/QxBaseFrame.h"
#include "shell/frames/QxFonts.h"

#include <QMouseEvent>
#include <QPainter>

namespace {

// A change within ±0.000001 counts as flat, so floating-point noise left by the subtraction is not
// coloured as a rise or a fall.
constexpr double kTolerance = 0.000001;
const QColor kUp(255, 85, 85);
const QColor kDown(56, 227, 100);
const QColor kFlat(255, 255, 255);
const QColor kNameColor(195, 195, 195);
const QColor kAmountColor(195, 195, 195);
// Where the four values sit inside a group, in per cent of its width.
constexpr int kValuePos[4] = {10, 36, 55, 75};

}  // namespace

// Example: last 3050.5 and previous close 3000 give "3050.50", "50.50" and "1.68%" in kUp. An
// amount of 123456789012 gives "1234.6亿".
TIndexBarTexts IndexBarTexts(const TCommodity& AComm)
{
    TIndexBarTexts t;
    const double last = AComm.msNew();
    const double prev = AComm.msLastClose();
    const double change = last - prev;
    t.strPrice = QString::asprintf("%.2f", last);
    t.strChange = QString::asprintf("%.2f", change);
    // A previous close of 0 shows "-" and the percentage is not computed.
    t.strPercent = prev == 0 ? QStringLiteral("-") : QString::asprintf("%.2f%%", change / prev * 100.0);
    t.strAmount = QString::asprintf("%.1f", double(AComm.mi64Amount()) / 1e8) + QStringLiteral("亿");
    t.color = change > kTolerance ? kUp : change < -kTolerance ? kDown : kFlat;
    t.bValid = true;
    return t;
}

TIndexBar::TIndexBar(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("IndexBar"));
    setAttribute(Qt::WA_OpaquePaintEvent, true);
    setFixedHeight(26);
    setCursor(Qt::PointingHandCursor);
    // Until the first data arrives every group is flat and invalid, so only the empty names are
    // painted.
    for (int i = 0; i < kGroups; ++i) FTexts[i].color = kFlat;
}

void TIndexBar::mDispPrimIndex()
{
    TDataService* ds = TQxBaseFrame::DataService();
    if (!ds) return;
    const TSecurityRegistry& reg = ds->mRegistry();
    for (int i = 0; i < kGroups; ++i) {
        // Groups beyond the registry's prime indexes get no code and default texts, so they paint
        // blank and ignore clicks.
        if (i >= reg.FPrimeIdxes.size()) {
            FCodes[i].clear();
            FTexts[i] = TIndexBarTexts{};
            continue;
        }
        const TPrimeIndex& p = reg.FPrimeIdxes[i];
        FCodes[i] = p.mstrCode;
        const TCommodity* c = reg.mGetCommByCode(p.mstrCode);
        // A code the registry does not know leaves bValid false, so only the short name is
        // painted.
        FTexts[i] = c ? IndexBarTexts(*c) : TIndexBarTexts{};
        FTexts[i].strName = p.mstrShortName;
    }
    update();
}

QString TIndexBar::mGroupCode(int i) const { return i >= 0 && i < kGroups ? FCodes[i] : QString(); }

int TIndexBar::groupsWidth() const
{
    const int trailing = FTrailing && !FTrailing->isHidden() ? FTrailing->width() : 0;
    return std::max(0, width() - trailing);
}

QRect TIndexBar::mGroupRect(int i) const
{
    // Integer division. Example: width 1000 with a 100-wide trailing widget gives 900 / 3 = 300
    // per group, and any remainder pixels stay unused.
    const int w = groupsWidth() / kGroups;
    return QRect(i * w, 0, w, height());
}

QList<int> TIndexBar::mValueX(int i) const
{
    const QRect r = mGroupRect(i);
    QList<int> xs;
    // Example: a group at x 300 and 300 wide gives x positions 330, 408, 465 and 525.
    for (int p : kValuePos) xs << r.left() + r.width() * p / 100;
    return xs;
}

void TIndexBar::setTrailingWidget(QWidget* w)
{
    FTrailing = w;
    if (w) {
        w->setParent(this);
        w->show();
    }
    // Calling resizeEvent with null places the new widget at once. The null check at the top skips
    // the base handler.
    resizeEvent(nullptr);
    update();
}

void TIndexBar::resizeEvent(QResizeEvent* e)
{
    if (e) QWidget::resizeEvent(e);
    if (FTrailing) FTrailing->setGeometry(width() - FTrailing->width(), 0, FTrailing->width(), height());
}

void TIndexBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    p.setFont(qxfont::pointFont(QStringLiteral("宋体"), qxfont::sharedSize(2)));
    for (int i = 0; i < kGroups; ++i) {
        const QRect r = mGroupRect(i);
        const TIndexBarTexts& t = FTexts[i];
        if (i > 0) {
            p.setPen(QColor(64, 64, 64));
            p.drawLine(r.left(), 3, r.left(), r.height() - 4);
        }
        p.setPen(kNameColor);
        p.drawText(QRect(r.left() + 4, 0, r.width() / 10, r.height()), Qt::AlignVCenter | Qt::AlignLeft, t.strName);
        if (!t.bValid) continue;
        const QList<int> xs = mValueX(i);
        const QString values[4] = {t.strPrice, t.strChange, t.strPercent, t.strAmount};
        for (int k = 0; k < 4; ++k) {
            // Each value gets the space up to the next value's x, and the last one runs to the
            // group's right edge.
            const int right = k + 1 < 4 ? xs[k + 1] : r.right();
            p.setPen(k < 3 ? t.color : kAmountColor);
            p.drawText(QRect(xs[k], 0, right - xs[k], r.height()), Qt::AlignVCenter | Qt::AlignLeft, values[k]);
        }
    }
}

void TIndexBar::mousePressEvent(QMouseEvent* e)
{
    // Other buttons go to the base handler. A left click on a group with no code is swallowed.
    if (e->button() != Qt::LeftButton) return QWidget::mousePressEvent(e);
    const QPoint pt = e->position().toPoint();
    for (int i = 0; i < kGroups; ++i)
        if (mGroupRect(i).contains(pt) && !FCodes[i].isEmpty()) {
            emit indexClicked(FCodes[i]);
            return;
        }
}
