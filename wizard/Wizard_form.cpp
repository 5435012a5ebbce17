/*
 * Builds the four-page dialog and runs its page moves across two threads that share the
 * WizardShared record under its guard mutex. Button clicks on the user-interface thread only
 * record a move and the result of its page check. A worker thread, started for each showing, waits
 * on the shared condition variable, decides what the move does, and posts panel placements or
 * accept() back to the dialog's thread. Leaving the first page hands the decision to the host
 * through a raised status key and StatusRaised, and the host's WF_SetResult later supplies the
 * result. Hiding or destroying the dialog reports CloseMe once and joins the worker.
 */
#include "Wizard_form.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QVBoxLayout>
#include <chrono>

#include "Err_box_port.h"
#include "Run_wizard.h"
#include "Wizard_state.h"
#include "option_choices.h"

namespace {

constexpr QSize DialogSize{470, 355};
// CurrentPage runs from 0 to PageCount; PageCount itself means Finish was accepted on the last
// page.
constexpr int PageCount = 4;

// One of the dialog's SVG pictures, rendered at `size`.
QPixmap Artwork(const QString& name, QSize size) {
    // setScaledSize has the reader render the picture at `size`; a failed read yields a null
    // pixmap.
    QImageReader reader(":/wizard/" + name);
    reader.setScaledSize(size);
    return QPixmap::fromImage(reader.read());
}

QLabel* Picture(QWidget* parent, const char* name, const QString& file, QSize size) {
    auto* picture = new QLabel(parent);
    picture->setObjectName(name);
    picture->setFixedSize(size);
    picture->setPixmap(Artwork(file, size));
    return picture;
}

QLabel* Heading(QWidget* parent, const char* name, const QString& text) {
    auto* heading = new QLabel(text, parent);
    heading->setObjectName(name);
    QFont font = heading->font();
    font.setBold(true);
    font.setPointSize(font.pointSize() + 3);
    heading->setFont(font);
    return heading;
}

// A page panel: opaque, so that a later page lying above an earlier one hides it.
QFrame* PagePanelFrame(QWidget* parent, const char* name) {
    auto* panel = new QFrame(parent);
    panel->setObjectName(name);
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setAutoFillBackground(true);
    panel->setGeometry(TWizardForm::PageArea);
    return panel;
}

template <class Widget>
Widget* Named(Widget* widget, const char* name) {
    widget->setObjectName(name);
    return widget;
}

// An edit placed under its radio button, indented.
void AddIndented(QVBoxLayout* layout, QWidget* widget) {
    auto* row = new QHBoxLayout;
    row->addSpacing(24);
    row->addWidget(widget);
    layout->addLayout(row);
}

}  // namespace

// With the host window as parent, the dialog is its own window but a child object, so destroying
// the host destroys the dialog.
TWizardForm::TWizardForm(QWidget* host_window) : QDialog(host_window) {
    setObjectName("WizardForm");
    setWindowTitle("Wizard");
    setFixedSize(DialogSize);

    Label1 = Heading(this, "Label1", "Gravelkin Wizard");
    Label1->setGeometry(PageArea.left(), 10, PageArea.width(), 30);
    Image1 = Picture(this, "Image1", "banner.svg", QSize(88, PageArea.height()));
    Image1->move(8, PageArea.top());

    BuildPages();

    auto* rule = new QFrame(this);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);
    rule->setGeometry(8, 282, DialogSize.width() - 16, 2);

    prevbtn = Named(new QPushButton("Prev", this), "prevbtn");
    prevbtn->setGeometry(288, 304, 75, 27);
    prevbtn->setAutoDefault(false);
    nextbtn = Named(new QPushButton("Next", this), "nextbtn");
    nextbtn->setGeometry(374, 304, 75, 27);
    nextbtn->setDefault(true);  // Enter in an edit moves forward

    connect(prevbtn, &QPushButton::clicked, this, &TWizardForm::prevbtnClick);
    connect(nextbtn, &QPushButton::clicked, this, &TWizardForm::nextbtnClick);
    // toggled fires both for the button losing the check and for the one gaining it; filtering on
    // true runs only the newly chosen button's handler.
    const auto when_chosen = [this](QRadioButton* button, void (TWizardForm::*handler)()) {
        connect(button, &QRadioButton::toggled, this, [this, handler](bool chosen) {
            if (chosen) (this->*handler)();
        });
    };
    when_chosen(wzd_ordinarytext, &TWizardForm::wzd_ordinarytextClick);
    when_chosen(wzd_texttype, &TWizardForm::wzd_texttypeClick);
    when_chosen(wzd_replace, &TWizardForm::wzd_replaceClick);
    when_chosen(wzd_insert, &TWizardForm::wzd_insertClick);
    when_chosen(wzd_delete, &TWizardForm::wzd_deleteClick);
}

TWizardForm::~TWizardForm() {
    FormClose();  // a dialog destroyed while open tells the host it was closed
    // Clears the exported pointer only while it still points here, so the host never holds a
    // destroyed dialog.
    if (WizardForm == this) WizardForm = nullptr;
}

// Panels are created in page order, so each later page lies above the earlier ones.
void TWizardForm::BuildPages() {
    // Radio buttons sharing a page panel as parent are mutually exclusive within that page only.
    Panel1 = PagePanelFrame(this, "Panel1");
    auto* page0 = new QVBoxLayout(Panel1);
    Label2 = Heading(Panel1, "Label2", "I Wish...");
    wzd_openfile = Named(new QRadioButton("Open Files", Panel1), "wzd_openfile");
    wzd_openfolder = Named(new QRadioButton("Open Folder", Panel1), "wzd_openfolder");
    // These defaults apply to the first showing only; FormShow keeps the user's last choices.
    wzd_openfile->setChecked(true);
    page0->addWidget(Label2);
    page0->addSpacing(12);
    page0->addWidget(wzd_openfile);
    page0->addWidget(wzd_openfolder);
    page0->addStretch();

    Panel2 = PagePanelFrame(this, "Panel2");
    auto* page1 = new QVBoxLayout(Panel2);
    Label3 = Heading(Panel2, "Label3", "To Finding....");
    wzd_ordinarytext = Named(new QRadioButton("A Text String", Panel2), "wzd_ordinarytext");
    wzd_textfind = Named(new QLineEdit(Panel2), "wzd_textfind");
    wzd_texttype = Named(new QRadioButton("Some Particularly", Panel2), "wzd_texttype");
    wzd_typefind = Named(new QComboBox(Panel2), "wzd_typefind");
    for (const auto& kind : text_kinds)
        wzd_typefind->addItem(QString::fromUtf8(kind.display.data(), kind.display.size()));
    wzd_typefind->setCurrentIndex(0);
    wzd_ordinarytext->setChecked(true);
    page1->addWidget(Label3);
    page1->addSpacing(8);
    page1->addWidget(wzd_ordinarytext);
    AddIndented(page1, wzd_textfind);
    page1->addSpacing(8);
    page1->addWidget(wzd_texttype);
    AddIndented(page1, wzd_typefind);
    page1->addStretch();

    Panel3 = PagePanelFrame(this, "Panel3");
    auto* page2 = new QVBoxLayout(Panel3);
    Label4 = Heading(Panel3, "Label4", "Then...");
    wzd_replace = Named(new QRadioButton("New Text To Replace", Panel3), "wzd_replace");
    wzd_newtext = Named(new QLineEdit(Panel3), "wzd_newtext");
    wzd_insert = Named(new QRadioButton("New Text Insert ", Panel3), "wzd_insert");
    wzd_inserttext = Named(new QLineEdit(Panel3), "wzd_inserttext");
    wzd_delete = Named(new QRadioButton("Delete What I Found", Panel3), "wzd_delete");
    wzd_replace->setChecked(true);
    page2->addWidget(Label4);
    page2->addWidget(wzd_replace);
    AddIndented(page2, wzd_newtext);
    page2->addWidget(wzd_insert);
    AddIndented(page2, wzd_inserttext);
    page2->addWidget(wzd_delete);
    page2->addStretch();

    Panel4 = PagePanelFrame(this, "Panel4");
    auto* page3 = new QVBoxLayout(Panel4);
    Label5 = Heading(Panel4, "Label5", "Finally...");
    StaticText1 = Named(new QLabel("You may click this button to start", Panel4), "StaticText1");
    StaticText2 = Named(new QLabel("Then doing something", Panel4), "StaticText2");
    Image2 = Picture(Panel4, "Image2", "finish.svg", QSize(48, 48));
    Image3 = Picture(Panel4, "Image3", "working.svg", QSize(48, 48));
    page3->addWidget(Label5);
    page3->addSpacing(8);
    for (auto [picture, text] : {std::pair{Image2, StaticText1}, std::pair{Image3, StaticText2}}) {
        auto* row = new QHBoxLayout;
        row->addWidget(picture);
        row->addSpacing(8);
        row->addWidget(text, 1);
        page3->addLayout(row);
    }
    page3->addStretch();
}

// Maps pages 0 to 3 to their panels; PageCount and any other value give null, and SetPanel then
// only updates the buttons.
QFrame* TWizardForm::PagePanel(int page) const {
    switch (page) {
    case 0: return Panel1;
    case 1: return Panel2;
    case 2: return Panel3;
    case 3: return Panel4;
    default: return nullptr;
    }
}

int TWizardForm::CurrentPage() const {
    std::lock_guard lock(Shared().guard);
    return Shared().CurrentPage;
}

bool TWizardForm::MoveUnderway() const {
    std::lock_guard lock(Shared().guard);
    return Shared().MoveUnderway;
}

void TWizardForm::SetPanel(QWidget* panel, int mode) {
    int page;
    {
        std::lock_guard lock(Shared().guard);
        page = Shared().CurrentPage;
    }
    // Page 0 disables Prev and page 3 relabels Next as Finish; at CurrentPage 4 the label is Next
    // again.
    prevbtn->setEnabled(page != 0);
    nextbtn->setText(page == PageCount - 1 ? "Finish" : "Next");
    if (!panel) return;
    // Mode 0 parks the panel one pixel past the dialog's right edge at its current height, outside
    // the visible area.
    if (mode == 1) panel->setGeometry(PageArea);
    else if (mode == 0) panel->move(width() + 1, panel->y());
}

void TWizardForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous show and hide events come from the window system, for example on minimising, and
    // must not restart or end the run.
    if (!event->spontaneous()) FormShow();
}

void TWizardForm::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    if (!event->spontaneous()) FormClose();
}

void TWizardForm::FormShow() {
    StopWorker();  // the worker of an earlier showing has always ended before the next starts
    // A new showing number makes any action still queued by an earlier worker a no-op in Post.
    ++ShowingNumber;
    {
        WizardShared& shared = Shared();
        std::lock_guard lock(shared.guard);
        // The three host keys restart at 0 with nothing unread; WizardAnswer is kept, so fields a
        // run does not set carry over from earlier runs.
        for (const char* key : {"OpenFile", "OpenFolder", "CloseMe"}) shared.PluginStatus[key] = 0;
        shared.UnreadKeys.clear();
        shared.PageResult = 0;
        // Must follow StopWorker, which leaves DialogClosed true.
        shared.DialogClosed = false;
        shared.PendingMove = 0;
        shared.MoveUnderway = false;
        shared.CurrentPage = 0;
        shared.PreviousPage = 0;
    }
    setFixedSize(DialogSize);

    // The edits follow the radio choices carried over from the last showing.
    if (wzd_ordinarytext->isChecked()) wzd_ordinarytextClick();
    if (wzd_texttype->isChecked()) wzd_texttypeClick();
    if (wzd_replace->isChecked()) wzd_replaceClick();
    if (wzd_insert->isChecked()) wzd_insertClick();
    if (wzd_delete->isChecked()) wzd_deleteClick();

    // WF_SetPanel reads CurrentPage, just reset to 0, so this also disables Prev.
    WF_SetPanel(Panel1, 1);
    for (int page = 1; page < PageCount; ++page) WF_SetPanel(PagePanel(page), 0);

    // Started last, once the shared state is reset, with the showing number its posts must match.
    Worker = std::thread(&TWizardForm::RunWorker, this, ShowingNumber);
}

// Reached from both hideEvent and the destructor; DialogClosed limits the CloseMe report to one
// per showing.
void TWizardForm::FormClose() {
    bool raised = false;
    {
        WizardShared& shared = Shared();
        std::lock_guard lock(shared.guard);
        if (!shared.DialogClosed) {
            // Example: Finish on page 3 raises CurrentPage to 4 before the worker posts accept(),
            // so the hide reports 2; closing on any page reports 1.
            shared.Raise("CloseMe", shared.CurrentPage == PageCount ? 2 : 1);
            shared.DialogClosed = true;
            raised = true;
        }
    }
    StopWorker();
    // Emitted after the lock is released, so a directly connected slot can take it again through
    // WF_getstatus.
    if (raised) emit StatusRaised();
}

void TWizardForm::StopWorker() {
    {
        std::lock_guard lock(Shared().guard);
        Shared().DialogClosed = true;
    }
    Shared().changed.notify_all();
    // The worker only posts to this thread and never waits for it, so joining cannot hang.
    if (Worker.joinable()) Worker.join();
}

// A back move needs no check: it is recorded here and the worker moves the page just left out of
// view. It is ignored while another move awaits its result, after closing, or on page 0.
void TWizardForm::prevbtnClick() {
    WizardShared& shared = Shared();
    std::lock_guard lock(shared.guard);
    if (shared.MoveUnderway || shared.DialogClosed || shared.CurrentPage <= 0) return;
    shared.PreviousPage = shared.CurrentPage;
    shared.CurrentPage -= 1;
    shared.PendingMove = 1;
    shared.MoveUnderway = true;
    shared.changed.notify_all();
}

// CurrentPage advances at once; MoveUnderway then blocks both buttons until the worker handles the
// result.
void TWizardForm::nextbtnClick() {
    WizardShared& shared = Shared();
    int page_left;
    {
        std::lock_guard lock(shared.guard);
        // At PageCount the run has finished and clicks are ignored, so page_left is always 0 to 3.
        if (shared.MoveUnderway || shared.DialogClosed || shared.CurrentPage >= PageCount) return;
        shared.PreviousPage = shared.CurrentPage;
        shared.CurrentPage += 1;
        // No worker branch handles PendingMove 2; the worker clears it and keeps waiting for
        // PageResult.
        shared.PendingMove = 2;
        shared.MoveUnderway = true;
        page_left = shared.PreviousPage;
    }
    // The check may show a message and wait for the user, so it runs without the lock.
    const int result = CheckLeftPage(page_left);
    if (result == 0) {  // the host decides: an open request was raised
        emit StatusRaised();
        return;
    }
    {
        std::lock_guard lock(shared.guard);
        // A result arriving after closing is dropped, since the worker has already been joined.
        if (!shared.DialogClosed) shared.PageResult = result;
    }
    shared.changed.notify_all();
}

// Writes the left page's choices into WizardAnswer and returns 0 when the host must decide, 1 to
// go on, or 2 to refuse the move.
int TWizardForm::CheckLeftPage(int page) {
    WizardShared& shared = Shared();
    switch (page) {
    case 0: {
        std::lock_guard lock(shared.guard);
        // PageResult stays 0 until the host answers with WF_SetResult: 1 shows page 1, 2 makes the
        // worker Freeze.
        shared.Raise(wzd_openfile->isChecked() ? "OpenFile" : "OpenFolder", 1);
        return 0;
    }
    case 1: {
        if (wzd_texttype->isChecked()) {
            std::lock_guard lock(shared.guard);
            shared.WizardAnswer.text_type = text_type_choice::particular;
            // The combo box's text, not its index, becomes the search term.
            shared.WizardAnswer.terms[0].text = wzd_typefind->currentText().toStdString();
            return 1;
        }
        const std::string text = wzd_textfind->text().toStdString();
        {
            std::lock_guard lock(shared.guard);
            shared.WizardAnswer.text_type = text_type_choice::ordinary;
            // An empty edit leaves the earlier term in place, although text_type is still recorded
            // before the move is refused.
            if (!text.empty()) shared.WizardAnswer.terms[0].text = text;
        }
        return text.empty() ? RefuseEmptyInput() : 1;
    }
    case 2: {
        if (wzd_delete->isChecked()) {
            std::lock_guard lock(shared.guard);
            shared.WizardAnswer.operates = operation_choice::remove;
            return 1;
        }
        const bool replacing = wzd_replace->isChecked();
        const std::string text = (replacing ? wzd_newtext : wzd_inserttext)->text().toStdString();
        {
            std::lock_guard lock(shared.guard);
            options& answer = shared.WizardAnswer;
            answer.operates = replacing ? operation_choice::replace : operation_choice::insert;
            // Only the chosen operation's text is written, and only when it is non-empty; the
            // other text keeps its value from earlier runs.
            if (!text.empty()) (replacing ? answer.replace_text : answer.insert_text) = text;
        }
        return text.empty() ? RefuseEmptyInput() : 1;
    }
    default:  // "Finish"
        return 1;
    }
}

// Returns 2, which the worker answers with Freeze.
int TWizardForm::RefuseEmptyInput() {
    ExceptDialogPort* message_dialog;
    {
        std::lock_guard lock(Shared().guard);
        message_dialog = Shared().MessageDialog;
    }
    // Without the host's message dialog the move is still refused, only silently.
    if (message_dialog) message_dialog->ShowMessage("Input is empty");
    return 2;
}

// Queues `action` onto the dialog's own thread, so widgets are touched only there; it runs only if
// no later showing has begun by then.
void TWizardForm::Post(int showing, std::function<void()> action) {
    QMetaObject::invokeMethod(
        this,
        [this, showing, action = std::move(action)] {
            if (showing == ShowingNumber) action();
        },
        Qt::QueuedConnection);
}

// Holds the guard except while waiting and hands widget work to the dialog's thread, so every
// decision about a move is made under the lock.
void TWizardForm::RunWorker(int showing) {
    WizardShared& shared = Shared();
    std::unique_lock lock(shared.guard);
    for (;;) {
        shared.changed.wait(lock, [&] {
            return shared.DialogClosed || shared.PendingMove != 0 || shared.PageResult != 0;
        });
        // StopWorker sets DialogClosed, also when a new showing starts; returning here lets its
        // join finish.
        if (shared.DialogClosed) return;
        if (shared.PendingMove == 1) {
            // Moving the page just left out of view uncovers the one before it.
            QWidget* left = PagePanel(shared.CurrentPage + 1);
            // CurrentPage was already lowered, so +1 is the page left: going back from 2 to 1
            // moves Panel3 out and uncovers Panel2.
            Post(showing, [left] { WF_SetPanel(left, 0); });
            shared.MoveUnderway = false;
        } else if (shared.PageResult == 1) {
            // accept() hides the dialog, and hideEvent then reports CloseMe 2 and joins this
            // thread.
            if (shared.CurrentPage == PageCount) {
                Post(showing, [this] { accept(); });
            } else {
                QWidget* shown = PagePanel(shared.CurrentPage);
                Post(showing, [shown] { WF_SetPanel(shown, 1); });
            }
            shared.PageResult = 0;
            shared.MoveUnderway = false;
        } else if (shared.PageResult == 2) {
            // The next page was never placed in view, so nothing is posted; the guard is already
            // held, so Freeze is called on the record rather than through WF_Freeze, which locks
            // it.
            shared.Freeze();
            shared.PageResult = 0;
            shared.MoveUnderway = false;
        }
        // Clears the PendingMove 2 of a forward move, which would otherwise make the wait return
        // at once again.
        shared.PendingMove = 0;
    }
}

void TWizardForm::wzd_ordinarytextClick() {
    wzd_textfind->setEnabled(true);
    wzd_typefind->setEnabled(false);
}

void TWizardForm::wzd_texttypeClick() {
    wzd_textfind->setEnabled(false);
    wzd_typefind->setEnabled(true);
}

void TWizardForm::wzd_replaceClick() {
    wzd_newtext->setEnabled(true);
    wzd_inserttext->setEnabled(false);
}

void TWizardForm::wzd_insertClick() {
    wzd_newtext->setEnabled(false);
    wzd_inserttext->setEnabled(true);
}

// Deleting needs no text, so both edits are disabled.
void TWizardForm::wzd_deleteClick() {
    wzd_newtext->setEnabled(false);
    wzd_inserttext->setEnabled(false);
}
