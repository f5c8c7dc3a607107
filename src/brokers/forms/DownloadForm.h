// The download dialog "下载" of a broker's trading program: shortly after it
// is shown it downloads the program's archive with a progress bar (the
// transfer drives it up to 90 %), then unpacks it into the program's install
// folder in the per-user data folder (see TBrokerDownload for the checks).
// It says "下载完毕！" and closes with OK, or "下载失败！"/"解压失败！" and
// closes with cancel. Cancel (the button, the close box or Esc) aborts the
// transfer and closes without a message; once unpacking has begun it is
// disabled.
#pragma once

#include "brokers/logic/BrokerDownload.h"
#include "shell/dialogs/QxDialogs.h"

class QLabel;
class QProgressBar;
class QPushButton;

class TDownloadForm : public TQxBaseDialogForm {
    Q_OBJECT
public:
    TDownloadForm(QWidget* AOwner, const TTradeManager& AManager, const TTradeSoftware& ASoftware);

    // "%d KB" up to 1000 KB, "%.2f MB" above.
    static QString SizeText(qint64 ABytes);

    // The outcome once the dialog has closed (Cancelled before).
    TBrokerDownload::Result mResult() const { return FResult; }
    // True once the transfer has been asked for.
    bool mbStarted() const { return FDownload != nullptr; }

    QLabel* lblName = nullptr;
    QLabel* lblSize = nullptr;
    QProgressBar* pbDownload = nullptr;
    QPushButton* btnCancel = nullptr;

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void startDownload();
    void downloadFinished(TBrokerDownload::Result AResult);

    const TTradeManager& FManager;
    TTradeSoftware FSoftware;
    TBrokerDownload* FDownload = nullptr;
    TBrokerDownload::Result FResult = TBrokerDownload::Result::Cancelled;
    bool FActivated = false;
    bool FUnpacking = false;
};
