#pragma once
// Answers the message boxes a widget test provokes, as a user would: once a
// box is shown and runs its own event loop, it is handed to the test's
// answer (tests/support/modalwindows.h).

#include "tests/support/modalwindows.h"

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QMessageBox>

#include <functional>
#include <utility>

namespace TestMessageBoxes {

// Clicks the box's button of the given text; false when it has none.
inline bool ClickButton(QMessageBox *box, const QString &text)
{
    for (QAbstractButton *button : box->buttons()) {
        if (button->text() == text) {
            button->click();
            return true;
        }
    }
    return false;
}

// Hands every message box that shows while it lives to the answer, which
// closes it (clicks a button, rejects it) and may note what the box says.
// eFirst stops after the first box.
class CMessageBoxAnswerer
{
public:
    enum EBoxes
    {
        eEvery,
        eFirst,
    };
    using Answer = std::function<void(QMessageBox *)>;

    explicit CMessageBoxAnswerer(Answer answer, EBoxes boxes = eEvery)
        : m_Answer(std::move(answer)),
          m_Boxes(
              [this](QMessageBox &box) {
                  m_Texts.append(box.text());
                  m_Answer(&box);
              },
              boxes == eFirst ? TestModal::eFirst : TestModal::eEvery)
    {
    }
    CMessageBoxAnswerer(const CMessageBoxAnswerer &) = delete;
    CMessageBoxAnswerer &operator=(const CMessageBoxAnswerer &) = delete;

    // The texts of the boxes answered, in their order.
    const QStringList &Texts() const { return m_Texts; }
    void Clear() { m_Texts.clear(); }

private:
    Answer m_Answer;
    QStringList m_Texts;
    TestModal::CShownWindows<QMessageBox> m_Boxes;
};

} // namespace TestMessageBoxes
