// Finishing over the input files: a read-only file is not replaced until the user answers
// "replace anyway?" with yes.
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <sys/stat.h>

#include <memory>

#include "File_list_model.h"
#include "Forms.h"
#include "Job_window.h"
#include "Replace_anyway.h"
#include "Rp.h"
#include "support/replace_settings.h"
#include "support/working_folder.h"

// The forms are created once for all tests. Each test lists files through `SearchForOld` and
// releases them with `OpenPaths({})` at its end.
class TestReplaceAnyway : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QVERIFY(work_.enter());
        QVERIFY(CreateForms());
    }
    void cleanupTestCase() {
        DestroyForms();
        work_.leave();
    }

    void readOnlyFileIsReplacedOnlyWhenConfirmed_data() {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("yes") << true;
        QTest::newRow("no") << false;
    }
    void readOnlyFileIsReplacedOnlyWhenConfirmed() {
        QFETCH(bool, confirm);
        QTemporaryDir files;
        const std::string locked = files.filePath("locked.txt").toStdString();
        const std::string open = files.filePath("open.txt").toStdString();
        for (const std::string& path : {locked, open}) {
            QFile file(QString::fromStdString(path));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("old text\n");
        }
        // Mode 0444 makes the locked file read-only, so writing it during finishing fails, while
        // the open file stays writable as the control.
        QCOMPARE(::chmod(locked.c_str(), 0444), 0);

        SearchForOld({locked, open});
        // Overwrite makes finishing write back onto the inputs, which is where the read-only mode
        // matters.
        JobWindow->ChosenFolder.choice = save_folder_choice::overwrite;

        QString question;
        // The question is a modal box, so a 5 ms timer polls for it and answers from inside its
        // event loop. The timer stops at the first box, so only one answer is given, and the box's
        // text is kept for the checks.
        auto answer = std::make_unique<QTimer>();
        connect(answer.get(), &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            answer->stop();
            question = box->text();
            box->button(confirm ? QMessageBox::Yes : QMessageBox::No)->click();
        });
        answer->start(5);
        ReplacerForm->TodoImageBtnClick();
        // The question comes once the first finishing has ended; a yes finishes again.
        QVERIFY(QTest::qWaitFor([&] {
            // A yes starts a second finishing, so in that case the wait also needs the locked row
            // to reach "Done" and not just the form to go idle.
            return !question.isEmpty() && !ReplacerForm->IsBusy() && (!confirm || Status(locked) == "Done");
        }, 10000));

        QVERIFY(question.contains("Replace anyway?"));
        QCOMPARE(Status(open), QString("Done"));
        QCOMPARE(Read(open), QByteArray("new text\n"));
        // On no, the locked row fails, its content is unchanged, and its status tooltip gives
        // "read-only".
        QCOMPARE(Status(locked), QString(confirm ? "Done" : "FAIL"));
        QCOMPARE(Read(locked), QByteArray(confirm ? "new text\n" : "old text\n"));
        if (!confirm) QCOMPARE(Reason(locked), QString("read-only"));

        ReplacerForm->OpenPaths({});  // releases the job's buffers
    }

    // A file deleted after the search: its row fails with the reason the engine gives,
    // nothing is written in its place, and nothing is offered to force it.
    void deletedFileFailsWithTheEngineReasonAndIsNotOffered() {
        QTemporaryDir files;
        const std::string gone = files.filePath("gone.txt").toStdString();
        {
            QFile file(QString::fromStdString(gone));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("old text\n");
        }
        SearchForOld({gone});
        // The file is removed after the search, so the result still holds its buffer but the
        // target no longer exists.
        QVERIFY(QFile::remove(QString::fromStdString(gone)));
        JobWindow->ChosenFolder.choice = save_folder_choice::overwrite;
        bool asked = false;
        QTimer watch;
        // Any modal box is rejected and recorded; the test requires that none is shown.
        connect(&watch, &QTimer::timeout, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                asked = true;
                box->reject();
            }
        });
        watch.start(5);
        ReplacerForm->TodoImageBtnClick();
        QVERIFY(QTest::qWaitFor([] { return !ReplacerForm->IsBusy(); }, 10000));
        QTest::qWait(100);  // the question would come once finishing has ended
        QVERIFY(!asked);
        QCOMPARE(Status(gone), QString("FAIL"));
        // The row's tooltip must match the engine's recorded reason word for word.
        const finish_outcome outcome = ReplacerForm->Session.Job.finish_outcomes().at(gone);
        QVERIFY(!outcome.reason.empty());
        QCOMPARE(Reason(gone), QString::fromStdString(outcome.reason));
        QVERIFY(!QFile::exists(QString::fromStdString(gone)));
        ReplacerForm->OpenPaths({});
    }

    // The offer goes by why a file was not replaced, not by the words that say it: reworded
    // words change nothing, and words that only look forcible offer nothing.
    void offerFollowsTheFailureCodeNotItsWords() {
        // The codes and words are crossed: `read_only` is worded "write-protected", while
        // `cannot_write` is worded "read-only". Only "/a/forced" may be offered, and the box's
        // details list it as "path: reason".
        result_map_type results{{"/a/forced", _pack{}}, {"/a/refused", _pack{}}};
        std::unordered_map<std::string, finish_outcome> outcomes;
        outcomes["/a/forced"].code = write_failure::read_only;
        outcomes["/a/forced"].reason = "write-protected";
        outcomes["/a/refused"].code = write_failure::cannot_write;
        outcomes["/a/refused"].reason = "read-only";
        QString listed;
        QTimer answer;
        connect(&answer, &QTimer::timeout, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                listed = box->detailedText();
                box->button(QMessageBox::Yes)->click();
            }
        });
        answer.start(5);
        const result_map_type offered = OfferReplaceAnyway(ReplacerForm, results, outcomes);
        QCOMPARE(offered.size(), size_t{1});
        QVERIFY(offered.contains("/a/forced"));
        QCOMPARE(listed, QString("/a/forced: write-protected"));
    }

private:
    // Lists `paths` and searches them for "old", to be replaced by "new".
    static void SearchForOld(const std::vector<std::string>& paths) {
        // The dialog hook returns `paths`, every settings entry is set to replace "old" with
        // "new", and the search is awaited until the form is idle.
        ReplacerForm->AskForFiles = [paths] { return paths; };
        ReplacerForm->OpenFileBtnClick();
        const options opts = replace_options("old", "new");
        for (auto& [path, entry] : JobWindow->FileSettings) entry = opts;
        ReplacerForm->DoBtnClick();
        QVERIFY(QTest::qWaitFor([] { return !ReplacerForm->IsBusy(); }, 10000));
    }

    static QString Status(const std::string& path) {
        return ReplacerForm->RowStatus(ReplacerForm->FindRow(path));
    }
    // The reason a row failed is held as the tooltip of its status column.
    static QString Reason(const std::string& path) {
        TFileListModel* list = ReplacerForm->FileList;
        const QModelIndex cell = list->index(list->FindRow(path), TFileListModel::ColumnStatus);
        return list->data(cell, Qt::ToolTipRole).toString();
    }
    static QByteArray Read(const std::string& path) {
        QFile file(QString::fromStdString(path));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    WorkingFolder work_;
};

QTEST_MAIN(TestReplaceAnyway)
#include "test_replace_anyway.moc"
