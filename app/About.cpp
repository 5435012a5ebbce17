/*
 * Builds the fixed-size About dialog: a white banner panel with the program picture, title,
 * version and a home-page link, above the Help and OK buttons. The constructor wires the link and
 * both buttons to Label4Click, HelpClick and OKClick. HelpClick looks for the help file first in
 * the start-up working folder and then in the installed share folder. It opens the first readable
 * copy with the desktop's default handler, and shows an information box when neither folder has
 * one.
 */
#include "About.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

TAboutForm::TAboutForm(QWidget* parent)
    : QDialog(parent),
      HelpFolder(QDir::currentPath()),
      InstalledHelpFolder(QCoreApplication::applicationDirPath() + QStringLiteral("/../../share/gravelkin")) {
    setWindowTitle(QStringLiteral("About Gravelkin"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);

    BannerPanel = new QWidget(this);
    BannerPanel->setObjectName(QStringLiteral("BannerPanel"));
    // A plain QWidget paints a style-sheet background and border only with WA_StyledBackground
    // set, so without it the panel stays transparent.
    BannerPanel->setAttribute(Qt::WA_StyledBackground);
    // The object-name selector applies the white background and border to the panel alone, not to
    // the labels inside it.
    BannerPanel->setStyleSheet(
        QStringLiteral("#BannerPanel { background: white; border: 1px solid palette(mid); }"));

    Banner = new QLabel(BannerPanel);
    Banner->setPixmap(QIcon(QStringLiteral(":/art/app.svg")).pixmap(64, 64));

    Label1 = new QLabel(QStringLiteral("The File Modifier"), BannerPanel);
    QFont title = Label1->font();
    // The title is 1.4 times the label's default size, for example 9 pt becomes 12.6 pt.
    title.setPointSizeF(title.pointSizeF() * 1.4);
    title.setBold(true);
    Label1->setFont(title);
    Label2 = new QLabel(QStringLiteral("Version 1.1.a"), BannerPanel);

    Label4 = new QLabel(BannerPanel);
    Label4->setText(QStringLiteral("<a href=\"%1\" style=\"color: blue;\">gravelkin home page</a>")
                        .arg(QString::fromLatin1(HomePage)));
    Label4->setTextFormat(Qt::RichText);
    Label4->setCursor(Qt::PointingHandCursor);
    Label4->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    Label4->setToolTip(QString::fromLatin1(HomePage));
    // The lambda ignores the activated link text; Label4Click opens HomePage itself, so the href
    // only shapes what is shown.
    connect(Label4, &QLabel::linkActivated, this, [this] { Label4Click(); });

    auto* texts = new QVBoxLayout;
    texts->addWidget(Label1);
    texts->addWidget(Label2);
    texts->addSpacing(8);
    texts->addWidget(Label4);
    texts->addStretch();
    auto* banner = new QHBoxLayout(BannerPanel);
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
    // Together with MSWindowsFixedSizeDialogHint this keeps the dialog at 340 by 190 pixels, so it
    // cannot be resized.
    setFixedSize(340, 190);
}

void TAboutForm::Label4Click() { QDesktopServices::openUrl(QUrl(QString::fromLatin1(HomePage))); }

void TAboutForm::HelpClick() {
    // The working folder is tried first, so a help file there wins over the installed copy.
    for (const QString& folder : {HelpFolder, InstalledHelpFolder}) {
        const QFileInfo help(QDir(folder).filePath(QString::fromLatin1(HelpFileName)));
        // isFile rejects a folder that has the help file's name, and isReadable avoids handing an
        // unreadable path to the viewer.
        if (help.isFile() && help.isReadable()) {
            QDesktopServices::openUrl(QUrl::fromLocalFile(help.absoluteFilePath()));
            return;
        }
    }
    QMessageBox box(QMessageBox::Information, windowTitle(), QStringLiteral("Help file not found."),
                    QMessageBox::Ok, this);
    // The box is placed relative to the About dialog, 150 pixels right and 50 down from its
    // position.
    box.move(pos() + QPoint(150, 50));
    box.exec();
}

// Closes the dialog with the Accepted result.
void TAboutForm::OKClick() { accept(); }
