// Small shared helpers of the terminal and the updater: paths beside the
// program, large-number texts, rise/fall colours, week-day names, URL
// encoding, client address and version, wire-time conversion, splitting, the
// exchange index of a market prefix and the protection of short texts stored
// in the configuration (the remembered password).
#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <functional>

// A window colour as the VCL writes it: 0x00BBGGRR.
using TColor = uint32_t;

class TVelupUtils {
public:
    // --- Paths beside the program, each with a trailing "/". ---------------
    static QString GetExePath();
    static QString GetCFGPath();
    static QString GetImgPath();
    static QString GetTagPath();

    // --- The launcher's own update -----------------------------------------
    // The launcher cannot replace itself while it runs: the updater leaves the
    // new copy as "upgrade/Velup" and the terminal installs it at its start.
    // The program folder holds a complete launcher at every moment: the copy
    // is written beside it and renamed over it in one step, with the staged
    // file's permissions (its executable bits). The staged file is removed
    // once installed and kept for the next start when installing failed.
    // False (with a log line) on a failure; true when installed or when
    // nothing is staged. ADir is the program folder.
    static bool InstallStagedLauncher(const QString& ADir);
    // Replaces ATarget by a copy of ASource as described above; ATarget is
    // left as it was on a failure.
    static bool ReplaceFileAtomically(const QString& ASource, const QString& ATarget);

    // --- Texts --------------------------------------------------------------
    // One-character week-day name ("日" for Sunday ... "六" for Saturday);
    // empty for an invalid date.
    static QString GetWeekInfo(const QDate& ADate);

    // Large numbers in 万/亿 units. The Integer form prints negative values in
    // full; the Int64 form applies the thresholds to the magnitude and keeps
    // the sign.
    static QString IntToUnitStr(int AValue);
    static QString Int64ToUnitStr(qint64 AValue);

    // A clock time written as hhmm (930) as "09:30"; empty for a negative value.
    static QString HhmmText(int AHhmm);
    // A change in percent with two decimals and its sign ("+1.25%", "-0.50%");
    // a change within the rise/fall tolerance of zero shows "0.00%".
    static QString SignedPercentText(double APercent);

    // Returns the part of AText before the first AChar and leaves the part
    // after it in AText; without AChar the whole text is returned and AText
    // becomes empty.
    static QString SplitStr(QString& AText, QChar AChar);

    // "-", ".", "_", digits and letters kept; blank as "+" or "%20"; every
    // other UTF-16 code unit as "%" and upper-case hex of at least two digits.
    static QString UrlEncode(const QString& AText, bool ASpaceAsPlus);

    // --- Rise/fall colours -------------------------------------------------
    // Compare AValue with ARef (tolerance 1e-6): above red, below green,
    // otherwise white (window) or grey (drawing).
    static constexpr double kUpDownTolerance = 0.000001;
    static constexpr TColor kWinColorUp = 0x5555FF;
    static constexpr TColor kWinColorDown = 0x64E338;
    static constexpr TColor kWinColorEqual = 0xFFFFFF;
    static constexpr uint32_t kGPColorUp = 0xFFFF5555;
    static constexpr uint32_t kGPColorDown = 0xFF38E364;
    static constexpr uint32_t kGPColorEqual = 0xFFC5C5C5;

    static TColor GetUpDownColor(double AValue, double ARef);
    // Drawing colour as 0xAARRGGBB (a QRgb).
    static uint32_t GetUpDownGPColor(double AValue, double ARef);
    // Sign of a single value, same colours and tolerance.
    static uint32_t GetUpDownGPColor(double AValue);
    // A window colour as an opaque 0xAARRGGBB (a QRgb).
    static constexpr uint32_t TColorToRgb(TColor AColor)
    {
        return 0xFF000000u | (AColor & 0xFFu) << 16 | (AColor & 0xFF00u) | (AColor >> 16 & 0xFFu);
    }

    // --- Client identity and wire times ------------------------------------
    // Dotted IPv4 text to the wire's Cardinal; 0 for anything else.
    static uint32_t GetClientAddress(const QString& ADotted);
    // major*1000 + minor*100 + release*10 + build of this program.
    static uint16_t GetClientVersion();
    // Wire seconds since 1970 UTC as a date-time in China time (UTC+8) ...
    static QDateTime UnixToDateTime(uint32_t ASecs);
    // ... and back (0 for times before 1970).
    static uint32_t DateTimeToUnix(const QDateTime& ADateTime);

    // --- Exchange index of a market prefix ---------------------------------
    // The data service installs a provider when it is created and removes it
    // (an empty function) when it is destroyed. Main thread only.
    using TExcIndexProvider = std::function<int(uint16_t APrefix)>;
    static void SetExcIndexProvider(TExcIndexProvider AProvider);
    // Position of the exchange with that prefix, -1 when unknown or when no
    // data service exists.
    static int GetExcIndex(uint16_t APrefix);
    static int GetExcIndex(const QString& APrefix);   // two letters, "SH"

    // --- Stored-text protection --------------------------------------------
    // StrEncode protects a text with the user's secret key and writes it as
    // upper-case hex; empty when no key is available (the text is then not
    // stored at all). StrDecode reverses it; empty for a value that cannot be
    // unprotected, including values of the older built-in-key form, which are
    // not read (the user enters the password again).
    static QString StrEncode(const QString& AText);
    static QString StrDecode(const QString& AValue);

    // The secret key lives in the user's keychain; when no secret service
    // answers it is kept in a file of mode 0600 in the key-store folder
    // (by default "Velmora" in the user's configuration folder).
    static void SetKeyStoreDir(const QString& ADir);   // empty = default
    static QString KeyStoreDir();
    static QString KeyFilePath();
    static void SetUseKeychain(bool AUse);   // false = always the key file
};

#ifdef QT_GUI_LIB
#include <QColor>
inline QColor TColorToQColor(TColor AColor) { return QColor::fromRgba(TVelupUtils::TColorToRgb(AColor)); }
#endif
