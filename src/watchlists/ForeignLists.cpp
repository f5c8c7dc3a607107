/*
 * Finds trading programs installed in Wine prefixes under a home folder and reads their watch
 * lists. The uninstall keys of each prefix's system.reg give the install folders. Those Windows
 * paths are mapped into the prefix, and names are matched without regard to case. Which reader
 * applies depends on the program's position in programNames(): blocks of fixed-size records, a
 * one-code-per-line file, or an INI file per user. collectForeignLists turns each result into a
 * TExtZXSet after filtering its codes through known, removing duplicates and applying the per-list
 * cap.
 */
#include "watchlists/ForeignLists.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QStringDecoder>

namespace foreignzx {

namespace {

// The user name given to lists that are not kept per user (the first two programs).
const QString kCommonUser = QStringLiteral("通用");

// A full code as the programs write it: letters and digits, short.
bool plainCode(const QString& c)
{
    // Only ASCII letters and digits, 1 to 16 of them: "SH600000" passes, and a code with any
    // non-ASCII letter, space or dot is rejected.
    if (c.isEmpty() || c.size() > 16) return false;
    for (QChar ch : c)
        if (!(ch.isDigit() || (ch.unicode() < 128 && ch.isLetter()))) return false;
    return true;
}

// Text of a file written by a Windows program: UTF-8 when it is valid,
// otherwise the Chinese ANSI code page.
QString decodeText(const QByteArray& bytes)
{
    // Stateless, so hasError reflects this one decode; any invalid UTF-8 sequence sends the whole
    // text to GB18030.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString s = utf8.decode(bytes);
    // A leading byte-order mark is dropped only on the UTF-8 path.
    if (!utf8.hasError()) return s.startsWith(QChar(0xFEFF)) ? s.mid(1) : s;
    QStringDecoder gb("GB18030");
    return gb.decode(bytes);
}

QByteArray readCapped(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    // An oversized file gives nothing at all, not its first part.
    if (f.size() > kMaxFileBytes) {
        qWarning().noquote() << "Watch-list import: skipped" << path << "(" << f.size() << "bytes, too large)";
        return {};
    }
    // Reading at most the cap also covers a file that grew after the size check.
    return f.read(kMaxFileBytes);
}

// An entry of dir named name without regard to case (Windows folders keep
// whatever case their program chose).
QString childCI(const QString& dir, const QString& name)
{
    const QDir d(dir);
    // The exact name is tried first, so the listing is scanned only when the case differs; without
    // a match the result is empty.
    if (d.exists(name)) return d.filePath(name);
    for (const QString& e : d.entryList(QDir::AllEntries | QDir::NoDotAndDotDot))
        if (e.compare(name, Qt::CaseInsensitive) == 0) return d.filePath(e);
    return {};
}

QString pathCI(const QString& root, const QStringList& parts)
{
    QString p = root;
    for (const QString& part : parts) {
        // Each part is looked up inside the one found before it; any part that is missing ends the
        // walk with an empty path.
        p = childCI(p, part);
        if (p.isEmpty()) return {};
    }
    return p;
}

// A Wine registry string: "\\" "\"" "\n" "\t" "\r" "\0" and "\xHHHH".
QString unescapeReg(QStringView s)
{
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        // A backslash at the very end is kept as it is.
        if (c != u'\\' || i + 1 >= s.size()) {
            out.append(c);
            continue;
        }
        const QChar n = s[++i];
        // Up to four hex digits follow \x, so "\x41" gives U+0041; \x with no digits appends a
        // zero character.
        if (n == u'x') {
            uint v = 0;
            int digits = 0;
            while (digits < 4 && i + 1 < s.size() && isxdigit(s[i + 1].toLatin1())) {
                v = v * 16 + uint(QString(s[++i]).toUInt(nullptr, 16));
                ++digits;
            }
            out.append(QChar(char16_t(v)));
        } else if (n == u'n') {
            out.append(u'\n');
        } else if (n == u't') {
            out.append(u'\t');
        } else if (n == u'r') {
            out.append(u'\r');
        } else if (n == u'0') {
            out.append(QChar(0));
        } else {
            out.append(n);
        }
    }
    return out;
}

// "C:\Program Files\x\" below the prefix's drive folders.
QString localPath(const QString& windowsPath, const QString& driveC)
{
    QString p = windowsPath.trimmed();
    // Only drive-letter paths are mapped; for example, "C:\Program Files\Foo\" with driveC
    // ".../.wine/drive_c" becomes ".../.wine/drive_c/Program Files/Foo".
    if (p.size() < 3 || p[1] != u':' || !p[0].isLetter()) return {};
    const QChar drive = p[0].toLower();
    QString root = driveC;
    // Other drives are looked up through the prefix's dosdevices folder, next to drive_c, e.g.
    // ".../.wine/dosdevices/d:".
    if (drive != u'c') root = QFileInfo(driveC).absolutePath() + QStringLiteral("/dosdevices/") + drive + u':';
    QString rest = p.mid(2);
    rest.replace(u'\\', u'/');
    const QStringList parts = rest.split(u'/', Qt::SkipEmptyParts);
    // A path with any ".." part gives an empty result instead of a folder outside the drive.
    if (parts.contains(QStringLiteral(".."))) return {};
    QString local = root;
    for (const QString& part : parts) {
        const QString found = childCI(local, part);
        // A part that does not exist is kept as written, so the result may not exist;
        // findInstallations checks isDir.
        local = found.isEmpty() ? local + u'/' + part : found;
    }
    return local;
}

// The folder of the program an uninstall command runs.
QString folderOfCommand(const QString& command)
{
    QString c = command.trimmed();
    if (c.startsWith(u'"')) {
        const qsizetype end = c.indexOf(u'"', 1);
        // A quoted command gives the text between its first pair of quotes, and an unclosed quote
        // gives the rest of the text.
        c = end > 0 ? c.mid(1, end - 1) : c.mid(1);
    } else {
        const qsizetype exe = c.indexOf(QStringLiteral(".exe"), 0, Qt::CaseInsensitive);
        // Without quotes, everything after the first ".exe" is taken for arguments and cut off.
        if (exe > 0) c = c.left(exe + 4);
    }
    const qsizetype slash = c.lastIndexOf(u'\\');
    return slash > 0 ? c.left(slash + 1) : QString();
}

void addUnique(QStringList& list, QSet<QString>& seen, const QString& code,
               const std::function<bool(const QString&)>& known)
{
    // Once the list holds kMaxCodesPerList codes, further codes are dropped, and so are repeats.
    if (list.size() >= kMaxCodesPerList || seen.contains(code)) return;
    if (known && !known(code)) return;
    seen.insert(code);
    list.append(code);
}

}  // namespace

QStringList programNames()
{
    // The order matters: collectForeignLists picks the reader by index, with 0 for block files, 1
    // for ZXG.blk and 2 for the INI files.
    return {QStringLiteral("大智慧"), QStringLiteral("通达信"), QStringLiteral("东方财富")};
}

QStringList readBlockCodes(const QByteArray& bytes)
{
    QStringList codes;
    constexpr int kHeader = 5, kRecord = 16;
    // Only whole records are read: a 60-byte file holds (60 - 5) / 16 = 3 full records, and the 7
    // bytes left over are ignored.
    for (qsizetype at = kHeader; at + kRecord <= bytes.size() && at < kMaxFileBytes; at += kRecord) {
        const QByteArray rec = bytes.mid(at, kRecord);
        const qsizetype nul = rec.indexOf('\0');
        // The code is the record up to its first zero byte, or all 16 bytes when there is none.
        const QString code = QString::fromLatin1(nul >= 0 ? rec.left(nul) : rec).trimmed().toUpper();
        if (plainCode(code)) codes.append(code);
    }
    return codes;
}

QStringList readBlockNewCodes(const QByteArray& bytes)
{
    static const QHash<int, QString> kMarkets = {
        {27, QStringLiteral("HK")}, {48, QStringLiteral("HK")}, {71, QStringLiteral("HK")},
        {47, QStringLiteral("SF")}, {30, QStringLiteral("SC")}, {28, QStringLiteral("ZC")},
        {29, QStringLiteral("DC")}, {46, QStringLiteral("SG")}};
    QStringList codes;
    for (const QString& raw : decodeText(bytes).split(u'\n')) {
        const QString line = raw.trimmed();
        if (line.isEmpty()) continue;
        QString code;
        const qsizetype hash = line.indexOf(u'#');
        if (hash >= 0) {
            bool ok = false;
            const int market = line.left(hash).trimmed().toInt(&ok);
            // A market number missing from the table adds no prefix, so "99#ABC" gives "ABC",
            // while "27#00700" gives "HK00700".
            code = (ok ? kMarkets.value(market) : QString()) + line.mid(hash + 1).trimmed();
        } else if (line.startsWith(u'0')) {
            // The leading digit is the market and is dropped: "0000001" becomes "SZ000001" and
            // "1600000" becomes "SH600000".
            code = QStringLiteral("SZ") + line.mid(1);
        } else if (line.startsWith(u'1')) {
            code = QStringLiteral("SH") + line.mid(1);
        } else {
            code = line;
        }
        code = code.toUpper();
        if (plainCode(code)) codes.append(code);
    }
    return codes;
}

QStringList readStockwayCodes(const QByteArray& bytes)
{
    static const QHash<int, QString> kMarkets = {
        {0, QStringLiteral("SZ")},   {1, QStringLiteral("SH")},   {113, QStringLiteral("SC")},
        {114, QStringLiteral("DC")}, {115, QStringLiteral("ZC")}, {119, QStringLiteral("FX")},
        {100, QStringLiteral("HK")}, {116, QStringLiteral("HK")}, {106, QStringLiteral("NY")},
        {105, QStringLiteral("NS")}};
    // The keys of the section "\SelfSelect".
    QHash<QString, QString> keys;
    bool inSection = false;
    for (const QString& raw : decodeText(bytes).split(u'\n')) {
        const QString line = raw.trimmed();
        if (line.startsWith(u'[')) {
            // Both "[\SelfSelect]" and "[SelfSelect]" open the section; any other header closes
            // it.
            const QString name = line.mid(1, line.indexOf(u']') - 1).trimmed();
            inSection = name.compare(QStringLiteral("\\SelfSelect"), Qt::CaseInsensitive) == 0
                        || name.compare(QStringLiteral("SelfSelect"), Qt::CaseInsensitive) == 0;
            continue;
        }
        if (!inSection) continue;
        const qsizetype eq = line.indexOf(u'=');
        // Keys are stored in upper case, so each lookup below upper-cases its key; a repeated key
        // keeps its last value.
        if (eq > 0) keys.insert(line.left(eq).trimmed().toUpper(), line.mid(eq + 1).trimmed());
    }
    bool ok = false;
    const int count = keys.value(QStringLiteral("COUNT")).toInt(&ok);
    if (!ok || count < 0) {
        // A file with no SelfSelect keys at all returns nothing without a warning.
        if (!keys.isEmpty()) qWarning("Watch-list import: a SelfSelect section without a usable COUNT is skipped");
        return {};
    }
    if (count > kMaxIniGroups)
        qWarning("Watch-list import: COUNT %d of a SelfSelect section read as %d", count, kMaxIniGroups);
    QStringList codes;
    for (int k = 0; k < std::min(count, kMaxIniGroups); ++k) {
        // Each group's name is itself the key of its comma list: group k is named by key "自选股名称k",
        // and that name's value holds the entries.
        const QString group = keys.value((QStringLiteral("自选股名称") + QString::number(k)).toUpper());
        if (group.isEmpty()) continue;
        for (const QString& entry : keys.value(group.toUpper()).split(u',', Qt::SkipEmptyParts)) {
            const qsizetype dot = entry.indexOf(u'.');
            if (dot <= 0) continue;
            const int market = entry.left(dot).trimmed().toInt(&ok);
            // For example, "1.600000" gives "SH600000"; an unknown market number leaves the code
            // without a prefix.
            const QString code = ((ok ? kMarkets.value(market) : QString()) + entry.mid(dot + 1).trimmed()).toUpper();
            if (plainCode(code)) codes.append(code);
            // Returns as soon as the cap is reached, even partway through a group.
            if (codes.size() >= kMaxCodesPerList) return codes;
        }
    }
    return codes;
}

QList<TInstallation> readUninstallEntries(const QByteArray& systemReg, const QString& driveC)
{
    QList<TInstallation> found;
    const QStringList names = programNames();
    // Parsed line by line: a "[key]" line starts an entry, and its string values follow until the
    // next key.
    const QString text = QString::fromUtf8(systemReg);
    int program = -1;
    QString display, location, uninstall;
    // Emits the entry being read, if its key matched a program, and then resets the fields for the
    // next key; it runs at each new key and once after the last line.
    auto flush = [&] {
        if (program >= 0) {
            // InstallLocation is preferred; otherwise the folder is taken from the uninstall
            // command.
            QString folder = location.isEmpty() ? folderOfCommand(uninstall) : location;
            folder = localPath(folder, driveC);
            if (!folder.isEmpty()) {
                if (!folder.endsWith(u'/')) folder += u'/';
                found.append(TInstallation{names[program], display.isEmpty() ? names[program] : display, folder});
            }
        }
        program = -1;
        display.clear();
        location.clear();
        uninstall.clear();
    };
    for (const QString& raw : text.split(u'\n')) {
        const QString line = raw.trimmed();
        if (line.startsWith(u'[')) {
            flush();
            const QString key = unescapeReg(QStringView(line).mid(1, line.lastIndexOf(u']') - 1));
            static const QString kUninstall = QStringLiteral("\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\");
            const qsizetype at = key.indexOf(kUninstall, 0, Qt::CaseInsensitive);
            if (at < 0) continue;
            const QString sub = key.mid(at + kUninstall.size());
            // The first program name, in programNames() order, that appears in the subkey claims
            // the entry.
            for (int i = 0; i < names.size() && program < 0; ++i)
                if (sub.contains(names[i])) program = i;
            continue;
        }
        // Only lines of the form "name"="value" count, so DWORD, hex and default values are
        // skipped.
        if (program < 0 || !line.startsWith(u'"')) continue;
        const qsizetype close = line.indexOf(QStringLiteral("\"=\""));
        if (close < 0 || !line.endsWith(u'"')) continue;
        const QString name = line.mid(1, close - 1);
        // For "A"="B", close is 2 and the value is the 1 character at position 5, "B".
        const QString value = unescapeReg(QStringView(line).mid(close + 3, line.size() - close - 4));
        if (name.compare(QStringLiteral("DisplayName"), Qt::CaseInsensitive) == 0) display = value;
        else if (name.compare(QStringLiteral("InstallLocation"), Qt::CaseInsensitive) == 0) location = value;
        else if (name.compare(QStringLiteral("UninstallString"), Qt::CaseInsensitive) == 0) uninstall = value;
    }
    flush();
    return found;
}

QList<TInstallation> findInstallations(const QString& home)
{
    // ".wine" is searched first, then each folder of wineprefixes in name order.
    QStringList prefixes{QDir(home).filePath(QStringLiteral(".wine"))};
    const QDir more(QDir(home).filePath(QStringLiteral(".local/share/wineprefixes")));
    for (const QString& p : more.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) prefixes << more.filePath(p);
    QList<TInstallation> firsts;
    for (const QString& program : programNames()) {
        bool done = false;
        for (const QString& prefix : prefixes) {
            if (done) break;
            const QString reg = QDir(prefix).filePath(QStringLiteral("system.reg"));
            if (!QFileInfo::exists(reg)) continue;
            // Per program, the first prefix holding a matching entry whose folder exists wins, so
            // at most one installation per program is returned, in programNames() order.
            for (const TInstallation& i : readUninstallEntries(readCapped(reg), QDir(prefix).filePath(QStringLiteral("drive_c")))) {
                if (i.mstrProgram != program || !QFileInfo(i.mstrFolder).isDir()) continue;
                firsts.append(i);
                done = true;
                break;
            }
        }
    }
    return firsts;
}

QList<TExtZXSet> collectForeignLists(const QString& home, const std::function<bool(const QString&)>& known)
{
    QList<TExtZXSet> lists;
    const QStringList names = programNames();
    auto add = [&](const TInstallation& inst, const QString& user, const QStringList& codes) {
        TExtZXSet set;
        set.mstrSourceName = inst.mstrDisplayName;
        set.mstrUserName = user;
        QSet<QString> seen;
        // Repeats are removed within each list only; the same code may appear in lists of several
        // programs or users.
        for (const QString& c : codes) addUnique(set.CodeArray, seen, c, known);
        set.miCount = int(set.CodeArray.size());
        // A list left with no codes after filtering is not offered.
        if (set.miCount > 0) lists.append(set);
    };
    for (const TInstallation& inst : findInstallations(home)) {
        if (inst.mstrProgram == names[0]) {
            const QString dir = pathCI(inst.mstrFolder, {QStringLiteral("USERDATA"), QStringLiteral("block")});
            if (dir.isEmpty()) continue;
            QStringList codes;
            // Every matching block file, in name order, feeds one combined list.
            for (const QString& f : QDir(dir).entryList({QStringLiteral("*自选*.blk")}, QDir::Files, QDir::Name))
                codes += readBlockCodes(readCapped(QDir(dir).filePath(f)));
            add(inst, kCommonUser, codes);
        } else if (inst.mstrProgram == names[1]) {
            const QString file = pathCI(inst.mstrFolder, {QStringLiteral("T0002"), QStringLiteral("blocknew"), QStringLiteral("ZXG.blk")});
            if (!file.isEmpty()) add(inst, kCommonUser, readBlockNewCodes(readCapped(file)));
        } else {
            const QString users = pathCI(inst.mstrFolder, {QStringLiteral("config"), QStringLiteral("User")});
            if (users.isEmpty()) continue;
            // The third program keeps one INI file per user folder, and each user gives its own
            // list.
            for (const QString& user : QDir(users).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
                const QString ini = childCI(QDir(users).filePath(user), QStringLiteral("StockwayStock.ini"));
                if (!ini.isEmpty()) add(inst, user, readStockwayCodes(readCapped(ini)));
            }
        }
    }
    return lists;
}

}  // namespace foreignzx
