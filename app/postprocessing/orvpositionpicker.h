#pragma once
// The editor of an operator parameter that is not a plain number: one, two or
// three points in the image, a tone curve of six points, a colour on the
// colour circle, or up to 32 region shapes. Its 256 values are 128 points
// (x, y); the owner copies them into the operator's parameter row whenever
// valueUpdated() is emitted.

#include "app/frame/globalstate.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QWidget>

#include <array>

class CPostProcessing;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class QMouseEvent;

namespace GUI {
class CComboBox;
}

// The picture area of a picker: reports the pointer relative to its own size,
// each coordinate limited to 0..1.
class OrvPositionPickerLabel : public QLabel
{
    Q_OBJECT

public:
    explicit OrvPositionPickerLabel(QWidget *pParent = nullptr);

signals:
    void mouseMove(float fx, float fy);
    void mouseDrag(float fx, float fy);
    void mousePress(float fx, float fy);
    void mouseRelease(float fx, float fy);

protected:
    void mousePressEvent(QMouseEvent *pEvent) override;
    void mouseReleaseEvent(QMouseEvent *pEvent) override;
    void mouseMoveEvent(QMouseEvent *pEvent) override;

private:
    float RelativeX(const QMouseEvent *pEvent) const;
    float RelativeY(const QMouseEvent *pEvent) const;
};

// The magnifier picture of the dock: any press is a click.
class _QRadarLabel : public QLabel
{
    Q_OBJECT

public:
    explicit _QRadarLabel(QWidget *pParent = nullptr);

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent *pEvent) override;
};

class OrvPositionPicker : public QWidget, public IGlobalStateReceiver
{
    Q_OBJECT

public:
    enum EMode : int32_t { ePoint = 0, eTwoPoints = 1, eThreePoints = 2, eSpline = 3, eColor = 4, eGeometry = 5 };
    enum ESplineMode : int32_t { eSplineGradation = 0, eSplineEffect = 1 };

    static constexpr unsigned kPoints = 128;
    static constexpr unsigned kShapes = 32;
    static constexpr int kPresets = 11;
    // Nearest two points of a line or triangle, and nearest neighbours on a
    // curve, may come; closer moves are refused.
    static constexpr float kMinDistance = 0.05f;

    OrvPositionPicker(EMode mode, const QString &caption, QWidget *pParent, ESplineMode family = eSplineGradation);
    ~OrvPositionPicker() override;

    void SetMode(EMode mode);
    EMode Mode() const { return static_cast<EMode>(m_eMode); }
    void SetPostProcessing(CPostProcessing *pPostProcessing) { m_pPostProcessing = pPostProcessing; }
    void SetDisplayColorMode(unsigned mode) { m_uiDisplayColorMode = mode; }
    void SetPositionType(unsigned type) { m_uiPositionType = type; }

    void GetValues(float *pDestination) const;
    void GetDefaultValues(float *pDestination) const;
    // Point indices of 128 or more are refused by every getter and setter.
    void GetPos(float *pX, float *pY, unsigned point) const;
    void SetPos(float x, float y, unsigned point);
    void setPos(float x, float y, unsigned point);
    void SetColor(int r, int g, int b);
    void SetColor(float r, float g, float b);
    void setColor(int r, int g, int b);
    void SetDefaultValue(float x, float y, unsigned point);
    void SetDefaultValue(int r, int g, int b);
    void SetDefaultValue(float r, float g, float b);
    void ResetToDefaultValues(bool redraw);
    // Shape 0..31; the outputs first and the shape last, as everywhere.
    void SetGeometry(float type, float radiusX, float radiusY, float sharpness, float exponent, float intensity,
                     float centerX, float centerY, unsigned shape);
    void GetGeometry(float *pType, float *pRadiusX, float *pRadiusY, float *pSharpness, float *pExponent,
                     float *pIntensity, float *pCenterX, float *pCenterY, unsigned shape) const;
    void SetSpinBoxesVisible(bool visible);
    void UpdateExposureSeries();
    void UpdateDisplay();
    void ForceValueUpdate() { emit valueUpdated(); }
    void PosToColor(float x, float y, int &r, int &g, int &b) const;
    void ColorToPos(int r, int g, int b, float &x, float &y) const;
    void ClampMinDist(float &x, float &y, unsigned point) const;
    static void SetSpinBoxValue(QSpinBox *pSpinBox, int value);

    // --- Curve presets and curve files (orvpositionpicker_spline.cpp) ---
    static const float (&s_ppppfSplineDefaults)[2][kPresets][kPoints][2];
    void SetSplineMode(ESplineMode family, unsigned preset);
    void RefreshComboBox();
    // False when the file could not be written.
    bool SplineToSettings(const QString &path);
    // Takes the six points only when the resulting curve is sound (finite,
    // 0..1, starting at x 0, ending at x 1, x rising by at least the minimum
    // distance); false, with the curve unchanged, otherwise.
    bool SplineFromSettings(const QString &path);
    // The file the clipboard buttons share between pickers.
    static QString ClipboardFile();
    // The per-user folder ("/" at the end) that holds the clipboard file.
    static QString s_strUserFolder;

    bool eventFilter(QObject *pObject, QEvent *pEvent) override;
    void eventActivate() override;
    void eventDeactivate() override;

    // -1 no pick, 0 a position pick, 4 a colour pick.
    static int32_t s_ePickingMode;

signals:
    void valueUpdated();

public slots:
    void spinboxEditingFinished();
    void comboBoxIndexChanged(int index);
    void mouseMove(float fx, float fy);
    void mouseDrag(float fx, float fy);
    void mousePress(float fx, float fy);
    void mouseRelease(float fx, float fy);
    void pipetteButtonClicked();
    void OnPositionButtonClicked();
    void toClipboardButtonClicked();
    void fromClipboardButtonClicked();
    // Through the dock host's curve file dialogs; a file whose curve is
    // refused leaves the curve as it was and says so.
    void saveButtonClicked();
    void loadButtonClicked();

protected:
    void showEvent(QShowEvent *pEvent) override;

private:
    // A pick button's click: ends a pick started by that button's own press
    // under the mouse, else starts one while the button is down.
    void PickButtonClicked(bool &underMouse, QPushButton *pButton);

public:
    bool m_bFirstShow = false;
    int32_t m_eMode = -1;
    std::array<float, 2 * kPoints> m_fValues{};
    std::array<float, 2 * kPoints> m_fDefaults{};
    ESplineMode m_eSplineMode = eSplineGradation;
    unsigned m_uiDefaultPreset = 1;
    unsigned m_uiDisplayColorMode = 0;
    unsigned m_uiPositionType = 0;
    int m_iGrabbed = -1;
    CPostProcessing *m_pPostProcessing = nullptr;
    QLabel *m_pCaption = nullptr;
    QStackedWidget *m_pStack = nullptr;
    QPushButton *m_pPipetteButton = nullptr;
    QPushButton *m_pPositionButton = nullptr;
    std::array<QLabel *, 3> m_pCoordLabels{};
    std::array<QSpinBox *, 3> m_pSpinBoxes{};
    GUI::CComboBox *m_pGradationCombo = nullptr;
    GUI::CComboBox *m_pEffectCombo = nullptr;
    QPushButton *m_pToClipboardButton = nullptr;
    QPushButton *m_pFromClipboardButton = nullptr;
    QPushButton *m_pSaveButton = nullptr;
    QPushButton *m_pLoadButton = nullptr;
    OrvPositionPickerLabel *m_pLabel = nullptr;
    QWidget *m_pFirstPage = nullptr;
    bool m_bPickPress = false;
    // A redraw put off while another thread's operation held the engine.
    bool m_bDisplayRetryQueued = false;
    bool m_bPipetteUnderMouse = false;
    bool m_bPositionUnderMouse = false;

private:
    void BuildFileButtons(class QVBoxLayout *pLayout);
    void EndPickIfOurs();
};
