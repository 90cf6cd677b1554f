#pragma once
// The slider of most panels of the application: a row of texts (low end,
// optionally a name, a value box and a unit, high end) above a thin slider.
//
// OrvSlider is itself the abstract slider that owners talk to: it holds the
// range, the value and the steps. The inner slider and the value box only
// show that value and take the user's input; whatever moves one of them is
// put back into all three, so they never disagree. Values are rounded to a
// quantum, and offered also as fractions of the range, in two families that
// round differently:
//   - SetValueF and SetCenterValueF scale by the range plus one, so every
//     integer value covers an equal share of 0..1 (projects store these);
//   - SetValueFloat and SetCenterValueFloat round to the nearest value.
//
// The owner hears three things: valueUpdated() when the value really changed,
// controlUpdated() while the handle is dragged (only with update while
// dragging) and controlFinished() when an adjustment ends. The program's own
// setters are silent.
//
// A radius slider (m_bIsRadius) follows the engine's calculation quality:
// at each paint its maximum becomes the constructed maximum scaled by twice
// the quality, and it hands its value to the engine as the actual radius.

#include <QtCore/QString>
#include <QtWidgets/QAbstractSlider>
#include <QtWidgets/QSlider>

#include <climits>

class QHBoxLayout;
class QKeyEvent;
class QLabel;
class QMouseEvent;
class QPaintEvent;
class QShowEvent;
class QSpacerItem;
class QWheelEvent;

namespace GUI {
class CSpinBox;
}

// The inner slider of an OrvSlider. Held keys would flood the owner with
// recalculations, so a key is taken only when the key interval has passed
// since the last key taken; the others are dropped. The wheel acts only
// while the slider has the focus. A click on the groove moves the handle to
// the clicked place at the release.
class _QSlider : public QSlider
{
    Q_OBJECT
    friend class OrvSlider;

public:
    static constexpr double dDEFAULT_KEY_INTERVAL = 100.0;

    _QSlider(Qt::Orientation orientation, QWidget *pParent);
    ~_QSlider() override = default;

    // Milliseconds; negative values and NaN count as 0 (every key is taken).
    void SetKeyInterval(double dMilliseconds);
    double GetKeyInterval() const { return m_dKeyInterval; }

protected:
    void mouseReleaseEvent(QMouseEvent *pEvent) override;
    void wheelEvent(QWheelEvent *pEvent) override;
    void keyPressEvent(QKeyEvent *pEvent) override;

private:
    double m_dKeyInterval = dDEFAULT_KEY_INTERVAL;
    double m_dLastKeyTime = 0.0;
    float m_fWheelRemainder = 0.0f; // single steps of the wheel not yet taken
};

class OrvSlider : public QAbstractSlider
{
    Q_OBJECT

public:
    // A step argument of this value selects the step that suits the range.
    static constexpr int iAUTOMATIC_STEP = 5;
    // Two presses on the handle at most this far apart restore the centre.
    static constexpr double dDOUBLE_PRESS_INTERVAL = 200.0;
    // The last reported value when there is none: the next value is reported.
    static constexpr int iNO_REPORTED_VALUE = INT_MAX;

    // Range min..max, automatic step, quantum 1, no gradient; name, value box
    // and unit hidden.
    OrvSlider(QWidget *pParent, const QString &strLow, const QString &strHigh, int iMin, int iMax);
    // As above over 0..100.
    OrvSlider(QWidget *pParent, const QString &strLow, const QString &strHigh);
    // Range 0..100 in percent, automatic step, quantum 1, no gradient.
    OrvSlider(QWidget *pParent, const QString &strName, const QString &strLow, const QString &strHigh,
              bool bCentered);
    // Automatic step, quantum 1, no gradient.
    OrvSlider(QWidget *pParent, const QString &strName, const QString &strLow, const QString &strHigh,
              const QString &strUnit, int iMin, int iMax, bool bCentered);
    // iStep == iAUTOMATIC_STEP picks the step that suits the range; quantum 0
    // counts as 1; stops of one character or less mean no gradient.
    OrvSlider(QWidget *pParent, const QString &strName, const QString &strLow, const QString &strHigh,
              const QString &strUnit, int iMin, int iMax, int iStep, unsigned int uiQuantum,
              bool bUpdateWhileDragging, const QString &strStops, bool bCentered);
    ~OrvSlider() override = default;

    // Value as an integer. SetValueInt rounds to the quantum and sets the
    // slider, the value box and the inner slider silently (each clamps it).
    void SetValueInt(int iValue);
    int GetValueInt() const { return value(); }
    // Clamped into the current range.
    void SetCenterValueInt(int iValue);
    int GetCenterValueInt() const { return m_iCenterValue; }
    // Sets the centre value silently; its next report is made even when it
    // equals the last one (a release after a double press reports it).
    void SetToCenterValue();

    // Fractions scaled by the range plus one: min + trunc((max - min + 1) x),
    // x clamped to 0..1. SetResetToValueF also takes the value as reported.
    void SetValueF(float fValue);
    void SetResetToValueF(float fValue);
    // min + trunc((max - min) x), x clamped to 0..1.
    void SetCenterValueF(float fValue);
    // (value - min) / (max - min), not clamped; 0 over an empty range.
    float GetValueF() const;
    float GetCenterValueF() const;

    // Fractions rounded to the nearest value: min + round((max - min) x),
    // clamped into the range.
    void SetValueFloat(float fValue);
    void SetCenterValueFloat(float fValue);
    // (value - min) / (max - min) clamped to 0..1; 0 over an empty range.
    float GetValueFloat() const;
    float GetCenterValueFloat() const;

    unsigned int GetQuantum() const { return m_uiQuantum; }

    // Reporting while the handle is dragged (valueUpdated and controlUpdated
    // at each new position) instead of once at its release.
    void SetUpdateWhileDragging(bool bEnabled) { m_bUpdateWhileDragging = bEnabled; }
    bool GetUpdateWhileDragging() const { return m_bUpdateWhileDragging; }
    // Whether two quick presses on the handle restore the centre value.
    void SetDoublePressToCenter(bool bEnabled) { m_bDoublePressToCenter = bEnabled; }
    bool GetDoublePressToCenter() const { return m_bDoublePressToCenter; }
    // The least time between two keys the inner slider takes.
    void SetKeyInterval(double dMilliseconds);

    // Appearance.
    void SetName(const QString &strName);
    QString GetName() const { return m_strName; }
    void SetValueWidth(int iWidth);
    void SetValueVisible(bool bVisible);
    void SetMidAreaVisible(bool bVisible);
    // Paints the groove with a horizontal gradient over the stop list
    // ("stop:0 #3f3f3f, stop:1 #bfbfbf"); one character or less changes
    // nothing, so a groove keeps its last gradient.
    void SetStyleSheet(const QString &strStops);
    // Enables or disables the slider and its children without signals, and
    // hides the number of a disabled slider.
    void SetEnabled(bool bEnabled);
    void SetValueFontStyle();
    void SetConstantStyleSheets();
    // The inner slider performs the action while the slider is enabled.
    void TriggerAction(QAbstractSlider::SliderAction action);

    _QSlider *InnerSlider() const { return m_pSlider; }
    GUI::CSpinBox *ValueBox() const { return m_pSpinBox; }

    // For tests: replaces the clock of the double press and of the key
    // interval (MP_UI_GetActualTime, milliseconds); nullptr restores it.
    static void SetTimeSource(double (*pSource)());

    // Set by the owner to make this a radius slider.
    bool m_bIsRadius = false;

signals:
    void valueUpdated();
    void controlUpdated();
    void controlFinished();

public slots:
    void spinboxUpdated();
    void sliderUpdated();
    void sliderClicked();
    void updateSpinBoxValue(int iValue);

protected:
    void wheelEvent(QWheelEvent *pEvent) override;
    void paintEvent(QPaintEvent *pEvent) override;
    void showEvent(QShowEvent *pEvent) override;
    void sliderChange(SliderChange change) override;

private:
    void Construct(const QString &strName, const QString &strLow, const QString &strHigh, const QString &strUnit,
                   int iMin, int iMax, int iStep, unsigned int uiQuantum, const QString &strStops,
                   bool bMidAreaVisible, bool bCentered);
    void CreateMidArea(QHBoxLayout *pRow, const QString &strName, const QString &strUnit);
    void CreateMidAreaCentered(QHBoxLayout *pRow, const QString &strName, const QString &strUnit);
    void CreateValueBox();
    void EmitValueUpdated();
    void FollowCalculationQuality();
    int AutomaticSingleStep() const;
    int RoundToQuantum(int iValue) const;

    GUI::CSpinBox *m_pSpinBox = nullptr;
    _QSlider *m_pSlider = nullptr;
    bool m_bStyleSheetsSet = false;
    double m_dLastPressTime = 0.0;
    int m_iCenterValue = 0;
    unsigned int m_uiQuantum = 1;
    bool m_bUpdateWhileDragging = false;
    bool m_bDoublePressToCenter = true;
    QLabel *m_pLowLabel = nullptr;
    QLabel *m_pHighLabel = nullptr;
    QLabel *m_pNameLabel = nullptr;
    QLabel *m_pUnitLabel = nullptr;
    QString m_strName;
    QString m_strUnit;
    QSpacerItem *m_pSpacerBefore = nullptr;
    QSpacerItem *m_pSpacerAfter = nullptr;
    int m_iBaseMin = 0;
    int m_iBaseMax = 0;
    int m_iLastReportedValue = iNO_REPORTED_VALUE;
};
