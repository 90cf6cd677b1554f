#pragma once
// The framed panel that groups the controls of one section of a window. Its
// border takes the theme's border colour each time it is shown, so a theme
// change reaches it at the next show.

#include <QtWidgets/QFrame>

class QShowEvent;

namespace GUI {

class CSectionFrame : public QFrame
{
    Q_OBJECT

public:
    // Selects by the object name "Frame", not by type, so the labels inside
    // the section (a label is a frame too) keep their own borders.
    static constexpr const char *pcSTYLE_SHEET = "#Frame { border: 1px solid; border-color: #STYLE_BORDERCOLOR; }";

    explicit CSectionFrame(QWidget *pParent = nullptr);
    ~CSectionFrame() override = default;

protected:
    void showEvent(QShowEvent *pEvent) override;
};

} // namespace GUI
