/*
 * Gathers static helpers of TVelupUtils: install paths derived from the executable's folder, an
 * atomic file copy used to install a staged launcher, display texts for weekdays, clock times,
 * percentages and large numbers, rise/fall colours, thin forwards to the wire codec, and an
 * exchange-index lookup through a process-wide provider. Most of the code protects stored texts.
 * StrEncode and StrDecode both call masterKey, which caches a 32-byte key for the process after
 * obtainMasterKey fetched it from the keychain or, failing that, from an owner-only key file,
 * creating or migrating the key when needed. SetKeyStoreDir and SetUseKeychain drop the cached
 * key, so they take effect on the next encode or decode.
 */
#include "model/VelupUtils.h"

#include "protocol/Auth.h"
#include "protocol/WireCodec.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTimer>

#include <qt6keychain/keychain.h>

#include <algorithm>

// ---------------------------------------------------------------------------
// Paths

QString TVelupUtils::GetExePath()
{
    QString dir;
    // applicationDirPath needs the application object; without it the folder is taken from the
    // Linux /proc link to the running executable.
    if (QCoreApplication::instance())
        dir = QCoreApplication::applicationDirPath();
    else
        dir = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();   // before the application object
    // The trailing slash lets the folder getters below append their subfolder names directly.
    if (!dir.endsWith(u'/'))
        dir += u'/';
    return dir;
}

QString TVelupUtils::GetCFGPath() { return GetExePath() + QStringLiteral("CFG/"); }
QString TVelupUtils::GetImgPath() { return GetExePath() + QStringLiteral("Img/"); }
QString TVelupUtils::GetTagPath() { return GetExePath() + QStringLiteral("Tag/"); }

// ---------------------------------------------------------------------------
// The launcher's own update

bool TVelupUtils::InstallStagedLauncher(const QString& ADir)
{
    const QDir dir(ADir);
    const QString staged = dir.filePath(QStringLiteral("upgrade/Velup"));
    // Having no staged copy means there is nothing to install, which counts as success.
    if (!QFileInfo(staged).isFile())
        return true;
    if (!ReplaceFileAtomically(staged, dir.filePath(QStringLiteral("Velup")))) {
        qWarning("Could not install the staged launcher %s", qPrintable(staged));
        return false;
    }
    // A copy that cannot be removed only warns: the launcher is already installed, and a later
    // call copies it again.
    if (!QFile::remove(staged))
        qWarning("Could not remove the installed launcher copy %s", qPrintable(staged));
    return true;
}

bool TVelupUtils::ReplaceFileAtomically(const QString& ASource, const QString& ATarget)
{
    QFile in(ASource);
    if (!in.open(QIODevice::ReadOnly)) {
        qWarning("Cannot read %s: %s", qPrintable(ASource), qPrintable(in.errorString()));
        return false;
    }
    // QSaveFile writes a file beside the target and renames it over the
    // target (rename(2) replaces the name in one step) on commit.
    QSaveFile out(ATarget);
    // Without the direct-write fallback, open fails when no temporary file can be made beside the
    // target, instead of writing into the target itself.
    out.setDirectWriteFallback(false);
    if (!out.open(QIODevice::WriteOnly)) {
        qWarning("Cannot write beside %s: %s", qPrintable(ATarget), qPrintable(out.errorString()));
        return false;
    }
    QByteArray chunk(64 * 1024, Qt::Uninitialized);
    for (;;) {
        const qint64 n = in.read(chunk.data(), chunk.size());
        // A negative count is a read error, and a short write is a write error; a count of 0 marks
        // the end of the source and ends the loop below.
        if (n < 0 || (n > 0 && out.write(chunk.constData(), n) != n)) {
            qWarning("Cannot copy %s to %s: %s", qPrintable(ASource), qPrintable(ATarget),
                     qPrintable(n < 0 ? in.errorString() : out.errorString()));
            out.cancelWriting();   // the copy is discarded, the target stays
            return false;
        }
        if (n == 0)
            break;
    }
    // The source's permissions are copied so that an executable launcher stays executable after
    // the rename.
    if (!out.setPermissions(in.permissions())) {
        qWarning("Cannot set the permissions of the copy of %s", qPrintable(ASource));
        out.cancelWriting();
        return false;
    }
    if (!out.commit()) {
        qWarning("Cannot replace %s: %s", qPrintable(ATarget), qPrintable(out.errorString()));
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Texts

QString TVelupUtils::GetWeekInfo(const QDate& ADate)
{
    // QDate counts Monday as 1 and Sunday as 7.
    static const char16_t kNames[] = u"一二三四五六日";
    if (!ADate.isValid())
        return {};
    // dayOfWeek runs 1..7, so Monday picks index 0 and Sunday index 6; an invalid date returns
    // before indexing.
    return QString(QChar(kNames[ADate.dayOfWeek() - 1]));
}

// Example: 9999 gives "9999", 12345 gives "1.23万" and 123456789 gives "1.23亿".
static QString unitText(uint64_t magnitude)
{
    if (magnitude >= 100000000u)
        return QString::asprintf("%.2f", double(magnitude) / 1e8) + QStringLiteral("亿");
    if (magnitude < 10000u)
        return QString::number(magnitude);
    return QString::asprintf("%.2f", double(magnitude) / 1e4) + QStringLiteral("万");
}

QString TVelupUtils::HhmmText(int AHhmm)
{
    // Each field has at least two digits, zero-padded, so 930 gives "09:30"; -1, as clockOfSlot
    // returns, gives an empty text.
    return AHhmm < 0 ? QString() : QString::asprintf("%2.2d:%2.2d", AHhmm / 100, AHhmm % 100);
}

QString TVelupUtils::SignedPercentText(double APercent)
{
    // Values inside the tolerance band print as "0.00%" with no sign; negative values print the
    // magnitude after an explicit minus.
    if (APercent > kUpDownTolerance) return QString::asprintf("+%.2f%%", APercent);
    if (APercent < -kUpDownTolerance) return QString::asprintf("-%.2f%%", -APercent);
    return QStringLiteral("0.00%");
}

QString TVelupUtils::IntToUnitStr(int AValue)
{
    if (AValue < 0)
        return QString::number(AValue);   // below the 10000 threshold: "%d"
    return unitText(uint64_t(AValue));
}

QString TVelupUtils::Int64ToUnitStr(qint64 AValue)
{
    // The magnitude in unsigned arithmetic, so that the smallest value has one.
    const uint64_t magnitude = AValue < 0 ? uint64_t(0) - uint64_t(AValue) : uint64_t(AValue);
    const QString text = unitText(magnitude);
    return AValue < 0 ? QStringLiteral("-") + text : text;
}

QString TVelupUtils::SplitStr(QString& AText, QChar AChar)
{
    // Example: with "a,b,c" and ',' it returns "a" and leaves "b,c"; without the separator it
    // returns the whole text and leaves AText empty.
    const qsizetype at = AText.indexOf(AChar);
    if (at < 0) {
        QString all = std::move(AText);
        // Clearing puts the moved-from string into a defined empty state.
        AText.clear();
        return all;
    }
    QString head = AText.left(at);
    AText.remove(0, at + 1);
    return head;
}

QString TVelupUtils::UrlEncode(const QString& AText, bool ASpaceAsPlus)
{
    return wire::urlEncode(AText, ASpaceAsPlus);
}

// ---------------------------------------------------------------------------
// Rise/fall colours

TColor TVelupUtils::GetUpDownColor(double AValue, double ARef)
{
    const double d = AValue - ARef;
    // Differences within kUpDownTolerance of zero count as unchanged and get the equal colour.
    if (d > kUpDownTolerance)
        return kWinColorUp;
    if (d < -kUpDownTolerance)
        return kWinColorDown;
    return kWinColorEqual;
}

uint32_t TVelupUtils::GetUpDownGPColor(double AValue, double ARef)
{
    const double d = AValue - ARef;
    if (d > kUpDownTolerance)
        return kGPColorUp;
    if (d < -kUpDownTolerance)
        return kGPColorDown;
    return kGPColorEqual;
}

uint32_t TVelupUtils::GetUpDownGPColor(double AValue)
{
    // With a reference of zero, the colour follows the sign of the value itself.
    return GetUpDownGPColor(AValue, 0.0);
}

// ---------------------------------------------------------------------------
// Client identity and wire times

uint32_t TVelupUtils::GetClientAddress(const QString& ADotted) { return wire::clientAddress(ADotted); }
uint16_t TVelupUtils::GetClientVersion() { return wire::ownClientVersion(); }
QDateTime TVelupUtils::UnixToDateTime(uint32_t ASecs) { return wire::wireTimeToChina(ASecs); }
uint32_t TVelupUtils::DateTimeToUnix(const QDateTime& ADateTime) { return wire::chinaToWireTime(ADateTime); }

// ---------------------------------------------------------------------------
// Exchange index

static TVelupUtils::TExcIndexProvider& excIndexProvider()
{
    // The function-local static is built on first use and shared by the setter and both lookups.
    static TVelupUtils::TExcIndexProvider provider;
    return provider;
}

void TVelupUtils::SetExcIndexProvider(TExcIndexProvider AProvider)
{
    excIndexProvider() = std::move(AProvider);
}

int TVelupUtils::GetExcIndex(uint16_t APrefix)
{
    const auto& provider = excIndexProvider();
    if (!provider)
        return -1;
    const int index = provider(APrefix);
    // Any negative answer from the provider is reported as -1, as is the case of no provider at
    // all.
    return index < 0 ? -1 : index;
}

int TVelupUtils::GetExcIndex(const QString& APrefix)
{
    // Only exactly two ASCII characters are accepted, so toLatin1 converts them without loss.
    if (APrefix.size() != 2 || APrefix.at(0).unicode() > 0x7F || APrefix.at(1).unicode() > 0x7F)
        return -1;
    return GetExcIndex(wire::prefixWord(APrefix.toLatin1()));
}

// ---------------------------------------------------------------------------
// Stored-text protection
//
// New form: "1" followed by the upper-case hex of nonce (16) || ciphertext ||
// tag (32). The leading version digit makes its length odd; the older form
// writes two digits per character and is always of even length.
// The cipher is a stream of HMAC-SHA256 blocks keyed by a key derived from
// the user's secret key; the tag is an HMAC-SHA256 over version, nonce and
// ciphertext with a second derived key (encrypt-then-MAC).

namespace {

constexpr char kFormVersion = '1';
// Example: a 5-byte UTF-8 text becomes 1 + 2*(16+5+32) = 107 characters.
constexpr int kNonceSize = 16;
constexpr int kTagSize = 32;
constexpr int kMasterKeySize = 32;
const QString kKeychainService = QStringLiteral("Velmora");
const QString kKeychainKey = QStringLiteral("StoredTextKey");
const QString kKeyFileName = QStringLiteral("textkey.bin");

struct KeyStoreState {
    QString dir;             // empty: the user's configuration folder
    bool useKeychain = true;
    QByteArray masterKey;    // cached for the process once obtained
    // fetching is set while the key is being obtained, so masterKey can refuse a nested request.
    bool fetching = false;
    bool warnedNoKeychain = false;
};

KeyStoreState& keyState()
{
    static KeyStoreState state;
    return state;
}

QByteArray hmac(const QByteArray& key, const QByteArray& data)
{
    return QMessageAuthenticationCode::hash(data, key, QCryptographicHash::Sha256);
}

QByteArray randomBytes(int n)
{
    QByteArray out(n, Qt::Uninitialized);
    auto* gen = QRandomGenerator::system();
    // Each 32-bit word fills four bytes, low byte first; when n is not a multiple of 4, the last
    // word is only partly used.
    for (int i = 0; i < n; i += 4) {
        const quint32 word = gen->generate();
        for (int j = 0; j < 4 && i + j < n; ++j)
            out[i + j] = char(word >> (8 * j));
    }
    return out;
}

bool sameBytes(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size())
        return false;
    // The loop does not stop at the first differing byte, so its running time depends only on the
    // length.
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= uchar(a[i]) ^ uchar(b[i]);
    return diff == 0;
}

// Strict hex: every character a hex digit, even count. Empty on failure.
bool parseHex(QStringView text, QByteArray& out)
{
    if (text.size() % 2 != 0)
        return false;
    // Example: "0aFF" becomes the two bytes 0x0a and 0xff; any non-hex character makes the call
    // return false.
    out.resize(text.size() / 2);
    for (qsizetype i = 0; i < text.size(); i += 2) {
        int v = 0;
        for (qsizetype j = i; j < i + 2; ++j) {
            const char16_t c = text[j].unicode();
            int digit;
            if (c >= u'0' && c <= u'9') digit = c - u'0';
            else if (c >= u'A' && c <= u'F') digit = c - u'A' + 10;
            else if (c >= u'a' && c <= u'f') digit = c - u'a' + 10;
            else return false;
            v = v * 16 + digit;
        }
        out[i / 2] = char(v);
    }
    return true;
}

// --- The user's secret key ---------------------------------------------------

enum class KeychainResult { Found, NotFound, Unavailable };

// Runs one keychain job to completion. False when the job failed or the
// secret service did not answer in time; error tells which.
bool runKeychainJob(QKeychain::Job* job, QKeychain::Error& error)
{
    bool done = false;
    // The preset error makes a timeout report neither NoError nor EntryNotFound, so
    // readKeychainKey treats it as Unavailable.
    error = QKeychain::OtherError;
    QEventLoop loop;
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
    // Because the loop is the connection's context object, the connection ends when the loop is
    // destroyed on return, so a job that finishes after the timeout does not touch these locals.
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&](QKeychain::Job* j) {
        done = true;
        error = j->error();
        loop.quit();
    });
    job->start();
    timeout.start(5000);
    // User input is held back during the wait, but other events still run, which is why masterKey
    // guards against being entered again.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    return done && error == QKeychain::NoError;
}

KeychainResult readKeychainKey(QByteArray& key)
{
    auto* job = new QKeychain::ReadPasswordJob(kKeychainService);   // frees itself when finished
    job->setAutoDelete(true);
    job->setKey(kKeychainKey);
    QKeychain::Error error;
    if (runKeychainJob(job, error)) {
        key = job->binaryData();
        return KeychainResult::Found;
    }
    // Only a missing entry lets the caller create or migrate a key; any other failure falls back
    // to the key file.
    return error == QKeychain::EntryNotFound ? KeychainResult::NotFound : KeychainResult::Unavailable;
}

bool writeKeychainKey(const QByteArray& key)
{
    auto* job = new QKeychain::WritePasswordJob(kKeychainService);
    job->setAutoDelete(true);
    job->setKey(kKeychainKey);
    job->setBinaryData(key);
    QKeychain::Error error;
    return runKeychainJob(job, error);
}

enum class FileKey { Read, Missing, Failed };

FileKey readKeyFile(QByteArray& key)
{
    const QString path = TVelupUtils::KeyFilePath();
    QFile file(path);
    if (!file.exists())
        return FileKey::Missing;
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning("Stored-text key file %s cannot be read: %s", qPrintable(path), qPrintable(file.errorString()));
        return FileKey::Failed;
    }
    // Reading one byte more than the key size lets an overlong file show up as damaged as well.
    key = file.read(kMasterKeySize + 1);
    file.close();
    if (key.size() != kMasterKeySize) {
        qWarning("Stored-text key file %s is damaged; a new key replaces it "
                 "(remembered passwords must be entered again)", qPrintable(path));
        key.clear();
        // A damaged file is reported as Missing, so the caller makes a new key and writes it over
        // the file.
        return FileKey::Missing;
    }
    const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                      | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    // Group or other access on an existing file is removed here, keeping the key owner-only.
    if (file.permissions() & others) {
        qWarning("Stored-text key file %s was readable by others; restricting it to its owner", qPrintable(path));
        file.setPermissions(ownerOnly);
    }
    return FileKey::Read;
}

bool writeKeyFile(const QByteArray& key)
{
    const QString path = TVelupUtils::KeyFilePath();
    const QString dir = QFileInfo(path).absolutePath();
    if (!QDir(dir).exists()) {
        if (!QDir().mkpath(dir)) {
            qWarning("Stored-text key folder %s cannot be created", qPrintable(dir));
            return false;
        }
        // Only a folder created here is restricted to its owner; an existing folder keeps its
        // mode.
        QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        qWarning("Stored-text key file %s cannot be written: %s", qPrintable(path), qPrintable(file.errorString()));
        return false;
    }
    // Restrict the temporary file before the key goes in; the rename keeps the mode.
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        qWarning("Stored-text key file %s cannot be restricted to its owner", qPrintable(path));
        file.cancelWriting();
        return false;
    }
    file.write(key);
    if (!file.commit()) {
        qWarning("Stored-text key file %s cannot be written: %s", qPrintable(path), qPrintable(file.errorString()));
        return false;
    }
    return true;
}

// The key from the fallback file, made on first use.
QByteArray fileMasterKey()
{
    QByteArray key;
    switch (readKeyFile(key)) {
    case FileKey::Read:
        return key;
    case FileKey::Failed:
        return {};   // never overwrite a key that exists but cannot be read
    case FileKey::Missing:
        break;
    }
    key = randomBytes(kMasterKeySize);
    return writeKeyFile(key) ? key : QByteArray();
}

QByteArray obtainMasterKey()
{
    KeyStoreState& st = keyState();
    // The keychain's jobs need an event loop, hence the application object.
    if (st.useKeychain && QCoreApplication::instance()) {
        QByteArray key;
        switch (readKeychainKey(key)) {
        case KeychainResult::Found:
            // A keychain entry of the wrong size falls through and is replaced, as if no entry
            // existed.
            if (key.size() == kMasterKeySize)
                return key;
            qWarning("Stored-text key in the keychain is damaged; a new key replaces it");
            [[fallthrough]];
        case KeychainResult::NotFound: {
            // A key kept in the file while no secret service ran moves into
            // the keychain, so that texts protected with it stay readable.
            QByteArray fileKey;
            const bool fromFile = readKeyFile(fileKey) == FileKey::Read;
            key = fromFile ? fileKey : randomBytes(kMasterKeySize);
            // The file is removed only after the keychain has stored its key, so a failed write
            // leaves the file-based key in use.
            if (writeKeychainKey(key)) {
                if (fromFile)
                    QFile::remove(TVelupUtils::KeyFilePath());
                return key;
            }
            break;
        }
        case KeychainResult::Unavailable:
            break;
        }
        // The warning is given once per process, while the file is consulted on every uncached
        // request.
        if (!st.warnedNoKeychain) {
            st.warnedNoKeychain = true;
            qWarning("No secret service answers: the key for stored texts is kept in %s (owner-only)",
                     qPrintable(TVelupUtils::KeyFilePath()));
        }
    }
    return fileMasterKey();
}

QByteArray masterKey()
{
    KeyStoreState& st = keyState();
    // An empty cache means no key yet or a failed attempt; a failure is tried again on the next
    // call.
    if (!st.masterKey.isEmpty())
        return st.masterKey;
    if (st.fetching) {
        // A second request while the keychain is being asked (from the
        // nested event loop) would race for the key: refuse it.
        qWarning("Stored-text key requested while it is being fetched");
        return {};
    }
    st.fetching = true;
    // obtainMasterKey may run a nested event loop for the keychain, during which fetching stays
    // set.
    st.masterKey = obtainMasterKey();
    st.fetching = false;
    return st.masterKey;
}

// Two keys with different labels are derived from the master, so the keystream and the tag never
// use the same key.
QByteArray cipherKey(const QByteArray& master) { return hmac(master, QByteArrayLiteral("Velmora stored text: cipher")); }
QByteArray macKey(const QByteArray& master) { return hmac(master, QByteArrayLiteral("Velmora stored text: mac")); }

// XOR data with the HMAC keystream of (key, nonce).
QByteArray applyKeystream(const QByteArray& key, const QByteArray& nonce, const QByteArray& data)
{
    QByteArray out = data;
    QMessageAuthenticationCode mac(QCryptographicHash::Sha256, key);
    quint32 counter = 0;
    // Each 32-byte block is HMAC(key, nonce || big-endian counter); a 40-byte text uses counters 0
    // and 1, taking 8 bytes of the second block. Applying the same key and nonce again restores
    // the data, so StrDecode reuses this function.
    for (qsizetype pos = 0; pos < out.size(); ++counter) {
        mac.reset();
        mac.addData(nonce);
        const char be[4] = {char(counter >> 24), char(counter >> 16), char(counter >> 8), char(counter)};
        mac.addData(be, 4);
        const QByteArray block = mac.result();
        for (qsizetype i = 0; i < block.size() && pos < out.size(); ++i, ++pos)
            out[pos] = char(out[pos] ^ block[i]);
    }
    return out;
}

QByteArray tagOf(const QByteArray& key, const QByteArray& nonce, const QByteArray& cipher)
{
    QByteArray data;
    data.reserve(1 + nonce.size() + cipher.size());
    // The tag also covers the version character, so a value cannot be relabelled as another form
    // without failing the check.
    data.append(kFormVersion).append(nonce).append(cipher);
    return hmac(key, data);
}

}  // namespace

QString TVelupUtils::StrEncode(const QString& AText)
{
    // An empty text stays empty without touching the key, matching StrDecode, which returns empty
    // for empty input.
    if (AText.isEmpty())
        return {};
    const QByteArray master = masterKey();
    if (master.isEmpty()) {
        qWarning("No key for stored texts is available; the text is not stored");
        return {};
    }
    // A new nonce for each call gives the same text a different stored value each time.
    const QByteArray nonce = randomBytes(kNonceSize);
    const QByteArray cipher = applyKeystream(cipherKey(master), nonce, AText.toUtf8());
    const QByteArray tag = tagOf(macKey(master), nonce, cipher);
    return QChar(QLatin1Char(kFormVersion)) + QString::fromLatin1((nonce + cipher + tag).toHex().toUpper());
}

QString TVelupUtils::StrDecode(const QString& AValue)
{
    if (AValue.isEmpty())
        return {};
    // The new form always has odd length, so any even-length value is of the older form.
    if (AValue.size() % 2 == 0) {
        // Values of the older built-in-key form are not read: the user
        // enters the password again and it is stored protected.
        qWarning("A stored text of an unsupported form was ignored; it must be entered again");
        return {};
    }
    if (AValue.at(0) != QLatin1Char(kFormVersion))
        return {};
    QByteArray raw;
    // 48 raw bytes, the nonce and tag alone, are the least possible and stand for an empty
    // ciphertext.
    if (!parseHex(QStringView(AValue).mid(1), raw) || raw.size() < kNonceSize + kTagSize)
        return {};
    const QByteArray master = masterKey();
    if (master.isEmpty())
        return {};
    const QByteArray nonce = raw.left(kNonceSize);
    const QByteArray cipher = raw.mid(kNonceSize, raw.size() - kNonceSize - kTagSize);
    const QByteArray tag = raw.right(kTagSize);
    // The tag is checked over the ciphertext before anything is decrypted, and a mismatch returns
    // empty.
    if (!sameBytes(tag, tagOf(macKey(master), nonce, cipher)))
        return {};   // another user's key, or the value was altered
    return QString::fromUtf8(applyKeystream(cipherKey(master), nonce, cipher));
}

void TVelupUtils::SetKeyStoreDir(const QString& ADir)
{
    KeyStoreState& st = keyState();
    st.dir = ADir;
    // Clearing the cached key makes the next request read or create a key in the new folder.
    st.masterKey.clear();
}

QString TVelupUtils::KeyStoreDir()
{
    const KeyStoreState& st = keyState();
    if (!st.dir.isEmpty())
        return st.dir;
    // One key per user, shared by the programs of the installation.
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    // An empty standard location falls back to .config in the home folder.
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/Velmora");
}

QString TVelupUtils::KeyFilePath()
{
    return QDir(KeyStoreDir()).filePath(kKeyFileName);
}

void TVelupUtils::SetUseKeychain(bool AUse)
{
    KeyStoreState& st = keyState();
    st.useKeychain = AUse;
    // Clearing the cached key makes the new choice apply on the next request.
    st.masterKey.clear();
}

