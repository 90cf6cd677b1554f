#pragma once
// The supported RAW cameras window: the cameras whose RAW files the program
// reads, as one page grouped by producer, narrowed to one producer through
// the combo box, and handed to the system's web browser as "rawformat.html"
// in the per-user folder. The camera list is fixed data of the window;
// nothing is read from files or asked of the RAW reader.

#include "app/frame/orvdialogs.h"

#include <QtCore/QStringList>

class QLabel;
class QPushButton;
class QShowEvent;
class QTextBrowser;

namespace GUI {
class CComboBox;
}

class OrvRawformatWindow : public OrvInfoDialog
{
    Q_OBJECT

public:
    explicit OrvRawformatWindow(QWidget *parent = nullptr);
    ~OrvRawformatWindow() override;

    // Ends a running exec() as a rejection; for the new-project reset.
    void CloseControlled();

    // Appends the camera table to m_listModels and rebuilds the producers.
    void CreateData();
    // Rebuilds the page for the current producer choice and shows it.
    void CreateText();

    // The per-user folder (with its closing "/") the export writes into.
    QString m_strUserPath;

    QLabel *m_pProducerLabel = nullptr;
    GUI::CComboBox *m_pProducerComboBox = nullptr;
    QTextBrowser *m_pTextBrowser = nullptr;
    QPushButton *m_pBrowserButton = nullptr;
    QPushButton *m_pCloseButton = nullptr;
    QString m_strText;
    int m_iBrowserWidth = 0;
    int m_iBrowserHeight = 0;
    QStringList m_listModels;
    QStringList m_listProducers;

public slots:
    void browserClicked();
    void confirmClicked();
    void producerSelected(int index);
    // The dialog's own ending: the window has no help panel to hand back.
    void done(int r) override;

protected:
    void showEvent(QShowEvent *event) override;
};
