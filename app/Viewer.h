// The found-positions viewer: one searched file's content with every found range in red,
// as text or, for a binary file, as rows of hexadecimal byte values.
#pragma once

#include <QDialog>
#include <QString>

#include <cstdint>
#include <string>
#include <vector>

#include "Found_marks.h"
#include "pack.h"

class Byte_view;
class QPushButton;
class Step_progress;

class TFileViewer : public QDialog {
    Q_OBJECT
public:
    explicit TFileViewer(QWidget* parent = nullptr);

    Byte_view* RichTextWindow = nullptr;
    QPushButton* CloseIt = nullptr;
    QPushButton* Next = nullptr;

    // What the main window puts in before showing the viewer (see Load).
    QString FilePath;
    const char* Content = nullptr;  // the result's file buffer; not owned
    int32_t ContentLength = 0;
    std::vector<byte_range> TermRanges[3];  // found ranges of terms A, B and C
    bool Binary = false;
    // Set when the viewer is left by CloseIt: the caller ends its sequence of files.
    bool CloseAllMark = false;

    // Takes the file's content, found ranges and format from its result entry and sets
    // the caption "Viewer -- " plus the path.
    void Load(const std::string& path, const _pack& entry);
    // Builds and marks the view; reports in the progress dialog when it takes a while.
    void FormShow();

    void CloseItClick();
    void NextClick();

    // Closing lets go of the content: the buffer it points into may be released before
    // the viewer is shown again.
    void done(int result) override;

private:
    void BuildTextView(Step_progress& progress);
    void BuildHexView(Step_progress& progress);
    // Gathers the ranges of all three terms; false when the user broke off.
    bool GatherMarks(Found_marks& marks, Step_progress& progress);
    int TotalRanges() const;
};
