#pragma once
// A line edit that reports the end of editing only when the user ends it on
// purpose (Return, Enter or Tab), not when it merely loses the focus to a
// click elsewhere.

#include <QtWidgets/QLineEdit>

class QEvent;
class QFocusEvent;

namespace GUI {

class QLineEditExt : public QLineEdit
{
    Q_OBJECT

public:
    explicit QLineEditExt(QWidget *pParent = nullptr);
    explicit QLineEditExt(const QString &strText, QWidget *pParent = nullptr);
    ~QLineEditExt() override = default;

signals:
    void SigEditingFinished();

public slots:
    void OnEditingFinished();

protected:
    bool event(QEvent *pEvent) override;
    void focusInEvent(QFocusEvent *pEvent) override;
    void focusOutEvent(QFocusEvent *pEvent) override;

private:
    void Construct();

    bool m_bEditingFinishedSuppressed = false;
};

} // namespace GUI
