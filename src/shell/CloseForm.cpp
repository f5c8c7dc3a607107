/*
 * Builds the close dialog and, when given a web address, may swap its default picture for one
 * fetched from there. The constructor shows the default picture and requests the list;
 * onListFetched parses it, picks one entry at random and requests its image with a size cap;
 * onImageFetched hands the bytes to mShowImage, which decodes them by their leading bytes and
 * stores the click address. A click on such a picture ends the dialog as a cancel with mClickedUrl
 * set. A failure at any step leaves the default picture.
 */
#include "shell/CloseForm.h"

#include <QBuffer>
#include <QFile>
#include <QHBoxLayout>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMouseEvent>
#include <QMovie>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPixmap>
#include <QPushButton>
#include <QRandomGenerator>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace closepic {

bool ParseCloseAds(const QByteArray& json, QList<TCloseAd>& out)
{
    // out is cleared first, so it is empty whenever parsing fails; an array element that is not an
    // object gives an entry with two empty strings.
    out.clear();
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &err);
    if (err.error != QJsonParseError::NoError || !doc.isArray()) return false;
    for (const QJsonValue& v : doc.array()) {
        const QJsonObject o = v.toObject();
        out.append({o.value(QStringLiteral("ImageUrl")).toString(), o.value(QStringLiteral("Url")).toString()});
    }
    return true;
}

QString ImageKind(const QByteArray& data)
{
    if (data.size() < 2) return {};
    // The first byte is the low half and the second the high half of the value matched below.
    const uint16_t v = uint16_t(uchar(data[0]) | uchar(data[1]) << 8);
    switch (v) {
    case 19778: return QStringLiteral("bmp");
    case 55551: return QStringLiteral("jpg");
    case 18759: return QStringLiteral("gif");
    case 1290: return QStringLiteral("pcx");
    case 20617: return QStringLiteral("png");
    case 16952: return QStringLiteral("psd");
    case 42585: return QStringLiteral("ras");
    case 55809: return QStringLiteral("sgi");
    case 18761: return QStringLiteral("tiff");
    default: return {};
    }
}

}  // namespace closepic

namespace {
bool isWebUrl(const QString& s)
{
    // Only http and https addresses count, after trimming.
    const QUrl u(s.trimmed());
    return u.isValid() && (u.scheme() == QLatin1String("http") || u.scheme() == QLatin1String("https"));
}
}  // namespace

TCloseForm::TCloseForm(QWidget* AOwner, const QString& imgDir, const QString& closeUrl)
    : TQxBaseDialogForm(AOwner, QStringLiteral("提示")), FImgDir(imgDir)
{
    setClientSize(420, 260);
    pnlCenter->setStyleSheet(QStringLiteral("#pnlCenter{background:#F2F2F2;}"));
    auto* v = new QVBoxLayout(pnlCenter);
    imgPicture = new QLabel(pnlCenter);
    imgPicture->setAlignment(Qt::AlignCenter);
    imgPicture->setMinimumHeight(150);
    imgPicture->installEventFilter(this);
    loadDefaultPicture();
    v->addWidget(imgPicture, 1);
    auto* h = new QHBoxLayout;
    // Each button records its choice and closes the dialog; only 退出 closes it as accepted, the
    // other two as rejected.
    auto add = [&](const char* caption, int choice) {
        auto* b = new QPushButton(QString::fromUtf8(caption), pnlCenter);
        connect(b, &QPushButton::clicked, this, [this, choice] {
            FChoice = choice;
            done(choice == crExit ? QDialog::Accepted : QDialog::Rejected);
        });
        h->addWidget(b);
    };
    add("退出", crExit);
    add("重新登录", crRelogin);
    add("取消", crCancel);
    v->addLayout(h);
    // The close button records 取消 as the choice.
    connect(btnClose, &QToolButton::clicked, this, [this] { FChoice = crCancel; });

    // The network manager is created only for a web address, and both reply handlers run only
    // after it exists.
    if (isWebUrl(closeUrl)) {
        FNet = new QNetworkAccessManager(this);
        QNetworkReply* r = FNet->get(QNetworkRequest(QUrl(closeUrl.trimmed())));
        connect(r, &QNetworkReply::finished, this, [this, r] { onListFetched(r); });
    }
}

void TCloseForm::loadDefaultPicture()
{
    imgPicture->setMovie(nullptr);
    const QString bkg = FImgDir + QStringLiteral("CloseBkg.jpg");
    if (QFile::exists(bkg))
        imgPicture->setPixmap(QPixmap(bkg).scaled(400, 150, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    else
        imgPicture->setText(QStringLiteral("确定要退出 Velmora 吗？"));
    FClickUrl.clear();
    imgPicture->setCursor(Qt::ArrowCursor);
}

void TCloseForm::onListFetched(QNetworkReply* reply)
{
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError) return;   // the default picture stays
    QList<closepic::TCloseAd> ads;
    if (!closepic::ParseCloseAds(reply->readAll(), ads) || ads.isEmpty()) return;
    // bounded(n) gives an index from 0 to n-1, so each entry is equally likely.
    const closepic::TCloseAd ad = ads.at(int(QRandomGenerator::global()->bounded(ads.size())));
    if (ad.strImageUrl.trimmed().isEmpty() || !isWebUrl(ad.strImageUrl)) return;
    QNetworkReply* img = FNet->get(QNetworkRequest(QUrl(ad.strImageUrl.trimmed())));
    // A download that passes kMaxImageBytes is aborted; the reply then finishes with an error and
    // onImageFetched keeps the default picture.
    connect(img, &QNetworkReply::downloadProgress, img, [img](qint64 got, qint64) {
        if (got > closepic::kMaxImageBytes) img->abort();
    });
    const QString click = ad.strUrl;
    connect(img, &QNetworkReply::finished, this, [this, img, click] { onImageFetched(img, click); });
}

void TCloseForm::onImageFetched(QNetworkReply* reply, const QString& clickUrl)
{
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError) return;
    mShowImage(reply->readAll(), clickUrl);
}

bool TCloseForm::mShowImage(const QByteArray& data, const QString& clickUrl)
{
    const QString kind = closepic::ImageKind(data);
    bool shown = false;
    // A GIF plays as a movie reading from a buffer the form owns; a movie that cannot read it is
    // deleted.
    if (kind == QLatin1String("gif")) {
        auto* buf = new QBuffer(this);
        buf->setData(data);
        auto* movie = new QMovie(buf, "gif", this);
        movie->setSpeed(100);
        if (movie->isValid()) {
            imgPicture->setMovie(movie);
            movie->start();
            shown = true;
        } else {
            delete movie;
        }
    } else {
        QImage img;
        // JPEG and PNG by their decoders, everything else as a bitmap.
        const char* format = kind == QLatin1String("jpg") ? "jpg" : kind == QLatin1String("png") ? "png" : "bmp";
        if (img.loadFromData(data, format)) {
            imgPicture->setPixmap(QPixmap::fromImage(img).scaled(400, 150, Qt::KeepAspectRatio, Qt::SmoothTransformation));
            shown = true;
        }
    }
    // loadDefaultPicture also clears FClickUrl and the hand cursor, so a picture that failed to
    // show is never clickable.
    if (!shown) {
        loadDefaultPicture();
        return false;
    }
    const QString c = clickUrl.trimmed();
    // A blank address, the literal text null or a non-web address leaves the picture unclickable.
    FClickUrl = (c.isEmpty() || c == QLatin1String("null") || !isWebUrl(c)) ? QString() : c;
    imgPicture->setCursor(FClickUrl.isEmpty() ? Qt::ArrowCursor : Qt::PointingHandCursor);
    return true;
}

bool TCloseForm::eventFilter(QObject* o, QEvent* e)
{
    // Only a release over a clickable picture counts: it records the address, ends the dialog as
    // 取消 and swallows the event; every other event goes to the base dialog.
    if (o == imgPicture && e->type() == QEvent::MouseButtonRelease && !FClickUrl.isEmpty()) {
        FClickedUrl = FClickUrl;
        FChoice = crCancel;
        done(QDialog::Rejected);
        return true;
    }
    return TQxBaseDialogForm::eventFilter(o, e);
}
