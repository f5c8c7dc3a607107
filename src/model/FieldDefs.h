// List fields and column sets: the vocabulary of list columns (field ids,
// kinds, value kinds), the column description TField, the column-set
// families, and the field catalog with its default, special and user column
// sets as read from "config.xml" and "custom.xml".
//
// API
//   TField, TFieldID (72 ids), TFieldType, TFieldValueType, TListFieldsType,
//   TPLType, TFontStyles (+ parseFontStyles / fontStylesText)
//   listFieldsTypeOf(TCommodityType)          family of a security kind
//   TPLFieldSets                               the catalog and column sets:
//     mLoadPLFields(config)      "PLFields"     -> FPLFields (position = id)
//     mLoadPLDefFields(config)   "PLDefFields"  -> FPLDefFields, FPLFixedColCnt
//     mLoadPLSpecFields(config)  "PLSpecFields" -> FPLSpecFields, FPLSpecFixedColCnt
//     mResetPLCusFields()        user sets = copies of the defaults
//     mLoadPLCusFields(custom)   "PLCusFields" of custom.xml overlays them
//     mPLBackToDefault / mPLReplaceField / mPLInsertField / mPLDeleteField /
//     mPLSetFieldSize            edit custom.xml, then reload the user sets
//     GetPLFields, mGetDefFields, mGetCusFields, mGetFixedColCnt,
//     mGetSpecFields, mGetSpecFixedColCnt
//
// Configuration format (children of the document element):
//   <PLFields>                  one child per field, in id order (name free)
//     <F id="3" name="最新" type="0" valueType="0" isDyna="true" prec="2"
//        width="70" fontColor="9474192" fontName="宋体" fontCharset="134"
//        fontSize="13" fontStyles="0000" valid="true" netID="3"/>
//   <PLDefFields><Fields type="1" fixedCols="3"><F id="0"/>...</Fields></PLDefFields>
//   <PLSpecFields><Fields type="2" fixedCols="2"><F id="1" width="90"/>...</Fields></PLSpecFields>
//   custom.xml: <PLCusFields><Fields type="1"><Field id="0" width="40"/>...</Fields></PLCusFields>
#pragma once

#include "model/CommodityTypes.h"

#include <QDomDocument>
#include <QList>
#include <QString>

#include <array>
#include <cstdint>

// Which quantity of a security a column shows.
enum TFieldID : uint8_t {
    fidXH, fidName, fidCode, fidXJ, fidZhangFu, fidZhangDie, fidZLJLR, fid5DayZF, fid20DayZF, fidSSHY,
    fidZhangSu, fidXS, fidZongShou, fidLB, fidHSL, fidZE, fidZuoShou, fidJK, fidZG, fidZuiDi,
    fidJJ, fidZhenFu, fidWBuyJ, fidWSellJ, fidNP, fidWP, fidNWB, fidWC, fidWB, fidZGB,
    fidLTGB, fidLTAG, fidLTBG, fidLTBL, fidGDRS, fidRJCGS, fidZSZ, fidLTSZ, fidDTSYL, fidJTSYL,
    fidSJL, fidMGSY, fidMGJZC, fidLRZE, fidJLR, fidJLRZZL, fidZCZJ, fidLDZC, fidGDZC, fidWXZC,
    fidZYYWSR, fidZYLRL, fidZJCSYL, fidZCFZBL, fidFZHJ, fidGDQYHJ, fidGJJ, fidMGGJJ, fidTZSYZB, fidTag,
    fidLZG, fidZDFB, fidGPS, fidCC, fidZCC, fidZC, fidJSJ, fidZJSJ, fidBuy1L, fidSell1L,
    fidDeLei, fidPreAlert,
};
constexpr int kFieldIDCount = int(fidPreAlert) + 1;
static_assert(kFieldIDCount == 72);

// Kind of a field: groups the column menu, ftExtra/ftAssist draw no caption.
enum TFieldType : uint8_t {
    ftDynamic, ftStatic, ftCapital, ftFinance, ftExtra, ftAssist, ftIndex, ftCommodity, ftPlateIdx, ftFuture,
};

// Value kind carried with each field.
enum TFieldValueType : uint8_t {
    fvtPrice, fvtPercent, fvtInt, fvtBigInt, fvtCardinal, fvtFloat, fvtDouble, fvtText, fvtDate, fvtTime,
    fvtDateTime, fvtBool, fvtIncrement, fvtCode, fvtPriceDelta, fvtAmount, fvtVolume, fvtImage, fvtCustomDraw,
};

// Font style set of a cell.
enum TFontStyle : uint8_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = uint8_t;

// "fontStyles": four characters '0'/'1' — strike-out, underline, italic, bold.
TFontStyles parseFontStyles(QStringView text);
QString fontStylesText(TFontStyles styles);

// One column: a value record copied in and out of the lists.
struct TField {
    TFieldID meID = fidXH;
    QString mstrName;
    TFieldType meType = ftDynamic;
    TFieldValueType meValueType = fvtPrice;
    bool mbDyna = false;
    uint8_t mbyPrec = 2;
    int miWidth = 70;
    int miFontColor = 9474192;                 // 0x00BBGGRR, grey #909090
    QString mstrFontName = QStringLiteral("System");
    uint8_t mbyFontCharset = 134;              // GB2312
    int miFontSize = 13;
    TFontStyles mFontStyles = 0;
    bool mbValid = false;
    uint8_t mbyNetField = 0;                   // the server's sort code, 0 = none
    bool operator==(const TField&) const = default;
};

// Column-set family of a list.
enum TListFieldsType : uint8_t { lftIndex, lftStock, lftFuture, lftCommodity, lftExchange };
constexpr int kListFieldsTypeCount = 5;

// Kind of a quote list.
enum TPLType : uint8_t {
    pltNormal, pltZXG, pltPlate, pltStkPlank, pltInteFuture, pltIntePlate, pltInteZXG,
    pltPlateMember, pltMiniPlateMem, pltMultiMember, pltConSel,
};
constexpr int kSpecFieldsCount = 7;            // special sets indexed by TPLType 0..6

// Family of the lists showing securities of this kind.
TListFieldsType listFieldsTypeOf(TCommodityType type);

class TPLFieldSets {
public:
    // --- loading (start-up order: PLFields, PLDefFields, PLSpecFields, later
    // ResetPLCusFields and LoadPLCusFields) ------------------------------------
    void mLoadPLFields(const QDomDocument& config);
    void mLoadPLDefFields(const QDomDocument& config);
    void mLoadPLSpecFields(const QDomDocument& config);
    void mResetPLCusFields();
    void mLoadPLCusFields(const QDomDocument& custom);

    // --- editing the user sets: each changes custom.xml and reloads -------------
    // A family with no "Fields" element in custom.xml (or no "PLCusFields" at
    // all) is first written there as its default set, so that an edit of a
    // family the user never touched is kept.
    void mPLBackToDefault(const QDomDocument& config, QDomDocument& custom, int lft);
    void mPLReplaceField(const QDomDocument& config, QDomDocument& custom, int lft, int iIndex, int iID);
    void mPLInsertField(const QDomDocument& config, QDomDocument& custom, int lft, int iIndex);
    void mPLDeleteField(const QDomDocument& config, QDomDocument& custom, int lft, int iIndex);
    void mPLSetFieldSize(const QDomDocument& config, QDomDocument& custom, int lft, int iIndex, int iWidth);

    // --- reading ---------------------------------------------------------------------
    const QList<TField>& GetPLFields() const { return FPLFields; }
    const QList<TField>& mGetDefFields(int lft) const;
    const QList<TField>& mGetCusFields(int lft) const;
    int mGetFixedColCnt(int lft) const;
    const QList<TField>& mGetSpecFields(int plt) const;
    int mGetSpecFixedColCnt(int plt) const;

    QList<TField> FPLFields;
    std::array<QList<TField>, kListFieldsTypeCount> FPLDefFields;
    std::array<int, kListFieldsTypeCount> FPLFixedColCnt{};
    std::array<QList<TField>, kListFieldsTypeCount> FPLCusFields;
    std::array<QList<TField>, kSpecFieldsCount> FPLSpecFields;
    std::array<int, kSpecFieldsCount> FPLSpecFixedColCnt{};

private:
    // The "Fields" element of family lft in custom.xml, created from the
    // default set when missing; null when there is no default set to copy.
    QDomElement cusFieldsOf(const QDomDocument& config, QDomDocument& custom, int lft);
    QList<QDomElement> fieldChildren(const QDomElement& fields) const;
    void loadSets(const QDomDocument& config, const QString& element, int count,
                  QList<TField>* lists, int* fixedCounts, bool widths) const;
};

// One catalog entry from its element (the TField defaults for absent
// optional attributes).
TField fieldFromElement(const QDomElement& e);
