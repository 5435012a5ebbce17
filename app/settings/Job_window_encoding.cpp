// The settings dialog's "Encoding" choice on the Miscellaneous (formats) page: its list,
// and its settings-file key, written only while the choice is not Auto so that the default
// file stays as it always was.
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>

#include "Job_window.h"
#include "Job_window_binding.h"

namespace {

const char* const encoding_key = "Encoding";

}  // namespace

const QStringList& encoding_choices() {
    static const QStringList names = {"Auto",        "UTF-8",       "UTF-16LE",  "UTF-16BE", "UTF-32LE",
                                      "UTF-32BE",    "ISO-8859-1",  "WINDOWS-1252", "ISO-8859-15",
                                      "SHIFT_JIS",   "CP932",       "EUC-JP",    "GBK",      "GB18030",
                                      "BIG5",        "EUC-KR",      "KOI8-R",    "WINDOWS-1251", "bytes"};
    return names;
}

void show_encoding(QComboBox* list, const std::string& encoding) {
    const QString name = encoding.empty() ? QStringLiteral("Auto") : QString::fromStdString(encoding);
    int item = list->findText(name, Qt::MatchFixedString);
    if (item < 0) {  // a name typed in the settings file, kept as a choice of its own
        list->addItem(name);
        item = list->count() - 1;
    }
    list->setCurrentIndex(item);
}

std::string chosen_encoding(const QComboBox* list) {
    return list->currentIndex() <= 0 ? std::string() : list->currentText().toStdString();
}

void TJobWindow::BuildEncodingControls(QGridLayout* grid) {
    LabelEncoding = new QLabel("Encoding", MiscSheet);
    EncodingLogic = new QComboBox(MiscSheet);
    EncodingLogic->addItems(encoding_choices());
    EncodingLogic->setToolTip("The files' text encoding. Auto: a byte-order mark decides, else UTF-8, "
                              "else the encoding detected in the file, else its bytes as they are.");
    grid->addWidget(LabelEncoding, 8, 0);
    grid->addWidget(EncodingLogic, 9, 0);
}

void TJobWindow::ApplyEncodingConfiguration() {
    const std::string& value = Configuration.value(encoding_key);
    show_encoding(EncodingLogic, value == "Auto" ? std::string() : value);
}

void TJobWindow::SaveEncodingConfiguration() {
    Configuration.value(encoding_key) = chosen_encoding(EncodingLogic);
}
