// The close dialog: "退出" (1), "重新登录" (0), "取消" or its close button (2).
// Its picture is "CloseBkg.jpg" of the image folder, replaced by an image the
// close-page address offers (a JSON array of {"ImageUrl", "Url"}); a click on
// such a picture opens its address as an information page.
#pragma once

#include "shell/dialogs/QxDialogs.h"

#include <QList>

class QLabel;
class QNetworkAccessManager;
class QNetworkReply;

namespace closepic {

struct TCloseAd {
    QString strImageUrl;
    QString strUrl;
};
// The entries of the close page's answer; false when it is not a JSON array.
bool ParseCloseAds(const QByteArray& json, QList<TCloseAd>& out);
// The image format named by the first two bytes (little-endian 16-bit):
// "bmp", "jpg", "gif", "pcx", "png", "psd", "ras", "sgi", "tiff"; empty when unknown.
QString ImageKind(const QByteArray& data);
// Images larger than this are not downloaded.
inline constexpr qint64 kMaxImageBytes = 8 * 1024 * 1024;

}  // namespace closepic

class TCloseForm : public TQxBaseDialogForm {
    Q_OBJECT
public:
    enum Choice { crRelogin = 0, crExit = 1, crCancel = 2 };
    // closeUrl: the close-page address; empty fetches nothing.
    TCloseForm(QWidget* AOwner, const QString& imgDir, const QString& closeUrl = {});
    int mChoice() const { return FChoice; }
    // The address of a clicked picture (the caller opens it), else empty.
    const QString& mClickedUrl() const { return FClickedUrl; }
    QLabel* imgPicture = nullptr;
    // Shows a downloaded image with its click address; false (default
    // picture back, no click address) when it cannot be shown.
    bool mShowImage(const QByteArray& data, const QString& clickUrl);

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void loadDefaultPicture();
    void onListFetched(QNetworkReply* reply);
    void onImageFetched(QNetworkReply* reply, const QString& clickUrl);

    QString FImgDir;
    QString FClickUrl;
    QString FClickedUrl;
    int FChoice = crCancel;
    QNetworkAccessManager* FNet = nullptr;
};
