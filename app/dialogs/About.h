// The About box: the program's name, version and licence, and the way to its guide.
#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;

class TAboutForm : public QDialog {
    Q_OBJECT
public:
    explicit TAboutForm(QWidget* parent = nullptr);

    static constexpr const char* HelpFileName = "gk.html";
    static constexpr const char* Licence = "Licence: MIT (Copyright (c) 2026 The Gravelkin developers)";

    QWidget* BannerPanel = nullptr;
    QLabel* Banner = nullptr;  // the picture on the left of the panel
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;  // the licence
    QLabel* Label4 = nullptr;  // link to the guide
    QPushButton* Help = nullptr;
    QPushButton* OK = nullptr;

    // The working folder at start-up, where the help file is looked for first.
    QString HelpFolder;
    // Where an installed copy of the guide lives (share/gravelkin beside the program's bin),
    // tried when the start-up folder holds none.
    QString InstalledHelpFolder;

    // The guide link: the same as Help.
    void Label4Click();
    void HelpClick();
    void OKClick();
};
