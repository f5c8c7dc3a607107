/*
 * Implements the main window's pushed-information widgets: a bounded first-in, first-out queue of
 * notices, the pop-up that shows one notice at the main window's bottom-right corner, the pair of
 * labels that shows the latest short-term movement, and the window that lists the day's movements.
 * The labels and the list both get a movement's kind, value and colour from news::ShortNoticeText,
 * so they always agree. Opening a page or a security is left to the owner through the FOnDetail
 * and FOnOpen callbacks; either may be empty, and then the click does nothing more. The pop-up
 * deletes itself when closed.
 */
#include "shell/forms/NoticeForms.h"

#include "web/logic/NewsRules.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QTimer>

#include <algorithm>

bool TNoticeQueue::mPush(const TNoticeRec& r)
{
    // Equality compares title, content, URL and image, so a notice that differs in any one of them
    // is queued again.
    if (FList.contains(r)) return false;
    FList.append(r);
    while (FList.size() > kMax) FList.removeFirst();
    return true;
}

bool TNoticeQueue::mTake(TNoticeRec& r)
{
    // Nothing waiting: returns false and leaves r as it was.
    if (FList.isEmpty()) return false;
    r = FList.takeFirst();
    return true;
}

// ---------------------------------------------------------------------------

TPopNoticeForm::TPopNoticeForm(QWidget* AMainWindow, const TNoticeRec& ANotice)
    : QDialog(AMainWindow, Qt::Tool | Qt::WindowStaysOnTopHint), FNotice(ANotice)
{
    setWindowTitle(QStringLiteral("系统消息"));
    // The form frees itself on close, so an owner must not use its pointer after the notice is
    // closed.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(350, 200);
    auto* v = new QVBoxLayout(this);
    lblTitle = new QLabel(this);
    lblTitle->setTextFormat(Qt::PlainText);
    lblTitle->setText(ANotice.strTitle);
    lblTitle->setStyleSheet(QStringLiteral("font-weight:bold;"));
    lblContent = new QLabel(this);
    lblContent->setTextFormat(Qt::PlainText);
    lblContent->setWordWrap(true);
    lblContent->setText(ANotice.strContent);
    QFont f = lblContent->font();
    f.setUnderline(true);
    lblContent->setFont(f);
    lblContent->setCursor(Qt::PointingHandCursor);
    // The filter turns the content label into a link: hovering colours it blue, and a release
    // opens the detail.
    lblContent->installEventFilter(this);
    auto* more = new QPushButton(QStringLiteral("详情..."), this);
    more->setFlat(true);
    v->addWidget(lblTitle);
    v->addWidget(lblContent, 1);
    auto* h = new QHBoxLayout;
    h->addStretch();
    h->addWidget(more);
    v->addLayout(h);
    connect(more, &QPushButton::clicked, this, &TPopNoticeForm::mOpenDetail);
    // A first placement before showing; showEvent places it again once the frame exists.
    placeAtCorner();
}

void TPopNoticeForm::placeAtCorner()
{
    // The window's outer bottom-right corner on the main window's client
    // area's (its frame is known once it is shown).
    QWidget* main = parentWidget();
    if (!main) return;
    const QPoint br = main->mapToGlobal(main->rect().bottomRight());
    const QRect frame = frameGeometry();
    // Puts the frame's right and bottom edges on the mapped corner: with a client corner at global
    // x 999 and a 352-wide frame, x is 648 and the frame covers 648 to 999.
    move(br.x() - frame.width() + 1, br.y() - frame.height() + 1);
}

void TPopNoticeForm::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    placeAtCorner();
    // A window manager adds its frame only after the window is shown, and
    // the window would then reach below the corner by the frame's title:
    // placed again once the frame is known.
    for (const int ms : {50, 250}) QTimer::singleShot(ms, this, [this] { placeAtCorner(); });
}

QString TPopNoticeForm::mTitle() const { return lblTitle->text(); }
QString TPopNoticeForm::mContent() const { return lblContent->text(); }

void TPopNoticeForm::mOpenDetail()
{
    const QUrl url(FNotice.strURL.trimmed());
    const QString scheme = url.scheme().toLower();
    // Only an absolute http or https address with a host counts; an empty or relative address, or
    // any other scheme, is never passed on.
    const bool web = url.isValid() && (scheme == u"http" || scheme == u"https") && !url.host().isEmpty();
    // Every click closes the notice, whether or not a page opens afterwards.
    close();
    if (web && FOnDetail) FOnDetail(url.toString());
}

bool TPopNoticeForm::eventFilter(QObject* o, QEvent* e)
{
    if (o == lblContent) {
        if (e->type() == QEvent::Enter) lblContent->setStyleSheet(QStringLiteral("color:blue;"));
        if (e->type() == QEvent::Leave) lblContent->setStyleSheet(QString());
        // Any mouse button released over the content opens the detail, and the event is consumed.
        if (e->type() == QEvent::MouseButtonRelease) {
            mOpenDetail();
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

// ---------------------------------------------------------------------------

TShortWizLabels::TShortWizLabels(QWidget* parent) : QWidget(parent)
{
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(6, 0, 6, 0);
    DXWizardLabel = new QLabel(QStringLiteral("短线精灵"), this);
    DXDataLabel = new QLabel(this);
    for (QLabel* l : {DXWizardLabel, DXDataLabel}) {
        l->setTextFormat(Qt::PlainText);
        l->setStyleSheet(QStringLiteral("color:#C3C3C3;"));
        h->addWidget(l);
    }
    setCursor(Qt::PointingHandCursor);
}

void TShortWizLabels::mShow(const TShortNotice& n)
{
    const news::TShortNoticeText t = news::ShortNoticeText(n.mType, int32_t(n.mcData));
    DXWizardLabel->setText(n.mstrName + u' ' + t.kind);
    DXDataLabel->setText(t.value);
    // Without a valid colour from the rules, both labels fall back to the grey they start with.
    const QString css = t.color.isValid() ? QStringLiteral("color:%1;").arg(t.color.name()) : QStringLiteral("color:#C3C3C3;");
    DXWizardLabel->setStyleSheet(css);
    DXDataLabel->setStyleSheet(css);
}

QString TShortWizLabels::mWizardText() const { return DXWizardLabel->text(); }
QString TShortWizLabels::mDataText() const { return DXDataLabel->text(); }

void TShortWizLabels::mousePressEvent(QMouseEvent* e)
{
    // Only the left button emits; the owner decides what a click opens.
    if (e->button() == Qt::LeftButton) emit clicked();
}

// ---------------------------------------------------------------------------

TShortWizForm::TShortWizForm(QWidget* AMainWindow) : QDialog(AMainWindow, Qt::Tool)
{
    setWindowTitle(QStringLiteral("短线精灵"));
    setFixedSize(274, 389);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::black);
    setPalette(p);
}

void TShortWizForm::mUpdateDate(const QList<TShortNotice>& AList)
{
    FRows = AList;
    // Keeps the selection inside the new rows: shrinking from 10 rows to 4 with row 7 selected
    // selects row 3; an empty list gives -1, no selection.
    miSelected = std::min(miSelected, int(FRows.size()) - 1);
    update();
}

QStringList TShortWizForm::mRowTexts(int row) const
{
    if (row < 0 || row >= FRows.size()) return {};
    const TShortNotice& n = FRows[row];
    const news::TShortNoticeText t = news::ShortNoticeText(n.mType, int32_t(n.mcData));
    // m_time holds hours and minutes as one number: 935 gives "09:35".
    return {QString::asprintf("%.2d:%.2d", n.m_time / 100, n.m_time % 100), n.mstrName, t.kind, t.value};
}

void TShortWizForm::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    // Column widths in percent of the window width; at 274 pixels they come to 49, 76, 76 and 71,
    // integer division leaving the last 2 pixels blank.
    static const int widths[] = {18, 28, 28, 26};
    // Scrolls so that the selected row is the bottom one: with 389 pixels, 17 whole rows fit, and
    // row 20 selected makes row 4 the first drawn, row 20 sitting at y 352.
    const int first = std::max(0, miSelected - height() / kRowHeight + 1);
    for (int row = first; row < FRows.size(); ++row) {
        const int y = (row - first) * kRowHeight;
        // Rows starting below the window are not drawn.
        if (y > height()) break;
        if (row == miSelected) p.fillRect(QRect(0, y, width(), kRowHeight), QColor(0x30, 0x30, 0x30));
        const news::TShortNoticeText t = news::ShortNoticeText(FRows[row].mType, int32_t(FRows[row].mcData));
        p.setPen(t.color.isValid() ? t.color : QColor(0xC3, 0xC3, 0xC3));
        const QStringList cells = mRowTexts(row);
        int x = 0;
        for (int c = 0; c < 4; ++c) {
            const int w = width() * widths[c] / 100;
            const Qt::Alignment a = c == 0 ? Qt::AlignCenter : c == 3 ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignVCenter;
            p.drawText(QRect(x + 2, y, w - 4, kRowHeight), a, cells[c]);
            x += w;
        }
    }
}

void TShortWizForm::mousePressEvent(QMouseEvent* e)
{
    const int row = int(e->position().y()) / kRowHeight;
    if (row < FRows.size()) miSelected = row;
    update();
}

void TShortWizForm::mouseDoubleClickEvent(QMouseEvent* e)
{
    // Selects the row under the pointer first, so the double click opens that row.
    mousePressEvent(e);
    if (miSelected >= 0 && miSelected < FRows.size() && FOnOpen) FOnOpen(FRows[miSelected]);
}

void TShortWizForm::keyPressEvent(QKeyEvent* e)
{
    // With no rows, and for keys other than the arrows, keys go on to QDialog, so Escape still
    // closes the window.
    if (FRows.isEmpty()) return QDialog::keyPressEvent(e);
    // From no selection (-1), both Down and Up select row 0.
    if (e->key() == Qt::Key_Down) miSelected = std::min(miSelected + 1, int(FRows.size()) - 1);
    else if (e->key() == Qt::Key_Up) miSelected = std::max(miSelected - 1, 0);
    else return QDialog::keyPressEvent(e);
    update();
}

void TShortWizForm::wheelEvent(QWheelEvent* e)
{
    if (FRows.isEmpty()) return;
    // Turning the wheel away from the user moves the selection up; the result stays within the
    // rows.
    miSelected = std::clamp(miSelected + (e->angleDelta().y() > 0 ? -1 : 1), 0, int(FRows.size()) - 1);
    update();
}
