// The classification ("classdict.xml"): areas, groups and security sets, the
// security-set records lists are built from, and the list tabs of the
// configuration that point at those sets.
//
// API
//   bool       parseClassDict(xmlBytes, TClassDict& out, QString* error)
//   QByteArray writeClassDict(const TClassDict&)          (UTF-8, round-trips)
//   QList<TCommSetRec> commSetsOf(const TClassDict&)     (document order)
//   bool       parseListTabs(configXmlBytes, TListTabsConfig& out, QString* error)
//   QByteArray writeListTabs(const TListTabsConfig&)     (a <PLTabs>/<PLTabs2> fragment)
//
// Document layout:
//   <classdict>                                   root (any name)
//     <area name="...">                           root children named "area"
//       <group name="...">                        any child element of an area
//         <set id="1" name="上证A股" class="1" mode="0"/>   any child of a group
//
//   "id" is the set id the server knows the set by, "class" the
//   TCommodityType ordinal, "mode" 3 or 4 marks a plate class (its plates
//   arrive later as sets of their own). A set named "美国原油" or "布伦特油"
//   is a commodity (ctCOMM) whatever its class says.
//
// List tabs, children of the configuration root:
//   <PLTabs>
//     <tab name="沪深" type="0"><cs csID="1"/><cs csID="2"/></tab>
//     <tab name="板块" type="1"><cs csID="40"/></tab>   type 1: plate tab
//     <tab name="商品" type="2"><cs csID="60"/></tab>   type 2: commodities tab
//   </PLTabs>
//   <PLTabs2>
//     <tab name="沪深"><cs csID="1" name="沪A"/>...</tab>
//   </PLTabs2>
//   "csID" names a set by its set id; TSecurityRegistry::mSetListTabs turns
//   the ids into positions in its set list.
#pragma once

#include "model/CommodityTypes.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

// One set of the classification.
struct TClassSet {
    uint32_t mcID = 0;
    QString mstrName;
    uint8_t miClass = 0;               // TCommodityType ordinal as written
    int miMode = 0;
    bool isPlateSet() const { return miMode == 3 || miMode == 4; }
    bool operator==(const TClassSet&) const = default;
};

struct TClassGroup {
    QString mstrName;
    QList<TClassSet> mSets;
    bool operator==(const TClassGroup&) const = default;
};

struct TClassArea {
    QString mstrName;
    QList<TClassGroup> mGroups;
    bool operator==(const TClassArea&) const = default;
};

struct TClassDict {
    QList<TClassArea> mAreas;
    bool operator==(const TClassDict&) const = default;
};

// One security set as lists use it: a classification set, a plate of a
// plate class, or a watch-list group.
struct TCommSetRec {
    uint32_t mcID = 0;                 // set id (a plate: position in its class)
    QString mstrCode;                  // plates: "B$" + code
    QString mstrName;
    TCommodityType meCommType = ctINDEX;
    bool mbPlateSet = false;
    QList<uint16_t> mMemberList;
    bool operator==(const TCommSetRec&) const = default;
};

// Type a classification set stands for (the crude-oil rule applied; an
// ordinal beyond the known kinds reads as ctOTHER_STOCK).
TCommodityType classSetType(const TClassSet& s);

bool parseClassDict(QByteArrayView xml, TClassDict& out, QString* error = nullptr);
QByteArray writeClassDict(const TClassDict& dict);
QList<TCommSetRec> commSetsOf(const TClassDict& dict);

// ---------------------------------------------------------------------------
// List tabs of the configuration.
enum TPLTabKind : uint8_t { pltkNormal = 0, pltkPlate = 1, pltkOil = 2 };

struct TPLTabDef {
    QString mstrName;
    TPLTabKind meKind = pltkNormal;
    QList<uint32_t> mSetIDs;           // "csID" of the children, in order
    bool operator==(const TPLTabDef&) const = default;
};

struct TPLTabObj {
    uint32_t csID = 0;
    QString sName;
    bool operator==(const TPLTabObj&) const = default;
};

struct TPLTab2Def {
    QString mstrName;
    QList<TPLTabObj> mItems;
    bool operator==(const TPLTab2Def&) const = default;
};

struct TListTabsConfig {
    QList<TPLTabDef> mTabs;            // "PLTabs"
    QList<TPLTab2Def> mTabs2;          // "PLTabs2"
    bool operator==(const TListTabsConfig&) const = default;
};

// Reads "PLTabs" and "PLTabs2" from a whole configuration document; missing
// elements leave the lists empty. False only for a malformed document.
bool parseListTabs(QByteArrayView configXml, TListTabsConfig& out, QString* error = nullptr);
// The two elements as an XML fragment (for a generated configuration).
QByteArray writeListTabs(const TListTabsConfig& tabs);
