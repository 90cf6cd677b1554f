#pragma once
// Push buttons of the panels: one that marks a modified setting with a
// coloured border, and one that asks its owner for a context menu.

#include <QtCore/QPoint>
#include <QtGui/QColor>
#include <QtWidgets/QPushButton>

class QContextMenuEvent;

namespace GUI {

class CPushButton : public QPushButton
{
    Q_OBJECT

public:
    static constexpr const char *pcMODIFIED_STYLE = "QPushButton { border: 2px solid COLOR_TAG; }";

    explicit CPushButton(QWidget *pParent = nullptr);
    ~CPushButton() override = default;

    void SetModifiedColor(const QColor &color);
    QColor GetModifiedColor() const { return m_ModifiedColor; }
    // The modified border, or no style at all: the button's whole style sheet
    // is owned by this mark.
    void SetModified(bool bModified);
    // Silent: the state changes without toggled() or any other signal.
    void SetChecked(bool bChecked, bool bSilent = false);

private:
    QColor m_ModifiedColor = Qt::red;
};

// A button whose right click asks the owner for the menu with the button's
// id, shown at the click's global position. Without an id (-1), while
// disabled, or while unchecked when only a checked button offers its menu,
// nothing is asked. The click passes on to the parent either way.
class CContextMenuPushButton : public QPushButton
{
    Q_OBJECT

public:
    explicit CContextMenuPushButton(QWidget *pParent = nullptr);
    ~CContextMenuPushButton() override = default;

    void SetContextMenuId(int iId) { m_iContextMenuId = iId; }
    int GetContextMenuId() const { return m_iContextMenuId; }
    void SetCheckedOnly(bool bCheckedOnly) { m_bCheckedOnly = bCheckedOnly; }
    bool IsCheckedOnly() const { return m_bCheckedOnly; }

signals:
    void SigContextMenu(int iId, QPoint globalPosition);

protected:
    void contextMenuEvent(QContextMenuEvent *pEvent) override;

private:
    int m_iContextMenuId = -1;
    bool m_bCheckedOnly = false;
};

} // namespace GUI
