#pragma once
// The values the crop window edits and hands back: the crop and caption
// settings of one crop, the window's result, and the chosen aspect ratio with
// its presets.

#include "helper/helper_types.h"

#include <QtCore/QMetaType>
#include <QtCore/QString>

// Settings of one crop: the part of the picture to keep, the help lines the
// crop view draws and the caption burnt into a saved picture.
struct SCropData
{
    SCropData() { Reset(); }
    void Reset();

    bool m_bCropUsed;             // a crop rectangle applies
    bool m_bTextBottom;           // caption at the bottom (true) or at the top
    bool m_bTextBackground;       // caption over a dark box
    bool m_bShowCenter;           // mark the centre of the selection
    bool m_bHelperFlipX;          // golden spiral mirrored left to right
    bool m_bHelperFlipY;          // golden spiral mirrored top to bottom
    bool m_bHelperSpiralFrames;   // spiral drawn with the frames of its squares
    float m_fAspectRatio;         // width / height; 0 or less is free
    float m_fHelperRatio;         // division of the help lines; -1 none
    int m_iHelperType;            // 0 none, 1 straight lines, 2 golden spiral
    int m_iFontSize;              // 0 small, 1 normal, 2 large; others draw no caption
    QString m_strSubTitle;        // caption; empty is none
    QString m_strFontName;        // caption font family
    Helper::SRangedRectRel m_rcCropRel; // relative to the picture, each edge 0..1
};

// What the crop window's Show returns.
struct SCropResult
{
    SCropResult() { Reset(); }
    void Reset()
    {
        m_bCancelled = true;
        m_CropData.Reset();
    }

    bool m_bCancelled;
    SCropData m_CropData;
};

// The aspect ratio A : B chosen in the crop window, by preset.
class CAspectRatio
{
public:
    // The presets; the numbers are the rows of the preset table.
    enum ERatios : qint32 {
        eFREE = 0,          // no ratio kept
        eFREE_AB_FIXED = 1, // the picture's own ratio
        eFREE_AB = 2,       // typed in
        eDIN_A4 = 38,
        eDIN_A4_UPRIGHT = 39,
        eCOUNT = 72
    };

    static constexpr float fASPECT_VALUE_MIN = 1.0f;
    static constexpr float fASPECT_VALUE_MAX = 999.99f;

    // One row of the preset table.
    struct SPreset
    {
        const char *m_pTextId;    // translated in the context "CCropWindow"
        const char *m_pSuffix;    // appended untranslated; null for none
        bool m_bUpright;          // the translated "(hoch)" follows
        bool m_bSeparatorBefore;  // the list starts a group with this entry
        float m_fA;
        float m_fB;               // A and B; -1 where the row has no fixed pair
    };
    static const SPreset &Preset(int number); // number 0 .. eCOUNT - 1
    static QString EntryText(int number);    // the list entry of a preset

    CAspectRatio();

    void Reset() { Set(eFREE); }
    void Set(int number);
    void Set(float a, float b, int number);
    void SetValue(unsigned int index, float value);
    void SetFixedAB(float a, float b);
    float GetValue(unsigned int index) const;
    float Ratio() const;
    bool InputAvailable() const { return m_eRatio > eFREE_AB_FIXED; }

    ERatios m_eRatio = eFREE;
    float m_fFixedA = 1.0f;
    float m_fFixedB = 1.0f;
    float m_fValues[2] = {1.0f, 1.0f};
};

Q_DECLARE_METATYPE(CAspectRatio::ERatios)
