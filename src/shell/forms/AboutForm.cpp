/*
 * Shows the "about" dialog: the program's name and a version number read from a binary version
 * file. ReadVersion takes a little-endian 32-bit number at a fixed offset and records an error on
 * failure. VersionText splits it into four byte-sized parts for display. When reading fails, the
 * form shows a note with the error below the version line.
 */
#include "shell/forms/AboutForm.h"

#include "model/VelupUtils.h"
#include "net/DataService.h"
#include "shell/frames/QxBaseFrame.h"
#include "shell/frames/QxFonts.h"

#include <QGuiApplication>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtEndian>

QString TAboutForm::EvhPath()
{
    // The data service's configuration folder is preferred; without a data service, the utility's
    // CFG path is used.
    if (TDataService* ds = TQxBaseFrame::DataService()) return ds->mPath(QStringLiteral("CFG/evh.dat"));
    return TVelupUtils::GetCFGPath() + QStringLiteral("evh.dat");
}

TEvhVersion TAboutForm::ReadVersion(const QString& APath)
{
    TEvhVersion v;
    QFile f(APath);
    if (!f.open(QIODevice::ReadOnly)) {
        v.error = QStringLiteral("版本文件无法读取");
        qWarning("Version file %s cannot be read: %s", qPrintable(APath), qPrintable(f.errorString()));
        return v;
    }
    // The version is the Cardinal after 84 bytes of header and filler.
    const QByteArray head = f.read(kVersionOffset + 4);
    // A file shorter than the offset plus 4 bytes is rejected, ok stays false, and a warning gives
    // the actual length.
    if (head.size() < kVersionOffset + 4) {
        v.error = QStringLiteral("版本文件已损坏");
        qWarning("Version file %s is too short (%lld bytes)", qPrintable(APath), static_cast<long long>(head.size()));
        return v;
    }
    // The four bytes are read as little-endian, whatever the byte order of the machine.
    v.version = qFromLittleEndian<quint32>(head.constData() + kVersionOffset);
    v.ok = true;
    return v;
}

QString TAboutForm::VersionText(uint32_t AVersion)
{
    return QStringLiteral("v%1.%2.%3.%4")
        .arg(AVersion >> 24 & 0xFF)
        .arg(AVersion >> 16 & 0xFF)
        .arg(AVersion >> 8 & 0xFF)
        .arg(AVersion & 0xFF);
}

TAboutForm::TAboutForm(QWidget* AOwner, const QString& AEvhPath)
    : TQxBaseDialogForm(AOwner, QStringLiteral("关于本系统"))
{
    // Sets the label and the window title at once, not only when the form is shown.
    SetCaption(QStringLiteral("关于本系统"));
    setClientSize(355, 200);
    pnlCenter->setStyleSheet(QStringLiteral("#pnlCenter{background:#F2F2F2;}"));
    // An empty path falls back to EvhPath; a non-empty one lets a caller point at another file.
    FVersion = ReadVersion(AEvhPath.isEmpty() ? EvhPath() : AEvhPath);

    auto* v = new QVBoxLayout(pnlCenter);
    v->setContentsMargins(20, 16, 20, 16);
    v->setSpacing(8);
    const QString app = QGuiApplication::applicationDisplayName();
    // Uses a fixed name when the application has no display name.
    lblName = new QLabel(app.isEmpty() ? QStringLiteral("Quillon") : app, pnlCenter);
    lblName->setAlignment(Qt::AlignCenter);
    lblName->setFont(qxfont::pixelFont(QStringLiteral("微软雅黑"), 18));
    v->addWidget(lblName);
    lblVersion = new QLabel(QStringLiteral("版本 %1").arg(VersionText(FVersion.version)), pnlCenter);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    lblVersion->setAlignment(Qt::AlignCenter);
    lblVersion->setFont(qxfont::pixelFont(QStringLiteral("宋体"), 14));
    v->addWidget(lblVersion);
    // The note is empty and hidden when the read succeeds; otherwise it joins the error text with
    // the "version unknown" suffix.
    lblNote = new QLabel(FVersion.ok ? QString() : FVersion.error + QStringLiteral("，版本号未知"), pnlCenter);
    lblNote->setAlignment(Qt::AlignCenter);
    lblNote->setStyleSheet(QStringLiteral("color:#DA8A00;"));
    lblNote->setVisible(!FVersion.ok);
    v->addWidget(lblNote);
    v->addStretch(1);
    auto* ok = new QPushButton(QStringLiteral("确定"), pnlCenter);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    v->addWidget(ok, 0, Qt::AlignHCenter);
}
