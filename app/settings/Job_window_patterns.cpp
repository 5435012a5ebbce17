// The settings dialog's pattern choice and its "Ignore Case", "Preserve Case" and "Whole
// Word" switches:
// their controls, their settings-file keys and the check of the patterns typed.
#include <QCheckBox>
#include <QGridLayout>
#include <QRadioButton>

#include "Job_window.h"
#include "Pattern_check.h"
#include "option_choices.h"

namespace {

// The settings-file keys of the switches. A key is written only while its switch is on,
// so the default file stays as it always was.
const char* const ignore_case_key = "IgnoreCase";
const char* const whole_word_key = "WholeWord";
const char* const preserve_case_key = "PreserveCase";

// "Yes" ticks the box, "No" or no value unticks it; any other value changes nothing.
void apply_switch(QCheckBox* box, const std::string& value) {
    if (value == "Yes") box->setChecked(true);
    if (value == "No" || value.empty()) box->setChecked(false);
}

}  // namespace

void TJobWindow::BuildPatternControls(QGridLayout* grid) {
    RadioPatternText = new QRadioButton(QString::fromUtf8(display_of(text_type_choice::pattern).data(),
                                           display_of(text_type_choice::pattern).size()),
                                         FindSheet);
    CheckIgnoreCase = new QCheckBox("Ignore Case", FindSheet);
    CheckWholeWord = new QCheckBox("Whole Word", FindSheet);
    CheckPreserveCase = new QCheckBox("Preserve Case", FindSheet);
    CheckPreserveCase->setToolTip("Find every case and style of the text (oldName, old_name, OLD_NAME, ...) "
                                  "and write the new text in the style found");
    grid->addWidget(RadioPatternText, 0, 1, 1, 2);
    grid->addWidget(CheckIgnoreCase, 7, 0);
    grid->addWidget(CheckPreserveCase, 7, 1);
    grid->addWidget(CheckWholeWord, 7, 2, 1, 2);
}

void TJobWindow::ApplyPatternConfiguration() {
    apply_switch(CheckIgnoreCase, Configuration.value(ignore_case_key));
    apply_switch(CheckWholeWord, Configuration.value(whole_word_key));
    apply_switch(CheckPreserveCase, Configuration.value(preserve_case_key));
}

void TJobWindow::SavePatternConfiguration() {
    Configuration.value(ignore_case_key) = CheckIgnoreCase->isChecked() ? "Yes" : "";
    Configuration.value(whole_word_key) = CheckWholeWord->isChecked() ? "Yes" : "";
    Configuration.value(preserve_case_key) = CheckPreserveCase->isChecked() ? "Yes" : "";
}

void TJobWindow::RefreshPatternControls() {
    // The switches concern strings, not kinds of text.
    const bool strings = RadioOrdinaryText->isChecked() || RadioPatternText->isChecked();
    CheckIgnoreCase->setEnabled(strings);
    CheckWholeWord->setEnabled(strings);
    // Styles are those of a literal term's words.
    CheckPreserveCase->setEnabled(RadioOrdinaryText->isChecked());
}

const char* TJobWindow::PatternError() {
    if (!RadioPatternText->isChecked()) return nullptr;
    const std::pair<const TLabeledEdit*, const char*> strings[] = {
        {String_A, "String A"}, {String_B, "String B"}, {String_C, "String C"}};
    for (const auto& [edit, name] : strings) {
        if (!edit->isEnabled()) continue;
        const std::string error = pattern_error(edit->text().toStdString());
        if (error.empty()) continue;
        PatternMessage = std::string("Invalid pattern in ") + name + ": " + error;
        return PatternMessage.c_str();
    }
    return nullptr;
}
