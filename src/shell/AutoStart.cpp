/*
 * Manages an XDG autostart desktop entry and a one-box dialog for it. The entry's presence is the
 * only state: IsEnabled checks that the file exists, and SetEnabled writes it from EntryText or
 * removes it. The dialog reads that state once when built and, on OK, calls SetEnabled only when
 * the box differs from it, then records the new state.
 */
#include "shell/AutoStart.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSaveFile>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace autostart {

QString EntryPath()
{
    // GenericConfigLocation is the user's config folder, so the entry goes into its autostart
    // subfolder.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/autostart/Velmora.desktop");
}

bool IsEnabled() { return QFile::exists(EntryPath()); }

QString EntryText(const QString& programDir)
{
    QString exe = QDir(programDir).absoluteFilePath(QStringLiteral("Velup"));
    // Desktop-entry quoting: backslash, double quote, backtick and dollar.
    QString quoted;
    // A backslash goes before each reserved character, so a folder named a$b yields a\$b inside
    // the quoted Exec value.
    for (QChar c : exe) {
        if (c == u'\\' || c == u'"' || c == u'`' || c == u'$') quoted += QLatin1Char('\\');
        quoted += c;
    }
    // Percent signs are doubled after the escaping loop because a single one starts a field code
    // in Exec: a%b becomes a%%b.
    quoted.replace(QLatin1Char('%'), QStringLiteral("%%"));
    return QStringLiteral("[Desktop Entry]\nType=Application\nName=Velmora\nExec=\"%1\" /Delayer\nX-GNOME-Autostart-enabled=true\n")
        .arg(quoted);
}

bool SetEnabled(bool on, const QString& programDir, QString* error)
{
    const QString path = EntryPath();
    if (!on) {
        // Disabling when no entry exists counts as success.
        if (QFile::exists(path) && !QFile::remove(path)) {
            if (error) *error = QStringLiteral("无法删除 %1").arg(path);
            return false;
        }
        return true;
    }
    QDir().mkpath(QFileInfo(path).absolutePath());
    // QSaveFile writes to a temporary file and replaces the entry only on commit, so a failed
    // write leaves any old entry as it was.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(EntryText(programDir).toUtf8()) < 0 || !f.commit()) {
        if (error) *error = f.errorString();
        return false;
    }
    return true;
}

}  // namespace autostart

TAutoStartSettingFrm::TAutoStartSettingFrm(QWidget* AOwner, const QString& programDir)
    : TQxBaseDialogForm(AOwner, QStringLiteral("开机启动设置")), FProgramDir(programDir)
{
    setClientSize(300, 150);
    pnlCenter->setStyleSheet(QStringLiteral("#pnlCenter{background:#F2F2F2;}"));
    auto* v = new QVBoxLayout(pnlCenter);
    chkAutoStart = new QCheckBox(QStringLiteral("客户端开机启动"), pnlCenter);
    FWasOn = autostart::IsEnabled();
    chkAutoStart->setChecked(FWasOn);
    v->addWidget(chkAutoStart);
    auto* ok = new QPushButton(QStringLiteral("确定"), pnlCenter);
    v->addWidget(ok, 0, Qt::AlignHCenter);
    connect(ok, &QPushButton::clicked, this, [this] {
        if (btnOKClick()) accept();
    });
}

bool TAutoStartSettingFrm::btnOKClick()
{
    // An unchanged box touches no file.
    if (chkAutoStart->isChecked() == FWasOn) return true;
    QString error;
    if (!autostart::SetEnabled(chkAutoStart->isChecked(), FProgramDir, &error)) {
        qxdlg::ShowHint(this, error);
        return true;   // the dialog closes after the message, as before
    }
    FWasOn = chkAutoStart->isChecked();
    return true;
}
