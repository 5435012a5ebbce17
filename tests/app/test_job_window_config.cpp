// The settings dialog and the settings file: Save and Reset Default Config, the
// save-folder buttons, and the start-up cases the file drives.
#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QtTest>

#include "support/dialog_world.h"

namespace {

// Builds an expected settings file by starting from the default text and applying each key/value
// pair in turn to the result of the previous one, so tests can state only the keys that differ
// from the defaults.
QByteArray with_values(std::initializer_list<std::pair<QByteArray, QByteArray>> values) {
    QByteArray text = default_settings_text();
    for (const auto& [key, value] : values) text = settings_with(text, key, value);
    return text;
}

// Clicks 4 pixels from the left edge at half height rather than at the widget centre, so the press
// lands on the indicator end of a check box or radio button however wide the widget is laid out.
void click(QAbstractButton* button) {
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(4, button->height() / 2));
}

}  // namespace

class TestJobWindowConfig : public QObject {
    Q_OBJECT

private slots:
    // Every choice below differs from the default text, and the expected file is the default text
    // with exactly those nine keys changed, so any extra or missing key fails the byte comparison.
    void save_default_config_writes_the_shown_choices() {
        DialogWorld world;
        TJobWindow& w = world.shown();
        w.RadioTextType->setChecked(true);
        // Ticking CheckBox3 puts the third chain in use, which is why Logic3 index 0 comes out as
        // "DefaultLogic = And" in the file.
        w.CheckBox3->setChecked(true);
        w.Logic3->setCurrentIndex(0);
        w.RadioLine->setChecked(true);
        // Index 1 of each list maps to the second word in the expected file: SkipAt gives "More",
        // DeleteLogic "Decrease", FormatLogic "Binary" and LineFormatLogic "Unix".
        w.SkipAt->setCurrentIndex(1);
        w.RadioInsert->setChecked(true);
        w.InsertLogic->setCurrentIndex(0);
        w.DeleteLogic->setCurrentIndex(1);
        w.FormatLogic->setCurrentIndex(1);
        w.LineFormatLogic->setCurrentIndex(1);
        // The Misc page is made current before the mouse click on Save.
        w.SetActivePage(w.MiscSheet);
        click(w.Save);
        QCOMPARE(world.settings_bytes(),
                 with_values({{"TextType", "Type"}, {"DefaultLogic", "And"}, {"Position", "Line"},
                              {"SkipIf", "More"}, {"Operates", "Insert"}, {"InsertOption", "Before"},
                              {"DeleteOption", "Decrease"}, {"FileFormat", "Binary"},
                              {"LineFormat", "Unix"}}));

        // No "Next" ticked: "Or"; the ordinary chain's own choice when it is in use.
        w.CheckBox3->setChecked(false);
        // With CheckBox3 unticked and no other "Next" box ticked, Logic3 still shows And but is
        // ignored, so the file drops back to Or.
        w.SaveClick();
        QVERIFY(world.settings_bytes().contains("\r\nDefaultLogic = Or\r\n"));
        // Under ordinary text with CheckBox1 ticked, Logic1 decides the key: index 0 writes And,
        // index 1 writes Or.
        w.RadioOrdinaryText->setChecked(true);
        w.CheckBox1->setChecked(true);
        w.Logic1->setCurrentIndex(0);
        w.SaveClick();
        QVERIFY(world.settings_bytes().contains("\r\nDefaultLogic = And\r\n"));
        w.Logic1->setCurrentIndex(1);
        w.SaveClick();
        QVERIFY(world.settings_bytes().contains("\r\nDefaultLogic = Or\r\n"));
        w.close();
    }

    // The encoding has a line of its own only while it is not Auto; a file that names one
    // starts the dialog with it, and OK hands it to the files' settings.
    void encoding_is_stored_only_when_not_auto() {
        {
            DialogWorld world;
            TJobWindow& w = world.shown();
            QCOMPARE(w.EncodingLogic->currentText(), QString("Auto"));
            w.EncodingLogic->setCurrentText("WINDOWS-1252");
            w.SaveClick();
            // The Encoding line is expected directly after the LineFormat line; everything else
            // stays at its default bytes.
            QCOMPARE(world.settings_bytes(),
                     QByteArray(default_settings_text()).replace("LineFormat = Windows\r\n",
                                                                 "LineFormat = Windows\r\nEncoding = WINDOWS-1252\r\n"));
            // Index 0 is Auto, and saving it removes the Encoding line so the file is exactly the
            // default text again.
            w.EncodingLogic->setCurrentIndex(0);
            w.SaveClick();
            QCOMPARE(world.settings_bytes(), default_settings_text());
            w.close();
        }

        // The file spells the encoding in lower case; start-up matches it to the list entry
        // spelled "KOI8-R", so the match ignores case.
        const QByteArray named = QByteArray(default_settings_text())
                                     .replace("LineFormat = Windows\r\n", "LineFormat = Windows\r\nEncoding = koi8-r\r\n");
        DialogWorld again(&named);
        ModalAnswerer answerer;
        again.shown_with_valid_input();
        QCOMPARE(JobWindow->EncodingLogic->currentText(), QString("KOI8-R"));  // the list's spelling
        JobWindow->RunClick();
        // RunClick copies the list's spelling, not the file's, into the settings kept under
        // global_settings_key.
        QCOMPARE(JobWindow->FileSettings[global_settings_key].encoding, std::string("KOI8-R"));
    }

    void unchosen_lists_leave_their_keys() {
        const QByteArray settings = with_values({{"LineFormat", "Unix"}});
        DialogWorld world(&settings);
        // Index -1 leaves LineFormatLogic with no selection; saving then keeps the key's stored
        // value "Unix" instead of writing an empty or default value.
        JobWindow->LineFormatLogic->setCurrentIndex(-1);
        JobWindow->SaveClick();
        QCOMPARE(world.settings_bytes(), settings);
    }

    // A key the file lacks, or leaves empty, starts the dialog with its default, and
    // Save Default Config writes that default rather than an empty value.
    void missing_keys_take_their_defaults() {
        QByteArray settings = default_settings_text();
        // The LineFormat line is removed outright while Position is left with an empty value,
        // covering both a missing key and an empty one.
        settings.replace("LineFormat = Windows\r\n", "");
        settings.replace("Position = Entire", "Position =");
        DialogWorld world(&settings);
        // Index 2 is the default line format, the one written as "LineFormat = Windows" in the
        // default text.
        QCOMPARE(JobWindow->LineFormatLogic->currentIndex(), 2);
        QVERIFY(JobWindow->RadioEntire->isChecked());
        JobWindow->SaveClick();
        // A byte-exact match means the removed line is written back in the place it has in the
        // default text and the empty value is replaced by "Entire".
        QCOMPARE(world.settings_bytes(), default_settings_text());
    }

    void reset_default_config_resets_file_and_dialog() {
        DialogWorld world;
        TJobWindow& w = *JobWindow;
        const QByteArray defaults = default_settings_text();
        w.show();
        w.RadioTextType->setChecked(true);
        w.TextType_A->setCurrentIndex(2);
        w.RadioLine->setChecked(true);
        w.SkipAt->setCurrentIndex(1);
        w.SkipBytes->setText("12");
        w.RadioDelete->setChecked(true);
        w.DeleteLogic->setCurrentIndex(1);
        w.FormatLogic->setCurrentIndex(1);
        w.String_A->setText("old");
        w.SaveClick();
        // Confirms the changed choices reached the file, so the later equality with the defaults
        // shows the Load button really rewrote it.
        QVERIFY(world.settings_bytes() != defaults);

        // The file and the controls both show the defaults again ...
        click(w.Load);
        QCOMPARE(world.settings_bytes(), defaults);
        QVERIFY(w.RadioOrdinaryText->isChecked());
        QVERIFY(w.RadioEntire->isChecked());
        QVERIFY(w.RadioReplace->isChecked());
        QCOMPARE(w.SkipAt->currentIndex(), 0);
        QCOMPARE(w.FormatLogic->currentIndex(), 2);
        QCOMPARE(w.TextType_A->currentIndex(), 0);
        QVERIFY(w.String_A->text().isEmpty());
        QVERIFY(w.SkipBytes->text().isEmpty());
        // Enabling follows the reset choices: ordinary text enables the string fields, and the
        // Entire position disables SkipAt.
        QVERIFY(w.String_A->isEnabled() && w.ReplacedText->isEnabled() && !w.SkipAt->isEnabled());
        // ... so a following Save cannot write the old choices back.
        w.SaveClick();
        QCOMPARE(world.settings_bytes(), defaults);

        // From a customised folder, Reset moves the choice back to the default folder.
        w.BrowseForFolder = [] { return QString("/srv/out"); };
        w.RadioCustomizeFolder->setChecked(true);
        QCOMPARE(w.CustomizeFolderShow->text(), QString("/srv/out"));
        // Ticking the customise button has already saved the file; LoadClick must restore both the
        // default folder choice, shown as ".", and the default file bytes.
        w.LoadClick();
        QVERIFY(w.RadioDefaultFolder->isChecked());
        QCOMPARE(w.CustomizeFolderShow->text(), QString("."));
        QCOMPARE(world.settings_bytes(), defaults);
        w.close();
    }

    void save_folder_buttons_save_at_once() {
        DialogWorld world;
        ModalAnswerer answerer;
        TJobWindow& w = world.shown();
        w.SetActivePage(w.MiscSheet);

        click(w.RadioWorkFolder);
        QVERIFY(w.RadioWorkFolder->isChecked());
        // A folder button writes the file at once, and only SaveFolder differs from the defaults.
        QCOMPARE(world.settings_bytes(), with_values({{"SaveFolder", "Overwrite"}}));

        int browsed = 0;
        QString chosen = "/srv/my out";
        // The counter records how many times the folder browser is asked for a path.
        w.BrowseForFolder = [&] {
            ++browsed;
            return chosen;
        };
        click(w.RadioCustomizeFolder);
        QCOMPARE(browsed, 1);
        QCOMPARE(w.CustomizeFolderShow->text(), QString("/srv/my out"));
        // The file stores the path in double quotes while CustomizeFolderShow shows it without
        // them.
        const QByteArray customized =
            with_values({{"SaveFolder", "Customize"}, {"CustomizeFolder", "\"/srv/my out\""}});
        QCOMPARE(world.settings_bytes(), customized);
        QCOMPARE(w.Configuration.value("CustomizeFolder"), std::string("\"/srv/my out\""));

        // Choosing it again while chosen asks nothing.
        click(w.RadioCustomizeFolder);
        QCOMPARE(browsed, 1);

        // Switching back to the default folder rewrites SaveFolder but keeps the previously chosen
        // CustomizeFolder value.
        click(w.RadioDefaultFolder);
        QCOMPARE(world.settings_bytes(),
                 with_values({{"SaveFolder", "Default"}, {"CustomizeFolder", "\"/srv/my out\""}}));
        // None of these folder changes raised a message box.
        QVERIFY(answerer.messages.isEmpty());
        w.close();
    }

    // Reset Default Config unticks the pattern switches with every other control, and a
    // save-folder choice afterwards writes its own keys alone: no switch saved before the
    // reset comes back into the file.
    void save_folder_choice_writes_only_its_own_keys() {
        DialogWorld world;
        TJobWindow& w = world.shown();
        w.RadioPatternText->setChecked(true);
        w.CheckIgnoreCase->setChecked(true);
        w.CheckWholeWord->setChecked(true);
        w.SaveClick();
        // The switches reach the file before the reset, so their absence afterwards shows the
        // reset cleared them.
        QVERIFY(world.settings_bytes().contains("IgnoreCase = Yes"));

        w.SetActivePage(w.MiscSheet);
        click(w.Load);
        QVERIFY(!w.CheckIgnoreCase->isChecked());
        QVERIFY(!w.CheckWholeWord->isChecked());
        QVERIFY(w.RadioOrdinaryText->isChecked());
        click(w.RadioWorkFolder);
        // The expected file is the default text plus the new SaveFolder, so IgnoreCase saved
        // before the reset must not reappear.
        QCOMPARE(world.settings_bytes(), with_values({{"SaveFolder", "Overwrite"}}));

        // Choices shown but not saved stay out of the file too.
        w.RadioLine->setChecked(true);
        w.CheckIgnoreCase->setChecked(true);
        click(w.RadioDefaultFolder);
        // Choosing the default folder after this gives exactly the default text, proving the
        // unsaved choices were left out.
        QCOMPARE(world.settings_bytes(), default_settings_text());
        w.close();
    }

    void cancelled_or_unusable_folder_changes_nothing_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QStringList>("messages");
        // An empty string is the cancelled answer and raises no message; the other two rows are
        // rejected with the same message.
        QTest::newRow("cancelled") << QString() << QStringList{};
        // This path is 236 characters, one more than the 235-character folder that
        // longest_storable_folder_is_read_back stores and reads back.
        QTest::newRow("too long for one settings line")
            << "/" + QString(235, 'd') << QStringList{"Input is error: Customize Folder"};
        QTest::newRow("holding a line break") << QString("/srv/a\nb") << QStringList{"Input is error: Customize Folder"};
    }

    void cancelled_or_unusable_folder_changes_nothing() {
        QFETCH(QString, answer);
        QFETCH(QStringList, messages);
        DialogWorld world;
        ModalAnswerer answerer;
        TJobWindow& w = world.shown();
        w.SetActivePage(w.MiscSheet);
        click(w.RadioWorkFolder);
        const QByteArray before = world.settings_bytes();

        // The lambda reads the row's answer through its reference capture when the customise
        // button is clicked.
        w.BrowseForFolder = [&] { return answer; };
        click(w.RadioCustomizeFolder);
        QCOMPARE(answerer.messages, messages);
        // After a cancelled or rejected answer the previous choice is ticked again and every
        // stored value keeps its earlier state.
        QVERIFY(w.RadioWorkFolder->isChecked());
        QVERIFY(!w.RadioCustomizeFolder->isChecked());
        QCOMPARE(w.Configuration.value("SaveFolder"), std::string("Overwrite"));
        // The quoted "." is the CustomizeFolder value of the default text.
        QCOMPARE(w.Configuration.value("CustomizeFolder"), std::string("\".\""));
        QCOMPARE(w.CustomizeFolderShow->text(), QString("."));
        QCOMPARE(world.settings_bytes(), before);
        w.close();
    }

    void longest_storable_folder_is_read_back() {
        // One slash plus 234 characters gives a 235-character path, stored as 237 characters with
        // its quotes.
        const QString folder = "/" + QString(234, 'd');
        DialogWorld world;
        JobWindow->BrowseForFolder = [&] { return folder; };
        JobWindow->RadioCustomizeFolder->setChecked(true);
        QVERIFY(JobWindow->RadioCustomizeFolder->isChecked());
        // A separately constructed Configuration is checked for the quoted folder, showing the
        // value written by the click can be read back intact.
        Configuration reread;
        QVERIFY(!reread.broken());
        QCOMPARE(QString::fromStdString(reread.value("CustomizeFolder")), "\"" + folder + "\"");
    }

    void start_up_without_a_file_shows_the_defaults() {
        DialogWorld world;
        TJobWindow& w = *JobWindow;
        QVERIFY(!w.ConfigurationBroken());
        // Nothing is written until the user saves.
        QVERIFY(!QFile::exists(world.settings_path()));
        QVERIFY(w.RadioOrdinaryText->isChecked());
        // Each of the four chain lists starts on Or.
        for (QComboBox* logic : {w.Logic1, w.Logic2, w.Logic3, w.Logic4})
            QCOMPARE(logic->currentText(), QString("Or"));
        QCOMPARE(w.SkipAt->currentIndex(), 0);
        QVERIFY(w.RadioEntire->isChecked());
        QVERIFY(w.RadioReplace->isChecked());
        QCOMPARE(w.InsertLogic->currentIndex(), 1);
        QCOMPARE(w.DeleteLogic->currentIndex(), 0);
        QCOMPARE(w.FormatLogic->currentIndex(), 2);
        QCOMPARE(w.LineFormatLogic->currentIndex(), 2);
        QVERIFY(w.RadioDefaultFolder->isChecked());
        QCOMPARE(w.CustomizeFolderShow->text(), QString("."));
        // Enabling was computed at construction.
        QVERIFY(w.String_A->isEnabled());
        QVERIFY(!w.TextType_A->isEnabled());
        QVERIFY(!w.BeginPosition->isEnabled());
    }

    // A save folder named by the file is in force at start-up without writing the file,
    // whatever else the file holds or lacks.
    void start_up_overwrite_leaves_the_file_alone() {
        // The file uses bare line feeds, holds a key the dialog does not use and lacks most keys;
        // the overwrite choice still takes effect and the bytes stay untouched.
        const QByteArray settings = "Unused = 1\nSaveFolder = Overwrite\nDefaultLogic = And\n";
        DialogWorld world(&settings);
        QVERIFY(JobWindow->RadioWorkFolder->isChecked());
        QCOMPARE(JobWindow->ChosenFolder.choice, save_folder_choice::overwrite);
        QCOMPARE(world.settings_bytes(), settings);
    }

    void start_up_customize_without_folder_asks_and_falls_back() {
        // The file names Customize with the default CustomizeFolder value, and start-up opens the
        // folder browser once under the title checked below.
        const QByteArray settings = with_values({{"SaveFolder", "Customize"}});
        ModalAnswerer answerer;
        DialogWorld world(&settings);
        QCOMPARE(answerer.browser_titles, QStringList{"Select Folder To Save"});
        QVERIFY(JobWindow->RadioDefaultFolder->isChecked());
        // The fallback to Default is made in memory only; the file still says Customize.
        QCOMPARE(JobWindow->Configuration.value("SaveFolder"), std::string("Default"));
        QCOMPARE(world.settings_bytes(), settings);
        // Showing the dialog again does not ask again.
        JobWindow->show();
        // The browser is asked for once per start-up, not on every show.
        QCOMPARE(answerer.browser_titles.size(), 1);
        JobWindow->close();
    }

    void start_up_customize_with_folder_keeps_it() {
        const QByteArray settings =
            with_values({{"SaveFolder", "Customize"}, {"CustomizeFolder", "\"/srv/it's here\""}});
        ModalAnswerer answerer;
        DialogWorld world(&settings);
        TJobWindow& w = *JobWindow;
        // A stored folder means start-up does not ask for one.
        QVERIFY(answerer.browser_titles.isEmpty());
        QVERIFY(w.RadioCustomizeFolder->isChecked());
        QCOMPARE(w.CustomizeFolderShow->text(), QString("/srv/its here"));
        QCOMPARE(world.settings_bytes(), settings);

        // Chosen by the user after another folder, it asks.
        int browsed = 0;
        w.BrowseForFolder = [&] {
            ++browsed;
            return QString("/srv/new");
        };
        // Leaving the customise choice and picking it again makes it ask, and the new path
        // replaces the stored one in quotes.
        w.RadioDefaultFolder->setChecked(true);
        w.RadioCustomizeFolder->setChecked(true);
        QCOMPARE(browsed, 1);
        QCOMPARE(w.Configuration.value("CustomizeFolder"), std::string("\"/srv/new\""));
    }

    // Values that name no choice are reported with their key and line; the controls
    // show the defaults and the file is left as it is.
    void start_up_unknown_values_are_reported_and_keep_the_default() {
        const QByteArray settings = with_values(
            {{"TextType", "type"}, {"Position", "Lines"}, {"DefaultLogic", "and"}, {"SaveFolder", "x"}});
        DialogWorld world(&settings);
        TJobWindow& w = *JobWindow;
        QVERIFY(w.RadioOrdinaryText->isChecked());
        QVERIFY(w.RadioEntire->isChecked());
        QCOMPARE(w.Logic1->currentText(), QString("Or"));
        QVERIFY(w.RadioDefaultFolder->isChecked());
        QCOMPARE(world.settings_bytes(), settings);
        const QString path = world.settings_path();
        // The notes come in file line order, 3, 6, 10 and 37 of the default layout, not in the
        // order the pairs were given, each naming the file path and the raw line.
        QCOMPARE(ConfigurationNoteText(w.Configuration).split('\n'),
                 (QStringList{"Unknown value in " + path + ", line 3: TextType = type (the default is kept)",
                              "Unknown value in " + path + ", line 6: DefaultLogic = and (the default is kept)",
                              "Unknown value in " + path + ", line 10: Position = Lines (the default is kept)",
                              "Unknown value in " + path + ", line 37: SaveFolder = x (the default is kept)"}));
    }

    void settings_file_save_folder_data() {
        QTest::addColumn<QByteArray>("word");
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<int>("choice");  // -1: the word names no choice
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("written");  // the stored text after writing it back
        // The row columns hold the enum as an int, so -1 can stand for a word that names no
        // choice.
        const int customize = int(save_folder_choice::customize);
        QTest::newRow("quoted") << QByteArray("Customize") << QByteArray("\"/srv/a b\"") << customize
                                << "/srv/a b" << QByteArray("\"/srv/a b\"");
        QTest::newRow("written without quotes keeps its spelling")
            << QByteArray("Overwrite") << QByteArray("/srv/out") << int(save_folder_choice::overwrite)
            << "/srv/out" << QByteArray("/srv/out");
        // An unknown SaveFolder word gives no choice, yet the folder itself is still read and
        // unquoted.
        QTest::newRow("unknown word") << QByteArray("Elsewhere") << QByteArray("\".\"") << -1 << "."
                                      << QByteArray("\".\"");
        // "Default" reads as the documents choice, and an empty stored folder gives an empty path.
        QTest::newRow("empty") << QByteArray("Default") << QByteArray() << int(save_folder_choice::documents)
                               << "" << QByteArray();
    }

    void settings_file_save_folder() {
        QFETCH(QByteArray, word);
        QFETCH(QByteArray, stored);
        QFETCH(int, choice);
        QFETCH(QString, path);
        QFETCH(QByteArray, written);
        DialogWorld world;
        Configuration& settings = JobWindow->Configuration;
        settings.value("SaveFolder") = word.toStdString();
        settings.value("CustomizeFolder") = stored.toStdString();
        const StoredSaveFolder read = ReadSaveFolder(settings);
        // An empty optional choice is compared as -1 to match the data column.
        QCOMPARE(read.choice ? int(*read.choice) : -1, choice);
        QCOMPARE(QString::fromStdString(read.path), path);
        // Writing back the path just read keeps the stored spelling: quotes are added only where
        // the file had them.
        WriteSaveFolder(settings, {save_folder_choice::customize, read.path});
        QCOMPARE(settings.value("SaveFolder"), std::string("Customize"));
        QCOMPARE(QByteArray::fromStdString(settings.value("CustomizeFolder")), written);
        // A new folder is written in quotes.
        WriteSaveFolder(settings, {save_folder_choice::documents, "/srv/new"});
        QCOMPARE(settings.value("SaveFolder"), std::string("Default"));
        QCOMPARE(settings.value("CustomizeFolder"), std::string("\"/srv/new\""));
    }

    void start_up_with_a_broken_file() {
        // The second line has no equals sign, which makes the file broken even though its first
        // line names Customize.
        const QByteArray settings = "SaveFolder = Customize\r\nno equals here\r\n";
        ModalAnswerer answerer;
        DialogWorld world(&settings);
        QVERIFY(JobWindow->ConfigurationBroken());
        // With a broken file the Customize line is not acted on, so no folder browser opens and
        // the file keeps its bytes.
        QVERIFY(answerer.browser_titles.isEmpty());
        QCOMPARE(world.settings_bytes(), settings);
    }
};

// QTEST_MAIN creates the application object and runs every private slot above as a test, using the
// _data slots to feed their rows.
QTEST_MAIN(TestJobWindowConfig)
#include "test_job_window_config.moc"
