#pragma once
// A group of checkable push buttons of which at most one is pressed: like
// exclusive radio buttons, except that clicking the pressed button releases
// it and leaves the whole group released.
//
// The group does not own its buttons; they belong to their parent widgets and
// must outlive the group's use of them (the group is normally a child of the
// same window). The buttons must be checkable.

#include <QtCore/QObject>
#include <QtCore/QVector>

namespace GUI {

class CPushButton;

class CButtonGroup : public QObject
{
    Q_OBJECT

public:
    explicit CButtonGroup(QObject *pParent = nullptr);
    ~CButtonGroup() override = default;

    // Ignores a null button, a negative id, and a button or an id already in
    // the group.
    void AddButton(CPushButton *pButton, int iId);
    // Only button index (in the order added) pressed; any other index
    // releases all. Silent: no button emits anything.
    void UpdateButtonStates(int iIndex);
    // Releases all and reports -1 unless silent.
    void ReleaseButtons(bool bSilent = false);
    void SetEnabled(bool bEnabled);

    int GetButtonCount() const { return static_cast<int>(m_Buttons.size()); }
    CPushButton *GetButton(int iIndex) const;
    // The id of the pressed button, or -1 when all are released.
    int GetPressedId() const;

signals:
    // The id of the button just pressed, or -1 when the click released it.
    void SigButtonPressed(int iId);

public slots:
    void OnButtonClicked();

private:
    QVector<CPushButton *> m_Buttons;
    QVector<int> m_Ids;
};

} // namespace GUI
