/*
 * Builds the About dialog: a white, bordered banner with the application icon, title, version,
 * licence text and a link to the user guide, above Help and OK buttons. The link and Help both
 * look for the guide, first in the working folder and then in a share folder two levels above the
 * executable's folder, and open it with the system's handler. OK accepts the dialog, whose size is
 * fixed once the layout is built.
 */
#include "About.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "Open_url.h"

// The working folder is taken when the dialog is made, so a later change of working folder does
// not move the first place searched.
TAboutForm::TAboutForm(QWidget* parent)
    : QDialog(parent),
      HelpFolder(QDir::currentPath()),
      InstalledHelpFolder(QCoreApplication::applicationDirPath() + QStringLiteral("/../../share/gravelkin")) {
    setWindowTitle(QStringLiteral("About Gravelkin"));
    // MSWindowsFixedSizeDialogHint asks for a thin, non-resizable border on Windows; the other
    // hints request a caption with a close button.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);

    BannerPanel = new QWidget(this);
    // The object name limits the style sheet's selector to the panel itself, so the labels inside
    // get neither the white background nor the border.
    BannerPanel->setObjectName(QStringLiteral("BannerPanel"));
    // A plain QWidget paints a style-sheet background only when WA_StyledBackground is set.
    BannerPanel->setAttribute(Qt::WA_StyledBackground);
    BannerPanel->setStyleSheet(
        QStringLiteral("#BannerPanel { background: white; border: 1px solid palette(mid); }"));

    Banner = new QLabel(BannerPanel);
    Banner->setPixmap(QIcon(QStringLiteral(":/art/app.svg")).pixmap(64, 64));

    Label1 = new QLabel(QStringLiteral("The File Modifier"), BannerPanel);
    QFont title = Label1->font();
    // The title is 1.4 times the label's default point size: a 9-point default gives 12.6 points.
    title.setPointSizeF(title.pointSizeF() * 1.4);
    title.setBold(true);
    Label1->setFont(title);
    Label2 = new QLabel(QStringLiteral("Version 1.1.a"), BannerPanel);

    // Licence and HelpFileName are read as Latin-1 byte strings.
    Label3 = new QLabel(QString::fromLatin1(Licence), BannerPanel);
    Label4 = new QLabel(BannerPanel);
    // The href is never opened: whichever link is activated, the handler below just runs
    // Label4Click.
    Label4->setText(QStringLiteral("<a href=\"guide\" style=\"color: blue;\">User guide (%1)</a>")
                        .arg(QString::fromLatin1(HelpFileName)));
    Label4->setTextFormat(Qt::RichText);
    Label4->setCursor(Qt::PointingHandCursor);
    Label4->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    connect(Label4, &QLabel::linkActivated, this, [this] { Label4Click(); });

    auto* texts = new QVBoxLayout;
    texts->addWidget(Label1);
    texts->addWidget(Label2);
    texts->addWidget(Label3);
    texts->addSpacing(8);
    texts->addWidget(Label4);
    texts->addStretch();
    auto* banner = new QHBoxLayout(BannerPanel);
    // The icon stays at the top, and the text column takes all the spare width (stretch 1).
    banner->addWidget(Banner, 0, Qt::AlignTop);
    banner->addSpacing(12);
    banner->addLayout(texts, 1);

    Help = new QPushButton(QStringLiteral("Help"), this);
    OK = new QPushButton(QStringLiteral("OK"), this);
    OK->setDefault(true);
    connect(Help, &QPushButton::clicked, this, [this] { HelpClick(); });
    connect(OK, &QPushButton::clicked, this, [this] { OKClick(); });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Help);
    buttons->addWidget(OK);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(BannerPanel);
    layout->addLayout(buttons);
    // The preferred size is raised to at least 340 by 190 in each direction: a size hint of 300 by
    // 220 gives a fixed 340 by 220.
    setFixedSize(sizeHint().expandedTo(QSize(340, 190)));
}

void TAboutForm::Label4Click() { HelpClick(); }

void TAboutForm::HelpClick() {
    QString message = QStringLiteral("Help file not found.");
    // The first readable regular file found ends the search whether or not it can be opened, so a
    // failed open is never retried in the installed folder.
    for (const QString& folder : {HelpFolder, InstalledHelpFolder}) {
        const QFileInfo help(QDir(folder).filePath(QString::fromLatin1(HelpFileName)));
        if (help.isFile() && help.isReadable()) {
            // When the guide opens, no message box is shown.
            if (OpenUrl(QUrl::fromLocalFile(help.absoluteFilePath()))) return;
            message = QStringLiteral("No program could be started to show the guide %1.")
                          .arg(help.absoluteFilePath());
            break;
        }
    }
    QMessageBox box(QMessageBox::Information, windowTitle(), message, QMessageBox::Ok, this);
    box.move(pos() + QPoint(150, 50));
    box.exec();
}

void TAboutForm::OKClick() { accept(); }
