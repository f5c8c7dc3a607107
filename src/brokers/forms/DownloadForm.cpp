/*
 * Runs one broker program's download as a modal dialog. The constructor lays out the name, a 0–100
 * progress bar, a size label and a cancel button. The first show schedules startDownload, which
 * creates a TBrokerDownload parented to the dialog and routes its progress, unpacking and finished
 * signals here. downloadFinished turns the outcome into a hint and then accept or reject. The
 * reject override decides whether a close request cancels the transfer, is ignored during
 * unpacking, or simply closes.
 */
#include "brokers/forms/DownloadForm.h"

#include "shell/frames/QxFonts.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

TDownloadForm::TDownloadForm(QWidget* AOwner, const TTradeManager& AManager, const TTradeSoftware& ASoftware)
    : TQxBaseDialogForm(AOwner, QStringLiteral("下载")), FManager(AManager), FSoftware(ASoftware)
{
    SetCaption(QStringLiteral("下载"));
    setClientSize(380, 170);
    pnlCenter->setStyleSheet(QStringLiteral("#pnlCenter{background:#F2F2F2;} QLabel{color:#39424F;}"));
    auto* v = new QVBoxLayout(pnlCenter);
    v->setContentsMargins(20, 14, 20, 12);
    v->setSpacing(8);
    lblName = new QLabel(ASoftware.mstrBrokerName + QStringLiteral(" ") + ASoftware.mstrName, pnlCenter);
    lblName->setFont(qxfont::pixelFont(QStringLiteral("宋体"), 12));
    v->addWidget(lblName);
    pbDownload = new QProgressBar(pnlCenter);
    pbDownload->setRange(0, 100);
    pbDownload->setValue(0);
    pbDownload->setTextVisible(true);
    pbDownload->setFixedHeight(18);
    v->addWidget(pbDownload);
    lblSize = new QLabel(pnlCenter);
    lblSize->setObjectName(QStringLiteral("lblSize"));
    lblSize->setFont(qxfont::pixelFont(QStringLiteral("宋体"), 12));
    v->addWidget(lblSize);
    v->addStretch(1);
    auto* h = new QHBoxLayout;
    h->addStretch(1);
    btnCancel = new QPushButton(QStringLiteral("取消"), pnlCenter);
    btnCancel->setAutoDefault(false);
    h->addWidget(btnCancel);
    v->addLayout(h);
    connect(btnCancel, &QPushButton::clicked, this, &TDownloadForm::reject);
}

// Kilobytes are whole and rounded down up to 1000 KB. For example, 2,621,440 bytes gives 2560 KB,
// so the MB branch prints "2.50 MB".
QString TDownloadForm::SizeText(qint64 ABytes)
{
    const qint64 kb = ABytes / 1024;
    if (kb <= 1000) return QStringLiteral("%1 KB").arg(kb);
    return QStringLiteral("%1 MB").arg(double(ABytes) / (1024.0 * 1024.0), 0, 'f', 2);
}

void TDownloadForm::showEvent(QShowEvent* e)
{
    TQxBaseDialogForm::showEvent(e);
    // Only the first show schedules the transfer, so hiding and showing the dialog again never
    // starts a second one.
    if (FActivated) return;
    FActivated = true;
    QTimer::singleShot(100, this, &TDownloadForm::startDownload);
}

void TDownloadForm::startDownload()
{
    // Skips when a transfer already exists, or when the dialog was accepted or hidden during the
    // 100 ms delay.
    if (FDownload || result() != 0 || !isVisible()) return;
    FDownload = new TBrokerDownload(FManager, FSoftware, this);
    connect(FDownload, &TBrokerDownload::progress, this, [this](int percent, qint64 received, qint64 total) {
        pbDownload->setValue(percent);
        lblSize->setText(total > 0 ? SizeText(received) + QStringLiteral(" / ") + SizeText(total) : SizeText(received));
    });
    connect(FDownload, &TBrokerDownload::unpacking, this, [this] {
        // From here on the reject override refuses to close, so the button is disabled to match.
        FUnpacking = true;
        btnCancel->setEnabled(false);
    });
    connect(FDownload, &TBrokerDownload::finished, this, &TDownloadForm::downloadFinished);
    FDownload->start();
}

void TDownloadForm::downloadFinished(TBrokerDownload::Result AResult)
{
    FResult = AResult;
    if (AResult != TBrokerDownload::Result::Done && !FDownload->detail().isEmpty())
        qWarning("Trading program %s/%d: %s", qPrintable(FSoftware.mstrBrokerID), FSoftware.miID,
                 qPrintable(FDownload->detail()));
    switch (AResult) {
    case TBrokerDownload::Result::Done:
        pbDownload->setValue(100);
        qxdlg::ShowHint(this, TBrokerDownload::ResultText(AResult));
        accept();
        return;
    case TBrokerDownload::Result::DownloadFailed:
    case TBrokerDownload::Result::UnpackFailed:
        qxdlg::ShowHint(this, TBrokerDownload::ResultText(AResult));
        break;
    case TBrokerDownload::Result::Cancelled:
        break;
    }
    // Calls the base reject directly: after an unpack failure FUnpacking is set, and the override
    // would refuse to close.
    QDialog::reject();
}

void TDownloadForm::reject()
{
    if (FUnpacking) return;                // too late to stop
    // FResult still being Cancelled while result() is 0 means no outcome has arrived yet, so this
    // close request must stop the transfer.
    if (FDownload && FResult == TBrokerDownload::Result::Cancelled && result() == 0) {
        FDownload->cancel();               // finishes as Cancelled and closes
        // cancel() runs finish synchronously, which normally reaches downloadFinished and closes
        // the dialog already; the visibility check keeps that from turning into a second reject.
        if (isVisible()) QDialog::reject();
        return;
    }
    QDialog::reject();
}
