// The user's watch-list groups, catalog and price alerts: local files,
// default groups, and the version-checked synchronisation with the server.
#include "net/DataService.h"

#include "alerts/PreAlertRules.h"
#include "model/ConfigDocsXml.h"

#include <QDomDocument>
#include <QDomElement>

#include <algorithm>

namespace {

const char kDefaultGroupName[] = "我的自选";
const char kNumberedGroupName[] = "自选";
const char kHintTitle[] = "提示";
const char kUploadCutHint[] = "系统最多只能将%1支自选股同步到云端，多余的自选股将不被同步。";
const char kCloudGroupFullHint[] = "云端自选组合“%1”最多只能保存%2支股票，请先删除部分自选股再添加。";

using cfgxml::childElements;

// Children of an alert item, in the order price, rise, fall, turnover.
constexpr const char* kAlertTags[prealert::kConditionCount] = {"New", "RaiseUp", "RaiseDown", "ChangeRate"};
using cfgxml::childWithAttr;

// Appends one <comm> child with the code, date, cost price and hold of a member; mLoadZXGs reads
// back exactly these four attributes and skips any comm that has no code.
void writeMember(QDomDocument& doc, QDomElement& group, const TZXMember& m)
{
    QDomElement c = doc.createElement(QStringLiteral("comm"));
    c.setAttribute(QStringLiteral("code"), m.mstrCode);
    c.setAttribute(QStringLiteral("date"), m.miSelDate);
    c.setAttribute(QStringLiteral("price"), QString::number(double(m.msCostPrice)));
    c.setAttribute(QStringLiteral("hold"), QString::number(m.mi64Hold));
    group.appendChild(c);
}

}  // namespace

// ---------------------------------------------------------------------------
// Watch-list groups

int TDataService::mFindZXG(int iID) const
{
    // Linear search by group id that returns the list index, not the id, or -1 when no group has
    // it; ids and indexes part ways once groups are prepended or removed.
    for (int i = 0; i < FZXGList.size(); ++i)
        if (FZXGList[i].miID == iID) return i;
    return -1;
}

// Only cloud groups are matched, so a local group whose mbyGroup happens to equal the server
// number is never taken for it; the first match wins.
int TDataService::mFindCloudZXG(uint8_t byGroup) const
{
    for (int i = 0; i < FZXGList.size(); ++i)
        if (FZXGList[i].mbCloud && FZXGList[i].mbyGroup == byGroup) return i;
    return -1;
}

// Gives the group a security set index, reusing one from FZXSetPool when possible, and then
// inserts it at the front or the back of FZXGList.
void TDataService::addZXGroup(TCusPlank g, bool front)
{
    // A reload (the start-up runs again) reuses the sets of the previous
    // groups while they are still the registry's watch-list sets.
    int idx = -1;
    // The first pool entry with the group's name is taken out of the pool whether or not its set
    // can be reused, so one old set serves at most one new group.
    for (qsizetype i = 0; i < FZXSetPool.size() && idx < 0; ++i) {
        const QPair<int, QString> old = FZXSetPool[i];
        if (old.second != g.mstrName) continue;
        FZXSetPool.removeAt(i);
        // An index below FClassDictSetCount or past the registry's list cannot be a watch-list
        // set, so a new set is made instead.
        if (old.first < FRegistry.FClassDictSetCount || old.first >= FRegistry.FCommSetList.size()) break;
        const TCommSetRec& set = FRegistry.FCommSetList[old.first];
        // Reuse only a set that still looks like one made by mNewZXSet (id 0, stock type, no plate
        // set) and still bears the group's name.
        if (set.mcID == 0 && set.meCommType == ctSTOCK && !set.mbPlateSet && set.mstrName == old.second)
            idx = old.first;
    }
    if (idx < 0) idx = mNewZXSet(g.mstrName);
    g.miSetIndex = idx;
    if (front)
        FZXGList.prepend(std::move(g));
    else
        FZXGList.append(std::move(g));
}

void TDataService::mLoadZXGs()
{
    // The pool must be filled before FZXGList is cleared, because it is the only record of which
    // registry sets the old groups owned.
    FZXSetPool.clear();
    for (const TCusPlank& g : FZXGList) FZXSetPool.append({g.miSetIndex, g.mstrName});
    FZXGList.clear();
    const QString user = FUserInfo.strUserName;
    const QDomElement item = childWithAttr(FDocs->GetZXGsNode(), QStringLiteral("Item"), QStringLiteral("UserName"), user);
    QList<TCusPlank> cloud;
    for (const QDomElement& z : childElements(item, QStringLiteral("ZXG"))) {
        TCusPlank g;
        // Server group number and version are read only for cloud groups; local groups keep the
        // defaults of TCusPlank.
        g.mbCloud = z.attribute(QStringLiteral("isCloud")).toInt() != 0;
        if (g.mbCloud) {
            g.mbyGroup = uint8_t(z.attribute(QStringLiteral("group")).toUInt());
            g.mui64Ver = z.attribute(QStringLiteral("ver")).toLongLong();
        }
        g.miID = z.attribute(QStringLiteral("id")).toInt();
        g.mstrName = z.attribute(QStringLiteral("name"));
        // The name as stored on disk is kept apart from mstrName, which renames change.
        g.mstrOriginName = g.mstrName;
        for (const QDomElement& c : childElements(z, QStringLiteral("comm"))) {
            if (!c.hasAttribute(QStringLiteral("code"))) continue;
            TZXMember m;
            m.mstrCode = c.attribute(QStringLiteral("code"));
            m.miSelDate = c.attribute(QStringLiteral("date")).toInt();
            m.msCostPrice = c.attribute(QStringLiteral("price")).toFloat();
            m.mi64Hold = c.attribute(QStringLiteral("hold")).toLongLong();
            g.mMembers.append(m);
        }
        // Cloud groups are held back so that they can all be placed ahead of the local ones.
        if (g.mbCloud)
            cloud.append(std::move(g));
        else
            addZXGroup(std::move(g), false);
    }
    // Cloud groups go in front, in file order.
    for (qsizetype i = cloud.size() - 1; i >= 0; --i) addZXGroup(std::move(cloud[i]), true);

    // Recomputed on every call because the loop below keeps appending groups with new ids.
    auto highestId = [this] {
        int id = -1;
        for (const TCusPlank& g : FZXGList) id = std::max(id, g.miID);
        return id;
    };
    // Group 0 exists after every load; it is a cloud group on server group 0 only when a user name
    // is set, and since it is prepended, mSetZXG(0) writes it to the document.
    if (mFindZXG(0) < 0) {
        TCusPlank g;
        g.miID = 0;
        g.mstrName = QString::fromUtf8(kDefaultGroupName);
        g.mbCloud = !user.isEmpty();
        g.mbyGroup = 0;
        addZXGroup(std::move(g), true);
        mSetZXG(0);
    }
    // Ids 1 to 5 are checked; a missing one gets the highest id plus one, not j itself. Example:
    // with only group 0 present, j=1 yields id 1, j=2 yields id 2, and so on, each named with the
    // numbered prefix and j.
    for (int j = 1; j <= 5; ++j) {
        if (mFindZXG(j) >= 0) continue;
        TCusPlank g;
        g.miID = highestId() + 1;
        g.mstrName = QString::fromUtf8(kNumberedGroupName) + QString::number(j);
        addZXGroup(std::move(g), false);
        // Written to the document only; nothing here saves the file to disk.
        mSetZXG(int(FZXGList.size()) - 1);
    }
}

// Mirrors FZXGList[iIdx] into the user's Item/ZXG element of the custom document, creating either
// element when absent; writing to disk is left to saveZXGs.
void TDataService::mSetZXG(int iIdx)
{
    if (iIdx < 0 || iIdx >= FZXGList.size()) return;
    const TCusPlank& g = FZXGList[iIdx];
    QDomDocument& doc = FDocs->mCustomXML;
    QDomElement zxgs = FDocs->GetZXGsNode(true);
    const QString user = FUserInfo.strUserName;
    QDomElement item = childWithAttr(zxgs, QStringLiteral("Item"), QStringLiteral("UserName"), user);
    if (item.isNull()) {
        item = doc.createElement(QStringLiteral("Item"));
        item.setAttribute(QStringLiteral("UserName"), user);
        zxgs.appendChild(item);
    }
    QDomElement z = childWithAttr(item, QStringLiteral("ZXG"), QStringLiteral("id"), QString::number(g.miID));
    if (z.isNull()) {
        z = doc.createElement(QStringLiteral("ZXG"));
        item.appendChild(z);
    }
    while (!z.firstChild().isNull()) z.removeChild(z.firstChild());
    z.setAttribute(QStringLiteral("id"), g.miID);
    z.setAttribute(QStringLiteral("name"), g.mstrName);
    // The group's security set carries its name into the list views.
    if (g.miSetIndex >= FRegistry.FClassDictSetCount && g.miSetIndex < FRegistry.FCommSetList.size() &&
        FRegistry.FCommSetList[g.miSetIndex].mcID == 0)
        FRegistry.FCommSetList[g.miSetIndex].mstrName = g.mstrName;
    // Cloud attributes are removed from a local group so that no stale version or server group is
    // read back at the next load.
    z.setAttribute(QStringLiteral("isCloud"), g.mbCloud ? 1 : 0);
    if (g.mbCloud) {
        z.setAttribute(QStringLiteral("group"), g.mbyGroup);
        z.setAttribute(QStringLiteral("userName"), user);
        z.setAttribute(QStringLiteral("ver"), QString::number(g.mui64Ver));
    } else {
        z.removeAttribute(QStringLiteral("group"));
        z.removeAttribute(QStringLiteral("userName"));
        z.removeAttribute(QStringLiteral("ver"));
    }
    for (const TZXMember& m : g.mMembers) writeMember(doc, z, m);
    // Unknown members are written after the known ones; at load time mLoadZXGs reads them all into
    // mMembers.
    for (const TZXMember& m : g.mUnknownMembers) writeMember(doc, z, m);
}

// Registers a stock set named after the group and returns the registry index that mAddCommSet
// hands back.
int TDataService::mNewZXSet(const QString& strName)
{
    TCommSetRec set;
    set.mcID = 0;
    set.mstrName = strName;
    set.meCommType = ctSTOCK;
    return FRegistry.mAddCommSet(set);
}

int TDataService::mAddZXG(const QString& strName)
{
    TCusPlank g;
    g.miID = 0;
    // The new id is one above the highest id in the list, or 0 when the list is empty; with ids 0,
    // 1 and 4 it becomes 5.
    for (const TCusPlank& x : std::as_const(FZXGList)) g.miID = std::max(g.miID, x.miID + 1);
    g.mstrName = strName;
    g.mstrOriginName = strName;
    // The new group is local, goes at the end, and is written and saved at once; the returned
    // value is its index.
    addZXGroup(std::move(g), false);
    const int idx = int(FZXGList.size()) - 1;
    mSetZXG(idx);
    saveZXGs();
    return idx;
}

void TDataService::mAddZXGNode(bool bCloud, int iID, const TZXMember& zxm)
{
    // bCloud plays no part: the group is found by id alone, and unlike mAddToZXGroup there is no
    // duplicate check, no limit, no save and no upload.
    Q_UNUSED(bCloud);
    const int idx = mFindZXG(iID);
    if (idx < 0) return;
    FZXGList[idx].mMembers.append(zxm);
    mSetZXG(idx);
}

// Removes every member with that code from both lists and rewrites the document, leaving the save
// to the caller as mRemoveFromZXGroups does.
void TDataService::mDelZXGNode(bool bCloud, int iID, const QString& strCode)
{
    Q_UNUSED(bCloud);
    const int idx = mFindZXG(iID);
    if (idx < 0) return;
    TCusPlank& g = FZXGList[idx];
    g.mMembers.removeIf([&](const TZXMember& m) { return m.mstrCode == strCode; });
    g.mUnknownMembers.removeIf([&](const TZXMember& m) { return m.mstrCode == strCode; });
    mSetZXG(idx);
}

bool TDataService::mRefuseZXGrowth(const TCusPlank& g, qsizetype iMembers)
{
    // Local groups never refuse; a cloud group refuses once its count already reaches
    // wire::kMaxUploadMembers, so with a limit of N a group of N members cannot take one more.
    if (!g.mbCloud || iMembers < wire::kMaxUploadMembers) return false;
    if (FHintBox)
        FHintBox(QString::fromUtf8(kHintTitle),
                 QString::fromUtf8(kCloudGroupFullHint).arg(g.mstrName).arg(wire::kMaxUploadMembers));
    return true;
}

// Membership changes are written at once, so that a crash loses none of them.
void TDataService::saveZXGs()
{
    // A failed write only logs a warning; the lists and the in-memory document keep the change.
    if (!FDocs->mSaveCustomXML()) qWarning("watch lists: custom.xml could not be written");
}

void TDataService::uploadIfCloud(int idx)
{
    if (idx < 0 || idx >= FZXGList.size() || !FZXGList[idx].mbCloud) return;
    // Nothing is sent while logged out, and the group's version stays as it is until a later
    // upload succeeds.
    if (FStatus & dsLoggedIn) mAskUploadZX(FZXGList[idx].mbyGroup);
}

// Whether the group holds the code, among its known or unknown members.
static bool holdsCode(const TCusPlank& g, const QString& strCode)
{
    // Both the known and the unknown members count, since both lists go to the server.
    for (const QList<TZXMember>* list : {&g.mMembers, &g.mUnknownMembers})
        for (const TZXMember& m : *list)
            if (m.mstrCode == strCode) return true;
    return false;
}

TZXAddResult TDataService::mAddToZXGroup(int iID, const TZXMember& zxm)
{
    const int idx = mFindZXG(iID);
    // An unknown id or an empty code both yield NoGroup.
    if (idx < 0 || zxm.mstrCode.isEmpty()) return TZXAddResult::NoGroup;
    if (holdsCode(FZXGList[idx], zxm.mstrCode)) return TZXAddResult::AlreadyHeld;
    // Duplicates are already ruled out, so a batch that adds nothing here means mRefuseZXGrowth
    // turned it down, reported as Full.
    return mAddToZXGroup(iID, QList<TZXMember>{zxm}) > 0 ? TZXAddResult::Added : TZXAddResult::Full;
}

// Adds members in order and returns how many went in; the held set also drops codes that repeat
// within the batch, and at the first refusal the loop stops, keeping the members already added.
int TDataService::mAddToZXGroup(int iID, const QList<TZXMember>& members)
{
    const int idx = mFindZXG(iID);
    if (idx < 0) return 0;
    TCusPlank& g = FZXGList[idx];
    QSet<QString> held;
    for (const QList<TZXMember>* list : {&g.mMembers, &g.mUnknownMembers})
        for (const TZXMember& m : *list) held.insert(m.mstrCode);
    int added = 0;
    for (const TZXMember& m : members) {
        if (m.mstrCode.isEmpty() || held.contains(m.mstrCode)) continue;
        // The count covers both lists, matching what uploadMembers sends.
        if (mRefuseZXGrowth(g, g.mMembers.size() + g.mUnknownMembers.size())) break;
        g.mMembers.append(m);
        held.insert(m.mstrCode);
        ++added;
    }
    // When nothing was added the document, the file and the server are left alone.
    if (added == 0) return 0;
    mSetZXG(idx);
    saveZXGs();
    // One rewrite, one save and one upload cover the whole batch.
    uploadIfCloud(idx);
    return added;
}

QList<int> TDataService::mRemoveFromZXGroups(const QString& strCode, int iOnlyID)
{
    // An iOnlyID below 0 searches every group. Ids are gathered first, then deleted, then saved
    // once, and finally uploaded; each index is looked up again by id, and uploadIfCloud ignores
    // -1.
    QList<int> changed;
    for (const TCusPlank& g : std::as_const(FZXGList))
        if ((iOnlyID < 0 || g.miID == iOnlyID) && holdsCode(g, strCode)) changed.append(g.miID);
    for (int id : std::as_const(changed)) mDelZXGNode(false, id, strCode);
    if (!changed.isEmpty()) saveZXGs();
    for (int id : std::as_const(changed)) uploadIfCloud(mFindZXG(id));
    return changed;
}

bool TDataService::mRenameZXG(int iID, const QString& strName)
{
    const int idx = mFindZXG(iID);
    // An empty name is refused; the same name as before counts as success without any write.
    if (idx < 0 || strName.isEmpty()) return false;
    if (FZXGList[idx].mstrName == strName) return true;
    FZXGList[idx].mstrName = strName;
    mSetZXG(idx);
    saveZXGs();
    uploadIfCloud(idx);
    return true;
}

bool TDataService::mGetEnteredZX() const
{
    // The entered flag is kept per user name in the configuration documents.
    return FDocs->mGetEnteredZX(FUserInfo.strUserName);
}

void TDataService::mSetEnteredZX()
{
    // Only the first call per user marks and saves, so repeated calls cost no disk writes.
    if (mGetEnteredZX()) return;
    FDocs->mSetEnteredZX(FUserInfo.strUserName);
    saveZXGs();
}

// Rewrites, saves and uploads the group as it is now, for callers that changed its members
// directly.
void TDataService::mStoreZXG(int iID)
{
    const int idx = mFindZXG(iID);
    if (idx < 0) return;
    mSetZXG(idx);
    saveZXGs();
    uploadIfCloud(idx);
}

// Takes a list index, not an id; it removes the user's ZXG element and the list entry but neither
// saves nor uploads, and the group's registry set stays.
void TDataService::mDelZXG(int iIdx)
{
    if (iIdx < 0 || iIdx >= FZXGList.size()) return;
    const QDomElement item = childWithAttr(FDocs->GetZXGsNode(), QStringLiteral("Item"), QStringLiteral("UserName"),
                                           FUserInfo.strUserName);
    QDomElement z =
        childWithAttr(item, QStringLiteral("ZXG"), QStringLiteral("id"), QString::number(FZXGList[iIdx].miID));
    if (!z.isNull()) z.parentNode().removeChild(z);
    FZXGList.removeAt(iIdx);
}

wire::GroupRequest TDataService::groupRequest(uint8_t byGroup) const
{
    // Only the credentials and the group number are filled; version and name are set by each
    // caller.
    wire::GroupRequest r;
    r.userName = FUserInfo.strUserName;
    r.passwordDigest = FUserInfo.strUserPass;
    r.group = byGroup;
    return r;
}

// Known members come first, then the unknown ones, so a cut at the upload limit falls on the
// unknown members first.
QList<wire::WatchMember> TDataService::uploadMembers(const TCusPlank& g) const
{
    QList<wire::WatchMember> out;
    for (const QList<TZXMember>* list : {&g.mMembers, &g.mUnknownMembers})
        for (const TZXMember& m : *list) out.append(wire::WatchMember{m.mstrCode, m.miSelDate, m.msCostPrice, m.mi64Hold});
    return out;
}

// Finds the group by server group number and uploads it together with its local version; if the
// request cannot be built nothing is sent and no hint appears.
void TDataService::mAskUploadZX(uint8_t byGroup)
{
    const int idx = mFindCloudZXG(byGroup);
    if (idx < 0) return;
    const TCusPlank& g = FZXGList[idx];
    wire::GroupRequest r = groupRequest(byGroup);
    r.version = g.mui64Ver;
    r.groupName = g.mstrName;
    bool cut = false;
    if (!wire::buildUploadWatchListRequest(FAskBuf, r, uploadMembers(g), &cut)) return;
    // The hint appears only when the builder reports that it cut the member list.
    if (cut && FHintBox)
        FHintBox(QString::fromUtf8(kHintTitle), QString::fromUtf8(kUploadCutHint).arg(wire::kMaxUploadMembers));
    mSend();
}

void TDataService::onUploadGroup(const wire::Message& m)
{
    wire::UploadGroupAnswer a;
    if (!wire::readUploadGroup(m, a)) return;
    // The expand value tells what the answer belongs to: a catalog expand gives the catalog group
    // as its offset from kCatalogExpandBase, where 0 means the catalog's own order text; otherwise
    // it is the cloud group number.
    const uint32_t e = m.expand();
    if (wire::isCatalogExpand(e)) {
        // A rejected catalog upload changes nothing and shows nothing.
        if (a.result != 0) return;
        const int group = int(e - wire::kCatalogExpandBase);
        if (group == 0) {
            FCatalog.mui64Ver = a.version;
        } else {
            for (TCtlgMember& c : FCatalog.mMembers)
                if (c.mbyGroupID == group) c.mui64Ver = a.version;
        }
        return;
    }
    // The version moves only when the server took the upload.
    const int idx = mFindCloudZXG(uint8_t(e));
    // A rejected upload keeps the old version, so the next upload sends the same one again.
    if (idx >= 0 && a.result == 0) {
        FZXGList[idx].mui64Ver = a.version;
        mSetZXG(idx);
    }
    // The display hears the result whether or not the server took the upload.
    FDisplay->mDispUploadZX(a.result);
}

void TDataService::mergeDownloadedZX(const wire::DownloadGroupAnswer& a)
{
    int idx = mFindCloudZXG(a.group);
    if (idx < 0) return;
    TCusPlank& g = FZXGList[idx];
    // The server's list replaces the local members entirely; every downloaded member lands in
    // exactly one of the two lists.
    g.mMembers.clear();
    g.mUnknownMembers.clear();
    const wire::WatchMembers members = a.members();
    for (size_t i = 0; i < members.size(); ++i) {
        const wire::WatchMember w = members.at(i);
        const TZXMember m{w.fullCode, w.selDate, w.costPrice, w.hold};
        // Members this terminal does not know are kept aside, so that the
        // next upload does not drop them from the account.
        if (FRegistry.mGetCommByCode(w.fullCode))
            g.mMembers.append(m);
        else
            g.mUnknownMembers.append(m);
    }
    // The document is rewritten with the server's version but not saved to disk here.
    g.mui64Ver = a.version;
    mSetZXG(idx);
}

// ---------------------------------------------------------------------------
// Catalog

void TDataService::mLoadCtlg()
{
    // Resets the catalog; a user without a Catalog node gets one with Group 1, an empty Order and
    // Ver 0, added to the document but not saved.
    FCatalog = TCatalog{};
    const QString user = FUserInfo.strUserName;
    FCatalog.mstrUserName = user;
    QDomDocument& doc = FDocs->mCatalogXML;
    QDomElement root = doc.documentElement();
    QDomElement node = childWithAttr(root, QStringLiteral("Catalog"), QStringLiteral("UserName"), user);
    if (node.isNull()) {
        node = doc.createElement(QStringLiteral("Catalog"));
        node.setAttribute(QStringLiteral("UserName"), user);
        node.setAttribute(QStringLiteral("Group"), 1);
        node.setAttribute(QStringLiteral("Order"), QString());
        node.setAttribute(QStringLiteral("Ver"), 0);
        root.appendChild(node);
    }
    // Group is narrowed to uint8_t, so a stored value above 255 wraps.
    FCatalog.mbyGroup = uint8_t(node.attribute(QStringLiteral("Group")).toUInt());
    FCatalog.mstrOder = node.attribute(QStringLiteral("Order"));
    FCatalog.mui64Ver = node.attribute(QStringLiteral("Ver")).toLongLong();
    for (const QDomElement& it : childElements(node, QStringLiteral("Item"))) {
        TCtlgMember c;
        c.mbyGroupID = uint8_t(it.attribute(QStringLiteral("GroupID")).toUInt());
        c.mstrName = it.attribute(QStringLiteral("Name"));
        c.mui64Ver = it.attribute(QStringLiteral("Ver")).toLongLong();
        // A member's order text lives in mDate.
        c.mDate = it.attribute(QStringLiteral("Order"));
        FCatalog.mMembers.append(c);
    }
}

void TDataService::mSaveCtlgToXML()
{
    QDomDocument& doc = FDocs->mCatalogXML;
    QDomElement root = doc.documentElement();
    // A document without a root element is left as it is and no file is written.
    if (root.isNull()) return;
    const QString user = FCatalog.mstrUserName;
    QDomElement node = childWithAttr(root, QStringLiteral("Catalog"), QStringLiteral("UserName"), user);
    if (node.isNull()) {
        node = doc.createElement(QStringLiteral("Catalog"));
        root.appendChild(node);
    }
    while (!node.firstChild().isNull()) node.removeChild(node.firstChild());
    node.setAttribute(QStringLiteral("UserName"), user);
    node.setAttribute(QStringLiteral("Group"), FCatalog.mbyGroup);
    node.setAttribute(QStringLiteral("Order"), FCatalog.mstrOder);
    node.setAttribute(QStringLiteral("Ver"), QString::number(FCatalog.mui64Ver));
    for (const TCtlgMember& c : FCatalog.mMembers) {
        QDomElement it = doc.createElement(QStringLiteral("Item"));
        it.setAttribute(QStringLiteral("GroupID"), c.mbyGroupID);
        it.setAttribute(QStringLiteral("Name"), c.mstrName);
        it.setAttribute(QStringLiteral("Ver"), QString::number(c.mui64Ver));
        // A guest's strategies live nowhere else: keep their order texts.
        if (user.isEmpty()) it.setAttribute(QStringLiteral("Order"), c.mDate);
        node.appendChild(it);
    }
    if (!FDocs->mSaveCatalogXML()) qWarning("Could not write CFG/catalog.dat");
}

void TDataService::mAskUploadCtlg(uint8_t byGroup)
{
    wire::GroupRequest r = groupRequest(byGroup);
    QString text;
    // Group 0 uploads the catalog's own order text and version; any other number uploads that
    // member's text, and a number with no member sends nothing.
    if (byGroup == 0) {
        r.version = FCatalog.mui64Ver;
        text = FCatalog.mstrOder;
    } else {
        const auto it = std::find_if(FCatalog.mMembers.cbegin(), FCatalog.mMembers.cend(),
                                     [&](const TCtlgMember& c) { return c.mbyGroupID == byGroup; });
        if (it == FCatalog.mMembers.cend()) return;
        r.version = it->mui64Ver;
        r.groupName = it->mstrName;
        text = it->mDate;
    }
    if (wire::buildUploadCatalogRequest(FAskBuf, r, text)) mSend();
}

void TDataService::mAskDeleteCtlg(uint8_t byGroup)
{
    // The local member is removed even if the request could not be built, and nothing here saves
    // the catalog file.
    if (wire::buildDeleteCatalogRequest(FAskBuf, groupRequest(byGroup))) mSend();
    FCatalog.mMembers.removeIf([&](const TCtlgMember& c) { return c.mbyGroupID == byGroup; });
}

void TDataService::mergeDownloadedCtlg(const wire::DownloadGroupAnswer& a, uint8_t asked)
{
    // Asking for group 0 refreshes only the catalog's version and order text; its members stay.
    if (asked == 0) {
        FCatalog.mui64Ver = a.version;
        FCatalog.mstrOder = a.catalogText();
        return;
    }
    auto it = std::find_if(FCatalog.mMembers.begin(), FCatalog.mMembers.end(),
                           [&](const TCtlgMember& c) { return c.mbyGroupID == asked; });
    // The server holds the asked group under another number: the local
    // member of the asked number is gone.
    if (a.group != asked) {
        if (it != FCatalog.mMembers.end()) FCatalog.mMembers.erase(it);
        return;
    }
    // A group unknown locally is appended with the server's version, name and text.
    if (it == FCatalog.mMembers.end()) {
        FCatalog.mMembers.append(TCtlgMember{a.version, a.name, a.group, a.catalogText()});
        return;
    }
    it->mui64Ver = a.version;
    it->mstrName = a.name;
    it->mDate = a.catalogText();
}

// ---------------------------------------------------------------------------
// Price alerts

void TDataService::mLoadPreAlerts()
{
    // Rebuilds the list from the alert document; codes are trimmed, and an empty code skips the
    // whole item.
    FPreAlertList.clear();
    const QDomElement root = FDocs->mPreAlertXML.documentElement();
    for (const QDomElement& it : childElements(root, QStringLiteral("Item"))) {
        TPreAlertRecord r;
        r.mstrCode = it.attribute(QStringLiteral("Code")).trimmed();
        if (r.mstrCode.isEmpty()) continue;
        // Condition children by name without regard to case; a value that is
        // no usable threshold leaves its condition unset.
        for (QDomElement e = it.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
            // Each child is checked against all four tags; a later valid duplicate overwrites an
            // earlier value, while a later invalid one only warns and leaves it.
            for (int k = 0; k < prealert::kConditionCount; ++k) {
                if (e.tagName().compare(QLatin1String(kAlertTags[k]), Qt::CaseInsensitive) != 0) continue;
                bool ok = false;
                const double v = e.attribute(QStringLiteral("Value")).toDouble(&ok);
                // The reference is const, yet its has and value are assigned, so the writes land
                // in r.
                const prealert::TCondRef c = prealert::condOf(r, prealert::TCondition(k));
                if (ok && prealert::validThreshold(v)) {
                    c.has = true;
                    c.value = float(v);
                } else {
                    qWarning().noquote() << "PreAlert.dat: alert of" << r.mstrCode << "has no usable" << kAlertTags[k]
                                         << "value; that condition is left out";
                }
            }
        }
        // The limit is checked after an item is parsed and before it is appended, so at most
        // kMaxAlerts records are kept.
        if (FPreAlertList.size() >= prealert::kMaxAlerts) {
            qWarning().noquote() << "PreAlert.dat: more than" << prealert::kMaxAlerts << "alerts; the rest are left out";
            break;
        }
        FPreAlertList.append(r);
    }
    // From now on mDoExcutePreAlert may save the list.
    FAlertsLoaded = true;
}

// Rewrites every item from FPreAlertList under a root created as PreAlert when missing; only
// conditions that are set are written, each with two decimals, so 10.5 becomes "10.50".
void TDataService::mSavePreAlertToXml()
{
    QDomDocument& doc = FDocs->mPreAlertXML;
    QDomElement root = doc.documentElement();
    if (root.isNull()) {
        root = doc.createElement(QStringLiteral("PreAlert"));
        doc.appendChild(root);
    }
    while (!root.firstChild().isNull()) root.removeChild(root.firstChild());
    for (TPreAlertRecord r : FPreAlertList) {
        QDomElement it = doc.createElement(QStringLiteral("Item"));
        it.setAttribute(QStringLiteral("Code"), r.mstrCode);
        for (int k = 0; k < prealert::kConditionCount; ++k) {
            const prealert::TCondRef c = prealert::condOf(r, prealert::TCondition(k));
            if (!c.has) continue;
            QDomElement e = doc.createElement(QLatin1String(kAlertTags[k]));
            e.setAttribute(QStringLiteral("Value"), QString::number(double(c.value), 'f', 2));
            it.appendChild(e);
        }
        root.appendChild(it);
    }
    if (!FDocs->mSavePreAlertXML()) qWarning("Could not write CFG/PreAlert.dat");
}

int TDataService::mFindPreAlert(const QString& strCode) const
{
    // Codes match without regard to case, as the checker uppercases them before lookup.
    for (int i = 0; i < FPreAlertList.size(); ++i)
        if (FPreAlertList[i].mstrCode.compare(strCode, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

void TDataService::mDoExcutePreAlert()
{
    // Before the stored alerts are loaded a save would drop them.
    if (FAlertsLoaded) mSavePreAlertToXml();
    FDisplay->mDispPreAlertListChanged();
}

// Each alert whose code the registry knows is evaluated against that security's quote; every fired
// condition becomes one notice sharing the code, name and time, and the display is told only when
// mergeNotices reports new ones.
void TDataService::mCheckPreAlerts()
{
    QList<TPreAlertNotice> batch;
    for (TPreAlertRecord& r : FPreAlertList) {
        const TCommodity* c = FRegistry.mGetCommByCode(r.mstrCode.toUpper());
        if (!c) continue;
        const QList<prealert::TFired> fired = prealert::evaluate(r, prealert::quoteOf(*c));
        if (fired.isEmpty()) continue;
        TPreAlertNotice n;
        n.mwID = c->mwID();
        n.miExc = c->miExc();
        n.mstrCode = c->mstrFullCode();
        const QDateTime when = dateTimeOfDaySerial(c->mTime());
        const QDate d = when.date();
        const QTime t = when.time();
        // Month and day with time of day, in the form MM-DD hh:mm:ss, each field padded to two
        // digits.
        n.mstrTime = QString::asprintf("%02d-%02d %02d:%02d:%02d", d.month(), d.day(), t.hour(), t.minute(), t.second());
        n.mstrName = c->mstrName() + QLatin1Char('(') + c->mstrCode() + QLatin1Char(')');
        for (const prealert::TFired& f : fired) {
            n.mstrContent = prealert::noticeText(f.cond, f.dir, f.threshold);
            batch.append(n);
        }
    }
    if (prealert::mergeNotices(FPreAlertNotices, batch) > 0) FDisplay->mDispPreAlert();
}

// ---------------------------------------------------------------------------
// Notices

void TDataService::mAskNotice()
{
    // The request carries mcNoticeID, the id of the last notice received, which onNotice updates.
    if (wire::buildNoticeRequest(FAskBuf, wire::clientAddress(u"127.0.0.1"), mcNoticeID)) mSend();
}

void TDataService::onNotice(const wire::Message& m)
{
    wire::NoticeAnswer a;
    if (!wire::readNotice(m, a) || !a.hasNotice) return;
    // The id moves only when the answer carries a notice.
    mcNoticeID = a.id;
    FDisplay->mDispNotice(a.title, a.content, a.picture, a.link);
}

// ---------------------------------------------------------------------------
// Simulated trading answers

void TDataService::onTrade(const wire::Message& m)
{
    // The header's expand info is the ask id handed back to the display for join, cancel, submit
    // and query; the login answer does not use it.
    const uint32_t askId = m.head.m_nExpandInfo;
    switch (m.head.m_wCmdType) {
    case wire::cmdTradeLogin: {
        wire::TradeLoginAnswer a;
        if (wire::readTradeLogin(m, a)) FDisplay->mDispTradeLogin(a.result, a.sessionId);
        break;
    }
    case wire::cmdTradeJoin: case wire::cmdTradeCancel: {
        wire::ResultAnswer a;
        if (!wire::readResult(m, a)) break;
        if (m.head.m_wCmdType == wire::cmdTradeJoin) FDisplay->mDispTradeJoin(askId, a.result);
        else FDisplay->mDispTradeCancel(askId, a.result);
        break;
    }
    case wire::cmdTradeSubmit: {
        wire::TradeSubmitAnswer a;
        if (wire::readTradeSubmit(m, a)) FDisplay->mDispTradeSubmit(askId, a.result, a.tradeNo);
        break;
    }
    case wire::cmdTradeQuery: {
        wire::TradeQueryAnswer a;
        if (wire::readTradeQuery(m, a)) FDisplay->mDispTradeQuery(askId, a.result, a.json);
        break;
    }
    // Any other command type is ignored.
    default: break;
    }
}
