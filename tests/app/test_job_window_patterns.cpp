// The settings dialog's pattern choice and its switches: stored in the settings file
// only when they differ from the defaults, read back from it, and kept in the entries.
#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QtTest>

#include "support/dialog_world.h"

// Checks that the job dialog's choice between ordinary and pattern text, and its Ignore Case,
// Whole Word and Preserve Case switches, survive a save to the settings file, a fresh read of that
// file and a run that stores the entry. Each test builds a DialogWorld before using the global
// JobWindow. SaveClick writes the file, and its bytes are compared with default_settings_text()
// after one replace of the "TextType = Ordinary" line. RunClick stores the controls into
// FileSettings while a ModalAnswerer records any message it raises, so an empty record means the
// run was accepted.
class TestJobWindowPatterns : public QObject {
    Q_OBJECT

private slots:
    void switches_are_written_only_while_on() {
        DialogWorld world;
        TJobWindow& w = *JobWindow;
        w.SaveClick();
        QCOMPARE(world.settings_bytes(), default_settings_text());

        w.RadioPatternText->setChecked(true);
        w.CheckIgnoreCase->setChecked(true);
        w.CheckWholeWord->setChecked(true);
        w.SaveClick();
        QByteArray expected = default_settings_text();
        // The new lines go straight after TextType, in the order IgnoreCase then WholeWord, with
        // the same CRLF endings as the rest of the file.
        expected.replace("TextType = Ordinary\r\n",
                         "TextType = Pattern\r\nIgnoreCase = Yes\r\nWholeWord = Yes\r\n");
        QCOMPARE(world.settings_bytes(), expected);

        // Switching everything back must give exactly the default bytes, so a switch that is off
        // leaves no line of its own behind.
        w.CheckIgnoreCase->setChecked(false);
        w.CheckWholeWord->setChecked(false);
        w.RadioOrdinaryText->setChecked(true);
        w.SaveClick();
        QCOMPARE(world.settings_bytes(), default_settings_text());
    }

    void stored_choices_start_the_dialog() {
        QByteArray settings = default_settings_text();
        settings.replace("TextType = Ordinary\r\n", "TextType = Pattern\r\nWholeWord = Yes\r\n");
        // Settings bytes handed to DialogWorld are what the dialog reads at start.
        DialogWorld world(&settings);
        TJobWindow& w = *JobWindow;
        QVERIFY(w.RadioPatternText->isChecked());
        QVERIFY(w.CheckWholeWord->isChecked());
        QVERIFY(!w.CheckIgnoreCase->isChecked());
        // With pattern text chosen, the string field is on and TextType_A is off.
        QVERIFY(w.String_A->isEnabled());
        QVERIFY(!w.TextType_A->isEnabled());

        // The switches belong to strings, not to kinds of text.
        w.RadioTextType->setChecked(true);
        QVERIFY(!w.CheckIgnoreCase->isEnabled());
        QVERIFY(!w.CheckWholeWord->isEnabled());
    }

    // Preserve Case: a line only while ticked, read back, kept in the entry, and only for
    // literal terms.
    void preserve_case_is_stored_read_back_and_literal_only() {
        {
            DialogWorld world;
            TJobWindow& w = *JobWindow;
            QVERIFY(w.CheckPreserveCase->isEnabled());
            w.CheckPreserveCase->setChecked(true);
            w.SaveClick();
            QByteArray expected = default_settings_text();
            expected.replace("TextType = Ordinary\r\n", "TextType = Ordinary\r\nPreserveCase = Yes\r\n");
            QCOMPARE(world.settings_bytes(), expected);
            w.CheckPreserveCase->setChecked(false);
            w.SaveClick();
            QCOMPARE(world.settings_bytes(), default_settings_text());
        }
        // The braces end the first DialogWorld before a second one is built from the edited
        // settings.
        QByteArray settings = default_settings_text();
        settings.replace("TextType = Ordinary\r\n", "TextType = Ordinary\r\nPreserveCase = Yes\r\n");
        DialogWorld world(&settings);
        TJobWindow& w = *JobWindow;
        QVERIFY(w.CheckPreserveCase->isChecked());
        w.String_A->setText("old name");
        w.ReplacedText->setText("new name");
        ModalAnswerer answerer;
        w.RunClick();
        QVERIFY2(answerer.messages.isEmpty(), qPrintable(answerer.messages.join("; ")));
        // The run keeps the ticked switch in the entry stored under global_settings_key.
        QVERIFY(w.FileSettings[global_settings_key].preserve_case);
        w.RadioPatternText->setChecked(true);
        QVERIFY(!w.CheckPreserveCase->isEnabled());
        QVERIFY(w.CheckIgnoreCase->isEnabled());
    }

    void pattern_entry_shown_and_stored_unchanged() {
        DialogWorld world;
        options entry;
        entry.text_type = text_type_choice::pattern;
        entry.terms[0] = {"a+", logic_choice::or_next};
        // The backslash and the "$1" below must come back byte for byte after the round trip.
        entry.terms[1] = {"(b)\\1", logic_choice::none};
        entry.ignore_case = true;
        entry.replace_text = "$1";
        JobWindow->FileSettings = {{global_settings_key, entry}};
        JobWindow->LoadEntry(global_settings_key);
        QVERIFY(JobWindow->RadioPatternText->isChecked());
        QCOMPARE(JobWindow->String_B->text(), QString("(b)\\1"));
        QVERIFY(JobWindow->CheckIgnoreCase->isChecked());
        QVERIFY(!JobWindow->CheckWholeWord->isChecked());

        ModalAnswerer answerer;
        JobWindow->RunClick();
        QVERIFY(answerer.messages.isEmpty());
        // LoadEntry followed by RunClick with no edits must store an entry equal to the one
        // loaded, so no field is lost on the way through the controls.
        QVERIFY(JobWindow->FileSettings[global_settings_key] == entry);
    }
};

QTEST_MAIN(TestJobWindowPatterns)
#include "test_job_window_patterns.moc"
