#pragma once
// Answers the message boxes a widget test provokes, as a user would: while
// a box runs its own event loop, a timer finds it among the top-level windows
// and hands it to the test's answer.

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QTimer>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QWidget>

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
// The timer looks every intervalMs milliseconds; eFirst stops after the
// first box.
class CMessageBoxAnswerer
{
public:
    enum EBoxes
    {
        eEvery,
        eFirst,
    };
    using Answer = std::function<void(QMessageBox *)>;

    explicit CMessageBoxAnswerer(Answer answer, EBoxes boxes = eEvery, int intervalMs = 5)
        : m_Answer(std::move(answer))
    {
        QObject::connect(&m_Timer, &QTimer::timeout, [this, boxes] {
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                auto *box = qobject_cast<QMessageBox *>(widget);
                if (!box || !box->isVisible())
                    continue;
                if (boxes == eFirst)
                    m_Timer.stop();
                m_Texts.append(box->text());
                m_Answer(box);
                if (boxes == eFirst)
                    return;
            }
        });
        m_Timer.start(intervalMs);
    }
    CMessageBoxAnswerer(const CMessageBoxAnswerer &) = delete;
    CMessageBoxAnswerer &operator=(const CMessageBoxAnswerer &) = delete;

    // The texts of the boxes answered, in their order.
    const QStringList &Texts() const { return m_Texts; }
    void Clear() { m_Texts.clear(); }

private:
    Answer m_Answer;
    QTimer m_Timer;
    QStringList m_Texts;
};

} // namespace TestMessageBoxes
