// The filter step of Open Folder: which files of the chosen folder are listed.
#pragma once

#include <QDialog>

#include "Folder_filters.h"

class QCheckBox;
class QLineEdit;
class QPushButton;

class TFolderFilterForm : public QDialog {
    Q_OBJECT
public:
    explicit TFolderFilterForm(QWidget* parent = nullptr);

    void SetFilters(const FolderFilters& filters);  // into the controls
    FolderFilters Filters() const;                  // from the controls

    QLineEdit* IncludeGlobs;
    QLineEdit* ExcludeGlobs;
    QCheckBox* SkipIgnoredBox;
    QCheckBox* SkipBinaryBox;
    QCheckBox* SkipHiddenBox;
    QCheckBox* FollowLinksBox;
    QPushButton* EveryFileBtn;  // no globs, no skips
    QPushButton* OkBtn;
    QPushButton* CancelBtn;

private:
    void EveryFileBtnClick();
    void OkBtnClick();  // accepts only filters whose globs are valid
};

// Shows the filter step for `filters` over `owner`; returns false when it was cancelled,
// else true with `filters` as confirmed.
bool AskFolderFilters(QWidget* owner, FolderFilters& filters);
