// The drawing documents: the objects of one security and period
// (TDrawingDoc), the documents of one period (TDODocList) and all of them
// (TDODoc), persisted in "qxdcfg.dat" in the configuration folder.
//
// The file (little-endian): "QXDCFG" as six UTF-16 characters; a period
// count; per period its code and a document count; per document the
// security's full code (eight UTF-16 characters) and an object count; per
// object the kind (1 byte), colour (4), pen style (1), line weight (4), left
// date (double), left value (single), right date (double), right value
// (single); arrows and the star add their edge length (4); text boxes add
// the text (60 UTF-16 characters), the font name (6), the font size (4), the
// charset (1) and the box height and width (4 + 4). Values are unadjusted
// prices.
//
// Loading checks every count against the bytes left and refuses a file with
// another signature, an unknown kind or bytes past the end; a refused file is
// copied aside ("qxdcfg.dat.bad") and left as it is. Saving writes the whole
// file through a temporary file, keeps the old one on failure, and never
// replaces a refused file that could not be copied aside.
#pragma once

#include "charts/kline/draw/DrawingObjs.h"

#include <QString>

#include <memory>
#include <utility>
#include <vector>

class TDrawingDoc {
public:
    explicit TDrawingDoc(const QString& ACode = QString()) { mSetCmdtCode(ACode); }

    QString mstrCmdtCode;          // the security's full code (at most 8 characters)
    TAnalysisGraphics* mParent = nullptr;

    int mCount() const { return int(FItems.size()); }
    TDrawingObj* mItem(int APos) const { return FItems[size_t(APos)].get(); }

    // A new object of a kind on the parent with both anchors at a pane
    // point and the given style; nullptr for a kind that makes none or a
    // point outside the drawn bars.
    std::unique_ptr<TDrawingObj> mCreateDO(int AKind, const QPointF& APoint, TColor AColor, uint8_t AStyle,
                                           int AWeight) const;
    int mAddItem(std::unique_ptr<TDrawingObj> AObj);
    // Removes and returns the object at a position (nullptr when none).
    std::unique_ptr<TDrawingObj> mRemoveItem(int APos);
    bool mRemove(const TDrawingObj* AObj);
    int mIndexOf(const TDrawingObj* AObj) const;
    void mClear() { FItems.clear(); }
    // The first object in list order whose pick test hits the point.
    std::pair<int, TDrawingObj*> mPickSearch(const QPointF& APoint) const;
    void mSetCmdtCode(const QString& ACode);
    void mSetParent(TAnalysisGraphics* AParent);
    // Shapes every object on the parent and draws it (AExcept left out).
    void mDrawAll(QPainter& g, const TDrawingObj* AExcept = nullptr) const;

private:
    std::vector<std::unique_ptr<TDrawingObj>> FItems;
};

class TDODocList {
public:
    explicit TDODocList(int APeriod) : mAsTmType(APeriod) {}
    int mAsTmType;                 // K-line period code
    std::vector<std::unique_ptr<TDrawingDoc>> mDocs;
};

class TDODoc {
public:
    enum TLoadResult { lrLoaded, lrNoFile, lrRefused };

    TDODoc() = default;
    TDODoc(const TDODoc&) = delete;
    TDODoc& operator=(const TDODoc&) = delete;

    // Reads the file (a missing or empty one leaves the documents empty).
    // A refused file leaves the documents as they were; its reason goes to
    // mLastError and the log.
    TLoadResult mLoadFromFile(const QString& APath);
    // Writes the whole file; false (logged, the old file kept) on failure.
    bool mSaveToFile(const QString& APath);
    // The path of the last load or save ("" before either).
    const QString& mPath() const { return FPath; }
    bool mSave() { return !FPath.isEmpty() && mSaveToFile(FPath); }

    // The file's bytes of the documents, and the documents of bytes (false
    // and AError for a refused content; the documents then unchanged).
    QByteArray mToBytes() const;
    bool mFromBytes(const QByteArray& ABytes, QString* AError = nullptr);

    TDrawingDoc* mFindDrawingDoc(const QString& ACode, int APeriod) const;
    // Adds a document under its period (the group made when missing).
    TDrawingDoc* mAddDocItem(int APeriod, std::unique_ptr<TDrawingDoc> ADoc);
    // The document of a security and period, made when missing.
    TDrawingDoc* mGetOrAddDoc(const QString& ACode, int APeriod);
    bool mRemoveDocItem(int APeriod, const TDrawingDoc* ADoc);
    const std::vector<std::unique_ptr<TDODocList>>& mLists() const { return FLists; }
    int mObjectCount() const;
    void mClear() { FLists.clear(); }

    QString mLastError;

    // The program's documents ("CFG/qxdcfg.dat"), set at start for the
    // K-line views (nullptr: each view keeps its own, unsaved).
    static void mSetShared(TDODoc* ADoc);
    static TDODoc* mShared();

private:
    std::vector<std::unique_ptr<TDODocList>> FLists;
    QString FPath;
    QString FRefusedPath;     // a refused file not copied aside: never replaced
};
