// The launcher's window "Velmora升级程序": 460 x 310, no border, the
// background picture "Img/Upgrade.bmp", a close button, the offer (the new
// version and its release notes, or the notice that the installed version
// is too old), the progress of the download and install, and one button
// whose text follows the step ("立即更新", "取消", "开始体验", "前往下载").
#pragma once

#include <QPixmap>
#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

class TVelupForm : public QWidget {
    Q_OBJECT
public:
    enum class Step { Offer, TooOld, Downloading, Done, Failed };

    explicit TVelupForm(const QString& programDir, QWidget* parent = nullptr);

    void showOffer(const QString& version, const QStringList& news);
    void showTooOld();
    void showDownloading();
    void setProgress(int percent);
    void showDone();
    void showFailed(const QString& why);
    Step step() const { return mStep; }
    QPushButton* button() const { return mButton; }
    QLabel* statusLabel() const { return mStatus; }

signals:
    void updateClicked();      // "立即更新"
    void cancelClicked();      // "取消" or the close button
    void startClicked();       // "开始体验"
    void downloadClicked();    // "前往下载"

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void clearNews();

    Step mStep = Step::Offer;
    QPixmap mBackground;
    QLabel* mTitle = nullptr;
    QList<QLabel*> mNews;
    QLabel* mStatus = nullptr;
    QProgressBar* mProgress = nullptr;
    QPushButton* mButton = nullptr;
    QPushButton* mClose = nullptr;
    QPoint mDragFrom;
};
