#include "app/frame/GUI_LineEdit.h"

#include <QtGui/QFocusEvent>
#include <QtGui/QKeyEvent>

#include <iostream>

namespace GUI {

QLineEditExt::QLineEditExt(QWidget *pParent)
    : QLineEdit(pParent)
{
    Construct();
}

QLineEditExt::QLineEditExt(const QString &strText, QWidget *pParent)
    : QLineEdit(strText, pParent)
{
    Construct();
}

void QLineEditExt::Construct()
{
    m_bEditingFinishedSuppressed = false;
    // Direct, so that the suppression flag set in focusOutEvent is still the
    // one in force when the framework reports the focus loss.
    connect(this, &QLineEdit::editingFinished, this, &QLineEditExt::OnEditingFinished, Qt::DirectConnection);
}

void QLineEditExt::OnEditingFinished()
{
    if (m_bEditingFinishedSuppressed) {
        std::cout << "GUI::QLineEditExt::OnEditingFinished() -> Signal 'SigEditingFinished' suppressed..." << std::endl;
        return;
    }
    emit SigEditingFinished();
}

bool QLineEditExt::event(QEvent *pEvent)
{
    const bool bResult = QLineEdit::event(pEvent);
    if (pEvent->type() == QEvent::KeyPress) {
        const int iKey = static_cast<QKeyEvent *>(pEvent)->key();
        if (iKey == Qt::Key_Tab) {
            // The focus change Tab causes was suppressed in focusOutEvent, so
            // Tab reports exactly once, here.
            std::cout << "GUI::QLineEditExt::OnEditingFinished() -> Signal 'SigEditingFinished' bypassed..."
                      << std::endl;
            emit SigEditingFinished();
        } else if (iKey == Qt::Key_Return || iKey == Qt::Key_Enter) {
            pEvent->accept();
        }
    }
    return bResult;
}

void QLineEditExt::focusInEvent(QFocusEvent *pEvent)
{
    m_bEditingFinishedSuppressed = false;
    QLineEdit::focusInEvent(pEvent);
}

void QLineEditExt::focusOutEvent(QFocusEvent *pEvent)
{
    // Losing the focus is not the end of editing; the framework reports it
    // as such, so its report is swallowed.
    m_bEditingFinishedSuppressed = true;
    QLineEdit::focusOutEvent(pEvent);
}

} // namespace GUI
