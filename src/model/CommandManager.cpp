/*
 * Keeps a flat list of searchable keys for the keyboard wizard and ranks the keys that contain the
 * user's input. Each key points at a reference-counted command item, shared by all keys of one
 * security, hot key or indicator. A key's sort string starts with four ranking characters (key
 * kind, security family, two-digit match position) followed by the upper-cased key, so ranking is
 * mostly a plain string comparison. Every removal compacts the list and clears the match list,
 * because matches are stored as positions in the list; matches must be prepared again after any
 * removal.
 */
#include "model/CommandManager.h"

#include "protocol/WireCodec.h"

#include <algorithm>

namespace {

// Separates the alternative pinyin forms inside a security's pinyin text.
constexpr QChar kPinyinSeparator = QChar(u'`');
// An item's code and name are cut to these lengths.
constexpr int kCodeLen = 32;
constexpr int kNameLen = 32;

// Second ranking character: stocks, then indexes, then the rest; only
// securities of Shanghai and Shenzhen are told apart.
QChar familyChar(const TCommodity& comm)
{
    // Securities under any other exchange prefix always get '2', ranking with kinds that are
    // neither stock nor index.
    const uint16_t pre = comm.mwExcPre();
    if (pre != wire::kPrefixSH && pre != wire::kPrefixSZ) return u'2';
    if (comm.meCommType() == ctSTOCK) return u'0';
    if (comm.meCommType() == ctINDEX) return u'1';
    return u'2';
}

// Command types each window kind searches: the normal window skips indicators, the security picker
// keeps only cdtCommodity (so planks are excluded too), and analysis keeps everything.
bool keptBy(TMatchType mt, TCommandType ct)
{
    switch (mt) {
    case TMatchType::mtNormal: return ct != cdtFormula;
    case TMatchType::mtSelectComm: return ct == cdtCommodity;
    case TMatchType::mtAnalyze: return true;
    }
    return false;
}

// Width as the Chinese ANSI code page counts bytes: ASCII counts 1, other characters 2, and the
// low half of a surrogate pair 0, so a pair totals 2. For example, "沪A" is 3 cells.
int cells(QStringView s)
{
    int n = 0;
    for (QChar c : s) n += c.unicode() < 0x80 ? 1 : (c.isLowSurrogate() ? 0 : 2);
    return n;
}

// Pads to a width in cells and never truncates: "沪A" padded right to 6 gets 3 spaces, and text
// already wider is returned unchanged.
QString padRight(const QString& s, int width) { return s + QString(std::max(0, width - cells(s)), u' '); }
QString padLeft(const QString& s, int width) { return QString(std::max(0, width - cells(s)), u' ') + s; }

}  // namespace

TCommandManager::TCommandManager(const TSecurityRegistry* registry)
    : FRegistry(registry)
{
}

TCommandManager::~TCommandManager()
{
    // Removing every key releases every item, so each item is freed when its last key goes.
    removeIf([](const TCmdIndex&) { return true; });
}

TCmdItem* TCommandManager::newItem(TCommandType type, int exc, int id, const QString& code, const QString& name)
{
    // The new item starts with no references and is counted in FItemCount; it is kept alive only
    // by the keys addIndex gives it.
    auto* item = new TCmdItem;
    item->meCmdType = type;
    item->miExc = exc;
    item->miID = id;
    item->mstrCode = code.left(kCodeLen);
    item->mstrName = name.left(kNameLen);
    ++FItemCount;
    return item;
}

void TCommandManager::addIndex(TCmdItem* item, QChar kind, QChar family, const QString& cmd)
{
    TCmdIndex idx;
    idx.mstrCmd = cmd;
    idx.mstrSort.reserve(4 + cmd.size());
    // Ranking prefix: kind ('0' for a code or command, '1' for pinyin), then family, then "00" as
    // the match position until mPrepareMatchData overwrites it. For example, with kind '0' and
    // family '1', key "ab1" becomes "0100AB1".
    idx.mstrSort.append(kind).append(family).append(u"00").append(cmd.toUpper());
    idx.mpCmdItem = item;
    ++item->mbyRefCnt;
    FIndex.append(std::move(idx));
}

void TCommandManager::release(TCmdItem* item)
{
    // Null is ignored. The item is deleted when its last key is released, and the live count drops
    // with it.
    if (item && --item->mbyRefCnt == 0) {
        delete item;
        --FItemCount;
    }
}

template <class Pred>
void TCommandManager::removeIf(Pred pred)
{
    // In-place compaction: kept keys keep their relative order, and each removed key releases one
    // reference to its item.
    qsizetype out = 0;
    for (qsizetype i = 0; i < FIndex.size(); ++i) {
        if (pred(FIndex[i])) {
            release(FIndex[i].mpCmdItem);
            continue;
        }
        if (out != i) FIndex[out] = std::move(FIndex[i]);
        ++out;
    }
    FIndex.resize(out);
    // Positions changed: the previous matches are meaningless now.
    FMatchData.clear();
}

void TCommandManager::addCommodity(int iExc, const TCommodity& comm, const QString& strName)
{
    const QString& full = comm.mstrFullCode();
    QStringList forms = comm.mstrPY().split(kPinyinSeparator, Qt::SkipEmptyParts);
    forms.removeDuplicates();
    // A security with no code and no pinyin forms gets no item at all, so no item exists without a
    // key.
    if (comm.mstrCode().isEmpty() && forms.isEmpty()) return;

    TCmdItem* item = newItem(cdtCommodity, iExc, comm.mwID(), full, strName);
    const QChar family = familyChar(comm);
    // The code key uses the full code, prefix plus code. Its kind '0' ranks it before pinyin keys
    // with the same family and position.
    if (!comm.mstrCode().isEmpty()) addIndex(item, u'0', family, full);
    for (const QString& form : forms) addIndex(item, u'1', family, form);
}

bool TCommandManager::mAddCmd(TCommandType eCmdType, int iExc, int iID, const QString& strCode,
                              const QString& strName)
{
    // The code comes from the registry's security, not from this argument.
    Q_UNUSED(strCode);
    if (eCmdType != cdtCommodity && eCmdType != cdtPlank) return false;
    const TCommodity* comm = FRegistry && iID >= 0 ? FRegistry->mGetCommByExcAndID(iExc, uint32_t(iID)) : nullptr;
    if (!comm || (comm->mstrCode().isEmpty() && comm->mstrPY().isEmpty())) return false;
    const int before = mIndexCount();
    addCommodity(iExc, *comm, strName);
    // All keys of one security share one item, so retyping the last key's item retypes every key
    // as a plank.
    if (eCmdType == cdtPlank && mIndexCount() > before) FIndex.last().mpCmdItem->meCmdType = cdtPlank;
    return mIndexCount() > before;
}

bool TCommandManager::mAddCmd(TCommandType eCmdType, int iID, const QString& strCmd, const QString& strCode,
                              const QString& strName)
{
    if (strCmd.trimmed().isEmpty()) return false;
    // Hot keys and indicators get exchange -1 and rank as kind '0', family '0'.
    TCmdItem* item = newItem(eCmdType, -1, iID, strCode, strName);
    addIndex(item, u'0', u'0', strCmd);
    return true;
}

void TCommandManager::mDelCmdByType(TCommandType eCmdType)
{
    removeIf([eCmdType](const TCmdIndex& x) { return x.mpCmdItem->meCmdType == eCmdType; });
}

void TCommandManager::mDelCmdByTypeAndExc(TCommandType eCmdType, int iExc)
{
    removeIf([eCmdType, iExc](const TCmdIndex& x) {
        return x.mpCmdItem->meCmdType == eCmdType && x.mpCmdItem->miExc == iExc;
    });
}

void TCommandManager::mCommodityAdded(int iExc, const TCommodity& comm)
{
    addCommodity(iExc, comm, comm.mstrName());
}

void TCommandManager::mExchangeCleared(int iExc)
{
    // A negative exchange drops the security commands of all exchanges.
    if (iExc < 0)
        mDelCmdByType(cdtCommodity);
    else
        mDelCmdByTypeAndExc(cdtCommodity, iExc);
}

void TCommandManager::mPrepareMatchData(const QString& strInput, TMatchType eMatchType)
{
    FMatchData.clear();
    // Input that is empty after trimming leaves no matches.
    const QString input = strInput.trimmed().toUpper();
    if (input.isEmpty()) return;

    for (qsizetype i = 0; i < FIndex.size(); ++i) {
        TCmdIndex& x = FIndex[i];
        if (!keptBy(eMatchType, x.mpCmdItem->meCmdType)) continue;
        const qsizetype at = x.key().indexOf(input);
        if (at < 0) continue;
        // The match position is 1-based and capped at 99 to fit two digits. For example, input
        // "600" found at index 2 of a key writes "03".
        const int p = int(std::min<qsizetype>(at + 1, 99));
        x.mstrSort[2] = QChar(u'0' + p / 10);
        x.mstrSort[3] = QChar(u'0' + p % 10);
        FMatchData.append(int(i));
    }

    // For four-character input, keys ending in the input come first. Then exact key matches come
    // first. After that the sort string decides: kind, family, position, then key.
    const bool four = input.size() == 4;
    std::stable_sort(FMatchData.begin(), FMatchData.end(), [&](int ia, int ib) {
        const QString& a = FIndex[ia].mstrSort;
        const QString& b = FIndex[ib].mstrSort;
        if (four) {
            const bool ea = a.endsWith(input), eb = b.endsWith(input);
            if (ea != eb) return ea;
        }
        const bool xa = FIndex[ia].key() == input, xb = FIndex[ib].key() == input;
        if (xa != xb) return xa;
        return a < b;
    });
}

const TCmdIndex* TCommandManager::mMatch(int i) const
{
    if (i < 0 || i >= FMatchData.size()) return nullptr;
    return &FIndex[FMatchData[i]];
}

QString KBWizRowText(const QString& label, const QString& code, const QString& name)
{
    // Without a label the row uses widths 10 and 16; with one it uses 6, 8 and 12, counting cells
    // as cells() does.
    if (label.isEmpty()) return padRight(code, 10) + padLeft(name, 16);
    return padRight(label, 6) + padRight(code, 8) + padLeft(name, 12);
}
