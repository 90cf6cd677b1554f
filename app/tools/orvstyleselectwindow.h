#pragma once
// The dialog "Interface Stil anpassen": the user picks the colour of the free
// interface style in a field painted by the engine (hues across, fading to
// grey downward; "helles Design" paints its brighter variant) and chooses the
// round design. The window only edits the two values and hands them back:
// the caller gives them with SetData, runs the dialog modally and reads
// CurrentColor and CurrentRound afterwards, which change only when the user
// confirmed with "Übernehmen". Storing and applying a style is the caller's.

#include "app/frame/orvdialogs.h"

#include <QtWidgets/QLabel>

class QCheckBox;
class QMouseEvent;
class QPushButton;
class QShowEvent;

// A label that reports where the mouse is pressed or dragged on it, relative
// to its size and kept inside it (0.001 to 0.999). It does not track the
// mouse, so moves are reported only while a button is held.
class OrvStyleColorLabel : public QLabel
{
    Q_OBJECT

public:
    explicit OrvStyleColorLabel(QWidget *parent = nullptr);
    ~OrvStyleColorLabel() override;

signals:
    void valueSelected(float x, float y);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    void reportPosition(const QMouseEvent *event);
};

class OrvStyleSelectWindow : public OrvInfoDialog
{
    Q_OBJECT

public:
    // The colour field and the preview are painted at these sizes; the
    // marker of a colour is searched on a grid of 400 x 100 points.
    static constexpr int kFieldWidth = 350;
    static constexpr int kFieldHeight = 150;
    static constexpr int kPreviewSize = 150;
    static constexpr int kSearchWidth = 400;
    static constexpr int kSearchHeight = 100;

    explicit OrvStyleSelectWindow(QWidget *parent = nullptr);
    ~OrvStyleSelectWindow() override;

    // The colour (0xRRGGBB) and round design to start from; called before
    // every showing. The bright box and the marker are set when the window
    // is shown.
    void SetData(int colour, bool round);
    // What the caller reads after the dialog has closed: the values given to
    // SetData unless the user confirmed.
    int CurrentColor() const { return m_iCurrentColor; }
    bool CurrentRound() const { return m_bCurrentRound; }
    // The values being edited: the field's colour under the marker and the
    // state of the round box.
    int EditedColor() const { return m_iEditedColor; }
    bool EditedRound() const { return m_bEditedRound; }

    // Repaints the field in the variant of the bright box with the marker at
    // (x, y), takes the colour under the marker as the edited colour and
    // fills the preview with it.
    void updateColorSelectLabel(float x, float y);

    OrvStyleColorLabel *ColorField() const { return m_pColorSelectLabel; }
    OrvStyleColorLabel *Preview() const { return m_pColorLabel; }
    QCheckBox *BrightCheckBox() const { return m_pBrightCheckBox; }
    QCheckBox *RoundCheckBox() const { return m_pBorderCheckBox; }
    QPushButton *ConfirmButton() const { return m_pConfirmButton; }
    QPushButton *DiscardButton() const { return m_pDiscardButton; }

public slots:
    void styleColorSelected(float x, float y);
    void brightCheckBoxClicked();
    void borderCheckBoxClicked();
    void discardClicked();
    void confirmClicked();
    void done(int r) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    // Set by SetData before the first showing; the window is never shown
    // without it.
    int m_iCurrentColor = 0;
    bool m_bCurrentRound = false;
    int m_iEditedColor = 0;
    bool m_bEditedRound = false;
    float m_fPickX = 0.5f;
    float m_fPickY = 0.5f;
    OrvStyleColorLabel *m_pColorSelectLabel = nullptr;
    OrvStyleColorLabel *m_pColorLabel = nullptr;
    QCheckBox *m_pBorderCheckBox = nullptr;
    QCheckBox *m_pBrightCheckBox = nullptr;
    QPushButton *m_pDiscardButton = nullptr;
    QPushButton *m_pConfirmButton = nullptr;
};
