// Starting the launcher with the desktop session: an XDG autostart entry
// "Velmora.desktop" that runs "Velup" of the program folder with "/Delayer".
#pragma once

#include "shell/dialogs/QxDialogs.h"

class QCheckBox;

namespace autostart {

// The entry's path (in $XDG_CONFIG_HOME/autostart, default ~/.config/autostart).
QString EntryPath();
bool IsEnabled();
// Writes or deletes the entry; false with a message on failure.
bool SetEnabled(bool on, const QString& programDir, QString* error);
// The entry's text for a program folder.
QString EntryText(const QString& programDir);

}  // namespace autostart

class TAutoStartSettingFrm : public TQxBaseDialogForm {
    Q_OBJECT
public:
    TAutoStartSettingFrm(QWidget* AOwner, const QString& programDir);
    QCheckBox* chkAutoStart = nullptr;
    // Applies the box when its state changed; false when that failed.
    bool btnOKClick();

private:
    QString FProgramDir;
    bool FWasOn = false;
};
