/*
 * Implements the borderless dialogs and the two message helpers. The base dialog draws its own
 * title strip, moves with a drag on that strip, centres itself on its owner's window when shown,
 * and turns the shell's mouse hook off while it exists. The hint and yes/no forms fill the centre
 * panel of the base dialog. ShowHint and AskYesNo send each message to the installed sink when
 * there is one; otherwise they run the matching form as a modal dialog on the stack.
 */
#include "shell/dialogs/QxDialogs.h"

#include "shell/frames/QxFonts.h"
#include "shell/frames/ShellServices.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

namespace {
// While this holds a function, no message window opens; SetMessageSink with an empty function
// brings the windows back.
qxdlg::TMessageSink gSink;

const char* kStripColor = "#AEB7C4";      // 12892078
const char* kBorderColor = "#AEB7C4";     // the border pen
const char* kHintColor = "#DA8A00";       // 35546
}  // namespace

TQxBaseDialogForm::TQxBaseDialogForm(QWidget* AOwner, const QString& ACaption)
    : QDialog(AOwner, Qt::Dialog | Qt::FramelessWindowHint), FCaption(ACaption)
{
    // The shell's mouse hook is switched off for as long as the dialog exists; only
    // closeButtonClick switches it back on.
    if (const auto& hook = TShellServices::Get().mMouseHook) hook(false);
    setObjectName(QStringLiteral("QxBaseDialog"));
    // Top border 0 lets the title strip sit flush at the top edge; the layout margins of 1 keep
    // the other three borders visible.
    setStyleSheet(QStringLiteral("#QxBaseDialog{background:black;border:1px solid %1;border-top:0px;}").arg(QLatin1String(kBorderColor)));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(1, 0, 1, 1);
    v->setSpacing(0);

    pnlTop = new QWidget(this);
    pnlTop->setObjectName(QStringLiteral("pnlTop"));
    pnlTop->setFixedHeight(32);
    pnlTop->setAutoFillBackground(true);
    pnlTop->setStyleSheet(QStringLiteral("#pnlTop{background:%1;}").arg(QLatin1String(kStripColor)));
    auto* h = new QHBoxLayout(pnlTop);
    h->setContentsMargins(10, 4, 0, 4);
    h->setSpacing(6);
    imgLogo = new QLabel(pnlTop);
    imgLogo->setFixedSize(32, 32);
    // The logo keeps its 32 by 32 space reserved while it is hidden.
    imgLogo->hide();
    h->addWidget(imgLogo);
    lblCaption = new QLabel(pnlTop);
    lblCaption->setFont(qxfont::pixelFont(QStringLiteral("宋体"), 15));
    lblCaption->setStyleSheet(QStringLiteral("color:black;background:transparent;"));
    h->addWidget(lblCaption, 1, Qt::AlignVCenter);
    btnClose = new QToolButton(pnlTop);
    btnClose->setText(QStringLiteral("✕"));
    btnClose->setFixedSize(28, 24);
    btnClose->setCursor(Qt::PointingHandCursor);
    btnClose->setAutoRaise(true);
    btnClose->setStyleSheet(QStringLiteral("QToolButton{background:%1;border:none;color:black;}").arg(QLatin1String(kStripColor)));
    h->addWidget(btnClose);
    connect(btnClose, &QToolButton::clicked, this, &TQxBaseDialogForm::closeButtonClick);
    v->addWidget(pnlTop);

    pnlCenter = new QWidget(this);
    pnlCenter->setObjectName(QStringLiteral("pnlCenter"));
    v->addWidget(pnlCenter, 1);

    // The strip and the caption take the place of a system title bar for dragging, through
    // eventFilter.
    pnlTop->installEventFilter(this);
    lblCaption->installEventFilter(this);
    // A default size; subclasses call setClientSize again with their own size.
    setClientSize(463, 240);
}

TQxBaseDialogForm::~TQxBaseDialogForm() = default;

void TQxBaseDialogForm::SetCaption(const QString& ACaption)
{
    FCaption = ACaption;
    lblCaption->setText(ACaption);
    setWindowTitle(ACaption);
}

// A fixed size also keeps the frameless dialog from being resized.
void TQxBaseDialogForm::setClientSize(int w, int h) { setFixedSize(w, h); }

void TQxBaseDialogForm::showEvent(QShowEvent* e)
{
    // Refreshed on every show, so a caption set after construction still appears.
    lblCaption->setText(FCaption);
    setWindowTitle(FCaption);
    if (QWidget* owner = parentWidget()) {
        const QWidget* top = owner->window();
        // Example: an owner window at 0,0 of size 1920 by 1080 has its centre at 959,539, so a 463
        // by 240 dialog moves to 728,419.
        move(top->geometry().center() - QPoint(width() / 2, height() / 2));
    }
    QDialog::showEvent(e);
}

void TQxBaseDialogForm::closeButtonClick()
{
    // reject runs first, then the shell's mouse hook is switched back on.
    reject();
    if (const auto& hook = TShellServices::Get().mMouseHook) hook(true);
}

bool TQxBaseDialogForm::eventFilter(QObject* o, QEvent* e)
{
    if (o == pnlTop || o == lblCaption) {
        if (e->type() == QEvent::MouseButtonPress) {
            auto* me = static_cast<QMouseEvent*>(e);
            if (me->button() == Qt::LeftButton) {
                // A window without a system caption is moved by the window
                // system when it can, otherwise by following the mouse.
                if (windowHandle() && windowHandle()->startSystemMove()) return true;
                FDragging = true;
                // Example: a press at 500,300 with the dialog at 400,280 gives an offset of
                // 100,20; a move to 600,350 then places the dialog at 500,330.
                FDragOffset = me->globalPosition().toPoint() - pos();
                return true;
            }
        } else if (e->type() == QEvent::MouseMove && FDragging) {
            move(static_cast<QMouseEvent*>(e)->globalPosition().toPoint() - FDragOffset);
            // Drag events are consumed so the strip and caption do not react to them.
            return true;
        } else if (e->type() == QEvent::MouseButtonRelease && FDragging) {
            FDragging = false;
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

TQxHintDialogForm::TQxHintDialogForm(QWidget* AOwner, const QString& AHint, const QString& ACaption,
                                     Qt::Alignment AAlign)
    : TQxBaseDialogForm(AOwner, ACaption)
{
    // The hint form is 355 by 167 and its hint label is at least 315 by 48, so the text wraps
    // inside the centre panel.
    setClientSize(355, 167);
    pnlCenter->setStyleSheet(QStringLiteral("#pnlCenter{background:#F2F2F2;}"));   // 15921906
    // A hidden label on the title strip; nothing else here shows it.
    imgClose = new QLabel(pnlTop);
    imgClose->hide();
    auto* v = new QVBoxLayout(pnlCenter);
    v->setContentsMargins(20, 16, 20, 16);
    lblHint = new QLabel(AHint, pnlCenter);
    lblHint->setObjectName(QStringLiteral("lblHint"));
    lblHint->setWordWrap(true);
    lblHint->setAlignment(AAlign);
    lblHint->setMinimumSize(315, 48);
    lblHint->setFont(qxfont::pixelFont(QStringLiteral("宋体"), 15));
    lblHint->setStyleSheet(QStringLiteral("color:%1;").arg(QLatin1String(kHintColor)));
    v->addWidget(lblHint, 1);
    lblConfirm = new QPushButton(QStringLiteral("确定"), pnlCenter);
    lblConfirm->setFixedSize(80, 28);
    // As the default button, OK takes Enter while the form has the focus.
    lblConfirm->setDefault(true);
    v->addWidget(lblConfirm, 0, Qt::AlignHCenter);
    connect(lblConfirm, &QPushButton::clicked, this, &QDialog::accept);
}

TQxYesNoDialogForm::TQxYesNoDialogForm(QWidget* AOwner, const QString& AHint, const QString& ACaption)
    : TQxBaseDialogForm(AOwner, ACaption)
{
    setClientSize(270, 150);
    pnlCenter->setStyleSheet(QStringLiteral("#pnlCenter{background:#F2F2F2;}"));
    lblHint = new QLabel(AHint, pnlCenter);
    lblHint->setGeometry(19, 16, 228, 48);
    lblHint->setWordWrap(true);
    lblHint->setFont(qxfont::pixelFont(QStringLiteral("宋体"), 15));
    lblHint->setStyleSheet(QStringLiteral("color:%1;").arg(QLatin1String(kHintColor)));
    btnOK = new QPushButton(QStringLiteral("确定"), pnlCenter);
    btnOK->setGeometry(75, 70, 60, 30);
    btnCancle = new QPushButton(QStringLiteral("取消"), pnlCenter);
    btnCancle->setGeometry(140, 70, 60, 30);
    // Neither button takes Enter; keyPressEvent sends Enter to accept even when Cancel has the
    // focus.
    btnOK->setAutoDefault(false);
    btnCancle->setAutoDefault(false);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancle, &QPushButton::clicked, this, &QDialog::reject);
}

void TQxYesNoDialogForm::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        e->accept();
        accept();
        return;
    }
    if (e->key() == Qt::Key_Escape) {
        e->accept();   // consumed: the owner never sees it
        reject();
        return;
    }
    // Every other key goes to the base dialog.
    TQxBaseDialogForm::keyPressEvent(e);
}

namespace qxdlg {

QHBoxLayout* OkCancelRow(QWidget* AParent, QPushButton*& AOK, QPushButton*& ACancel)
{
    // The row has no parent; it belongs to whatever layout the caller adds it to, while the
    // buttons belong to AParent.
    auto* row = new QHBoxLayout;
    // The stretch comes first so the buttons sit at the right.
    row->addStretch(1);
    AOK = new QPushButton(QStringLiteral("确定"), AParent);
    ACancel = new QPushButton(QStringLiteral("取消"), AParent);
    AOK->setAutoDefault(false);
    ACancel->setAutoDefault(false);
    row->addWidget(AOK);
    row->addWidget(ACancel);
    return row;
}


void SetMessageSink(TMessageSink ASink) { gSink = std::move(ASink); }

void ShowHint(QWidget* AOwner, const QString& AText, const QString& ATitle, Qt::Alignment AAlign)
{
    if (gSink) {
        // The sink's result is ignored for a hint; false marks it as a plain message.
        gSink(ATitle, AText, false);
        return;
    }
    TQxHintDialogForm dlg(AOwner, AText, ATitle, AAlign);
    // Modal: returns only after OK or the close button.
    dlg.exec();
}

bool AskYesNo(QWidget* AOwner, const QString& AText, const QString& ATitle)
{
    if (gSink) return gSink(ATitle, AText, true);
    TQxYesNoDialogForm dlg(AOwner, AText, ATitle);
    // Cancel, Escape and the close button all reject, so each gives false.
    return dlg.exec() == QDialog::Accepted;
}

}  // namespace qxdlg
