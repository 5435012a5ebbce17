// The found-positions viewer: one searched file's content with every found range in red,
// as text or as rows of hexadecimal byte values. A list beside Next holds every file of
// the sequence with its number of places; F3 and Shift+F3 step from place to place, on
// into the next or previous file; a find box looks for plain text in the shown file. The
// Changes view shows what finishing will write instead of the file.
#pragma once

#include <QDialog>
#include <QString>

#include <cstdint>
#include <string>
#include <vector>

#include "Found_marks.h"
#include "Text_rows_builder.h"
#include "pack.h"

class Byte_view;
class Changes_view;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class Step_progress;

// One file of the viewer's sequence: its path and its result entry (owned by the caller,
// which keeps it alive while the viewer shows it, and finishes with the places the viewer
// switched off in it).
struct viewer_file {
    std::string path;
    _pack* entry = nullptr;
};

class TFileViewer : public QDialog {
    Q_OBJECT
public:
    explicit TFileViewer(QWidget* parent = nullptr);

    Byte_view* RichTextWindow = nullptr;
    QPushButton* CloseIt = nullptr;
    QPushButton* Next = nullptr;
    QComboBox* FileChoice = nullptr;     // the files of the sequence, with their place counts
    QPushButton* PreviousPlace = nullptr;  // Shift+F3
    QPushButton* NextPlace = nullptr;      // F3
    QPushButton* SwitchPlace = nullptr;    // Space: the current place off or on again
    QLineEdit* FindBox = nullptr;          // plain text to find in the shown file
    QCheckBox* WrapLines = nullptr;        // text rows wrap at the view's width
    QCheckBox* HexView = nullptr;          // hexadecimal rows instead of text
    QCheckBox* ChangesBox = nullptr;       // the Changes view instead of the file view
    Changes_view* ChangesView = nullptr;   // what finishing will change in the shown file;
                                           // shown in the file view's place
    QLabel* ViewerStatus = nullptr;        // the caret's offset, the place, the find result

    // What the main window puts in before showing the viewer (see Load).
    QString FilePath;
    const char* Content = nullptr;  // the result's file buffer; not owned
    file_offset ContentLength = 0;
    std::vector<byte_range> TermRanges[3];  // found ranges of terms A, B and C
    bool Binary = false;                    // shown as hexadecimal rows
    // Set when the viewer is left by CloseIt: the caller ends its sequence of files.
    bool CloseAllMark = false;

    // Takes the file's content, found ranges and format from its result entry and sets
    // the caption "Viewer -- " plus the path.
    void Load(const std::string& path, const _pack& entry);
    // Builds and marks the view; reports in the progress dialog when it takes a while.
    void FormShow();

    // The sequence of files Next, the file list and F3 go through.
    void SetFiles(std::vector<viewer_file> files);
    // Loads and shows file `index` of the sequence.
    void ShowFile(int index);
    int CurrentFile() const { return current_file_; }

    void CloseItClick();
    // Shows the next file of the sequence; after the last one, closes the viewer.
    void NextClick();
    // The next or previous found place, going on into the next or previous file with places.
    void NextPlaceClick();
    void PreviousPlaceClick();
    // Switches the place under the caret (clicked into, or reached by F3) off, or on again
    // when it is off: finishing leaves a place that is off as it is.
    void SwitchPlaceClick();
    // Finds the find box's text after the caret, starting again at the top when needed.
    void FindClick();

    // Text files of at least this many bytes open at once: their rows are indexed on a
    // worker thread and the view grows as the index does. Tests lower it.
    static inline file_offset background_index_bytes = 64 << 20;
    // True while the shown text file's rows are still being indexed.
    bool Indexing() const { return indexer_.Running(); }

    // Closing lets go of the content: the buffer it points into may be released before
    // the viewer is shown again.
    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildTextView(Step_progress& progress);
    void BuildHexView(Step_progress& progress);
    // Gathers the ranges of all three terms; false when the user broke off.
    bool GatherMarks(Found_marks& marks, Step_progress& progress);
    // Starts indexing the text rows in the background; the view shows them as they come.
    void StartBackgroundIndex(Text_rows rows);
    // Moves the rows indexed so far into the view.
    void TakeIndexedRows();
    // Stops a background index (before the content goes or another build starts).
    void StopIndexing();
    int TotalRanges() const;
    // Builds the view again in the current mode, keeping the caret and the current place.
    void Rebuild();
    void ShowStatus(const QString& note = {});
    // The nearest file after (step 1) or before (step -1) the current one that has places.
    int FileWithPlaces(int step) const;
    // The index of the found place the file view's caret stands in; -1 when it stands in none.
    int PlaceAtCaret() const;
    // Whether the place's ranges are all switched off in the shown file's entry.
    bool PlaceIsOff(byte_range place) const;
    // Tells the file view which of its places are switched off.
    void MarkSwitchedOff();
    // Shows the Changes view, built again for the shown entry, when it is chosen; else the
    // file view.
    void ShowChanges();

    std::vector<viewer_file> files_;
    const _pack* shown_entry_ = nullptr;  // the entry of the last Load
    int current_file_ = -1;
    file_offset built_wrap_columns_ = 0;  // the row width the text view was built with
    bool building_ = false;
    QTimer* rewrap_timer_ = nullptr;
    Text_rows_builder indexer_;
    QTimer* index_timer_ = nullptr;  // takes the indexed rows into the view now and then
};
