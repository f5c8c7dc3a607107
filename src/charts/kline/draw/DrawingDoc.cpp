/*
 * Keeps drawing objects per security code and period, and reads and writes the whole set as one
 * little-endian file. TDrawingDoc owns the objects of one code and ties their owner to a pane;
 * TDODoc groups documents into per-period lists, finds or creates them, and serialises them.
 * Saving writes only valid objects and skips empty documents and periods; loading parses into
 * fresh lists and swaps them in only after the whole buffer checks out. A file that fails to load
 * is copied aside, and when that copy fails, later saves to that path are refused.
 */
#include "charts/kline/draw/DrawingDoc.h"

#include "charts/kline/draw/DOFileIO.h"
#include "model/KLinePeriod.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QSaveFile>

#include <algorithm>

namespace {

// Written as a fixed 6-character field at the very start; loading refuses a file that does not
// begin with it.
const QString kMagic = QStringLiteral("QXDCFG");
// The smallest object record: kind, colour, style, weight, two anchors.
constexpr qsizetype kMinObject = 1 + 4 + 1 + 4 + 8 + 4 + 8 + 4;
// Lower bounds on a document and a period-group record, used by count() to refuse counts the bytes
// left cannot hold. Example: with 100 bytes left, a group count above 100 / 8 = 12 fails the
// reader.
constexpr qsizetype kMinDoc = 16 + 4;
constexpr qsizetype kMinGroup = 4 + 4;

}  // namespace

namespace {
// Process-wide pointer set through mSetShared; not owned, and null until set.
TDODoc* gShared = nullptr;
}  // namespace

void TDODoc::mSetShared(TDODoc* ADoc) { gShared = ADoc; }
TDODoc* TDODoc::mShared() { return gShared; }

// --- one security and period -----------------------------------------------------------

std::unique_ptr<TDrawingObj> TDrawingDoc::mCreateDO(int AKind, const QPointF& APoint, TColor AColor, uint8_t AStyle,
                                                    int AWeight) const
{
    // A parent is required because it becomes the object's owner before its style and start point
    // are set.
    std::unique_ptr<TDrawingObj> o = mNewDO(AKind);
    if (!o || !mParent) return nullptr;
    o->mOwner = mParent;
    o->mSetStyle(AColor, AStyle, AWeight);
    o->mSetObjAttr(APoint);
    // An object whose creation did not succeed is freed.
    if (!o->mbCreatedSucc) return nullptr;
    return o;
}

int TDrawingDoc::mAddItem(std::unique_ptr<TDrawingObj> AObj)
{
    if (!AObj) return -1;
    // The owner is reset to this document's pane; the return value is the new object's index,
    // always the last.
    AObj->mOwner = mParent;
    FItems.push_back(std::move(AObj));
    return int(FItems.size()) - 1;
}

std::unique_ptr<TDrawingObj> TDrawingDoc::mRemoveItem(int APos)
{
    if (APos < 0 || APos >= int(FItems.size())) return nullptr;
    // Ownership passes to the caller, and the indices of later items shift down by one.
    std::unique_ptr<TDrawingObj> o = std::move(FItems[size_t(APos)]);
    FItems.erase(FItems.begin() + APos);
    return o;
}

int TDrawingDoc::mIndexOf(const TDrawingObj* AObj) const
{
    for (size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i].get() == AObj) return int(i);
    return -1;
}

// An object not in this document gives index -1, which mRemoveItem rejects, so the result is
// false.
bool TDrawingDoc::mRemove(const TDrawingObj* AObj) { return mRemoveItem(mIndexOf(AObj)) != nullptr; }

std::pair<int, TDrawingObj*> TDrawingDoc::mPickSearch(const QPointF& APoint) const
{
    // Returns the first object in list order that passes the pick test, with its index, or {-1,
    // nullptr}.
    for (size_t i = 0; i < FItems.size(); ++i) {
        TpHandle h;
        if (FItems[i]->mPickTest(APoint, h)) return {int(i), FItems[i].get()};
    }
    return {-1, nullptr};
}

// Passed through dodraw::bounded with kCodeChars, the same bound mFindDrawingDoc applies to the
// code it looks up.
void TDrawingDoc::mSetCmdtCode(const QString& ACode) { mstrCmdtCode = dodraw::bounded(ACode, dodraw::kCodeChars); }

void TDrawingDoc::mSetParent(TAnalysisGraphics* AParent)
{
    mParent = AParent;
    for (auto& o : FItems) o->mOwner = AParent;
}

void TDrawingDoc::mDrawAll(QPainter& g, const TDrawingObj* AExcept) const
{
    for (const auto& o : FItems) {
        if (o.get() == AExcept) continue;
        if (o->mShapeForming()) o->mDraw(g);
    }
}

// --- all documents ------------------------------------------------------------------------

TDrawingDoc* TDODoc::mFindDrawingDoc(const QString& ACode, int APeriod) const
{
    // The code is bounded the same way as stored codes, so a longer code still finds its document.
    const QString code = dodraw::bounded(ACode, dodraw::kCodeChars);
    for (const auto& l : FLists) {
        if (l->mAsTmType != APeriod) continue;
        for (const auto& d : l->mDocs)
            if (d->mstrCmdtCode == code) return d.get();
    }
    return nullptr;
}

TDrawingDoc* TDODoc::mAddDocItem(int APeriod, std::unique_ptr<TDrawingDoc> ADoc)
{
    if (!ADoc) return nullptr;
    // One list per period; a new period appends a list at the end. The document is appended
    // without checking its code, so mGetOrAddDoc looks it up first.
    auto it = std::find_if(FLists.begin(), FLists.end(), [&](const auto& l) { return l->mAsTmType == APeriod; });
    if (it == FLists.end()) {
        FLists.push_back(std::make_unique<TDODocList>(APeriod));
        it = FLists.end() - 1;
    }
    (*it)->mDocs.push_back(std::move(ADoc));
    return (*it)->mDocs.back().get();
}

TDrawingDoc* TDODoc::mGetOrAddDoc(const QString& ACode, int APeriod)
{
    if (TDrawingDoc* d = mFindDrawingDoc(ACode, APeriod)) return d;
    return mAddDocItem(APeriod, std::make_unique<TDrawingDoc>(ACode));
}

bool TDODoc::mRemoveDocItem(int APeriod, const TDrawingDoc* ADoc)
{
    for (auto& l : FLists) {
        if (l->mAsTmType != APeriod) continue;
        for (auto it = l->mDocs.begin(); it != l->mDocs.end(); ++it)
            if (it->get() == ADoc) {
                l->mDocs.erase(it);
                return true;
            }
    }
    return false;
}

int TDODoc::mObjectCount() const
{
    int n = 0;
    for (const auto& l : FLists)
        for (const auto& d : l->mDocs) n += d->mCount();
    return n;
}

QByteArray TDODoc::mToBytes() const
{
    // Empty documents and periods are left out; degenerate objects are
    // never written.
    auto keep = [](const TDrawingObj& o) { return o.mVerifyValid(); };
    // The bool from keep adds as 0 or 1. Example: three objects, one of them invalid, give 2, and
    // the document is written with count 2.
    auto docCount = [&](const TDrawingDoc& d) {
        int n = 0;
        for (int i = 0; i < d.mCount(); ++i) n += keep(*d.mItem(i));
        return n;
    };
    auto listCount = [&](const TDODocList& l) {
        int n = 0;
        for (const auto& d : l.mDocs) n += docCount(*d) > 0;
        return n;
    };
    TDOWriter W;
    W.str(kMagic, 6);
    int groups = 0;
    // The format puts each count before its records, so counts are computed first with the same
    // predicates that later choose what is written, keeping both in agreement.
    for (const auto& l : FLists) groups += listCount(*l) > 0;
    W.i32(groups);
    for (const auto& l : FLists) {
        const int docs = listCount(*l);
        if (docs == 0) continue;
        W.i32(l->mAsTmType);
        W.i32(docs);
        for (const auto& d : l->mDocs) {
            const int n = docCount(*d);
            if (n == 0) continue;
            // Each document record is its code field, its object count, then each valid object's
            // own mSave bytes.
            W.str(d->mstrCmdtCode, dodraw::kCodeChars);
            W.i32(n);
            for (int i = 0; i < d->mCount(); ++i)
                if (keep(*d->mItem(i))) d->mItem(i)->mSave(W);
        }
    }
    return W.mBytes;
}

bool TDODoc::mFromBytes(const QByteArray& ABytes, QString* AError)
{
    auto refuse = [&](const QString& why) {
        if (AError) *AError = why;
        return false;
    };
    TDOReader R(ABytes.constData(), ABytes.size());
    // An empty or short buffer also fails here: str returns empty and the reader is marked failed.
    if (R.str(6) != kMagic || !R.ok()) return refuse(QStringLiteral("foreign signature"));
    std::vector<std::unique_ptr<TDODocList>> lists;
    // count() fails the reader on a negative count or one the bytes left cannot hold, so the loops
    // below stay bounded.
    const int groups = R.count(kMinGroup);
    for (int g = 0; g < groups && R.ok(); ++g) {
        const int period = R.i32();
        // Checked only while the reader is good, so truncation falls through to the general
        // message after the loops.
        if (R.ok() && !kline::isValidPeriod(period)) return refuse(QStringLiteral("unknown period %1").arg(period));
        auto list = std::make_unique<TDODocList>(period);
        const int docs = R.count(kMinDoc);
        for (int d = 0; d < docs && R.ok(); ++d) {
            auto doc = std::make_unique<TDrawingDoc>(R.str(dodraw::kCodeChars));
            const int objs = R.count(kMinObject);
            for (int o = 0; o < objs && R.ok(); ++o) {
                // The kind byte chooses the class through mNewDO; that object's mLoad reads the
                // rest of the record.
                const int kind = R.u8();
                if (!R.ok()) break;
                std::unique_ptr<TDrawingObj> obj = mNewDO(kind);
                if (!obj) return refuse(QStringLiteral("unknown kind %1").arg(kind));
                // mLoad returning false with the reader still good means the values were refused;
                // with the reader failed it is truncation, reported after the loops.
                if (!obj->mLoad(R)) {
                    if (R.ok()) return refuse(QStringLiteral("bad values in an object"));
                    break;
                }
                doc->mAddItem(std::move(obj));
            }
            list->mDocs.push_back(std::move(doc));
        }
        lists.push_back(std::move(list));
    }
    // FLists is untouched until the assignment below, so any refusal keeps the documents already
    // loaded.
    if (!R.ok()) return refuse(QStringLiteral("truncated or a count past the end"));
    if (!R.atEnd()) return refuse(QStringLiteral("bytes after the last period"));
    FLists = std::move(lists);
    return true;
}

TDODoc::TLoadResult TDODoc::mLoadFromFile(const QString& APath)
{
    // The path is remembered even when loading fails, and a previous refusal is forgotten.
    FPath = APath;
    FRefusedPath.clear();
    mLastError.clear();
    QFile f(APath);
    // A missing or empty file is not an error: no message, no refused path, and FLists stays as it
    // was.
    if (!f.exists() || f.size() == 0) return lrNoFile;
    // An unreadable file is marked refused, so mSaveToFile will not overwrite it.
    if (!f.open(QIODevice::ReadOnly)) {
        mLastError = f.errorString();
        FRefusedPath = APath;
        qWarning().noquote() << "drawings: cannot read" << APath << ":" << mLastError;
        return lrRefused;
    }
    const QByteArray bytes = f.readAll();
    f.close();
    if (mFromBytes(bytes, &mLastError)) return lrLoaded;
    // Kept aside under a name not used yet; the file itself stays as it is.
    QString bad = APath + QStringLiteral(".bad");
    // Example: with x.bad and x.1.bad already present, the copy goes to x.2.bad.
    for (int i = 1; QFile::exists(bad); ++i) bad = APath + QStringLiteral(".%1.bad").arg(i);
    // Only when the copy fails is the path marked refused, which blocks later saves to it.
    if (!QFile::copy(APath, bad)) FRefusedPath = APath;
    qWarning().noquote() << "drawings:" << APath << "refused (" << mLastError << ")"
                         << (FRefusedPath.isEmpty() ? QStringLiteral("copied to ") + bad
                                                    : QStringLiteral("not copied aside; it will not be replaced"));
    return lrRefused;
}

bool TDODoc::mSaveToFile(const QString& APath)
{
    // Comparing QFileInfo objects rather than the strings catches the same file written as a
    // different path.
    if (!FRefusedPath.isEmpty() && QFileInfo(FRefusedPath) == QFileInfo(APath)) {
        qWarning().noquote() << "drawings:" << APath << "failed to load and was not kept aside: not replaced";
        return false;
    }
    FPath = APath;
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves the old file in place.
    QSaveFile f(APath);
    if (!f.open(QIODevice::WriteOnly) || f.write(mToBytes()) < 0 || !f.commit()) {
        mLastError = f.errorString();
        qWarning().noquote() << "drawings: cannot save" << APath << ":" << mLastError;
        return false;
    }
    return true;
}
