// The about dialog "关于本系统": the program name and the installed version,
// read from the version file "CFG/evh.dat" the updater writes.
//
// API
//   TAboutForm(owner)                     reads the file of the data service
//                                         (or of the running program)
//   ReadVersion(path) -> TEvhVersion      the Cardinal at byte 84; ok false
//                                         (version 0) when the file is missing
//                                         or too short
//   VersionText(v)                        "v%d.%d.%d.%d" of bits 24-31 ... 0-7
#pragma once

#include "shell/dialogs/QxDialogs.h"

#include <QString>

#include <cstdint>

class QLabel;

struct TEvhVersion {
    bool ok = false;
    uint32_t version = 0;
    QString error;   // why the file was not usable
};

class TAboutForm : public TQxBaseDialogForm {
    Q_OBJECT
public:
    static constexpr int kVersionOffset = 84;

    explicit TAboutForm(QWidget* AOwner, const QString& AEvhPath = {});

    static QString EvhPath();   // "CFG/evh.dat" of the program folder
    static TEvhVersion ReadVersion(const QString& APath);
    static QString VersionText(uint32_t AVersion);

    const TEvhVersion& mVersion() const { return FVersion; }

    QLabel* lblName = nullptr;
    QLabel* lblVersion = nullptr;
    QLabel* lblNote = nullptr;   // why the version is unknown (hidden when known)

private:
    TEvhVersion FVersion;
};
