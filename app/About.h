// The About box: the program's name and version, a link to its home page, and the help.
#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;

class TAboutForm : public QDialog {
    Q_OBJECT
public:
    explicit TAboutForm(QWidget* parent = nullptr);

    static constexpr const char* HomePage = "https://gravelkin.example.org/";
    static constexpr const char* HelpFileName = "gk.html";

    QWidget* BannerPanel = nullptr;
    QLabel* Banner = nullptr;  // the picture on the left of the panel
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label4 = nullptr;  // link to the home page
    QPushButton* Help = nullptr;
    QPushButton* OK = nullptr;

    // The working folder at start-up, where the help file is looked for first.
    QString HelpFolder;
    // Where an installed copy of the guide lives (share/gravelkin beside the program's bin),
    // tried when the start-up folder holds none.
    QString InstalledHelpFolder;

    void Label4Click();
    void HelpClick();
    void OKClick();
};
