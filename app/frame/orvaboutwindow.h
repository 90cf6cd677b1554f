#pragma once
// The about window: product, edition and version with the legal notes and
// links, the credits and the licences of the libraries the program uses.

#include "app/frame/orvdialogs.h"

class QPushButton;

class OrvAboutWindow : public OrvInfoDialog
{
    Q_OBJECT

public:
    // homepage: the text that stands for "CODE_HOMEPAGEURL" in the notes.
    explicit OrvAboutWindow(QWidget *parent = nullptr, const QString &homepage = QString());

    // Closes the window by rejecting it (a new project starts).
    void CloseControlled();

public slots:
    void confirmClicked();
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QPushButton *m_pConfirmButton = nullptr;
};
