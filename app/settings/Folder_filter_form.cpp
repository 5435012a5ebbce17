/*
 * Builds the filter dialog of Open Folder and moves FolderFilters into and out of its controls.
 * SetFilters fills the two glob fields and four boxes, and Filters reads them back with the globs
 * trimmed. OK accepts only when FolderFiltersError finds nothing; otherwise it shows the error and
 * keeps the dialog open. AskFolderFilters runs the dialog modally and copies the confirmed filters
 * out only on acceptance.
 */
#include "Folder_filter_form.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

TFolderFilterForm::TFolderFilterForm(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Folder Filters"));
    IncludeGlobs = new QLineEdit(this);
    IncludeGlobs->setPlaceholderText(QStringLiteral("every file, or e.g. *.c *.h"));
    ExcludeGlobs = new QLineEdit(this);
    ExcludeGlobs->setPlaceholderText(QStringLiteral("none, or e.g. build/** *.o"));
    SkipIgnoredBox = new QCheckBox(QStringLiteral("Skip version-control folders and ignored files"), this);
    SkipBinaryBox = new QCheckBox(QStringLiteral("Skip binary files"), this);
    // Ticked, the walk takes hidden entries too: the box says what is added, not skipped.
    SkipHiddenBox = new QCheckBox(QStringLiteral("Hidden files and folders"), this);
    FollowLinksBox = new QCheckBox(QStringLiteral("Follow links to files outside the folder"), this);
    EveryFileBtn = new QPushButton(QStringLiteral("Every File"), this);
    OkBtn = new QPushButton(QStringLiteral("OK"), this);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    // As the default button, Enter also goes through OkBtnClick, so the glob check runs for the
    // keyboard too.
    OkBtn->setDefault(true);

    auto* globs = new QFormLayout;
    globs->addRow(QStringLiteral("Include globs:"), IncludeGlobs);
    globs->addRow(QStringLiteral("Exclude globs:"), ExcludeGlobs);
    auto* hint = new QLabel(QStringLiteral("Globs are separated by blanks; one without / matches names at any "
                                           "depth, ** spans folders."),
                            this);
    hint->setWordWrap(true);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(EveryFileBtn);
    buttons->addStretch();
    buttons->addWidget(OkBtn);
    buttons->addWidget(CancelBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(globs);
    layout->addWidget(hint);
    for (QCheckBox* box : {SkipIgnoredBox, SkipBinaryBox, SkipHiddenBox, FollowLinksBox}) layout->addWidget(box);
    layout->addLayout(buttons);

    connect(EveryFileBtn, &QPushButton::clicked, this, [this] { EveryFileBtnClick(); });
    connect(OkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
    // Cancel rejects with no check, so AskFolderFilters returns false and the caller's filters
    // stay untouched.
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

void TFolderFilterForm::SetFilters(const FolderFilters& filters) {
    IncludeGlobs->setText(filters.IncludeGlobs);
    ExcludeGlobs->setText(filters.ExcludeGlobs);
    SkipIgnoredBox->setChecked(filters.SkipIgnored);
    SkipBinaryBox->setChecked(filters.SkipBinary);
    // The box is the inverse of SkipHidden: SkipHidden true shows it unticked.
    SkipHiddenBox->setChecked(!filters.SkipHidden);
    FollowLinksBox->setChecked(filters.FollowLinks);
}

FolderFilters TFolderFilterForm::Filters() const {
    FolderFilters filters;
    // trimmed() removes blanks only at the ends; inner runs stay and are treated as single
    // separators when the globs are split.
    filters.IncludeGlobs = IncludeGlobs->text().trimmed();
    filters.ExcludeGlobs = ExcludeGlobs->text().trimmed();
    filters.SkipIgnored = SkipIgnoredBox->isChecked();
    filters.SkipBinary = SkipBinaryBox->isChecked();
    // Inverted back, so SetFilters followed by Filters returns the same SkipHidden.
    filters.SkipHidden = !SkipHiddenBox->isChecked();
    filters.FollowLinks = FollowLinksBox->isChecked();
    return filters;
}

// Only the controls change; nothing is accepted until OK passes the check.
void TFolderFilterForm::EveryFileBtnClick() { SetFilters(FolderFilters::EveryFile()); }

void TFolderFilterForm::OkBtnClick() {
    const QString error = FolderFiltersError(Filters());
    if (error.isEmpty()) {
        accept();
        return;
    }
    // After the warning closes, the dialog stays open with the user's entries, so the bad glob can
    // be corrected.
    QMessageBox box(QMessageBox::Warning, windowTitle(), error, QMessageBox::Ok, this);
    box.exec();
}

bool AskFolderFilters(QWidget* owner, FolderFilters& filters) {
    TFolderFilterForm form(owner);
    form.SetFilters(filters);
    // Filters() is read while the stack-held form still exists; on cancel `filters` is not
    // written.
    if (form.exec() != QDialog::Accepted) return false;
    filters = form.Filters();
    return true;
}
