// Every window at a small and a large size: all its buttons, edits and lists stay whole
// inside it, and the list or the file view takes the space. With GK_SCREENSHOT_DIR set,
// each window is also saved there as a picture (how the guide's screenshots are made).
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <cstdlib>
#include <cstring>

#include "About.h"
#include "Err_box.h"
#include "Finish_summary.h"
#include "Forms.h"
#include "Job_window.h"
#include "Rp.h"
#include "Status_view.h"
#include "Viewer.h"
#include "Byte_view.h"
#include "support/working_folder.h"

namespace {

// Each visible control lies wholly inside `window`.
void CheckControlsInside(QWidget* window, const QString& name) {
    // The window's own rectangle in its own coordinates; each control's rectangle is mapped into
    // these same coordinates before the containment test.
    const QRect inside(QPoint(0, 0), window->size());
    for (QWidget* control : window->findChildren<QWidget*>()) {
        if (!control->isVisibleTo(window)) continue;
        // Only buttons (check boxes included), line edits and combo boxes are checked; labels and
        // every other kind of widget are skipped.
        if (!qobject_cast<QAbstractButton*>(control) && !qobject_cast<QLineEdit*>(control) &&
            !qobject_cast<QComboBox*>(control))
            continue;
        // Controls on a page that is not shown are not checked.
        if (!control->isVisible()) continue;
        // mapTo places the control relative to the window rather than its parent, so a control
        // nested in panels is still tested against the window's edges. For example, a 60 px wide
        // control at x=10 inside a panel at x=600 maps to x=610 and ends past a 655 px window, so
        // the check fails.
        const QRect place(control->mapTo(window, QPoint(0, 0)), control->size());
        QVERIFY2(inside.contains(place),
                 qPrintable(name + ": " + control->metaObject()->className() + " " +
                            control->objectName() + " outside"));
    }
}

void Save(QWidget* window, const QString& name) {
    // A picture is saved only when GK_SCREENSHOT_DIR is set and non-empty. The result of save is
    // verified, so a folder that cannot be written fails the test.
    const QByteArray folder = qgetenv("GK_SCREENSHOT_DIR");
    if (folder.isEmpty()) return;
    QVERIFY(window->grab().save(QString::fromLocal8Bit(folder) + "/" + name + ".png"));
}

// A result entry over `text` with every `found` marked as a place of term A.
_pack SamplePack(const std::string& text, const std::string& found) {
    _pack entry;
    // The buffer is shared through a shared_ptr. Its length is the text size and its data is a
    // malloc'd copy of the text.
    entry.buffer = std::make_shared<f_buffer>();
    entry.buffer->length = file_offset(text.size());
    entry.buffer->data = static_cast<char*>(std::malloc(text.size() + 1));
    std::memcpy(entry.buffer->data, text.data(), text.size());
    for (size_t at = text.find(found); at != std::string::npos; at = text.find(found, at + 1)) {
        entry.begins[0].push_back(file_offset(at));
        entry.ends[0].push_back(file_offset(at + found.size()));
    }
    return entry;
}

}  // namespace

class TestWindowSizes : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void windowsAtTwoSizes_data();
    void windowsAtTwoSizes();
    void fixedDialogs();

private:
    // Entered in initTestCase and left in cleanupTestCase, after the forms are destroyed.
    WorkingFolder WorkFolder;
};

void TestWindowSizes::initTestCase() {
    QVERIFY(WorkFolder.enter());
    QVERIFY(CreateForms());
    // A job as the user sees it after finishing.
    std::vector<std::string> paths;
    for (const char* name : {"index.html", "contact.html", "about/team.html", "about/history.html",
                             "blog/2026/moving-house-a-very-long-title-for-a-page.html", "logo.png"})
        paths.push_back(std::string("/home/ann/site/") + name);
    // Six rows are listed. Rows 0 to 3 end as Done, each with a successful outcome under the
    // Documents folder. Rows 4 and 5 end as FAIL with "no match".
    ReplacerForm->ListPaths(paths);
    std::unordered_map<std::string, finish_outcome> outcomes;
    for (int row = 0; row < 4; ++row) {
        ReplacerForm->SetRowStatusAt(row, "Done");
        outcomes[paths[row]] = {true, "/home/ann/Documents/Gravelkin" + paths[row], {}};
    }
    ReplacerForm->SetRowStatusAt(4, "FAIL", "no match");
    ReplacerForm->SetRowStatusAt(5, "FAIL", "no match");
    ReplacerForm->show();
    // The summary is shown after the main window, over the finished job.
    ShowFinishSummary(*ReplacerForm, outcomes);
}

void TestWindowSizes::cleanupTestCase() {
    DestroyForms();
    WorkFolder.leave();
}

void TestWindowSizes::windowsAtTwoSizes_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("picture");
    QTest::newRow("main, first size") << "main" << QSize(655, 429) << "main-window";
    QTest::newRow("main, large") << "main" << QSize(1000, 640) << "main-window-large";
    // An invalid QSize() means no resize, so the settings dialog keeps the size it opens with.
    QTest::newRow("settings, first size") << "settings" << QSize() << "settings";
    QTest::newRow("settings, large") << "settings" << QSize(820, 560) << "settings-large";
    QTest::newRow("viewer, text") << "viewer" << QSize(640, 448) << "viewer";
    QTest::newRow("viewer, hex, large") << "hex" << QSize(1000, 640) << "viewer-hex-large";
}

void TestWindowSizes::windowsAtTwoSizes() {
    QFETCH(QString, window);
    QFETCH(QSize, size);
    QFETCH(QString, picture);
    // Both entries are static, so they are built once for all rows. The viewer keeps pointers to
    // them, so they must outlive each call. The 150 x's make one long line for the viewer to wrap.
    static _pack page = SamplePack(
        "<html>\n<head><title>Ann's site</title></head>\n<body>\n"
        "<p>Visit <a href=\"http://old.example.com/news\">the news</a> or write to us.</p>\n"
        "<p>" + std::string(150, 'x') + "</p>\n"
        "\t<img src=\"http://old.example.com/logo.png\">\n</body>\n</html>\n",
        "http://old.example.com");
    static _pack other = SamplePack("see http://old.example.com\n", "http://old.example.com");

    QWidget* shown = nullptr;
    if (window == "main") {
        shown = ReplacerForm;
    } else if (window == "settings") {
        JobWindow->show();
        JobWindow->String_A->setText("http://old.example.com");
        JobWindow->ReplacedText->setText("http://www.example.org");
        shown = JobWindow;
    } else {
        FileViewer->SetFiles({{"/home/ann/site/index.html", &page},
                              {"/home/ann/site/contact.html", &other}});
        FileViewer->ShowFile(0);
        FileViewer->show();
        if (window == "hex") FileViewer->HexView->setChecked(true);
        shown = FileViewer;
    }
    if (size.isValid()) shown->resize(size);
    QVERIFY(QTest::qWaitForWindowExposed(shown));
    // The main window only needs a short wait, while the viewer needs longer to rewrap after the
    // resize.
    QTest::qWait(window == "main" ? 50 : 300);  // the viewer wraps again once a resize settles
    // In both viewer rows this moves to a found place before the check and the picture.
    if (window != "main" && window != "settings") FileViewer->NextPlaceClick();

    CheckControlsInside(shown, picture);
    if (window == "main")
        QVERIFY(ReplacerForm->StatusView->width() > shown->width() - 90);
    if (window == "viewer" || window == "hex")
        QVERIFY(FileViewer->RichTextWindow->height() > shown->height() - 140);
    Save(shown, picture);
    // The main window stays shown for every row, while the other windows are hidden so the next
    // row shows them afresh.
    if (shown != ReplacerForm) shown->hide();
}

void TestWindowSizes::fixedDialogs() {
    AboutForm->show();
    QVERIFY(QTest::qWaitForWindowExposed(AboutForm));
    CheckControlsInside(AboutForm, "about");
    Save(AboutForm, "about");
    AboutForm->hide();

    // The timer is set before ShowText, so the check, the picture and the Close click run while
    // the message is up, even if ShowText waits until the dialog closes.
    QTimer::singleShot(100, ExceptDialog, [] {
        CheckControlsInside(ExceptDialog, "message");
        Save(ExceptDialog, "message");
        ExceptDialog->CloseExceptionBtn->click();
    });
    ExceptDialog->ShowText("Input is error: Block Start is above Block Finish");
}

QTEST_MAIN(TestWindowSizes)
#include "test_window_sizes.moc"
