#include "app/postprocessing/windowshortcutfilter.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QAction>
#include <QtGui/QKeyEvent>
#include <QtGui/QShortcut>
#include <QtWidgets/QAbstractSpinBox>
#include <QtWidgets/QWidget>

namespace {

// The keys a number field keeps even when the window binds them.
bool IsFieldEditingKey(const QKeyEvent *key)
{
    for (QKeySequence::StandardKey standard : {QKeySequence::Copy, QKeySequence::Cut, QKeySequence::Paste,
                                               QKeySequence::Undo, QKeySequence::Redo, QKeySequence::SelectAll})
        if (key->matches(standard))
            return true;
    return false;
}

// The sliders' value boxes; text fields (a title, an author) keep their keys.
bool IsNumberField(const QObject *object)
{
    return qobject_cast<const QAbstractSpinBox *>(object) != nullptr;
}

} // namespace

CWindowShortcutFilter::CWindowShortcutFilter(QWidget *area)
    : QObject(area)
    , m_pArea(area)
{
    // Fields are added to the area while it lives (the operators' pages), so
    // the application's events are watched rather than each field's.
    QCoreApplication::instance()->installEventFilter(this);
}

CWindowShortcutFilter::~CWindowShortcutFilter()
{
    if (QCoreApplication *application = QCoreApplication::instance())
        application->removeEventFilter(this);
}

bool CWindowShortcutFilter::IsWindowKey(const QWidget *window, const QKeyEvent *key)
{
    if (!window || key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::ShiftModifier
        || key->modifiers() == Qt::KeypadModifier)
        return false;
    const QKeySequence pressed(key->keyCombination());
    for (const QAction *action : window->findChildren<QAction *>()) {
        if (action->isEnabled() && action->shortcuts().contains(pressed))
            return true;
    }
    for (const QShortcut *shortcut : window->findChildren<QShortcut *>()) {
        if (shortcut->isEnabled() && shortcut->keys().contains(pressed))
            return true;
    }
    return false;
}

bool CWindowShortcutFilter::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::ShortcutOverride || !m_pArea || !IsNumberField(watched))
        return false;
    auto *field = static_cast<QWidget *>(watched);
    if (!m_pArea->isAncestorOf(field))
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    if (IsFieldEditingKey(key) || !IsWindowKey(field->window(), key))
        return false;
    // Not overridden: the shortcut map goes on and runs the window's action.
    key->ignore();
    return true;
}
